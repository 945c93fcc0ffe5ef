#include "preview_hud.h"

#include "asset_set.h"
#include "bitmap_font.h"
#include "display.h"
#include "show.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// GDI and FreeType both size the font at desktop width / 25.
constexpr int FONT_SIZE_DIVISOR = 25;
constexpr int CELL_GAP = 16; // pixels between a value and the next column
constexpr int DESCENT = 5;    // pixels below a baseline

void drawBacking(int x, int y, int width, int height, float opacity = 1.0f)
{
    glColor4f(0.0f, 0.0f, 0.0f, 0.8f * opacity);
    glRecti(x, y, x + width, y + height);
}

std::string cellName(const Track* track)
{
    return track ? track->name : std::string("?");
}

} // namespace

// A pixel-exact projection over the whole window, state saved.
void beginHudDrawing(int width, int height)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_LIST_BIT |
                 GL_TEXTURE_BIT | GL_LINE_BIT | GL_SCISSOR_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void endHudDrawing()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// Word by word: some drivers' space lists do not move the raster position
// (Wine's), so the spaces are stepped over here by their measured width.
void drawHudText(const HudFont& font, const std::string& text, float x, float y)
{
    glListBase(font.base);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            // The raster colour is taken from the current colour here.
            glRasterPos2f(x, y);
            glCallLists(GLsizei(end - start), GL_UNSIGNED_BYTE, text.data() + start);
        }
        x += hudTextWidth(font, text.substr(start, end - start));
        for (; end < text.size() && text[end] == ' '; ++end)
            x += font.advance[static_cast<unsigned char>(' ')];
        start = end;
    }
}

HudFont buildHudFont()
{
    HudFont font = {};
    unsigned showBase = FontListBase;
    int showWidth = display.desktopWidth;
    display.desktopWidth = HUD_FONT_PIXELS * FONT_SIZE_DIVISOR;
    buildBitmapFont(fontBlob(), FONT_FACE_NAME);
    display.desktopWidth = showWidth;
    font.base = FontListBase;
    FontListBase = showBase;

    // Each list moves the raster position by its glyph's advance: read it
    // back once. What this draws is cleared by the first frame.
    beginHudDrawing(display.desktopWidth, display.desktopHeight);
    for (int code = 0; code < 256; ++code) {
        glRasterPos2f(0.0f, 1.0f);
        glCallList(font.base + unsigned(code));
        GLfloat position[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        font.advance[code] = position[0];
    }
    endHudDrawing();
    float& space = font.advance[static_cast<unsigned char>(' ')];
    if (space <= 0.0f)
        space = HUD_FONT_PIXELS / 3.0f;
    return font;
}

float hudTextWidth(const HudFont& font, const std::string& text)
{
    float width = 0.0f;
    for (unsigned char c : text)
        width += font.advance[c];
    return width;
}

void drawHud(const HudFont& font, const HudInfo& info, const std::vector<const Track*>& tracks, int width,
             int height)
{
    std::string header = hudHeader(info);
    // Wide enough for a name and a value such as "-1234.5678".
    float nameWidth = 0.0f;
    for (const Track* track : tracks)
        nameWidth = std::max(nameWidth, hudTextWidth(font, cellName(track)));
    float valueWidth = hudTextWidth(font, "-00000.0000");
    int cellWidth = int(std::ceil(nameWidth + CELL_GAP / 2 + valueWidth)) + CELL_GAP;
    HudLayout layout = layoutHud(width, height, int(std::ceil(hudTextWidth(font, header))), cellWidth,
                                 int(tracks.size()));

    beginHudDrawing(width, height);
    if (!layout.outside)
        drawBacking(layout.backX, layout.backY, layout.backWidth, layout.backHeight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawHudText(font, header, float(layout.headerX), float(layout.headerY));
    for (size_t i = 0; i < tracks.size(); ++i) {
        int column = int(i) / layout.rows;
        int line = int(i) % layout.rows;
        float x = float(layout.cellsX + column * layout.cellWidth);
        float y = float(layout.cellsY - line * HUD_LINE_PIXELS);
        if (int(i) == info.cursorTrack)
            glColor4f(1.0f, 0.85f, 0.3f, 1.0f);
        else
            glColor4f(0.65f, 0.8f, 1.0f, 1.0f);
        drawHudText(font, cellName(tracks[i]), x, y);
        std::string value = hudValue(tracks[i] ? trackValue(tracks[i], info.row) : 0.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // Right-aligned, so that the digits line up.
        drawHudText(font, value, x + float(layout.cellWidth - CELL_GAP) - hudTextWidth(font, value), y);
    }
    endHudDrawing();
}

void drawHudMessages(const HudFont& font, const std::string& error, float errorOpacity, const std::string& status,
                     float statusOpacity, int width, int height)
{
    if (error.empty())
        errorOpacity = 0.0f;
    if (status.empty())
        statusOpacity = 0.0f;
    if (errorOpacity <= 0.0f && statusOpacity <= 0.0f)
        return;
    MessagePlaces places =
        layoutMessages(width, errorOpacity > 0.0f ? int(std::ceil(hudTextWidth(font, error))) : 0,
                       statusOpacity > 0.0f ? int(std::ceil(hudTextWidth(font, status))) : 0);
    float baseline = float(places.y + HUD_PADDING / 2 + DESCENT);
    beginHudDrawing(width, height);
    // Each line is cut at its own place, so the status never runs over the
    // red line.
    glEnable(GL_SCISSOR_TEST);
    if (places.errorWidth > 0) {
        glScissor(places.errorX, places.y, places.errorWidth, places.height);
        drawBacking(places.errorX, places.y, places.errorWidth, places.height, errorOpacity);
        glColor4f(1.0f, 0.35f, 0.3f, errorOpacity);
        drawHudText(font, error, float(places.errorX + HUD_PADDING), baseline);
    }
    if (places.statusWidth > 0) {
        glScissor(places.statusX, places.y, places.statusWidth, places.height);
        drawBacking(places.statusX, places.y, places.statusWidth, places.height, statusOpacity);
        glColor4f(1.0f, 0.85f, 0.3f, statusOpacity);
        drawHudText(font, status, float(places.statusX + HUD_PADDING), baseline);
    }
    glDisable(GL_SCISSOR_TEST);
    endHudDrawing();
}
