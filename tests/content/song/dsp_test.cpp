// The music generator's own maths and the two building blocks whose faults
// would not show as a wrong length or level: the filter's response and the
// limiter's guarantee.
#include "dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(SongDsp, MathsMatchTheLibraryToNearDoublePrecision)
{
    for (double x = -30.0; x <= 30.0; x += 0.0137) {
        EXPECT_NEAR(exp2d(x) / std::exp2(x), 1.0, 1e-13) << x;
        EXPECT_NEAR(expd(x / 3.0) / std::exp(x / 3.0), 1.0, 1e-13) << x;
        EXPECT_NEAR(sinCycles(x), std::sin(2.0 * PI * x), 1e-12) << x;
        EXPECT_NEAR(cosCycles(x), std::cos(2.0 * PI * x), 1e-12) << x;
        EXPECT_NEAR(tanhd(x / 4.0), std::tanh(x / 4.0), 1e-13) << x;
        double positive = std::fabs(x) + 1e-3;
        EXPECT_NEAR(log2d(positive), std::log2(positive), 1e-13) << positive;
    }
    EXPECT_EQ(exp2d(-2000.0), 0.0);
    EXPECT_DOUBLE_EQ(noteHz(69.0), 440.0);
    EXPECT_NEAR(noteHz(57.0), 220.0, 1e-10);
    EXPECT_NEAR(dbToGain(-6.0), 0.501187, 1e-6);
}

// Gain of the low-pass for a sine at `hz`, after it settles.
double lowPassGain(double cutoff, double hz)
{
    Svf f{};
    svfSet(f, cutoff, 0.0);
    Osc o{};
    oscSetHz(o, hz);
    double peak = 0.0;
    for (int i = 0; i < SAMPLE_RATE; i++) {
        double y = svfRun(f, oscSine(o)).lp;
        if (i > SAMPLE_RATE / 2) {
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}

TEST(SongDsp, LowPassPassesTheBandAndFallsTwelveDecibelsAnOctave)
{
    EXPECT_NEAR(lowPassGain(2000.0, 50.0), 1.0, 0.01);
    EXPECT_NEAR(lowPassGain(2000.0, 2000.0), 0.5, 0.02); // no resonance: k = 2
    double octaveUp = 20.0 * std::log10(lowPassGain(1000.0, 8000.0) / lowPassGain(1000.0, 4000.0));
    EXPECT_NEAR(octaveUp, -12.0, 1.5);
}

TEST(SongDsp, LimiterHoldsTheCeilingAndLeavesQuietPassagesAlone)
{
    const double ceiling = 0.5;
    const int lookahead = 64;
    std::vector<float> buf(2 * 20000);
    for (size_t i = 0; i < 20000; i++) {
        double s = 0.3 * std::sin(0.05 * double(i));
        // Single-sample spikes and a loud stretch in the middle.
        if (i == 3000 || i == 3001 || (i >= 9000 && i < 11000)) {
            s *= 4.0;
        }
        buf[2 * i] = float(s);
        buf[2 * i + 1] = float(-s);
    }
    std::vector<float> in = buf;
    std::vector<float> gains;
    limitBuffer(buf, ceiling, lookahead, 0.01, &gains);
    ASSERT_EQ(gains.size(), size_t(20000));
    double previousGain = 1.0;
    size_t previous = 0;
    for (size_t i = 0; i < 20000; i++) {
        EXPECT_LE(std::fabs(buf[2 * i]), ceiling * (1.0 + 1e-6)) << i;
        EXPECT_LE(std::fabs(buf[2 * i + 1]), ceiling * (1.0 + 1e-6)) << i;
        // The reported gain is the one applied.
        EXPECT_NEAR(double(gains[i]) * in[2 * i], buf[2 * i], 1e-6) << i;
        if (std::fabs(in[2 * i]) > 0.05) {
            // The gain moves smoothly: a look-ahead's share a sample at most.
            double gain = double(buf[2 * i]) / in[2 * i];
            double most = double(i - previous) / lookahead + 1e-4;
            EXPECT_LE(std::fabs(gain - previousGain), most) << i;
            previousGain = gain;
            previous = i;
        }
    }
    // Well before the first spike and long after the loud stretch: untouched.
    for (size_t i : {100u, 2000u, 19000u}) {
        EXPECT_FLOAT_EQ(buf[2 * i], in[2 * i]) << i;
    }
}
