// Where a PNG's data ends: the rows its header declares, counted against what
// the compressed stream expands to, without decoding anything.
#include "png_data_check.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Hands out the bytes a few at a time, so that the check's buffer refills in
// the middle of chunk headers and codes.
struct Trickle {
    const unsigned char* bytes;
    size_t left;
    size_t step;
};

size_t trickle(void* context, unsigned char* buffer, size_t count)
{
    auto* t = static_cast<Trickle*>(context);
    size_t n = std::min({count, t->left, t->step});
    std::memcpy(buffer, t->bytes, n);
    t->bytes += n;
    t->left -= n;
    return n;
}

} // namespace

TEST(PngDataCheck, DataMustEndWithTheRows)
{
    for (int i = 0; i < PNG_DATA_END_FIXTURE_COUNT; ++i) {
        const PngDataEndFixture& f = PNG_DATA_END_FIXTURES[i];
        SCOPED_TRACE(f.name);
        std::string why;
        EXPECT_EQ(pngDataEndsAtLastRow(f.png, f.length, why), f.endsWithRows) << why;
        if (!f.endsWithRows) {
            EXPECT_NE(why, "");
        }
        for (size_t step : {1, 7, 4093}) {
            Trickle t = {f.png, f.length, step};
            EXPECT_EQ(pngDataEndsAtLastRow(PngByteSource{trickle, &t}, why), f.endsWithRows) << step;
        }
    }
}

TEST(PngDataCheck, TheBombOfAPageIsRefusedWithTheReason)
{
    std::string why;
    EXPECT_FALSE(pngDataEndsAtLastRow(PAGE_DATA_BOMB_PNG, PAGE_DATA_BOMB_LENGTH, why));
    EXPECT_EQ(why, "its data runs on past its last row (the rows take 2097664 bytes)");
}

TEST(PngDataCheck, RowBytesOfEachKindOfHeader)
{
    struct Case {
        unsigned width, height, depth, colour;
        bool interlaced;
        unsigned long long bytes;
    };
    const Case cases[] = {
        {1024, 512, 8, 6, false, 512ULL * (1 + 4096)},
        {1, 1, 8, 0, false, 2},
        {9, 2, 1, 0, false, 2 * (1 + 2)},   // nine one-bit samples take two bytes
        {3, 1, 16, 2, false, 1 + 18},
        {5, 1, 4, 3, false, 1 + 3},
        {2, 2, 8, 4, false, 2 * (1 + 4)},
        // Interlaced: a filter byte per row of each pass that has pixels.
        {1, 1, 8, 0, true, 2},
        {8, 8, 8, 0, true, 1 * 2 + 1 * 2 + 1 * 3 + 2 * 3 + 2 * 5 + 4 * 5 + 4 * 9},
        {0, 5, 8, 6, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pngRowBytes(c.width, c.height, c.depth, c.colour, c.interlaced), c.bytes)
            << c.width << " x " << c.height << " depth " << c.depth << " colour " << c.colour;
    }
}
