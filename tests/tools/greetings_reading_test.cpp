// Whether the greetings read: the same stretch of the path seen close and
// the right way round, from behind (the names backwards), from far away
// (the letters bunched) and behind the logo.
#include "greetings_reading.h"

#include "asset_set.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(GreetingsReading, OnlyCloseAndTheRightWayRound)
{
    // The head at 1400: the start of the opening sentence lies along the
    // back of the set (path steps 920 to 1400), where the path runs from
    // right to left seen from the front.
    const Vec back = {0.2, 0.85, -0.3};
    const PictureRect nothing = {};
    const PictureRect everything = {0, 1920, 0, 1080};
    struct Case {
        const char* what;
        Vec eye;
        PictureRect hidden;
        bool reads;
        bool onThePicture; // some neighbouring letters are
    } cases[] = {
        {"from the front, close", {-0.5, 1.0, 1.8}, nothing, true, true},
        {"from behind: backwards", {0.2, 1.0, -2.6}, nothing, false, true},
        {"from far in front: bunched", {-0.5, 1.5, 9.0}, nothing, false, true},
        {"from the front, behind the logo", {-0.5, 1.0, 1.8}, everything, false, false},
    };
    GreetingNames names = splitGreetingNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double modelview[16];
        lookAt(c.eye, back, modelview);
        GreetingsReading reading = readGreetings(modelview, 1400.0, names, c.hidden);
        EXPECT_EQ(reading.reads(), c.reads) << reading.legible << " of " << reading.pairs << " pairs legible";
        EXPECT_EQ(reading.pairs >= 5, c.onThePicture) << reading.pairs << " pairs on the picture";
        EXPECT_EQ(reading.name, 0);
    }
}

TEST(GreetingsReading, NamesAreTheRunsBetweenWideGaps)
{
    // The opening sentence, the greeting in two parts, 21 names, the closing
    // line; a single space inside a name ("Quarry Owls") does not split it.
    GreetingNames names = splitGreetingNames();
    ASSERT_EQ(names.lengths.size(), 25u);
    EXPECT_EQ(names.lengths[3], 10);
    EXPECT_EQ(names.nameOfLetter[0], 0);
    EXPECT_EQ(names.nameOfLetter[SCROLL_TEXT_LENGTH - 1], 24);
}

TEST(GreetingsReading, NothingBeforeTheTextStarts)
{
    double modelview[16];
    lookAt({-0.5, 1.0, 1.8}, {0.2, 0.85, -0.3}, modelview);
    GreetingsReading reading = readGreetings(modelview, 0.0, splitGreetingNames(), {});
    EXPECT_EQ(reading.pairs, 0);
    EXPECT_FALSE(reading.reads());
    EXPECT_EQ(reading.name, -1);
}

} // namespace
