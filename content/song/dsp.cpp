#include "dsp.h"

#include <cmath>
#include <deque>

// ---- maths -----------------------------------------------------------------
// floor and ldexp are exact operations; everything else below is +, -, ×, ÷,
// so the results are fixed by IEEE arithmetic alone.

namespace {

constexpr double LN2 = 0.69314718055994530942;
constexpr double LOG2_E = 1.44269504088896340736;
constexpr double LOG2_10 = 3.32192809488736234787;

double wrap01(double x)
{
    return x - std::floor(x);
}

} // namespace

double exp2d(double x)
{
    if (x < -1020.0) {
        return 0.0;
    }
    if (x > 1020.0) {
        x = 1020.0;
    }
    double n = std::floor(x + 0.5);
    double y = (x - n) * LN2; // |y| ≤ ln 2 / 2: the series below is exact to 1e-15
    double p = 1.0 + y * (1.0 + y * (1.0 / 2 + y * (1.0 / 6 + y * (1.0 / 24 + y * (1.0 / 120
        + y * (1.0 / 720 + y * (1.0 / 5040 + y * (1.0 / 40320 + y * (1.0 / 362880
        + y * (1.0 / 3628800 + y * (1.0 / 39916800)))))))))));
    return std::ldexp(p, int(n));
}

double log2d(double x)
{
    if (x <= 0.0) {
        return -1100.0;
    }
    int e = 0;
    double m = std::frexp(x, &e); // x = m·2^e, m in [0.5, 1)
    // ln m = 2·atanh(z) with |z| ≤ 1/3: the odd series converges quickly.
    double z = (m - 1.0) / (m + 1.0);
    double z2 = z * z;
    double sum = 0.0;
    for (int k = 31; k >= 1; k -= 2) {
        sum = 1.0 / k + z2 * sum;
    }
    return e + 2.0 * z * sum / LN2;
}

double expd(double x)
{
    return exp2d(x * LOG2_E);
}

double sinCycles(double phase)
{
    double x = wrap01(phase);
    // Fold onto [-1/4, 1/4] of a cycle, where the odd series converges fast.
    if (x > 0.75) {
        x -= 1.0;
    } else if (x > 0.25) {
        x = 0.5 - x;
    }
    double t = 2.0 * PI * x;
    double t2 = t * t;
    double p = 1.0 / 355687428096000.0; // 1/17!
    p = -1.0 / 1307674368000.0 + t2 * p;
    p = 1.0 / 6227020800.0 + t2 * p;
    p = -1.0 / 39916800.0 + t2 * p;
    p = 1.0 / 362880.0 + t2 * p;
    p = -1.0 / 5040.0 + t2 * p;
    p = 1.0 / 120.0 + t2 * p;
    p = -1.0 / 6.0 + t2 * p;
    return t + t * t2 * p;
}

double cosCycles(double phase)
{
    return sinCycles(phase + 0.25);
}

double tanhd(double x)
{
    double a = x < 0 ? -x : x;
    if (a > 20.0) {
        return x < 0 ? -1.0 : 1.0;
    }
    double t = expd(-2.0 * a);
    double y = (1.0 - t) / (1.0 + t);
    return x < 0 ? -y : y;
}

double dbToGain(double db)
{
    return exp2d(db / 20.0 * LOG2_10);
}

double noteHz(double midiNote)
{
    return 440.0 * exp2d((midiNote - 69.0) / 12.0);
}

double decayCoef(double seconds)
{
    if (seconds <= 0.0) {
        return 0.0;
    }
    return expd(-1.0 / (seconds * SAMPLE_RATE));
}

Stereo panGains(double pan)
{
    double q = (pan + 1.0) / 8.0; // a quarter cycle from hard left to hard right
    return {cosCycles(q), sinCycles(q)};
}

// ---- noise -----------------------------------------------------------------

void noiseSeed(Noise& n, uint32_t seed)
{
    n.state = seed ? seed : 0x9e3779b9u;
}

double noiseNext(Noise& n)
{
    uint32_t x = n.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    n.state = x;
    return double(x) * (2.0 / 4294967296.0) - 1.0;
}

// ---- oscillators -----------------------------------------------------------

namespace {

// Residual of a unit step smoothed over one sample on each side of it.
double polyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

void advance(Osc& o)
{
    o.phase += o.inc;
    if (o.phase >= 1.0) {
        o.phase -= 1.0;
    }
}

} // namespace

void oscSetHz(Osc& o, double hz)
{
    o.inc = hz / SAMPLE_RATE;
    if (o.inc > 0.45) {
        o.inc = 0.45;
    }
}

double oscSaw(Osc& o)
{
    double y = 2.0 * o.phase - 1.0 - polyBlep(o.phase, o.inc);
    advance(o);
    return y;
}

double oscPulse(Osc& o, double width)
{
    double y = (o.phase < width ? 1.0 : -1.0) + polyBlep(o.phase, o.inc)
        - polyBlep(wrap01(o.phase + 1.0 - width), o.inc);
    advance(o);
    return y;
}

double oscSine(Osc& o)
{
    double y = sinCycles(o.phase);
    advance(o);
    return y;
}

// ---- filters ---------------------------------------------------------------

void svfSet(Svf& f, double hz, double resonance)
{
    double limit = 0.45 * SAMPLE_RATE;
    hz = hz < 10.0 ? 10.0 : (hz > limit ? limit : hz);
    resonance = resonance < 0.0 ? 0.0 : (resonance > 0.98 ? 0.98 : resonance);
    double half = hz / SAMPLE_RATE / 2.0; // tan(π f / fs) = sin / cos of half a cycle
    double g = sinCycles(half) / cosCycles(half);
    f.k = 2.0 - 2.0 * resonance;
    f.a1 = 1.0 / (1.0 + g * (g + f.k));
    f.a2 = g * f.a1;
    f.a3 = g * f.a2;
}

SvfOut svfRun(Svf& f, double x)
{
    double v3 = x - f.ic2;
    double v1 = f.a1 * f.ic1 + f.a2 * v3;
    double v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
    f.ic1 = 2.0 * v1 - f.ic1;
    f.ic2 = 2.0 * v2 - f.ic2;
    return {v2, v1, x - f.k * v1 - v2};
}

void onePoleSet(OnePole& f, double hz)
{
    f.a = 1.0 - expd(-2.0 * PI * hz / SAMPLE_RATE);
}

double onePoleLow(OnePole& f, double x)
{
    f.z += f.a * (x - f.z);
    return f.z;
}

double onePoleHigh(OnePole& f, double x)
{
    return x - onePoleLow(f, x);
}

// ---- envelopes -------------------------------------------------------------

void adsrInit(Adsr& e, double attackSeconds, double decaySeconds, double sustain,
              double releaseSeconds)
{
    double attackSamples = attackSeconds * SAMPLE_RATE;
    e.attackStep = attackSamples < 1.0 ? 1.0 : 1.0 / attackSamples;
    // 60 dB is 6.9 time constants.
    e.decayCoef = decayCoef(decaySeconds / 6.907755);
    e.sustain = sustain;
    e.releaseCoef = decayCoef(releaseSeconds / 6.907755);
    e.level = 0.0;
    e.stage = 0;
}

void adsrRelease(Adsr& e)
{
    if (e.stage < 2) {
        e.stage = 2;
    }
}

double adsrNext(Adsr& e)
{
    switch (e.stage) {
    case 0:
        e.level += e.attackStep;
        if (e.level >= 1.0) {
            e.level = 1.0;
            e.stage = 1;
        }
        break;
    case 1:
        e.level = e.sustain + (e.level - e.sustain) * e.decayCoef;
        break;
    case 2:
        e.level *= e.releaseCoef;
        if (e.level < 1e-5) {
            e.level = 0.0;
            e.stage = 3;
        }
        break;
    default:
        break;
    }
    return e.level;
}

bool adsrDone(const Adsr& e)
{
    return e.stage == 3;
}

// ---- delay lines -----------------------------------------------------------

void delayInit(DelayLine& d, int maxDelaySamples)
{
    uint32_t size = 4;
    while (size < uint32_t(maxDelaySamples) + 4) {
        size <<= 1;
    }
    d.buf.assign(size, 0.0);
    d.mask = size - 1;
    d.pos = 0;
}

void delayWrite(DelayLine& d, double x)
{
    d.buf[d.pos] = x;
    d.pos = (d.pos + 1) & d.mask;
}

double delayReadInt(const DelayLine& d, int delay)
{
    return d.buf[(d.pos - uint32_t(delay)) & d.mask];
}

double delayRead(const DelayLine& d, double delay)
{
    int whole = int(delay);
    double t = delay - whole;
    // Four neighbours around the read point, newest first.
    double y0 = delayReadInt(d, whole - 1 < 1 ? 1 : whole - 1);
    double y1 = delayReadInt(d, whole);
    double y2 = delayReadInt(d, whole + 1);
    double y3 = delayReadInt(d, whole + 2);
    // Catmull-Rom between y1 (t = 0) and y2 (t = 1).
    double c1 = 0.5 * (y2 - y0);
    double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    double c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

// ---- chorus ----------------------------------------------------------------

namespace {

constexpr double CHORUS_BASE_SECONDS = 0.012;
constexpr double CHORUS_DEPTH_SECONDS = 0.0025;
constexpr double CHORUS_RATE_HZ = 0.43;

} // namespace

void chorusInit(Chorus& c, double mix)
{
    int most = int((CHORUS_BASE_SECONDS + CHORUS_DEPTH_SECONDS) * SAMPLE_RATE) + 8;
    delayInit(c.left, most);
    delayInit(c.right, most);
    c.phase = 0.0;
    c.mix = mix;
}

Stereo chorusRun(Chorus& c, Stereo in)
{
    delayWrite(c.left, in.l);
    delayWrite(c.right, in.r);
    double base = CHORUS_BASE_SECONDS * SAMPLE_RATE;
    double depth = CHORUS_DEPTH_SECONDS * SAMPLE_RATE;
    // Two taps per side, the four a quarter cycle apart, so the sides move
    // against each other and the sum never swings as a whole.
    double l = delayRead(c.left, base + depth * sinCycles(c.phase))
        + delayRead(c.left, base + depth * sinCycles(c.phase + 0.5));
    double r = delayRead(c.right, base + depth * sinCycles(c.phase + 0.25))
        + delayRead(c.right, base + depth * sinCycles(c.phase + 0.75));
    c.phase = wrap01(c.phase + CHORUS_RATE_HZ / SAMPLE_RATE);
    return {in.l + c.mix * 0.5 * l, in.r + c.mix * 0.5 * r};
}

// ---- ping-pong delay -------------------------------------------------------

void pingPongInit(PingPong& p, double delaySamples, double feedback)
{
    delayInit(p.left, int(delaySamples) + 8);
    delayInit(p.right, int(delaySamples) + 8);
    p.delaySamples = delaySamples;
    p.feedback = feedback;
    for (int i = 0; i < 2; i++) {
        p.tone[i] = {};
        p.low[i] = {};
        onePoleSet(p.tone[i], 3800.0);
        onePoleSet(p.low[i], 280.0);
    }
}

Stereo pingPongRun(PingPong& p, Stereo in)
{
    double l = delayRead(p.left, p.delaySamples);
    double r = delayRead(p.right, p.delaySamples);
    double toRight = onePoleHigh(p.low[0], onePoleLow(p.tone[0], l));
    double toLeft = onePoleHigh(p.low[1], onePoleLow(p.tone[1], r));
    delayWrite(p.left, 0.5 * (in.l + in.r) + p.feedback * toLeft);
    delayWrite(p.right, p.feedback * toRight);
    return {l, r};
}

// ---- reverb ----------------------------------------------------------------

namespace {

constexpr int PRE_DELAY = 900; // about 20 ms
constexpr int DIFFUSE_LENGTHS[4] = {113, 173, 241, 337};
constexpr int LINE_LENGTHS[8] = {1123, 1361, 1579, 1783, 2053, 2297, 2531, 2789};
constexpr double DIFFUSE_GAIN = 0.62;
constexpr double MOD_DEPTH = 7.0;
constexpr double MOD_RATE_HZ = 0.31;

} // namespace

void reverbInit(Reverb& r, double decaySeconds, double dampHz)
{
    delayInit(r.pre, PRE_DELAY + 4);
    for (int i = 0; i < 4; i++) {
        r.diffuseLength[i] = DIFFUSE_LENGTHS[i];
        delayInit(r.diffuse[i], DIFFUSE_LENGTHS[i] + 4);
    }
    for (int i = 0; i < 8; i++) {
        r.length[i] = LINE_LENGTHS[i];
        delayInit(r.line[i], LINE_LENGTHS[i] + int(MOD_DEPTH) + 8);
        // -60 dB after decaySeconds, whatever the length of the line.
        r.gain[i] = exp2d(-3.0 * LOG2_10 * LINE_LENGTHS[i] / (decaySeconds * SAMPLE_RATE));
        r.damp[i] = {};
        onePoleSet(r.damp[i], dampHz);
    }
    r.lowCut = {};
    onePoleSet(r.lowCut, 160.0);
    r.modPhase = 0.0;
}

Stereo reverbRun(Reverb& r, Stereo in)
{
    double x = delayReadInt(r.pre, PRE_DELAY);
    delayWrite(r.pre, onePoleHigh(r.lowCut, 0.5 * (in.l + in.r)));
    for (int i = 0; i < 4; i++) {
        double d = delayReadInt(r.diffuse[i], r.diffuseLength[i]);
        double v = x + DIFFUSE_GAIN * d;
        delayWrite(r.diffuse[i], v);
        x = d - DIFFUSE_GAIN * v;
    }
    double s[8];
    double sum = 0.0;
    for (int i = 0; i < 8; i++) {
        double len = r.length[i];
        // Two lines drift slowly, which breaks up the metallic ring of a
        // fixed delay network.
        if (i == 2) {
            len += MOD_DEPTH * sinCycles(r.modPhase);
        } else if (i == 5) {
            len += MOD_DEPTH * cosCycles(r.modPhase);
        }
        s[i] = onePoleLow(r.damp[i], delayRead(r.line[i], len)) * r.gain[i];
        sum += s[i];
    }
    r.modPhase = wrap01(r.modPhase + MOD_RATE_HZ / SAMPLE_RATE);
    double mixDown = sum * (2.0 / 8.0);
    for (int i = 0; i < 8; i++) {
        double sign = (i & 1) ? -1.0 : 1.0;
        delayWrite(r.line[i], s[i] - mixDown + sign * x);
    }
    double l = s[0] - s[2] + s[4] - s[6];
    double rr = s[1] - s[3] + s[5] - s[7];
    return {0.5 * l, 0.5 * rr};
}

// ---- limiter ---------------------------------------------------------------

void limitBuffer(std::vector<float>& interleaved, double ceiling, int lookahead,
                 double releaseSeconds, std::vector<float>* gains)
{
    size_t frames = interleaved.size() / 2;
    if (gains) {
        gains->assign(frames, 1.0f);
    }
    if (frames == 0 || lookahead < 1) {
        return;
    }
    // Gain each frame needs on its own.
    std::vector<double> need(frames);
    for (size_t i = 0; i < frames; i++) {
        double a = std::fabs(double(interleaved[2 * i]));
        double b = std::fabs(double(interleaved[2 * i + 1]));
        double peak = a > b ? a : b;
        need[i] = peak > ceiling ? ceiling / peak : 1.0;
    }
    // Smallest need over the coming window (monotonic queue of indices).
    std::vector<double> ahead(frames);
    std::deque<size_t> queue;
    size_t next = 0;
    for (size_t i = 0; i < frames; i++) {
        while (next < frames && next < i + size_t(lookahead)) {
            while (!queue.empty() && need[queue.back()] >= need[next]) {
                queue.pop_back();
            }
            queue.push_back(next++);
        }
        while (queue.front() < i) {
            queue.pop_front();
        }
        ahead[i] = need[queue.front()];
    }
    // Release back towards unity, never above what the window needs.
    double release = 1.0 - decayCoef(releaseSeconds);
    double held = 1.0;
    for (size_t i = 0; i < frames; i++) {
        held += (1.0 - held) * release;
        if (ahead[i] < held) {
            held = ahead[i];
        }
        need[i] = held;
    }
    // Average over the window behind: every frame of it was already at or
    // below the need of the peak it leads to, so the peak stays within the
    // ceiling and the gain ramps instead of stepping.
    double sum = 0.0;
    for (size_t i = 0; i < frames; i++) {
        sum += need[i];
        if (i >= size_t(lookahead)) {
            sum -= need[i - size_t(lookahead)];
        }
        size_t count = i + 1 < size_t(lookahead) ? i + 1 : size_t(lookahead);
        double gain = sum / double(count);
        if (gains) {
            (*gains)[i] = float(gain);
        }
        interleaved[2 * i] = float(double(interleaved[2 * i]) * gain);
        interleaved[2 * i + 1] = float(double(interleaved[2 * i + 1]) * gain);
    }
}
