// The preview's heads-up display: the row, bar.beat, the time, the section,
// the frame time and the value of each of the show's tracks, drawn with the
// show's own bitmap font (a second set of its display lists, built small) in
// the window's margin outside the picture's band where both margins have
// room, else in the top-left corner of the picture on a dark backing. The
// messages (an error, what an edit did) share the window's bottom line and
// fade after a few seconds.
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

// Messages: the red line (a failed reload, a refused edit, a part of the
// greetings lost) and the status (what the last edit did, flying, the
// go-to prompt). Each stands whole for MESSAGE_SECONDS after it was given
// and fades out over MESSAGE_FADE_SECONDS, so that it never stays on the
// picture; the prompt stays while it is open.
constexpr double MESSAGE_SECONDS = 4.0;
constexpr double MESSAGE_FADE_SECONDS = 1.0;

// 1 for a message `age` seconds old up to MESSAGE_SECONDS, then down to 0.
float messageOpacity(double age);

// A message line's text and when it was given.
struct MessageLine {
    std::string text;
    double since = 0.0;
};

// Takes `text` as the line's message at `now` (seconds): a new text, or the
// same one `renewed` (given again), starts its time again. Its opacity now;
// 0 for an empty text.
float messageNow(MessageLine& line, const std::string& text, bool renewed, double now);

// Both lines share the window's bottom line, which the strip and the
// tracker view leave free (nothing of theirs, the column names above all,
// is ever covered): the red line from the left, the status at the right
// after it, cut at the window's edge when both do not fit. Window pixels,
// y up; a width of 0 for a line without text.
struct MessagePlaces {
    int y, height;
    int errorX, errorWidth;
    int statusX, statusWidth;
};
MessagePlaces layoutMessages(int width, int errorTextWidth, int statusTextWidth);

// Draws both lines (empty ones not) at their opacities.
void drawHudMessages(const HudFont& font, const std::string& error, float errorOpacity, const std::string& status,
                     float statusOpacity, int width, int height);
