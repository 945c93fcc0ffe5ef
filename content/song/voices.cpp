#include "voices.h"

namespace {

// Filter settings follow their envelopes every this many samples.
constexpr int CONTROL_EVERY = 16;

// The kick settles on A1, the key's root, unless its note says otherwise.
constexpr double KICK_HZ = 55.0;

constexpr double PAD_DETUNE_CENTS[7] = {-19, -12, -5, 0, 5, 12, 19};
constexpr double PAD_PAN[7] = {-0.9, 0.65, -0.35, 0.0, 0.35, -0.65, 0.9};

// Inharmonic square partials that make hats and cymbals metallic.
constexpr double METAL_HZ[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

double pick(double value, double fallback)
{
    return value >= 0.0 ? value : fallback;
}

double seconds(const Voice& v)
{
    return double(v.age) / SAMPLE_RATE;
}

// Per-sample factor of an envelope that falls to 1/e in `tau` seconds.
// Drums last until their envelopes are about 90 dB down, so none stops
// audibly.
double perSample(double tau)
{
    return decayCoef(tau);
}

void setUnisonPans(Voice& v, int count, const double* pans)
{
    for (int i = 0; i < count; i++) {
        Stereo g = panGains(pans[i]);
        v.gainL[i] = g.l;
        v.gainR[i] = g.r;
    }
}

double metal(Voice& v, int first)
{
    double sum = 0.0;
    for (int i = 0; i < 6; i++) {
        sum += oscPulse(v.osc[first + i], 0.5);
    }
    return sum / 6.0;
}

void startMetal(Voice& v, int first, double scale)
{
    for (int i = 0; i < 6; i++) {
        oscSetHz(v.osc[first + i], METAL_HZ[i] * scale);
        v.osc[first + i].phase = 0.5 * (noiseNext(v.noise[0]) + 1.0);
    }
}

// ---- tonal instruments -----------------------------------------------------

Stereo pad(Voice& v, const double* controls)
{
    double l = 0.0, r = 0.0;
    for (int i = 0; i < 7; i++) {
        double s = oscSaw(v.osc[i]);
        l += s * v.gainL[i];
        r += s * v.gainR[i];
    }
    if (v.age % CONTROL_EVERY == 0) {
        // A slow drift of its own keeps long chords alive.
        double hz = controls[PAD_CUTOFF] * (1.0 + 0.18 * sinCycles(v.lfo));
        svfSet(v.filter[0], hz, 0.18);
        svfSet(v.filter[1], hz * 1.04, 0.18);
    }
    v.lfo += 0.11 / SAMPLE_RATE;
    double a = adsrNext(v.amp) * v.velocity * 0.32;
    return {svfRun(v.filter[0], l).lp * a, svfRun(v.filter[1], r).lp * a};
}

Stereo arp(Voice& v, const double* controls)
{
    double width = 0.5 + 0.32 * sinCycles(v.lfo);
    v.lfo += 0.37 / SAMPLE_RATE;
    double s = 0.7 * oscPulse(v.osc[0], width) + 0.25 * oscSaw(v.osc[1]);
    double m = adsrNext(v.mod);
    if (v.age % CONTROL_EVERY == 0) {
        svfSet(v.filter[0], controls[ARP_CUTOFF] * (1.0 + 4.0 * m * v.velocity), 0.42);
    }
    double y = svfRun(v.filter[0], s).lp * adsrNext(v.amp) * v.velocity;
    return {y * v.gainL[0], y * v.gainR[0]};
}

Stereo bass(Voice& v, const double* controls)
{
    double s = 0.5 * (oscSaw(v.osc[0]) + oscSaw(v.osc[1]));
    double m = adsrNext(v.mod);
    if (v.age % CONTROL_EVERY == 0) {
        double hz = controls[BASS_CUTOFF] * (1.0 + 5.0 * m * v.velocity);
        svfSet(v.filter[0], hz, 0.35);
        svfSet(v.filter[1], hz, 0.0);
    }
    double y = svfRun(v.filter[1], svfRun(v.filter[0], s).lp).lp + 0.9 * oscSine(v.osc[2]);
    y = tanhd(1.5 * y) * 0.9;
    double a = adsrNext(v.amp) * v.velocity;
    return {y * a, y * a};
}

Stereo lead(Voice& v, const double* controls)
{
    double m = adsrNext(v.mod);
    if (v.age % CONTROL_EVERY == 0) {
        // Glide (a 25 ms time constant) and vibrato that arrives after a
        // quarter of a second.
        v.pitch += (v.target - v.pitch) * (1.0 - decayCoef(0.025 / CONTROL_EVERY));
        double t = seconds(v);
        double depth = t < 0.25 ? 0.0 : (t < 0.75 ? (t - 0.25) / 0.5 : 1.0) * 0.14;
        double p = v.pitch + depth * sinCycles(v.lfo);
        double hz = noteHz(p);
        oscSetHz(v.osc[0], hz * 0.99596);  // -7 cents
        oscSetHz(v.osc[1], hz * 1.00405);  // +7 cents
        oscSetHz(v.osc[2], hz * 0.5);
        double cut = controls[LEAD_CUTOFF] * (1.0 + 2.5 * m);
        svfSet(v.filter[0], cut, 0.25);
        svfSet(v.filter[1], cut, 0.25);
    }
    v.lfo += 5.3 / SAMPLE_RATE;
    double s0 = oscSaw(v.osc[0]);
    double s1 = oscSaw(v.osc[1]);
    double s2 = 0.5 * oscPulse(v.osc[2], 0.35);
    double l = 0.75 * s0 + 0.4 * s1 + s2;
    double r = 0.4 * s0 + 0.75 * s1 + s2;
    double a = adsrNext(v.amp) * v.velocity * 0.55;
    return {svfRun(v.filter[0], l).lp * a, svfRun(v.filter[1], r).lp * a};
}

Stereo bell(Voice& v, const double*)
{
    // Two FM pairs: a bright inharmonic strike that fades into a purer tone.
    double index = (1.8 * v.env[0] + 0.3) * v.strike;
    v.env[0] *= v.coef[0];
    double m1 = sinCycles(v.osc[1].phase);
    double m2 = sinCycles(v.osc[3].phase);
    double c1 = sinCycles(v.osc[0].phase + index / (2.0 * PI) * m1);
    double c2 = sinCycles(v.osc[2].phase + 0.4 * index / (2.0 * PI) * m2);
    for (int i = 0; i < 4; i++) {
        v.osc[i].phase += v.osc[i].inc;
        v.osc[i].phase -= double(int(v.osc[i].phase));
    }
    double y = (0.7 * c1 + 0.3 * c2) * adsrNext(v.amp) * v.velocity;
    return {y * v.gainL[0], y * v.gainR[0]};
}

// ---- drums -----------------------------------------------------------------

Stereo kick(Voice& v)
{
    // Pitch falls from about 470 Hz through 165 Hz to its base, 55 Hz (the
    // key's A) unless the note asks for another root.
    double hz = v.baseHz + 110.0 * v.env[1] + 300.0 * v.env[2];
    v.env[1] *= v.coef[1];
    v.env[2] *= v.coef[2];
    oscSetHz(v.osc[0], hz);
    double body = oscSine(v.osc[0]) * v.env[0];
    v.env[0] *= v.coef[0];
    double click = onePoleHigh(v.tone[0], noiseNext(v.noise[0])) * v.env[3];
    v.env[3] *= v.coef[3];
    double attack = v.age < 44 ? double(v.age) / 44.0 : 1.0;
    double y = tanhd(1.4 * (body * attack + 0.3 * click)) * v.velocity * 1.12;
    return {y, y};
}

Stereo snare(Voice& v)
{
    // A body at 190 Hz that drops a little as it rings, a second mode, and
    // a crack of noise with some of the low mids left in.
    oscSetHz(v.osc[0], 190.0 + 50.0 * v.env[3]);
    double tone = 1.1 * oscSine(v.osc[0]) * v.env[0] + 0.45 * oscSine(v.osc[1]) * v.env[1];
    double n = noiseNext(v.noise[0]);
    double noise = onePoleLow(v.tone[0], svfRun(v.filter[0], n).hp + 0.35 * svfRun(v.filter[1], n).bp)
        * v.env[2];
    for (int i = 0; i < 4; i++) {
        v.env[i] *= v.coef[i];
    }
    double y = tanhd(1.3 * (tone + 1.3 * noise)) * v.velocity;
    return {y, y};
}

double clapEnvelope(double t)
{
    double e = 0.0;
    const double bursts[3] = {0.0, 0.011, 0.022};
    for (double start : bursts) {
        if (t >= start && t < start + 0.05) {
            e += expd(-(t - start) / 0.0045);
        }
    }
    if (t >= 0.031) {
        e += 0.9 * expd(-(t - 0.031) / 0.11);
    }
    return e;
}

Stereo clap(Voice& v)
{
    // Band-passed noise with a wider, lower band beside it for body.
    double e = clapEnvelope(seconds(v)) * v.velocity * 3.2;
    double n0 = noiseNext(v.noise[0]);
    double n1 = noiseNext(v.noise[1]);
    double l = (svfRun(v.filter[0], n0).bp + 0.6 * svfRun(v.filter[2], n0).bp) * e;
    double r = (svfRun(v.filter[1], n1).bp + 0.6 * svfRun(v.filter[3], n1).bp) * e;
    return {l, r};
}

Stereo hat(Voice& v)
{
    double s = 0.5 * metal(v, 0) + 0.5 * noiseNext(v.noise[1]);
    s = onePoleHigh(v.tone[0], svfRun(v.filter[0], s).bp);
    double y = s * v.env[0] * v.velocity * 4.5;
    v.env[0] *= v.coef[0];
    return {y * v.gainL[0], y * v.gainR[0]};
}

Stereo crash(Voice& v)
{
    double m = metal(v, 0);
    double l = svfRun(v.filter[0], 0.6 * noiseNext(v.noise[0]) + 0.4 * m).hp;
    double r = svfRun(v.filter[1], 0.6 * noiseNext(v.noise[1]) + 0.4 * m).hp;
    double attack = v.age < 40 ? double(v.age) / 40.0 : 1.0;
    double e = v.env[0] * attack * v.velocity * 0.9;
    v.env[0] *= v.coef[0];
    return {l * e, r * e};
}

// ---- effects ---------------------------------------------------------------

Stereo riser(Voice& v)
{
    double t = double(v.age) / double(v.gate > 0 ? v.gate : 1);
    if (t > 1.0) {
        t = 1.0;
    }
    if (v.age % CONTROL_EVERY == 0) {
        double hz = 250.0 * exp2d(5.17 * t); // 250 Hz to 9 kHz
        svfSet(v.filter[0], hz, 0.55);
        svfSet(v.filter[1], hz * 1.06, 0.55);
    }
    double a = t * t * adsrNext(v.amp) * v.velocity * 0.9;
    return {svfRun(v.filter[0], noiseNext(v.noise[0])).bp * a,
            svfRun(v.filter[1], noiseNext(v.noise[1])).bp * a};
}

Stereo air(Voice& v)
{
    double a = adsrNext(v.amp) * v.velocity * 0.5;
    double l = svfRun(v.filter[1], svfRun(v.filter[0], noiseNext(v.noise[0])).hp).hp;
    double r = svfRun(v.filter[3], svfRun(v.filter[2], noiseNext(v.noise[1])).hp).hp;
    return {l * a, r * a};
}

Stereo wind(Voice& v)
{
    if (v.age % CONTROL_EVERY == 0) {
        svfSet(v.filter[0], 650.0 * exp2d(1.3 * sinCycles(v.lfo)), 0.7);
        svfSet(v.filter[1], 650.0 * exp2d(1.3 * sinCycles(v.lfo + 0.3)), 0.7);
    }
    v.lfo += 0.045 / SAMPLE_RATE;
    double a = adsrNext(v.amp) * v.velocity * 0.9;
    // Darkened above the band: wind, not hiss.
    return {onePoleLow(v.tone[0], svfRun(v.filter[0], noiseNext(v.noise[0])).bp) * a,
            onePoleLow(v.tone[1], svfRun(v.filter[1], noiseNext(v.noise[1])).bp) * a};
}

} // namespace

void voiceStart(Voice& v, const NoteEvent& e, int64_t startSample, int64_t gateSamples,
                uint32_t seed)
{
    v = Voice{};
    v.instrument = e.instrument;
    v.layer = e.layer;
    v.gate = gateSamples;
    v.velocity = e.velocity;
    v.pitch = e.note;
    v.target = e.note;
    noiseSeed(v.noise[0], seed);
    noiseSeed(v.noise[1], seed * 2654435761u + 1u);
    v.gainL[0] = v.gainR[0] = 0.70710678118654752;
    double hz = noteHz(e.note);

    switch (e.instrument) {
    case PAD:
        for (int i = 0; i < 7; i++) {
            oscSetHz(v.osc[i], hz * exp2d(PAD_DETUNE_CENTS[i] / 1200.0));
            v.osc[i].phase = 0.5 * (noiseNext(v.noise[0]) + 1.0);
        }
        setUnisonPans(v, 7, PAD_PAN);
        v.lfo = 0.5 * (noiseNext(v.noise[0]) + 1.0);
        adsrInit(v.amp, pick(e.attack, 0.25), 4.0, 0.8, pick(e.release, 1.6));
        break;
    case ARP: {
        oscSetHz(v.osc[0], hz);
        oscSetHz(v.osc[1], hz * 2.0 * 1.00405);
        v.lfo = double(startSample) * 0.37 / SAMPLE_RATE;
        adsrInit(v.amp, pick(e.attack, 0.002), 1.4, 0.0, pick(e.release, 0.35));
        adsrInit(v.mod, 0.0, 0.45, 0.0, 0.3);
        // Every other sixteenth to the other side.
        bool left = int64_t(e.row / ROWS_PER_STEP + 0.5) % 2 == 0;
        double pan = (left ? -0.55 : 0.55) + 0.15 * noiseNext(v.noise[0]);
        setUnisonPans(v, 1, &pan);
        break;
    }
    case BASS:
        oscSetHz(v.osc[0], hz);
        oscSetHz(v.osc[1], hz * 1.00463); // +8 cents
        oscSetHz(v.osc[2], hz);
        adsrInit(v.amp, pick(e.attack, 0.003), 2.0, 0.8, pick(e.release, 0.09));
        adsrInit(v.mod, 0.0, 0.35, 0.0, 0.2);
        break;
    case LEAD:
        v.lfo = 0.5 * (noiseNext(v.noise[0]) + 1.0);
        adsrInit(v.amp, pick(e.attack, 0.006), 1.8, 0.7, pick(e.release, 0.45));
        adsrInit(v.mod, 0.004, 0.8, 0.3, 0.45);
        break;
    case BELL: {
        oscSetHz(v.osc[0], hz);
        oscSetHz(v.osc[1], hz * 3.5);
        oscSetHz(v.osc[2], hz * 2.0);
        oscSetHz(v.osc[3], hz * 1.0);
        v.env[0] = 1.0;
        v.coef[0] = perSample(0.18);
        // High bells get a lighter strike, so their upper sidebands stay
        // below half the sample rate.
        v.strike = hz > 1200.0 ? 1200.0 / hz : 1.0;
        adsrInit(v.amp, pick(e.attack, 0.001), 3.0, 0.0, pick(e.release, 1.8));
        double pan = 0.5 * noiseNext(v.noise[0]);
        setUnisonPans(v, 1, &pan);
        break;
    }
    case KICK: {
        v.baseHz = e.note > 0.0 ? hz : KICK_HZ;
        // Short, so the bass owns the sub between the kicks.
        double decay = pick(e.release, 0.36); // seconds to -60 dB
        v.env[0] = 1.0;
        v.coef[0] = perSample(decay / 6.907755);
        v.env[1] = 1.0;
        v.coef[1] = perSample(0.028);
        v.env[2] = 1.0;
        v.coef[2] = perSample(0.006);
        v.env[3] = 1.0;
        v.coef[3] = perSample(0.0012);
        onePoleSet(v.tone[0], 2000.0);
        v.length = int64_t((1.5 * decay + 0.05) * SAMPLE_RATE); // to -90 dB
        break;
    }
    case SNARE:
        oscSetHz(v.osc[1], 330.0);
        v.env[0] = v.env[1] = v.env[2] = v.env[3] = 1.0;
        v.coef[0] = perSample(0.07);
        v.coef[1] = perSample(0.04);
        v.coef[2] = perSample(0.075);
        v.coef[3] = perSample(0.02);
        svfSet(v.filter[0], 1200.0, 0.15);
        svfSet(v.filter[1], 450.0, 0.2);
        onePoleSet(v.tone[0], 9000.0);
        v.length = int64_t(0.7 * SAMPLE_RATE);
        break;
    case CLAP:
        svfSet(v.filter[0], 1250.0, 0.45);
        svfSet(v.filter[1], 1320.0, 0.45);
        svfSet(v.filter[2], 620.0, 0.1);
        svfSet(v.filter[3], 660.0, 0.1);
        v.length = int64_t(0.9 * SAMPLE_RATE);
        break;
    case HAT_CLOSED:
    case HAT_OPEN: {
        bool open = e.instrument == HAT_OPEN;
        startMetal(v, 0, 1.0);
        svfSet(v.filter[0], 9500.0, 0.25);
        onePoleSet(v.tone[0], 6500.0);
        v.env[0] = 1.0;
        v.coef[0] = perSample(open ? 0.12 : 0.02);
        v.length = int64_t((open ? 1.3 : 0.25) * SAMPLE_RATE);
        double pan = open ? -0.45 : 0.4;
        setUnisonPans(v, 1, &pan);
        break;
    }
    case CRASH: {
        double decay = pick(e.release, 3.2);
        startMetal(v, 0, 1.37);
        svfSet(v.filter[0], 4800.0, 0.1);
        svfSet(v.filter[1], 5100.0, 0.1);
        v.env[0] = 1.0;
        v.coef[0] = perSample(decay / 6.907755);
        v.length = int64_t(1.5 * decay * SAMPLE_RATE);
        break;
    }
    case RISER:
        adsrInit(v.amp, 0.0, 0.0, 1.0, pick(e.release, 0.03));
        break;
    case AIR:
        adsrInit(v.amp, pick(e.attack, 0.5), 0.0, 1.0, pick(e.release, 0.5));
        for (Svf& f : v.filter) {
            svfSet(f, 11000.0, 0.29);
        }
        break;
    case WIND:
        v.lfo = 0.5 * (noiseNext(v.noise[0]) + 1.0);
        adsrInit(v.amp, pick(e.attack, 4.0), 0.0, 1.0, pick(e.release, 6.0));
        onePoleSet(v.tone[0], 2500.0);
        onePoleSet(v.tone[1], 2500.0);
        break;
    case INSTRUMENT_COUNT:
        break;
    }
}

void voiceSlur(Voice& v, const NoteEvent& e, int64_t gateSamples)
{
    v.target = e.note;
    v.gate = v.age + gateSamples;
    v.released = false;
}

Stereo voiceRender(Voice& v, const double controls[CONTROL_COUNT])
{
    if (!v.released && v.age >= v.gate) {
        v.released = true;
        adsrRelease(v.amp);
        adsrRelease(v.mod);
    }
    Stereo out = {0.0, 0.0};
    switch (v.instrument) {
    case PAD: out = pad(v, controls); break;
    case ARP: out = arp(v, controls); break;
    case BASS: out = bass(v, controls); break;
    case LEAD: out = lead(v, controls); break;
    case BELL: out = bell(v, controls); break;
    case KICK: out = kick(v); break;
    case SNARE: out = snare(v); break;
    case CLAP: out = clap(v); break;
    case HAT_CLOSED:
    case HAT_OPEN: out = hat(v); break;
    case CRASH: out = crash(v); break;
    case RISER: out = riser(v); break;
    case AIR: out = air(v); break;
    case WIND: out = wind(v); break;
    case INSTRUMENT_COUNT: break;
    }
    v.age++;
    return out;
}

bool voiceDone(const Voice& v)
{
    switch (v.instrument) {
    case KICK:
    case SNARE:
    case CLAP:
    case HAT_CLOSED:
    case HAT_OPEN:
    case CRASH:
        return v.age >= v.length;
    default:
        return v.released && adsrDone(v.amp);
    }
}
