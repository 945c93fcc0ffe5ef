// What the preview's authoring costs, as figures on stdout:
//
// - an edit from the window to swapped-in tracks: a key set in the show's
//   timeline text (written to the file through the writer), the text read
//   back and compiled by the track watch, the keys swapped into the
//   seventeen records; the same for an undo. Wall milliseconds, median and
//   worst of N.
// - block operations on the whole show's camera (its six tracks, every
//   key from bar 16, where the [camera] lines end), the same way from the
//   key to swapped-in tracks: every key offset, a shot moved, the camera
//   copied and pasted a bar later, a beat inserted at row 0 (the [camera]
//   lines too); and the text operation alone.
// - the tracker view and the strip drawn at 1280 × 720 off screen over a
//   stand-in picture: processor time a frame beyond the picture alone, of
//   the main thread (our code and the driver's front end) and of the whole
//   process (Mesa's software rasteriser included, all its threads).
//
//     preview_bench TIMELINE [MUSIC] [N]
//
// TIMELINE is the show's text (copied into a temporary folder first); MUSIC,
// when given, is decoded for the strip's waveform as the preview does.
#include "decoder.h"
#include "display.h"
#include "display_offscreen.h"
#include "preview_authoring.h"
#include "preview_hud.h"
#include "preview_tracker.h"
#include "temp_dir.h"
#include "timeline_blocks.h"
#include "track_table.h"
#include "track_watch.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

struct Bench {
    std::string timelineText;
    std::string music;
    int count;
};

Bench bench;

double wallMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double processMilliseconds()
{
    timespec t = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void printFigures(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s median %7.2f ms   worst %7.2f ms   (%zu)\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

struct Records {
    std::vector<std::unique_ptr<Track>> owned;
    std::vector<Track*> tracks;
};

Records showRecords()
{
    Records records;
    for (const TrackRow& shown : SHOW_TRACKS) {
        const char* name = shown.name;
        records.owned.push_back(std::make_unique<Track>());
        records.owned.back()->name = name;
        records.tracks.push_back(records.owned.back().get());
    }
    return records;
}

const std::vector<std::string> CAMERA = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"};

// The show's first shots are [camera] lines, which offsets and pastes do
// not write; from bar 16 on every shot is plain keys.
constexpr int32_t PLAIN_CAMERA = 16 * ROWS_PER_BAR;

// One block operation on the history's text: the new text made, then
// written, read back and swapped in. Adds the milliseconds of each part.
template <typename Operation>
void timeBlock(TimelineHistory& history, TrackWatch& watch, Operation operation, std::vector<double>& text,
               std::vector<double>& whole)
{
    std::string why;
    double start = wallMilliseconds();
    std::string edited = history.text;
    if (!operation(edited, why)) {
        std::fprintf(stderr, "preview_bench: a block operation: %s\n", why.c_str());
        std::exit(1);
    }
    double made = wallMilliseconds();
    if (!writeEditedText(history, std::move(edited), why) || !reloadTracks(watch)) {
        std::fprintf(stderr, "preview_bench: %s%s\n", why.c_str(), watch.error.c_str());
        std::exit(1);
    }
    text.push_back(made - start);
    whole.push_back(wallMilliseconds() - start);
}

void measureBlocks(TimelineHistory& history, TrackWatch& watch)
{
    struct Figures {
        const char* what;
        std::vector<double> text, whole;
    };
    Figures shift = {"camera: a beat inserted at row 0", {}, {}};
    Figures offset = {"camera from 16:1: every key offset", {}, {}};
    Figures shot = {"camera: the shot at 24:1 moved", {}, {}};
    Figures paste = {"camera from 16:1: pasted a bar later", {}, {}};
    const float change[6] = {0.01f, 0.0f, -0.01f, 0.5f, -0.5f, 0.0f};
    KeyBlock block;
    std::string why;
    for (int i = 0; i < bench.count; ++i) {
        timeBlock(history, watch, [&](std::string& t, std::string& w) {
            return offsetBlock(t, CAMERA, PLAIN_CAMERA, SONG_ROWS, std::vector<float>(6, 0.01f), w);
        }, offset.text, offset.whole);
        timeBlock(history, watch, [&](std::string& t, std::string& w) { return moveShot(t, 24 * 64, change, w); },
                  shot.text, shot.whole);
        timeBlock(history, watch, [&](std::string& t, std::string& w) {
            return copyBlock(t, CAMERA, PLAIN_CAMERA, SONG_ROWS - 1, block, w) &&
                   pasteBlock(t, block, CAMERA, PLAIN_CAMERA + ROWS_PER_BAR, w);
        }, paste.text, paste.whole);
        timeBlock(history, watch,
                  [&](std::string& t, std::string& w) { return shiftRows(t, CAMERA, 0, ROWS_PER_BEAT, w); },
                  shift.text, shift.whole);
        // Back to the show's own text for the next round.
        for (int undo = 0; undo < 4; ++undo)
            if (!undoTimeline(history, why) || !reloadTracks(watch)) {
                std::fprintf(stderr, "preview_bench: %s%s\n", why.c_str(), watch.error.c_str());
                std::exit(1);
            }
    }
    size_t keys = 0;
    for (const BlockTrack& track : block.tracks)
        keys += track.keys.size();
    std::printf("block operations on the show's camera (six tracks; %zu keys from 16:1):\n", keys);
    for (Figures* f : {&offset, &shot, &paste, &shift}) {
        printFigures((std::string(f->what) + ": the new text").c_str(), f->text);
        printFigures((std::string(f->what) + ": and swapped in").c_str(), f->whole);
    }
}

// Keys set, changed and undone in the show's own timeline, each read back.
void measureEdits(Records& records)
{
    TempDir dir;
    {
        std::ofstream("show.tracks", std::ios::binary) << bench.timelineText;
    }
    TrackWatch watch = startTrackWatch(records.tracks, "sync", "show.tracks");
    TimelineHistory history;
    std::string why;
    if (!reloadTracks(watch) || !openTimelineHistory(history, "show.tracks", why)) {
        std::fprintf(stderr, "preview_bench: the timeline does not load: %s%s\n", watch.error.c_str(), why.c_str());
        std::exit(1);
    }
    std::vector<double> sets, undos;
    for (int i = 0; i < bench.count; ++i) {
        TimelineEdit edit = {TimelineEdit::SetKey, "left", 1000 + 2 * i, 0.5f + float(i % 7), Hold, {}, {}};
        double start = wallMilliseconds();
        if (!writeEdit(history, edit, why) || !reloadTracks(watch)) {
            std::fprintf(stderr, "preview_bench: %s%s\n", why.c_str(), watch.error.c_str());
            std::exit(1);
        }
        sets.push_back(wallMilliseconds() - start);
    }
    for (int i = 0; i < bench.count; ++i) {
        double start = wallMilliseconds();
        if (!undoTimeline(history, why) || !reloadTracks(watch)) {
            std::fprintf(stderr, "preview_bench: %s%s\n", why.c_str(), watch.error.c_str());
            std::exit(1);
        }
        undos.push_back(wallMilliseconds() - start);
    }
    printFigures("key set: written, read back, swapped in", sets);
    printFigures("undo: written, read back, swapped in", undos);
    measureBlocks(history, watch);
}

double threadMilliseconds()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Processor time a frame: of the main thread (our code and the driver's
// front end) and of the whole process (with the software rasteriser's
// threads).
struct Cost {
    double thread, process;
};

template <typename Draw>
Cost frameCost(int frames, Draw draw)
{
    glFinish();
    double thread = threadMilliseconds();
    double process = processMilliseconds();
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw(i);
        glFinish();
    }
    return {(threadMilliseconds() - thread) / frames, (processMilliseconds() - process) / frames};
}

void run()
{
    Records records = showRecords();
    measureEdits(records);
    std::vector<const Track*> tracks(records.tracks.begin(), records.tracks.end());

    HudFont font = buildHudFont();
    GlyphAtlas atlas = buildGlyphAtlas(font);
    Waveform waveform;
    if (!bench.music.empty()) {
        std::ifstream file(bench.music, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Pcm pcm = {};
        double start = wallMilliseconds();
        if (!bytes.empty() && decodeMp3(bytes.data(), bytes.size(), bench.music.c_str(), &pcm)) {
            waveform = reduceWaveform(pcm.samples.data(), pcm.frames, 2048);
            std::printf("%-44s %7.1f ms (once, on a thread of its own)\n", "the music decoded for the waveform",
                        wallMilliseconds() - start);
        }
    }
    unsigned waveformTexture = uploadWaveform(waveform);
    glViewport(0, 0, WIDTH, HEIGHT);

    int frames = std::max(20, bench.count * 4);
    // The picture stands in as one opaque quad over the window.
    auto picture = [] {
        beginHudDrawing(WIDTH, HEIGHT);
        glDisable(GL_BLEND);
        glColor4f(0.3f, 0.1f, 0.4f, 1.0f);
        glRecti(0, 0, WIDTH, HEIGHT);
        endHudDrawing();
    };
    Cost base = frameCost(frames, [&](int) { picture(); });
    // Playing: half a row a frame, as at 60 frames a second.
    Cost tracker = frameCost(frames, [&](int i) {
        picture();
        drawTracker(atlas, tracks, 3, 1000.0 + 0.5 * i, WIDTH, HEIGHT);
    });
    Cost strip = frameCost(frames, [&](int i) {
        picture();
        StripMarks marks = {1000.0 + 0.5 * i, 4608.0, true, 1024.0, 1280.0, tracks[9], {512, 1024, 2048}};
        drawStrip(atlas, waveformTexture, marks, WIDTH, HEIGHT);
    });
    std::printf("frames of %d x %d; processor ms a frame beyond the picture alone:\n", WIDTH, HEIGHT);
    std::printf("%-44s main thread %6.3f   whole process %6.3f\n", "tracker view", tracker.thread - base.thread,
                tracker.process - base.process);
    std::printf("%-44s main thread %6.3f   whole process %6.3f\n", "strip", strip.thread - base.thread,
                strip.process - base.process);
    std::printf("%-44s main thread %6.3f   whole process %6.3f\n", "(the picture alone, for scale)", base.thread,
                base.process);
    std::fflush(stdout);
    std::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench TIMELINE [MUSIC] [N]\n");
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    bench.timelineText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bench.timelineText.empty()) {
        std::fprintf(stderr, "preview_bench: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    bench.music = argc > 2 ? argv[2] : "";
    bench.count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
    setOffscreenSize(WIDTH, HEIGHT);
    runDisplay(run, nullptr);
}
