// music_bench MP3 [SECONDS]: how smoothly the row clock runs. Plays MP3 as
// the show's music through our library (beside this program), asks for
// currentRow 240 times a second for SECONDS (10 by default) and prints:
// the largest backward step, the RMS and largest deviation of row increments
// from wall-clock increments, and the cost of one call. Exit code 1 when the
// row ever went back.
#include "music.h"
#include "temp_dir.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: music_bench MP3 [SECONDS]\n");
        return 2;
    }
    std::filesystem::path music = std::filesystem::absolute(argv[1]);
    double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    TempDir work;
    std::filesystem::copy_file(music, work.path() / MUSIC_FILE_NAME);
    if (!openMusic() || MusicStream == 0) {
        std::fprintf(stderr, "music_bench: no music\n");
        return 1;
    }
    startMusic();
    Clock::time_point started = Clock::now();

    // Samples from the first moving row on: before it, the device had not
    // yet taken the first buffer of the music (that wait is latency, not
    // smoothness, and is reported apart).
    struct Sample {
        double time; // s since the start
        Row row;
    };
    std::vector<Sample> samples;
    double firstMove = -1;
    const auto period = std::chrono::nanoseconds(1000000000 / 240);
    Clock::time_point next = started;
    while (true) {
        next += period;
        std::this_thread::sleep_until(next);
        Clock::time_point now = Clock::now();
        Row row = currentRow();
        double t = secondsBetween(started, now);
        if (firstMove < 0 && row > 0)
            firstMove = t;
        if (firstMove >= 0)
            samples.push_back({t, row});
        if (t >= seconds)
            break;
    }

    // A step whose row lags the wall clock by more than 5 ms is a stall: the
    // sound itself stopped (the machine did not feed the device in time) and
    // the row rightly waited. Those are counted apart from the clock's own
    // unevenness.
    double backward = 0, sumSquares = 0, largest = 0, smoothSquares = 0;
    int stalls = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        double rowStep = samples[i].row - samples[i - 1].row;
        if (-rowStep > backward)
            backward = -rowStep;
        double deviation = (rowStep / ROWS_PER_SECOND - (samples[i].time - samples[i - 1].time)) * 1000.0;
        sumSquares += deviation * deviation;
        if (deviation < -5.0)
            ++stalls;
        else
            smoothSquares += deviation * deviation;
        if (std::getenv("BENCH_TRACE") && std::fabs(deviation) > 1.0)
            std::printf("  at %.3f s: %.3f ms\n", samples[i].time, deviation);
        largest = std::fabs(deviation) > largest ? std::fabs(deviation) : largest;
    }
    size_t steps = samples.size() > 1 ? samples.size() - 1 : 1;

    const int calls = 200000;
    Clock::time_point before = Clock::now();
    Row sink = 0;
    for (int i = 0; i < calls; ++i)
        sink += currentRow();
    double perCall = secondsBetween(before, Clock::now()) / calls * 1e9;

    std::printf("queries at 240 Hz:            %zu over %.1f s\n", samples.size(), seconds);
    std::printf("first moving row after:       %.1f ms\n", firstMove * 1000.0);
    std::printf("largest backward step:        %.6f rows\n", backward);
    std::printf("RMS deviation of increments:  %.3f ms\n", std::sqrt(sumSquares / double(steps)));
    std::printf("largest deviation (jump):     %.3f ms\n", largest);
    std::printf("stalls of the sound (> 5 ms): %d\n", stalls);
    std::printf("RMS deviation without stalls: %.3f ms\n",
                std::sqrt(smoothSquares / double(steps > size_t(stalls) ? steps - size_t(stalls) : 1)));
    std::printf("cost of one currentRow call:  %.0f ns%s\n", perCall, sink < 0 ? " " : "");
    return backward > 0 ? 1 : 0;
}
