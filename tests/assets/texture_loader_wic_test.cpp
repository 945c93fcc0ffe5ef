// Windows only (under Wine): the route through the temporary file.
#include "fixtures.h"
#include "gl_readback.h"
#include "temp_dir.h"
#include "test_context.h"
#include "texture_loader.h"

#include "display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class WicLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openTestContext(TEST_WINDOW_WIDTH, TEST_WINDOW_HEIGHT)); }
};

std::string fileContent(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string bytesOf(const PngFixture& f)
{
    return std::string(reinterpret_cast<const char*>(f.png), f.length);
}

// Loads from memory and returns what went to standard output meanwhile.
std::string loadCapturingStdout(TextureId id, const PngFixture& f)
{
    ::testing::internal::CaptureStdout();
    loadTextureFromMemory(id, f.png, f.length);
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(WicLoader, MipmapsAreMadeOnlyWhereTheDriverOffersThem)
{
    ASSERT_NE(testMipmapEntry(), nullptr) << "Mesa and Wine both offer glGenerateMipmap";
    const PngFixture& f = pngFixture("rgba_all_alphas");
    loadTextureFromMemory(1, f.png, f.length);
    display.generateMipmap = nullptr;
    loadTextureFromMemory(2, f.png, f.length);
    display.generateMipmap = testMipmapEntry();

    EXPECT_EQ(readTexture(1).level1Width, 128);
    EXPECT_EQ(readTexture(2).level1Width, 0);
}

TEST_F(WicLoader, ANonPngBlobTakesTheFileRouteAndSoDoEveryLaterImage)
{
    TempDir dir;
    const PngFixture& good = pngFixture("rgba_interlaced");
    const PngFixture& bad = pngFixture("not_png");
    const char* temp = "temp_WinXPcompatibility.png";

    EXPECT_EQ(loadCapturingStdout(1, good), "");
    EXPECT_EQ(readTexture(1).wrapS, GL_CLAMP_TO_BORDER_VALUE);
    EXPECT_EQ(fileContent(temp), "") << "no temporary file before the first failure";

    EXPECT_EQ(loadCapturingStdout(2, bad), "written " + std::to_string(bad.length) + " bytes.\n");
    EXPECT_EQ(fileContent(temp), bytesOf(bad));
    EXPECT_EQ(readTexture(2).width, 0);

    EXPECT_EQ(loadCapturingStdout(3, good), "written " + std::to_string(good.length) + " bytes.\n");
    EXPECT_EQ(fileContent(temp), bytesOf(good)) << "the file holds the last image that took the route";
    TextureImage image = readTexture(3);
    ASSERT_EQ(image.width, good.width);
    EXPECT_EQ(image.bgra, std::vector<unsigned char>(good.bgra, good.bgra + image.bgra.size()));
    EXPECT_EQ(image.wrapS, GL_REPEAT_VALUE);
    EXPECT_EQ(image.wrapT, GL_REPEAT_VALUE);
}

TEST_F(WicLoader, EveryBadBlobTakesTheFileRouteAndLeavesItsIdEmpty)
{
    TempDir dir;
    TextureId id = 10;
    for (int i = 0; i < PNG_FIXTURE_COUNT; ++i) {
        const PngFixture& f = PNG_FIXTURES[i];
        if (f.width != 0)
            continue;
        SCOPED_TRACE(f.name);
        EXPECT_EQ(loadCapturingStdout(++id, f), "written " + std::to_string(f.length) + " bytes.\n");
        EXPECT_EQ(readTexture(id).width, 0);
    }
}

// The set for decode-ahead: one good image under every id.
EmbeddedBlob goodBlob(TextureId)
{
    const PngFixture& f = pngFixture("rgb");
    return {f.png, f.length};
}

// After the tests above the route is taken for good: images decoded ahead
// go through the file all the same, as the specified sequence does.
TEST_F(WicLoader, OnceTheFileRouteIsTakenImagesDecodedAheadTakeItToo)
{
    TempDir dir;
    const PngFixture& good = pngFixture("rgb");
    const PngFixture& bad = pngFixture("not_png");
    loadCapturingStdout(1, bad);
    startDecodingAhead(goodBlob);
    for (TextureId id = 2; id <= 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(loadCapturingStdout(id, good), "written " + std::to_string(good.length) + " bytes.\n");
        EXPECT_EQ(readTexture(id).width, good.width);
        EXPECT_EQ(readTexture(id).wrapS, GL_REPEAT_VALUE);
    }
}

} // namespace
