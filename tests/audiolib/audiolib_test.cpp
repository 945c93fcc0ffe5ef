// The MP3 parser, the decoder of this platform and the play clock.
#include "audio_fixtures.h"
#include "decoder.h"
#include "mp3_info.h"
#include "play_clock.h"
#include "resampler.h"
#include "stream_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct Decoded {
    bool ok;
    std::vector<int16_t> samples;
    int64_t frames;
};

Decoded decode(const std::vector<uint8_t>& bytes)
{
    Pcm pcm = {{}, -1};
    bool ok = decodeMp3(bytes.data(), bytes.size(), "test", &pcm);
    EXPECT_EQ(pcm.samples.size(), size_t(ok ? pcm.frames * 2 : 0));
    return {ok, std::move(pcm.samples), pcm.frames};
}

// The largest difference between two runs of samples, in 16-bit steps.
int largestDifference(const int16_t* a, const int16_t* b, int64_t count)
{
    int largest = 0;
    for (int64_t i = 0; i < count; ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// An ID3v2 tag of `body` bytes whose contents look like frame syncs.
std::vector<uint8_t> id3v2Tag(size_t body)
{
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0, uint8_t(body >> 21 & 0x7f), uint8_t(body >> 14 & 0x7f),
                                uint8_t(body >> 7 & 0x7f), uint8_t(body & 0x7f)};
    for (size_t i = 0; i < body; ++i)
        tag.push_back(i % 2 ? 0xfb : 0xff);
    return tag;
}

} // namespace

TEST(Mp3FrameBytes, HeadersOfEachKind)
{
    struct Case {
        uint32_t header;
        int bytes;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {0xfffb9064, 417, 2, 44100}, // 128 kbit/s, joint stereo
        {0xfffb9264, 418, 2, 44100}, // the same with the padding byte
        {0xfffb90c4, 417, 1, 44100}, // mono
        {0xfffb9464, 384, 2, 48000},
        {0xfffb9864, 576, 2, 32000},
        {0xfffbe064, 1044, 2, 44100}, // 320 kbit/s
        {0xfff39064, 261, 2, 22050},  // MPEG-2, 80 kbit/s
        {0xfff348c4, 144, 1, 16000},  // MPEG-2 mono, 32 kbit/s
        {0xffe39064, 522, 2, 11025},  // MPEG-2.5, 80 kbit/s
        {0xffe31864, 72, 2, 8000},    // MPEG-2.5, 8 kbit/s
        {0xffeb9064, 0, 0, 0},        // the reserved version
        {0xfffd9064, 0, 0, 0},        // Layer II
        {0xfffb0064, 0, 0, 0},        // free bitrate
        {0xfffbf064, 0, 0, 0},        // bad bitrate
        {0xfffb9c64, 0, 0, 0},        // reserved rate
        {0x7ffb9064, 0, 0, 0},        // no sync
    };
    for (const Case& c : cases) {
        int channels = 0, rate = 0, bitrate = 0;
        EXPECT_EQ(mp3FrameBytes(c.header, &channels, &rate, &bitrate), c.bytes) << std::hex << c.header;
        if (c.bytes) {
            EXPECT_EQ(channels, c.channels) << std::hex << c.header;
            EXPECT_EQ(rate, c.rate) << std::hex << c.header;
        }
    }
}

TEST(ReadMp3Info, EncoderInfoFrame)
{
    std::vector<uint8_t> bytes = readBytes(fixturePath("onset.mp3"));
    Mp3Info info;
    ASSERT_TRUE(readMp3Info(bytes.data(), bytes.size(), &info));
    EXPECT_TRUE(info.hasInfoFrame);
    EXPECT_EQ(info.audioStart, 417u); // the info frame is a 128 kbit/s frame without padding
    EXPECT_EQ(info.audioEnd, bytes.size());
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.bitrate, 128000);
    EXPECT_TRUE(info.gapless);
    EXPECT_EQ(info.encoderDelay, 576); // lame's delay at 44.1 kHz
    // The announced frames hold exactly the source samples plus delay and padding.
    int64_t sourceFrames = int64_t(readBytes(fixturePath("onset.raw")).size()) / 4;
    EXPECT_EQ(info.frameCount * info.samplesPerFrame - info.encoderDelay - info.padding, sourceFrames);

    // A frame count larger than the file could hold is no count at all.
    std::vector<uint8_t> boasting = bytes;
    std::fill(boasting.begin() + 44, boasting.begin() + 48, 0xff);
    ASSERT_TRUE(readMp3Info(boasting.data(), boasting.size(), &info));
    EXPECT_EQ(info.frameCount, 0);
    EXPECT_TRUE(info.gapless);
}

TEST(ReadMp3Info, TagsAroundTheAudioAndNoInfoFrame)
{
    std::vector<uint8_t> plain = readBytes(fixturePath("onset_untagged.mp3"));
    Mp3Info info;
    ASSERT_TRUE(readMp3Info(plain.data(), plain.size(), &info));
    EXPECT_FALSE(info.hasInfoFrame);
    EXPECT_FALSE(info.gapless);
    EXPECT_EQ(info.audioStart, 0u);

    // An ID3v2 tag full of false syncs before, an ID3v1 tag after.
    std::vector<uint8_t> tagged = id3v2Tag(300);
    tagged.insert(tagged.end(), plain.begin(), plain.end());
    std::vector<uint8_t> id3v1(128, ' ');
    id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
    tagged.insert(tagged.end(), id3v1.begin(), id3v1.end());
    ASSERT_TRUE(readMp3Info(tagged.data(), tagged.size(), &info));
    EXPECT_EQ(info.audioStart, 310u);
    EXPECT_EQ(info.audioEnd, tagged.size() - 128);
}

TEST(GaplessTrim, DelayAndPadding)
{
    Mp3Info tagged = {};
    tagged.samplesPerFrame = 1152;
    tagged.gapless = true;
    tagged.encoderDelay = 576;
    tagged.padding = 1000;
    tagged.frameCount = 10;
    Mp3Info counted = tagged;
    counted.frameCount = 0;
    Mp3Info untagged = {};
    untagged.samplesPerFrame = 1152;
    Mp3Info half = tagged; // MPEG-2: frames of 576 samples
    half.samplesPerFrame = 576;
    struct Case {
        const char* what;
        const Mp3Info* info;
        int64_t decoded;
        int64_t skip, keep;
    };
    const Case cases[] = {
        {"announced length", &tagged, 11520, 576 + 529, 11520 - 576 - 1000},
        {"announced length, decoder gave less", &tagged, 9000, 576 + 529, 11520 - 576 - 1000},
        {"length from whole decoded frames", &counted, 11520, 576 + 529, 11520 - 576 - 1000},
        {"length from a partial last frame", &counted, 11000, 576 + 529, 11520 - 576 - 1000},
        {"no delay information", &untagged, 11520, 0, 11520},
        {"MPEG-2 frames", &half, 5760, 576 + 529, 5760 - 576 - 1000},
    };
    for (const Case& c : cases) {
        GaplessTrim trim = gaplessTrim(*c.info, c.decoded);
        EXPECT_EQ(trim.skip, c.skip) << c.what;
        EXPECT_EQ(trim.keep, c.keep) << c.what;
    }
    Mp3Info tiny = tagged;
    tiny.frameCount = 1; // less than delay plus padding
    EXPECT_EQ(gaplessTrim(tiny, 1152).keep, 0);
}

TEST(DecodeMp3, GaplessFirstSampleAndLength)
{
    // The decoded tone starts on the source's frame and lasts as long: the
    // encoder's delay and padding and the decoder's delay are all gone.
    std::vector<int16_t> source = readSamples(fixturePath("onset.raw"));
    int64_t sourceFrames = int64_t(source.size()) / 2;
    int64_t sourceOnset = firstLoudFrame(source.data(), sourceFrames, 2);
    ASSERT_GT(sourceOnset, ONSET_FRAME);
    ASSERT_LE(sourceOnset, ONSET_FRAME + 5);

    struct Case {
        const char* file;
        int64_t onsetShift; // where the decoded tone starts, relative to the source
        int64_t extraFrames;
    };
    const Case cases[] = {
        {"onset.mp3", 0, 0},
        {"onset_mono.mp3", 0, 0},
        // Without an info frame nothing can be trimmed: the 576 frames of
        // encoder delay and 529 of decoder delay stay in front.
        {"onset_untagged.mp3", 576 + 529, -1},
    };
    for (const Case& c : cases) {
        Decoded decoded = decode(readBytes(fixturePath(c.file)));
        ASSERT_TRUE(decoded.ok) << c.file;
        if (c.extraFrames >= 0)
            EXPECT_EQ(decoded.frames, sourceFrames + c.extraFrames) << c.file;
        else
            EXPECT_EQ(decoded.frames % MAX_SAMPLES_PER_FRAME, 0) << c.file << ": whole frames";
        // A sample or two of tolerance: the codec changes the waveform a little.
        int64_t onset = firstLoudFrame(decoded.samples.data(), decoded.frames, 2);
        EXPECT_NEAR(double(onset), double(sourceOnset + c.onsetShift), 2.0) << c.file;
        // Both channels carry the tone, also when the file has only one.
        int64_t mid = sourceOnset + c.onsetShift + 5000;
        EXPECT_NEAR(decoded.samples[mid * 2], decoded.samples[mid * 2 + 1], 64) << c.file;
        EXPECT_NEAR(decoded.samples[mid * 2], source[(mid - c.onsetShift) * 2], 1024) << c.file;
    }
}

TEST(DecodeMp3, RefusesWhatItCannotPlay)
{
    // None of these is a Layer III stream.
    std::vector<uint8_t> onset = readBytes(fixturePath("onset.mp3"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool layoutRead;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"text", {'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'}, false},
        {"not an MP3", std::vector<uint8_t>(5000, 0x55), false},
        {"a lone sync", {0xff, 0xfb, 0x90, 0x64, 0, 0, 0}, false},
        {"an ID3v2 tag and nothing else", id3v2Tag(64), false},
        {"an ID3v2 tag claiming more than the file", {'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f, 0xff, 0xfb},
         false},
        {"the info frame alone", std::vector<uint8_t>(onset.begin(), onset.begin() + 417), false},
    };
    for (const Case& c : cases) {
        Mp3Info info = {};
        info.channels = 99;
        EXPECT_EQ(readMp3Info(c.bytes.data(), c.bytes.size(), &info), c.layoutRead) << c.what;
        if (!c.layoutRead) {
            EXPECT_EQ(info.channels, 99) << c.what << ": untouched on failure";
        }
        Pcm pcm = {{}, -7};
        EXPECT_FALSE(decodeMp3(c.bytes.data(), c.bytes.size(), c.what, &pcm)) << c.what;
        EXPECT_EQ(pcm.frames, -7) << c.what << ": untouched on failure";
    }
}

TEST(DecodeMp3, DamagedFilesKeepTheirLength)
{
    // Garbage over a few frames in the middle: the decoder resynchronises,
    // the tone keeps its start. A file cut short plays its announced length,
    // the missing end as silence, so a show timed by it runs to its end. A
    // frame count beyond belief is ignored (and sizes nothing).
    std::vector<uint8_t> source = readBytes(fixturePath("onset.mp3"));
    std::vector<int16_t> sourceSamples = readSamples(fixturePath("onset.raw"));
    int64_t sourceFrames = int64_t(sourceSamples.size()) / 2;
    std::vector<uint8_t> damaged = source;
    for (size_t i = 417 * 30; i < 417 * 32; ++i)
        damaged[i] = uint8_t(i * 7);
    std::vector<uint8_t> cut(source.begin(), source.begin() + 417 * 30);
    std::vector<uint8_t> boasting = source; // claims 4 billion frames
    std::fill(boasting.begin() + 44, boasting.begin() + 48, 0xff);
    for (const std::vector<uint8_t>* bytes : {&damaged, &cut, &boasting}) {
        Decoded decoded = decode(*bytes);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.frames, sourceFrames);
        EXPECT_EQ(firstLoudFrame(decoded.samples.data(), decoded.frames, 2),
                  firstLoudFrame(sourceSamples.data(), sourceFrames, 2));
    }
}

TEST(DecodeMp3, AnyRateAndVersionBecomes44100)
{
    // The tone starts 10,000 frames into each source, whatever its rate: at
    // 44,100 Hz that is 10,000 * 44,100 / rate, and the length converts the
    // same way, so rows counted from the position stay exact.
    struct Case {
        const char* file;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"onset_48k", 48000, 2},      {"onset_32k", 32000, 2}, {"onset_22k", 22050, 2},
        {"onset_16k_mono", 16000, 1}, {"onset_11k", 11025, 2}, {"onset_8k", 8000, 1},
    };
    for (const Case& c : cases) {
        std::string name = std::string(c.file) + ".mp3";
        std::vector<int16_t> source = readSamples(fixturePath(std::string(c.file) + ".raw"));
        int64_t sourceFrames = int64_t(source.size()) / c.channels;
        int64_t sourceOnset = firstLoudFrame(source.data(), sourceFrames, c.channels);
        Decoded decoded = decode(readBytes(fixturePath(name)));
        ASSERT_TRUE(decoded.ok) << name;
        EXPECT_EQ(decoded.frames, resampledLength(c.rate, sourceFrames)) << name;
        double expectedOnset = double(sourceOnset) * 44100 / c.rate;
        int64_t onset = firstLoudFrame(decoded.samples.data(), decoded.frames, 2);
        // The codec and the filter blur an edge over a few source samples.
        EXPECT_NEAR(double(onset), expectedOnset, 3.0 * 44100 / c.rate + 2) << name;
        // Half of full scale, in both channels, through the middle of the tone.
        int16_t peak = 0;
        int64_t mid = int64_t(expectedOnset) + 20000;
        for (int64_t i = mid; i < mid + 2000; ++i) {
            peak = std::max<int16_t>(peak, decoded.samples[size_t(i * 2)]);
            EXPECT_NEAR(decoded.samples[size_t(i * 2)], decoded.samples[size_t(i * 2 + 1)], 600) << name << " " << i;
        }
        EXPECT_NEAR(peak, 16384, 16384 * 0.12) << name;
    }
}

TEST(StreamDecoder, SameSamplesInPiecesAndAfterSeeks)
{
    // Read in odd pieces, or from any frame after a seek (forward, back, into
    // a frame, to the end), the stream gives the whole decode's samples (bit
    // for bit where the decoder is deterministic): the decoder runs up to a
    // seek's target from earlier frames, and the rate conversion computes
    // each frame from fixed source frames. A frame out of place would differ
    // by thousands of steps.
    const char* files[] = {"onset.mp3", "onset_mono.mp3", "onset_untagged.mp3", "onset_48k.mp3",
                           "onset_22k.mp3", "onset_8k.mp3"};
    for (const char* file : files) {
        std::vector<uint8_t> bytes = readBytes(fixturePath(file));
        Decoded whole = decode(bytes);
        ASSERT_TRUE(whole.ok) << file;
        StreamDecoder* stream = openMemoryStream(bytes.data(), bytes.size(), file, false);
        ASSERT_TRUE(stream) << file;
        std::vector<int16_t> pieces;
        const int64_t sizes[] = {1, 7, 1000, 4096, 333};
        std::vector<int16_t> block(4096 * 2);
        for (int k = 0;; ++k) {
            int64_t got = readStream(stream, block.data(), sizes[k % 5]);
            if (got == 0)
                break;
            pieces.insert(pieces.end(), block.begin(), block.begin() + got * 2);
        }
        ASSERT_EQ(pieces.size(), whole.samples.size()) << file;
        EXPECT_LE(largestDifference(pieces.data(), whole.samples.data(), int64_t(pieces.size())), DECODER_ROUNDING)
            << file;

        const int64_t targets[] = {whole.frames / 2, 0,   1152 * 5 + 3, whole.frames - 10, whole.frames,
                                   100,              30000, 29000,       whole.frames + 5000};
        for (int64_t target : targets) {
            seekStream(stream, target);
            int64_t from = std::min(target, whole.frames);
            int64_t want = std::min<int64_t>(3000, whole.frames - from);
            int64_t got = readStream(stream, block.data(), 3000);
            ASSERT_EQ(got, want) << file << " from " << target;
            EXPECT_LE(largestDifference(block.data(), &whole.samples[size_t(from * 2)], got * 2), DECODER_ROUNDING)
                << file << " from " << target;
        }
        closeStream(stream);
    }
}

TEST(StreamDecoder, LengthExactFromTheTagOrOnceAtTheEnd)
{
    struct Case {
        const char* file;
        bool exactAtOnce;
    };
    for (Case c : {Case{"onset.mp3", true}, Case{"onset_untagged.mp3", false}}) {
        std::vector<uint8_t> bytes = readBytes(fixturePath(c.file));
        Decoded whole = decode(bytes);
        StreamDecoder* stream = openMemoryStream(bytes.data(), bytes.size(), c.file, false);
        ASSERT_TRUE(stream);
        bool exact = false;
        int64_t length = streamLength(stream, &exact);
        EXPECT_EQ(exact, c.exactAtOnce) << c.file;
        // The estimate: bytes at the bit rate; a frame or two off.
        EXPECT_NEAR(double(length), double(whole.frames), exact ? 0.0 : 0.02 * whole.frames) << c.file;
        std::vector<int16_t> block(8192 * 2);
        while (readStream(stream, block.data(), 8192) > 0) {
        }
        EXPECT_EQ(streamLength(stream, &exact), whole.frames) << c.file;
        EXPECT_TRUE(exact) << c.file;
        closeStream(stream);
    }
}

TEST(StreamDecoder, BrokenPartWayPlaysWhatDecodedThenSilence)
{
    // Past frame 30 the file is noise: what came before plays unchanged, the
    // stream keeps its announced length, and nothing breaks on the way.
    std::vector<uint8_t> source = readBytes(fixturePath("onset.mp3"));
    Decoded whole = decode(source);
    std::vector<uint8_t> broken = source;
    uint32_t noise = 12345;
    for (size_t i = 417 * 30; i < broken.size(); ++i) {
        noise = noise * 1103515245 + 12345;
        broken[i] = uint8_t(noise >> 16);
    }
    Decoded decoded = decode(broken);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames, whole.frames);
    // The sound before the noise plays unchanged, up to what the decoder
    // held when it gave up: libmpg123 passes over the noise frame by frame,
    // the Windows decoder drops the block of input it was converting (8 KB,
    // the file's read size; 19 frames here).
    int64_t intact = 1152 * 27 - 576 - 529; // frames made from the intact frames alone
    int64_t firstBlock = 1152 * (8192 / 417) - 576 - 529;
    int64_t same = 0;
    while (same < intact
           && largestDifference(&decoded.samples[size_t(same * 2)], &whole.samples[size_t(same * 2)], 2)
                  <= DECODER_ROUNDING)
        ++same;
    EXPECT_GE(same, firstBlock);
}

TEST(PlayClock, StraightLineThroughLateReports)
{
    // Reports every 1024 frames, each late by its own few milliseconds, the
    // device holding one buffer: the clock is the straight line from the
    // earliest report, untouched by the wobble.
    const int64_t ms = 1000000; // nanoseconds
    const int64_t period = 1024 * 1000000000LL / CLOCK_RATE;
    const int64_t lateness[] = {0, 3 * ms, 1 * ms, 5 * ms, 2 * ms, 4 * ms, 0, 3 * ms};
    const int64_t start = 1000 * ms;
    PlayClock clock = {};
    EXPECT_EQ(clockFrames(&clock, start), 0) << "no report yet";
    for (int k = 0; k < 8; ++k) {
        int64_t reported = start + k * period + lateness[k];
        clockReport(&clock, reported, int64_t(k) * 1024 - 1024, int64_t(k) * 1024 + 1024);
        for (int64_t t = reported; t < start + (k + 1) * period + lateness[(k + 1) % 8]; t += ms) {
            int64_t line = (t - start) * CLOCK_RATE / 1000000000 - 1024;
            ASSERT_NEAR(double(clockFrames(&clock, t)), double(line > 0 ? line : 0), 1.0) << k << " at " << t;
        }
    }
}

TEST(PlayClock, HoldsThroughStallsAndNeverGoesBack)
{
    const int64_t ms = 1000000;
    PlayClock clock = {};
    clockReport(&clock, 100 * ms, 0, 2048);
    EXPECT_EQ(clockFrames(&clock, 110 * ms), 441) << "10 ms on the system clock";
    EXPECT_EQ(clockFrames(&clock, 200 * ms), 2048) << "never past what was handed over";
    EXPECT_EQ(clockFrames(&clock, 150 * ms), 2048) << "an earlier time gives no earlier frame";

    // The device stalled: its next report says frame 1024 is heard only at
    // 300 ms. The clock holds at what it said until the sound catches up.
    clockReport(&clock, 300 * ms, 1024, 3072);
    EXPECT_EQ(clockFrames(&clock, 300 * ms), 2048);
    EXPECT_EQ(clockFrames(&clock, 310 * ms), 2048);
    EXPECT_EQ(clockFrames(&clock, 330 * ms), 1024 + 1323) << "on the new line, 30 ms after its report";

    // A report earlier than the line moves the clock ahead at once.
    clockReport(&clock, 331 * ms, 3000, 4096);
    EXPECT_EQ(clockFrames(&clock, 331 * ms), 3000);
}

TEST(PlayClock, BurstsAndFillingBeforeThePlayMoveOnlyTheLimit)
{
    const int64_t ms = 1000000;
    PlayClock clock = {};
    // Four buffers queued before the device plays: nothing heard, yet.
    for (int64_t handed = 1024; handed <= 4096; handed += 1024)
        clockHandOver(&clock, handed);
    EXPECT_EQ(clockFrames(&clock, 50 * ms), 0);

    // The device returns its first buffer 70 ms later, then two more at once
    // (catching up): the burst says nothing of what is heard.
    clockReport(&clock, 70 * ms, 1024, 5120);
    clockReport(&clock, 70 * ms + 100000, 5120, 6144);
    clockReport(&clock, 70 * ms + 200000, 6144, 7168);
    EXPECT_EQ(clockFrames(&clock, 70 * ms + 300000), 1024 + 13);
    EXPECT_EQ(clockFrames(&clock, 80 * ms), 1024 + 441);
    EXPECT_EQ(clockFrames(&clock, 1000 * ms), 7168) << "the limit did move";
}

TEST(PlayClock, RunsFreeWithoutDevice)
{
    const int64_t second = 1000000000;
    PlayClock clock = {};
    clockRunFree(&clock, 7 * second);
    EXPECT_EQ(clockFrames(&clock, 7 * second), 0);
    EXPECT_EQ(clockFrames(&clock, 8 * second + second / 2), 66150);
    // A hundred hours on, still exact: no overflow in the arithmetic.
    EXPECT_EQ(clockFrames(&clock, 7 * second + 360000 * second), 360000 * CLOCK_RATE);
}

TEST(PlayClock, StopHoldsWhereTheClockStood)
{
    // The output closed at 110 ms: what was handed over and not heard is
    // never heard, so the clock holds at 10 ms of sound, whether it ran on
    // a device's reports or on the system clock, and reports after the
    // close move nothing.
    const int64_t ms = 1000000;
    struct Case {
        const char* name;
        bool device;
    };
    for (const Case& c : {Case{"device", true}, Case{"no device", false}}) {
        PlayClock clock = {};
        if (c.device)
            clockReport(&clock, 100 * ms, 0, 8192);
        else
            clockRunFree(&clock, 100 * ms);
        clockStop(&clock, 110 * ms);
        EXPECT_EQ(clockFrames(&clock, 110 * ms), 441) << c.name;
        EXPECT_EQ(clockFrames(&clock, 500 * ms), 441) << c.name;
        clockReport(&clock, 520 * ms, 4096, 12288);
        EXPECT_EQ(clockFrames(&clock, 600 * ms), 441) << c.name;
    }
}
