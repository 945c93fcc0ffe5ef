// av_offset_probe MP3 SECONDS...: plays MP3 through the library on the
// default device and reports, for each of SECONDS (in the stream's time),
// the moment the library's position first reached it, on the monotonic
// clock of this process. av_offset_bench.py compares those moments with the
// moments the sound arrived at the sound server.
//
//   clock NANOSECONDS        (the clock right before playing starts)
//   reached SECONDS NANOSECONDS
//   closed 1                 (the device closed before the exit)
//
// The position is read every half millisecond or so, so a moment is late by
// at most that (and by what the system adds to a short sleep).
#include "entry_points.h"
#include "play_clock.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: av_offset_probe MP3 SECONDS...\n");
        return 2;
    }
    std::vector<double> marks;
    for (int i = 2; i < argc; ++i)
        marks.push_back(std::atof(argv[i]));
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "av_offset_probe: no output\n");
        return 1;
    }
    uint32_t stream = BASS_StreamCreateFile(0, argv[1], 0, 0, 0);
    if (stream == 0) {
        std::fprintf(stderr, "av_offset_probe: cannot open \"%s\"\n", argv[1]);
        return 1;
    }
    uint64_t length = BASS_ChannelGetLength(stream, 0);
    std::printf("clock %" PRId64 "\n", monotonicNanoseconds());
    std::fflush(stdout);
    BASS_ChannelPlay(stream, 1);
    size_t next = 0;
    while (next < marks.size()) {
        uint64_t position = BASS_ChannelGetPosition(stream, 0);
        int64_t now = monotonicNanoseconds();
        while (next < marks.size() && double(position) / (44100.0 * 4) >= marks[next]) {
            std::printf("reached %.6f %" PRId64 "\n", marks[next], now);
            std::fflush(stdout);
            ++next;
        }
        if (position >= length)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("closed %d\n", BASS_Free());
    return 0;
}
