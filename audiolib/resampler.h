// Conversion of a stream's own sample rate to the output's 44,100 Hz: a
// windowed-sinc filter evaluated at exact rational positions, so output
// frame k is always computed from the same source frames with the same
// coefficients, however the stream is cut into pieces or sought. Portable:
// both platforms give the same samples.
//
// Output frame k lies at source position k * rate / 44100; it is computed
// from the RESAMPLE_REACH source frames on either side of that position
// (frames before 0 or past the stream's end count as silence).
#pragma once

#include <cstdint>
#include <vector>

// Source frames the filter reaches on each side of a position.
constexpr int RESAMPLE_REACH = 16;

struct Resampler {
    int fromRate;                    // the stream's rate, Hz
    int phaseStep;                   // gcd(fromRate, 44100): positions fall on multiples of it
    std::vector<float> coefficients; // 2 * RESAMPLE_REACH per phase, 44100 / phaseStep phases
};

// A converter from `fromRate` Hz (8,000 to 48,000) to 44,100 Hz.
void makeResampler(int fromRate, Resampler* resampler);

// The first source frame that output frame `frame` needs (may be negative)
// and one past the last.
int64_t firstSourceFrame(const Resampler& resampler, int64_t frame);
int64_t endSourceFrame(const Resampler& resampler, int64_t frame);

// Output frames a stream of `sourceFrames` frames becomes.
int64_t resampledLength(int fromRate, int64_t sourceFrames);

// The source frame at or before output frame `frame`.
int64_t sourceFrameOf(int fromRate, int64_t frame);

// Output frames [first, first + count) into `out` (stereo, interleaved).
// `source` holds stereo source frames from `sourceStart`, `sourceCount` of
// them, covering every frame the outputs need that lies in the stream;
// frames outside [0, sourceLength) are silence (sourceLength -1: unknown,
// then only frames before 0 are).
void resampleFrames(const Resampler& resampler, const int16_t* source, int64_t sourceStart, int64_t sourceCount,
                    int64_t sourceLength, int64_t first, int64_t count, int16_t* out);
