// The Linux decoder against the codec's bytes, without a context.
#include "fixtures.h"
#include "png_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Index of the first byte that differs by more than `tolerance`, or -1.
long firstDifference(const unsigned char* a, const unsigned char* b, size_t size, int tolerance)
{
    for (size_t i = 0; i < size; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return long(i);
    return -1;
}

TEST(PngDecode, EveryKindGivesTheCodecsBytes)
{
    for (int i = 0; i < PNG_FIXTURE_COUNT; ++i) {
        const PngFixture& f = PNG_FIXTURES[i];
        if (f.width == 0)
            continue;
        SCOPED_TRACE(f.name);
        DecodedImage image = {};
        std::string why;
        ASSERT_TRUE(decodePng(f.png, f.length, &image, why)) << why;
        ASSERT_EQ(image.width, f.width);
        ASSERT_EQ(image.height, f.height);
        size_t size = size_t(f.width) * f.height * 4;
        long at = firstDifference(image.pixels, f.bgra, size, f.linuxTolerance);
        EXPECT_EQ(at, -1) << "pixel " << at / 4 << " byte " << at % 4 << ": got " << int(image.pixels[at])
                          << ", the codec gives " << int(f.bgra[at]);
        freeDecodedImage(&image);
    }
}

TEST(PngDecode, HalfAlphaWhiteIsPremultipliedToHalfGrey)
{
    const PngFixture& f = pngFixture("rgba_1x1_half");
    DecodedImage image = {};
    std::string why;
    ASSERT_TRUE(decodePng(f.png, f.length, &image, why));
    const unsigned char expected[4] = {128, 128, 128, 128};
    EXPECT_EQ(memcmp(image.pixels, expected, 4), 0);
    freeDecodedImage(&image);
}

TEST(PngDecode, BadInputFailsWithAReasonAndLeavesTheImageAlone)
{
    struct Case {
        const char* fixture;
        const char* reason; // a part of the reason
    };
    const Case cases[] = {
        {"not_png", "not a PNG"},
        {"empty", "not a PNG"},
        {"truncated", ""},
        {"corrupt_deflate", ""},
        {"side_too_large", "too large (20000 x 8 pixels)"},
        {"too_many_pixels", "too large (8200 x 8200 pixels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const PngFixture& f = pngFixture(c.fixture);
        DecodedImage image = {7, 7, nullptr, 0};
        std::string why;
        EXPECT_FALSE(decodePng(f.png, f.length, &image, why));
        EXPECT_NE(why, "");
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(image.width, 7);
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(PngDecode, AColourChunkAheadOfTheHeaderIsRefused)
{
    // Dropping the gAMA would leave a well-formed file, but the size the
    // loader reads before decoding is the header's, so the header must lead.
    const PngFixture& f = pngFixture("rgba_1x1_half");
    std::string png(reinterpret_cast<const char*>(f.png), f.length);
    std::string gama("\0\0\0\4gAMA\0\1\x86\xa0", 12);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(gama.data() + 4), 8);
    for (int i = 0; i < 4; ++i)
        gama += char(crc >> (24 - 8 * i));
    png.insert(8, gama);
    DecodedImage image = {};
    std::string why;
    EXPECT_FALSE(decodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), &image, why));
    EXPECT_EQ(why, "the header chunk is not first");
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PngDecode, TheLargestAllowedSizeIsNotRefusedForItsSize)
{
    // 16384 x 4096 is 64 Mi pixels exactly: past the size check, the decoder
    // meets the missing data instead.
    const PngFixture& f = pngFixture("too_many_pixels");
    std::string header(reinterpret_cast<const char*>(f.png), f.length);
    // The IHDR size is bytes 16..23, its CRC (over type and data) 29..32.
    const unsigned char size[8] = {0, 0, 0x40, 0, 0, 0, 0x10, 0};
    header.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        header[29 + i] = char(crc >> (24 - 8 * i));
    DecodedImage image = {};
    std::string why;
    EXPECT_FALSE(decodePng(reinterpret_cast<const unsigned char*>(header.data()), header.size(), &image, why));
    EXPECT_EQ(why.find("too large"), std::string::npos) << why;
}

TEST(PngDecode, DecodesIntoASpareBufferThatIsLargeEnough)
{
    const PngFixture& f = pngFixture("rgba_interlaced"); // 13 x 11: 572 bytes of pixels
    const PngFixture& bad = pngFixture("truncated");
    struct Case {
        const PngFixture* fixture;
        size_t spareSize;
        bool taken;
    };
    for (Case c : {Case{&f, 572, true}, Case{&f, 4096, true}, Case{&f, 571, false}, Case{&bad, 4096, false}}) {
        SCOPED_TRACE(c.spareSize);
        auto* bytes = static_cast<unsigned char*>(malloc(c.spareSize));
        SpareBuffer spare = {bytes, c.spareSize};
        DecodedImage image = {};
        std::string why;
        bool ok = decodePng(c.fixture->png, c.fixture->length, &image, why, &spare);
        EXPECT_EQ(ok, c.fixture == &f);
        EXPECT_EQ(image.pixels == bytes, c.taken);
        EXPECT_EQ(spare.bytes, c.taken ? nullptr : bytes);
        if (ok) {
            EXPECT_EQ(image.capacity, c.taken ? c.spareSize : 572u);
            EXPECT_EQ(memcmp(image.pixels, f.bgra, 572), 0);
        }
        freeDecodedImage(&image);
        free(spare.bytes);
    }
}

} // namespace
