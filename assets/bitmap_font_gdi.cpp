// Bitmap font on Windows: the embedded font is registered for this process
// only, GDI renders codes 0..254 into display lists through
// wglUseFontBitmapsA, and the font is withdrawn again. If GDI has no face of
// that name it substitutes one of its own choice; nothing is checked.
#include "bitmap_font.h"

#include "display.h"

#include <windows.h>

#include <GL/gl.h>

unsigned int FontListBase;

void buildBitmapFont(EmbeddedBlob font, const char* faceName)
{
    DWORD fontsAdded = 0;
    HANDLE privateFont = AddFontMemResourceEx(const_cast<unsigned char*>(font.bytes), font.length, nullptr,
                                              &fontsAdded);
    FontListBase = glGenLists(256);
    // A negative height asks for that character height (em size) in pixels.
    HFONT logicalFont = CreateFontA(-(display.desktopWidth / 25), 0, 0, 0, FW_HEAVY, FALSE, FALSE, FALSE,
                                    ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                                    faceName);
    // The device context of the current OpenGL context: the window's, made
    // by whichever backend the program links.
    HDC dc = wglGetCurrentDC();
    HGDIOBJ previousFont = SelectObject(dc, logicalFont);
    // 255 glyphs, codes 0..254; list 255 stays empty.
    wglUseFontBitmapsA(dc, 0, 255, FontListBase);
    SelectObject(dc, previousFont);
    DeleteObject(logicalFont);
    RemoveFontMemResourceEx(privateFont);
}
