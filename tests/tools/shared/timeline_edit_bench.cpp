// The writer's cost on the show's timeline (some 1,300 lines): what the
// preview spends between a key press and the text it writes and reloads.
// Each figure is one edit followed by the parse of the new text, as the
// reload does. The same on two hostile texts within the 64 MiB limit: 32
// million lines, nearly all blank, and one line of 60 MB (a comment); run
// one of those alone under /usr/bin/time -v
// (--benchmark_filter=Hostile/blankLines) for its peak memory.
#include "timeline_edit.h"
#include "track_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <sstream>

namespace {

std::string showTimeline()
{
    std::ifstream in(TIMELINE_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void reparse(benchmark::State& state, const std::string& text)
{
    std::vector<TrackText> tracks;
    std::string error;
    if (!parseTrackText(text, "timeline", tracks, error))
        state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tracks.data());
}

void parseOnly(benchmark::State& state)
{
    const std::string timeline = showTimeline();
    for (auto _ : state)
        reparse(state, timeline);
    state.counters["lines"] = double(std::count(timeline.begin(), timeline.end(), '\n'));
}
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);

// A new key in the middle of "cam.s", the longest section.
void setKeyAndParse(benchmark::State& state)
{
    const std::string timeline = showTimeline();
    for (auto _ : state) {
        std::string text = timeline;
        std::string why;
        if (!setKey(text, "cam.s", 2050, 9.0f, Hold, why))
            state.SkipWithError(why.c_str());
        reparse(state, text);
    }
}
BENCHMARK(setKeyAndParse)->Unit(benchmark::kMillisecond);

// The last plain key of "cam.s", whatever rows the timeline gives it.
void deleteKeyAndParse(benchmark::State& state)
{
    const std::string timeline = showTimeline();
    std::vector<TimelineKey> keys;
    std::string why;
    int row = -1;
    if (timelineKeys(timeline, "cam.s", keys, why)) {
        for (const TimelineKey& key : keys)
            row = key.source == KeySource::Plain ? key.row : row;
    }
    for (auto _ : state) {
        std::string text = timeline;
        if (!deleteKey(text, "cam.s", row, why))
            state.SkipWithError(why.c_str());
        reparse(state, text);
    }
}
BENCHMARK(deleteKeyAndParse)->Unit(benchmark::kMillisecond);

// A stored shot: the plain keys of six tracks on the row go, a [camera]
// section is made.
void setCameraKeyAndParse(benchmark::State& state)
{
    const std::string timeline = showTimeline();
    for (auto _ : state) {
        std::string text = timeline;
        std::string why;
        if (!setCameraKey(text, 1024, Point3{0.35, 0.28, 2.3}, Point3{-0.3, 0.2, 1.25}, Linear, why))
            state.SkipWithError(why.c_str());
        reparse(state, text);
    }
}
BENCHMARK(setCameraKeyAndParse)->Unit(benchmark::kMillisecond);

// What a shorthand writes, broken into plain keys: the repeats of the first
// track keyed by repeats at its middle repeat key, a page turn's slide in
// the middle of the song, a shot in the middle of [camera]; and a shot
// stored with a roll.
enum class Break { Repeat, Slide, Shot, RolledShot };

void shorthandEditAndParse(benchmark::State& state, Break kind)
{
    const std::string timeline = showTimeline();
    std::vector<TrackText> tracks;
    std::vector<CameraLine> shots;
    std::string why;
    if (!parseTrackText(timeline, "timeline", tracks, why, nullptr, {}, &shots) || shots.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::string track;
    int row = shots[shots.size() / 2].row;
    for (const TrackText& t : tracks) {
        std::vector<int32_t> rows;
        for (size_t k = 0; k < t.keys.size(); ++k) {
            bool wanted = kind == Break::Repeat ? t.places[k].source == KeySource::Repeat
                                                : kind == Break::Slide && t.name == "z" && t.places[k].source == KeySource::Page;
            if (wanted)
                rows.push_back(t.keys[k].row);
        }
        if (!rows.empty() && track.empty()) {
            track = t.name;
            row = rows[rows.size() / 2];
        }
    }
    for (auto _ : state) {
        std::string text = timeline;
        bool done = kind == Break::Repeat ? breakRepeat(text, track, row, why)
                    : kind == Break::Slide ? breakPageSlide(text, row, why)
                    : kind == Break::Shot  ? breakCameraLine(text, row, why)
                                           : setCameraShot(text, 1024, Point3{0.35, 0.28, 2.3},
                                                           Point3{-0.3, 0.2, 1.25}, 12.5, Linear, why);
        if (!done)
            state.SkipWithError(why.c_str());
        reparse(state, text);
    }
}
BENCHMARK_CAPTURE(shorthandEditAndParse, breakRepeat, Break::Repeat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shorthandEditAndParse, breakPageSlide, Break::Slide)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shorthandEditAndParse, breakCameraLine, Break::Shot)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shorthandEditAndParse, setCameraShotRolled, Break::RolledShot)->Unit(benchmark::kMillisecond);

// A key press as the preview handles it: the edit, the check that no editor
// saved the file meanwhile, the atomic write (synced), then its undo.
// Keys at the top and the bottom, 32 million blank lines between.
std::string blankLines()
{
    return "[fade]\n0 0 hold\n" + std::string(32'000'000, '\n') + "[z]\n0 1 hold\n";
}

// Two sections, then one comment line of 60 MB without an end.
std::string oneLongLine()
{
    return "[fade]\n0 0 hold\n[z]\n0 1 hold\n# " + std::string(60'000'000, 'x');
}

void hostileParse(benchmark::State& state, std::string (*make)())
{
    const std::string timeline = make();
    for (auto _ : state)
        reparse(state, timeline);
}
BENCHMARK_CAPTURE(hostileParse, blankLines, blankLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileParse, oneLongLine, oneLongLine)->Unit(benchmark::kMillisecond);

// A key into the section after the blank lines or the long line (the
// preview's edit), then the parse of the result.
void hostileSetKey(benchmark::State& state, std::string (*make)())
{
    const std::string timeline = make();
    for (auto _ : state) {
        std::string text = timeline;
        std::string why;
        if (!setKey(text, "z", 64, 2.0f, Hold, why))
            state.SkipWithError(why.c_str());
        reparse(state, text);
    }
}
BENCHMARK_CAPTURE(hostileSetKey, blankLines, blankLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileSetKey, oneLongLine, oneLongLine)->Unit(benchmark::kMillisecond);

// A page line appended as a new section at the end.
void hostileNewSection(benchmark::State& state, std::string (*make)())
{
    const std::string timeline = make();
    for (auto _ : state) {
        std::string text = timeline;
        std::string why;
        if (!setPageLine(text, 64, 1, why))
            state.SkipWithError(why.c_str());
        reparse(state, text);
    }
}
BENCHMARK_CAPTURE(hostileNewSection, blankLines, blankLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileNewSection, oneLongLine, oneLongLine)->Unit(benchmark::kMillisecond);

void writeAndUndo(benchmark::State& state)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "timeline_edit_bench.tracks";
    {
        std::ofstream out(file, std::ios::binary);
        out << showTimeline();
    }
    TimelineHistory history;
    std::string why;
    if (!openTimelineHistory(history, file.string(), why))
        state.SkipWithError(why.c_str());
    for (auto _ : state) {
        std::string text = history.text;
        if (!setKey(text, "cam.s", 2050, 9.0f, Hold, why) || !writeTimeline(history, text, why) ||
            !undoTimeline(history, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    std::filesystem::remove(file);
}
BENCHMARK(writeAndUndo)->Unit(benchmark::kMillisecond);

// What the undo history keeps for key edits on a text of about 2.7 MB (the
// show's timeline with 40,000 comment lines added): the counters are the
// bytes a step holds, beside the text's own size.
void undoStepsOnALargeText(benchmark::State& state)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "timeline_edit_bench_large.tracks";
    std::string text = showTimeline();
    for (int line = 0; line < 40000; ++line)
        text += "# a note " + std::to_string(line) + " that makes the text long, as an author's notes may\n";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    size_t kept = 0, steps = 0;
    for (auto _ : state) {
        TimelineHistory history;
        std::string why;
        if (!openTimelineHistory(history, file.string(), why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        for (size_t i = 0; i < 50; ++i) {
            std::string edited = history.text;
            if (!setKey(edited, "cam.s", 2050 + int(i), float(i % 9), Hold, why) ||
                !writeTimeline(history, edited, why)) {
                state.SkipWithError(why.c_str());
                break;
            }
        }
        kept = 0;
        for (const TextChange& step : history.undos)
            kept += sizeof step + step.removed.capacity() + step.inserted.capacity();
        steps = history.undos.size();
        // Back to the text it began with, for the next round.
        while (undoTimeline(history, why)) {
        }
    }
    state.counters["text_bytes"] = double(text.size());
    state.counters["bytes_a_step"] = steps ? double(kept) / double(steps) : 0.0;
    state.counters["steps"] = double(steps);
    std::filesystem::remove(file);
}
BENCHMARK(undoStepsOnALargeText)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
