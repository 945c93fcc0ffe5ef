// timeline_sheet: the show's structure in one picture. On top the music's
// waveform with its sections; under it each of the show's tracks as a
// curve on the same time axis, its keys marked, named on the left with the
// range it spans. Run in the show's working directory (bin/), where res/ and
// the music lie:
//
//     timeline_sheet OUT.png [--res DIR] [--music FILE] [--font FILE]
//
// Native build only: it draws with the content generators' painting kit and
// our font, decodes the music with our audio library's decoder and writes
// the PNG with libpng.
#include "broken_pipe.h"
#include "decoder.h"
#include "outside_file.h"
#include "paint.h"
#include "png_io.h"
#include "score.h"
#include "track_table.h"
#include "track_text.h"
#include "tracks.h"
#include "output_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SHOW_ROWS = SONG_ROWS;

// The sheet's layout, in pixels.
constexpr int LABEL_WIDTH = 220;
constexpr int PLOT_WIDTH = SHOW_ROWS / 2; // two rows a pixel
constexpr int MARGIN = 24;
constexpr int WIDTH = LABEL_WIDTH + PLOT_WIDTH + 6 * MARGIN; // room for the last section's name
constexpr int TITLE_HEIGHT = 56;
constexpr int SECTION_HEIGHT = 34;
constexpr int WAVE_HEIGHT = 180;
constexpr int AXIS_HEIGHT = 30;
constexpr int LANE_HEIGHT = 64;
constexpr int LANE_GAP = 10;
constexpr int WAVE_TOP = TITLE_HEIGHT + SECTION_HEIGHT;
constexpr int AXIS_TOP = WAVE_TOP + WAVE_HEIGHT;
constexpr int LANES_TOP = AXIS_TOP + AXIS_HEIGHT;
constexpr int HEIGHT = LANES_TOP + SHOW_TRACK_COUNT * (LANE_HEIGHT + LANE_GAP) + MARGIN;

const Rgb BACKGROUND = hex(0x0d0a16);
const Rgb LANE = hex(0x171225);
const Rgb GRID = hex(0x2a2340);
const Rgb SECTION_LINE = hex(0x6b5a9a);
const Rgb TEXT = hex(0xe8e0ff);
const Rgb DIM_TEXT = hex(0x9a90b8);
const Rgb WAVE = hex(0x3fd0e0);
const Rgb CURVE = hex(0xff5cc8);
const Rgb KEY = hex(0xffc04a);

int xOfRow(double row) { return LABEL_WIDTH + int(std::floor(row / SHOW_ROWS * PLOT_WIDTH)); }

void fill(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, float alpha = 1.0f)
{
    forRect(c, float(x0), float(y0), float(x1), float(y1),
            [&](int x, int y, float, float) { c.blend(x, y, colour, alpha); });
}

// Text with its left edge at x, centred on y.
void label(Canvas& c, const std::string& text, int x, int y, float capPx, Rgb colour)
{
    Mask m = textMask(text, capPx);
    stampMask(c, m, float(x), float(y) - float(m.height) * 0.5f, colour);
}

// Four significant digits, but whole numbers of five digits or more in full
// ("80992", not "8.099e+04").
std::string figure(double v)
{
    char text[32];
    if (std::fabs(v) >= 10000.0 && std::fabs(v) < 1e9)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// Bars every four as faint lines, sections as brighter ones, over the
// whole height below the title.
void drawGrid(Canvas& c)
{
    for (int bar = 0; bar <= SHOW_ROWS / ROWS_PER_BAR; bar += 4)
        fill(c, xOfRow(bar * ROWS_PER_BAR), WAVE_TOP, xOfRow(bar * ROWS_PER_BAR) + 1, HEIGHT - MARGIN, GRID);
    for (int s = 0; s < SONG_SECTION_COUNT; ++s) {
        int x = xOfRow(SONG_SECTIONS[s].firstBar * ROWS_PER_BAR);
        fill(c, x, TITLE_HEIGHT, x + 2, HEIGHT - MARGIN, SECTION_LINE);
        label(c, SONG_SECTIONS[s].name, x + 8, TITLE_HEIGHT + SECTION_HEIGHT / 2, 13.0f, TEXT);
    }
}

// The music's waveform: per pixel column the highest and lowest sample of
// either channel.
void drawWave(Canvas& c, const Pcm& pcm)
{
    int mid = WAVE_TOP + WAVE_HEIGHT / 2;
    double half = WAVE_HEIGHT * 0.5 - 6;
    for (int px = 0; px < PLOT_WIDTH; ++px) {
        double rowFrom = double(px) * SHOW_ROWS / PLOT_WIDTH;
        int64_t from = int64_t(rowFrom / ROWS_PER_SECOND * OUTPUT_RATE);
        int64_t to = int64_t((rowFrom + double(SHOW_ROWS) / PLOT_WIDTH) / ROWS_PER_SECOND * OUTPUT_RATE);
        to = std::min(to, pcm.frames);
        int lo = 0, hi = 0;
        for (int64_t i = from; i < to; ++i)
            for (int ch = 0; ch < 2; ++ch) {
                int s = pcm.samples[size_t(2 * i + ch)];
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        int y0 = mid - int(std::lround(hi / 32768.0 * half));
        int y1 = mid - int(std::lround(lo / 32768.0 * half));
        fill(c, LABEL_WIDTH + px, y0, LABEL_WIDTH + px + 1, y1 + 1, WAVE);
    }
    label(c, "music", MARGIN, mid, 14.0f, TEXT);
}

// Seconds and bars along the axis under the waveform.
void drawAxis(Canvas& c)
{
    for (int bar = 0; bar < SHOW_ROWS / ROWS_PER_BAR; bar += 8) {
        int row = bar * ROWS_PER_BAR;
        char text[48];
        int seconds = int(row / ROWS_PER_SECOND);
        std::snprintf(text, sizeof text, "BAR %d  ROW %d  %d:%02d", bar, row, seconds / 60, seconds % 60);
        label(c, text, xOfRow(row) + 6, AXIS_TOP + AXIS_HEIGHT / 2, 9.0f, DIM_TEXT);
    }
}

void drawTrack(Canvas& c, const Track& track, int top)
{
    fill(c, LABEL_WIDTH, top, LABEL_WIDTH + PLOT_WIDTH, top + LANE_HEIGHT, LANE, 0.7f);
    label(c, track.name, MARGIN, top + LANE_HEIGHT / 2 - 9, 14.0f, TEXT);
    if (track.keyCount == 0) {
        label(c, "NO KEYS", MARGIN, top + LANE_HEIGHT / 2 + 13, 10.0f, DIM_TEXT);
        return;
    }
    // The range over the show, sampled a quarter row apart, so that short
    // flashes count.
    std::vector<float> lo(PLOT_WIDTH), hi(PLOT_WIDTH);
    float low = trackValue(&track, 0.0), high = low;
    for (int px = 0; px < PLOT_WIDTH; ++px) {
        lo[px] = hi[px] = trackValue(&track, double(px) * SHOW_ROWS / PLOT_WIDTH);
        for (double row = double(px) * SHOW_ROWS / PLOT_WIDTH; row < double(px + 1) * SHOW_ROWS / PLOT_WIDTH;
             row += 0.25) {
            float v = trackValue(&track, row);
            lo[px] = std::min(lo[px], v);
            hi[px] = std::max(hi[px], v);
        }
        low = std::min(low, lo[px]);
        high = std::max(high, hi[px]);
    }
    label(c, figure(low) + " .. " + figure(high), MARGIN, top + LANE_HEIGHT / 2 + 13, 10.0f, DIM_TEXT);
    double span = high > low ? double(high) - double(low) : 1.0;
    auto yOf = [&](float v) { return top + LANE_HEIGHT - 4 - int(std::lround((v - low) / span * (LANE_HEIGHT - 8))); };
    for (int px = 0; px < PLOT_WIDTH; ++px)
        fill(c, LABEL_WIDTH + px, yOf(hi[px]), LABEL_WIDTH + px + 1, yOf(lo[px]) + 2, CURVE);
    for (int k = 0; k < track.keyCount; ++k) {
        const TrackKey& key = track.keys[k];
        if (key.row < 0 || key.row > SHOW_ROWS)
            continue;
        int x = xOfRow(key.row), y = yOf(key.value);
        fill(c, x - 1, y - 2, x + 2, y + 3, KEY);
    }
}

// The sheet decodes the whole music in memory; a song of minutes is some
// megabytes, and a FIFO or device in its place is refused, not waited on.
constexpr size_t MAX_MUSIC_BYTES = size_t(256) << 20;

const char* USAGE =
    "usage: timeline_sheet OUT.png [--res DIR | --timeline FILE] [--music FILE] [--font FILE]\n"
    "       timeline_sheet --help\n"
    "  the tracks from DIR (default res) or from the timeline text FILE, compiled in memory\n";

} // namespace

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::string out = argv[1];
    std::string res = "res";
    std::string music = "Vantrel - Duskwave.mp3";
    std::string font = DEFAULT_FONT;
    std::string timelinePath;
    for (int i = 2; i < argc; ++i) {
        std::string* option = std::strcmp(argv[i], "--res") == 0        ? &res
                              : std::strcmp(argv[i], "--music") == 0    ? &music
                              : std::strcmp(argv[i], "--font") == 0     ? &font
                              : std::strcmp(argv[i], "--timeline") == 0 ? &timelinePath
                                                                        : nullptr;
        if (!option || i + 1 >= argc) {
            std::fprintf(stderr, "timeline_sheet: unexpected argument \"%s\"\n%s", argv[i], USAGE);
            return 2;
        }
        *option = argv[++i];
    }

    std::vector<TrackText> timeline;
    if (!timelinePath.empty()) {
        std::string error;
        std::vector<std::string> warnings;
        if (!readTimelineFile(timelinePath, timeline, error, &warnings)) {
            std::fprintf(stderr, "timeline_sheet: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "timeline_sheet: %s\n", warning.c_str());
    }

    if (!loadFont(font)) {
        std::fprintf(stderr, "timeline_sheet: cannot open the font \"%s\"\n", font.c_str());
        return 1;
    }
    std::vector<unsigned char> mp3;
    Pcm pcm{};
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(music.c_str(), MAX_MUSIC_BYTES, &mp3, &problem)) {
        std::fprintf(stderr, "timeline_sheet: cannot read \"%s\" (%s)\n", music.c_str(), problem.reason.c_str());
        return 1;
    }
    if (!decodeMp3(mp3.data(), mp3.size(), music.c_str(), &pcm))
        return 1;

    Canvas canvas(WIDTH, HEIGHT, BACKGROUND);
    label(canvas, "DUSKWAVE: THE MUSIC AND THE SEVENTEEN TRACKS", MARGIN, TITLE_HEIGHT / 2, 18.0f, TEXT);
    drawGrid(canvas);
    drawWave(canvas, pcm);
    drawAxis(canvas);
    for (int t = 0; t < SHOW_TRACK_COUNT; ++t) {
        Track track;
        track.name = SHOW_TRACKS[t].name;
        if (!timelinePath.empty()) {
            useTimelineKeys(timeline, {&track});
        } else {
            std::string path = trackFileName(res, SHOW_TRACK_BASE, track.name);
            if (loadTrackFile(path.c_str(), &track) != 0)
                std::fprintf(stderr, "timeline_sheet: no track file \"%s\"\n", path.c_str());
        }
        drawTrack(canvas, track, LANES_TOP + t * (LANE_HEIGHT + LANE_GAP));
    }
    std::string why;
    if (!writePng(out, {WIDTH, HEIGHT, PngKind::RGB, toRgb8(canvas), {}, {}}, PNG_LEVEL_IMAGES, why)) {
        std::fprintf(stderr, "timeline_sheet: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
