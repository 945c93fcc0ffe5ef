// preview: the show in an ordinary resizable window, for authors. It plays
// the music from any row, steps, pauses and loops it from the keyboard, and
// swaps in tracks as their source is saved, at the same place in the music.
// Run in the show's working directory (bin/), where res/ and the music lie.
//
//     preview [--from ROW|BAR:BEAT] [--timeline FILE] [--size WxH] [--paused]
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
// into the timeline (also "undo", "redo"), "unchanged WHAT" for an edit
// that changes nothing, "refused WHY" for an edit not written, "choose WHAT"
// when an edit of a key a shorthand writes waits for the author's choice,
// "block WHAT" when a block of keys is started, fixed, copied or cleared,
// and "shown MS" once the frame after a write is presented, with the
// milliseconds from the key press; stderr gets one line per failed
// reload.
#include "asset_set.h"
#include "bitmap_font.h"
#include "broken_pipe.h"
#include "display.h"
#include "display_window.h"
#include "output_files.h"
#include "music.h"
#include "music_control.h"
#include "decoder.h"
#include "preview_editing.h"
#include "preview_hud.h"
#include "preview_tracker.h"
#include "preview_transport.h"
#include "show.h"
#include "show_files.h"
#include "texture_loader.h"
#include "track_text.h"
#include "track_watch.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    std::vector<const Track*> tracks; // by TrackId, as showTrackHandles gives them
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

    // The tracker view and the strip.
    bool trackerShown;
    bool stripShown;
    GlyphAtlas atlas;
    unsigned waveformTexture;
    bool waveformAsked;       // the music is being (or was) decoded for it
    bool draggingStrip;
    bool draggingBlock;       // a block being chosen in the tracker view
    int blockAnchorRow, blockAnchorTrack;

    // The curve view and a key dragged in it.
    bool curveShown;
    bool draggingKey;
    int dragFromRow;
    CurveDrop drop;

    // The messages' lines, for their fading.
    MessageLine errorLine, statusLine;
    int messagesSeen;
};

// The waveform, decoded on a thread of its own at start and handed over
// once; never freed, so that the thread may still be decoding when the
// process ends.
std::atomic<Waveform*> decodedWaveform;

Preview preview;

const char* USAGE = "usage: preview [--from ROW|BAR:BEAT] [--timeline FILE] [--size WxH] [--paused]\n";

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

void reportWatch(bool swapped);
void decodeWaveform();

void seekTo(Row row)
{
    applyCommand(seekTransport(preview.transport, row));
}

// T, C and S toggle their panel; with the heads-up display off (where
// nothing of the preview's own is drawn) they turn it on again, so that the
// key shows what it asked for.
void showPanel(bool& shown)
{
    if (!preview.hudShown) {
        preview.hudShown = true;
        shown = true;
        return;
    }
    shown = !shown;
}

void onKey(KeyPress press)
{
    double pressedAt = secondsNow();
    Row now = clockRow();
    if (editingKey(press, now, pressedAt))
        return;
    if (press.repeat && (press.key == KEY_H || press.key == KEY_T || press.key == KEY_C || press.key == KEY_S))
        return;
    switch (press.key) {
    case KEY_H: preview.hudShown = !preview.hudShown; return;
    case KEY_T:
        showPanel(preview.trackerShown);
        return;
    case KEY_C:
        showPanel(preview.curveShown);
        return;
    case KEY_S:
        showPanel(preview.stripShown);
        if (!preview.waveformAsked) {
            decodeWaveform();
            preview.waveformAsked = true;
        }
        return;
    default: break;
    }
    applyCommand(pressKey(preview.transport, press, now));
}

CurveLayout curveLayout(Row now)
{
    int cursor = editingCursor();
    return layoutCurve(preview.width, preview.height, now, cursor, int(preview.tracks.size()),
                       trackerColumnWidth(preview.atlas, preview.tracks), preview.trackerShown,
                       preview.tracks[size_t(cursor)]);
}

// A key of the cursor's track dragged in the curve view: grabbed on its
// mark, shown where it would go while the button is held, written once on
// release. True when the event was the curve view's.
bool curveMouse(const MouseEvent& event)
{
    if (!preview.curveShown || !preview.hudShown) {
        preview.draggingKey = false;
        return false;
    }
    CurveLayout layout = curveLayout(clockRow());
    const Track* track = preview.tracks[size_t(editingCursor())];
    if (event.action == MOUSE_PRESS && event.button == 1) {
        int key = curveKeyAt(layout, track, event.x, event.y);
        if (key < 0)
            return false;
        preview.draggingKey = true;
        preview.dragFromRow = track->keys[key].row;
        preview.drop = {track->keys[key].row, track->keys[key].value};
        return true;
    }
    if (!preview.draggingKey)
        return false;
    if (event.action == MOUSE_MOVE) {
        preview.drop = curveDrop(layout, track->name, event.x, event.y);
        return true;
    }
    if (event.action == MOUSE_RELEASE && event.button == 1) {
        preview.draggingKey = false;
        preview.drop = curveDrop(layout, track->name, event.x, event.y);
        moveCursorKey(preview.dragFromRow, preview.drop.row, preview.drop.value, secondsNow());
        return true;
    }
    return true;
}

// A block chosen in the tracker view: from the cell pressed to the cell
// under the pointer while the left button is held. True when the event was
// the tracker view's.
bool trackerMouse(const MouseEvent& event)
{
    if (!preview.trackerShown || !preview.hudShown) {
        preview.draggingBlock = false;
        return false;
    }
    TrackerLayout layout = layoutTracker(preview.width, preview.height, clockRow(), editingCursor(),
                                         int(preview.tracks.size()), trackerColumnWidth(preview.atlas, preview.tracks));
    int row = 0, track = 0;
    bool onCell = trackerCellAt(layout, event.x, event.y, row, track);
    if (event.action == MOUSE_PRESS && event.button == 1) {
        if (!onCell)
            return false;
        preview.draggingBlock = true;
        preview.blockAnchorRow = row;
        preview.blockAnchorTrack = track;
        selectBlock(row, track, row, track);
        return true;
    }
    if (!preview.draggingBlock)
        return false;
    if (onCell && (event.action == MOUSE_MOVE || event.action == MOUSE_RELEASE))
        selectBlock(preview.blockAnchorRow, preview.blockAnchorTrack, row, track);
    if (event.action == MOUSE_RELEASE && event.button == 1)
        preview.draggingBlock = false;
    return true;
}

void onMouse(const MouseEvent& event)
{
    if (editingMouse(event) || curveMouse(event) || trackerMouse(event))
        return;
    StripLayout strip = layoutStrip(preview.width, preview.height);
    bool stripOnScreen = preview.stripShown && preview.hudShown;
    if (event.action == MOUSE_PRESS && event.button == 1 && stripOnScreen && insideStrip(strip, event.x, event.y))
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

// Reports a failed reload once, and a later success.
void reportWatch(bool swapped)
{
    if (swapped) {
        std::printf("reloaded %d\n", preview.watch.reloads);
        std::fflush(stdout);
        if (!preview.watch.notice.empty())
            std::fprintf(stderr, "preview: %s\n", preview.watch.notice.c_str());
    }
    // The window's red line has the first of the timeline's problems; stderr every one.
    if (preview.watch.error != preview.reportedError && !preview.watch.error.empty()) {
        if (preview.watch.problems.size() > 1)
            for (const std::string& problem : preview.watch.problems)
                std::fprintf(stderr, "preview: %s\n", problem.c_str());
        else
            std::fprintf(stderr, "preview: %s\n", preview.watch.error.c_str());
    }
    preview.reportedError = preview.watch.error;
}

void openPreviewMusic()
{
    Row endRow = 0.0;
    if (openMusic() && MusicStream != 0) {
        // The window's loop ends the process with exit(): the sound device
        // is closed on the way out, however the preview was closed.
        std::atexit(closeMusic);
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

void initPreview()
{
    // After the window's own handlers (Ctrl+C and SIGTERM end the loop, and
    // no write is ever cut short): SIGHUP, which nothing else catches,
    // removes a write's temporary file before it ends the preview.
    catchSignalsForOutputs();
    preview.hudFont = buildHudFont();
    startShowWithoutMusic();
    preview.fontWidth = display.desktopWidth;

    std::vector<Track*> tracks = showTrackHandles();
    preview.tracks.assign(tracks.begin(), tracks.end());
    preview.watch = startTrackWatch(tracks, SHOW_TRACK_BASE, preview.timeline);
    reportWatch(reloadTracks(preview.watch));
    startEditing(preview.timeline, tracks, &preview.watch, {seekTo, reportWatch});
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
    int firstRow = 0, lastRow = 0, firstTrack = 0, lastTrack = 0;
    if (preview.trackerShown) {
        drawTracker(preview.atlas, preview.tracks, editingCursor(), row, preview.width, preview.height,
                    &editingKeyOrigins());
        if (editingBlock(row, firstRow, lastRow, firstTrack, lastTrack))
            drawTrackerBlock(preview.atlas, preview.tracks, editingCursor(), row, preview.width, preview.height,
                             firstRow, lastRow, firstTrack, lastTrack);
    }
    if (preview.curveShown)
        drawCurve(preview.hudFont, curveLayout(row), preview.tracks[size_t(editingCursor())], preview.draggingKey,
                  preview.drop, preview.width, preview.height);
    if (preview.stripShown) {
        StripMarks marks = {row,
                            songRows(),
                            preview.transport.looping,
                            preview.transport.loopStart,
                            preview.transport.loopEnd,
                            preview.tracks[size_t(editingCursor())],
                            editingBookmarks()};
        drawStrip(preview.atlas, preview.waveformTexture, marks, preview.width, preview.height);
    }
}

// The red line and the status, fading; with the heads-up display off only
// an open go-to prompt (typing blind helps no one).
void drawMessages(double now)
{
    bool renewed = editingMessages() != preview.messagesSeen;
    preview.messagesSeen = editingMessages();
    const std::string& error = preview.watch.error.empty() ? editingError() : preview.watch.error;
    float errorOpacity = messageNow(preview.errorLine, error, renewed && preview.watch.error.empty(), now);
    float statusOpacity = messageNow(preview.statusLine, editingStatus(), renewed || editingPrompting(), now);
    if (!preview.hudShown) {
        errorOpacity = 0.0f;
        if (!editingPrompting())
            statusOpacity = 0.0f;
    }
    drawHudMessages(preview.hudFont, error, errorOpacity, editingStatus(), statusOpacity, preview.width,
                    preview.height);
}

void framePreview()
{
    double now = secondsNow();
    bool swapped = pollTrackWatch(preview.watch, now);
    reportWatch(swapped);
    editingFrame(now, swapped);
    rebuildShowFontWhenSettled(now);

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
                        editingCursor()};
        drawHud(preview.hudFont, info, preview.tracks, preview.width, preview.height);
    }
    if (preview.hudShown)
        drawPanels(row);
    drawMessages(now);
    presentFrame();
    double pressedAt = 0.0;
    if (takeEditToShow(pressedAt)) {
        std::printf("shown %.1f\n", (secondsNow() - pressedAt) * 1000.0);
        std::fflush(stdout);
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
    ignoreBrokenPipe();
    preview.hudShown = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--from") == 0 && hasValue) {
            if (!parseRowArgument(argv[++i], preview.from) || preview.from < 0.0)
                return fail(std::string("row \"") + argv[i] + "\" is not a row from 0 (ROW, ROW.FRACTION or BAR:BEAT)");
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
    // The timeline named on the command line is the author's, relative to
    // where they typed it, even when the show's files are found beside the
    // program instead.
    if (!preview.timeline.empty())
        preview.timeline = std::filesystem::absolute(preview.timeline).string();
    findShowFolder();
    windowSetup.title = "preview";
    windowSetup.onKey = onKey;
    windowSetup.onResize = onResize;
    windowSetup.onKeyUp = editingKeyUp;
    windowSetup.onMouse = onMouse;
    windowSetup.onEscape = editingEscape;
    startDecodingAhead(textureBlob);
    runDisplay(initPreview, framePreview);
}
