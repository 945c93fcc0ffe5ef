// The bitmap font's display lists, the same tests on both builds (Linux:
// FreeType; Windows: GDI under Wine): what each list draws, where, and how
// far it moves the raster position, against the font's design metrics.
#include "asset_set.h"
#include "bitmap_font.h"
#include "fixtures.h"
#include "gl_readback.h"
#include "test_context.h"

#include "display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int WINDOW_WIDTH = TEST_WINDOW_WIDTH;
constexpr int WINDOW_HEIGHT = TEST_WINDOW_HEIGHT;
constexpr int ORIGIN_X = 60; // raster position of each glyph, on the baseline
constexpr int ORIGIN_Y = 80;

class BitmapFont : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openTestContext(TEST_WINDOW_WIDTH, TEST_WINDOW_HEIGHT)); }

    // Builds the lists for a desktop `width` pixels wide; returns the pixel
    // size asked for (the em height).
    int build(int width)
    {
        display.desktopWidth = width;
        buildBitmapFont({FIXTURE_FONT.bytes, FIXTURE_FONT.length}, FIXTURE_FONT.family);
        return width / 25;
    }
};

double toPixels(int fontUnits, int pixelsPerEm)
{
    return double(fontUnits) * pixelsPerEm / FIXTURE_FONT.unitsPerEm;
}

// The fixture font is of normal weight; both builds thicken it for the heavy
// weight asked for, which widens each advance by one pixel and each glyph by
// about 1/24 of the em.
constexpr int SIMULATED_WEIGHT_ADVANCE = 1;

TEST_F(BitmapFont, GlyphsFollowTheDesktopWidth)
{
    for (int desktopWidth : {1920, 1280, 1024}) {
        SCOPED_TRACE(desktopWidth);
        int pixelsPerEm = build(desktopWidth);
        int thickening = int(std::ceil(pixelsPerEm / 24.0));
        for (int code = 32; code <= 126; ++code) {
            SCOPED_TRACE(code);
            ListDrawing d = drawList(FontListBase + code, ORIGIN_X, ORIGIN_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
            double advance = toPixels(FIXTURE_FONT.advance[code], pixelsPerEm) + SIMULATED_WEIGHT_ADVANCE;
            // Under Wine the list of a glyph without pixels loses its advance
            // on the way to the driver (GDI itself reports it); on Windows and
            // on Linux a space advances.
            if (!(PLATFORM_IS_WINDOWS && code == ' ')) {
                EXPECT_NEAR(d.advanceX, advance, 1.5); // hinting rounds
            }
            EXPECT_EQ(d.advanceY, 0.0f);
            EXPECT_EQ(d.drewPixels, code != ' ');
            if (!d.drewPixels)
                continue;
            // Top and bottom of the ink against the outline's, on the baseline.
            double top = toPixels(FIXTURE_FONT.yMax[code], pixelsPerEm);
            double bottom = toPixels(FIXTURE_FONT.yMin[code], pixelsPerEm);
            EXPECT_NEAR(d.top + 1 - ORIGIN_Y, top, 1.5 + thickening);
            EXPECT_NEAR(d.bottom - ORIGIN_Y, bottom, 1.5 + thickening);
        }
    }
}

TEST_F(BitmapFont, CapitalHeightIsThatOfTheAskedCharacterHeight)
{
    // 'H' stands on the baseline; its height is the font's cap height at an
    // em of width / 25 pixels: 76, 51 and 40 pixels for these desktops.
    for (int desktopWidth : {1920, 1280, 1024}) {
        int pixelsPerEm = build(desktopWidth);
        ListDrawing h = drawList(FontListBase + 'H', ORIGIN_X, ORIGIN_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
        double capHeight = toPixels(FIXTURE_FONT.yMax['H'], pixelsPerEm);
        printf("desktop %d: em %d px, 'H' %d x %d px at (%d, %d), advance %.0f (cap height %.1f)\n",
               desktopWidth, pixelsPerEm, h.right - h.left + 1, h.top - h.bottom + 1, h.left - ORIGIN_X,
               h.bottom - ORIGIN_Y, h.advanceX, capHeight);
        EXPECT_EQ(h.bottom, ORIGIN_Y) << desktopWidth;
        EXPECT_NEAR(h.top - h.bottom + 1, capHeight, 1.5 + std::ceil(pixelsPerEm / 24.0)) << desktopWidth;
    }
}

TEST_F(BitmapFont, ListTwoHundredFiftyFiveIsEmpty)
{
    build(1920);
    ListDrawing d = drawList(FontListBase + 255, ORIGIN_X, ORIGIN_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
    EXPECT_FALSE(d.drewPixels);
    EXPECT_EQ(d.advanceX, 0.0f);
    EXPECT_EQ(d.advanceY, 0.0f);
}

} // namespace

namespace {

// Our own font, as the show builds it: every printable ASCII code draws
// (space only advances), at the size and place of its design outline. The
// face is heavy and flagged bold, so neither build thickens it: no extra
// pixel of advance, no growth above the cap height or below the baseline.
TEST_F(BitmapFont, OurFontDrawsItsOwnOutlinesUnthickened)
{
    const FontFixture& design = EMBEDDED_FONT_METRICS;
    for (int desktopWidth : {1920, 1280, 1024}) {
        SCOPED_TRACE(desktopWidth);
        display.desktopWidth = desktopWidth;
        buildBitmapFont(fontBlob(), "Hero Of Fools");
        int pixelsPerEm = desktopWidth / 25;
        auto pixels = [&](int units) { return double(units) * pixelsPerEm / design.unitsPerEm; };
        ListDrawing h = drawList(FontListBase + 'H', ORIGIN_X, ORIGIN_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
        printf("desktop %d: em %d px, our 'H' %d x %d px at (%d, %d), advance %.0f\n", desktopWidth,
               pixelsPerEm, h.right - h.left + 1, h.top - h.bottom + 1, h.left - ORIGIN_X, h.bottom - ORIGIN_Y,
               h.advanceX);
        for (int code = 32; code <= 126; ++code) {
            SCOPED_TRACE(code);
            ListDrawing d = drawList(FontListBase + code, ORIGIN_X, ORIGIN_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
            EXPECT_EQ(d.drewPixels, code != ' ');
            if (!(PLATFORM_IS_WINDOWS && code == ' ')) {
                EXPECT_NEAR(d.advanceX, pixels(design.advance[code]), 1.5); // hinting rounds
            }
            if (d.drewPixels) {
                EXPECT_NEAR(d.top + 1 - ORIGIN_Y, pixels(design.yMax[code]), 1.5);
                EXPECT_NEAR(d.bottom - ORIGIN_Y, pixels(design.yMin[code]), 1.5);
            }
        }
    }
}

} // namespace
