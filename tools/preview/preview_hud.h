// The preview's heads-up display: the row, bar.beat, the time, the section,
// the frame time and the value of each of the show's tracks, drawn with the
// show's own bitmap font (a second set of its display lists, built small) in
// the window's margin outside the picture's band where both margins have
// room, else in the top-left corner of the picture on a dark backing. An
// error line (a track source that failed) is drawn at the bottom whether the
// display is on or not.
//
// Main thread, with the context current. Drawing leaves every OpenGL state it
// touches as it found it.
#pragma once

#include "tracks.h"

#include <string>
#include <vector>

constexpr int HUD_FONT_PIXELS = 16; // character height
constexpr int HUD_LINE_PIXELS = 20;
constexpr int HUD_PADDING = 6;

struct HudFont {
    unsigned base;        // first of 256 display lists
    float advance[256];   // pixels, measured from the lists
};

// Builds the lists at HUD_FONT_PIXELS and measures them. The show's own
// lists (FontListBase) are left as they were.
HudFont buildHudFont();

// Width in pixels of `text` in the font.
float hudTextWidth(const HudFont& font, const std::string& text);

// Where the parts go in a window of width × height pixels (OpenGL window
// coordinates, y up; y values are baselines).
struct HudLayout {
    bool outside;          // in the margins: the header above the band, the tracks below
    int headerX, headerY;
    int cellsX, cellsY;    // the first track's cell; the rest run down, then across
    int columns, rows;     // of track cells
    int cellWidth;
    int backX, backY, backWidth, backHeight; // the backing (inside only)
};

HudLayout layoutHud(int width, int height, int headerWidth, int cellWidth, int cellCount);

// What the display shows besides the tracks' values.
struct HudInfo {
    Row row;
    double frameMilliseconds;
    bool paused;
    bool loopMarked;
    bool looping;
    Row loopStart, loopEnd;
    int cursorTrack = -1; // the track cursor's cell is marked; -1: none
};

// "row 1234.5   bar 19.2   0:39.89   Drive A   16.7 ms", then "paused" and
// the loop's bars where they apply. Bars count from 0, beats from 1.
std::string hudHeader(const HudInfo& info);

// The value as the display prints it: up to 4 decimals, no trailing zeros.
std::string hudValue(float value);

// A pixel-exact projection over the window of width × height, no texture,
// depth or lighting, blending on; every state it changes saved until
// endHudDrawing. For the preview's other panels too.
void beginHudDrawing(int width, int height);
void endHudDrawing();

// `text` with its baseline's left end at x, y (window pixels, y up), in the
// current colour.
void drawHudText(const HudFont& font, const std::string& text, float x, float y);

void drawHud(const HudFont& font, const HudInfo& info, const std::vector<const Track*>& tracks, int width,
             int height);
void drawHudError(const HudFont& font, const std::string& error, int width, int height);

// A line in the window's top-right corner (the go-to prompt, fly mode, what
// the last edit did), drawn whether the display is on or not.
void drawHudStatus(const HudFont& font, const std::string& text, int width, int height);
