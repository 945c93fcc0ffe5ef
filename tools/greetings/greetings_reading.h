#pragma once
// Whether the greetings read on the picture at a row, and whether their
// letters pile up.
//
// The glyphs keep their pixel size (at 1920x1080 a letter is 57 pixels
// wide with its spacing and 58 high) while the letters sit 20 path steps
// (0.08 units) apart, and the first letter leads, so a part of the text
// reads only where the camera sees that part of the path broadside, near,
// and running from right to left on the picture. This works that out on
// the processor, with the show's camera and projection at 1920x1080, for
// the timeline's tools and checks.
//
// The measure:
// - A letter is seen when its raster position is inside the picture and
//   neither a solid part of the set (the meshes' boxes, the floor round the
//   pit) nor the exit card hides it; it is on the picture (it can be read)
//   when besides it is not behind the logo or the panel's shade, which are
//   partly clear; it is whole when its whole box (57 x 58 pixels from the
//   raster position) is.
// - A step between neighbouring characters is legible when the next one
//   lies at least 44 pixels (three quarters of a letter) to the right of the
//   one before and at most half that up or down: the letters stand side by
//   side on a line, in reading order.
// - A name (24 characters or fewer: the 21 names and the closing line)
//   reads when all its characters are whole on the picture and every step
//   is legible.
// - A long part (the opening sentence, the greeting line's two parts) is
//   longer than the picture can show; it reads when 12 or more of its
//   characters stand whole on the picture with legible steps (a run), or,
//   while the line comes in or runs out, 6 or more with its first or last
//   character, as one line: no more than 4 other letters of it on the
//   picture (a strand elsewhere, or letters bunched where the path turns
//   away).
// - Two neighbouring letters pile when they are seen less than a
//   third of a letter's width apart across and less than half a letter's
//   height apart up and down: bunched, or stacked on each other so that
//   they cover each other's middles. The picture shows a pile when any two
//   letters do.
#include "camera_rig.h"
#include "overlay_layers.h"
#include "tracks.h"

#include <vector>

// The greetings split into parts: runs of characters between runs of 20
// spaces or more (the opening sentence, the greeting line in two parts, 21
// names, the closing line).
struct GreetingNames {
    std::vector<int> nameOfLetter; // per character of the text; -1 for the spaces between parts
    std::vector<int> lengths;      // letters in each part (spaces inside it left out)
    std::vector<int> first, last;  // each part's first and last character
};
GreetingNames splitGreetingNames();

// The picture the measure is made on: 1920x1080, with the show's
// projection (PictureRect, from overlay_layers.h, is in its pixels).
constexpr PictureView GREETINGS_PICTURE = {1920.0, 1080.0, PICTURE_ASPECT};

// The measure's sizes, in pixels of a 1920x1080 picture.
constexpr double LETTER_WIDTH = 57.0;  // a letter's advance
constexpr double LETTER_HEIGHT = 58.0; // its ink's height
constexpr double LEGIBLE_STEP = 44.0;  // to the next letter, across
constexpr int LONG_PART = 24;          // characters; longer parts read a run at a time
constexpr int LONG_RUN = 12;           // characters of a long part in one run
constexpr int LONG_END = 6;            // of its first or last words, coming in or running out
constexpr int STRAY = 4;               // other letters of a long part on the picture

// What of the greetings the picture shows with this camera (an OpenGL
// modelview matrix, column-major) and the head at `text`, with `hidden`
// rectangles (empty ones ignored) covering the text; given all
// HIDING_RECTS, the last is the exit card, which hides letters entirely.
struct GreetingsView {
    int part = -1;   // the part that reads, or -1
    int piles = 0;   // neighbouring letters piled on each other
    int letters = 0; // letters seen
    int framed = 0;  // letters whose raster position lies in the picture, seen or hidden
};
GreetingsView viewGreetings(const double modelview[16], double text, const GreetingNames& names,
                            const PictureRect* hidden, int hiddenCount);
// Whether one part reads (cheaper than the whole view; ignores the others).
bool partReads(const double modelview[16], double text, const GreetingNames& names, int part,
               const PictureRect* hidden, int hiddenCount);

// The longest run of legible characters of one part on the picture (whole,
// with legible steps), whatever else of it shows.
int partRun(const double modelview[16], double text, const GreetingNames& names, int part,
            const PictureRect* hidden, int hiddenCount);

// Which characters of a part read: for a name all of them, for a long part
// those of its longest run; counted from the part's first character, spaces
// inside it included. first > last (the default) when the part does not
// read.
struct LetterSpan {
    int first = 0, last = -1;
};
LetterSpan partReadSpan(const double modelview[16], double text, const GreetingNames& names, int part,
                        const PictureRect* hidden, int hiddenCount);

// The show's tracks, by TrackId (as showTrackHandles gives them). The
// measure reads those of GREETINGS_READS; a null track reads 0.
struct GreetingsTracks {
    const Track* byId[SHOW_TRACK_COUNT] = {};
    const Track* operator[](TrackId id) const { return byId[int(id)]; }
};
// The tracks that decide what reads: the camera, the logo, the panel and
// "scene" for the exit card.
inline constexpr TrackId GREETINGS_READS[] = {
    TrackId::CamX,  TrackId::CamY, TrackId::CamZ, TrackId::CamRx, TrackId::CamRy, TrackId::CamRz,
    TrackId::LogoX, TrackId::LogoY, TrackId::LogoS, TrackId::Fade, TrackId::Left, TrackId::Scene,
};
// What covers the text at `row`: the logo, the panel's shade, the exit card.
constexpr int HIDING_RECTS = 3;
void hidingRectsAt(const GreetingsTracks& tracks, Row row, PictureRect out[HIDING_RECTS]);
GreetingsView viewGreetingsAt(const GreetingsTracks& tracks, Row row, double text, const GreetingNames& names);

// The camera's transform at `row`, as the show loads it.
void cameraMatrixAt(const GreetingsTracks& tracks, Row row, double modelview[16]);
// The logo's square on the picture at `row`; empty while it is faded out.
PictureRect logoRectAt(const GreetingsTracks& tracks, Row row);
// The panel's shade (the dark part of its backing, under and beside the
// page) on the picture at `row`; empty while the panel is out.
PictureRect panelShadeAt(const GreetingsTracks& tracks, Row row);
// The exit card's square on the picture at `row`; empty before it shows.
PictureRect exitCardAt(const GreetingsTracks& tracks, Row row);

// The rows each part reads, given the part that reads on every row (-1 for
// none): in all, and the longest stretch in one go (rows on end). A name
// that reads, goes and comes back has read in pieces: only its longest
// stretch counts as one reading.
struct PartReadings {
    std::vector<int> total;   // per part, rows read in all
    std::vector<int> longest; // per part, the most rows read on end
};
PartReadings tallyReadings(const std::vector<int>& partOnRow, int parts);
