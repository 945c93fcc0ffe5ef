// Pacing the greetings ("text") to the camera: the glyphs keep their pixel
// size while the letters sit 20 path steps (0.08 units) apart, and the first
// letter leads, so a name reads only where the camera sees that part of the
// path broadside, near, and running from right to left on the picture
// (greetings_reading.h). The pacing walks the show row by row with the
// camera and logo tracks and lets the text crawl while the name on the
// picture reads (each letter at least 32 pixels right of the one before at
// 1920x1080, not behind the logo), for a number of rows per letter of each
// name, and run at one faster pace everywhere else, chosen so that the head
// reaches a given value at a given row.
//
// For greetings_pace and for the preview, which re-paces the timeline's
// [text] section when the shots change. Portable; some tenths of a second.
#pragma once

#include "greetings_reading.h"

#include <string>
#include <vector>

struct GreetingsPace {
    double slow = 6.0;        // path steps a row while a name reads
    double dwell = 6.0;       // rows a name may crawl, for each of its letters
    int start = 48;           // the row the text starts to move
    int until = 4352;         // the row at which the head reaches `target`
    double target = 77600.0;  // path steps
};

// False with a reason when the pace cannot be met (a slow pace that is not
// positive, a start outside 0..until, a target the slow pace alone reaches).
bool checkPace(const GreetingsPace& pace, std::string& why);

struct PacedGreetings {
    // "text" from row 0 to `until`: a key wherever the pace changes (values
    // to a tenth of a step, as the timeline writes them), the last on the
    // target; every shape linear.
    std::vector<TrackKey> keys;
    double fast = 0.0;  // path steps a row while no name reads
    int crawlRows = 0;  // rows at the slow pace
};

PacedGreetings paceGreetings(const GreetingsTracks& tracks, const GreetingsPace& pace);

// The [text] section of `timeline` as greetings_pace prints it.
std::string formatPacedGreetings(const PacedGreetings& paced);

// Rewrites the [text] section of a timeline text through the writer
// (timeline_edit.h): its keys up to `until` become `paced`, keys after it
// (written by hand: the closing line after the final hit) and every comment
// stay. A key already at the paced value keeps its line as it is.
bool writePacedGreetings(std::string& text, const PacedGreetings& paced, const GreetingsPace& pace,
                         std::string& why);

// All of it for the preview: compiles `text`, paces the greetings to its
// camera and logo tracks and rewrites its [text] section. False with a
// reason (the text does not compile, the pace cannot be met).
bool repaceGreetings(std::string& text, const GreetingsPace& pace, std::string& why);
