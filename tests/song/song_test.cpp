// Checks on the music as the build rendered it (the WAV that lame encodes):
// its length against the plan, its levels, and that the structure the
// visual timeline syncs to (drops, final hit, the beat) is really in the
// sound. Positions are worked out here from 116 beats a minute, not taken
// from the generator, so a slip in its timing shows.
#include "score.h"
#include "song.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double PLAN_SECONDS = SONG_BARS * 4 * 60.0 / 116.0;
constexpr double FULL_SCALE = 32768.0;

const WavAudio& song()
{
    static WavAudio audio;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        if (!readWav(SONG_WAV, audio)) {
            ADD_FAILURE() << "cannot read " << SONG_WAV;
        }
    }
    return audio;
}

int64_t frames()
{
    return int64_t(song().samples.size() / 2);
}

// First frame of a row: 116 beats a minute, 16 rows a beat.
int64_t frameAt(double row)
{
    return int64_t(std::llround(row / (116.0 * 16.0 / 60.0) * 44100.0));
}

int64_t frameAtBar(double bar)
{
    return frameAt(bar * ROWS_PER_BAR);
}

// RMS of frames [from, to) in dBFS; -200 for digital silence.
double rmsDb(int64_t from, int64_t to)
{
    const std::vector<int16_t>& s = song().samples;
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, frames());
    double sum = 0.0;
    for (int64_t i = 2 * from; i < 2 * to; i++) {
        sum += double(s[size_t(i)]) * s[size_t(i)];
    }
    double mean = to > from ? sum / double(2 * (to - from)) : 0.0;
    return mean > 0.0 ? 10.0 * std::log10(mean / (FULL_SCALE * FULL_SCALE)) : -200.0;
}

int peakAbs(int64_t from, int64_t to)
{
    const std::vector<int16_t>& s = song().samples;
    int peak = 0;
    for (int64_t i = 2 * from; i < 2 * to; i++) {
        peak = std::max(peak, std::abs(int(s[size_t(i)])));
    }
    return peak;
}

} // namespace

TEST(Song, LastsTheSeventyTwoBarsOfThePlan)
{
    const WavAudio& a = song();
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.sampleRate, 44100);
    EXPECT_NEAR(double(frames()) / 44100.0, PLAN_SECONDS, 1.0);
    // At the show's own clock rate the last row is bar 72's first, to a frame.
    EXPECT_NEAR(double(frames()), SONG_BARS * ROWS_PER_BAR / double(30.933332f) * 44100.0, 1.0);

    // The section table the timeline follows covers the bars in order.
    int bar = 0;
    for (int i = 0; i < SECTION_COUNT; i++) {
        EXPECT_EQ(SECTIONS[i].firstBar, bar) << SECTIONS[i].name;
        EXPECT_GT(SECTIONS[i].bars, 0) << SECTIONS[i].name;
        bar += SECTIONS[i].bars;
    }
    EXPECT_EQ(bar, SONG_BARS);
    EXPECT_EQ(SECTIONS[SECTION_COUNT - 1].firstBar, FINAL_HIT_BAR);
}

// The samples stay under the limiter's ceiling, which leaves the encoded
// MP3 room for its peaks between samples (the build measures its true peak),
// and the limiter is at work: the loudest moments reach within 2 dB of it.
TEST(Song, StaysUnderItsCeilingAndUsesItsHeadroom)
{
    int peak = peakAbs(0, frames());
    double ceiling = std::pow(10.0, CEILING_DB / 20.0) * 32767.0;
    EXPECT_LT(CEILING_DB, -1.0) << "no room left for the MP3's true peaks";
    EXPECT_LE(peak, int(ceiling) + 1);
    EXPECT_GT(peak, int(std::pow(10.0, (CEILING_DB - 2.0) / 20.0) * 32767.0)) << "the mix came out quiet";
}

TEST(Song, FullSectionsAreLoudAndTheRestQuieter)
{
    double quietestFull = 0.0;
    for (int i = 0; i < SECTION_COUNT; i++) {
        const SongSection& s = SECTIONS[i];
        if (s.full) {
            double db = rmsDb(frameAtBar(s.firstBar), frameAtBar(s.firstBar + s.bars));
            EXPECT_GT(db, -18.0) << s.name;
            EXPECT_LT(db, -8.0) << s.name;
            quietestFull = std::min(quietestFull, db);
        }
    }
    for (int i = 0; i < SECTION_COUNT; i++) {
        const SongSection& s = SECTIONS[i];
        if (!s.full) {
            double db = rmsDb(frameAtBar(s.firstBar), frameAtBar(s.firstBar + s.bars));
            EXPECT_LT(db, quietestFull - 2.0) << s.name;
            EXPECT_GT(db, -40.0) << s.name << " is all but silent";
        }
    }
}

TEST(Song, DropsAndTheFinalHitComeOutOfSilence)
{
    struct Case {
        const char* what;
        double bar;       // the hit
        double gapBeats;  // the hush before it
    };
    std::vector<Case> cases;
    for (int i = 1; i < SECTION_COUNT; i++) {
        if (SECTIONS[i].full && !SECTIONS[i - 1].full) {
            cases.push_back({SECTIONS[i].name, double(SECTIONS[i].firstBar), 1.0});
        }
    }
    cases.push_back({"final hit", double(FINAL_HIT_BAR), 0.5});
    ASSERT_EQ(cases.size(), 3u);
    for (const Case& c : cases) {
        int64_t hit = frameAtBar(c.bar);
        int64_t gap = frameAtBar(c.bar - c.gapBeats / 4.0);
        // The gap keeps only tails (reverb, echoes); skip their first 50 ms.
        double hush = rmsDb(gap + 2205, hit);
        double blow = rmsDb(hit, hit + 22050);
        EXPECT_GT(blow - hush, 12.0) << c.what << ": gap " << hush << " dB, hit " << blow << " dB";
    }
}

TEST(Song, KickLandsOnEveryBeatOfTheFullSections)
{
    int beats = 0;
    int onBeat = 0;
    for (int i = 0; i < SECTION_COUNT; i++) {
        const SongSection& s = SECTIONS[i];
        if (!s.full) {
            continue;
        }
        for (int b = 0; b < s.bars * 4; b++) {
            int64_t beat = frameAt(double(s.firstBar) * ROWS_PER_BAR + b * ROWS_PER_BEAT);
            beats++;
            // The kick's attack: the 15 ms after the beat peak well above the
            // 15 ms before it.
            if (peakAbs(beat, beat + 660) > 1.5 * peakAbs(beat - 660, beat)) {
                onBeat++;
            }
        }
    }
    EXPECT_GT(beats, 0);
    EXPECT_GE(onBeat, beats * 9 / 10) << onBeat << " of " << beats << " beats";
}

TEST(Song, TailAfterTheFinalHitDecaysToSilence)
{
    int64_t hit = frameAtBar(FINAL_HIT_BAR);
    int64_t half = 22050;
    double first = rmsDb(hit, hit + half);
    double previous = first;
    for (int64_t at = hit + 2 * half; at + half <= frames(); at += half) {
        double db = rmsDb(at, at + half);
        EXPECT_LE(db, previous + 0.5) << "at " << double(at) / 44100.0 << " s";
        previous = db;
    }
    EXPECT_LT(rmsDb(hit + 5 * 44100, hit + 6 * 44100), first - 50.0);
    // The last half second is digital silence.
    EXPECT_EQ(peakAbs(frames() - half, frames()), 0);
}
