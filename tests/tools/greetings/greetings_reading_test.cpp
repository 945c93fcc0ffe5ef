// Whether the greetings read and whether their letters pile up: a name on
// the same stretch of the path seen close and the right way round, from
// behind, from far away, behind the logo or the panel, and end on.
#include "greetings_reading.h"

#include "asset_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};

Vec minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a)
{
    double length = std::sqrt(dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// A modelview matrix for an eye looking at a point, up being +y.
void lookAt(Vec eye, Vec target, double m[16])
{
    Vec forward = unit(minus(target, eye));
    Vec right = unit(cross(forward, {0, 1, 0}));
    Vec up = cross(right, forward);
    const Vec rows[3] = {right, up, {-forward.x, -forward.y, -forward.z}};
    for (int r = 0; r < 3; ++r) {
        m[r] = rows[r].x;
        m[4 + r] = rows[r].y;
        m[8 + r] = rows[r].z;
        m[12 + r] = -dot(rows[r], eye);
        m[3 + 4 * r] = 0.0;
    }
    m[15] = 1.0;
}

// A name placed on the greetings' last climb (path steps 2828 back), seen
// from the front right across it, close: it reads. From behind it runs
// backwards, from far away its letters bunch, and behind the logo or cut by
// the picture's edge it does not read.
TEST(GreetingsReading, ANameReadsOnlyCloseWholeAndTheRightWayRound)
{
    GreetingNames names = splitGreetingNames();
    const int name = 3; // "Quarry Owls"
    const double text = 2828.0 + 20.0 * names.first[name];
    const Vec target = {-0.99, 1.62, 1.56};
    const PictureRect nothing = {};
    const PictureRect everything = {0, 1920, 0, 1080};
    const PictureRect leftHalf = {0, 960, 0, 1080};
    struct Case {
        const char* what;
        Vec eye;
        PictureRect hidden;
        bool reads;
    } cases[] = {
        {"from the front right, close", {1.24, 1.65, 3.17}, nothing, true},
        {"from behind: backwards", {-3.2, 1.6, -0.1}, nothing, false},
        {"from far away: bunched", {6.0, 2.4, 9.0}, nothing, false},
        {"behind the logo", {1.24, 1.65, 3.17}, everything, false},
        {"half behind the panel", {1.24, 1.65, 3.17}, leftHalf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double modelview[16];
        lookAt(c.eye, target, modelview);
        EXPECT_EQ(partReads(modelview, text, names, name, &c.hidden, 1), c.reads);
        GreetingsView view = viewGreetings(modelview, text, names, &c.hidden, 1);
        EXPECT_EQ(view.part == name, c.reads);
    }
}

// Letters pile up where the path runs towards the eye: seen end on, the
// name's letters stack on each other. Seen from the side they do not.
TEST(GreetingsReading, LettersPileWhereThePathRunsAtTheEye)
{
    GreetingNames names = splitGreetingNames();
    const double text = 2828.0 + 20.0 * names.first[3];
    double modelview[16];
    lookAt({1.24, 1.65, 3.17}, {-0.99, 1.62, 1.56}, modelview);
    EXPECT_EQ(viewGreetings(modelview, text, names, nullptr, 0).piles, 0);
    // Along the path from beyond its end, back down the climb.
    const float* a = ScrollPath[2848];
    const float* b = ScrollPath[2648];
    Vec along = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    Vec eye = {a[0] + 3 * along.x, a[1] + 3 * along.y, a[2] + 3 * along.z};
    lookAt(eye, {b[0], b[1], b[2]}, modelview);
    GreetingsView endOn = viewGreetings(modelview, text, names, nullptr, 0);
    EXPECT_GT(endOn.piles, 0) << endOn.letters << " letters on the picture";
    EXPECT_NE(endOn.part, 3);
}

TEST(GreetingsReading, NamesAreTheRunsBetweenWideGaps)
{
    // The opening sentence, the greeting in two parts, 21 names, the closing
    // line; a single space inside a name ("Quarry Owls") does not split it.
    GreetingNames names = splitGreetingNames();
    ASSERT_EQ(names.lengths.size(), 25u);
    EXPECT_EQ(names.lengths[3], 10);
    EXPECT_EQ(names.last[3] - names.first[3] + 1, 11);
    EXPECT_EQ(names.nameOfLetter[0], 0);
    EXPECT_EQ(names.nameOfLetter[SCROLL_TEXT_LENGTH - 1], 24);
}

TEST(GreetingsReading, NothingBeforeTheTextStarts)
{
    double modelview[16];
    lookAt({1.24, 1.65, 3.17}, {-0.99, 1.62, 1.56}, modelview);
    GreetingsView view = viewGreetings(modelview, 0.0, splitGreetingNames(), nullptr, 0);
    EXPECT_EQ(view.letters, 0);
    EXPECT_EQ(view.piles, 0);
    EXPECT_EQ(view.part, -1);
}

// A part's rows in all and its longest stretch on end: a name that goes and
// comes back has read in pieces, and a row of another part or of none ends
// a stretch.
TEST(GreetingsReading, TalliesRowsInAllAndOnEnd)
{
    struct Case {
        const char* what;
        std::vector<int> partOnRow;
        std::vector<int> total, longest;
    } cases[] = {
        {"nothing reads", {-1, -1, -1}, {0, 0}, {0, 0}},
        {"one stretch", {-1, 0, 0, 0, -1}, {3, 0}, {3, 0}},
        {"in pieces", {0, 0, -1, 0, 0, 0, -1, 0}, {6, 0}, {3, 0}},
        {"another part between", {1, 1, 0, 1, 1, 1}, {1, 5}, {1, 3}},
        {"reads to the last row", {-1, 1, 1}, {0, 2}, {0, 2}},
        {"a part out of range is none", {0, 7, 0, 0}, {3, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        PartReadings tally = tallyReadings(c.partOnRow, 2);
        EXPECT_EQ(tally.total, c.total) << c.what;
        EXPECT_EQ(tally.longest, c.longest) << c.what;
    }
}

} // namespace
