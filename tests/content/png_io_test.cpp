// The one PNG writer of the content build and the capture tool: every kind
// it writes reads back as the same pixels at both compression levels, the
// level asked for is the one in the stream, and pictures it cannot write are
// refused without bytes.
#include "png_io.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 37;
constexpr int HEIGHT = 23;

// Smooth ramps with a little hash on top, as a painted image or a frame has.
uint8_t sample(int x, int y, int channel)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(channel) * 83492791u;
    return uint8_t(x * 5 + y * 3 + channel * 40 + int(h % 7));
}

PngPicture pictureOf(PngKind kind)
{
    PngPicture picture{WIDTH, HEIGHT, kind, {}, {}, {}};
    int channels = kind == PngKind::RGB ? 3 : kind == PngKind::RGBA ? 4 : 1;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            for (int c = 0; c < channels; ++c)
                picture.pixels.push_back(kind == PngKind::PALETTE ? uint8_t((x + y) % 16) : sample(x, y, c));
    if (kind == PngKind::PALETTE) {
        for (int i = 0; i < 16; ++i)
            picture.palette.insert(picture.palette.end(), {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 3)});
        picture.alphas = {0, 85, 170}; // the first three entries, the rest opaque
    }
    return picture;
}

// What the picture is as straight RGBA.
std::vector<uint8_t> expectedRgba(const PngPicture& picture)
{
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < size_t(WIDTH) * HEIGHT; ++i) {
        if (picture.kind == PngKind::PALETTE) {
            uint8_t entry = picture.pixels[i];
            rgba.insert(rgba.end(), picture.palette.begin() + entry * 3, picture.palette.begin() + entry * 3 + 3);
            rgba.push_back(entry < picture.alphas.size() ? picture.alphas[entry] : 255);
        } else if (picture.kind == PngKind::RGB) {
            rgba.insert(rgba.end(), picture.pixels.begin() + i * 3, picture.pixels.begin() + i * 3 + 3);
            rgba.push_back(255);
        } else {
            rgba.insert(rgba.end(), picture.pixels.begin() + i * 4, picture.pixels.begin() + i * 4 + 4);
        }
    }
    return rgba;
}

// zlib's level class in the first IDAT chunk's stream header: 0 fastest,
// 1 fast, 2 default, 3 maximum.
int zlibLevelClass(const std::vector<uint8_t>& png)
{
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "IDAT")
            return png[at + 9] >> 6;
        at += 12 + length;
    }
    return -1;
}

} // namespace

TEST(PngWriter, EveryKindReadsBackAtBothLevels)
{
    struct Case {
        PngKind kind;
        int level;
        int levelClass;
    };
    const Case cases[] = {
        {PngKind::RGB, PNG_LEVEL_IMAGES, 2},     {PngKind::RGB, PNG_LEVEL_FRAMES, 0},
        {PngKind::RGBA, PNG_LEVEL_IMAGES, 2},    {PngKind::RGBA, PNG_LEVEL_FRAMES, 0},
        {PngKind::PALETTE, PNG_LEVEL_IMAGES, 2}, {PngKind::PALETTE, PNG_LEVEL_FRAMES, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(int(c.kind)) + ", level " + std::to_string(c.level));
        PngPicture picture = pictureOf(c.kind);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(encodePng(picture, c.level, bytes));
        EXPECT_EQ(zlibLevelClass(bytes), c.levelClass);

        std::string why;
        ASSERT_TRUE(writePng("picture.png", picture, c.level, why)) << why;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(readPngRgba("picture.png", width, height, rgba));
        EXPECT_EQ(width, WIDTH);
        EXPECT_EQ(height, HEIGHT);
        EXPECT_EQ(rgba, expectedRgba(picture));
    }
}

TEST(PngWriter, RefusesPicturesItCannotWrite)
{
    struct Case {
        const char* what;
        PngPicture picture;
        int level;
    };
    PngPicture shortRows = pictureOf(PngKind::RGB);
    shortRows.pixels.pop_back();
    PngPicture rgbaAsRgb = pictureOf(PngKind::RGBA);
    rgbaAsRgb.kind = PngKind::RGB;
    const Case cases[] = {
        {"a pixel short", shortRows, PNG_LEVEL_IMAGES},
        {"four bytes a pixel for three", rgbaAsRgb, PNG_LEVEL_IMAGES},
        {"no rows", PngPicture{WIDTH, 0, PngKind::RGB, {}, {}, {}}, PNG_LEVEL_FRAMES},
        {"a level past zlib's", pictureOf(PngKind::RGB), 10},
        {"a negative level", pictureOf(PngKind::RGB), -1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = {1, 2, 3};
        EXPECT_FALSE(encodePng(c.picture, c.level, bytes));
        EXPECT_TRUE(bytes.empty());
        std::string why;
        EXPECT_FALSE(writePng("refused.png", c.picture, c.level, why));
        EXPECT_EQ(why, "cannot encode \"refused.png\"");
        EXPECT_FALSE(std::filesystem::exists("refused.png"));
    }
}
