/*
 * Works out on the processor which greeting letters a camera shows and whether neighbouring ones
 * stand legibly side by side. The text is first split once into names; then, for a row, the tracks
 * give a modelview matrix and the logo's rectangle, and each letter on the path is projected with
 * them to pixels. The result counts neighbouring pairs and legible pairs, from which the verdict
 * is drawn. Nothing is kept between calls, so rows can be asked for in any order.
 */
#include "greetings_reading.h"

#include "asset_set.h"

#include <cmath>

namespace {

constexpr int SPACING = 20;                 // path steps between letters
constexpr double WIDTH = 1920.0, HEIGHT = 1080.0;
constexpr double ASPECT = 1.77777;          // the show's projection
constexpr double FIELD_OF_VIEW = 45.0;      // degrees, vertical
constexpr double NEAR = 0.1;
constexpr double LEGIBLE_PIXELS = 32.0;     // about a glyph's advance
constexpr double LEGIBLE_SHARE = 0.75;      // of the letter pairs on the picture
constexpr int LEGIBLE_RUN = 5;              // or this many legible pairs
constexpr int GAP = 20;                     // spaces that separate two names
constexpr double LOGO_DISTANCE = 1.5;       // from the eye
constexpr float LOGO_SHOWN = 0.5f;          // "fade" from which it hides the text

double focalLength() { return 1.0 / std::tan(FIELD_OF_VIEW * M_PI / 360.0); }

void multiply(const double a[16], const double b[16], double out[16])
{
    // The product is built apart from `out` because rotate() passes the same matrix as `a` and
    // `out`.
    double r[16] = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

void identity(double m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

// glRotate about a unit axis, applied to `m`.
void rotate(double m[16], double degrees, double x, double y, double z)
{
    double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double r[16];
    identity(r);
    r[0] = x * x * (1 - c) + c;
    r[1] = y * x * (1 - c) + z * s;
    r[2] = x * z * (1 - c) - y * s;
    r[4] = x * y * (1 - c) - z * s;
    r[5] = y * y * (1 - c) + c;
    r[6] = y * z * (1 - c) + x * s;
    r[8] = x * z * (1 - c) + y * s;
    r[9] = y * z * (1 - c) - x * s;
    r[10] = z * z * (1 - c) + c;
    // Multiplying on the right makes the new rotation act on a point before whatever `m` already
    // holds.
    multiply(m, r, m);
}

} // namespace

bool GreetingsReading::reads() const
{
    // Under three pairs never pass; 3 or 4 pairs need 3 legible, 5 need 4. Five legible pairs are
    // enough however many others fail.
    return legible >= LEGIBLE_RUN || (pairs >= 3 && legible >= LEGIBLE_SHARE * pairs);
}

GreetingNames splitGreetingNames()
{
    GreetingNames names;
    names.nameOfLetter.assign(SCROLL_TEXT_LENGTH, -1);
    // Starting at GAP makes the first letter open a part even with no spaces before it;
    // lengths.back() below relies on that.
    int spaces = GAP;
    for (int j = 0; j < SCROLL_TEXT_LENGTH; ++j) {
        if (scrollText[j] == ' ') {
            ++spaces;
            continue;
        }
        if (spaces >= GAP)
            names.lengths.push_back(0);
        spaces = 0;
        names.nameOfLetter[size_t(j)] = int(names.lengths.size()) - 1;
        ++names.lengths.back();
    }
    return names;
}

GreetingsReading readGreetings(const double modelview[16], double text, const GreetingNames& names,
                               const PictureRect& hidden)
{
    GreetingsReading reading;
    long head = std::lround(text);
    if (head < 1)
        return reading;
    double focal = focalLength();
    std::vector<int> letters(names.lengths.size(), 0);
    bool previousShown = false;
    double previousX = 0, previousY = 0;
    // The letters from the head back, as the show places them.
    long n = head;
    // Brings n into the last SPACING points of the path in whole letter steps, so the index stays
    // in range and the spacing is kept. A head 45 past SCROLL_PATH_POINTS loses 60 and lands 15
    // before it, so j starts at 3: the first three letters have run off.
    if (n >= SCROLL_PATH_POINTS)
        n -= (n - SCROLL_PATH_POINTS) / SPACING * SPACING + SPACING;
    for (; n >= 1; n -= SPACING) {
        long j = (head - n) / SPACING;
        if (j >= SCROLL_TEXT_LENGTH)
            break;
        // Counted before the visibility test, so letters off the picture or behind the logo also
        // weigh in choosing the name.
        int name = names.nameOfLetter[size_t(j)];
        if (name >= 0)
            ++letters[size_t(name)];
        const float* p = ScrollPath[n];
        double eye[3];
        for (int r = 0; r < 3; ++r)
            eye[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
        double distance = -eye[2];
        // The distance test also keeps the divisions below away from zero and from points behind
        // the eye.
        bool shown = distance > NEAR && name >= 0;
        double x = 0, y = 0;
        if (shown) {
            x = (focal / ASPECT * eye[0] / distance + 1.0) * WIDTH / 2.0;
            y = (focal * eye[1] / distance + 1.0) * HEIGHT / 2.0;
            // Half-open bounds let an all-zero rectangle hide nothing.
            shown = x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT
                    && !(x >= hidden.left && x < hidden.right && y >= hidden.bottom && y < hidden.top);
        }
        if (shown && previousShown) {
            ++reading.pairs;
            // Each letter to the right of the one before, on about the same
            // line: a path that runs the other way shows the name backwards.
            double across = x - previousX, down = std::fabs(y - previousY);
            if (across >= LEGIBLE_PIXELS && down <= across)
                ++reading.legible;
        }
        // A space or hidden letter breaks the chain, so letters on either side of it never form a
        // pair.
        previousShown = shown;
        previousX = x;
        previousY = y;
    }
    int most = 0;
    for (size_t i = 0; i < letters.size(); ++i)
        if (letters[i] > most) {
            most = letters[i];
            reading.name = int(i);
        }
    return reading;
}

void cameraMatrixAt(const GreetingsTracks& tracks, Row row, double modelview[16])
{
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = trackValue(tracks.camera[i], row);
    // The translation goes in first, so points are turned about z, then y, then x, and moved last.
    identity(modelview);
    modelview[12] = v[0];
    modelview[13] = v[1];
    modelview[14] = v[2] - 5.5;
    rotate(modelview, v[3], 1, 0, 0);
    rotate(modelview, v[4], 0, 1, 0);
    rotate(modelview, v[5], 0, 0, 1);
}

PictureRect logoRectAt(const GreetingsTracks& tracks, Row row)
{
    if (trackValue(tracks.logo[3], row) < LOGO_SHOWN)
        return {};
    double focal = focalLength();
    // 0.1 units per "logo.x" and "logo.y"; the unit square scaled by "logo.s".
    double x = 0.1 * trackValue(tracks.logo[0], row), y = 0.1 * trackValue(tracks.logo[1], row);
    double half = trackValue(tracks.logo[2], row);
    auto across = [&](double v) { return (focal / ASPECT * v / LOGO_DISTANCE + 1.0) * WIDTH / 2.0; };
    auto up = [&](double v) { return (focal * v / LOGO_DISTANCE + 1.0) * HEIGHT / 2.0; };
    // With x and y at 0 and a half size of 0.5, this spans about 525 to 1395 across and 105 to 975
    // up.
    return {across(x - half), across(x + half), up(y - half), up(y + half)};
}

GreetingsReading readGreetingsAt(const GreetingsTracks& tracks, Row row, double text, const GreetingNames& names)
{
    double modelview[16];
    cameraMatrixAt(tracks, row, modelview);
    return readGreetings(modelview, text, names, logoRectAt(tracks, row));
}
