// The preview's tracker view, curve view and strip.
//
// The tracker view is a panel at the right of the window with a column per
// track around the current row: the row numbers down the left (bar:beat at
// each beat), beat and bar lines, each key with its value and shape, the
// interpolated value on the rows between, the row playing in the middle and
// the track cursor's column marked. The strip runs along the bottom of the
// window over the whole song: the music's waveform, bar and beat lines, the
// sections, the loop, the keys of the cursor's track, bookmarks and the play
// position; a click or a drag on it seeks. The curve view draws the
// cursor's track over the tracker's rows; its keys are dragged there.
//
// The layout and the cells are data (preview_tracker_layout.cpp, no
// OpenGL), so that tests can read them; preview_tracker.cpp draws them on
// the main thread with the context current, in a few batches, leaving every
// OpenGL state it touches as it found it.
#pragma once

#include "preview_hud.h"
#include "timeline_edit.h"
#include "tracks.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int STRIP_HEIGHT = 56;       // pixels
constexpr int TRACKER_ROW_PIXELS = 16; // one row of the tracker
constexpr int TRACKER_ROW_LABEL_PIXELS = 120; // "71:4 4592" and a gap

// Where the tracker's columns and rows go in a window (OpenGL window
// coordinates, y up).
struct TrackerLayout {
    bool shown;            // false: the window is too small for a column
    int x, y, width, height; // the panel
    int firstTrack;        // the first track column shown
    int trackColumns;      // how many are shown
    int columnWidth;       // pixels of a track column
    int firstRow;          // the row at the top
    int rowCount;          // rows shown
    int currentRow;        // the row in the middle (whole row playing)
    int currentLineY;      // baseline of the current row's line
    int legendY;           // baseline of the line under the rows that says what the marks mean
};

// The panel for a window of width × height, above the strip, with
// `columnWidth` pixels a track column, `trackCount` tracks, the cursor's
// track always among the columns shown and row floor(now) in the middle.
TrackerLayout layoutTracker(int width, int height, Row now, int cursorTrack, int trackCount, int columnWidth);

// Baseline of the tracker line for `row`.
int trackerLineY(const TrackerLayout& layout, int row);

// A cell of the tracker view on the window: left, bottom, right, top
// (pixels, y up), as the cursor's column and the row's line are drawn.
struct TrackerBox {
    int x0, y0, x1, y1;
};
TrackerBox trackerCellBox(const TrackerLayout& layout, int row, int track);

// The row and track of the cell under a point of the window; false outside
// the columns and rows shown.
bool trackerCellAt(const TrackerLayout& layout, int x, int y, int& row, int& track);

// What a row's line starts with.
enum class RowMark {
    Plain,
    Beat, // a beat's first row
    Bar,  // a bar's first row
};

RowMark rowMark(int row);

// "1024" for plain rows, "16:1 1024" at a beat (bar:beat, bars from 0 as the
// heads-up display counts them, beats from 1).
std::string rowLabel(int row);

// One cell: a key of the track on the row, or the value between keys.
struct TrackerCell {
    bool key;      // the track has a key on this row
    bool keyed;    // the track has any key at all
    float value;   // the key's value, or the interpolated value at the row
    int32_t shape; // the key's shape (key only)
    KeySource source = KeySource::Plain; // what writes the key (key only)
};

TrackerCell trackerCell(const Track* track, int row);

// Where the key on `row` comes from among a track's keys as the text has
// them (editingKeyOrigins); Plain where they say nothing of it.
KeySource trackerKeySource(const std::vector<TimelineKey>* origins, int row);

// The mark after a key's shape for what writes it: "" plain, "r" a repeat,
// "p" a [pages] line, "c" a [camera] line. The tracker view draws a marked
// key in its source's colour too (a repeat's blue, a page line's orange, a
// camera line's green), and says what the marks mean on a line under its
// rows.
const char* trackerMark(KeySource source);

// "0.5 S" for a key ("H" hold, "L" linear, "S" smooth, "E" ease-in, the
// number for others) and its mark right after it ("0.5 Sr" for a
// repeat's), "0.5" for a value between keys, "" for a track with no keys
// at all. Values as trackerValue prints them.
std::string trackerCellText(const TrackerCell& cell);

// A value in at most TRACKER_VALUE_CHARS characters, so that columns stay
// narrow: up to 4 decimals as the heads-up display prints it, fewer where
// the whole part needs the room ("12.3457", "-1234.57", "77040.5"), the
// whole number alone beyond that. The heads-up display shows every value
// to 4 decimals.
constexpr int TRACKER_VALUE_CHARS = 8;
std::string trackerValue(float value);

// Where the columns shown lie among the tracks, 1-based, short enough for
// the row labels' width: "4-10/17", with "< " before when tracks lie to the
// left and " >" after when they lie to the right; empty when every track
// is shown.
std::string trackerPlace(const TrackerLayout& layout, int trackCount);

// The curve view (C): the cursor's track drawn over the tracker view's
// rows, in a panel of its own just left of the tracker view (at the
// window's right when the tracker view is off): the row down, the value
// across, from the lowest to the highest value on the rows shown (with a
// tenth of the span to spare each side), a mark on each key. A key dragged
// with the left button moves in row and value.
constexpr int CURVE_WIDTH = 240;      // pixels
constexpr int CURVE_KEY_PIXELS = 7;   // a key's mark, square
constexpr int CURVE_KEY_REACH = 6;    // pixels from a mark's middle that still grab it

struct CurveLayout {
    bool shown;             // false: the window has no room for it
    int x, y, width, height; // the panel
    TrackerLayout rows;     // the tracker view's rows, drawn or not
    double low, high;       // the values at the inner left and right edges
};

// The panel for a window of width × height with the tracker view's rows
// (layoutTracker with the same arguments), beside the tracker view when
// `trackerShown`, for the values of `track` (no keys: 0).
CurveLayout layoutCurve(int width, int height, Row now, int cursorTrack, int trackCount, int columnWidth,
                        bool trackerShown, const Track* track);

// The x of a value and the value under x; the y of a (fractional) row, the
// middle of its tracker line, and the whole row under y.
double curveX(const CurveLayout& layout, double value);
double curveValueAt(const CurveLayout& layout, int x);
double curveY(const CurveLayout& layout, Row row);
int curveRowAt(const CurveLayout& layout, int y);

// The key of `track` whose mark holds the point (the nearest within
// CURVE_KEY_REACH pixels each way), or -1.
int curveKeyAt(const CurveLayout& layout, const Track* track, int x, int y);

// Where a key dropped at x, y goes: the whole row under it (never before 0)
// and the value under it, kept to the track's kind (`valueSteps`): a tenth
// of the fine step for plain numbers, whole numbers within the range for
// the others.
struct CurveDrop {
    int row;
    float value;
};
CurveDrop curveDrop(const CurveLayout& layout, const std::string& trackName, int x, int y);

// The strip's place: the whole width, STRIP_HEIGHT high, just above the
// error line.
struct StripLayout {
    int x, y, width, height;
};

StripLayout layoutStrip(int width, int height);

// The x of `row` on the strip over a song of `songRows`, and the row under
// x (clamped to the song).
double stripX(const StripLayout& strip, Row row, Row songRows);
Row stripRowAt(const StripLayout& strip, int x, Row songRows);

bool insideStrip(const StripLayout& strip, int x, int y);

// The music's waveform reduced to `columns` columns: per column the highest
// and lowest sample (of either channel) as fractions of full scale.
struct Waveform {
    std::vector<float> high, low;
};

Waveform reduceWaveform(const int16_t* samples, int64_t frames, int columns);

// What the strip marks besides the grid and the sections.
struct StripMarks {
    Row now;
    Row songRows;
    bool looping;
    Row loopStart, loopEnd;
    const Track* keysOf; // the cursor's track: a tick per key
    std::vector<int> bookmarks;
};

// The drawing side (preview_tracker.cpp).

// The heads-up font's glyphs copied once into a texture (16 × 16 cells of
// GLYPH_CELL pixels), so that a panel's text goes out as one batch of
// textured quads instead of a display list call per word. Built from what
// the lists draw into the back buffer, which needs a window of at least
// 320 × 320 pixels at the time; the next frame clears it.
constexpr int GLYPH_CELL = 20;

struct GlyphAtlas {
    unsigned texture; // 0: not built
    float advance[256];
};

GlyphAtlas buildGlyphAtlas(const HudFont& font);

// The width of a tracker column for these tracks: the widest value and
// shape trackerCellText gives, or the longest name, and a gap.
int trackerColumnWidth(const GlyphAtlas& atlas, const std::vector<const Track*>& tracks);

// Draws the tracker view for the tracks (by TrackId), the cursor
// on `cursorTrack`, each key marked by what writes it (`origins`, by
// TrackId; none: plain).
void drawTracker(const GlyphAtlas& atlas, const std::vector<const Track*>& tracks, int cursorTrack, Row now,
                 int width, int height, const std::vector<std::vector<TimelineKey>>* origins = nullptr);

// Marks a block of rows × tracks (both included) over the tracker view as
// drawTracker lays it out with the same arguments; the part of it shown.
void drawTrackerBlock(const GlyphAtlas& atlas, const std::vector<const Track*>& tracks, int cursorTrack, Row now,
                      int width, int height, int firstRow, int lastRow, int firstTrack, int lastTrack);

// The waveform as a texture, made once (0 for an empty waveform).
unsigned uploadWaveform(const Waveform& waveform);

void drawStrip(const GlyphAtlas& atlas, unsigned waveformTexture, const StripMarks& marks, int width, int height);

// Draws the curve view of `track`; `dragging` draws a key held at `drop`
// (its mark where it would go) besides the keys as they are.
void drawCurve(const HudFont& font, const CurveLayout& layout, const Track* track, bool dragging,
               const CurveDrop& drop, int width, int height);
