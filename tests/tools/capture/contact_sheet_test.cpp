#include "contact_sheet.h"

#include "paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A sheet's width: eight cells of 320 with margins of 8 around them.
constexpr int SHEET_WIDTH = 8 + 8 * (320 + 8);

TEST(ContactSheet, CellsKeepTheFrameShape)
{
    struct Case {
        int width, height;
        int cellHeight;
    };
    const Case cases[] = {
        {1920, 1080, 180}, {640, 360, 180}, {1080, 1920, 568}, {1000, 333, 106}, // 106.56 rounds down
        {16384, 1, 1},                                                            // never less than a pixel
        {1, 16, 5120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetCellHeight(c.width, c.height), c.cellHeight) << c.width << "x" << c.height;
}

TEST(ContactSheet, LayoutOfCellsAndLabels)
{
    struct Case {
        int cells;
        int width, height; // of a frame
        int sheetHeight;
    };
    // Rows of 8 cells, each row a cell, its label strip (22) and a margin.
    const Case cases[] = {
        {1, 1920, 1080, 8 + 1 * (180 + 22 + 8)}, {8, 1920, 1080, 8 + 1 * (180 + 22 + 8)},
        {9, 1920, 1080, 8 + 2 * (180 + 22 + 8)}, {72, 1920, 1080, 8 + 9 * (180 + 22 + 8)},
        {72, 1080, 1920, 8 + 9 * (568 + 22 + 8)}, {0, 1920, 1080, 8},
    };
    for (const Case& c : cases) {
        Sheet sheet = startSheet(c.cells, c.width, c.height);
        EXPECT_EQ(sheet.picture.width, SHEET_WIDTH) << c.cells << " cells";
        EXPECT_EQ(sheet.picture.height, c.sheetHeight) << c.cells << " cells";
        EXPECT_EQ(sheet.picture.kind, PngKind::RGB);
        ASSERT_EQ(sheet.picture.pixels.size(), size_t(SHEET_WIDTH) * size_t(c.sheetHeight) * 3);
        EXPECT_TRUE(std::all_of(sheet.picture.pixels.begin(), sheet.picture.pixels.end(),
                                [](uint8_t byte) { return byte == 0x20; }))
            << "the ground is 0x202020";
    }
    // The size a sheet would have is the size it gets with every bar.
    for (auto [w, h] : {std::pair{1920, 1080}, {1080, 1920}, {1, 16}, {7680, 4320}}) {
        Sheet sheet = startSheet(SONG_BARS, w, h);
        EXPECT_EQ(sheetPixels(w, h), (long long)sheet.picture.width * sheet.picture.height) << w << "x" << h;
    }

    struct Corner {
        int index;
        int x, y;
    };
    Sheet sheet = startSheet(72, 1920, 1080);
    const Corner corners[] = {
        {0, 8, 8}, {1, 8 + 328, 8}, {7, 8 + 7 * 328, 8}, {8, 8, 8 + 210}, {71, 8 + 7 * 328, 8 + 8 * 210},
    };
    for (const Corner& c : corners) {
        CellCorner at = sheetCellCorner(sheet, c.index);
        EXPECT_EQ(at.x, c.x) << "cell " << c.index;
        EXPECT_EQ(at.y, c.y) << "cell " << c.index;
    }
}

TEST(ContactSheet, OneCellForEachBarThatStartsBeforeTheMusicEnds)
{
    struct Case {
        double musicSeconds;
        size_t bars;
    };
    // A bar lasts ROWS_PER_BAR / ROWS_PER_SECOND = 2.069 s.
    const Case cases[] = {
        {0.0, 0}, {2.0, 1}, {2.07, 2}, {148.97, 72}, {std::numeric_limits<double>::infinity(), 72},
    };
    for (const Case& c : cases) {
        std::vector<int> bars = sheetBars(c.musicSeconds);
        ASSERT_EQ(bars.size(), c.bars) << c.musicSeconds << " s";
        for (size_t i = 0; i < bars.size(); ++i)
            EXPECT_EQ(bars[i], int(i));
    }
    EXPECT_EQ(barLabel(0), (std::vector<std::string>{"bar 0", "row 0", "0:00.00"}));
    EXPECT_EQ(barLabel(12), (std::vector<std::string>{"bar 12", "row 768", "0:24.83"}));
}

// A frame filled with one colour (B, G, R, A bytes) everywhere except a
// checker of black and white in the top left quarter.
std::vector<uint8_t> frameOf(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
            bool checker = x < width / 2 && y < height / 2;
            uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            p[0] = checker ? v : b;
            p[1] = checker ? v : g;
            p[2] = checker ? v : r;
            p[3] = 7;
        }
    return bgra;
}

// The frame is averaged into its cell, in RGB, and nothing outside the cell
// changes.
TEST(ContactSheet, FramesShrinkIntoTheirCell)
{
    struct Case {
        int width, height;
        uint8_t checkerGrey; // a cell pixel of the checker
    };
    const Case cases[] = {
        {640, 360, 128},  // 2 x 2 pixels a cell pixel: (255 + 255 + 0 + 0 + 2) / 4
        {320, 180, 255},  // one pixel each: the checker's own (white at 0, 0)
        {160, 90, 255},   // a frame pixel covers four cell pixels
        {1920, 1080, 128}, // 6 x 6 pixels, half of them white
    };
    for (const Case& c : cases) {
        Sheet sheet = startSheet(9, c.width, c.height);
        std::vector<uint8_t> frame = frameOf(c.width, c.height, 10, 20, 30);
        CellCorner at = sheetCellCorner(sheet, 8); // the second row's first
        placeCell(sheet, frame.data(), c.width, c.height, at.x, at.y);
        auto pixel = [&](int x, int y) {
            return &sheet.picture.pixels[(size_t(y) * size_t(sheet.picture.width) + size_t(x)) * 3];
        };
        const uint8_t* plain = pixel(at.x + CELL_WIDTH - 1, at.y + sheet.cellHeight - 1);
        EXPECT_EQ(plain[0], 30) << c.width << "x" << c.height;
        EXPECT_EQ(plain[1], 20) << c.width << "x" << c.height;
        EXPECT_EQ(plain[2], 10) << c.width << "x" << c.height;
        EXPECT_EQ(pixel(at.x, at.y)[0], c.checkerGrey) << c.width << "x" << c.height;
        int touched = 0;
        for (int y = 0; y < sheet.picture.height; ++y)
            for (int x = 0; x < sheet.picture.width; ++x) {
                bool inside = x >= at.x && x < at.x + CELL_WIDTH && y >= at.y && y < at.y + sheet.cellHeight;
                const uint8_t* p = pixel(x, y);
                bool ground = p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x20;
                if (!inside) {
                    ASSERT_TRUE(ground) << c.width << "x" << c.height << " at " << x << ", " << y;
                }
                touched += inside && !ground;
            }
        EXPECT_EQ(touched, CELL_WIDTH * sheet.cellHeight) << c.width << "x" << c.height;
    }
}

TEST(ContactSheet, LabelsStayOnTheirStrip)
{
    ASSERT_TRUE(loadFont(SHEET_FONT_FILE));
    Sheet sheet = startSheet(9, 640, 360);
    CellCorner at = sheetCellCorner(sheet, 8);
    int top = at.y + sheet.cellHeight;
    drawLabel(sheet, barLabel(8), at.x, top);
    int lit = 0;
    for (int y = 0; y < sheet.picture.height; ++y)
        for (int x = 0; x < sheet.picture.width; ++x) {
            const uint8_t* p = &sheet.picture.pixels[(size_t(y) * size_t(sheet.picture.width) + size_t(x)) * 3];
            bool ground = p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x20;
            bool onStrip = x >= at.x && x < at.x + CELL_WIDTH && y >= top && y < top + LABEL_HEIGHT;
            if (!onStrip) {
                ASSERT_TRUE(ground) << "at " << x << ", " << y;
            }
            lit += !ground;
        }
    // Three parts of several letters each, and two dots.
    EXPECT_GT(lit, 100);
}

} // namespace
