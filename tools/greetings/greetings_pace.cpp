// greetings_pace: paces the greetings ("text") to the camera.
//
// The glyphs keep their pixel size while the letters sit 20 path steps
// (0.08 units) apart, and the first letter leads, so a name reads only where
// the camera sees that part of the path broadside, near, and running from
// right to left on the picture (greetings_reading.h). This tool walks the show row by row with the
// camera and logo tracks in RES_DIR and lets the text crawl while the name
// on the picture reads (each letter at least 32 pixels right of the one
// before at 1920x1080, not behind the logo), for a number of rows per letter
// of each name, and run at one faster pace everywhere else, chosen so that
// the head reaches a given value at a given row. It prints the [text]
// section for a timeline file; paste it in.
#include "greetings_reading.h"
#include "track_names.h"
#include "tracks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The six camera tracks, then the logo's, in GreetingsTracks' order.
const char* const TRACK_NAMES[10] = {CAMERA_TRACK_NAMES[0], CAMERA_TRACK_NAMES[1], CAMERA_TRACK_NAMES[2],
                                     CAMERA_TRACK_NAMES[3], CAMERA_TRACK_NAMES[4], CAMERA_TRACK_NAMES[5],
                                     "logo.x", "logo.y", "logo.s", "fade"};
Track tracks[10];

struct Pace {
    double slow, fast;
    double dwell; // rows a name may crawl, for each of its letters
    int start;    // the row the text starts to move
};

// One pace per row from row 0 to `end`; returns where the head gets to.
double walk(const Pace& pace, int end, const GreetingsTracks& shown, const GreetingNames& names,
            std::vector<double>* speeds)
{
    std::vector<int> crawled(names.lengths.size(), 0);
    double text = 0.0;
    for (int row = 0; row < end; ++row) {
        if (row < pace.start) {
            if (speeds)
                speeds->push_back(0.0);
            continue;
        }
        GreetingsReading reading = readGreetingsAt(shown, row, text, names);
        bool crawl = reading.reads() && reading.name >= 0
                     && crawled[size_t(reading.name)] < pace.dwell * names.lengths[size_t(reading.name)];
        if (crawl)
            ++crawled[size_t(reading.name)];
        double speed = crawl ? pace.slow : pace.fast;
        if (speeds)
            speeds->push_back(speed);
        text += speed;
    }
    return text;
}

int usage()
{
    std::fprintf(stderr, "usage: greetings_pace RES_DIR [--slow STEPS] [--dwell ROWS] [--start ROW] [--until ROW VALUE]\n"
                         "  defaults: --slow 6 steps a row, --dwell 6 rows a letter, --start 48, --until 4352 77600\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    Pace pace{6.0, 0.0, 6.0, 48};
    int end = 4352;
    double target = 77600.0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--slow") == 0 && i + 1 < argc)
            pace.slow = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--dwell") == 0 && i + 1 < argc)
            pace.dwell = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc)
            pace.start = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--until") == 0 && i + 2 < argc) {
            end = std::atoi(argv[++i]);
            target = std::atof(argv[++i]);
        } else
            return usage();
    }
    if (pace.slow <= 0 || pace.dwell < 0 || end <= 0 || target <= pace.slow * end || pace.start < 0 || pace.start >= end)
        return usage();
    for (int i = 0; i < 10; ++i) {
        std::string path = trackFileName(argv[1], SHOW_TRACK_BASE, TRACK_NAMES[i]);
        if (loadTrackFile(path.c_str(), &tracks[i]) != 0) {
            std::fprintf(stderr, "greetings_pace: cannot read \"%s\"\n", path.c_str());
            return 1;
        }
    }
    GreetingsTracks shown;
    for (int i = 0; i < 6; ++i)
        shown.camera[i] = &tracks[i];
    for (int i = 0; i < 4; ++i)
        shown.logo[i] = &tracks[6 + i];
    GreetingNames names = splitGreetingNames();

    // The faster pace by bisection: the head's end value grows with it.
    auto reaches = [&](double fast) {
        Pace tried = pace;
        tried.fast = fast;
        return walk(tried, end, shown, names, nullptr) >= target;
    };
    double low = pace.slow, high = target / (end - pace.start);
    while (!reaches(high))
        high *= 2.0;
    for (int i = 0; i < 40; ++i) {
        double middle = (low + high) / 2.0;
        if (reaches(middle))
            high = middle;
        else
            low = middle;
    }
    pace.fast = high;
    std::vector<double> speeds;
    walk(pace, end, shown, names, &speeds);

    // A key wherever the pace changes; the last lands on the target.
    std::printf("[text]\n0     0       linear\n");
    double text = 0.0;
    int crawlRows = 0;
    for (int row = 1; row < end; ++row) {
        text += speeds[size_t(row - 1)];
        if (speeds[size_t(row)] != speeds[size_t(row - 1)])
            std::printf("%-6d%-8.1f%s\n", row, text, "linear");
    }
    for (double s : speeds)
        crawlRows += s == pace.slow;
    std::printf("%-6d%-8.0f%s\n", end, target, "linear");
    std::fprintf(stderr, "greetings_pace: %.2f steps a row, %.0f while a name reads (%d rows)\n", pace.fast,
                 pace.slow, crawlRows);
    return 0;
}
