#include "greetings_reading.h"

#include "asset_set.h"
#include "camera_rig.h"
#include "scroll_letters.h"

#include <cmath>

namespace {

constexpr double WIDTH = 1920.0, HEIGHT = 1080.0;
constexpr double LEGIBLE_PIXELS = 32.0;     // about a glyph's advance
constexpr double LEGIBLE_SHARE = 0.75;      // of the letter pairs on the picture
constexpr int LEGIBLE_RUN = 5;              // or this many legible pairs
constexpr int GAP = 20;                     // spaces that separate two names
constexpr double LOGO_DISTANCE = 1.5;       // from the eye
constexpr float LOGO_SHOWN = 0.5f;          // "fade" from which it hides the text

} // namespace

bool GreetingsReading::reads() const
{
    return legible >= LEGIBLE_RUN || (pairs >= 3 && legible >= LEGIBLE_SHARE * pairs);
}

GreetingNames splitGreetingNames()
{
    GreetingNames names;
    names.nameOfLetter.assign(SCROLL_TEXT_LENGTH, -1);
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
    double focal = cameraFocalLength(), aspect = PICTURE_ASPECT;
    std::vector<int> letters(names.lengths.size(), 0);
    bool previousShown = false;
    double previousX = 0, previousY = 0;
    forEachPlacedLetter(head, SCROLL_PATH_POINTS, SCROLL_TEXT_LENGTH, [&](int64_t step, int64_t letter) {
        int name = names.nameOfLetter[size_t(letter)];
        if (name >= 0)
            ++letters[size_t(name)];
        const float* p = ScrollPath[step];
        Point3 eye = toEyeSpace(modelview, {p[0], p[1], p[2]});
        double distance = -eye.z;
        bool shown = distance > NEAR_PLANE && name >= 0;
        double x = 0, y = 0;
        if (shown) {
            x = (focal / aspect * eye.x / distance + 1.0) * WIDTH / 2.0;
            y = (focal * eye.y / distance + 1.0) * HEIGHT / 2.0;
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
        previousShown = shown;
        previousX = x;
        previousY = y;
    });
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
    float v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = trackValue(tracks.camera[i], row);
    cameraModelview({v[0], v[1], v[2], v[3], v[4], v[5]}, modelview);
}

PictureRect logoRectAt(const GreetingsTracks& tracks, Row row)
{
    if (trackValue(tracks.logo[3], row) < LOGO_SHOWN)
        return {};
    double focal = cameraFocalLength(), aspect = PICTURE_ASPECT;
    // 0.1 units per "logo.x" and "logo.y"; the unit square scaled by "logo.s".
    double x = 0.1 * trackValue(tracks.logo[0], row), y = 0.1 * trackValue(tracks.logo[1], row);
    double half = trackValue(tracks.logo[2], row);
    auto across = [&](double v) { return (focal / aspect * v / LOGO_DISTANCE + 1.0) * WIDTH / 2.0; };
    auto up = [&](double v) { return (focal * v / LOGO_DISTANCE + 1.0) * HEIGHT / 2.0; };
    return {across(x - half), across(x + half), up(y - half), up(y + half)};
}

GreetingsReading readGreetingsAt(const GreetingsTracks& tracks, Row row, double text, const GreetingNames& names)
{
    double modelview[16];
    cameraMatrixAt(tracks, row, modelview);
    return readGreetings(modelview, text, names, logoRectAt(tracks, row));
}
