// Cost of trackValue at random rows, and of the seventeen evaluations of one
// frame.
#include "tracks.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// GCC pairs the replaced operators below with the standard ones it inlines.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every allocation, so that the figures show none per evaluation.
static std::atomic<long> allocations{0};

void* operator new(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

void reportAllocations(benchmark::State& state, long before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

Track makeTrack(int keyCount, unsigned seed)
{
    std::mt19937 random(seed);
    Track track;
    track.keys.reset(new TrackKey[size_t(keyCount)]);
    track.keyCount = keyCount;
    int32_t row = 0;
    for (int k = 0; k < keyCount; ++k) {
        row += 1 + int32_t(random() % 64);
        track.keys[k] = {row, float(random() % 1000) / 10.0f, int32_t(random() % 4)};
    }
    return track;
}

std::vector<double> randomRows(const Track& track, size_t count)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<double> spread(-10.0, double(track.keys[track.keyCount - 1].row) + 10.0);
    std::vector<double> rows(count);
    for (double& row : rows)
        row = spread(random);
    return rows;
}

void trackValueAtRandomRows(benchmark::State& state)
{
    Track track = makeTrack(int(state.range(0)), 7);
    std::vector<double> rows = randomRows(track, 4096);
    size_t i = 0;
    long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(trackValue(&track, rows[i]));
        i = (i + 1) & 4095;
    }
    reportAllocations(state, before);
}
BENCHMARK(trackValueAtRandomRows)->Arg(10)->Arg(100)->Arg(10000);

// One frame reads seventeen tracks at the same row; tracks of a real
// timeline have tens to a few hundred keys.
void seventeenTracksOfOneFrame(benchmark::State& state)
{
    std::vector<Track> tracks;
    for (unsigned t = 0; t < 17; ++t)
        tracks.push_back(makeTrack(t % 3 == 0 ? 200 : 40, t));
    std::vector<double> rows = randomRows(tracks[0], 4096);
    size_t i = 0;
    long before = allocations.load();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Track& track : tracks)
            sum += trackValue(&track, rows[i]);
        benchmark::DoNotOptimize(sum);
        i = (i + 1) & 4095;
    }
    reportAllocations(state, before);
}
BENCHMARK(seventeenTracksOfOneFrame);

} // namespace

BENCHMARK_MAIN();
