#include "song.h"

#include "dsp.h"
#include "score.h"
#include "voices.h"

#include <cmath>

namespace {

struct BusSetting {
    double gain;
    double duck;       // how deep the kick pushes it down, 0 … 1
    double echoSend;   // into the ping-pong delay
    double reverbSend;
    double lowCutHz;   // 12 dB/octave high-pass, 0 for none: keeps the low end to kick and bass
};

const BusSetting BUSES[BUS_COUNT] = {
    /* BUS_PAD   */ {0.40, 0.65, 0.0, 0.30, 240.0},
    /* BUS_ARP   */ {0.45, 0.35, 0.35, 0.20, 220.0},
    /* BUS_BASS  */ {0.60, 0.40, 0.0, 0.0, 0.0},
    /* BUS_LEAD  */ {0.60, 0.12, 0.28, 0.22, 180.0},
    /* BUS_BELL  */ {0.55, 0.10, 0.40, 0.45, 300.0},
    /* BUS_KICK  */ {0.62, 0.0, 0.0, 0.02, 0.0},
    /* BUS_DRUMS */ {0.60, 0.0, 0.0, 0.12, 120.0},
    /* BUS_FX    */ {0.35, 0.20, 0.0, 0.35, 150.0},
};

// The kick and the other drums meet in a soft clip before the master: where
// a kick and a snare land together their peaks round off there instead of
// pulling the whole mix down in the limiter.
constexpr double DRUM_CLIP = 0.6;
constexpr double ECHO_RETURN = 0.55;
constexpr double REVERB_RETURN = 0.55;
constexpr double REVERB_DUCK = 0.3;
constexpr double ECHO_INTO_REVERB = 0.25;
// Sets the piece's loudness: about -14 LUFS integrated on the MP3.
constexpr double MASTER_GAIN = 0.58;
// A gentle shelf above 5 kHz (+3 dB) for air.
constexpr double AIR_HZ = 5000.0;
constexpr double AIR_GAIN = 0.41;
constexpr double REVERB_SECONDS = 2.6;
// Everything below 150 Hz is mono: the side signal is high-passed (24 dB an
// octave) from a little above it; above, the side is lifted for width.
constexpr double SIDE_LOW_CUT_HZ = 200.0;
constexpr double SIDE_GAIN = 1.3;
// A dotted eighth: three sixteenths.
constexpr double ECHO_ROWS = 3.0 * ROWS_PER_STEP;
// After the final hit the tail has fallen below hearing; the last of it is
// faded to exact zero so the piece ends in digital silence.
constexpr double TAIL_FADE_START_SECONDS = 7.0;
constexpr double TAIL_FADE_SECONDS = 0.5;

Bus busOf(Instrument i)
{
    switch (i) {
    case PAD: return BUS_PAD;
    case ARP: return BUS_ARP;
    case BASS: return BUS_BASS;
    case LEAD: return BUS_LEAD;
    case BELL: return BUS_BELL;
    case KICK: return BUS_KICK;
    case SNARE:
    case CLAP:
    case HAT_CLOSED:
    case HAT_OPEN:
    case CRASH: return BUS_DRUMS;
    default: return BUS_FX;
    }
}

// Depth of the duck (0 … 1) `samples` after a kick: down in 4 ms, back up
// along an S-curve over a quarter of a second, the pumping of the style.
double duckShape(int64_t samples)
{
    double t = double(samples) / SAMPLE_RATE;
    if (t < 0.004) {
        return t / 0.004;
    }
    double r = (t - 0.004) / 0.24;
    if (r >= 1.0) {
        return 0.0;
    }
    return 1.0 - r * r * (3.0 - 2.0 * r);
}

struct Mixer {
    std::vector<Voice> voices;
    Chorus chorus;
    PingPong echo;
    Reverb reverb;
    Svf lowCut[BUS_COUNT][2];
    OnePole dcBlock[2];
    Svf sideLowCut[2];
    OnePole air[2];
    int64_t lastKick;
    OnePole sub[2][2]; // kick, bass: two poles each, for the levels
    double kickVelocity;
};

void trigger(Mixer& m, const NoteEvent& e, uint32_t seed)
{
    int64_t start = sampleAtRow(e.row);
    int64_t gate = sampleAtRow(e.row + e.rows) - start;
    if (e.slur) {
        for (size_t i = m.voices.size(); i-- > 0;) {
            Voice& v = m.voices[i];
            if (v.instrument == e.instrument && v.layer == e.layer && !v.released) {
                voiceSlur(v, e, gate);
                return;
            }
        }
    }
    if (e.instrument == KICK) {
        m.lastKick = start;
        m.kickVelocity = e.velocity;
    }
    m.voices.emplace_back();
    voiceStart(m.voices.back(), e, start, gate, seed);
}

int sectionAt(int64_t frame)
{
    double bar = double(frame) * ROWS_PER_SECOND / SAMPLE_RATE / ROWS_PER_BAR;
    int s = 0;
    while (s + 1 < SONG_SECTION_COUNT && bar >= SONG_SECTIONS[s + 1].firstBar) {
        s++;
    }
    return s;
}

} // namespace

int64_t sampleAtRow(double row)
{
    return std::llround(row / ROWS_PER_SECOND * SAMPLE_RATE);
}

int64_t songFrames()
{
    return sampleAtRow(double(SONG_BARS) * ROWS_PER_BAR);
}

double hitLevelDb(Instrument drum, double velocity)
{
    NoteEvent e = {0.0, double(ROWS_PER_STEP), drum, 0.0, velocity, -1.0, -1.0, 0, false};
    Voice v;
    voiceStart(v, e, 0, sampleAtRow(e.rows), 1u);
    const BusSetting& set = BUSES[busOf(drum)];
    Svf lowCut[2] = {};
    for (Svf& f : lowCut) {
        svfSet(f, set.lowCutHz, 0.0);
    }
    double controls[CONTROL_COUNT] = {};
    double sum = 0.0;
    const int frames = SAMPLE_RATE / 10;
    for (int n = 0; n < frames; n++) {
        Stereo s = voiceRender(v, controls);
        double l = s.l * set.gain, r = s.r * set.gain;
        if (set.lowCutHz > 0.0) {
            l = svfRun(lowCut[0], l).hp;
            r = svfRun(lowCut[1], r).hp;
        }
        l = DRUM_CLIP * tanhd(l / DRUM_CLIP) * MASTER_GAIN;
        r = DRUM_CLIP * tanhd(r / DRUM_CLIP) * MASTER_GAIN;
        sum += 0.5 * (l * l + r * r);
    }
    return 10.0 * std::log10(sum / frames + 1e-30);
}

std::vector<int16_t> renderSong(MixLevels* levels)
{
    Mixer m{};
    m.lastKick = -SAMPLE_RATE * 60;
    chorusInit(m.chorus, 0.8);
    pingPongInit(m.echo, ECHO_ROWS / ROWS_PER_SECOND * SAMPLE_RATE, 0.45);
    reverbInit(m.reverb, REVERB_SECONDS, 5200.0);
    for (OnePole& f : m.dcBlock) {
        onePoleSet(f, 18.0);
    }
    for (Svf& f : m.sideLowCut) {
        svfSet(f, SIDE_LOW_CUT_HZ, 0.29); // Butterworth
    }
    for (OnePole& f : m.air) {
        onePoleSet(f, AIR_HZ);
    }
    for (auto& pair : m.sub) {
        for (OnePole& f : pair) {
            onePoleSet(f, 60.0);
        }
    }
    for (int b = 0; b < BUS_COUNT; b++) {
        for (Svf& f : m.lowCut[b]) {
            svfSet(f, BUSES[b].lowCutHz, 0.0);
        }
    }
    if (levels) {
        *levels = MixLevels{};
        for (auto& b : levels->bus) {
            b.assign(size_t(SONG_SECTION_COUNT), 0.0);
        }
        levels->master.assign(size_t(SONG_SECTION_COUNT), 0.0);
        levels->masterPeak.assign(size_t(SONG_SECTION_COUNT), 0.0);
        levels->limited.assign(size_t(SONG_SECTION_COUNT), 0.0);
    }

    std::vector<NoteEvent> events = composeSong();
    size_t next = 0;
    int64_t frames = songFrames();
    std::vector<float> mix(size_t(frames) * 2);
    double controls[CONTROL_COUNT] = {};
    int64_t fadeStart = sampleAtRow(double(FINAL_HIT_BAR) * ROWS_PER_BAR)
        + int64_t(TAIL_FADE_START_SECONDS * SAMPLE_RATE);
    int64_t fadeLength = int64_t(TAIL_FADE_SECONDS * SAMPLE_RATE);

    for (int64_t n = 0; n < frames; n++) {
        if (n % 16 == 0) {
            double row = double(n) * ROWS_PER_SECOND / SAMPLE_RATE;
            for (int c = 0; c < CONTROL_COUNT; c++) {
                controls[c] = controlAt(Control(c), row);
            }
        }
        while (next < events.size() && sampleAtRow(events[next].row) <= n) {
            trigger(m, events[next], uint32_t(next) * 7919u + 17u);
            next++;
        }

        Stereo bus[BUS_COUNT] = {};
        for (size_t i = 0; i < m.voices.size();) {
            Voice& v = m.voices[i];
            Stereo s = voiceRender(v, controls);
            Stereo& b = bus[busOf(v.instrument)];
            b.l += s.l;
            b.r += s.r;
            if (voiceDone(v)) {
                v = m.voices.back();
                m.voices.pop_back();
            } else {
                i++;
            }
        }
        bus[BUS_PAD] = chorusRun(m.chorus, bus[BUS_PAD]);

        double duck = duckShape(n - m.lastKick) * m.kickVelocity;
        Stereo dry = {0.0, 0.0}, drumSum = {0.0, 0.0}, echoIn = {0.0, 0.0}, reverbIn = {0.0, 0.0};
        int section = levels ? sectionAt(n) : 0;
        for (int b = 0; b < BUS_COUNT; b++) {
            const BusSetting& set = BUSES[b];
            double g = set.gain * (1.0 - set.duck * duck);
            Stereo s = {bus[b].l * g, bus[b].r * g};
            if (set.lowCutHz > 0.0) {
                s.l = svfRun(m.lowCut[b][0], s.l).hp;
                s.r = svfRun(m.lowCut[b][1], s.r).hp;
            }
            if (b == BUS_KICK || b == BUS_DRUMS) {
                drumSum.l += s.l;
                drumSum.r += s.r;
            } else {
                dry.l += s.l;
                dry.r += s.r;
            }
            echoIn.l += s.l * set.echoSend;
            echoIn.r += s.r * set.echoSend;
            reverbIn.l += s.l * set.reverbSend;
            reverbIn.r += s.r * set.reverbSend;
            if (levels) {
                levels->bus[b][size_t(section)] += 0.5 * (s.l * s.l + s.r * s.r);
                if ((b == BUS_KICK || b == BUS_BASS) && SONG_SECTIONS[section].full) {
                    OnePole* f = m.sub[b == BUS_KICK ? 0 : 1];
                    double low = onePoleLow(f[1], onePoleLow(f[0], 0.5 * (s.l + s.r)));
                    (b == BUS_KICK ? levels->subKick : levels->subBass) += low * low;
                }
            }
        }
        dry.l += DRUM_CLIP * tanhd(drumSum.l / DRUM_CLIP);
        dry.r += DRUM_CLIP * tanhd(drumSum.r / DRUM_CLIP);
        Stereo echo = pingPongRun(m.echo, echoIn);
        reverbIn.l += echo.l * ECHO_INTO_REVERB;
        reverbIn.r += echo.r * ECHO_INTO_REVERB;
        Stereo verb = reverbRun(m.reverb, reverbIn);
        double verbGain = REVERB_RETURN * (1.0 - REVERB_DUCK * duck);
        double l = dry.l + echo.l * ECHO_RETURN + verb.l * verbGain;
        double r = dry.r + echo.r * ECHO_RETURN + verb.r * verbGain;
        l = onePoleHigh(m.dcBlock[0], l);
        r = onePoleHigh(m.dcBlock[1], r);
        double mid = 0.5 * (l + r);
        double side = svfRun(m.sideLowCut[1], svfRun(m.sideLowCut[0], 0.5 * (l - r)).hp).hp * SIDE_GAIN;
        l = mid + side;
        r = mid - side;
        l = (l + AIR_GAIN * onePoleHigh(m.air[0], l)) * MASTER_GAIN;
        r = (r + AIR_GAIN * onePoleHigh(m.air[1], r)) * MASTER_GAIN;
        if (n >= fadeStart) {
            double f = 1.0 - double(n - fadeStart) / double(fadeLength);
            f = f < 0.0 ? 0.0 : f;
            l *= f;
            r *= f;
        }
        if (levels) {
            levels->master[size_t(section)] += 0.5 * (l * l + r * r);
            double p = std::fabs(l) > std::fabs(r) ? std::fabs(l) : std::fabs(r);
            if (p > levels->masterPeak[size_t(section)]) {
                levels->masterPeak[size_t(section)] = p;
            }
        }
        mix[size_t(n) * 2] = float(l);
        mix[size_t(n) * 2 + 1] = float(r);
    }

    if (levels) {
        for (int s = 0; s < SONG_SECTION_COUNT; s++) {
            double count = double(sampleAtRow(double(SONG_SECTIONS[s].firstBar + SONG_SECTIONS[s].bars) * ROWS_PER_BAR)
                                  - sampleAtRow(double(SONG_SECTIONS[s].firstBar) * ROWS_PER_BAR));
            for (auto& b : levels->bus) {
                b[size_t(s)] /= count;
            }
            levels->master[size_t(s)] /= count;
        }
    }

    // 2 ms look-ahead: short enough to keep the kick's punch.
    std::vector<float> gains;
    limitBuffer(mix, dbToGain(CEILING_DB), 88, 0.15, levels ? &gains : nullptr);
    if (levels) {
        const float oneDb = float(dbToGain(-1.0));
        for (int s = 0; s < SONG_SECTION_COUNT; s++) {
            int64_t from = sampleAtRow(double(SONG_SECTIONS[s].firstBar) * ROWS_PER_BAR);
            int64_t to = sampleAtRow(double(SONG_SECTIONS[s].firstBar + SONG_SECTIONS[s].bars) * ROWS_PER_BAR);
            int64_t count = 0;
            for (int64_t i = from; i < to; i++) {
                count += gains[size_t(i)] < oneDb ? 1 : 0;
            }
            levels->limited[size_t(s)] = double(count) / double(to - from);
        }
    }

    std::vector<int16_t> pcm(mix.size());
    for (size_t i = 0; i < mix.size(); i++) {
        double x = std::floor(double(mix[i]) * 32767.0 + 0.5);
        pcm[i] = int16_t(x > 32767.0 ? 32767.0 : (x < -32768.0 ? -32768.0 : x));
    }
    return pcm;
}
