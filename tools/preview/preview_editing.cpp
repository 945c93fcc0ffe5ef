#include "preview_editing.h"

#include "greetings_pacing.h"
#include "preview_authoring.h"
#include "preview_fly.h"
#include "texture_ids.h"
#include "timeline_blocks.h"
#include "track_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Editing {
    std::string timeline;
    std::vector<Track*> tracks; // by TrackId; flying writes the camera's
    TrackWatch* watch;
    EditingHooks hooks;

    int cursorTrack;       // index into `tracks`, a TrackId's position
    bool historyOpen;      // the timeline is open for writing
    TimelineHistory history;
    std::string editError; // a refused edit, in red until the next edit
    std::string status;    // what the last edit did (the bottom line's right)
    int messages;          // status or error lines given so far
    bool editShownPending; // a write waits for its frame
    double editAt;         // when the key that wrote was pressed

    bool flying;
    FlyCamera fly;
    FlyInput flyInput;
    double flyMovedAt;
    std::vector<std::vector<TrackKey>> cameraKeys; // the six camera tracks' own keys while flying

    // The block the block keys work on: rows × tracks from its anchor to
    // its other corner, which follows the cursor (the clock's row, the
    // cursor's track) until B fixes it; a drag in the tracker view sets it
    // fixed.
    bool blockOpen;
    bool blockFollows;
    int blockAnchorRow, blockAnchorTrack;
    int blockEndRow, blockEndTrack;
    KeyBlock copied;      // the last block copied or cut
    int flownFromRow;     // the row flying started on: Ctrl+Enter moves its shot
    CameraPose flownFrom; // the free camera's pose the shot's change is measured from

    bool prompting;
    bool typingValue; // the prompt types the value of the key on valueRow, else a row to go to
    bool typingOffset; // the prompt types an offset for every key of the block
    int valueRow;
    std::string promptText;
    std::vector<int> bookmarks;

    // An edit of a key a shorthand writes, waiting for the author's choice.
    bool choosing;
    ShorthandOffer offer;

    // Where each track's keys come from in the text (by TrackId); stale
    // after every change of the text (a write, an undo, an outside save).
    std::vector<std::vector<TimelineKey>> origins;
    bool originsStale;
};

Editing editing;

Track* trackOf(TrackId id)
{
    return editing.tracks[size_t(id)];
}

// The six camera records, in CameraPose order (cam.x .. cam.rz).
Track* cameraTrack(int i)
{
    return trackOf(CAMERA_TRACKS[i]);
}

void report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void holdFlownCamera();

// After a write of ours: the text is read back at once, as a save would be
// at the next look, and the next frame presented is timed.
void afterWrite(const std::string& what, double pressedAt)
{
    editing.editError.clear();
    editing.status = what;
    ++editing.messages;
    report("edit " + what);
    editing.originsStale = true;
    bool swapped = reloadTracksFromText(*editing.watch, editing.history.text);
    if (swapped && editing.flying)
        holdFlownCamera();
    editing.hooks.reloaded(swapped);
    editing.editShownPending = true;
    editing.editAt = pressedAt;
}

void refuse(const std::string& why)
{
    editing.editError = "not written: " + why;
    ++editing.messages;
    report("refused " + why);
}

bool canWrite()
{
    if (editing.historyOpen)
        return true;
    refuse(editing.timeline.empty() ? "keys are written into a timeline text: start with --timeline FILE"
                                    : "the timeline " + editing.timeline + " could not be read");
    return false;
}

// An edit that leaves the text as it was writes nothing and is no undo
// step: it is said, not reloaded.
void unchanged(const std::string& what)
{
    editing.editError.clear();
    editing.status = what + ": no change";
    ++editing.messages;
    report("unchanged " + what);
}

void edit(TimelineEdit change, double pressedAt)
{
    if (!canWrite())
        return;
    editing.choosing = false;
    // A key set to what it holds asks nothing, wherever it comes from.
    if (change.kind == TimelineEdit::SetKey && change.via == TimelineEdit::Key) {
        for (const Track* track : editing.tracks) {
            int index = track->name == change.track ? findKey(track, change.row) : -1;
            if (index >= 0 && track->keys[index].shape == change.shape &&
                std::memcmp(&track->keys[index].value, &change.value, sizeof change.value) == 0) {
                unchanged(describeEdit(change));
                return;
            }
        }
    }
    if (routeEdit(editing.history.text, change, editing.offer)) {
        // A key of a repeat or a page turn's slide: the text offers a
        // choice, in the status line, until E, B or Escape.
        editing.choosing = true;
        editing.editError.clear();
        ++editing.messages;
        report("choose " + editing.offer.what);
        return;
    }
    std::string why;
    uint64_t writes = editing.history.writes;
    if (!writeEdit(editing.history, change, why))
        refuse(why);
    else if (editing.history.writes == writes)
        unchanged(describeEdit(change));
    else
        afterWrite(describeEdit(change), pressedAt);
}

// The key under the cursor: the cursor's track on the row the clock shows.
TimelineEdit keyEdit(int row)
{
    TimelineEdit change = {};
    change.kind = TimelineEdit::SetKey;
    change.track = editing.tracks[size_t(editing.cursorTrack)]->name;
    change.row = row;
    const Track* track = editing.tracks[size_t(editing.cursorTrack)];
    int index = findKey(track, row);
    if (index >= 0) {
        change.value = track->keys[index].value;
        change.shape = track->keys[index].shape;
    } else {
        // A new key keeps the segment's shape it falls in.
        change.value = trackValue(track, row);
        int before = -2 - index;
        change.shape = before >= 0 ? track->keys[before].shape : int32_t(Hold);
    }
    return change;
}

void undoOrRedo(bool undo, double pressedAt)
{
    if (!canWrite())
        return;
    std::string why;
    if (undo ? undoTimeline(editing.history, why) : redoTimeline(editing.history, why))
        afterWrite(undo ? "undo" : "redo", pressedAt);
    else
        refuse(why);
}

void seekTo(Row row)
{
    editing.hooks.seek(row);
}

// P: a page turn on the row (the page after the last one shown before it);
// Shift+P: the nearest page turn moved onto the row; Ctrl+P: the page turn
// on the row removed.
void pageKey(KeyPress press, int row, double pressedAt)
{
    if (!canWrite())
        return;
    TimelineEdit change = {};
    change.row = row;
    if (press.ctrl) {
        change.kind = TimelineEdit::DeletePage;
    } else if (press.shift) {
        std::vector<TimelineKey> keys;
        std::string why;
        if (!timelineKeys(editing.history.text, trackName(TrackId::Scene), keys, why)
            || !nearestLineRow(keys, KeySource::Page, row, change.fromRow)) {
            refuse(why.empty() ? "the timeline has no page turn to move" : why);
            return;
        }
        if (change.fromRow == row) {
            refuse("the nearest page turn is on row " + std::to_string(row) + " already");
            return;
        }
        change.kind = TimelineEdit::MovePage;
    } else {
        change.kind = TimelineEdit::SetPage;
        std::vector<TimelineKey> keys;
        std::string why;
        change.page = timelineKeys(editing.history.text, trackName(TrackId::Scene), keys, why)
                          ? pageAfter(keys, row, TEXT_PAGE_COUNT)
                          : nextPage(trackValue(trackOf(TrackId::Scene), std::max(0, row - 1)), TEXT_PAGE_COUNT);
    }
    edit(change, pressedAt);
}

// Shift+F: the [camera] line nearest to the row retimed onto it.
void moveNearestShot(int row, double pressedAt)
{
    if (!canWrite())
        return;
    TimelineEdit change = {};
    change.kind = TimelineEdit::MoveCamera;
    change.row = row;
    std::vector<TimelineKey> keys;
    std::string why;
    if (!timelineKeys(editing.history.text, trackName(CAMERA_TRACKS[0]), keys, why) ||
        !nearestLineRow(keys, KeySource::Camera, row, change.fromRow)) {
        refuse(why.empty() ? "the timeline has no [camera] line to move" : why);
        return;
    }
    if (change.fromRow == row) {
        refuse("the nearest [camera] line is on row " + std::to_string(row) + " already");
        return;
    }
    edit(change, pressedAt);
}

// A part of the greetings that reads too little after a re-pace is never
// silent: red in the window (the first, and how many more), each on stdout
// ("short part 10 ...") and on stderr.
void sayShortfalls(const std::vector<std::string>& shortfalls)
{
    for (const std::string& line : shortfalls) {
        report("short " + line);
        std::fprintf(stderr, "preview: greetings: %s\n", line.c_str());
    }
    if (shortfalls.empty())
        return;
    editing.editError = "greetings: " + shortfalls.front();
    ++editing.messages;
    if (shortfalls.size() > 1)
        editing.editError += " (and " + std::to_string(shortfalls.size() - 1) + " more on stderr)";
}

// R: the greetings ("text") paced again to the camera and logo tracks as
// the text has them now.
void repaceKey(double pressedAt)
{
    if (!canWrite())
        return;
    std::string text = editing.history.text;
    std::string why;
    std::vector<std::string> shortfalls;
    uint64_t writes = editing.history.writes;
    if (!repaceGreetings(text, GreetingsPace{}, why, &shortfalls) ||
        !writeTimeline(editing.history, std::move(text), why)) {
        refuse(why);
        return;
    }
    if (editing.history.writes == writes)
        unchanged("greetings paced");
    else
        afterWrite("greetings paced", pressedAt);
    sayShortfalls(shortfalls);
}

// Block keys: a block of rows × tracks copied, cut, pasted, deleted,
// shifted, stretched and offset, each one write and one undo step.

// A new text from the history's, written once (timeline_blocks.h).
template <typename Operation> bool editText(const std::string& what, double pressedAt, Operation operation)
{
    if (!canWrite())
        return false;
    std::string text = editing.history.text;
    std::string why;
    uint64_t writes = editing.history.writes;
    if (!operation(text, why) || !writeEditedText(editing.history, std::move(text), why)) {
        refuse(why);
        return false;
    }
    if (editing.history.writes == writes)
        unchanged(what);
    else
        afterWrite(what, pressedAt);
    return true;
}

struct BlockSpan {
    int firstRow, lastRow, firstTrack, lastTrack;
};

bool blockSpan(Row now, BlockSpan& span)
{
    if (!editing.blockOpen)
        return false;
    int endRow = editing.blockFollows ? snappedRow(now, false) : editing.blockEndRow;
    int endTrack = editing.blockFollows ? editing.cursorTrack : editing.blockEndTrack;
    span = {std::min(editing.blockAnchorRow, endRow), std::max(editing.blockAnchorRow, endRow),
            std::min(editing.blockAnchorTrack, endTrack), std::max(editing.blockAnchorTrack, endTrack)};
    return true;
}

std::vector<std::string> trackNames(int first, int last)
{
    std::vector<std::string> names;
    for (int t = first; t <= last; ++t)
        names.push_back(editing.tracks[size_t(t)]->name);
    return names;
}

std::string spanText(const BlockSpan& span)
{
    std::string tracks = editing.tracks[size_t(span.firstTrack)]->name;
    if (span.lastTrack > span.firstTrack)
        tracks += ".." + editing.tracks[size_t(span.lastTrack)]->name;
    return "rows " + std::to_string(span.firstRow) + "-" + std::to_string(span.lastRow) + " of " + tracks;
}

// The block keys other than paste and insert need a block.
bool needBlock(Row now, BlockSpan& span)
{
    if (blockSpan(now, span))
        return true;
    refuse("no block: B starts one at the cursor, Shift+Up/Down selects rows, or drag in the tracker view");
    return false;
}

void fixBlock(const BlockSpan& span)
{
    editing.blockOpen = true;
    editing.blockFollows = false;
    editing.blockAnchorRow = span.firstRow;
    editing.blockAnchorTrack = span.firstTrack;
    editing.blockEndRow = span.lastRow;
    editing.blockEndTrack = span.lastTrack;
}

void sayBlock(const std::string& what)
{
    editing.editError.clear();
    editing.status = what;
    ++editing.messages;
    report("block " + what);
}

// B: a block starts at the cursor and follows it; B again fixes it there;
// once more starts a new one.
void markBlock(Row now)
{
    BlockSpan span = {};
    if (editing.blockOpen && editing.blockFollows && blockSpan(now, span)) {
        editing.blockFollows = false;
        editing.blockEndRow = snappedRow(now, false);
        editing.blockEndTrack = editing.cursorTrack;
        sayBlock(spanText(span));
        return;
    }
    editing.blockOpen = true;
    editing.blockFollows = true;
    editing.blockAnchorRow = snappedRow(now, false);
    editing.blockAnchorTrack = editing.cursorTrack;
    sayBlock("from row " + std::to_string(editing.blockAnchorRow) + " of " +
             editing.tracks[size_t(editing.cursorTrack)]->name + ": move to its other corner, B fixes it");
}

// Shift+Down / Shift+Up: the block's moving corner a row later / earlier
// (down and up as the tracker view shows rows), and the clock with it.
void extendBlock(Row now, int rows)
{
    if (!editing.blockOpen) {
        editing.blockOpen = true;
        editing.blockAnchorRow = snappedRow(now, false);
        editing.blockAnchorTrack = editing.cursorTrack;
    } else if (!editing.blockFollows) {
        now = editing.blockEndRow;
        editing.cursorTrack = editing.blockEndTrack;
    }
    editing.blockFollows = true;
    seekTo(std::max(0, snappedRow(now, false) + rows));
}

void copyKey(Row now)
{
    BlockSpan span = {};
    if (!needBlock(now, span))
        return;
    std::string why;
    KeyBlock block;
    if (!copyBlock(editing.history.text, trackNames(span.firstTrack, span.lastTrack), span.firstRow, span.lastRow,
                   block, why)) {
        refuse(why);
        return;
    }
    size_t keys = 0;
    for (const BlockTrack& track : block.tracks)
        keys += track.keys.size();
    editing.copied = std::move(block);
    fixBlock(span);
    sayBlock("copied " + spanText(span) + " (" + std::to_string(keys) + " keys)");
}

void cutKey(Row now, double pressedAt)
{
    BlockSpan span = {};
    if (!needBlock(now, span))
        return;
    KeyBlock block;
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    fixBlock(span);
    if (editText("cut " + spanText(span), pressedAt, [&](std::string& text, std::string& why) {
            return copyBlock(text, tracks, span.firstRow, span.lastRow, block, why) &&
                   deleteBlock(text, tracks, span.firstRow, span.lastRow, why);
        }))
        editing.copied = std::move(block);
}

// Ctrl+V: the copied block with its first row on the row and its first
// track on the cursor's, the others in the columns after it; the pasted
// rows become the block.
void pasteKey(int row, double pressedAt)
{
    const KeyBlock& block = editing.copied;
    if (block.tracks.empty()) {
        refuse("nothing copied: Ctrl+C copies the block");
        return;
    }
    int first = editing.cursorTrack;
    int last = first + int(block.tracks.size()) - 1;
    if (last >= int(editing.tracks.size())) {
        refuse("the block's " + std::to_string(block.tracks.size()) + " tracks do not fit from " +
               editing.tracks[size_t(first)]->name);
        return;
    }
    BlockSpan span = {row, row + block.rows - 1, first, last};
    std::vector<std::string> into = trackNames(first, last);
    if (editText("paste " + spanText(span), pressedAt,
                 [&](std::string& text, std::string& why) { return pasteBlock(text, block, into, row, why); }))
        fixBlock(span);
}

void deleteBlockKey(Row now, double pressedAt)
{
    BlockSpan span = {};
    if (!needBlock(now, span))
        return;
    fixBlock(span);
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    editText("delete " + spanText(span), pressedAt, [&](std::string& text, std::string& why) {
        return deleteBlock(text, tracks, span.firstRow, span.lastRow, why);
    });
}

// Insert / Ctrl+Backspace: rows inserted or removed at the row, in the
// block's tracks or the cursor's.
void shiftKey(Row now, int rows, double pressedAt)
{
    BlockSpan span = {};
    if (!blockSpan(now, span))
        span.firstTrack = span.lastTrack = editing.cursorTrack;
    int row = snappedRow(now, false);
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    std::string what = (rows > 0 ? "insert " : "remove ") + std::to_string(std::abs(rows)) + " rows at " +
                       std::to_string(row) + " in " + tracks.front() +
                       (tracks.size() > 1 ? ".." + tracks.back() : std::string());
    editText(what, pressedAt,
             [&](std::string& text, std::string& why) { return shiftRows(text, tracks, row, rows, why); });
}

// Ctrl+Down / Ctrl+Up: the block later / earlier; the block moves with it.
void moveBlockKey(Row now, int by, double pressedAt)
{
    BlockSpan span = {};
    if (!needBlock(now, span))
        return;
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    fixBlock(span);
    BlockSpan moved = {span.firstRow + by, span.lastRow + by, span.firstTrack, span.lastTrack};
    if (editText("move " + spanText(span) + " by " + std::to_string(by), pressedAt,
                 [&](std::string& text, std::string& why) {
                     return moveBlock(text, tracks, span.firstRow, span.lastRow, by, why);
                 }))
        fixBlock(moved);
}

// Ctrl+] / Ctrl+[: the block twice as long / half as long.
void stretchKey(Row now, bool longer, double pressedAt)
{
    BlockSpan span = {};
    if (!needBlock(now, span))
        return;
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    int length = span.lastRow - span.firstRow + 1;
    int rows = longer ? length * 2 : std::max(1, length / 2);
    fixBlock(span);
    BlockSpan stretched = {span.firstRow, span.firstRow + rows - 1, span.firstTrack, span.lastTrack};
    if (editText("stretch " + spanText(span) + " to " + std::to_string(rows) + " rows", pressedAt,
                 [&](std::string& text, std::string& why) {
                     return stretchBlock(text, tracks, span.firstRow, span.lastRow, rows, why);
                 }))
        fixBlock(stretched);
}

// = / - with a block: every key of it up or down by its track's step.
void stepBlockKey(Row now, int direction, bool coarse, double pressedAt)
{
    BlockSpan span = {};
    blockSpan(now, span);
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    std::vector<float> offsets;
    for (const std::string& name : tracks) {
        ValueSteps steps = valueSteps(name);
        offsets.push_back(float(direction * (coarse ? steps.coarse : steps.fine)));
    }
    fixBlock(span);
    editText(std::string(direction > 0 ? "step up " : "step down ") + spanText(span), pressedAt,
             [&](std::string& text, std::string& why) {
                 return offsetBlock(text, tracks, span.firstRow, span.lastRow, offsets, why);
             });
}

// Enter in the offset prompt: the typed offset added to every key of the
// block.
void offsetTyped(double pressedAt)
{
    BlockSpan span = {};
    std::string why;
    float offset = 0.0f;
    // A name the show does not read: any finite decimal.
    if (!blockSpan(0.0, span) || !parseTypedValue(editing.promptText, "", offset, why)) {
        refuse(why.empty() ? "the block is gone" : why);
        return;
    }
    std::vector<std::string> tracks = trackNames(span.firstTrack, span.lastTrack);
    std::vector<float> offsets(tracks.size(), offset);
    if (editText("offset " + spanText(span) + " by " + editing.promptText, pressedAt,
                 [&](std::string& text, std::string& why) {
                     return offsetBlock(text, tracks, span.firstRow, span.lastRow, offsets, why);
                 })) {
        editing.prompting = false;
        editing.typingOffset = false;
    }
}

bool blockKey(KeyPress press, Row now, double pressedAt)
{
    bool ctrl = press.ctrl;
    switch (press.key) {
    case KEY_B:
        if (ctrl)
            return false;
        if (!press.repeat)
            markBlock(now);
        return true;
    case KEY_UP:
    case KEY_DOWN: {
        int direction = press.key == KEY_DOWN ? 1 : -1;
        if (ctrl)
            moveBlockKey(now, direction * (press.shift ? ROWS_PER_BEAT : 1), pressedAt);
        else if (press.shift)
            extendBlock(now, direction);
        else
            return false;
        return true;
    }
    case KEY_C:
        if (!ctrl)
            return false;
        if (!press.repeat)
            copyKey(now);
        return true;
    case KEY_X:
        if (!ctrl)
            return false;
        if (!press.repeat)
            cutKey(now, pressedAt);
        return true;
    case KEY_V:
        if (!ctrl)
            return false;
        pasteKey(snappedRow(now, false), pressedAt);
        return true;
    case KEY_INSERT:
        shiftKey(now, press.shift ? ROWS_PER_BEAT : 1, pressedAt);
        return true;
    case KEY_BACKSPACE:
        if (ctrl) {
            shiftKey(now, press.shift ? -ROWS_PER_BEAT : -1, pressedAt);
            return true;
        }
        [[fallthrough]];
    case KEY_DELETE:
        if (ctrl || !editing.blockOpen)
            return false;
        deleteBlockKey(now, pressedAt);
        return true;
    case KEY_LEFT_BRACKET:
    case KEY_RIGHT_BRACKET:
        if (!ctrl)
            return false;
        if (!press.repeat)
            stretchKey(now, press.key == KEY_RIGHT_BRACKET, pressedAt);
        return true;
    case KEY_EQUALS:
    case KEY_MINUS:
        if (ctrl || !editing.blockOpen)
            return false;
        stepBlockKey(now, press.key == KEY_EQUALS ? 1 : -1, press.shift, pressedAt);
        return true;
    case KEY_O: {
        BlockSpan span = {};
        if (ctrl || press.repeat)
            return !ctrl;
        if (needBlock(now, span) && canWrite()) {
            fixBlock(span);
            editing.prompting = true;
            editing.typingOffset = true;
            editing.typingValue = false;
            editing.promptText.clear();
        }
        return true;
    }
    default:
        return false;
    }
}

// Keys for the track cursor and the keys under it. True when used.
bool authoringKey(KeyPress press, Row now, double pressedAt)
{
    int row = snappedRow(now, false);
    const Track* track = editing.tracks[size_t(editing.cursorTrack)];
    if (press.ctrl) {
        if (press.key == KEY_P) {
            if (!press.repeat)
                pageKey(press, row, pressedAt);
        } else if (press.key == KEY_Z) {
            undoOrRedo(!press.shift, pressedAt);
        } else if (press.key == KEY_Y) {
            undoOrRedo(false, pressedAt);
        } else if (press.key >= KEY_1 && press.key <= KEY_9) {
            ValueSteps steps = valueSteps(track->name);
            int bit = press.key - KEY_1;
            if (steps.kind != ValueKind::BitMask || bit >= steps.bits) {
                refuse(track->name + " has no bit " + std::to_string(bit + 1));
                return true;
            }
            TimelineEdit change = keyEdit(row);
            change.value = toggledBit(change.value, bit);
            edit(change, pressedAt);
        } else {
            return false;
        }
        return true;
    }
    switch (press.key) {
    case KEY_P:
        if (!press.repeat)
            pageKey(press, row, pressedAt);
        return true;
    case KEY_R:
        if (!press.repeat)
            repaceKey(pressedAt);
        return true;
    case KEY_TAB:
        editing.cursorTrack = nextTrack(editing.cursorTrack, press.shift ? -1 : 1);
        return true;
    case KEY_K:
        // The row is the one the clock shows now, though it plays on while
        // the value is typed.
        if (!press.repeat && canWrite()) {
            editing.prompting = true;
            editing.typingValue = true;
            editing.valueRow = row;
            editing.promptText.clear();
        }
        return true;
    case KEY_ENTER: {
        TimelineEdit change = keyEdit(snappedRow(now, press.shift));
        change.value = trackValue(track, change.row);
        edit(change, pressedAt);
        return true;
    }
    case KEY_EQUALS:
    case KEY_MINUS: {
        TimelineEdit change = keyEdit(row);
        change.value = steppedValue(valueSteps(track->name), change.value, press.key == KEY_EQUALS ? 1 : -1,
                                    press.shift);
        edit(change, pressedAt);
        return true;
    }
    case KEY_I: {
        if (findKey(track, row) < 0) {
            refuse(track->name + " has no key at row " + std::to_string(row));
            return true;
        }
        TimelineEdit change = keyEdit(row);
        change.shape = nextShape(change.shape);
        edit(change, pressedAt);
        return true;
    }
    case KEY_DELETE:
    case KEY_BACKSPACE: {
        TimelineEdit change = {};
        change.kind = TimelineEdit::DeleteKey;
        change.track = track->name;
        change.row = row;
        edit(change, pressedAt);
        return true;
    }
    case KEY_LEFT_BRACKET:
    case KEY_RIGHT_BRACKET: {
        int found = 0;
        if (keyRowFrom(track, now, press.key == KEY_RIGHT_BRACKET ? 1 : -1, found))
            seekTo(found);
        return true;
    }
    default:
        return false;
    }
}

// Fly mode: the free camera drawn in place of the track camera.
void holdFlownCamera()
{
    // What the watch swapped in is the tracks' own: keep it for the return.
    for (int i = 0; i < 6; ++i) {
        Track* track = cameraTrack(i);
        editing.cameraKeys[size_t(i)].assign(track->keys.get(), track->keys.get() + track->keyCount);
    }
}

void showFlownCamera()
{
    CameraPose pose = flyPose(editing.fly);
    const float values[6] = {pose.shiftX, pose.shiftY, pose.shiftZ, pose.rx, pose.ry, pose.rz};
    for (int i = 0; i < 6; ++i) {
        TrackKey key = {0, values[i], Hold};
        replaceTrackKeys(cameraTrack(i), &key, 1);
    }
}

void startFlying(Row now, double startedAt)
{
    CameraPose pose = {};
    float* fields[6] = {&pose.shiftX, &pose.shiftY, &pose.shiftZ, &pose.rx, &pose.ry, &pose.rz};
    for (int i = 0; i < 6; ++i)
        *fields[i] = trackValue(cameraTrack(i), now);
    editing.cameraKeys.assign(6, {});
    holdFlownCamera();
    editing.fly = flyFrom(pose);
    editing.flownFromRow = snappedRow(now, false);
    editing.flownFrom = flyPose(editing.fly);
    editing.flyInput = {};
    editing.flyMovedAt = startedAt;
    editing.flying = true;
    editing.status =
        "flying: W A S D, Q E down/up, Z X roll, Shift fast, Ctrl slow, drag to look, Enter stores, F returns";
}

void stopFlying()
{
    for (int i = 0; i < 6; ++i) {
        std::vector<TrackKey>& keys = editing.cameraKeys[size_t(i)];
        replaceTrackKeys(cameraTrack(i), keys.data(), int32_t(keys.size()));
    }
    editing.flying = false;
    editing.flyInput = {};
    editing.status.clear();
}

void storeFlownCamera(Row now, bool toBeat, double pressedAt)
{
    TimelineEdit change = {};
    change.kind = TimelineEdit::SetCamera;
    change.row = snappedRow(now, toBeat);
    change.eye = editing.fly.eye;
    change.target = flyTarget(editing.fly);
    change.roll = editing.fly.roll;
    // The shot keeps the shape of the camera's segment it falls in.
    const std::vector<TrackKey>& camX = editing.cameraKeys[0];
    change.shape = SmoothStep;
    for (const TrackKey& key : camX)
        if (key.row <= change.row)
            change.shape = key.shape;
    edit(change, pressedAt);
}

// Ctrl+Enter while flying: the shot flying started in moves by the change
// flown since (or since the last move), every key of its camera tracks.
void moveFlownShot(double pressedAt)
{
    CameraPose pose = flyPose(editing.fly);
    const float now[6] = {pose.shiftX, pose.shiftY, pose.shiftZ, pose.rx, pose.ry, pose.rz};
    const CameraPose& from = editing.flownFrom;
    const float then[6] = {from.shiftX, from.shiftY, from.shiftZ, from.rx, from.ry, from.rz};
    float change[6];
    std::string what = "move shot at " + std::to_string(editing.flownFromRow) + " by";
    for (int i = 0; i < 6; ++i) {
        double delta = double(now[i]) - double(then[i]);
        // Turns the short way round.
        if (i >= 3)
            delta = std::remainder(delta, 360.0);
        change[i] = float(std::round(delta * 1e6) / 1e6);
        what += ' ';
        what += formatFloat(change[i]);
    }
    if (editText(what, pressedAt, [&](std::string& text, std::string& why) {
            return moveShot(text, editing.flownFromRow, change, why);
        }))
        editing.flownFrom = pose;
}

void setFlyKey(WindowKey key, bool down)
{
    FlyInput& input = editing.flyInput;
    switch (key) {
    case KEY_W: input.forward = down; break;
    case KEY_S: input.back = down; break;
    case KEY_A: input.left = down; break;
    case KEY_D: input.right = down; break;
    case KEY_Q: input.down = down; break;
    case KEY_E: input.up = down; break;
    case KEY_Z: input.rollLeft = down; break;
    case KEY_X: input.rollRight = down; break;
    default: break;
    }
}

bool flyingKey(KeyPress press, Row now, double pressedAt)
{
    editing.flyInput.fast = press.shift;
    editing.flyInput.slow = press.ctrl;
    switch (press.key) {
    case KEY_W:
    case KEY_A:
    case KEY_S:
    case KEY_D:
    case KEY_Q:
    case KEY_E:
        setFlyKey(press.key, true);
        return true;
    case KEY_Z:
    case KEY_X:
        // With Control they stay editing keys (Ctrl+Z undoes).
        if (press.ctrl)
            return false;
        setFlyKey(press.key, true);
        return true;
    case KEY_ENTER:
        if (press.ctrl)
            moveFlownShot(pressedAt);
        else
            storeFlownCamera(now, press.shift, pressedAt);
        return true;
    case KEY_F:
        if (!press.repeat)
            stopFlying();
        return true;
    default:
        return false;
    }
}

void keyUpForEditing(KeyPress press)
{
    editing.flyInput.fast = press.shift;
    editing.flyInput.slow = press.ctrl;
    setFlyKey(press.key, false);
}

// Enter in the value prompt: the typed value for the key on its row, one
// write; a value the track cannot take, or one the show cannot show, is
// refused and the prompt stays for another.
void setTypedValue(double pressedAt)
{
    const std::string& name = editing.tracks[size_t(editing.cursorTrack)]->name;
    TimelineEdit change = keyEdit(editing.valueRow);
    std::string why;
    if (!parseTypedValue(editing.promptText, name, change.value, why)) {
        refuse(why);
        return;
    }
    edit(change, pressedAt);
    if (editing.editError.empty()) {
        editing.prompting = false;
        editing.typingValue = false;
    }
}

// The prompts: digits, '.', ':', '+' and '-', then Enter.
void promptKey(KeyPress press, double pressedAt)
{
    if (press.key >= KEY_1 && press.key <= KEY_9)
        editing.promptText += char('1' + (press.key - KEY_1));
    else if (press.key == KEY_0)
        editing.promptText += '0';
    else if (press.key == KEY_PERIOD)
        editing.promptText += '.';
    else if (press.key == KEY_SEMICOLON)
        editing.promptText += ':';
    else if (press.key == KEY_EQUALS)
        editing.promptText += '+';
    else if (press.key == KEY_MINUS)
        editing.promptText += '-';
    else if (press.key == KEY_BACKSPACE && !editing.promptText.empty())
        editing.promptText.pop_back();
    else if (press.key == KEY_ENTER && editing.typingValue)
        setTypedValue(pressedAt);
    else if (press.key == KEY_ENTER && editing.typingOffset)
        offsetTyped(pressedAt);
    else if (press.key == KEY_ENTER) {
        Row row = 0.0;
        if (parseGoTo(editing.promptText, row)) {
            seekTo(row);
            editing.prompting = false;
        } else {
            editing.editError = "go to: \"" + editing.promptText + "\" is not a row or bar:beat";
            ++editing.messages;
        }
    }
}

bool escapeFromEditing()
{
    if (editing.choosing) {
        editing.choosing = false;
        editing.status = "left as it was: " + editing.offer.what;
        ++editing.messages;
        return true;
    }
    if (editing.prompting) {
        editing.prompting = false;
        editing.typingValue = false;
        editing.typingOffset = false;
        return true;
    }
    if (editing.flying) {
        stopFlying();
        return true;
    }
    if (editing.blockOpen) {
        editing.blockOpen = false;
        sayBlock("cleared");
        return true;
    }
    return false;
}

void settleAtExit()
{
    std::string kept;
    if (editing.historyOpen && !settleTimeline(editing.history, Settle::AllNow, kept))
        std::fprintf(stderr, "preview: %s\n", kept.c_str());
}

} // namespace

void startEditing(const std::string& timeline, const std::vector<Track*>& tracks, TrackWatch* watch,
                  EditingHooks hooks)
{
    // A fresh record each time, so that a test may start editing again.
    editing = Editing{};
    editing.timeline = timeline;
    editing.tracks = tracks;
    editing.watch = watch;
    editing.hooks = hooks;
    if (timeline.empty())
        return;
    std::string why;
    editing.historyOpen = openTimelineHistory(editing.history, timeline, why);
    editing.originsStale = true;
    // The files the last writes displaced are looked at once more on the
    // way out (the window's loop ends the process with exit()).
    static bool settlesAtExit = false;
    if (!settlesAtExit)
        std::atexit(settleAtExit);
    settlesAtExit = true;
    if (!editing.historyOpen)
        std::fprintf(stderr, "preview: %s: keys cannot be written: %s\n", timeline.c_str(), why.c_str());
}

void stopEditing()
{
    settleAtExit();
    editing.historyOpen = false;
}

bool editingKey(KeyPress press, Row now, double pressedAt)
{
    if (editing.prompting) {
        promptKey(press, pressedAt);
        return true;
    }
    if (editing.choosing && !press.repeat) {
        // E and B take the edit as offered; any other key leaves it and
        // does what it does.
        editing.choosing = false;
        if (press.key == KEY_E && editing.offer.inLine) {
            edit(editing.offer.lineEdit, pressedAt);
            return true;
        }
        if (press.key == KEY_B && editing.offer.breaks) {
            edit(editing.offer.brokenEdit, pressedAt);
            return true;
        }
        editing.status = "left as it was: " + editing.offer.what;
        ++editing.messages;
    }
    if (editing.flying && flyingKey(press, now, pressedAt))
        return true;
    if (blockKey(press, now, pressedAt))
        return true;
    if (authoringKey(press, now, pressedAt))
        return true;
    switch (press.key) {
    case KEY_F:
        if (!press.repeat && press.shift)
            moveNearestShot(snappedRow(now, false), pressedAt);
        else if (!press.repeat)
            startFlying(now, pressedAt);
        return true;
    case KEY_G:
        if (!press.repeat) {
            editing.prompting = true;
            editing.typingValue = false;
            editing.promptText.clear();
        }
        return true;
    case KEY_M:
        if (!press.repeat)
            toggleBookmark(editing.bookmarks, snappedRow(now, false));
        return true;
    case KEY_COMMA:
    case KEY_PERIOD: {
        int found = 0;
        if (bookmarkFrom(editing.bookmarks, now, press.key == KEY_PERIOD ? 1 : -1, found))
            seekTo(found);
        return true;
    }
    default:
        return false;
    }
}

void editingKeyUp(KeyPress press)
{
    keyUpForEditing(press);
}

bool editingMouse(const MouseEvent& event)
{
    if (!editing.flying)
        return false;
    if (event.action == MOUSE_MOVE && event.leftHeld)
        flyLook(editing.fly, event.dx, event.dy);
    return true;
}

void moveCursorKey(int fromRow, int row, float value, double pressedAt)
{
    const Track* track = editing.tracks[size_t(editing.cursorTrack)];
    int index = findKey(track, fromRow);
    if (index < 0) {
        refuse(track->name + " has no key on row " + std::to_string(fromRow));
        return;
    }
    TimelineEdit change = {};
    change.kind = TimelineEdit::MoveKey;
    change.track = track->name;
    change.fromRow = fromRow;
    change.row = row;
    change.value = value;
    change.shape = track->keys[index].shape;
    edit(change, pressedAt);
}

bool editingEscape()
{
    return escapeFromEditing();
}

namespace {

// The tracker view's marks: where each key comes from, read again after
// the text changed.
void readOrigins()
{
    if (!editing.historyOpen || !editing.originsStale)
        return;
    editing.originsStale = false;
    editing.origins.assign(editing.tracks.size(), {});
    std::vector<TrackText> parsed;
    std::string why;
    if (!parseTrackText(editing.history.text, "timeline", parsed, why))
        return;
    for (size_t t = 0; t < editing.tracks.size(); ++t) {
        const TrackText* found = nullptr;
        for (const TrackText& track : parsed)
            if (track.name == editing.tracks[t]->name)
                found = &track;
        for (size_t k = 0; found && k < found->keys.size(); ++k) {
            const TrackKey& key = found->keys[k];
            editing.origins[t].push_back({key.row, key.value, key.shape, found->places[k].line, found->places[k].source});
        }
    }
}

} // namespace

const std::vector<std::vector<TimelineKey>>& editingKeyOrigins()
{
    return editing.origins;
}

void editingFrame(double now, bool swapped)
{
    // A save an editor made into the file a write displaced is kept beside
    // the timeline, and the red line says where.
    std::string kept;
    if (editing.historyOpen && !editing.history.displaced.empty() && !settleTimeline(editing.history, Settle::Due, kept)) {
        editing.editError = kept;
        std::fprintf(stderr, "preview: %s\n", kept.c_str());
    }
    if (swapped) {
        // An outside save (the author's editor) was read: the history takes
        // its text, and the steps before it go (undoing them would undo that
        // save too).
        std::string why;
        if (editing.historyOpen && !timelineUnchanged(editing.history, why) &&
            !rereadTimeline(editing.history, why))
            std::fprintf(stderr, "preview: %s\n", why.c_str());
        editing.originsStale = true;
        if (editing.flying)
            holdFlownCamera();
    }
    readOrigins();
    if (!editing.flying)
        return;
    flyMove(editing.fly, editing.flyInput, std::min(now - editing.flyMovedAt, 0.1));
    editing.flyMovedAt = now;
    showFlownCamera();
}

int editingCursor()
{
    return editing.cursorTrack;
}

std::string editingStatus()
{
    if (editing.prompting && editing.typingOffset)
        return "offset for every key of the block: " + editing.promptText + "_";
    if (editing.prompting && editing.typingValue)
        return "value of " + editing.tracks[size_t(editing.cursorTrack)]->name + " at row " +
               std::to_string(editing.valueRow) + ": " + editing.promptText + "_";
    if (editing.choosing)
        return editing.offer.what + ": " + editing.offer.choices;
    return editing.prompting ? "go to row or bar:beat: " + editing.promptText + "_" : editing.status;
}

int editingMessages()
{
    return editing.messages;
}

bool editingPrompting()
{
    return editing.prompting || editing.choosing;
}

const std::string& editingError()
{
    return editing.editError;
}

const std::vector<int>& editingBookmarks()
{
    return editing.bookmarks;
}

bool takeEditToShow(double& pressedAt)
{
    if (!editing.editShownPending)
        return false;
    editing.editShownPending = false;
    pressedAt = editing.editAt;
    return true;
}

bool editingBlock(Row now, int& firstRow, int& lastRow, int& firstTrack, int& lastTrack)
{
    BlockSpan span = {};
    if (!blockSpan(now, span))
        return false;
    firstRow = span.firstRow;
    lastRow = span.lastRow;
    firstTrack = span.firstTrack;
    lastTrack = span.lastTrack;
    return true;
}

void selectBlock(int anchorRow, int anchorTrack, int endRow, int endTrack)
{
    editing.blockOpen = true;
    editing.blockFollows = false;
    editing.blockAnchorRow = std::max(0, anchorRow);
    editing.blockAnchorTrack = std::clamp(anchorTrack, 0, int(editing.tracks.size()) - 1);
    editing.blockEndRow = std::max(0, endRow);
    editing.blockEndTrack = std::clamp(endTrack, 0, int(editing.tracks.size()) - 1);
}
