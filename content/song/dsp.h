// Sound building blocks of the music generator: maths made of basic IEEE
// arithmetic only (no libm approximations, so the same source gives the same
// bytes on any machine and compiler that does not fuse or reorder floating
// point), band-limited oscillators, resonant filters, envelopes, and the
// effects of the mix (chorus, ping-pong delay, reverb, limiter).
//
// Signals are doubles, nominally within [-1, 1]; time in samples at
// SAMPLE_RATE unless a name says seconds. Every record is plain data that
// starts zeroed and is set up by its *Init/*Set function.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;

// ---- maths -----------------------------------------------------------------

double exp2d(double x);             // 2^x; 0 below -1000
double log2d(double x);             // log2 of x > 0
double expd(double x);              // e^x
double sinCycles(double phase);     // sin(2π·phase), any phase
double cosCycles(double phase);     // cos(2π·phase)
double tanhd(double x);
double dbToGain(double db);         // 10^(db/20)
double noteHz(double midiNote);     // 69 is A4 = 440 Hz; fractional notes glide
// Coefficient of a one-pole smoother that falls to 1/e in `seconds`.
double decayCoef(double seconds);

struct Stereo {
    double l, r;
};

// Equal-power pan position -1 (left) … 1 (right) as channel gains.
Stereo panGains(double pan);

// ---- noise -----------------------------------------------------------------

// xorshift32; a zero seed is replaced, so every record makes noise.
struct Noise {
    uint32_t state;
};
void noiseSeed(Noise& n, uint32_t seed);
double noiseNext(Noise& n); // uniform in [-1, 1)

// ---- oscillators -----------------------------------------------------------

// Phase in cycles [0, 1), advanced by `inc` = Hz / SAMPLE_RATE per sample.
// Saw and pulse are band-limited by polynomial corrections at each step
// (PolyBLEP), which keeps aliasing well under the partials up to high notes.
struct Osc {
    double phase;
    double inc;
};
void oscSetHz(Osc& o, double hz);
double oscSaw(Osc& o);                  // -1 … 1, then advances
double oscPulse(Osc& o, double width);  // high for `width` of the cycle (0.05 … 0.95)
double oscSine(Osc& o);

// ---- filters ---------------------------------------------------------------

// State-variable filter, trapezoidal integration: stable under fast cutoff
// changes, resonance 0 (none) … 1 (self-oscillation, clamped below it).
struct Svf {
    double ic1, ic2;
    double a1, a2, a3, k;
};
struct SvfOut {
    double lp, bp, hp;
};
void svfSet(Svf& f, double hz, double resonance);
SvfOut svfRun(Svf& f, double x);

// One-pole low-pass and the high-pass taken from it.
struct OnePole {
    double z;
    double a; // weight of the new input, 0 … 1
};
void onePoleSet(OnePole& f, double hz);
double onePoleLow(OnePole& f, double x);
double onePoleHigh(OnePole& f, double x);

// ---- envelopes -------------------------------------------------------------

// ADSR: linear attack, exponential decay towards the sustain level and
// exponential release; `done` once the release has fallen below -100 dB.
// Decay and release times are the time to fall by 60 dB.
struct Adsr {
    double attackStep, decayCoef, sustain, releaseCoef;
    double level;
    int stage; // 0 attack, 1 decay/sustain, 2 release, 3 done
};
void adsrInit(Adsr& e, double attackSeconds, double decaySeconds, double sustain,
              double releaseSeconds);
void adsrRelease(Adsr& e);
double adsrNext(Adsr& e);
bool adsrDone(const Adsr& e);

// ---- delay lines and effects -----------------------------------------------

// Power-of-two ring buffer; reads are `delay` samples back, fractional
// delays interpolated (cubic), 1 ≤ delay < size - 2.
struct DelayLine {
    std::vector<double> buf;
    uint32_t mask;
    uint32_t pos;
};
void delayInit(DelayLine& d, int maxDelaySamples);
void delayWrite(DelayLine& d, double x);
double delayRead(const DelayLine& d, double delay);
double delayReadInt(const DelayLine& d, int delay);

// Two modulated voices per side around a short delay: widens and thickens
// the pads. `mix` is the wet level beside the dry signal.
struct Chorus {
    DelayLine left, right;
    double phase;
    double mix;
};
void chorusInit(Chorus& c, double mix);
Stereo chorusRun(Chorus& c, Stereo in);

// Stereo ping-pong echo: the first repeat left, the next right, and so on,
// each darker and thinner than the last.
struct PingPong {
    DelayLine left, right;
    double delaySamples;
    double feedback;
    OnePole tone[2], low[2];
};
void pingPongInit(PingPong& p, double delaySamples, double feedback);
Stereo pingPongRun(PingPong& p, Stereo in);

// Plate-like reverb: pre-delay, four diffusing all-passes, then eight delay
// lines mixed by a Householder matrix with frequency-dependent decay.
struct Reverb {
    DelayLine pre;
    DelayLine diffuse[4];
    int diffuseLength[4];
    DelayLine line[8];
    int length[8];
    double gain[8];
    OnePole damp[8];
    OnePole lowCut;
    double modPhase;
};
void reverbInit(Reverb& r, double decaySeconds, double dampHz);
Stereo reverbRun(Reverb& r, Stereo in);

// Brings every sample of an interleaved stereo buffer within ±ceiling with a
// look-ahead gain curve (no clipping, no pumping on single peaks): the gain
// at each sample is the smallest needed in the next `lookahead` samples,
// released smoothly and averaged over `lookahead` samples so it never steps.
// `gains`, when given, receives the gain applied to each frame.
void limitBuffer(std::vector<float>& interleaved, double ceiling, int lookahead,
                 double releaseSeconds, std::vector<float>* gains = nullptr);
