// The preview's writes to one timeline file (also greetings_pace --write):
// the file read whole, every write checked against what lies on disk, and
// the steps kept for undo and redo.
//
// Portable: the file functions go through output_files.h and
// outside_file.h.
#pragma once

#include "output_files.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a file held when last read or written: its size and a 64-bit hash of
// its bytes (a time stamp alone misses a save within the same tick).
struct FileMark {
    bool exists = false;
    uint64_t size = 0;
    uint64_t hash = 0;
};

FileMark markOfText(const std::string& text);

// The mark of the regular file at `path`, read a piece at a time (no copy of
// it); a mark that does not exist when it cannot be read.
FileMark markOfFile(const std::string& path);

// One step of the history: the bytes from `at` that were `removed` and are
// now `inserted` (the texts' common beginning and end are not kept), so a
// step costs what changed, not a copy of the text.
struct TextChange {
    size_t at = 0;
    std::string removed;
    std::string inserted;
};

// The change that turns `before` into `after`, and its application to the
// text it was made from (undo: the change reversed).
TextChange changeBetween(const std::string& before, const std::string& after);
std::string applyChange(const std::string& text, const TextChange& change);
TextChange reversed(const TextChange& change);

// The change made in place: the bytes at `change.at` that are
// `change.removed` become `change.inserted` (no copy of the text).
void changeInPlace(std::string& text, const TextChange& change);

// The change that turned the text of the file at `path` into `text`, found
// in one pass over the file a piece at a time, with the file's mark: what an
// edit made in place changed, found against the file that still holds the
// text before it. False when the file cannot be read or is not
// `expectedSize` bytes long (then it is not read).
bool changeFromFile(const std::string& path, uint64_t expectedSize, const std::string& text, TextChange& change,
                    FileMark& fileMark);

// The preview's writes to one timeline file, undoable. A step keeps the
// bytes that changed (an edit of one key: a line), so 200 steps of key edits
// cost kilobytes whatever the text's size. Several edits applied to one text
// and written once (a retime: delete, then set) are one step.
// A file a write displaced, to be looked at again once an editor that found
// it just before the swap has had time to write into it.
struct DisplacedTimeline {
    DisplacedFile file;
    FileMark mark; // what it held when it was displaced
    std::chrono::steady_clock::time_point at;
};

struct TimelineHistory {
    std::string path;                 // the timeline file
    std::string text;                 // its text as last read or written (editTimeline: empty after an edit met a save)
    FileMark mark;                    // of `text` as it lies on disk; none while `text` is not known
    std::vector<TextChange> undos;    // the writes, oldest first (undo applies one reversed)
    std::vector<TextChange> redos;    // the writes undone, most recent last
    std::vector<DisplacedTimeline> displaced; // not yet looked at again
    uint64_t writes = 0;              // files written (an unchanged text writes none)
};

// How long a displaced file waits before it is looked at again. An editor
// that looked the file up a moment before the swap truncates it within
// microseconds; a second covers a process held off the processor by load.
constexpr double TIMELINE_SETTLE_SECONDS = 1.0;

// The most steps kept for undo; older ones are dropped.
constexpr size_t TIMELINE_UNDO_STEPS = 200;

// The room the history's text keeps beyond its bytes, so that an edit made
// in it (a line or a section added) does not move the whole text.
constexpr size_t TIMELINE_EDIT_ROOM = size_t(64) << 10;

// Reads `path` into a new history (no steps yet). A text that the track
// compiler would refuse for the show (one that does not compile, or names
// no track: an empty file, or one an editor is writing in place) is
// refused with the reason.
bool openTimelineHistory(TimelineHistory& history, const std::string& path, std::string& why);

// True when the file on disk still holds `history.text` (same size and
// bytes); false with a reason ("… changed on disk since it was read") when an
// editor has saved it since, or it cannot be read.
bool timelineUnchanged(const TimelineHistory& history, std::string& why);

// Writes `newText` to the file (atomically, through a symbolic link to the
// file it leads to; refused for what writeFileIfUnchanged refuses: read-only
// files, files with other hard links) and pushes the change for undo; the
// redo steps are dropped. The file is compared with `history.text` as the
// very last step before it is replaced (writeFileIfUnchanged): refused,
// writing nothing, when it changed on disk since it was read; when an
// editor's save lands in the moment of the replacement it is put back or
// kept beside the file, and `why` says where. Writing the same text again is
// no step.
// `newText` is taken by value: a caller done with its text moves it in, and
// it becomes the history's text without a copy.
bool writeTimeline(TimelineHistory& history, std::string newText, std::string& why);

// Edits the history's text in place and writes it, as writeTimeline does,
// without a second copy of the text: `edit` changes the text (false with the
// reason refuses it), `check` may refuse the result; a refused text is put
// back as it was. What the edit changed is found against
// the file, which must still hold the text as last read or written. An edit
// that changes nothing writes nothing and is no step. When the file no
// longer holds the text (an editor saved it), the edit is refused as a
// change on disk; should that save land while the edit is compared, what
// the edit replaced cannot be known: the history then holds no text the file
// could match (every write is refused as a change on disk) until
// rereadTimeline takes the save.
bool editTimeline(TimelineHistory& history, const std::function<bool(std::string&, std::string&)>& edit,
                  const std::function<bool(const std::string&, std::string&)>& check, std::string& why);

// Which displaced files settleTimeline looks at: those displaced at least
// TIMELINE_SETTLE_SECONDS ago, all of them now (a program on its way out),
// or all of them once the youngest is due (a tool that may wait).
enum class Settle { Due, AllNow, AllWhenDue };

// Looks again at displaced files (`which`): one that still holds the text
// it was displaced with is removed; one an editor saved into is kept beside
// the timeline as "NAME.saved-PID-N", and false says so in `why`. The
// writes call it first; the preview calls it every frame and on its way
// out.
bool settleTimeline(TimelineHistory& history, Settle which, std::string& why);

// Writes back the text before the last write (or after the last undo), with
// the same check. False with a reason when there is nothing to undo (redo).
bool undoTimeline(TimelineHistory& history, std::string& why);
bool redoTimeline(TimelineHistory& history, std::string& why);

// Takes the file's current text after an outside save (the author's editor)
// and drops the undo and redo steps: undoing a whole text would otherwise
// throw away the author's own change. A text the track compiler would
// refuse is not taken (the history keeps its text; the next write is then
// refused as a change on disk).
bool rereadTimeline(TimelineHistory& history, std::string& why);
