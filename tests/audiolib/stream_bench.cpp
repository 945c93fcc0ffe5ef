// audiolib_stream_bench MP3 [MINUTES]: what a long song costs. Writes a song
// of MINUTES (180 by default) by repeating the audio frames of MP3 (no info
// frame, so its length is known only at the end, as for most long files),
// plays it through the library on the system clock and prints:
//   - how long BASS_StreamCreateFile takes (reads the layout, decodes the
//     first frames; the rest is decoded while it plays);
//   - the decoded sound the library holds, in seconds and megabytes, after a
//     second of playing and after a seek near the end;
//   - how long that seek takes until the position moves on (the first seek
//     that far walks the frame headers of the whole file);
//   - the process's peak resident memory, where the system says (Linux and
//     Wine: /proc/self/status).
#include "entry_points.h"
#include "mixer.h"
#include "mp3_info.h"
#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void printHeld(const char* when)
{
    int64_t frames = heldFrames();
    std::printf("held %s: %.1f s of sound, %.1f MB (ring storage %.1f MB a stream)\n", when, frames / 44100.0,
                frames * 4 / 1e6, RING_FRAMES * 4 / 1e6);
}

std::string peakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(6);
    }
    return " unknown";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: audiolib_stream_bench MP3 [MINUTES]\n");
        return 2;
    }
    double minutes = argc > 2 ? std::atof(argv[2]) : 180.0;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Mp3Info info;
    if (!readMp3Info(bytes.data(), bytes.size(), &info)) {
        std::fprintf(stderr, "audiolib_stream_bench: \"%s\" is no MP3\n", argv[1]);
        return 1;
    }
    TempDir dir;
    const char* song = "long.mp3";
    double pieceSeconds = 0;
    {
        std::ofstream out(song, std::ios::binary);
        size_t audio = info.audioEnd - info.audioStart;
        pieceSeconds = double(audio) * 8 / info.bitrate;
        for (double written = 0; written < minutes * 60; written += pieceSeconds)
            out.write(reinterpret_cast<const char*>(bytes.data() + info.audioStart), std::streamsize(audio));
    }
    std::printf("song: %.0f minutes, %.1f MB\n", minutes, double(std::filesystem::file_size(song)) / 1e6);

    BASS_Init(0, 44100, 0, nullptr, nullptr);
    Clock::time_point start = Clock::now();
    uint32_t stream = BASS_StreamCreateFile(0, song, 0, 0, 0);
    double createMs = millisecondsSince(start);
    if (!stream)
        return 1;
    std::printf("BASS_StreamCreateFile: %.1f ms\n", createMs);
    std::printf("length (estimated): %.1f s\n", double(BASS_ChannelGetLength(stream, 0)) / 176400);
    BASS_ChannelPlay(stream, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    printHeld("after 1 s");

    uint64_t target = uint64_t((minutes * 60 - 30) * 44100) * 4;
    start = Clock::now();
    BASS_ChannelSetPosition(stream, target, 0);
    while (BASS_ChannelGetPosition(stream, 0) == target && millisecondsSince(start) < 60000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::printf("seek to %.0f s: position moves on after %.1f ms\n", double(target) / 176400, millisecondsSince(start));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    printHeld("after the seek");
    std::printf("peak resident memory:%s\n", peakResident().c_str());
    std::remove(song);
    return 0;
}
