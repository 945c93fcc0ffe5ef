// The embedded images and font opened with the real libraries: every PNG
// decodes to its size and uses only the cheap row filters (None and Up), and
// the font is "Hero Of Fools", heavy, with a glyph for every code 32..126.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "asset_set.h"

namespace {

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

TEST(EmbeddedImages, DecodeWithLibpng) {
    for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        SCOPED_TRACE(testing::Message() << "image " << id);
        EmbeddedBlob b = textureBlob(id);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, b.bytes, b.length)) << image.message;
        image.format = PNG_FORMAT_BGRA;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(image.width, be32(b.bytes + 16));
        EXPECT_EQ(image.height, be32(b.bytes + 20));
    }
}

TEST(EmbeddedImages, UseOnlyRowFiltersThatDecodeQuickly) {
    for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        SCOPED_TRACE(testing::Message() << "image " << id);
        EmbeddedBlob b = textureBlob(id);
        uint32_t width = be32(b.bytes + 16), height = be32(b.bytes + 20);
        int channels = b.bytes[25] == 2 ? 3 : b.bytes[25] == 6 ? 4 : 1;
        std::vector<unsigned char> idat;
        for (size_t at = 8; at + 12 <= b.length;) {
            uint32_t len = be32(b.bytes + at);
            if (std::memcmp(b.bytes + at + 4, "IDAT", 4) == 0)
                idat.insert(idat.end(), b.bytes + at + 8, b.bytes + at + 8 + len);
            at += 12 + size_t(len);
        }
        size_t stride = 1 + size_t(width) * channels;
        std::vector<unsigned char> raw(stride * height);
        uLongf rawLength = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawLength, idat.data(), idat.size()), Z_OK);
        ASSERT_EQ(rawLength, raw.size());
        std::set<int> filters;
        for (uint32_t y = 0; y < height; ++y) filters.insert(raw[y * stride]);
        for (int f : filters) EXPECT_TRUE(f == 0 || f == 2) << "row filter " << f;
    }
}

TEST(EmbeddedFont, IsHeroOfFoolsWithEveryPrintableGlyph) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    EmbeddedBlob f = fontBlob();
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(lib, f.bytes, FT_Long(f.length), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "Hero Of Fools");
    EXPECT_TRUE(FT_IS_SCALABLE(face));
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    EXPECT_EQ(os2->usWeightClass, 900);
    std::set<FT_UInt> glyphs;
    for (FT_ULong code = 32; code <= 126; ++code) {
        FT_UInt g = FT_Get_Char_Index(face, code);
        ASSERT_NE(g, 0u) << "no glyph for " << code;
        glyphs.insert(g);
        ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE), 0) << code;
        if (code == 32) {
            EXPECT_EQ(face->glyph->outline.n_contours, 0);
            EXPECT_GT(face->glyph->advance.x, 0);
        } else {
            EXPECT_GT(face->glyph->outline.n_contours, 0) << "glyph " << char(code) << " is empty";
        }
    }
    EXPECT_EQ(glyphs.size(), 95u);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace
