// preview: the show in an ordinary resizable window, for authors. It plays
// the music from any row, steps, pauses and loops it from the keyboard, and
// swaps in tracks as their source is saved, at the same place in the music.
// Run in the show's working directory (bin/), where res/ and the music lie.
//
//     preview [--from ROW] [--timeline FILE] [--size WxH] [--paused]
//
// Keys: the transport's in preview_transport.h; the rest here (the one
// table of them all is in docs/preview.md). With --timeline, keys set from
// the window are written into that text (timeline_edit.h) and read back
// like any other save.
//
// stdout gets one line "ready ROW" once the first frame is drawn, one line
// "reloaded N" after each swap of tracks, after each seek one line
// "seek TARGET row ROW after MS" with the row the clock gives at the next
// frame and the milliseconds since the seek, "edit WHAT" after each write
// into the timeline (also "undo", "redo"), "refused WHY" for an edit not
// written, and "shown MS" once the frame after a write is presented, with
// the milliseconds from the key press; stderr gets one line per failed
// reload.
#include "asset_set.h"
#include "bitmap_font.h"
#include "display.h"
#include "display_window.h"
#include "music.h"
#include "music_control.h"
#include "decoder.h"
#include "preview_authoring.h"
#include "preview_fly.h"
#include "preview_hud.h"
#include "preview_tracker.h"
#include "preview_transport.h"
#include "show.h"
#include "texture_loader.h"
#include "track_watch.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// A new window size is given this long to settle before the show's font is
// built again for it.
constexpr double FONT_REBUILD_DELAY = 0.3; // seconds

struct Preview {
    Row from;
    std::string timeline;
    bool musicControlled; // the music plays and follows the transport
    Transport transport;
    WallClock wallClock;  // the clock when the music cannot follow
    TrackWatch watch;
    std::vector<const Track*> tracks; // the seventeen, in ShowTracks order
    HudFont hudFont;
    bool hudShown;
    int width, height;
    int fontWidth;        // the window width the show's font was built for
    double resizedAt;
    double lastFrameAt;
    double frameMilliseconds;
    std::string reportedError;
    bool ready;
    bool seekPending; // a seek is to be reported at the next frame
    Row seekTarget;
    double seekAt;
    bool startPaused;

    // Setting keys.
    int cursorTrack;           // index into `tracks`
    bool historyOpen;          // the timeline is open for writing
    TimelineHistory history;
    std::string editError;     // a refused edit, in red until the next edit
    std::string status;        // what the last edit did (top right)
    bool editShownPending;     // "shown" is to be reported after the next frame
    double editAt;             // when the key that wrote was pressed

    // Flying.
    bool flying;
    FlyCamera fly;
    FlyInput flyInput;
    double flyMovedAt;
    std::vector<std::vector<TrackKey>> cameraKeys; // the six camera tracks' own keys while flying

    // The tracker view, the strip, the prompt and bookmarks.
    bool trackerShown;
    bool stripShown;
    GlyphAtlas atlas;
    unsigned waveformTexture;
    bool waveformAsked;       // the music is being (or was) decoded for it
    bool draggingStrip;
    bool prompting;
    std::string promptText;
    std::vector<int> bookmarks;
};

// The waveform, decoded on a thread of its own at start and handed over
// once; never freed, so that the thread may still be decoding when the
// process ends.
std::atomic<Waveform*> decodedWaveform;

Preview preview;

const char* USAGE = "usage: preview [--from ROW] [--timeline FILE] [--size WxH] [--paused]\n";

double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Row clockRow()
{
    if (preview.musicControlled)
        return playRow();
    return wallClockRow(preview.wallClock, secondsNow());
}

void applyCommand(const TransportCommand& command)
{
    if (command.seek) {
        preview.seekPending = true;
        preview.seekTarget = command.row;
        preview.seekAt = secondsNow();
    }
    if (!preview.musicControlled) {
        applyToWallClock(preview.wallClock, command, secondsNow());
        return;
    }
    if (command.seek)
        seekMusic(command.row);
    if (command.pause)
        pauseMusic();
    if (command.resume)
        resumeMusic();
}

Row songRows()
{
    return preview.transport.endRow > 0.0 ? preview.transport.endRow : Row(SONG_ROWS);
}

// The six camera records, in CameraPose order (cam.x .. cam.rz).
Track* cameraTrack(int i)
{
    return const_cast<Track*>(preview.tracks[size_t(showTrackIndex(CAMERA_TRACK_NAMES[i]))]);
}

void report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void reportWatch(bool swapped);
void holdFlownCamera();
void decodeWaveform();

// After a write of ours: the text is read back at once, as a save would be
// at the next look, and the next frame presented is timed.
void afterWrite(const std::string& what, double pressedAt)
{
    preview.editError.clear();
    preview.status = what;
    report("edit " + what);
    bool swapped = reloadTracks(preview.watch);
    if (swapped && preview.flying)
        holdFlownCamera();
    reportWatch(swapped);
    preview.editShownPending = true;
    preview.editAt = pressedAt;
}

void refuse(const std::string& why)
{
    preview.editError = "not written: " + why;
    report("refused " + why);
}

bool canWrite()
{
    if (preview.historyOpen)
        return true;
    refuse(preview.timeline.empty() ? "keys are written into a timeline text: start with --timeline FILE"
                                    : "the timeline " + preview.timeline + " could not be read");
    return false;
}

void edit(const TimelineEdit& change, double pressedAt)
{
    if (!canWrite())
        return;
    std::string why;
    if (writeEdit(preview.history, change, why))
        afterWrite(describeEdit(change), pressedAt);
    else
        refuse(why);
}

// The key under the cursor: the cursor's track on the row the clock shows.
TimelineEdit keyEdit(int row)
{
    TimelineEdit change = {};
    change.kind = TimelineEdit::SetKey;
    change.track = preview.tracks[size_t(preview.cursorTrack)]->name;
    change.row = row;
    const Track* track = preview.tracks[size_t(preview.cursorTrack)];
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
    if (undo ? undoTimeline(preview.history, why) : redoTimeline(preview.history, why))
        afterWrite(undo ? "undo" : "redo", pressedAt);
    else
        refuse(why);
}

void seekTo(Row row)
{
    applyCommand(seekTransport(preview.transport, row));
}

// Keys for the track cursor and the keys under it. True when used.
bool authoringKey(KeyPress press, Row now, double pressedAt)
{
    int row = snappedRow(now, false);
    const Track* track = preview.tracks[size_t(preview.cursorTrack)];
    if (press.ctrl) {
        if (press.key == KEY_Z)
            undoOrRedo(!press.shift, pressedAt);
        else if (press.key == KEY_Y)
            undoOrRedo(false, pressedAt);
        else if (press.key >= KEY_1 && press.key <= KEY_9) {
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
    case KEY_TAB:
        preview.cursorTrack = nextTrack(preview.cursorTrack, press.shift ? -1 : 1);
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
        preview.cameraKeys[size_t(i)].assign(track->keys.get(), track->keys.get() + track->keyCount);
    }
}

void showFlownCamera()
{
    CameraPose pose = flyPose(preview.fly);
    const float values[6] = {pose.x, pose.y, pose.z, pose.rx, pose.ry, pose.rz};
    for (int i = 0; i < 6; ++i) {
        TrackKey key = {0, values[i], Hold};
        replaceTrackKeys(cameraTrack(i), &key, 1);
    }
}

void startFlying(Row now)
{
    CameraPose pose = {};
    float* fields[6] = {&pose.x, &pose.y, &pose.z, &pose.rx, &pose.ry, &pose.rz};
    for (int i = 0; i < 6; ++i)
        *fields[i] = trackValue(cameraTrack(i), now);
    preview.cameraKeys.assign(6, {});
    holdFlownCamera();
    preview.fly = flyFrom(pose);
    preview.flyInput = {};
    preview.flyMovedAt = secondsNow();
    preview.flying = true;
    preview.status = "flying: W A S D, Q E down/up, Shift fast, Ctrl slow, drag to look, Enter stores, F returns";
}

void stopFlying()
{
    for (int i = 0; i < 6; ++i) {
        std::vector<TrackKey>& keys = preview.cameraKeys[size_t(i)];
        replaceTrackKeys(cameraTrack(i), keys.data(), int32_t(keys.size()));
    }
    preview.flying = false;
    preview.flyInput = {};
    preview.status.clear();
}

void storeFlownCamera(Row now, bool toBeat, double pressedAt)
{
    TimelineEdit change = {};
    change.kind = TimelineEdit::SetCamera;
    change.row = snappedRow(now, toBeat);
    change.eye = preview.fly.eye;
    change.target = flyTarget(preview.fly);
    // The shot keeps the shape of the camera's segment it falls in.
    const std::vector<TrackKey>& camX = preview.cameraKeys[0];
    change.shape = SmoothStep;
    for (const TrackKey& key : camX)
        if (key.row <= change.row)
            change.shape = key.shape;
    edit(change, pressedAt);
}

void setFlyKey(WindowKey key, bool down)
{
    FlyInput& input = preview.flyInput;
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
    preview.flyInput.fast = press.shift;
    preview.flyInput.slow = press.ctrl;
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

void onKeyUp(KeyPress press)
{
    preview.flyInput.fast = press.shift;
    preview.flyInput.slow = press.ctrl;
    setFlyKey(press.key, false);
}

// The go-to prompt: digits, '.', ':', '+' and '-', then Enter.
void promptKey(KeyPress press)
{
    if (press.key >= KEY_1 && press.key <= KEY_9)
        preview.promptText += char('1' + (press.key - KEY_1));
    else if (press.key == KEY_0)
        preview.promptText += '0';
    else if (press.key == KEY_PERIOD)
        preview.promptText += '.';
    else if (press.key == KEY_SEMICOLON)
        preview.promptText += ':';
    else if (press.key == KEY_EQUALS)
        preview.promptText += '+';
    else if (press.key == KEY_MINUS)
        preview.promptText += '-';
    else if (press.key == KEY_BACKSPACE && !preview.promptText.empty())
        preview.promptText.pop_back();
    else if (press.key == KEY_ENTER) {
        Row row = 0.0;
        if (parseGoTo(preview.promptText, row)) {
            seekTo(row);
            preview.prompting = false;
        } else {
            preview.editError = "go to: \"" + preview.promptText + "\" is not a row or bar:beat";
        }
    }
}

bool onEscape()
{
    if (preview.prompting) {
        preview.prompting = false;
        return true;
    }
    if (preview.flying) {
        stopFlying();
        return true;
    }
    return false;
}

void onKey(KeyPress press)
{
    double pressedAt = secondsNow();
    Row now = clockRow();
    if (preview.prompting) {
        promptKey(press);
        return;
    }
    if (preview.flying && flyingKey(press, now, pressedAt))
        return;
    if (authoringKey(press, now, pressedAt))
        return;
    if (press.repeat && (press.key == KEY_H || press.key == KEY_T || press.key == KEY_G || press.key == KEY_F ||
                         press.key == KEY_M || press.key == KEY_S))
        return;
    switch (press.key) {
    case KEY_H: preview.hudShown = !preview.hudShown; return;
    case KEY_T: preview.trackerShown = !preview.trackerShown; return;
    case KEY_S:
        preview.stripShown = !preview.stripShown;
        if (!preview.waveformAsked) {
            decodeWaveform();
            preview.waveformAsked = true;
        }
        return;
    case KEY_F: startFlying(now); return;
    case KEY_G:
        preview.prompting = true;
        preview.promptText.clear();
        return;
    case KEY_M: toggleBookmark(preview.bookmarks, snappedRow(now, false)); return;
    case KEY_COMMA:
    case KEY_PERIOD: {
        int found = 0;
        if (bookmarkFrom(preview.bookmarks, now, press.key == KEY_PERIOD ? 1 : -1, found))
            seekTo(found);
        return;
    }
    default: break;
    }
    applyCommand(pressKey(preview.transport, press, now));
}

void onMouse(const MouseEvent& event)
{
    if (preview.flying && event.action == MOUSE_MOVE && event.leftHeld) {
        flyLook(preview.fly, event.dx, event.dy);
        return;
    }
    StripLayout strip = layoutStrip(preview.width, preview.height);
    if (event.action == MOUSE_PRESS && event.button == 1 && preview.stripShown && !preview.flying &&
        insideStrip(strip, event.x, event.y))
        preview.draggingStrip = true;
    if (event.action == MOUSE_RELEASE && event.button == 1)
        preview.draggingStrip = false;
    if (preview.draggingStrip && (event.action == MOUSE_PRESS || event.action == MOUSE_MOVE))
        seekTo(std::floor(stripRowAt(strip, event.x, songRows())));
}

void onResize(int width, int height)
{
    preview.width = width;
    preview.height = height;
    preview.resizedAt = secondsNow();
    setViewport(width, height);
}

// The scroll text's glyphs are sized for the window, as the show's are for
// the desktop.
void rebuildShowFontWhenSettled(double now)
{
    if (preview.width == preview.fontWidth || now - preview.resizedAt < FONT_REBUILD_DELAY)
        return;
    glDeleteLists(FontListBase, 256);
    buildBitmapFont(fontBlob(), FONT_FACE_NAME);
    preview.fontWidth = preview.width;
}

std::vector<Track*> showTrackList()
{
    ShowTracks& t = showTracks;
    return {t.glasses, t.scene, t.fade, t.camX,  t.camY,  t.camZ, t.camRx, t.camRy, t.camRz,
            t.camS,    t.rgbs,  t.logoX, t.logoY, t.logoS, t.text, t.left,  t.z};
}

// Reports a failed reload once, and a later success.
void reportWatch(bool swapped)
{
    if (swapped) {
        std::printf("reloaded %d\n", preview.watch.reloads);
        std::fflush(stdout);
        if (!preview.watch.notice.empty())
            std::fprintf(stderr, "preview: %s\n", preview.watch.notice.c_str());
    }
    if (preview.watch.error != preview.reportedError && !preview.watch.error.empty())
        std::fprintf(stderr, "preview: %s\n", preview.watch.error.c_str());
    preview.reportedError = preview.watch.error;
}

void openPreviewMusic()
{
    Row endRow = 0.0;
    if (openMusic() && MusicStream != 0) {
        if (openMusicControl()) {
            preview.musicControlled = true;
            double length = musicLengthSeconds();
            endRow = length > 0.0 ? length * ROWS_PER_SECOND : 0.0;
        } else {
            std::fprintf(stderr, "preview: the audio library cannot seek; the preview runs without sound\n");
        }
    }
    preview.transport = startTransport(preview.from, endRow);
    Row start = preview.transport.lastRow;
    if (preview.musicControlled) {
        seekMusic(start);
        startMusic();
    } else {
        preview.wallClock = {start, secondsNow(), false, endRow};
    }
    if (preview.startPaused)
        applyCommand(pressKey(preview.transport, {KEY_SPACE, false, false, false}, start));
}

// The strip's waveform: the music decoded with the audio library's own
// decoder, so the picture is of exactly the samples that play; the first
// time the strip is shown, so that a start or an exit never waits for it.
void decodeWaveform()
{
    std::thread([] {
        std::ifstream file(MUSIC_FILE_NAME, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Pcm pcm = {};
        if (bytes.empty() || !decodeMp3(bytes.data(), bytes.size(), MUSIC_FILE_NAME, &pcm))
            return;
        constexpr int WAVEFORM_COLUMNS = 2048;
        decodedWaveform.store(new Waveform(reduceWaveform(pcm.samples.data(), pcm.frames, WAVEFORM_COLUMNS)));
    }).detach();
}

// The timeline open for the preview's own writes.
void openHistory()
{
    if (preview.timeline.empty())
        return;
    std::string why;
    preview.historyOpen = openTimelineHistory(preview.history, preview.timeline, why);
    if (!preview.historyOpen)
        std::fprintf(stderr, "preview: %s: keys cannot be written: %s\n", preview.timeline.c_str(), why.c_str());
}

// An outside save (the author's editor) was read: the history takes its
// text, and the steps before it go (undoing them would undo that save too).
void followOutsideSave()
{
    if (!preview.historyOpen)
        return;
    std::string why;
    if (timelineUnchanged(preview.history, why))
        return;
    if (!rereadTimeline(preview.history, why))
        std::fprintf(stderr, "preview: %s\n", why.c_str());
}

void initPreview()
{
    preview.hudFont = buildHudFont();
    startShowWithoutMusic();
    preview.fontWidth = display.desktopWidth;

    std::vector<Track*> tracks = showTrackList();
    preview.tracks.assign(tracks.begin(), tracks.end());
    preview.watch = startTrackWatch(tracks, "sync", preview.timeline);
    reportWatch(reloadTracks(preview.watch));
    openHistory();
    preview.atlas = buildGlyphAtlas(preview.hudFont);
    openPreviewMusic();
    preview.lastFrameAt = secondsNow();
}

void drawPanels(Row row)
{
    if (preview.waveformTexture == 0) {
        if (Waveform* waveform = decodedWaveform.load())
            preview.waveformTexture = uploadWaveform(*waveform);
    }
    if (preview.trackerShown)
        drawTracker(preview.atlas, preview.tracks, preview.cursorTrack, row, preview.width, preview.height);
    if (preview.stripShown) {
        StripMarks marks = {row,
                            songRows(),
                            preview.transport.looping,
                            preview.transport.loopStart,
                            preview.transport.loopEnd,
                            preview.tracks[size_t(preview.cursorTrack)],
                            preview.bookmarks};
        drawStrip(preview.atlas, preview.waveformTexture, marks, preview.width, preview.height);
    }
    std::string status = preview.prompting ? "go to row or bar:beat: " + preview.promptText + "_" : preview.status;
    drawHudStatus(preview.hudFont, status, preview.width, preview.height);
}

void moveFlownCamera(double now)
{
    if (!preview.flying)
        return;
    flyMove(preview.fly, preview.flyInput, std::min(now - preview.flyMovedAt, 0.1));
    preview.flyMovedAt = now;
    showFlownCamera();
}

void framePreview()
{
    double now = secondsNow();
    bool swapped = pollTrackWatch(preview.watch, now);
    if (swapped) {
        followOutsideSave();
        if (preview.flying)
            holdFlownCamera();
    }
    reportWatch(swapped);
    rebuildShowFontWhenSettled(now);
    moveFlownCamera(now);

    Row row = clockRow();
    if (preview.seekPending) {
        std::printf("seek %.3f row %.3f after %.1f\n", preview.seekTarget, row, (secondsNow() - preview.seekAt) * 1000.0);
        std::fflush(stdout);
        preview.seekPending = false;
    }
    TransportCommand command = followClock(preview.transport, row);
    applyCommand(command);
    if (command.seek)
        row = command.row;

    drawFrame(row);
    if (preview.hudShown) {
        HudInfo info = {row,
                        preview.frameMilliseconds,
                        preview.transport.paused,
                        preview.transport.loopMarked,
                        preview.transport.looping,
                        preview.transport.loopStart,
                        preview.transport.loopEnd,
                        preview.cursorTrack};
        drawHud(preview.hudFont, info, preview.tracks, preview.width, preview.height);
    }
    drawPanels(row);
    const std::string& error = preview.watch.error.empty() ? preview.editError : preview.watch.error;
    drawHudError(preview.hudFont, error, preview.width, preview.height);
    presentFrame();
    if (preview.editShownPending) {
        char line[64];
        std::snprintf(line, sizeof line, "shown %.1f", (secondsNow() - preview.editAt) * 1000.0);
        report(line);
        preview.editShownPending = false;
    }

    // Smoothed, so that the figure can be read.
    double spent = (now - preview.lastFrameAt) * 1000.0;
    preview.frameMilliseconds += (spent - preview.frameMilliseconds) * 0.1;
    preview.lastFrameAt = now;
    if (!preview.ready) {
        std::printf("ready %.3f\n", row);
        std::fflush(stdout);
        preview.ready = true;
    }
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "preview: %s\n%s", message.c_str(), USAGE);
    return 1;
}

bool parseSize(const char* text, int& width, int& height)
{
    char x = 0;
    char rest = 0;
    return std::sscanf(text, "%d%c%d%c", &width, &x, &height, &rest) == 3 && (x == 'x' || x == 'X') &&
           width > 0 && height > 0;
}

} // namespace

int main(int argc, char** argv)
{
    preview.hudShown = true;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--from") == 0 && hasValue) {
            char* end = nullptr;
            preview.from = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(preview.from >= 0.0))
                return fail(std::string("row \"") + argv[i] + "\" is not a row");
        } else if (std::strcmp(argv[i], "--timeline") == 0 && hasValue) {
            preview.timeline = argv[++i];
        } else if (std::strcmp(argv[i], "--paused") == 0) {
            preview.startPaused = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            if (!parseSize(argv[++i], windowSetup.width, windowSetup.height))
                return fail(std::string("size \"") + argv[i] + "\" is not WIDTHxHEIGHT");
        } else {
            return fail(std::string("unexpected \"") + argv[i] + "\"");
        }
    }
    windowSetup.title = "preview";
    windowSetup.onKey = onKey;
    windowSetup.onResize = onResize;
    windowSetup.onKeyUp = onKeyUp;
    windowSetup.onMouse = onMouse;
    windowSetup.onEscape = onEscape;
    startDecodingAhead(textureBlob);
    runDisplay(initPreview, framePreview);
}
