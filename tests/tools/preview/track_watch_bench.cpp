// Cost of one reload of the whole timeline by the preview's track watch:
// reading, compiling (or reading the 17 track files) and swapping the keys
// into the show's records. The preview must stay well under 50 ms a swap.
#include "track_watch.h"

#include "temp_dir.h"
#include "track_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const NAMES[] = {"glasses", "scene", "fade",  "cam.x",  "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz",
                             "cam.s",   "rgbs",  "logo.x", "logo.y", "logo.s", "text", "left",  "z"};

// Seventeen tracks of `keysPerTrack` keys each over the piece's 4608 rows,
// as text with a comment every 16 keys, and as track files in res/.
std::string makeTimeline(int keysPerTrack)
{
    std::mt19937 random(7);
    std::string text = "# generated for the benchmark\n";
    for (const char* name : NAMES) {
        text += std::string("[") + name + "]\n";
        std::vector<TrackKey> keys;
        for (int k = 0; k < keysPerTrack; ++k) {
            int row = k * 4608 / keysPerTrack;
            float value = float(random() % 100000) / 100.0f - 500.0f;
            keys.push_back({row, value, int32_t(random() % 4)});
            if (k % 16 == 0)
                text += "# bar " + std::to_string(row / 64) + "\n";
            char line[80];
            std::snprintf(line, sizeof line, "%-6d %.9g %s\n", row, double(value), shapeName(keys.back().shape).c_str());
            text += line;
        }
        TempDir::writeFile(std::string("res/sync_") + name + ".qavo", encodeTrackFile(keys));
    }
    return text;
}

void reloadWholeTimeline(benchmark::State& state, bool fromText)
{
    TempDir dir;
    std::string text = makeTimeline(int(state.range(0)));
    TempDir::writeFile("show.tracks", std::vector<unsigned char>(text.begin(), text.end()));
    std::vector<std::unique_ptr<Track>> records;
    std::vector<Track*> tracks;
    for (const char* name : NAMES) {
        records.push_back(std::make_unique<Track>());
        records.back()->name = name;
        tracks.push_back(records.back().get());
    }
    TrackWatch watch = startTrackWatch(tracks, "sync", fromText ? "show.tracks" : "");
    for (auto _ : state) {
        if (!reloadTracks(watch))
            state.SkipWithError(watch.error.c_str());
    }
    state.counters["keys"] = double(state.range(0) * 17);
    state.counters["text bytes"] = double(text.size());
}

void BM_ReloadTimelineText(benchmark::State& state)
{
    reloadWholeTimeline(state, true);
}
void BM_ReloadTrackFiles(benchmark::State& state)
{
    reloadWholeTimeline(state, false);
}

} // namespace

// 64 keys a track is a timeline keyed every bar; 1024 every four or five rows.
BENCHMARK(BM_ReloadTimelineText)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadTrackFiles)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
