// greetings_pace: paces the greetings ("text") to the camera.
//
// The glyphs keep their pixel size while the letters sit 20 path steps
// (0.08 units) apart, and the first letter leads, so a name reads only where
// the camera sees that part of the path broadside, near, and running from
// right to left on the picture. This tool walks the show row by row with the
// camera and logo tracks in RES_DIR and lets the text crawl while the name
// on the picture reads (each letter at least 32 pixels right of the one
// before at 1920x1080, not behind the logo), for a number of rows per letter
// of each name, and run at one faster pace everywhere else, chosen so that
// the head reaches a given value at a given row. It prints the [text]
// section for a timeline file; paste it in.
#include "asset_set.h"
#include "tracks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SPACING = 20;                     // path steps between letters
constexpr double WIDTH = 1920.0, HEIGHT = 1080.0;
constexpr double ASPECT = 1.77777;              // the show's projection
constexpr double FIELD_OF_VIEW = 45.0;          // degrees, vertical
constexpr double NEAR = 0.1;
constexpr double LEGIBLE_PIXELS = 32.0;         // about a glyph's advance
constexpr double LEGIBLE_SHARE = 0.75;          // of the letter pairs on screen
constexpr int LEGIBLE_RUN = 5;                  // or this many legible pairs
constexpr int GAP = 20;                         // spaces that separate two names

struct Matrix {
    double m[16]; // column-major, as OpenGL keeps it
};

Matrix identity()
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        r.m[i * 5] = 1.0;
    return r;
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r.m[column * 4 + row] += a.m[k * 4 + row] * b.m[column * 4 + k];
    return r;
}

Matrix translation(double x, double y, double z)
{
    Matrix r = identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// glRotate's matrix for a unit axis.
Matrix rotation(double degrees, double x, double y, double z)
{
    double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    Matrix r = identity();
    r.m[0] = x * x * (1 - c) + c;
    r.m[1] = y * x * (1 - c) + z * s;
    r.m[2] = x * z * (1 - c) - y * s;
    r.m[4] = x * y * (1 - c) - z * s;
    r.m[5] = y * y * (1 - c) + c;
    r.m[6] = y * z * (1 - c) + x * s;
    r.m[8] = x * z * (1 - c) + y * s;
    r.m[9] = y * z * (1 - c) - x * s;
    r.m[10] = z * z * (1 - c) + c;
    return r;
}

const char* const CAMERA_TRACKS[6] = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"};
Track camera[6];
// The logo hides what lies behind it on the picture.
const char* const LOGO_TRACKS[4] = {"logo.x", "logo.y", "logo.s", "fade"};
Track logo[4];

struct Rectangle {
    double left, right, bottom, top;
};

// The logo's square on the picture (the logo is drawn 1.5 units from the eye,
// 0.1 units per "logo.x" and "logo.y"); empty while it is faded out.
Rectangle logoAt(Row row, double focal)
{
    if (trackValue(&logo[3], row) < 0.5f)
        return {0, 0, 0, 0};
    double x = 0.1 * trackValue(&logo[0], row), y = 0.1 * trackValue(&logo[1], row);
    double half = trackValue(&logo[2], row);
    auto across = [&](double v) { return (focal / ASPECT * v / 1.5 + 1.0) * WIDTH / 2.0; };
    auto up = [&](double v) { return (focal * v / 1.5 + 1.0) * HEIGHT / 2.0; };
    return {across(x - half), across(x + half), up(y - half), up(y + half)};
}

// The frame's camera transform, as the show builds it.
Matrix cameraAt(Row row)
{
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = trackValue(&camera[i], row);
    Matrix m = translation(v[0], v[1], v[2] - 5.5);
    m = multiply(m, rotation(v[3], 1, 0, 0));
    m = multiply(m, rotation(v[4], 0, 1, 0));
    return multiply(m, rotation(v[5], 0, 0, 1));
}

// The name each letter belongs to (-1 for spaces); names are separated by
// runs of GAP spaces or more.
std::vector<int> nameOfLetters(int* count, std::vector<int>* lengths)
{
    std::vector<int> names(SCROLL_TEXT_LENGTH, -1);
    int spaces = GAP, name = -1;
    for (int j = 0; j < SCROLL_TEXT_LENGTH; ++j) {
        if (scrollText[j] == ' ') {
            ++spaces;
            continue;
        }
        if (spaces >= GAP) {
            ++name;
            lengths->push_back(0);
        }
        spaces = 0;
        names[j] = name;
        ++lengths->back();
    }
    *count = name + 1;
    return names;
}

struct Reading {
    bool readable = false;
    int name = -1; // the name with most letters on the path
};

Reading readAt(Row row, double text, const std::vector<int>& names, int nameCount)
{
    Reading reading;
    long head = std::lround(text);
    if (head < 1)
        return reading;
    Matrix view = cameraAt(row);
    double focal = 1.0 / std::tan(FIELD_OF_VIEW * M_PI / 360.0);
    Rectangle hidden = logoAt(row, focal);
    std::vector<int> letters(size_t(nameCount), 0);
    int pairs = 0, legible = 0;
    bool previousShown = false;
    double previousX = 0, previousY = 0;
    long n = head;
    if (n >= SCROLL_PATH_POINTS)
        n -= (n - SCROLL_PATH_POINTS) / SPACING * SPACING + SPACING;
    for (; n >= 1; n -= SPACING) {
        long j = (head - n) / SPACING;
        if (j >= SCROLL_TEXT_LENGTH)
            break;
        if (names[size_t(j)] >= 0)
            ++letters[size_t(names[size_t(j)])];
        const float* p = ScrollPath[n];
        double eye[3];
        for (int r = 0; r < 3; ++r)
            eye[r] = view.m[r] * p[0] + view.m[4 + r] * p[1] + view.m[8 + r] * p[2] + view.m[12 + r];
        double distance = -eye[2];
        bool shown = distance > NEAR && scrollText[j] != ' ';
        double x = 0, y = 0;
        if (shown) {
            x = (focal / ASPECT * eye[0] / distance + 1.0) * WIDTH / 2.0;
            y = (focal * eye[1] / distance + 1.0) * HEIGHT / 2.0;
            shown = x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT
                    && !(x >= hidden.left && x < hidden.right && y >= hidden.bottom && y < hidden.top);
        }
        if (shown && previousShown) {
            ++pairs;
            // Each letter to the right of the one before, on about the same
            // line: a path that runs the other way shows the name backwards.
            double across = x - previousX, down = std::fabs(y - previousY);
            if (across >= LEGIBLE_PIXELS && down <= across)
                ++legible;
        }
        previousShown = shown;
        previousX = x;
        previousY = y;
    }
    reading.readable = legible >= LEGIBLE_RUN || (pairs >= 3 && legible >= LEGIBLE_SHARE * pairs);
    int most = 0;
    for (int i = 0; i < nameCount; ++i)
        if (letters[size_t(i)] > most) {
            most = letters[size_t(i)];
            reading.name = i;
        }
    return reading;
}

struct Pace {
    double slow, fast;
    double dwell; // rows a name may crawl, for each of its letters
    int start;    // the row the text starts to move
};

// One pace per row from row 0 to `end`; returns where the head gets to.
double walk(const Pace& pace, int end, const std::vector<int>& names, const std::vector<int>& lengths, std::vector<double>* speeds)
{
    int nameCount = int(lengths.size());
    std::vector<int> crawled(size_t(nameCount), 0);
    double text = 0.0;
    for (int row = 0; row < end; ++row) {
        if (row < pace.start) {
            if (speeds)
                speeds->push_back(0.0);
            continue;
        }
        Reading reading = readAt(row, text, names, nameCount);
        bool crawl = reading.readable && reading.name >= 0
                     && crawled[size_t(reading.name)] < pace.dwell * lengths[size_t(reading.name)];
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
                         "  defaults: --slow 6 steps a row, --dwell 4 rows a letter, --start 0, --until 4352 77600\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    Pace pace{6.0, 0.0, 4.0, 0};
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
    for (int i = 0; i < 6; ++i) {
        std::string path = std::string(argv[1]) + "/sync_" + CAMERA_TRACKS[i] + ".qavo";
        if (loadTrackFile(path.c_str(), &camera[i]) != 0) {
            std::fprintf(stderr, "greetings_pace: cannot read \"%s\"\n", path.c_str());
            return 1;
        }
    }
    for (int i = 0; i < 4; ++i) {
        std::string path = std::string(argv[1]) + "/sync_" + LOGO_TRACKS[i] + ".qavo";
        if (loadTrackFile(path.c_str(), &logo[i]) != 0) {
            std::fprintf(stderr, "greetings_pace: cannot read \"%s\"\n", path.c_str());
            return 1;
        }
    }
    int nameCount = 0;
    std::vector<int> lengths;
    std::vector<int> names = nameOfLetters(&nameCount, &lengths);

    // The faster pace by bisection: the head's end value grows with it.
    auto reaches = [&](double fast) {
        Pace tried = pace;
        tried.fast = fast;
        return walk(tried, end, names, lengths, nullptr) >= target;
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
    walk(pace, end, names, lengths, &speeds);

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
