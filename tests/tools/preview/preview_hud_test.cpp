// The heads-up display's placement and texts, and the messages' place and fading.
#include "preview_hud.h"

#include "display.h"
#include "preview_tracker.h"

#include <gtest/gtest.h>

TEST(PreviewHud, GoesIntoTheMarginsOnlyWhereBothHaveRoom)
{
    constexpr int HEADER = 520; // pixels, a typical header line
    constexpr int CELL = 170;   // a name and a value
    constexpr int CELLS = 17;
    struct Case {
        int width, height;
        bool outside;
    };
    const Case cases[] = {
        {1280, 720, false},  // 16:9: the picture fills the window
        {2560, 720, false},  // wider: the band is cut at top and bottom
        {1280, 1024, true},  // margins of 152 rows: 3 lines of 7 cells
        {1000, 1000, true},
        {640, 480, false},   // margins of 60 rows, 6 lines of cells needed
        {300, 900, false},   // tall but too narrow for the header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HudLayout layout = layoutHud(c.width, c.height, HEADER, CELL, CELLS);
        EXPECT_EQ(layout.outside, c.outside);
        EXPECT_GE(layout.columns * layout.rows, CELLS);
        PictureBand band = pictureBand(c.width, c.height);
        int lowestBaseline = layout.cellsY - (layout.rows - 1) * HUD_LINE_PIXELS;
        if (layout.outside) {
            // Header above the band, every cell below it, all in the window.
            EXPECT_GE(layout.headerY, band.y + band.height);
            EXPECT_LT(layout.cellsY + HUD_FONT_PIXELS, band.y);
            EXPECT_GT(lowestBaseline, 0);
            EXPECT_LE((layout.columns) * CELL, c.width);
        } else {
            // A backing behind everything, in the visible top-left corner.
            EXPECT_LE(layout.backY + layout.backHeight, c.height);
            EXPECT_LE(layout.backY, lowestBaseline - HUD_PADDING);
            EXPECT_LE(layout.columns, 2);
        }
    }
}

TEST(PreviewHud, HeaderAndValues)
{
    struct Case {
        HudInfo info;
        const char* header;
    };
    const Case cases[] = {
        {{0.0, 16.66, false, false, false, 0, 0}, "row 0.0   bar 0.1   0:00.00   Intro   16.7 ms"},
        {{1234.56, 40.0, false, false, false, 0, 0}, "row 1234.6   bar 19.2   0:39.91   Drive A   40.0 ms"},
        {{2047.99, 5.0, true, false, false, 0, 0}, "row 2048.0   bar 31.4   1:06.21   Drive A   5.0 ms   paused"},
        {{1100.0, 5.0, false, true, false, 1024, 0}, "row 1100.0   bar 17.1   0:35.56   Drive A   5.0 ms   loop from bar 16"},
        {{1100.0, 5.0, false, false, true, 1024, 1152},
         "row 1100.0   bar 17.1   0:35.56   Drive A   5.0 ms   loop bars 16-17"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hudHeader(c.info), c.header);

    struct ValueCase {
        float value;
        const char* text;
    };
    const ValueCase values[] = {
        {0.0f, "0"}, {-0.0f, "0"}, {1.5f, "1.5"}, {-12.25f, "-12.25"}, {0.123456f, "0.1235"}, {777.0f, "777"},
        {-0.00001f, "0"},
    };
    for (const ValueCase& c : values)
        EXPECT_EQ(hudValue(c.value), c.text) << c.value;
}

// Messages stand whole for a few seconds, then fade; a message given again
// shows whole again.
TEST(PreviewMessages, FadeAfterAFewSecondsAndShowAgainWhenGivenAgain)
{
    struct Case {
        double age;
        float opacity;
    };
    const Case cases[] = {
        {0.0, 1.0f}, {MESSAGE_SECONDS, 1.0f}, {MESSAGE_SECONDS + MESSAGE_FADE_SECONDS / 2, 0.5f},
        {MESSAGE_SECONDS + MESSAGE_FADE_SECONDS, 0.0f}, {60.0, 0.0f}, {-1.0, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(messageOpacity(c.age), c.opacity) << c.age;

    MessageLine line;
    EXPECT_EQ(messageNow(line, "", false, 10.0), 0.0f);
    EXPECT_EQ(messageNow(line, "edit set fade 0 1 hold", false, 10.0), 1.0f);
    EXPECT_EQ(messageNow(line, "edit set fade 0 1 hold", false, 20.0), 0.0f); // faded
    EXPECT_EQ(messageNow(line, "edit set fade 0 1 hold", true, 21.0), 1.0f);  // the same, given again
    EXPECT_EQ(messageNow(line, "edit undo", false, 30.0), 1.0f);               // a new one
    EXPECT_FLOAT_EQ(messageNow(line, "edit undo", false, 30.0 + MESSAGE_SECONDS + 0.25), 0.75f);
}

// Both lines sit in the window's bottom line: never over the tracker view
// (its column names above all) or the strip, never over each other.
TEST(PreviewMessages, TheBottomLineOnly)
{
    struct Case {
        int width, height;
        int errorText, statusText;
    };
    const Case cases[] = {
        {1280, 720, 300, 200}, {1280, 720, 0, 200},   {1280, 720, 300, 0},    {1920, 1080, 1500, 900},
        {640, 360, 900, 300},  {320, 320, 100, 100}, {1280, 720, 2000, 2000},
    };
    for (const Case& c : cases) {
        MessagePlaces places = layoutMessages(c.width, c.errorText, c.statusText);
        TrackerLayout tracker = layoutTracker(c.width, c.height, 100.0, 0, 17, 100);
        StripLayout strip = layoutStrip(c.width, c.height);
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                           std::to_string(c.errorText) + "/" + std::to_string(c.statusText);
        int top = places.y + places.height;
        EXPECT_EQ(places.y, 0) << what;
        EXPECT_LE(top, strip.y) << what;
        if (tracker.shown) {
            EXPECT_LE(top, tracker.y) << what;
        }
        EXPECT_EQ(places.errorWidth > 0, c.errorText > 0) << what;
        EXPECT_GE(places.errorX, 0) << what;
        EXPECT_LE(places.errorX + places.errorWidth, c.width) << what;
        if (c.statusText > 0 && places.statusWidth > 0) {
            EXPECT_GE(places.statusX, places.errorX + places.errorWidth) << what;
            EXPECT_EQ(places.statusX + places.statusWidth, c.width) << what;
        }
    }
    // The status at the right, the whole of it where there is room.
    MessagePlaces alone = layoutMessages(1280, 0, 200);
    EXPECT_EQ(alone.statusWidth, 200 + 2 * HUD_PADDING);
    // A red line as wide as the window leaves the status no room.
    EXPECT_EQ(layoutMessages(1280, 2000, 200).statusWidth, 0);
}
