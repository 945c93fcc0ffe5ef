#include "resampler.h"

#include <cmath>

namespace {

constexpr int64_t OUTPUT_HZ = 44100;
constexpr double PI = 3.14159265358979323846;

int greatestCommonDivisor(int a, int b)
{
    while (b != 0) {
        int rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

} // namespace

void makeResampler(int fromRate, Resampler* resampler)
{
    resampler->fromRate = fromRate;
    resampler->phaseStep = greatestCommonDivisor(fromRate, int(OUTPUT_HZ));
    int phases = int(OUTPUT_HZ) / resampler->phaseStep;
    constexpr int taps = 2 * RESAMPLE_REACH;
    resampler->coefficients.assign(size_t(phases) * taps, 0.0f);
    // Pass band to 91% of the lower of the two Nyquist frequencies: the
    // filter's transition band then ends before anything could fold back.
    double cutoff = 0.91 * (fromRate < OUTPUT_HZ ? 1.0 : double(OUTPUT_HZ) / fromRate);
    for (int phase = 0; phase < phases; ++phase) {
        double fraction = double(phase) * resampler->phaseStep / OUTPUT_HZ;
        double weights[taps];
        double sum = 0;
        for (int j = 0; j < taps; ++j) {
            // Distance in source frames from the position to tap j.
            double t = double(j - RESAMPLE_REACH + 1) - fraction;
            double x = cutoff * t;
            double sinc = x == 0 ? 1.0 : std::sin(PI * x) / (PI * x);
            double w = t / RESAMPLE_REACH; // Blackman window over [-reach, reach]
            double window = std::fabs(w) >= 1 ? 0.0 : 0.42 + 0.5 * std::cos(PI * w) + 0.08 * std::cos(2 * PI * w);
            weights[j] = sinc * window;
            sum += weights[j];
        }
        // Unity gain at every phase: a constant stays that constant.
        for (int j = 0; j < taps; ++j)
            resampler->coefficients[size_t(phase) * taps + size_t(j)] = float(weights[j] / sum);
    }
}

int64_t sourceFrameOf(int fromRate, int64_t frame)
{
    return frame * fromRate / OUTPUT_HZ;
}

int64_t firstSourceFrame(const Resampler& resampler, int64_t frame)
{
    return sourceFrameOf(resampler.fromRate, frame) - RESAMPLE_REACH + 1;
}

int64_t endSourceFrame(const Resampler& resampler, int64_t frame)
{
    return sourceFrameOf(resampler.fromRate, frame) + RESAMPLE_REACH + 1;
}

int64_t resampledLength(int fromRate, int64_t sourceFrames)
{
    return (sourceFrames * OUTPUT_HZ + fromRate - 1) / fromRate;
}

void resampleFrames(const Resampler& resampler, const int16_t* source, int64_t sourceStart, int64_t sourceCount,
                    int64_t sourceLength, int64_t first, int64_t count, int16_t* out)
{
    constexpr int taps = 2 * RESAMPLE_REACH;
    int64_t sourceEnd = sourceStart + sourceCount;
    for (int64_t k = 0; k < count; ++k) {
        int64_t frame = first + k;
        int64_t scaled = frame * resampler.fromRate;
        int64_t at = scaled / OUTPUT_HZ;
        int phase = int(scaled % OUTPUT_HZ) / resampler.phaseStep;
        const float* weights = &resampler.coefficients[size_t(phase) * taps];
        float left = 0, right = 0;
        for (int j = 0; j < taps; ++j) {
            int64_t n = at - RESAMPLE_REACH + 1 + j;
            if (n < 0 || n < sourceStart || n >= sourceEnd || (sourceLength >= 0 && n >= sourceLength))
                continue;
            const int16_t* frameSamples = source + (n - sourceStart) * 2;
            left += weights[j] * frameSamples[0];
            right += weights[j] * frameSamples[1];
        }
        for (int c = 0; c < 2; ++c) {
            float value = std::floor((c == 0 ? left : right) + 0.5f);
            out[k * 2 + c] = int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
        }
    }
}
