// Setting keys from the preview's window: the track cursor, the value steps
// of each track, where a key goes (the row or the beat), the shape cycle,
// the jumps between keys, and the one function that writes an edit into the
// timeline text through timeline_edit.h. Pure but for writeEdit, which
// writes the file; no OpenGL, no window.
#pragma once

#include "camera_rig.h"
#include "timeline_edit.h"
#include "track_table.h"
#include "tracks.h"

#include <string>
#include <vector>

// The track after (step 1) or before (step -1) `track` (an index into
// SHOW_TRACKS), wrapping round.
int nextTrack(int track, int step);

// The steps of the show's track `name`, from its row of SHOW_TRACKS
// (rotations in degrees, "scene" in pages, "cam.s" as six tint bits); a name
// the show does not read moves by 0.01 and 0.1.
ValueSteps valueSteps(const std::string& name);

// `value` moved by one step up (direction 1) or down (-1), coarse or fine,
// kept within the track's range, rounded to a millionth so that it reads as
// written.
float steppedValue(const ValueSteps& steps, float value, int direction, bool coarse);

// The value typed for a key of track `name`: a decimal ("0.5", "-12", "3.",
// ".25"), which must be a finite float; for a track of whole numbers or bits
// a whole number within its range in the track table ("scene" 0 … 777,
// "cam.s" 0 … 63, "rgbs" 0 … 4). False with the reason otherwise.
bool parseTypedValue(const std::string& text, const std::string& name, float& value, std::string& why);

// `value` with bit `bit` (0-based) of its whole number flipped.
float toggledBit(float value, int bit);

// The row a key set at `row` goes to: the nearest whole row, or with
// `toBeat` the nearest beat's first row; never before 0.
int snappedRow(Row row, bool toBeat);

// hold → linear → smooth → ease-in → hold; other shape bytes go to hold.
int32_t nextShape(int32_t shape);

// The row of the track's last key before `row` (direction -1) or first key
// after it (direction 1), false when there is none. Rows within a
// thousandth of a key count as on it, so that a jump from a key moves on.
bool keyRowFrom(const Track* track, Row row, int direction, int& found);

// One change to the timeline text.
struct TimelineEdit {
    enum Kind { SetKey, DeleteKey, SetCamera, SetPage, MovePage, DeletePage, MoveKey, CameraShape, DeleteCamera,
                MoveCamera } kind;
    std::string track; // SetKey, DeleteKey, MoveKey
    int row;           // MovePage, MoveKey: where the line goes
    float value;       // SetKey, MoveKey
    int32_t shape;     // SetKey, SetCamera, MoveKey
    Point3 eye, target; // SetCamera
    int page = 0;      // SetPage
    int fromRow = 0;   // MovePage, MoveKey, MoveCamera: the line's row now
    double roll = 0.0; // SetCamera: degrees about the line of sight
    // Where a SetKey, DeleteKey or MoveKey of a key that a shorthand writes
    // goes: the key as a plain key (refused for a shorthand's), the
    // repeat's pattern (every repetition), the [pages] line, or plain keys
    // after the shorthand is broken at the row (breakRepeat, breakPageSlide).
    enum Via { Key, Pattern, PageLine, Broken } via = Key;
};

// The page a page turn at a row shows: the one after the page showing
// there ("scene" rounded), 1 where none shows, at most `lastPage`.
int nextPage(float scene, int lastPage);

// The page a page turn at `row` shows, from the keys of "scene"
// (timelineKeys): the one after the last page a key before the row shows,
// so a turn after a gap without a page (scene 0) goes on with the pages
// rather than starting them again; 1 when no page shows before it, at most
// `lastPage`.
int pageAfter(const std::vector<TimelineKey>& sceneKeys, int row, int lastPage);

// The row of the line nearest to `row` among a track's keys (timelineKeys)
// that lines of `source` write: KeySource::Page among "scene"'s for a
// [pages] line, KeySource::Camera among a camera track's for a [camera]
// line. The earlier one on a tie; false when there is none.
bool nearestLineRow(const std::vector<TimelineKey>& keys, KeySource source, int row, int& found);

// An edit of a key that a shorthand writes, as the text can hold it.
// routeEdit looks at where the key on the edit's row (a MoveKey's
// `fromRow`) comes from in `text`:
// - a [camera] line: a new shape is the line's (CameraShape), a delete
//   removes the line (DeleteCamera), a move retimes it (MoveCamera, its
//   pose kept); a new value waits for a choice (below): the shot broken
//   into plain keys of the six tracks (breakCameraLine);
// - a [pages] line's "scene" key: a new value goes into the line
//   (PageLine), a delete removes the line, a move retimes it;
// - a repeat's key, or a row between two keys of one repeat, the slide of
//   a page turn, and a shot's value: the edit waits for the author's
//   choice (true): `offer`
//   says what the key is and holds the edit for each choice the text
//   offers (the pattern; the shorthand broken at the row).
// False for everything else, the edit as it was.
struct ShorthandOffer {
    std::string what;      // "cam.s 1028 is the repeat's key on line 14, one of 2 repetitions"
    bool inLine = false;   // E: `lineEdit`, into the pattern
    bool breaks = false;   // B: `brokenEdit`, the shorthand broken at the row first (a repeat, a slide, a shot)
    TimelineEdit lineEdit, brokenEdit;
    std::string choices;   // the prompt's text after `what`
};
bool routeEdit(const std::string& text, TimelineEdit& edit, ShorthandOffer& offer);

// Applies `edit` to the history's text and writes it (writeTimeline: a file
// changed on disk since it was read is refused). False with the reason, the
// file untouched, when the edit or the write fails, or when the text would
// hold a value the show cannot show (timeline_checks.h: "FILE:LINE: what").
// A MoveKey (a key dragged in the curve view) is the key at `fromRow` taken
// away and set at `row` with `value` and `shape`, in one write; a row that
// holds another key of the track is refused.
bool writeEdit(TimelineHistory& history, const TimelineEdit& edit, std::string& why);

// A new text made from the history's (a block of keys: timeline_blocks.h)
// written as writeEdit writes an edit: refused, the file untouched, when it
// would hold a value the show cannot show or the write fails.
bool writeEditedText(TimelineHistory& history, std::string text, std::string& why);

// "set cam.x 1024 0.5 smooth" and the like, for the screen and stdout.
std::string describeEdit(const TimelineEdit& edit);

// The go-to prompt's text as a row: "1024" or "1024.5" (rows), BAR:BEAT as
// the timeline writes rows ("16:1", "16:2+4"; bars from 0, beats from 1, as
// the heads-up display counts them) or "16:" (the bar's first row). False
// for anything else, a beat outside 1 .. 4 included.
bool parseGoTo(const std::string& text, Row& row);

// Bookmarks: whole rows, ascending. Sets one at `row`, or clears it when
// there is one.
void toggleBookmark(std::vector<int>& bookmarks, int row);

// The last bookmark before `now` (direction -1) or the first after it (1),
// as keyRowFrom does for keys.
bool bookmarkFrom(const std::vector<int>& bookmarks, Row now, int direction, int& found);
