// Linux only: what the libpng loader says about bad input, no mipmaps, and
// decode-ahead.
#include "file_image_limits.h"
#include "fixtures.h"
#include "gl_readback.h"
#include "temp_dir.h"
#include "test_context.h"
#include "texture_loader.h"

#include "display.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <sys/stat.h>

#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class PngLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openTestContext(TEST_WINDOW_WIDTH, TEST_WINDOW_HEIGHT)); }
};

TEST_F(PngLoader, BadInputSaysSoInOneLineNamingIt)
{
    TempDir dir;
    const PngFixture& notPng = pngFixture("not_png");
    const PngFixture& corrupt = pngFixture("corrupt_deflate");
    const PngFixture& bomb = pngFixture("too_many_pixels");
    TempDir::writeFile("corrupt.png", std::vector<unsigned char>(corrupt.png, corrupt.png + corrupt.length));

    ::testing::internal::CaptureStderr();
    loadTextureFromMemory(5, notPng.png, notPng.length);
    loadTextureFromFile(6, "res/missing.png");
    loadTextureFromFile(7, "corrupt.png");
    loadTextureFromMemory(8, bomb.png, bomb.length);
    std::string said = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(said.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << said;
    EXPECT_EQ(lines[0], "assets: cannot decode embedded image 5 (not a PNG)");
    EXPECT_EQ(lines[1], "assets: cannot open \"res/missing.png\"");
    EXPECT_EQ(lines[2].rfind("assets: cannot decode \"corrupt.png\" (", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "assets: cannot decode embedded image 8 (too large (8200 x 8200 pixels))");
    for (TextureId id : {5, 6, 7, 8})
        EXPECT_EQ(readTexture(id).width, 0) << id;
}

TEST_F(PngLoader, PagesThatAreNotFilesOrTooLargeAreNamedInOneLine)
{
    TempDir dir;
    std::filesystem::create_directories("res/dir.png");
    ASSERT_EQ(mkfifo("res/fifo.png", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "res/zero.png");
    TempDir::writeFile("res/bomb.png", std::vector<unsigned char>(PAGE_BOMB_PNG, PAGE_BOMB_PNG + PAGE_BOMB_LENGTH));
    TempDir::writeFile("res/expanding.png",
                       std::vector<unsigned char>(PAGE_DATA_BOMB_PNG, PAGE_DATA_BOMB_PNG + PAGE_DATA_BOMB_LENGTH));
    const PngFixture& good = pngFixture("rgb");
    TempDir::writeFile("res/large.png", std::vector<unsigned char>(good.png, good.png + good.length));
    std::filesystem::resize_file("res/large.png", MAX_IMAGE_FILE_BYTES + 1);

    struct Case {
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"res/fifo.png", "assets: cannot read \"res/fifo.png\" (is a FIFO)\n"},
        {"res/zero.png", "assets: cannot read \"res/zero.png\" (is a device)\n"},
        {"res/dir.png", "assets: cannot read \"res/dir.png\" (is a directory)\n"},
        {"res/large.png", "assets: cannot read \"res/large.png\" (larger than 67108864 bytes)\n"},
        {"res/bomb.png", "assets: refused \"res/bomb.png\" (8192 x 8192 pixels; at most 4096 on a side)\n"},
        {"res/expanding.png",
         "assets: refused \"res/expanding.png\" (its data runs on past its last row (the rows take 2097664 bytes))\n"},
    };
    TextureId id = 10;
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        loadTextureFromFile(++id, c.path);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(readTexture(id).width, 0) << c.path;
    }
}

// Levels that no filter samples are not made, from memory or from a file,
// although the driver offers the call.
TEST_F(PngLoader, NoMipmapsEvenWhereTheDriverOffersThem)
{
    ASSERT_NE(testMipmapEntry(), nullptr) << "Mesa offers glGenerateMipmap";
    display.generateMipmap = testMipmapEntry();
    TempDir dir;
    const PngFixture& f = pngFixture("rgba_all_alphas");
    TempDir::writeFile("page.png", std::vector<unsigned char>(f.png, f.png + f.length));
    loadTextureFromMemory(1, f.png, f.length);
    loadTextureFromFile(2, "page.png");

    for (TextureId id : {1, 2}) {
        TextureImage image = readTexture(id);
        EXPECT_EQ(image.width, f.width) << id;
        EXPECT_EQ(image.level1Width, 0) << id;
    }
}

// The embedded set for these tests: the fixtures over and over, bad ones too.
EmbeddedBlob fixtureBlob(TextureId id)
{
    const PngFixture& f = PNG_FIXTURES[(id - 1) % PNG_FIXTURE_COUNT];
    return {f.png, f.length};
}

TEST_F(PngLoader, DecodeAheadUploadsTheSameImagesInIdOrder)
{
    startDecodingAhead(fixtureBlob);
    ::testing::internal::CaptureStderr();
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        EmbeddedBlob blob = fixtureBlob(id);
        loadTextureFromMemory(id, blob.bytes, blob.length);
    }
    std::string said = ::testing::internal::GetCapturedStderr();

    std::string expectedLines;
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        const PngFixture& f = PNG_FIXTURES[(id - 1) % PNG_FIXTURE_COUNT];
        SCOPED_TRACE(id);
        if (f.width == 0) {
            EXPECT_EQ(readTexture(id).width, 0);
            expectedLines += "assets: cannot decode embedded image " + std::to_string(id) + " (";
        } else {
            expectPixels(readTexture(id), f);
            EXPECT_EQ(readTexture(id).wrapS, GL_CLAMP_TO_BORDER_VALUE);
        }
    }
    // One line per bad image, in id order.
    std::string saidStarts;
    for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1)
        saidStarts += said.substr(at, said.find('(', at) - at + 1);
    EXPECT_EQ(saidStarts, expectedLines);
}

TEST_F(PngLoader, AnotherBlobForAnIdIsDecodedOnTheSpot)
{
    startDecodingAhead(fixtureBlob);
    const PngFixture& other = pngFixture("grey_alpha");
    loadTextureFromMemory(1, other.png, other.length);
    EmbeddedBlob second = fixtureBlob(2);
    loadTextureFromMemory(2, second.bytes, second.length);
    // The same blob again after it was taken: decoded again, same result.
    loadTextureFromMemory(3, second.bytes, second.length);

    expectPixels(readTexture(1), other);
    expectPixels(readTexture(2), PNG_FIXTURES[1]);
    expectPixels(readTexture(3), PNG_FIXTURES[1]);
}

// Pages for decode-ahead: res/page<k>.png, as the show names its own.
std::string fixturePagePath(int page)
{
    return "res/page" + std::to_string(page) + ".png";
}

TEST_F(PngLoader, PagesDecodedAheadAreTheSameAndSaySoTheSame)
{
    TempDir dir;
    auto write = [](int page, const unsigned char* bytes, uint32_t length) {
        TempDir::writeFile(fixturePagePath(page), std::vector<unsigned char>(bytes, bytes + length));
    };
    const PngFixture& rgb = pngFixture("rgb");
    const PngFixture& alphas = pngFixture("rgba_all_alphas");
    const PngFixture& corrupt = pngFixture("corrupt_deflate");
    write(1, rgb.png, rgb.length);
    write(3, corrupt.png, corrupt.length);
    write(4, PAGE_BOMB_PNG, PAGE_BOMB_LENGTH);
    write(5, PAGE_DATA_BOMB_PNG, PAGE_DATA_BOMB_LENGTH);
    write(6, alphas.png, alphas.length);
    // Pages 2 and 7 .. 12 are missing.

    // What each page gives when read on the spot: its line (if any) and
    // its texture.
    std::vector<std::string> onTheSpot;
    std::vector<TextureImage> spotImages;
    for (int page = 1; page <= TEXT_PAGE_COUNT; ++page) {
        ::testing::internal::CaptureStderr();
        loadTextureFromFile(TEXT_PAGE_OFFSET + page, fixturePagePath(page).c_str());
        onTheSpot.push_back(::testing::internal::GetCapturedStderr());
        spotImages.push_back(readTexture(TEXT_PAGE_OFFSET + page));
    }
    // Cleared, so that what follows is the loader's doing.
    for (int page = 1; page <= TEXT_PAGE_COUNT; ++page) {
        GLuint name = GLuint(TEXT_PAGE_OFFSET + page);
        glDeleteTextures(1, &name);
    }

    startDecodingAhead(fixtureBlob, fixturePagePath);
    ::testing::internal::CaptureStderr();
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        EmbeddedBlob blob = fixtureBlob(id);
        loadTextureFromMemory(id, blob.bytes, blob.length);
    }
    ::testing::internal::GetCapturedStderr();
    for (int page = 1; page <= TEXT_PAGE_COUNT; ++page) {
        SCOPED_TRACE(page);
        TextureId id = TEXT_PAGE_OFFSET + page;
        ::testing::internal::CaptureStderr();
        loadTextureFromFile(id, fixturePagePath(page).c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), onTheSpot[size_t(page - 1)]);
        TextureImage ahead = readTexture(id);
        const TextureImage& spot = spotImages[size_t(page - 1)];
        EXPECT_EQ(ahead.width, spot.width);
        EXPECT_EQ(ahead.height, spot.height);
        EXPECT_TRUE(ahead.bgra == spot.bgra);
        EXPECT_EQ(ahead.wrapS, spot.wrapS);
    }
    EXPECT_EQ(readTexture(TEXT_PAGE_OFFSET + 1).width, rgb.width);
    EXPECT_EQ(onTheSpot[1], "assets: cannot open \"res/page2.png\"\n");
}

TEST_F(PngLoader, AnotherPathForAPageIsReadOnTheSpot)
{
    TempDir dir;
    const PngFixture& rgb = pngFixture("rgb");
    const PngFixture& alphas = pngFixture("rgba_all_alphas");
    TempDir::writeFile(fixturePagePath(1), std::vector<unsigned char>(rgb.png, rgb.png + rgb.length));
    TempDir::writeFile("res/other.png", std::vector<unsigned char>(alphas.png, alphas.png + alphas.length));
    startDecodingAhead(fixtureBlob, fixturePagePath);
    loadTextureFromFile(TEXT_PAGE_OFFSET + 1, "res/other.png");
    expectPixels(readTexture(TEXT_PAGE_OFFSET + 1), alphas);
}

} // namespace
