// Our own 72 images through the loader of each build: the sizes of the set's
// table, and the bytes the Linux decoder gives (the digests the Linux build
// wrote), so that under Wine the system codec is shown to agree with it.
#include "asset_set.h"
#include "gl_readback.h"
#include "pixel_digest.h"
#include "test_context.h"
#include "texture_loader.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    int id, width, height;
    uint64_t digest;
};

const Expected EXPECTED[] = {
#include "embedded_set_digest.inc"
};

// Sides of the images by id, from the set's table.
int sideOf(TextureId id)
{
    struct Range {
        int first, last, side;
    };
    const Range table[] = {
        {1, 5, 1024},  {6, 13, 512}, {14, 18, 128}, {19, 19, 512}, {20, 37, 64},  {38, 38, 512},
        {39, 44, 128}, {45, 46, 64}, {47, 56, 128}, {57, 64, 64},  {65, 65, 1024}, {66, 66, 512},
        {67, 71, 1024}, {72, 72, 512},
    };
    for (const Range& r : table)
        if (id >= r.first && id <= r.last)
            return r.side;
    return 0;
}

class EmbeddedSet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openTestContext(TEST_WINDOW_WIDTH, TEST_WINDOW_HEIGHT)); }

    void loadAllAndCompare()
    {
        for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
            EmbeddedBlob blob = textureBlob(id);
            loadTextureFromMemory(id, blob.bytes, blob.length);
        }
        ASSERT_EQ(sizeof EXPECTED / sizeof EXPECTED[0], size_t(LAST_EMBEDDED_TEXTURE));
        for (const Expected& e : EXPECTED) {
            SCOPED_TRACE(e.id);
            TextureImage image = readTexture(e.id);
            EXPECT_EQ(image.width, sideOf(e.id));
            EXPECT_EQ(image.height, sideOf(e.id));
            ASSERT_EQ(image.width, e.width);
            ASSERT_EQ(image.height, e.height);
            EXPECT_EQ(pixelDigest(image.bgra.data(), image.bgra.size()), e.digest);
            EXPECT_EQ(image.wrapS, GL_CLAMP_TO_BORDER_VALUE);
        }
    }
};

TEST_F(EmbeddedSet, EveryImageUploadsTheLinuxDecodersBytes)
{
    loadAllAndCompare();
}

TEST_F(EmbeddedSet, DecodedAheadTheSameBytes)
{
    // The show's own start: decode-ahead from the set (nothing on Windows).
    startDecodingAhead(textureBlob);
    loadAllAndCompare();
}

} // namespace
