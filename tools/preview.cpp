// preview: the show in an ordinary resizable window, for authors. It plays
// the music from any row, steps, pauses and loops it from the keyboard, and
// swaps in tracks as their source is saved, at the same place in the music.
// Run in the show's working directory (bin/), where res/ and the music lie.
//
//     preview [--from ROW] [--timeline FILE] [--size WxH]
//
// Keys: see preview_transport.h; H toggles the heads-up display; V the swap
// interval; Escape quits.
//
// stdout gets one line "ready ROW" once the first frame is drawn, one line
// "reloaded N" after each swap of tracks, and after each seek one line
// "seek TARGET row ROW after MS" with the row the clock gives at the next
// frame and the milliseconds since the seek; stderr gets one line per failed
// reload.
#include "asset_set.h"
#include "bitmap_font.h"
#include "display.h"
#include "display_window.h"
#include "music.h"
#include "music_control.h"
#include "preview_hud.h"
#include "preview_transport.h"
#include "show.h"
#include "texture_loader.h"
#include "track_watch.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
};

Preview preview;

const char* USAGE = "usage: preview [--from ROW] [--timeline FILE] [--size WxH]\n";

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

void onKey(KeyPress press)
{
    if (press.key == KEY_H) {
        if (!press.repeat)
            preview.hudShown = !preview.hudShown;
        return;
    }
    applyCommand(pressKey(preview.transport, press, clockRow()));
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
    openPreviewMusic();
    preview.lastFrameAt = secondsNow();
}

void framePreview()
{
    double now = secondsNow();
    reportWatch(pollTrackWatch(preview.watch, now));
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
                        preview.transport.loopEnd};
        drawHud(preview.hudFont, info, preview.tracks, preview.width, preview.height);
    }
    drawHudError(preview.hudFont, preview.watch.error, preview.width, preview.height);
    presentFrame();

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
    startDecodingAhead(textureBlob);
    runDisplay(initPreview, framePreview);
}
