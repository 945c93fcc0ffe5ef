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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    for (int i = 0; i < SONG_SECTION_COUNT; i++) {
        EXPECT_EQ(SONG_SECTIONS[i].firstBar, bar) << SONG_SECTIONS[i].name;
        EXPECT_GT(SONG_SECTIONS[i].bars, 0) << SONG_SECTIONS[i].name;
        bar += SONG_SECTIONS[i].bars;
    }
    EXPECT_EQ(bar, SONG_BARS);
    EXPECT_EQ(SONG_SECTIONS[SONG_SECTION_COUNT - 1].firstBar, FINAL_HIT_BAR);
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
    for (int i = 0; i < SONG_SECTION_COUNT; i++) {
        const SongSection& s = SONG_SECTIONS[i];
        if (s.full) {
            double db = rmsDb(frameAtBar(s.firstBar), frameAtBar(s.firstBar + s.bars));
            EXPECT_GT(db, -18.0) << s.name;
            EXPECT_LT(db, -8.0) << s.name;
            quietestFull = std::min(quietestFull, db);
        }
    }
    for (int i = 0; i < SONG_SECTION_COUNT; i++) {
        const SongSection& s = SONG_SECTIONS[i];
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
    for (int i = 1; i < SONG_SECTION_COUNT; i++) {
        if (SONG_SECTIONS[i].full && !SONG_SECTIONS[i - 1].full) {
            cases.push_back({SONG_SECTIONS[i].name, double(SONG_SECTIONS[i].firstBar), 1.0});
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

namespace {

// The mix's mono sum through two one-pole low-passes at 250 Hz: the band of
// the kick's body, where a hat, a clap or the lead's attack does not reach.
std::vector<double> lowBand()
{
    const std::vector<int16_t>& s = song().samples;
    const double a = 1.0 - std::exp(-2.0 * 3.14159265358979 * 250.0 / 44100.0);
    std::vector<double> out(static_cast<size_t>(frames()));
    double z1 = 0.0, z2 = 0.0;
    for (size_t i = 0; i < out.size(); i++) {
        z1 += a * (0.5 * (double(s[2 * i]) + s[2 * i + 1]) - z1);
        z2 += a * (z1 - z2);
        out[i] = z2;
    }
    return out;
}

double peakOf(const std::vector<double>& x, int64_t from, int64_t to)
{
    double peak = 0.0;
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, int64_t(x.size())); i++) {
        peak = std::max(peak, std::fabs(x[size_t(i)]));
    }
    return peak;
}

} // namespace

TEST(Song, KickLandsOnEveryBeatOfTheFullSections)
{
    const std::vector<double> low = lowBand();
    int beats = 0;
    int onBeat = 0;
    for (int i = 0; i < SONG_SECTION_COUNT; i++) {
        const SongSection& s = SONG_SECTIONS[i];
        if (!s.full) {
            continue;
        }
        for (int b = 0; b < s.bars * 4; b++) {
            int64_t beat = frameAt(double(s.firstBar) * ROWS_PER_BAR + b * ROWS_PER_BEAT);
            beats++;
            // The kick's attack: in its band the 15 ms after the beat peak
            // well above the 15 ms before it.
            if (peakOf(low, beat, beat + 660) > 1.5 * peakOf(low, beat - 660, beat)) {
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

// ---- the score -------------------------------------------------------------
// What the timeline is cut to and what a listener follows, read from the
// note events themselves.

namespace {

bool isDrum(Instrument i)
{
    return i == KICK || i == SNARE || i == CLAP || i == HAT_CLOSED || i == HAT_OPEN || i == CRASH;
}

std::vector<int> fullBars()
{
    std::vector<int> bars;
    for (const SongSection& s : SONG_SECTIONS) {
        for (int b = s.firstBar; s.full && b < s.firstBar + s.bars; b++) {
            bars.push_back(b);
        }
    }
    return bars;
}

// One bar of drums as text: per drum, sixteen steps of '-' or a velocity digit.
std::string drumBar(const std::vector<NoteEvent>& score, int bar)
{
    std::string text(6 * 16, '-');
    for (const NoteEvent& e : score) {
        int step = int(e.row) / ROWS_PER_STEP - bar * 16;
        if (isDrum(e.instrument) && step >= 0 && step < 16) {
            int drum = e.instrument == CRASH ? 5 : int(e.instrument) - int(KICK);
            text[size_t(drum * 16 + step)] = char('0' + int(e.velocity * 9.0 + 0.5));
        }
    }
    return text;
}

} // namespace

TEST(Score, HitsOnTheRowsTheTimelineIsCutTo)
{
    const std::vector<NoteEvent> score = composeSong();
    auto startsAt = [&](Instrument instrument, double row) {
        for (const NoteEvent& e : score) {
            if (e.instrument == instrument && e.row == row) {
                return true;
            }
        }
        return false;
    };
    struct Case {
        Instrument instrument;
        std::vector<double> rows;
    };
    const Case cases[] = {
        {CRASH, {1024, 1536, 2048, 2560, 3072, 3584, 3840, 4096, 4352}},
        {SNARE, {1524, 1528, 1532, 2020, 2028, 2032, 2036, 2040, 2044, 3060, 3064, 3068,
                 3556, 3564, 3568, 3572, 3576, 3580, 4068, 4076, 4080, 4084, 4088, 4092,
                 896, 2432}},
        {KICK, {768, 1024, 2304, 2432, 2560, 3584, 4096, 4352}},
        {ARP, {256}},
        {BASS, {512}},
        {HAT_CLOSED, {520}}, // on the first off-beat
        {RISER, {896, 2432, 4288}},
    };
    for (const Case& c : cases) {
        for (double row : c.rows) {
            EXPECT_TRUE(startsAt(c.instrument, row)) << "instrument " << c.instrument << " at row " << row;
        }
    }
    // Nothing starts in the gaps before the drops and the final hit, and
    // nothing after it.
    for (const NoteEvent& e : score) {
        bool inGap = (e.row >= 1008 && e.row < 1024) || (e.row >= 2544 && e.row < 2560)
            || (e.row >= 4344 && e.row < 4352) || e.row > 4352;
        EXPECT_FALSE(inGap) << "instrument " << e.instrument << " starts at row " << e.row;
    }
    // The last sound is over before row 4592.
    EXPECT_EQ(peakAbs(frameAt(4592), frames()), 0);
}

TEST(Score, DrumsVaryFromBarToBarWithAFillIntoEveryPhrase)
{
    const std::vector<NoteEvent> score = composeSong();
    std::vector<int> bars = fullBars();
    std::vector<std::string> seen;
    std::vector<int> uses;
    for (int bar : bars) {
        std::string pattern = drumBar(score, bar);
        size_t i = 0;
        while (i < seen.size() && seen[i] != pattern) {
            i++;
        }
        if (i == seen.size()) {
            seen.push_back(pattern);
            uses.push_back(0);
        }
        uses[i]++;
    }
    int most = *std::max_element(uses.begin(), uses.end());
    std::printf("%zu distinct drum bars in %zu full bars; the commonest plays %d times\n",
                seen.size(), bars.size(), most);
    EXPECT_GE(seen.size(), 12u);
    EXPECT_LE(most, int(bars.size()) / 4) << "one bar of drums carries the sections";

    // Into every eight-bar phrase of the drums' sections: a fill or a roll in
    // the last two beats before it (before the gap, at a drop), more snares
    // than a backbeat and a ghost note.
    for (int phrase : {16, 24, 32, 40, 48, 56, 64}) {
        int snares = 0;
        for (const NoteEvent& e : score) {
            if (e.instrument == SNARE && e.row >= phrase * ROWS_PER_BAR - 2 * ROWS_PER_BEAT
                && e.row < phrase * ROWS_PER_BAR) {
                snares++;
            }
        }
        EXPECT_GE(snares, 4) << "no fill into bar " << phrase;
    }
}

// The lead as a tune: notes off the chord (passing tones, suspensions) for a
// fair share of its time, and phrases that do not all repeat; the arpeggio's
// figure changes between the full sections.
TEST(Score, LeadIsATuneAndTheArpeggioChangesWithTheSections)
{
    const std::vector<NoteEvent> score = composeSong();
    // The chord is what the pads hold where the note starts.
    auto chordHas = [&](double row, int pitchClass) {
        for (const NoteEvent& e : score) {
            if (e.instrument == PAD && e.row <= row && row < e.row + e.rows
                && int(e.note) % 12 == pitchClass) {
                return true;
            }
        }
        return false;
    };
    double off = 0.0, total = 0.0;
    std::vector<std::string> phrases;
    for (const SongSection& s : SONG_SECTIONS) {
        if (!s.full) {
            continue;
        }
        for (int first = s.firstBar; first < s.firstBar + s.bars; first += 4) {
            std::string phrase;
            for (const NoteEvent& e : score) {
                if (e.instrument == LEAD && e.layer == 0 && e.row >= first * ROWS_PER_BAR
                    && e.row < (first + 4) * ROWS_PER_BAR) {
                    phrase += std::to_string(int(e.row) - first * ROWS_PER_BAR) + ":"
                        + std::to_string(int(e.note)) + " ";
                    total += e.rows;
                    off += chordHas(e.row, int(e.note) % 12) ? 0.0 : e.rows;
                }
            }
            phrases.push_back(phrase);
        }
    }
    std::vector<std::string> distinct = phrases;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::printf("lead: %.0f%% of its time off the chord; %zu distinct 4-bar phrases of %zu\n",
                100.0 * off / total, distinct.size(), phrases.size());
    EXPECT_GE(off / total, 0.2);
    EXPECT_GE(distinct.size() * 10, phrases.size() * 7);

    // The arpeggio's figure in a section's first bar: steps and intervals
    // from its lowest note.
    auto figure = [&](int bar) {
        std::vector<std::pair<int, int>> notes;
        for (const NoteEvent& e : score) {
            if (e.instrument == ARP && e.row >= bar * ROWS_PER_BAR && e.row < (bar + 1) * ROWS_PER_BAR) {
                notes.push_back({int(e.row) - bar * ROWS_PER_BAR, int(e.note)});
            }
        }
        int lowest = 127;
        for (auto& n : notes) {
            lowest = std::min(lowest, n.second);
        }
        std::string text;
        for (auto& n : notes) {
            text += std::to_string(n.first) + ":" + std::to_string(n.second - lowest) + " ";
        }
        return text;
    };
    std::vector<std::string> figures;
    for (const SongSection& s : SONG_SECTIONS) {
        if (s.full) {
            figures.push_back(figure(s.firstBar));
        }
    }
    for (size_t i = 0; i < figures.size(); i++) {
        for (size_t j = i + 1; j < figures.size(); j++) {
            EXPECT_NE(figures[i], figures[j]) << "full sections " << i << " and " << j;
        }
    }
}
