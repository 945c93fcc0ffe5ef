// The library through its entry points, playing for real. Each case needs a
// library of its own (one output per process): the build runs every case as
// a process of its own, with the environment that picks its output.
#include "audio_fixtures.h"
#include "decoder.h"
#include "entry_points.h"
#include "mixer.h"
#include "mp3_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double BYTES_PER_SECOND = 44100.0 * 4;
// The show's rows: the float nearest to 464/15, widened.
constexpr double ROWS_PER_SECOND = double(30.933332f);

double rowOf(uint64_t bytes)
{
    return double(bytes) / BYTES_PER_SECOND * ROWS_PER_SECOND;
}

// The byte position of the frame that `row` names.
uint64_t bytesOfRow(double row)
{
    return uint64_t(std::llround(row / ROWS_PER_SECOND * 44100)) * 4;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

uint32_t createFromFile(const std::string& path)
{
    return BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
}

// Waits until the stream's position stops at `endBytes` (or 30 s pass).
uint64_t waitForEnd(uint32_t stream, uint64_t endBytes)
{
    Clock::time_point start = Clock::now();
    uint64_t position = 0;
    while ((position = BASS_ChannelGetPosition(stream, 0)) < endBytes && secondsSince(start) < 30)
        sleepSeconds(0.01);
    return position;
}

} // namespace

TEST(Play, EntryPointsAndErrorValues)
{
    const std::string onset = fixturePath("onset.mp3");
    EXPECT_EQ(BASS_Start(), 0) << "not initialised";
    EXPECT_EQ(createFromFile(onset), 0u) << "not initialised";
    EXPECT_EQ(BASS_Free(), 0) << "not initialised";
    EXPECT_EQ(BASS_Init(5, 44100, 0, nullptr, nullptr), 0) << "no such device";
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), 1) << "device 0 plays silently";
    EXPECT_TRUE(playsSilently());
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0) << "initialised already";
    EXPECT_EQ(BASS_Start(), 1);

    // Streams that cannot be made.
    std::vector<uint8_t> bytes = readBytes(onset);
    EXPECT_EQ(createFromFile(fixturePath("no such file.mp3")), 0u);
    EXPECT_EQ(createFromFile(fixturePath("onset.raw")), 0u) << "not an MP3";
    EXPECT_EQ(BASS_StreamCreateFile(0, onset.c_str(), bytes.size() + 1, 0, 0), 0u) << "offset past the end";
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes.data(), 0, 0, 0), 0u) << "memory without a length";
    EXPECT_EQ(BASS_StreamCreateFile(0, nullptr, 0, 0, 0), 0u);

    // Handles that name no stream.
    for (uint32_t bad : {0u, 1u, 17u, 0xffffffffu}) {
        EXPECT_EQ(BASS_ChannelGetPosition(bad, 0), ~uint64_t(0)) << bad;
        EXPECT_EQ(BASS_ChannelBytes2Seconds(bad, 0), -1.0) << bad;
        EXPECT_EQ(BASS_ChannelPlay(bad, 0), 0) << bad;
        EXPECT_EQ(BASS_ChannelGetLength(bad, 0), ~uint64_t(0)) << bad;
        EXPECT_EQ(BASS_ChannelPause(bad), 0) << bad;
        EXPECT_EQ(BASS_ChannelSetPosition(bad, 0, 0), 0) << bad;
    }

    // The same sound from a file, from memory and from a range of a file.
    uint32_t fromFile = createFromFile(onset);
    uint32_t fromMemory = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    uint32_t fromRange = BASS_StreamCreateFile(0, onset.c_str(), 0, bytes.size(), 0);
    ASSERT_NE(fromFile, 0u);
    ASSERT_NE(fromMemory, 0u);
    ASSERT_NE(fromRange, 0u);
    EXPECT_NE(fromFile, fromMemory);

    int64_t sourceFrames = int64_t(readBytes(fixturePath("onset.raw")).size()) / 4;
    uint64_t endBytes = uint64_t(sourceFrames) * 4;
    EXPECT_EQ(BASS_ChannelGetPosition(fromFile, 0), 0u) << "not playing yet";
    EXPECT_EQ(BASS_ChannelGetPosition(fromFile, 1), ~uint64_t(0)) << "only byte positions";
    EXPECT_EQ(BASS_ChannelGetLength(fromFile, 0), endBytes) << "exact from the info frame";
    EXPECT_EQ(BASS_ChannelGetLength(fromFile, 1), ~uint64_t(0)) << "only bytes";
    EXPECT_EQ(BASS_ChannelSetPosition(fromFile, 0, 1), 0) << "only bytes";
    EXPECT_EQ(BASS_ChannelBytes2Seconds(fromFile, 0), 0.0);
    EXPECT_EQ(BASS_ChannelBytes2Seconds(fromFile, 176400), 1.0);
    EXPECT_EQ(BASS_ChannelBytes2Seconds(fromFile, 176400ull * 3600 * 100), 360000.0);

    // Playing on the system clock: the position moves, in whole frames, never
    // ahead of the time since the call, and stops at the stream's end.
    Clock::time_point started = Clock::now();
    ASSERT_EQ(BASS_ChannelPlay(fromFile, 0), 1);
    sleepSeconds(0.1);
    uint64_t position = BASS_ChannelGetPosition(fromFile, 0);
    double elapsed = secondsSince(started);
    EXPECT_GT(position, 0u);
    EXPECT_EQ(position % 4, 0u);
    EXPECT_LE(position / BYTES_PER_SECOND, elapsed + 1 / 44100.0) << "one frame of rounding";
    EXPECT_EQ(BASS_ChannelGetPosition(fromMemory, 0), 0u) << "other streams stay where they are";

    EXPECT_EQ(waitForEnd(fromFile, endBytes), endBytes);
    sleepSeconds(0.05);
    EXPECT_EQ(BASS_ChannelGetPosition(fromFile, 0), endBytes) << "stays at the end";

    EXPECT_EQ(BASS_ChannelPlay(fromFile, 0), 1) << "played already: goes on (stays at the end)";
    EXPECT_EQ(BASS_ChannelGetPosition(fromFile, 0), endBytes);
    EXPECT_EQ(BASS_ChannelPlay(fromFile, 1), 1) << "from the beginning";
    EXPECT_LT(BASS_ChannelGetPosition(fromFile, 0), endBytes);
}

TEST(Play, SilentWithoutOutputDevice)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(playsSilently());
    EXPECT_EQ(said.rfind("audiolib: no audio output device", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    uint32_t stream = createFromFile(fixturePath("tone.mp3"));
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    uint64_t last = 0;
    for (int i = 0; i < 50; ++i) {
        sleepSeconds(0.004);
        uint64_t position = BASS_ChannelGetPosition(stream, 0);
        EXPECT_GE(position, last);
        last = position;
    }
    EXPECT_GT(last, 0u);
}

TEST(Play, SeekAndPause)
{
    // On the system clock (no device): a seek is reported at once and runs on
    // from there; a pause holds the position until the stream resumes.
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), 1);
    uint32_t stream = createFromFile(fixturePath("tone.mp3"));
    ASSERT_NE(stream, 0u);
    uint64_t length = BASS_ChannelGetLength(stream, 0);
    EXPECT_EQ(BASS_ChannelSetPosition(stream, bytesOfRow(64), 0), 1) << "before playing";
    EXPECT_EQ(BASS_ChannelGetPosition(stream, 0), bytesOfRow(64));
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);

    struct Step {
        const char* what;
        double row; // seek to it; negative: pause (-1), resume (-2)
        bool moves; // whether the position moves on afterwards
    };
    const Step steps[] = {
        {"plays on from the seek before playing", 64, true},
        {"forward, far beyond what is decoded", 500, true},
        {"back, into what is decoded", 490, true},
        {"back to the start", 0, true},
        {"pause", -1, false},
        {"a seek while paused holds there", 300, false},
        {"resume", -2, true},
        {"past the end: at the end", 1e6, false},
    };
    for (const Step& step : steps) {
        uint64_t at = 0;
        if (step.row == -1) {
            ASSERT_EQ(BASS_ChannelPause(stream), 1);
            at = BASS_ChannelGetPosition(stream, 0);
        } else if (step.row == -2) {
            at = BASS_ChannelGetPosition(stream, 0);
            ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
        } else {
            ASSERT_EQ(BASS_ChannelSetPosition(stream, bytesOfRow(step.row), 0), 1);
            at = BASS_ChannelGetPosition(stream, 0);
            EXPECT_EQ(at, std::min(bytesOfRow(step.row), length)) << step.what << ": at once";
        }
        // Never back, never ahead of the time gone by; moving on (a busy
        // machine may stall it a while, so up to 2 s are given) or holding.
        Clock::time_point start = Clock::now();
        uint64_t last = at;
        double wait = step.moves ? 2.0 : 0.2;
        while (secondsSince(start) < wait && !(step.moves && last - at >= 0.1 * BYTES_PER_SECOND)) {
            sleepSeconds(0.003);
            uint64_t position = BASS_ChannelGetPosition(stream, 0);
            EXPECT_GE(position, last) << step.what << ": never back";
            last = position;
        }
        double moved = double(last - at) / BYTES_PER_SECOND;
        EXPECT_LE(moved, secondsSince(start) + 0.001) << step.what;
        if (step.moves)
            EXPECT_GE(moved, 0.1) << step.what;
        else
            EXPECT_EQ(moved, 0.0) << step.what;
    }
    EXPECT_EQ(BASS_ChannelGetPosition(stream, 0), length);
}

TEST(Play, SeekLandsOnTheRowThroughTheSoundServer)
{
    // Through the real sound server: after a seek to row R the position is
    // R within a row for the next 50 ms, then runs on, never going back.
    ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 1);
    ASSERT_FALSE(playsSilently()) << "no output device: is the sound server of the tests running?";
    uint32_t stream = createFromFile(fixturePath("tone.mp3"));
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    sleepSeconds(0.5);
    for (double row : {128.0, 400.0, 64.0, 520.5}) {
        ASSERT_EQ(BASS_ChannelSetPosition(stream, bytesOfRow(row), 0), 1);
        Clock::time_point start = Clock::now();
        uint64_t last = 0;
        while (secondsSince(start) < 0.05) {
            uint64_t position = BASS_ChannelGetPosition(stream, 0);
            EXPECT_NEAR(rowOf(position), row, 1.0) << "seek to " << row << ", " << secondsSince(start) << " s on";
            EXPECT_GE(position, last);
            last = position;
            sleepSeconds(0.002);
        }
        // Held until the device plays the new frames (its latency), then on
        // by a few rows, never ahead of the wall clock. (Its pace is
        // KeepsWallClockPace's to measure: a busy machine makes the sound
        // drop out, and the position rightly loses that time; at load 60 it
        // moved 2.6 rows in the 9.3 of a second.)
        while (secondsSince(start) < 1.0 || (rowOf(last) - row < 3.0 && secondsSince(start) < 20.0)) {
            uint64_t position = BASS_ChannelGetPosition(stream, 0);
            EXPECT_GE(position, last) << "seek to " << row;
            last = position;
            sleepSeconds(0.003);
        }
        double moved = rowOf(last) - row;
        double elapsed = secondsSince(start) * ROWS_PER_SECOND;
        EXPECT_LE(moved, elapsed + 0.1) << "seek to " << row;
        EXPECT_GE(moved, 3.0) << "seek to " << row << ": the position stands still";
    }
    EXPECT_EQ(BASS_Free(), 1);
}

TEST(Play, FreeClosesTheDeviceAndHoldsThePosition)
{
    // Through the real sound server, as a tool ends: the device is closed
    // while the stream plays (under Wine a process that ends with it open
    // sometimes faults on the way out), the position holds from then on and
    // the library plays nothing again.
    ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 1);
    ASSERT_FALSE(playsSilently()) << "no output device: is the sound server of the tests running?";
    uint32_t stream = createFromFile(fixturePath("tone.mp3"));
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    // Playing, as the position says (a busy machine may take a while to
    // start the sound), then closed.
    Clock::time_point start = Clock::now();
    while (BASS_ChannelGetPosition(stream, 0) == 0 && secondsSince(start) < 20.0)
        sleepSeconds(0.01);
    ASSERT_EQ(BASS_Free(), 1);
    uint64_t held = BASS_ChannelGetPosition(stream, 0);
    EXPECT_GT(held, 0u);
    sleepSeconds(0.3);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, 0), held);
    EXPECT_EQ(BASS_Free(), 0) << "freed already";
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0) << "one output a process";
    EXPECT_EQ(BASS_ChannelPlay(stream, 1), 1) << "the stream still answers";
    sleepSeconds(0.2);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, 0), 0u) << "but nothing plays it";
}

TEST(Play, LongFileInBoundedMemory)
{
    // Ten minutes made by repeating the audio frames of the 20-second tone
    // (no info frame, so the length is an estimate until the end). The
    // library holds a few seconds of decoded sound, wherever it plays.
    std::vector<uint8_t> tone = readBytes(fixturePath("tone.mp3"));
    Mp3Info info;
    ASSERT_TRUE(readMp3Info(tone.data(), tone.size(), &info));
    std::string path = std::string(LONG_FILE_DIR) + "/long_tone.mp3";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 30; ++i)
            out.write(reinterpret_cast<const char*>(tone.data() + info.audioStart),
                      std::streamsize(info.audioEnd - info.audioStart));
    }
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), 1);
    uint32_t stream = createFromFile(path);
    ASSERT_NE(stream, 0u);
    EXPECT_LE(heldFrames(), RING_FRAMES);
    double seconds = double(BASS_ChannelGetLength(stream, 0)) / BYTES_PER_SECOND;
    EXPECT_NEAR(seconds, 600, 600 * 0.02) << "estimated from the size and bit rate";

    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    for (double at : {0.0, 300.0, 590.0, 10.0}) {
        uint64_t target = uint64_t(at * 44100) * 4;
        ASSERT_EQ(BASS_ChannelSetPosition(stream, target, 0), 1);
        // The decoder thread gets there soon; on a busy machine (or under the
        // sanitizers) it may take a while.
        Clock::time_point start = Clock::now();
        while ((BASS_ChannelGetPosition(stream, 0) == target || heldFrames() < 44100) && secondsSince(start) < 10)
            sleepSeconds(0.01);
        EXPECT_GT(BASS_ChannelGetPosition(stream, 0), target) << "plays on from " << at;
        EXPECT_GE(heldFrames(), 44100) << "a second or more decoded ahead at " << at;
        sleepSeconds(0.3);
        EXPECT_LE(heldFrames(), RING_FRAMES) << "at " << at;
    }
    std::remove(path.c_str());
}

TEST(Play, KeepsWallClockPace)
{
    ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 1);
    ASSERT_FALSE(playsSilently()) << "no output device: is the sound server of the tests running?";
    uint32_t stream = createFromFile(fixturePath("tone.mp3"));
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    sleepSeconds(0.5); // past the device's first fill

    // Over 5 s the position advances as the wall clock does, within 1%, and
    // never goes back, queried every few milliseconds. A sound that drops out
    // (the machine too busy to feed the device in time) loses time for real
    // and the clock rightly with it; a clock at a wrong rate misses every
    // time. So up to three spans of 5 s are measured, and one must pass.
    double ratio = 0;
    for (int attempt = 0; attempt < 3 && std::fabs(ratio - 1.0) > 0.01; ++attempt) {
        Clock::time_point start = Clock::now();
        uint64_t first = BASS_ChannelGetPosition(stream, 0);
        uint64_t last = first;
        int backward = 0;
        while (secondsSince(start) < 5.0) {
            sleepSeconds(0.003);
            uint64_t position = BASS_ChannelGetPosition(stream, 0);
            if (position < last)
                ++backward;
            last = position;
        }
        double wall = secondsSince(start);
        double played = double(last - first) / BYTES_PER_SECOND;
        ratio = played / wall;
        EXPECT_EQ(backward, 0);
        std::printf("%.4f s played in %.4f s: %.4f\n", played, wall, ratio);
    }
    EXPECT_NEAR(ratio, 1.0, 0.01);
    EXPECT_EQ(BASS_Free(), 1);
}

TEST(Play, DiskDriverGetsDecodedSamples)
{
    // SDL's disk driver writes what the library hands to the device into a
    // file: leading silence (the device runs from initialisation on), then
    // exactly the decoded samples, then silence again.
    const char* output = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(output);
    std::remove(output);
    ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 1);
    ASSERT_FALSE(playsSilently());

    std::vector<uint8_t> bytes = readBytes(fixturePath("onset.mp3"));
    Pcm decoded = {{}, 0};
    ASSERT_TRUE(decodeMp3(bytes.data(), bytes.size(), "onset.mp3", &decoded));
    const int16_t* expected = decoded.samples.data();
    uint32_t stream = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(stream, 0u);
    sleepSeconds(0.1);
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    uint64_t endBytes = uint64_t(decoded.frames) * 4;
    ASSERT_EQ(waitForEnd(stream, endBytes), endBytes);
    sleepSeconds(0.2); // a few more buffers of silence reach the file

    std::vector<int16_t> written = readSamples(output);
    int64_t writtenFrames = int64_t(written.size()) / 2;
    int64_t start = -1;
    for (int64_t at = 0; at + decoded.frames <= writtenFrames && start < 0; ++at) {
        if (std::memcmp(written.data() + at * 2, expected, size_t(decoded.frames) * 4) == 0)
            start = at;
    }
    ASSERT_GE(start, 0) << "the decoded samples, unchanged, somewhere in the output";
    ASSERT_GE(writtenFrames, start + decoded.frames + 1024) << "and silence after them";
    EXPECT_GT(start, 0) << "silence before the stream";
    for (int64_t i = 0; i < start * 2; ++i)
        ASSERT_EQ(written[i], 0) << "sample " << i;
    for (int64_t i = (start + decoded.frames) * 2; i < writtenFrames * 2; ++i)
        ASSERT_EQ(written[i], 0) << "sample " << i;
}
