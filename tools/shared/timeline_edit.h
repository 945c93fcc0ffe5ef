// Writing keys into a timeline text (trackc's form with "[name]" sections),
// for the preview: an edit touches the fewest lines it can, so the file stays
// the author's clean, commented source.
//
// - Every edit works on the whole text (one std::string) and leaves every
//   line it does not touch byte for byte: comments, blank lines, spacing and
//   the line ends (a file written with CRLF gets CRLF on the lines added).
// - A key goes in row order inside its "[name]" section, on the line after
//   the key before it (comments after that key introduce the keys that
//   follow), or after the header when no key comes before it; it takes the
//   layout of the key lines beside it and writes its row as its section
//   writes rows (BAR:BEAT where most are). A section the text lacks is
//   appended at the end, after a blank line and a short comment line.
// - Every line is written through the grammar (track_grammar.h): the forms
//   are described there once, not spelled again here.
// - A key on a row the section already keys is replaced in place: the row
//   stays as written, the value and shape fields change, a trailing comment
//   stays in its column where it can. A key set to the value and shape it
//   already has leaves the text as it is.
// - Keys that come from a shorthand (a repeat, a [pages] line, a [camera]
//   line) are not plain keys: setKey and deleteKey refuse them and say which
//   line writes them, so an edit never hides behind a shorthand or splits it.
// - Values are written so that they read back to the same float
//   (formatFloat: the fewest decimals that do, with the trailing zeros the
//   line beside them writes); a value an edit does not change keeps the
//   author's spelling ("19600.0" stays).
// - Every edit parses its result before keeping it: a text that does not
//   compile, before or after, is refused with the parse error.
//
// Failures return false, leave the text as it was and set `why` to one line
// in lower case without a full stop. Rows are whole rows (the preview snaps
// its row before it writes).
//
// Portable: no OpenGL, no window; the file functions go through
// output_files.h.
#pragma once

#include "camera_rig.h"
#include "track_text.h"
#include "timeline_history.h"
#include "tracks.h"

#include <cstdint>
#include <string>
#include <vector>

// Sets the key of `track` at `row` to `value` and `shape`: replaces the
// section's key on that row, or inserts one in row order. `track` must be a
// valid track name (isValidTrackName); a camera track whose key on that row
// comes from a [camera] line is refused (store the camera instead).
bool setKey(std::string& text, const std::string& track, int row, float value, KeyShape shape,
            std::string& why);

// Removes the plain key of `track` at `row` (its whole line, with a trailing
// comment). False with a reason when the section has no key on that row or
// the key comes from a shorthand.
bool deleteKey(std::string& text, const std::string& track, int row, std::string& why);

// Moves the plain key of `track` at `fromRow` to `toRow` with `value` and
// `shape` (a key dragged in the preview's curve view). Its line keeps its
// comment, its columns and its row's spelling (a BAR:BEAT row stays one);
// it stays where it stands while no other key of the section lies between
// the two rows, else it goes to its place in row order. Refused when the
// key is not there or comes from a shorthand, and when `toRow` is keyed
// already. `fromRow` equal to `toRow` is setKey.
bool moveKey(std::string& text, const std::string& track, int fromRow, int toRow, float value, KeyShape shape,
             std::string& why);

// Many keys of one track at once, as deleteKey for each row of `deletions`
// and then setKey for each key of `keys`, in that order, would leave the
// text; refused as the first of those calls that fails would be. Costs one
// pass over the text for the whole batch: the keys are written into the
// track's own section alone, then the text is put together and parsed once
// (a re-pacing sets dozens of keys in a text of millions of lines).
bool setTrackKeys(std::string& text, const std::string& track, const std::vector<int32_t>& deletions,
                  const std::vector<TrackKey>& keys, std::string& why);

// Writes "ROW eye X Y Z at X Y Z SHAPE" into the [camera] section (made when
// missing), replacing a [camera] line on the same row. trackc expands it into
// the six camera tracks with cameraLookingAt (cam.rz 0), the same shape on
// all six. Plain keys on `row` in the six camera sections would clash with
// it, so their lines (and their comments) are removed; nothing else
// changes. Coordinates are written as the fewest decimals that read back to
// the same float. A camera track keyed by a repeat on that row is refused.
bool setCameraKey(std::string& text, int row, Point3 eye, Point3 target, KeyShape shape, std::string& why);

// Removes the [camera] line at `row`; false with a reason when there is none.
bool deleteCameraKey(std::string& text, int row, std::string& why);

// Writes "ROW page N" into the [pages] section (made when missing),
// replacing a [pages] line on that row: "scene" N at the row, and when the
// [pages] line before it is a page too, the slide of "z" (docs/tracks.md).
// `page` 0 writes "ROW scene 0" (no page). A clash with plain "scene" or "z"
// keys is refused with the parse error that names both lines.
bool setPageLine(std::string& text, int row, int page, std::string& why);

// Removes the [pages] line at `row`; false with a reason when there is none.
bool deletePageLine(std::string& text, int row, std::string& why);

// Retimes a page: moves the [pages] line at `from` to `to` with its comment
// (its slide moves with it), the row written as the old one was (a number or
// BAR:BEAT). Refused when `to` has a [pages] line already.
bool movePageLine(std::string& text, int from, int to, std::string& why);

// KeySource (where a key comes from) is track_text.h's.

// One key of a track as the text gives it: what the track holds after
// compiling, and the 1-based line that writes it.
struct TimelineKey {
    int32_t row;
    float value;
    int32_t shape;
    int line;
    KeySource source;
};

// The keys of `track` in the text, in row order, each with its line and
// source, as trackc compiles them (shorthands expanded). A track the text
// does not key gives no keys and true. False with the parse error
// ("SOURCE:LINE: what", source "timeline") when the text does not compile.
bool timelineKeys(const std::string& text, const std::string& track, std::vector<TimelineKey>& keys,
                  std::string& why);

// Editing what a shorthand writes.
//
// A key that a repeat, a [pages] line or a [camera] line writes is edited
// where the text holds it: in the repeat's pattern (every repetition
// changes), in the [pages] line, in the [camera] line, or the shorthand is
// broken at that key into plain keys that compile to the same tracks, and
// then the plain key is edited as any other. Each of these is one change of
// the text; lines it does not touch stay byte for byte, and the comments of
// the lines it rewrites stay with them. Failures leave the text as it was
// and say why, as above.

// The repeat of `track` whose keys span `row` (from its first key to its
// last, as setKey refuses): its header's line, the start of the repetition
// that holds `row`, the row's offset in it and how many repetitions the
// repeat makes. False with a reason when no repeat of the track spans it.
struct RepeatSpan {
    int line;       // 1-based line of "repeat FROM until TO every N"
    int32_t from, until, every;
    int32_t start;  // the repetition holding the row: from + k·every
    int32_t offset; // row - start, the pattern's row
    int repetitions;
};
bool findRepeatSpan(const std::string& text, const std::string& track, int row, RepeatSpan& span,
                    std::string& why);

// Sets the pattern key of the repeat spanning `row` at the row's offset to
// `value` and `shape` (made, in pattern order, when the pattern has no key
// there): every repetition changes alike.
bool setRepeatKey(std::string& text, const std::string& track, int row, float value, KeyShape shape,
                  std::string& why);

// Removes the pattern's key line that writes the key of `track` at `row`
// (from every repetition). A pattern left without keys stays, empty.
bool deleteRepeatKey(std::string& text, const std::string& track, int row, std::string& why);

// Breaks the repeat spanning `row` at the repetition that holds it: the
// repetitions before stay a repeat (until that repetition's start), that
// repetition becomes plain key lines (the pattern's lines with their rows
// made whole, BAR:BEAT where the repeat's FROM is written so, comments
// kept), and the repetitions after become a repeat of their own with the
// same pattern. The text compiles to the same tracks.
bool breakRepeat(std::string& text, const std::string& track, int row, std::string& why);

// The "scene" value of the [pages] line at `row`, written into that line: a
// "page N" line takes a whole page N from 1, a "scene V" line any value.
bool setPageValue(std::string& text, int row, float value, std::string& why);

// Breaks the page turn whose slide writes the "z" key at `row` into plain
// keys: its line "ROW page N" becomes "ROW scene N" (the page still shows)
// and its slide four plain "z" keys; the page turn after it, which slid
// because this line showed a page, gets its slide as plain keys too. The
// text compiles to the same tracks.
bool breakPageSlide(std::string& text, int row, std::string& why);

// setCameraKey with a roll: "ROW eye X Y Z at X Y Z roll R SHAPE" (no
// "roll" when `rollDegrees` is 0), compiled with cameraLookingAt(eye,
// target, roll).
bool setCameraShot(std::string& text, int row, Point3 eye, Point3 target, double rollDegrees, KeyShape shape,
                   std::string& why);

// The shape of the [camera] line at `row` (all six tracks' keys).
bool setCameraShape(std::string& text, int row, KeyShape shape, std::string& why);

// Breaks the [camera] line at `row` into plain keys of the six camera
// tracks, with the values and the shape it compiles to (the same tracks);
// its comment stays on a line of its own where the line was.
bool breakCameraLine(std::string& text, int row, std::string& why);

// Retimes a shot: moves the [camera] line at `from` to `to` with its
// comment, in row order, the row written as the old one was. Refused when
// `to` has a [camera] line already.
bool moveCameraLine(std::string& text, int from, int to, std::string& why);
