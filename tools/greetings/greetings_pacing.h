// Placing the greetings ("text") for the camera.
//
// The glyphs keep their pixel size while the letters sit 20 path steps
// (0.08 units) apart, so a part of the text reads only where the camera sees
// that stretch of the path broadside, near, and running from right to left
// (greetings_reading.h). The parts lie about 3,000 steps apart, so while
// one of them is on the middle of the path the others are off it. The
// planner walks the show row by row with the camera, logo, panel and scene
// tracks and, for each part in turn from its earliest row:
// - when it does not read, the text jumps (between two rows, a cut for the
//   text) to the place on the path where the part reads longest from here
//   (a name, and only where it reads its whole 46 rows in one go, waiting
//   while such a place comes in its time; where none does, once it has
//   waited 8 rows, the longest reading to come, and only once: a name's
//   pieces do not add up) or to the nearest place
//   onward where it reads for a while (a long part, which is read in
//   order), if nothing piles up there;
// - then it crawls (6 steps a row for the long parts, 2 for the names; the
//   closing line, as wide as the stretches where it reads, stands still,
//   and so does a name where the kick punches, cam.z pushed in on the
//   beat, would throw it off the picture crawling),
//   a long part also through up to 16 rows where it does not read, until a
//   name has read for 46 rows on end or a long part has run off the path;
//   a name that stops reading leaves the picture at once and stays off
//   for 8 rows at least (it comes back only for its whole 46 rows);
// - a part that has not had its rows by the time the next one is due
//   gives way to it;
// - otherwise the text waits where no letter lies in the picture (best
//   not even one the set hides), jumping on to the nearest such place when
//   the camera brings letters into view.
//
// For greetings_pace and for the preview, which re-paces the timeline's
// [text] section when the shots change. Portable; some seconds for the
// whole show (it tries every place on the path for each part it places).
#pragma once

#include "greetings_reading.h"

#include <string>
#include <vector>

struct GreetingsPace {
    int until = 4600;  // rows 0 to until - 1 are planned
    int explain = -1;  // a part to report the chances of (PacedGreetings::report), or -1
};

// What every part must have: a second and a half of reading (46 rows, the
// timeline's own mark) and every one of its letters read on some row.
constexpr int PART_GOAL_ROWS = 46;

// The part `given` names: its index ("10") or its text, whole or the start
// of it, in any case ("Polite Thunder", "polite"). False with a reason for
// no part or for a start that fits several.
bool findGreetingPart(const std::string& given, int& part, std::string& why);

// The rows `until` may take: more than 64 (the first part is due at 124),
// at most MAX_PACED_ROWS.
constexpr int MIN_PACED_ROWS = 65;
constexpr int MAX_PACED_ROWS = 100000;

// False with a reason when the pace cannot be planned (`until` out of
// range, `explain` not a part of the text).
bool checkPace(const GreetingsPace& pace, std::string& why);

struct PacedGreetings {
    // "text" from row 0 to `until` - 1: a key wherever the pace changes
    // (linear), a jump as a hold key and the next row's key, the last a
    // hold on `until` - 1; values to a tenth of a step, as the timeline
    // writes them.
    std::vector<TrackKey> keys;
    std::vector<int> rowsRead;  // per part, the rows it reads
    // Per part, the most rows it reads on end: a name that goes and comes
    // back reads in pieces, and only its longest stretch is read.
    std::vector<int> longestRead;
    // Per part, its characters (spaces inside it left out) that read on some
    // row: all of a name that reads; of a long part, those in its runs, so
    // that a sentence read whole has them all.
    std::vector<int> lettersRead;
    int pileRows = 0;           // rows where letters pile
    // One line per part whose time lies before `until` and that falls short
    // of PART_GOAL_ROWS (a name and the closing line in one go, a long part
    // in all) or of its letters: the part, its rows, and why
    // ("part 10 \"Polite Thunder\" reads for 0 rows of 46 in one go and 0 of its 13
    // letters in rows 1920-2175: no shot reads it on 180 rows (1920-2099);
    // the logo hides it on 76 rows (2100-2175)"). Empty when every part reads.
    std::vector<std::string> shortfalls;
    double lastHead = 0.0;      // the head on the last row planned
    // For `explain`: every 8 rows of that part's time, the most rows it
    // could read from there and the piles there, one line each. For
    // choosing shots.
    std::string report;
};

// The planner's view of one record per row of SHOW_TRACKS (it reads those
// of GREETINGS_READS).
GreetingsTracks pacingTracks(const Track (&tracks)[SHOW_TRACK_COUNT]);

// Nothing (no keys) for a pace checkPace refuses.
PacedGreetings paceGreetings(const GreetingsTracks& tracks, const GreetingsPace& pace);

// The [text] section as greetings_pace prints it.
std::string formatPacedGreetings(const PacedGreetings& paced);

// The rows each part read and the rows with piles, a line each, then the
// shortfalls, as greetings_pace prints them on stderr.
std::string formatPacingFigures(const PacedGreetings& paced);

// Rewrites the [text] section of a timeline text through the writer
// (timeline_edit.h): its keys before `until` become `paced`, keys from it
// on (written by hand) and every comment stay. A key already at the paced
// value keeps its line as it is.
bool writePacedGreetings(std::string& text, const PacedGreetings& paced, const GreetingsPace& pace,
                         std::string& why);

// All of it for the preview: compiles `text`, paces the greetings to its
// tracks and rewrites its [text] section. False with a reason (the pace
// cannot be planned, the text does not compile). `shortfalls`, when given,
// receives PacedGreetings::shortfalls of the new pace.
bool repaceGreetings(std::string& text, const GreetingsPace& pace, std::string& why,
                     std::vector<std::string>* shortfalls = nullptr);
