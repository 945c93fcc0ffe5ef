#include "preview_editing.h"

#include "greetings_pacing.h"
#include "preview_authoring.h"
#include "preview_fly.h"
#include "texture_ids.h"
#include "track_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

    bool prompting;
    bool typingValue; // the prompt types the value of the key on valueRow, else a row to go to
    int valueRow;
    std::string promptText;
    std::vector<int> bookmarks;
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

void edit(const TimelineEdit& change, double pressedAt)
{
    if (!canWrite())
        return;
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

// P: a page turn on the row (the page after the one showing before it);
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
            || !nearestPageRow(keys, row, change.fromRow)) {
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
        change.page = nextPage(trackValue(trackOf(TrackId::Scene), std::max(0, row - 1)), TEXT_PAGE_COUNT);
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
    editing.flyInput = {};
    editing.flyMovedAt = startedAt;
    editing.flying = true;
    editing.status = "flying: W A S D, Q E down/up, Shift fast, Ctrl slow, drag to look, Enter stores, F returns";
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
    // The shot keeps the shape of the camera's segment it falls in.
    const std::vector<TrackKey>& camX = editing.cameraKeys[0];
    change.shape = SmoothStep;
    for (const TrackKey& key : camX)
        if (key.row <= change.row)
            change.shape = key.shape;
    edit(change, pressedAt);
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
    case KEY_ENTER:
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
    if (editing.prompting) {
        editing.prompting = false;
        editing.typingValue = false;
        return true;
    }
    if (editing.flying) {
        stopFlying();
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
    editing.timeline = timeline;
    editing.tracks = tracks;
    editing.watch = watch;
    editing.hooks = hooks;
    if (timeline.empty())
        return;
    std::string why;
    editing.historyOpen = openTimelineHistory(editing.history, timeline, why);
    // The files the last writes displaced are looked at once more on the
    // way out (the window's loop ends the process with exit()).
    std::atexit(settleAtExit);
    if (!editing.historyOpen)
        std::fprintf(stderr, "preview: %s: keys cannot be written: %s\n", timeline.c_str(), why.c_str());
}

bool editingKey(KeyPress press, Row now, double pressedAt)
{
    if (editing.prompting) {
        promptKey(press, pressedAt);
        return true;
    }
    if (editing.flying && flyingKey(press, now, pressedAt))
        return true;
    if (authoringKey(press, now, pressedAt))
        return true;
    switch (press.key) {
    case KEY_F:
        if (!press.repeat)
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
        if (editing.flying)
            holdFlownCamera();
    }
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
    if (editing.prompting && editing.typingValue)
        return "value of " + editing.tracks[size_t(editing.cursorTrack)]->name + " at row " +
               std::to_string(editing.valueRow) + ": " + editing.promptText + "_";
    return editing.prompting ? "go to row or bar:beat: " + editing.promptText + "_" : editing.status;
}

int editingMessages()
{
    return editing.messages;
}

bool editingPrompting()
{
    return editing.prompting;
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
