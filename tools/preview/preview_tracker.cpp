// Drawing the tracker view and the strip: everything goes out in three
// batches (flat quads, textured text quads, the waveform's one quad), built
// in client arrays each frame.
#include "preview_tracker.h"

#include "row_grid.h"
#include "song_sections.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int ATLAS_SIZE = 16 * GLYPH_CELL;
constexpr int GLYPH_BASELINE = 5; // pixels above a cell's bottom
constexpr int COLUMN_GAP = 10;

struct Colour {
    float r, g, b, a;
};

constexpr Colour BACKING = {0.0f, 0.0f, 0.0f, 0.8f};
constexpr Colour BAR_LINE = {0.55f, 0.55f, 0.65f, 0.55f};
constexpr Colour BEAT_LINE = {0.45f, 0.45f, 0.5f, 0.3f};
constexpr Colour CURRENT = {0.25f, 0.4f, 0.8f, 0.45f};
constexpr Colour CURSOR = {1.0f, 1.0f, 1.0f, 0.08f};
constexpr Colour BLOCK = {1.0f, 0.75f, 0.2f, 0.3f};
constexpr Colour KEY_TEXT = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour BETWEEN_TEXT = {0.55f, 0.6f, 0.7f, 1.0f};
// Keys that a shorthand writes: a repeat's, a [pages] line's, a [camera] line's.
constexpr Colour REPEAT_TEXT = {0.45f, 0.85f, 1.0f, 1.0f};
constexpr Colour PAGE_TEXT = {1.0f, 0.7f, 0.35f, 1.0f};
constexpr Colour CAMERA_TEXT = {0.55f, 1.0f, 0.55f, 1.0f};
constexpr Colour LABEL_TEXT = {0.65f, 0.8f, 1.0f, 1.0f};
constexpr Colour WAVE = {0.55f, 0.75f, 1.0f, 0.7f};
constexpr Colour PLAY_HEAD = {1.0f, 0.85f, 0.3f, 1.0f};
constexpr Colour LOOP = {0.3f, 0.9f, 0.4f, 0.25f};
constexpr Colour KEY_MARK = {1.0f, 1.0f, 1.0f, 0.9f};
constexpr Colour BOOKMARK = {1.0f, 0.45f, 0.8f, 1.0f};
constexpr Colour CURVE_KEY = {0.3f, 1.0f, 0.4f, 1.0f};
const Colour SECTION_TINTS[2] = {{0.2f, 0.25f, 0.4f, 0.35f}, {0.15f, 0.18f, 0.28f, 0.35f}};

// Quads as client arrays: four corners each.
struct QuadBatch {
    std::vector<float> positions; // x, y
    std::vector<float> colours;   // r, g, b, a
    std::vector<float> texels;    // s, t (textured batches only)

    void corner(float x, float y, const Colour& c)
    {
        positions.insert(positions.end(), {x, y});
        colours.insert(colours.end(), {c.r, c.g, c.b, c.a});
    }

    void rect(float x0, float y0, float x1, float y1, const Colour& c)
    {
        corner(x0, y0, c);
        corner(x1, y0, c);
        corner(x1, y1, c);
        corner(x0, y1, c);
    }

    void texturedRect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                      const Colour& c)
    {
        rect(x0, y0, x1, y1, c);
        texels.insert(texels.end(), {s0, t0, s1, t0, s1, t1, s0, t1});
    }
};

void drawBatch(const QuadBatch& batch, unsigned texture)
{
    if (batch.positions.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, batch.positions.data());
    glColorPointer(4, GL_FLOAT, 0, batch.colours.data());
    if (texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, batch.texels.data());
    }
    glDrawArrays(GL_QUADS, 0, GLsizei(batch.positions.size() / 2));
    if (texture != 0) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

float textWidth(const GlyphAtlas& atlas, const std::string& text)
{
    float width = 0.0f;
    for (unsigned char c : text)
        width += atlas.advance[c];
    return width;
}

// The glyphs of `text`, baseline at y.
void addText(QuadBatch& batch, const GlyphAtlas& atlas, const std::string& text, float x, float y,
             const Colour& colour)
{
    constexpr float CELL = 1.0f / 16.0f;
    for (unsigned char c : text) {
        if (c != ' ') {
            float s = float(c % 16) * CELL;
            float t = float(c / 16) * CELL;
            // Only as wide as the glyph steps (and a pixel for overhang):
            // the empty rest of the cell costs blending all the same.
            float left = std::floor(x);
            float bottom = y - GLYPH_BASELINE;
            float wide = std::min(float(GLYPH_CELL), std::ceil(atlas.advance[c]) + 1.0f);
            batch.texturedRect(left, bottom, left + wide, bottom + GLYPH_CELL, s, t, s + wide / ATLAS_SIZE,
                               t + CELL, colour);
        }
        x += atlas.advance[c];
    }
}

const Colour& keyColour(KeySource source)
{
    switch (source) {
    case KeySource::Repeat: return REPEAT_TEXT;
    case KeySource::Page: return PAGE_TEXT;
    case KeySource::Camera: return CAMERA_TEXT;
    case KeySource::Plain: break;
    }
    return KEY_TEXT;
}

} // namespace

int trackerColumnWidth(const GlyphAtlas& atlas, const std::vector<const Track*>& tracks)
{
    // The widest cell trackerValue gives, and a shape.
    float width = textWidth(atlas, std::string(size_t(TRACKER_VALUE_CHARS), '0') + " S") +
                  std::max({textWidth(atlas, trackerMark(KeySource::Repeat)), textWidth(atlas, trackerMark(KeySource::Page)),
                            textWidth(atlas, trackerMark(KeySource::Camera))});
    for (const Track* track : tracks)
        if (track)
            width = std::max(width, textWidth(atlas, track->name));
    return int(std::ceil(width)) + COLUMN_GAP;
}

GlyphAtlas buildGlyphAtlas(const HudFont& font)
{
    GlyphAtlas atlas = {};
    std::copy(std::begin(font.advance), std::end(font.advance), std::begin(atlas.advance));

    // Every glyph drawn white on black in its cell of the back buffer, then
    // copied as intensity: the glyph's pixels become opaque, the rest clear.
    beginHudDrawing(ATLAS_SIZE, ATLAS_SIZE);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glListBase(font.base);
    for (int code = 33; code < 256; ++code) {
        glRasterPos2f(float(code % 16 * GLYPH_CELL), float(code / 16 * GLYPH_CELL + GLYPH_BASELINE));
        glCallList(font.base + unsigned(code));
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY, 0, 0, ATLAS_SIZE, ATLAS_SIZE, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    endHudDrawing();
    atlas.texture = texture;
    return atlas;
}

void drawTracker(const GlyphAtlas& atlas, const std::vector<const Track*>& tracks, int cursorTrack, Row now,
                 int width, int height, const std::vector<std::vector<TimelineKey>>* origins)
{
    int columnWidth = trackerColumnWidth(atlas, tracks);
    TrackerLayout layout = layoutTracker(width, height, now, cursorTrack, int(tracks.size()), columnWidth);
    if (!layout.shown || atlas.texture == 0)
        return;
    QuadBatch flat, text;
    float x0 = float(layout.x), x1 = float(layout.x + layout.width);
    flat.rect(x0, float(layout.y), x1, float(layout.y + layout.height + TRACKER_ROW_PIXELS), BACKING);
    float columnsX = float(layout.x + HUD_PADDING + TRACKER_ROW_LABEL_PIXELS);
    float cursorX = columnsX + float((cursorTrack - layout.firstTrack) * columnWidth);
    flat.rect(cursorX - 3, float(layout.y), cursorX + columnWidth - 6, float(layout.y + layout.height), CURSOR);

    // The names above the rows, and over the row labels where the columns
    // lie among the tracks (Tab moves the cursor, and the columns with it).
    float namesY = float(layout.y + layout.height + 2);
    addText(text, atlas, trackerPlace(layout, int(tracks.size())), x0 + HUD_PADDING, namesY, LABEL_TEXT);
    for (int c = 0; c < layout.trackColumns; ++c) {
        const Track* track = tracks[size_t(layout.firstTrack + c)];
        addText(text, atlas, track ? track->name : "?", columnsX + float(c * columnWidth), namesY,
                layout.firstTrack + c == cursorTrack ? KEY_TEXT : LABEL_TEXT);
    }
    for (int line = 0; line < layout.rowCount; ++line) {
        int row = layout.firstRow + line;
        float y = float(trackerLineY(layout, row));
        float top = y - 4 + TRACKER_ROW_PIXELS;
        RowMark mark = rowMark(row);
        if (row == layout.currentRow)
            flat.rect(x0, y - 4, x1, top, CURRENT);
        if (mark != RowMark::Plain)
            flat.rect(x0, top - 1, x1, top, mark == RowMark::Bar ? BAR_LINE : BEAT_LINE);
        if (row < 0)
            continue;
        addText(text, atlas, rowLabel(row), x0 + HUD_PADDING, y, LABEL_TEXT);
        for (int c = 0; c < layout.trackColumns; ++c) {
            size_t track = size_t(layout.firstTrack + c);
            TrackerCell cell = trackerCell(tracks[track], row);
            // Between keys only the rows on a beat, so that keys stand out.
            if (!cell.key && mark == RowMark::Plain)
                continue;
            if (cell.key && origins && track < origins->size())
                cell.source = trackerKeySource(&(*origins)[track], row);
            addText(text, atlas, trackerCellText(cell), columnsX + float(c * columnWidth), y,
                    cell.key ? keyColour(cell.source) : BETWEEN_TEXT);
        }
    }
    // What the marks mean, each in its colour.
    float legendX = x0 + HUD_PADDING;
    float legendY = float(layout.legendY);
    for (KeySource source : {KeySource::Repeat, KeySource::Page, KeySource::Camera}) {
        static const char* const NAMES[] = {"", " repeat   ", " page line   ", " camera line"};
        std::string mark = trackerMark(source);
        addText(text, atlas, mark, legendX, legendY, keyColour(source));
        legendX += textWidth(atlas, mark);
        addText(text, atlas, NAMES[int(source)], legendX, legendY, LABEL_TEXT);
        legendX += textWidth(atlas, NAMES[int(source)]);
    }
    beginHudDrawing(width, height);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    drawBatch(flat, 0);
    drawBatch(text, atlas.texture);
    glPopClientAttrib();
    endHudDrawing();
}

void drawTrackerBlock(const GlyphAtlas& atlas, const std::vector<const Track*>& tracks, int cursorTrack, Row now,
                      int width, int height, int firstRow, int lastRow, int firstTrack, int lastTrack)
{
    TrackerLayout layout = layoutTracker(width, height, now, cursorTrack, int(tracks.size()),
                                         trackerColumnWidth(atlas, tracks));
    if (!layout.shown)
        return;
    int top = std::max(firstRow, layout.firstRow);
    int bottom = std::min(lastRow, layout.firstRow + layout.rowCount - 1);
    int left = std::max(firstTrack, layout.firstTrack);
    int right = std::min(lastTrack, layout.firstTrack + layout.trackColumns - 1);
    if (top > bottom || left > right)
        return;
    TrackerBox topLeft = trackerCellBox(layout, top, left);
    TrackerBox bottomRight = trackerCellBox(layout, bottom, right);
    QuadBatch flat;
    flat.rect(float(topLeft.x0), float(bottomRight.y0), float(bottomRight.x1), float(topLeft.y1), BLOCK);
    beginHudDrawing(width, height);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    drawBatch(flat, 0);
    glPopClientAttrib();
    endHudDrawing();
}

unsigned uploadWaveform(const Waveform& waveform)
{
    int columns = int(waveform.high.size());
    if (columns == 0)
        return 0;
    constexpr int HEIGHT = 64;
    std::vector<unsigned char> pixels(size_t(columns) * HEIGHT, 0);
    for (int x = 0; x < columns; ++x) {
        // Row 0 is the bottom: full scale down, HEIGHT - 1 full scale up.
        int low = int(std::floor((waveform.low[size_t(x)] * 0.5f + 0.5f) * (HEIGHT - 1)));
        int high = int(std::ceil((waveform.high[size_t(x)] * 0.5f + 0.5f) * (HEIGHT - 1)));
        for (int y = std::max(0, low); y <= std::min(HEIGHT - 1, high); ++y)
            pixels[size_t(y) * size_t(columns) + size_t(x)] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP); // OpenGL 1.1: all Windows headers have
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY, columns, HEIGHT, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return texture;
}

void drawStrip(const GlyphAtlas& atlas, unsigned waveformTexture, const StripMarks& marks, int width, int height)
{
    StripLayout strip = layoutStrip(width, height);
    float bottom = float(strip.y), top = float(strip.y + strip.height);
    QuadBatch flat, text, wave;
    flat.rect(float(strip.x), bottom, float(strip.x + strip.width), top, BACKING);
    for (int i = 0; i < SONG_SECTION_COUNT; ++i) {
        const SongSection& section = SONG_SECTIONS[i];
        float left = float(stripX(strip, firstRowOf(section), marks.songRows));
        float right = float(stripX(strip, rowOfBar(section.firstBar + section.bars), marks.songRows));
        flat.rect(left, bottom, right, top, SECTION_TINTS[i % 2]);
        addText(text, atlas, section.name, left + 3, top - HUD_LINE_PIXELS + 6, LABEL_TEXT);
    }
    // Beat lines where a beat is at least four pixels wide, bar lines always.
    double beatPixels = strip.width * double(ROWS_PER_BEAT) / std::max(1.0, marks.songRows);
    int step = beatPixels >= 4.0 ? ROWS_PER_BEAT : ROWS_PER_BAR;
    for (int row = 0; row <= int(marks.songRows); row += step) {
        float x = float(std::floor(stripX(strip, row, marks.songRows)));
        bool bar = row % ROWS_PER_BAR == 0;
        flat.rect(x, bottom, x + 1, bar ? top : bottom + strip.height / 3.0f, bar ? BAR_LINE : BEAT_LINE);
    }
    if (marks.looping) {
        flat.rect(float(stripX(strip, marks.loopStart, marks.songRows)), bottom,
                  float(stripX(strip, marks.loopEnd, marks.songRows)), top, LOOP);
    }
    if (marks.keysOf) {
        for (int32_t i = 0; i < marks.keysOf->keyCount; ++i) {
            float x = float(std::floor(stripX(strip, marks.keysOf->keys[i].row, marks.songRows)));
            flat.rect(x, top - 6, x + 1, top, KEY_MARK);
        }
    }
    for (int row : marks.bookmarks) {
        float x = float(std::floor(stripX(strip, row, marks.songRows)));
        flat.rect(x - 2, bottom, x + 2, bottom + 5, BOOKMARK);
    }
    float head = float(std::floor(stripX(strip, marks.now, marks.songRows)));
    QuadBatch front;
    front.rect(head - 1, bottom, head + 1, top, PLAY_HEAD);
    if (waveformTexture != 0)
        wave.texturedRect(float(strip.x), bottom, float(strip.x + strip.width), top, 0, 0, 1, 1, WAVE);

    beginHudDrawing(width, height);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    drawBatch(flat, 0);
    drawBatch(wave, waveformTexture);
    drawBatch(text, atlas.texture);
    drawBatch(front, 0);
    glPopClientAttrib();
    endHudDrawing();
}

void drawCurve(const HudFont& font, const CurveLayout& layout, const Track* track, bool dragging,
               const CurveDrop& drop, int width, int height)
{
    if (!layout.shown)
        return;
    const TrackerLayout& rows = layout.rows;
    float x0 = float(layout.x), x1 = float(layout.x + layout.width);
    QuadBatch flat;
    flat.rect(x0, float(layout.y), x1, float(layout.y + layout.height + TRACKER_ROW_PIXELS), BACKING);
    for (int line = 0; line < rows.rowCount; ++line) {
        int row = rows.firstRow + line;
        float middle = float(curveY(layout, row));
        float top = middle + TRACKER_ROW_PIXELS / 2.0f;
        RowMark mark = rowMark(row);
        if (row == rows.currentRow)
            flat.rect(x0, top - TRACKER_ROW_PIXELS, x1, top, CURRENT);
        if (mark != RowMark::Plain)
            flat.rect(x0, top - 1, x1, top, mark == RowMark::Bar ? BAR_LINE : BEAT_LINE);
    }
    // A key's mark: a square around its place, over the curve; the one
    // held in a drag in the play head's yellow where it would go.
    QuadBatch marks;
    auto mark = [&](double x, double y, const Colour& colour) {
        float half = CURVE_KEY_PIXELS / 2.0f;
        float cx = std::floor(float(x)) + 0.5f, cy = std::floor(float(y)) + 0.5f;
        marks.rect(cx - half, cy - half, cx + half, cy + half, colour);
    };
    int last = rows.firstRow + rows.rowCount - 1;
    if (track) {
        for (int32_t k = 0; k < track->keyCount; ++k)
            if (track->keys[k].row >= rows.firstRow && track->keys[k].row <= last)
                mark(curveX(layout, track->keys[k].value), curveY(layout, track->keys[k].row), CURVE_KEY);
    }
    if (dragging)
        mark(curveX(layout, drop.value), curveY(layout, drop.row), PLAY_HEAD);

    beginHudDrawing(width, height);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    drawBatch(flat, 0);
    glPopClientAttrib();
    // The value, four points a row.
    if (track && track->keyCount > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(layout.x, layout.y, layout.width, layout.height);
        glColor4f(WAVE.r, WAVE.g, WAVE.b, 1.0f);
        glBegin(GL_LINE_STRIP);
        for (int step = 0; step <= 4 * (rows.rowCount - 1); ++step) {
            Row row = rows.firstRow + step / 4.0;
            glVertex2f(float(curveX(layout, trackValue(track, row))), float(curveY(layout, row)));
        }
        glEnd();
        glDisable(GL_SCISSOR_TEST);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    drawBatch(marks, 0);
    glPopClientAttrib();
    // The track's name and the values at the edges above the rows.
    float namesY = float(layout.y + layout.height + 2);
    glColor4f(LABEL_TEXT.r, LABEL_TEXT.g, LABEL_TEXT.b, 1.0f);
    std::string low = trackerValue(float(layout.low)), high = trackerValue(float(layout.high));
    drawHudText(font, low, x0 + HUD_PADDING, namesY);
    drawHudText(font, high, x1 - HUD_PADDING - hudTextWidth(font, high), namesY);
    glColor4f(KEY_TEXT.r, KEY_TEXT.g, KEY_TEXT.b, 1.0f);
    std::string name = track ? track->name : "";
    drawHudText(font, name, (x0 + x1 - hudTextWidth(font, name)) / 2.0f, namesY);
    endHudDrawing();
}
