// The embedded images and font opened with the real libraries: every PNG
// decodes to its size and uses only the cheap row filters (None and Up), and
// the font is "Hero Of Fools", heavy, with a glyph for every code 32..126.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdio>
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

// The logo's date and place read over whatever stands behind the logo: the
// two lines under the name lie on a nearly opaque plate, so the set does
// not show through them or the counters of their letters.
TEST(EmbeddedImages, TheLogosDateAndPlaceStandOnAPlate) {
    EmbeddedBlob b = textureBlob(LOGO_TEXTURE);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, b.bytes, b.length)) << image.message;
    image.format = PNG_FORMAT_BGRA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    const int w = int(image.width), h = int(image.height);
    int clearest = 255;
    for (int y = int(0.85 * h); y < int(0.95 * h); ++y)
        for (int x = int(0.1 * w); x < int(0.9 * w); ++x)
            clearest = std::min(clearest, int(pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3]));
    EXPECT_GE(clearest, 200) << "the set would show through the date and place";
}

// The row filters a PNG's image data uses (0 None, 1 Sub, 2 Up, 3 Average,
// 4 Paeth); 8-bit, not interlaced.
std::set<int> rowFilters(const unsigned char* bytes, size_t length) {
    uint32_t width = be32(bytes + 16), height = be32(bytes + 20);
    int channels = bytes[25] == 2 ? 3 : bytes[25] == 6 ? 4 : 1;
    std::vector<unsigned char> idat;
    for (size_t at = 8; at + 12 <= length;) {
        uint32_t len = be32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0)
            idat.insert(idat.end(), bytes + at + 8, bytes + at + 8 + len);
        at += 12 + size_t(len);
    }
    size_t stride = 1 + size_t(width) * channels;
    std::vector<unsigned char> raw(stride * height);
    uLongf rawLength = raw.size();
    std::set<int> filters;
    EXPECT_EQ(uncompress(raw.data(), &rawLength, idat.data(), idat.size()), Z_OK);
    EXPECT_EQ(rawLength, raw.size());
    if (rawLength != raw.size()) return filters;
    for (uint32_t y = 0; y < height; ++y) filters.insert(raw[y * stride]);
    return filters;
}

TEST(EmbeddedImages, UseOnlyRowFiltersThatDecodeQuickly) {
    for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        SCOPED_TRACE(testing::Message() << "image " << id);
        EmbeddedBlob b = textureBlob(id);
        for (int f : rowFilters(b.bytes, b.length)) EXPECT_TRUE(f == 0 || f == 2) << "row filter " << f;
    }
}

// An entry of the font's name table in its Windows (UTF-16BE) form, as
// ASCII; empty when there is none.
std::string windowsName(FT_Face face, FT_UShort nameId) {
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.platform_id != TT_PLATFORM_MICROSOFT ||
            name.name_id != nameId)
            continue;
        std::string text;
        for (FT_UInt j = 1; j < name.string_len; j += 2) text += char(name.string[j]);
        return text;
    }
    return "";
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
    // Flagged bold everywhere, so that no renderer asked for a heavy weight
    // thickens it once more: the style name, OS/2 (bold set, regular clear)
    // and head.
    EXPECT_EQ(windowsName(face, TT_NAME_ID_FONT_SUBFAMILY), "Bold");
    EXPECT_TRUE(face->style_flags & FT_STYLE_FLAG_BOLD);
    EXPECT_EQ(os2->fsSelection & 0x60, 0x20);
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Mac_Style & 1, 1);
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

// The twelve text pages that lie beside the program: square RGBA images
// that decode quickly, with a clear margin (the pages are drawn with
// GL_REPEAT, so ink at one edge would bleed into the opposite one under
// linear filtering) and something painted inside it.
TEST(TextPages, AreClearEdgedRgbaSquares) {
    constexpr int MARGIN = 8;
    for (int k = 1; k <= 12; ++k) {
        std::string path = std::string(TEXT_PAGE_DIR) + "/textpage" + std::to_string(k) + ".png";
        SCOPED_TRACE(path);
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<unsigned char> bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], 6) << "colour type";
        for (int f : rowFilters(bytes.data(), bytes.size())) EXPECT_TRUE(f == 0 || f == 2) << "row filter " << f;

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) << image.message;
        image.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(image.width, 512u);
        EXPECT_EQ(image.height, 512u);
        int inkInMargin = 0, opaque = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                unsigned char alpha = pixels[(size_t(y) * image.width + x) * 4 + 3];
                bool margin = x < MARGIN || y < MARGIN || x >= image.width - MARGIN || y >= image.height - MARGIN;
                inkInMargin += margin && alpha != 0;
                opaque += alpha == 255;
            }
        EXPECT_EQ(inkInMargin, 0);
        EXPECT_GT(opaque, 2000) << "hardly anything painted";
    }
}

}  // namespace
