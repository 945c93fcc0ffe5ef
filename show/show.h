// The show: what is loaded at start and in which order, and the frame with
// its layers (the 3D scene seen through the animated camera, the scroll text
// along its path, then the info panel, the logo and the exit card in front).
//
// startShow and frameStep are the callbacks the process entry hands to
// runDisplay. drawFrame is everything a frame does between reading the clock
// and presenting, so that tests and the capture tool can draw any row.
// Main thread, with the context current.
#pragma once

#include <vector>

#include "texture_ids.h"
#include "track_table.h"
#include "tracks.h"

#include <cstdint>
#include <string>

// The embedded images handled so far at start-up; frames are drawn only once
// all EMBEDDED_TEXTURE_COUNT are.
extern int32_t TexturesLoaded;

// The tracks the frame reads, one handle per row of the track table
// (facts/track_table.h), kept for the whole run.
struct ShowTracks {
    Track* handles[SHOW_TRACK_COUNT];
    Track*& operator[](TrackId id) { return handles[int(id)]; }
};
extern ShowTracks showTracks;

// The face the bitmap font asks for (the embedded font's own name).
constexpr const char* FONT_FACE_NAME = "Hero Of Fools";

// Init callback: clear colour and blending, the font, the music, the
// tracks, the embedded images and the text pages; starts the music last.
// Stops after the font when the audio library is missing.
void startShow();

// Everything startShow loads, in the same order, without opening or starting
// the music: for tools and tests that draw frames at rows of their choice.
void startShowWithoutMusic();

// Frame callback: reads the row from the music, draws and presents it; ends
// the process with exit code 0 once "scene" has reached END_SCENE. Where
// files were missing it draws their notice over the frame (show_files.h) and
// ends with 1 once the notice has been up for its time.
void frameStep();

// Loads the show's tracks (SHOW_TRACKS, in its order) of set SHOW_TRACK_BASE
// from res/, as start-up does. When the set cannot be allocated, every
// handle points at a track without keys (0 at every row), with one line on
// stderr.
void loadShowTracks();

// The handles of showTracks in the track table's order, for tools
// that swap in keys of their own (a timeline text instead of res/).
std::vector<Track*> showTrackHandles();

// The text pages shown on the info panel: "res/textpage<page>.png" for page
// 1 .. TEXT_PAGE_COUNT, relative to the working directory.
std::string textPagePath(int page);

// Draws one frame at `row` (no clock, no present). Returns the frame's
// "scene" value.
float drawFrame(Row row);

// The camera's transform at `row`, loaded into the modelview matrix.
void placeCamera(Row row);

// The layers, in the order drawFrame calls them.
void drawScene(Row row);
void drawScrollText(float textValue);
void drawInfoPanel(Row row, float scene);
void drawLogoLayer(Row row);
void drawExitCard(float scene);

// Binds `id` and draws the textured square (-1, -1)..(1, 1) at z = 0, upright.
void drawUnitQuad(int id);

// Rounds to the nearest integer, halves to even, as a 32-bit integer; NaN
// and values outside the 32-bit range give INT32_MIN, as the x86 conversion
// instruction does.
int32_t roundToInt32(double value);

// Colour scheme 0..4 chosen by the exact value of "rgbs".
int colourScheme(float rgbs);
