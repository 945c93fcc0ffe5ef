// The preview's writes to one timeline file (also greetings_pace --write):
// the file read whole, every write checked against what lies on disk, and
// the steps kept for undo and redo.
//
// Portable: the file functions go through output_files.h and
// outside_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The preview's writes to one timeline file, undoable. Whole texts are kept
// (a timeline is some tens of kilobytes; 200 steps are a few megabytes).
// Several edits applied to one text and written once (a retime: delete,
// then set) are one step.
struct TimelineHistory {
    std::string path;                 // the timeline file
    std::string text;                 // its text as last read or written
    FileMark mark;                    // of `text` as it lies on disk
    std::vector<std::string> undos;   // texts before each write, oldest first
    std::vector<std::string> redos;   // texts undone, most recent last
};

// The most steps kept for undo; older ones are dropped.
constexpr size_t TIMELINE_UNDO_STEPS = 200;

// Reads `path` into a new history (no steps yet).
bool openTimelineHistory(TimelineHistory& history, const std::string& path, std::string& why);

// True when the file on disk still holds `history.text` (same size and
// bytes); false with a reason ("… changed on disk since it was read") when an
// editor has saved it since, or it cannot be read.
bool timelineUnchanged(const TimelineHistory& history, std::string& why);

// Writes `newText` to the file (atomically, through a symbolic link to the
// file it leads to) and pushes the old text for undo; the redo steps are
// dropped. Refused, writing nothing, when the file changed on disk since it
// was read (timelineUnchanged). Writing the same text again is no step.
bool writeTimeline(TimelineHistory& history, const std::string& newText, std::string& why);

// Writes back the text before the last write (or after the last undo), with
// the same check. False with a reason when there is nothing to undo (redo).
bool undoTimeline(TimelineHistory& history, std::string& why);
bool redoTimeline(TimelineHistory& history, std::string& why);

// Takes the file's current text after an outside save (the author's editor)
// and drops the undo and redo steps: undoing a whole text would otherwise
// throw away the author's own change.
bool rereadTimeline(TimelineHistory& history, std::string& why);
