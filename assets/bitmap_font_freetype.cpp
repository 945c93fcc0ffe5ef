// Bitmap font on Linux: FreeType renders the embedded font monochrome at a
// pixel size of desktop width / 25, and each glyph becomes one glBitmap in
// its display list, placed and advancing as the Windows build's lists do.
//
// The blob is the font: `faceName` picks nothing here, as there is no system
// font list to choose from. A blob FreeType cannot read leaves all 256 lists
// empty (one line on stderr). What differs from the GDI build is written in
// docs/assets.md.
#include "bitmap_font.h"

#include "display.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <GL/gl.h>

#include <cstdio>
#include <vector>

unsigned int FontListBase;

namespace {

constexpr int GLYPH_COUNT = 255; // codes 0..254; list 255 stays empty

// GDI asks for weight 900; when the face is lighter than bold it thickens the
// outlines itself, by 1/24 of the em, and widens each advance by one pixel.
constexpr int HEAVY_WEIGHT_SIMULATED_BELOW = 600;

// The lists are made for codes of the Windows ANSI code page (1252), as the
// GDI build's are: 0x80..0x9F hold typographic characters, the rest is
// Latin-1. 0 marks the five codes that page leaves unassigned.
const unsigned short CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

unsigned codePoint(int code)
{
    if (code >= 0x80 && code <= 0x9F)
        return CP1252_HIGH[code - 0x80];
    return unsigned(code);
}

bool needsSimulatedWeight(FT_Face face)
{
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        return false;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return (os2 ? os2->usWeightClass : 400) < HEAVY_WEIGHT_SIMULATED_BELOW;
}

// Compiles the list of one glyph. glBitmap wants the bottom row first, each
// row padded to the unpack alignment (1 while the lists are built).
void compileGlyph(GLuint list, FT_GlyphSlot slot, std::vector<GLubyte>* rows)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    GLsizei width = GLsizei(bitmap.width), height = GLsizei(bitmap.rows);
    GLfloat advance = GLfloat((slot->advance.x + 32) >> 6);
    glNewList(list, GL_COMPILE);
    if (width == 0 || height == 0) {
        glBitmap(0, 0, 0, 0, advance, 0, nullptr);
    } else {
        size_t rowBytes = size_t(width + 7) / 8;
        rows->resize(rowBytes * size_t(height));
        for (GLsizei y = 0; y < height; ++y) {
            const unsigned char* source = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            std::copy(source, source + rowBytes, rows->data() + size_t(height - 1 - y) * rowBytes);
        }
        // The origin is on the baseline at the pen position: the bitmap's
        // lower left corner lies bitmap_left right and (rows - bitmap_top)
        // below it.
        glBitmap(width, height, GLfloat(-slot->bitmap_left), GLfloat(height - slot->bitmap_top), advance, 0,
                 rows->data());
    }
    glEndList();
}

} // namespace

void buildBitmapFont(EmbeddedBlob font, const char*)
{
    FontListBase = glGenLists(256);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0
        || FT_New_Memory_Face(library, font.bytes, FT_Long(font.length), 0, &face) != 0
        || FT_Set_Pixel_Sizes(face, 0, FT_UInt(display.desktopWidth / 25)) != 0) {
        fprintf(stderr, "assets: cannot read the embedded font; the scroll text stays empty\n");
        if (library)
            FT_Done_FreeType(library);
        return;
    }
    bool simulateWeight = needsSimulatedWeight(face);
    FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;

    GLint alignment, lsbFirst, rowLength, skipRows, skipPixels, swapBytes;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swapBytes);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);

    std::vector<GLubyte> rows;
    for (int code = 0; code < GLYPH_COUNT; ++code) {
        // A code the font lacks gets its missing-glyph shape, glyph 0.
        FT_UInt glyph = FT_Get_Char_Index(face, codePoint(code));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) {
            glNewList(FontListBase + GLuint(code), GL_COMPILE);
            glEndList();
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        if (simulateWeight && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Embolden(&slot->outline, strength);
            slot->advance.x += 64;
        }
        FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
        compileGlyph(FontListBase + GLuint(code), slot, &rows);
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_LSB_FIRST, lsbFirst);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, swapBytes);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
