// The embedded asset set against its manifest: every image's PNG header, the
// meshes' boxes, normals, texture coordinates and winding, the scroll path's
// spacing, ends and extents, and the scroll text's structure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "asset_set.h"

namespace {

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct ImageCase {
    int first, last, size, colourType;  // PNG colour types: 2 RGB, 3 palette, 6 RGBA
};
const ImageCase IMAGES[] = {
    {1, 5, 1024, 2},  {6, 10, 512, 2},  {11, 11, 512, 2}, {12, 12, 512, 2}, {13, 13, 512, 2},
    {14, 18, 128, 2}, {19, 19, 512, 2}, {20, 24, 64, 2},  {25, 25, 64, 2},  {26, 30, 64, 2},
    {31, 35, 64, 2},  {36, 36, 64, 2},  {37, 37, 64, 2},  {38, 38, 512, 2}, {39, 43, 128, 2},
    {44, 44, 128, 2}, {45, 45, 64, 2},  {46, 46, 64, 2},  {47, 51, 128, 2}, {52, 56, 128, 2},
    {57, 61, 64, 2},  {62, 62, 64, 2},  {63, 63, 64, 2},  {64, 64, 64, 6},  {65, 65, 1024, 6},
    {66, 66, 512, 6}, {67, 71, 1024, 2}, {72, 72, 512, 3},
};

TEST(EmbeddedImages, EveryIdHasAPngOfItsSizeAndKind) {
    int seen = 0;
    for (const ImageCase& c : IMAGES) {
        for (int id = c.first; id <= c.last; ++id, ++seen) {
            SCOPED_TRACE(testing::Message() << "image " << id);
            EmbeddedBlob b = textureBlob(id);
            ASSERT_NE(b.bytes, nullptr);
            ASSERT_GT(b.length, 8u + 25u + 12u);
            const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
            EXPECT_EQ(std::memcmp(b.bytes, sig, 8), 0);
            const unsigned char* ihdr = b.bytes + 8;
            ASSERT_EQ(be32(ihdr), 13u);
            ASSERT_EQ(std::memcmp(ihdr + 4, "IHDR", 4), 0);
            EXPECT_EQ(be32(ihdr + 8), uint32_t(c.size));
            EXPECT_EQ(be32(ihdr + 12), uint32_t(c.size));
            EXPECT_EQ(ihdr[16], 8) << "bit depth";
            EXPECT_EQ(ihdr[17], c.colourType) << "colour type";
            EXPECT_EQ(ihdr[20], 0) << "not interlaced";
            // Walk the chunks: they must tile the blob exactly, ending in IEND.
            size_t at = 8;
            std::string last;
            while (at + 12 <= b.length) {
                uint32_t len = be32(b.bytes + at);
                last.assign(reinterpret_cast<const char*>(b.bytes + at + 4), 4);
                at += 12 + size_t(len);
            }
            EXPECT_EQ(at, b.length);
            EXPECT_EQ(last, "IEND");
        }
    }
    EXPECT_EQ(seen, 72);
}

TEST(EmbeddedImages, IdsOutsideTheSetAreEmpty) {
    for (int id : {-1, 0, 73, 84, 1000}) {
        EmbeddedBlob b = textureBlob(id);
        EXPECT_EQ(b.bytes, nullptr) << id;
        EXPECT_EQ(b.length, 0u) << id;
    }
}

TEST(EmbeddedFont, IsATrueTypeFile) {
    EmbeddedBlob f = fontBlob();
    ASSERT_NE(f.bytes, nullptr);
    ASSERT_GT(f.length, 1000u);
    EXPECT_EQ(be32(f.bytes), 0x00010000u);  // TrueType outlines
}

struct MeshCase {
    MeshId id;
    float lo[3], hi[3];
};
const MeshCase MESHES[] = {
    {M1, {-0.45f, 0.00f, 1.15f}, {-0.09f, 0.22f, 1.36f}},  {M2, {-2.53f, 0.00f, -0.89f}, {-1.83f, 1.64f, -0.33f}},
    {M3, {2.93f, 0.01f, 1.68f}, {3.71f, 1.63f, 2.11f}},    {M4, {1.70f, -0.02f, -1.65f}, {2.48f, 1.75f, -1.16f}},
    {M5, {-0.44f, 0.01f, 1.26f}, {-0.35f, 0.21f, 1.35f}},  {M6, {-0.44f, 0.21f, 1.26f}, {-0.35f, 0.35f, 1.35f}},
    {M7, {-0.44f, 0.01f, 1.16f}, {-0.10f, 0.10f, 1.25f}},  {M8, {-0.39f, -1.00f, -0.34f}, {0.39f, 0.00f, 1.26f}},
    {M9, {-3.29f, 0.01f, -0.33f}, {-2.50f, 0.20f, 1.25f}}, {M10, {-1.81f, 0.00f, -0.33f}, {-1.01f, 0.19f, 1.25f}},
    {M11, {-30.0f, -0.02f, -30.0f}, {30.0f, 27.2f, 30.0f}}, {M12, {1.01f, 0.00f, -0.33f}, {1.81f, 0.19f, 1.25f}},
    {M13, {2.41f, 0.00f, -0.33f}, {3.21f, 0.19f, 1.25f}},  {M14, {-5.39f, 0.00f, -4.23f}, {5.41f, 0.00f, 5.24f}},
    {M15, {-1.46f, -0.01f, -0.52f}, {-0.47f, 1.28f, -0.47f}}, {M16, {1.47f, -0.30f, -1.35f}, {2.69f, 1.13f, -0.94f}},
    {M17, {3.02f, -0.03f, 1.56f}, {3.23f, 0.20f, 1.78f}},  {M18, {2.91f, 0.00f, 2.03f}, {3.07f, 0.18f, 2.20f}},
    {M19, {-3.09f, -0.01f, -0.43f}, {-2.53f, 0.90f, -0.32f}}, {M20, {-1.69f, -0.04f, -0.43f}, {-1.14f, 0.87f, -0.34f}},
    {M21, {-0.27f, 0.00f, -0.44f}, {0.28f, 0.91f, -0.35f}}, {M22, {0.94f, -0.11f, -0.59f}, {1.50f, 0.79f, -0.31f}},
    {M23, {2.50f, 0.00f, -0.45f}, {3.05f, 0.91f, -0.24f}}, {M24, {-0.41f, -0.99f, 1.10f}, {0.01f, 0.19f, 5.89f}},
};

TEST(EmbeddedMeshes, FillTheirBoxesWithCleanTriangles) {
    long total = 0;
    for (const MeshCase& c : MESHES) {
        SCOPED_TRACE(testing::Message() << "M" << int(c.id));
        const MeshData& m = meshData(c.id);
        ASSERT_GT(m.vertexCount, 0);
        EXPECT_EQ(m.vertexCount % 3, 0);
        total += m.vertexCount;
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        int badNormals = 0, badTexCoords = 0, backwards = 0;
        for (int i = 0; i < m.vertexCount; ++i) {
            const float* p = m.positions + 3 * i;
            const float* n = m.normals + 3 * i;
            const float* t = m.texCoords + 2 * i;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::fmin(lo[a], p[a]);
                hi[a] = std::fmax(hi[a], p[a]);
            }
            if (std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1.0f) > 1e-4f) ++badNormals;
            if (!(t[0] >= 0 && t[0] <= 1 && t[1] >= 0 && t[1] <= 1)) ++badTexCoords;
        }
        // Counter-clockwise seen from the front: the triangle's own normal
        // points the way its vertex normals do.
        for (int i = 0; i + 2 < m.vertexCount; i += 3) {
            const float* a = m.positions + 3 * i;
            const float* b = a + 3;
            const float* d = a + 6;
            float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            float cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float area = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
            if (area < 1e-10f) continue;
            float s = 0;
            for (int k = 0; k < 3; ++k)
                for (int v = 0; v < 3; ++v) s += cr[k] * m.normals[3 * (i + v) + k];
            if (s <= 0) ++backwards;
        }
        EXPECT_EQ(badNormals, 0);
        EXPECT_EQ(badTexCoords, 0);
        EXPECT_EQ(backwards, 0);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], c.lo[a], 0.05f) << "axis " << a;
            EXPECT_NEAR(hi[a], c.hi[a], 0.05f) << "axis " << a;
        }
    }
    EXPECT_LE(total, 45000);
}

TEST(EmbeddedMeshes, IdsOutsideTheSetAreEmpty) {
    EXPECT_EQ(meshData(static_cast<MeshId>(0)).vertexCount, 0);
    EXPECT_EQ(meshData(static_cast<MeshId>(25)).vertexCount, 0);
}

float distance(const float* a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ScrollPath, IsASmoothEvenlySpacedCurveFromThePitToAboveTheViewer) {
    static_assert(sizeof(ScrollPath) == 3457 * 3 * sizeof(float));
    const float lo[3] = {-1.76f, -0.98f, -0.88f}, hi[3] = {0.40f, 2.54f, 4.76f};
    float mn[3] = {1e9f, 1e9f, 1e9f}, mx[3] = {-1e9f, -1e9f, -1e9f};
    float shortest = 1e9f, longest = 0, sharpest = 0;
    for (int i = 0; i < SCROLL_PATH_POINTS; ++i) {
        for (int a = 0; a < 3; ++a) {
            mn[a] = std::fmin(mn[a], ScrollPath[i][a]);
            mx[a] = std::fmax(mx[a], ScrollPath[i][a]);
        }
        if (i > 0) {
            float d = distance(ScrollPath[i], ScrollPath[i - 1]);
            shortest = std::fmin(shortest, d);
            longest = std::fmax(longest, d);
        }
        if (i > 0 && i + 1 < SCROLL_PATH_POINTS) {
            float u[3], v[3];
            for (int a = 0; a < 3; ++a) {
                u[a] = ScrollPath[i][a] - ScrollPath[i - 1][a];
                v[a] = ScrollPath[i + 1][a] - ScrollPath[i][a];
            }
            float c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                      (std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            sharpest = std::fmax(sharpest, std::acos(std::fmin(1.0f, c)) * 180.0f / 3.14159265f);
        }
    }
    EXPECT_GT(shortest, 0.0036f);
    EXPECT_LT(longest, 0.0044f);
    EXPECT_LT(sharpest, 10.0f) << "degrees between neighbouring steps";
    const float start[3] = {-0.32f, -0.98f, 1.01f}, end[3] = {-1.69f, 2.53f, 4.68f};
    EXPECT_LT(distance(ScrollPath[0], start), 0.05f);
    EXPECT_LT(distance(ScrollPath[SCROLL_PATH_POINTS - 1], end), 0.05f);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(mn[a], lo[a], 0.05f) << "axis " << a;
        EXPECT_NEAR(mx[a], hi[a], 0.05f) << "axis " << a;
    }
}

TEST(ScrollText, HasTheItemsAndRunsOfTheGreetings) {
    ASSERT_EQ(std::strlen(scrollText), size_t(SCROLL_TEXT_LENGTH));
    EXPECT_EQ(scrollText[SCROLL_TEXT_LENGTH], '\0');
    for (int i = 0; i < SCROLL_TEXT_LENGTH; ++i) {
        unsigned char ch = static_cast<unsigned char>(scrollText[i]);
        ASSERT_TRUE(ch >= 32 && ch <= 121) << "character " << i << " is " << int(ch);
    }
    // Items are separated by runs of spaces; within an item no two spaces meet.
    std::vector<std::string> items;
    std::vector<int> runs;
    std::string text = scrollText;
    size_t at = 0;
    while (at < text.size()) {
        size_t gap = text.find("  ", at);
        if (gap == std::string::npos) gap = text.size();
        items.push_back(text.substr(at, gap - at));
        size_t next = text.find_first_not_of(' ', gap);
        if (next == std::string::npos) next = text.size();
        if (gap < text.size()) runs.push_back(int(next - gap));
        at = next;
    }
    ASSERT_EQ(items.size(), 25u);
    ASSERT_EQ(runs.size(), 24u);
    EXPECT_EQ(items[0].size(), 94u);
    EXPECT_EQ(items[1].size(), 39u);
    EXPECT_EQ(items[2].size(), 51u);
    for (int i = 3; i < 24; ++i) {
        EXPECT_GE(items[i].size(), 3u) << items[i];
        EXPECT_LE(items[i].size(), 14u) << items[i];
    }
    EXPECT_EQ(items[24].size(), 24u);
    EXPECT_EQ(runs[0], 176);
    EXPECT_EQ(runs[1], 119);
    EXPECT_EQ(runs[2], 160);
    for (int i = 3; i < 24; ++i) EXPECT_EQ(runs[i], 145) << "run " << i;
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
}

}  // namespace
