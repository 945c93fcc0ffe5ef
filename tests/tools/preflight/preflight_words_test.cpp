// What preflight says a desktop shows, for the viewports the shell gives
// (restated here: 1000/1777 of the width, centred, the halving truncating).
#include "picture_words.h"

#include <gtest/gtest.h>

// Each row gives describePicture a screen size and a viewport and compares the whole sentence, so
// wording, signs and rounding are all pinned. A second test covers a viewport that leaves the
// screen's sides open.
TEST(DescribePicture, SaysWhatTheViewerSees)
{
    struct Case {
        int width, height;
        // These are x, y, width and height with y counted from the bottom edge. For 1920 x 1201, y
        // 60 is the bar below and 1201 - 60 - 1080 = 61 the bar above. A negative y means rows
        // cut: 1440 - 1935 = -495 halves to -247, leaving 248 off the top.
        int viewport[4];
        const char* words;
    };
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}, "1920 x 1080 at (0, 0), the whole screen"},
        {1366, 768, {0, 0, 1366, 768}, "1366 x 768 at (0, 0), the whole screen"},
        {1280, 1024, {0, 152, 1280, 720},
         "1280 x 720 at (0, 152), a 16:9 band across the whole width, with black bars of 152 px above and below"},
        {1024, 768, {0, 96, 1024, 576},
         "1024 x 576 at (0, 96), a 16:9 band across the whole width, with black bars of 96 px above and below"},
        // An odd leftover: the halving truncates, so the odd row is above.
        {1920, 1201, {0, 60, 1920, 1080},
         "1920 x 1080 at (0, 60), a 16:9 band across the whole width, with black bars of 61 px above and 60 px "
         "below"},
        {2560, 1080, {0, -180, 2560, 1440},
         "2560 x 1440 at (0, -180): the screen is wider than 16:9, so the picture fills the width and the screen "
         "shows the middle 1080 of its 1440 rows, cutting 180 px off the top and 180 px off the bottom (no black "
         "bars)"},
        {3440, 1440, {0, -247, 3440, 1935},
         "3440 x 1935 at (0, -247): the screen is wider than 16:9, so the picture fills the width and the screen "
         "shows the middle 1440 of its 1935 rows, cutting 248 px off the top and 247 px off the bottom (no black "
         "bars)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describePicture(c.width, c.height, c.viewport), c.words) << c.width << " x " << c.height;
}

TEST(DescribePicture, AViewportNotAcrossTheWidthIsOnlyABand)
{
    // It spans 10 to 1910 of 1920, so the sentence stops at the band and describes no bars or
    // cuts.
    int viewport[4] = {10, 0, 1900, 1080};
    EXPECT_EQ(describePicture(1920, 1080, viewport), "1900 x 1080 at (10, 0), a 16:9 band");
}
