// Texture loading through a real context, the same tests on both builds
// (Linux: libpng on Mesa; Windows: WIC under Wine). What was uploaded is read
// back from GL.
#include "file_image_limits.h"
#include "fixtures.h"
#include "gl_readback.h"
#include "temp_dir.h"
#include "test_context.h"
#include "texture_loader.h"

#include "display.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TextureLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openTestContext(TEST_WINDOW_WIDTH, TEST_WINDOW_HEIGHT)); }
};

TEST_F(TextureLoader, EveryKindUploadsTheCodecsBytes)
{
    TextureId id = 100;
    for (int i = 0; i < PNG_FIXTURE_COUNT; ++i) {
        const PngFixture& f = PNG_FIXTURES[i];
        if (f.width == 0)
            continue;
        SCOPED_TRACE(f.name);
        loadTextureFromMemory(++id, f.png, f.length);
        expectPixels(readTexture(id), f);
    }
}

TEST_F(TextureLoader, WrapModeFollowsThePathTaken)
{
    TempDir dir;
    const PngFixture& f = pngFixture("rgba_interlaced");
    TempDir::writeFile("page.png", std::vector<unsigned char>(f.png, f.png + f.length));

    loadTextureFromMemory(1, f.png, f.length);
    loadTextureFromFile(2, "page.png");

    struct Case {
        TextureId id;
        int wrap;
    };
    for (Case c : {Case{1, GL_CLAMP_TO_BORDER_VALUE}, Case{2, GL_REPEAT_VALUE}}) {
        SCOPED_TRACE(c.id);
        TextureImage image = readTexture(c.id);
        expectPixels(image, f);
        EXPECT_EQ(image.wrapS, c.wrap);
        EXPECT_EQ(image.wrapT, c.wrap);
        EXPECT_EQ(image.minFilter, GL_LINEAR_VALUE);
        EXPECT_EQ(image.magFilter, GL_LINEAR_VALUE);
    }
}

TEST_F(TextureLoader, MissingFileLeavesTheIdWithoutAnImage)
{
    TempDir dir;
    const PngFixture& good = pngFixture("rgb");
    TempDir::writeFile("res/good.png", std::vector<unsigned char>(good.png, good.png + good.length));

    loadTextureFromFile(1, "res/missing.png");
    loadTextureFromFile(2, "res/good.png");

    EXPECT_EQ(readTexture(1).width, 0);
    expectPixels(readTexture(2), good);
}

TEST_F(TextureLoader, BadFilesLeaveTheirIdsEmptyAndLaterImagesLoad)
{
    TempDir dir;
    TextureId id = 0;
    for (int i = 0; i < PNG_FIXTURE_COUNT; ++i) {
        const PngFixture& f = PNG_FIXTURES[i];
        if (f.width != 0)
            continue;
        SCOPED_TRACE(f.name);
        std::string name = std::string(f.name) + ".png";
        TempDir::writeFile(name, std::vector<unsigned char>(f.png, f.png + f.length));
        loadTextureFromFile(++id, name.c_str());
        EXPECT_EQ(readTexture(id).width, 0);
    }
    const PngFixture& good = pngFixture("palette_4bit_trns");
    TempDir::writeFile("good.png", std::vector<unsigned char>(good.png, good.png + good.length));
    loadTextureFromFile(++id, "good.png");
    expectPixels(readTexture(id), good);
}

TEST_F(TextureLoader, PagesThatAreNotFilesOrTooLargeLeaveTheirIdsEmpty)
{
    TempDir dir;
    std::filesystem::create_directories("res/dir.png");
    TempDir::writeFile("res/bomb.png", std::vector<unsigned char>(PAGE_BOMB_PNG, PAGE_BOMB_PNG + PAGE_BOMB_LENGTH));
    TempDir::writeFile("res/expanding.png",
                       std::vector<unsigned char>(PAGE_DATA_BOMB_PNG, PAGE_DATA_BOMB_PNG + PAGE_DATA_BOMB_LENGTH));
    // A good image, padded beyond the size of any page file.
    const PngFixture& good = pngFixture("rgb");
    TempDir::writeFile("res/large.png", std::vector<unsigned char>(good.png, good.png + good.length));
    std::filesystem::resize_file("res/large.png", MAX_IMAGE_FILE_BYTES + 1);
    TempDir::writeFile("res/good.png", std::vector<unsigned char>(good.png, good.png + good.length));

    // Devices: reading one would never end (zero) or give nothing (null).
    // Under Wine, drive Z: is the root of the Unix file system.
    const char* paths[] = {
        "res/dir.png",
        "res/bomb.png",
        "res/expanding.png",
        "res/large.png",
        PLATFORM_IS_WINDOWS ? "NUL" : "/dev/null",
        PLATFORM_IS_WINDOWS ? "Z:/dev/zero" : "/dev/zero",
    };
    TextureId id = 0;
    for (const char* path : paths) {
        loadTextureFromFile(++id, path);
        EXPECT_EQ(readTexture(id).width, 0) << path;
    }
    loadTextureFromFile(++id, "res/good.png");
    expectPixels(readTexture(id), good);
}

} // namespace
