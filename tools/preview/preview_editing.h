// The preview's editing: keys from the window into the timeline text (the
// track cursor, set, step, shape, delete, jump, undo, redo), blocks of keys
// (select, copy, cut, paste, delete, shift, stretch, offset), the free
// camera (fly, store the shot, move the whole shot, return), the go-to
// prompt, the value and offset prompts and bookmarks. Its state
// is one record, private to preview_editing.cpp; the program hands it the
// show's track records (one a row of SHOW_TRACKS), its track watch and two
// hooks, and asks it what to show. Library `preview_keys`: no window and no
// OpenGL, so that unit tests drive it with key presses on small texts.
//
// stdout gets "edit WHAT" after each write ("edit set left 1000 0.5 hold",
// "edit undo"), "unchanged WHAT" for an edit that leaves the text as it was,
// "refused WHY" for an edit not written, "choose WHAT" when an edit of a
// key that a repeat or a page turn's slide writes waits for E or B
// (routeEdit), "block WHAT" when a block is started, fixed, copied or
// cleared. Main thread, with the
// context current (flying writes the camera records).
#pragma once

#include "display_window.h"
#include "timeline_edit.h"
#include "track_watch.h"
#include "tracks.h"

#include <string>
#include <vector>

struct EditingHooks {
    void (*seek)(Row row);           // move the transport and the music there
    void (*reloaded)(bool swapped);  // a reload of ours happened: report it
};

// `timeline` empty: the preview watches res/, and every edit is refused
// with a message. Each call starts from a fresh state (cursor on the first
// track, no history, no bookmarks). `tracks` are indexed by TrackId (showTrackHandles); the
// free camera writes the camera's records, `watch` reloads them all.
void startEditing(const std::string& timeline, const std::vector<Track*>& tracks, TrackWatch* watch,
                  EditingHooks hooks);

// The files the last writes displaced looked at once more now, and the
// timeline closed for writing (the preview does this on its way out; a
// test before its folder goes).
void stopEditing();

// A key pressed at `pressedAt` (seconds, monotonic) while the clock shows
// `now`. True when editing used it; other keys are the transport's.
bool editingKey(KeyPress press, Row now, double pressedAt);
void editingKeyUp(KeyPress press);

// The mouse while flying (a drag turns the camera). True when used.
bool editingMouse(const MouseEvent& event);

// A key of the cursor's track dragged in the curve view from `fromRow` to
// `row` and `value` (its shape kept), pressed at `pressedAt`: one write,
// one undo step, through the same path as every other key set.
void moveCursorKey(int fromRow, int row, float value, double pressedAt);

// Escape closes the prompt, or ends flying. True when used; false: quit.
bool editingEscape();

// Once a frame before drawing: `swapped` when the watch swapped in a save
// this frame (an outside save: the undo steps go); the free camera moves.
void editingFrame(double now, bool swapped);

// The block the block keys work on (rows and tracks, both included), for
// the tracker view to mark: false when there is none. While it follows the
// cursor its moving corner is the row `now` shows.
bool editingBlock(Row now, int& firstRow, int& lastRow, int& firstTrack, int& lastTrack);

// A block chosen with the mouse in the tracker view, from the cell pressed
// to the cell under the pointer; fixed (it does not follow the cursor).
void selectBlock(int anchorRow, int anchorTrack, int endRow, int endTrack);

// What the window shows of it.
int editingCursor();                            // index into the tracks
std::string editingStatus();                    // the prompt, flying, the last edit (the bottom line, right)
const std::string& editingError();              // a refused edit, until the next edit (red)
int editingMessages();                          // counts messages given, so that one given again shows again
bool editingPrompting();                        // the go-to prompt is open
const std::vector<int>& editingBookmarks();     // ascending rows

// Each track's keys (by TrackId) with the line and the kind of line that
// writes them, as the timeline text has them now; empty without a
// timeline. For the tracker view's marks.
const std::vector<std::vector<TimelineKey>>& editingKeyOrigins();

// True once after a write of ours, with when its key was pressed, so that
// the program can time the write to the screen.
bool takeEditToShow(double& pressedAt);
