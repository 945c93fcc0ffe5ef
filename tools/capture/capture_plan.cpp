#include "capture_plan.h"

#include "track_table.h"
#include "track_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr int MAX_SIDE = 16384;

// The first frame whose row is at or after `row`; the division may land one
// frame off either way, so the neighbours are checked.
int64_t firstFrameFrom(Row row, int fps)
{
    if (!(row > 0.0))
        return 0;
    auto n = int64_t(std::ceil(row / ROWS_PER_SECOND * fps));
    while (frameRow(n, fps) < row)
        ++n;
    while (n > 0 && frameRow(n - 1, fps) >= row)
        --n;
    return n;
}

} // namespace

Row frameRow(int64_t n, int fps)
{
    return double(n) / fps * ROWS_PER_SECOND;
}

FrameSpan planFrames(int fps, Row from, Row to, double musicSeconds, float (*sceneAt)(Row))
{
    FrameSpan span = {firstFrameFrom(from, fps), 0};
    span.last = span.first - 1;
    for (int64_t n = span.first;; ++n) {
        Row row = frameRow(n, fps);
        if (!(row < to) || !(double(n) / fps < musicSeconds))
            break;
        span.last = n;
        if (sceneAt(row) >= END_SCENE)
            break;
    }
    return span;
}

SampleSpan planSamples(const FrameSpan& frames, int fps)
{
    int64_t first = std::llround(double(frames.first) * SAMPLE_RATE / fps);
    int64_t end = std::llround(double(frames.last + 1) * SAMPLE_RATE / fps);
    return {first, end - first};
}

std::string minutesSeconds(double seconds)
{
    // Rounded to hundredths first, so that 59.999 reads 1:00.00.
    auto hundredths = int64_t(std::llround(seconds * 100.0));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", (long long)(hundredths / 6000),
                  (long long)(hundredths / 100 % 60), (long long)(hundredths % 100));
    return text;
}

bool parseInt(const char* text, int low, int high, int* out)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = int(value);
    return true;
}

bool parseSize(const char* text, int* width, int* height)
{
    if (text == nullptr)
        return false;
    std::string s = text;
    size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    int w = 0, h = 0;
    if (!parseInt(s.substr(0, x).c_str(), 1, MAX_SIDE, &w) || !parseInt(s.substr(x + 1).c_str(), 1, MAX_SIDE, &h))
        return false;
    if (static_cast<long long>(w) * h > MAX_CAPTURE_PIXELS)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool parseRow(const char* text, Row* out)
{
    double value = 0.0;
    if (text == nullptr || !parseRowArgument(text, value) || value < 0.0 || value > MAX_CAPTURE_ROW)
        return false;
    *out = value;
    return true;
}
