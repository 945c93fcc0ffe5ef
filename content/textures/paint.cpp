#include "paint.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }
Rgb hex(uint32_t v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

float clamp01(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }
float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
float lerp(float a, float b, float t) { return a + (b - a) * t; }

Canvas::Canvas(int w, int h, Rgb fill, float alpha) : width(w), height(h), px(static_cast<size_t>(w) * h * 4) {
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = fill.r;
        px[i + 1] = fill.g;
        px[i + 2] = fill.b;
        px[i + 3] = alpha;
    }
}

Rgb Canvas::rgb(int x, int y) const {
    const float* p = at(x, y);
    return {p[0], p[1], p[2]};
}

void Canvas::blend(int x, int y, Rgb colour, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f) return;
    float* p = at(x, y);
    a = clamp01(a);
    // "Over" for straight alpha, so transparent images keep clean edges.
    float outA = a + p[3] * (1 - a);
    if (outA <= 0.0f) return;
    p[0] = (colour.r * a + p[0] * p[3] * (1 - a)) / outA;
    p[1] = (colour.g * a + p[1] * p[3] * (1 - a)) / outA;
    p[2] = (colour.b * a + p[2] * p[3] * (1 - a)) / outA;
    p[3] = outA;
}

void Canvas::add(int x, int y, Rgb colour, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f) return;
    float* p = at(x, y);
    p[0] += colour.r * a;
    p[1] += colour.g * a;
    p[2] += colour.b * a;
}

namespace {
uint32_t mixBits(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}
}  // namespace

float hash01(int x, int y, uint32_t seed) {
    uint32_t h = mixBits(static_cast<uint32_t>(x) * 0x9e3779b1U ^ mixBits(static_cast<uint32_t>(y) + seed * 0x85ebca77U));
    return (h >> 8) * (1.0f / 16777216.0f);
}

float valueNoise(float x, float y, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return lerp(lerp(a, b, tx), lerp(c, d, tx), ty);
}

float fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, seed + i * 101) * amp;
        norm += amp;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
        amp *= 0.5f;
    }
    return sum / norm;
}

float sdBox(float px, float py, float cx, float cy, float hx, float hy, float radius) {
    float dx = std::fabs(px - cx) - (hx - radius), dy = std::fabs(py - cy) - (hy - radius);
    float ox = std::fmax(dx, 0.0f), oy = std::fmax(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(dx, dy), 0.0f) - radius;
}

float sdCircle(float px, float py, float cx, float cy, float r) { return std::hypot(px - cx, py - cy) - r; }

float sdSegment(float px, float py, float ax, float ay, float bx, float by) {
    float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    float h = clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
    return std::hypot(pax - bax * h, pay - bay * h);
}

float cover(float d) { return clamp01(0.5f - d); }

namespace {
FT_Library ftLibrary = nullptr;
FT_Face ftFace = nullptr;
}  // namespace

bool loadFont(const std::string& path) {
    if (ftLibrary == nullptr && FT_Init_FreeType(&ftLibrary) != 0) return false;
    if (FT_New_Face(ftLibrary, path.c_str(), 0, &ftFace) != 0) {
        std::fprintf(stderr, "paint: cannot open the font \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

bool loadFontFromMemory(const unsigned char* bytes, size_t length) {
    if (ftLibrary == nullptr && FT_Init_FreeType(&ftLibrary) != 0) return false;
    return FT_New_Memory_Face(ftLibrary, bytes, static_cast<FT_Long>(length), 0, &ftFace) == 0;
}

Mask textMask(const std::string& text, float capPx, float tracking, int pad) {
    // Our cap height is 0.735 em (7 rows of 105 units plus the emboldening).
    float emPx = capPx / 0.767f;
    FT_Set_Char_Size(ftFace, 0, static_cast<FT_F26Dot6>(emPx * 64.0f), 72, 72);
    // First pass: the pen's travel and the ink's extent.
    struct Glyph {
        int x, top, w, h;
        std::vector<uint8_t> bits;
    };
    std::vector<Glyph> glyphs;
    float pen = 0;
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (unsigned char ch : text) {
        if (FT_Load_Char(ftFace, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        FT_GlyphSlot g = ftFace->glyph;
        Glyph gl;
        gl.x = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        gl.top = -g->bitmap_top;
        gl.w = static_cast<int>(g->bitmap.width);
        gl.h = static_cast<int>(g->bitmap.rows);
        for (int r = 0; r < gl.h; ++r)
            for (int c = 0; c < gl.w; ++c) gl.bits.push_back(g->bitmap.buffer[r * g->bitmap.pitch + c]);
        if (gl.w > 0 && gl.h > 0) {
            minX = std::min(minX, gl.x);
            maxX = std::max(maxX, gl.x + gl.w);
            minY = std::min(minY, gl.top);
            maxY = std::max(maxY, gl.top + gl.h);
        }
        glyphs.push_back(std::move(gl));
        pen += g->advance.x / 64.0f + tracking;
    }
    Mask m;
    if (minX > maxX) return m;
    m.width = maxX - minX + 2 * pad;
    m.height = maxY - minY + 2 * pad;
    m.baseline = pad - minY;
    m.a.assign(static_cast<size_t>(m.width) * m.height, 0.0f);
    for (const Glyph& g : glyphs)
        for (int r = 0; r < g.h; ++r)
            for (int c = 0; c < g.w; ++c) {
                int x = g.x - minX + pad + c, y = g.top - minY + pad + r;
                float& dst = m.a[static_cast<size_t>(y) * m.width + x];
                dst = std::min(1.0f, dst + g.bits[static_cast<size_t>(r) * g.w + c] / 255.0f);
            }
    return m;
}

Mask blurred(const Mask& m, int radius) {
    Mask out = m;
    std::vector<float> tmp(out.a.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < m.height; ++y) {
            float sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += out.at(x, y);
            for (int x = 0; x < m.width; ++x) {
                tmp[static_cast<size_t>(y) * m.width + x] = sum / (2 * radius + 1);
                sum += out.at(x + radius + 1, y) - out.at(x - radius, y);
            }
        }
        for (int x = 0; x < m.width; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += (y >= 0 && y < m.height) ? tmp[static_cast<size_t>(y) * m.width + x] : 0.0f;
            for (int y = 0; y < m.height; ++y) {
                out.a[static_cast<size_t>(y) * m.width + x] = sum / (2 * radius + 1);
                int yi = y + radius + 1, yo = y - radius;
                sum += (yi < m.height ? tmp[static_cast<size_t>(yi) * m.width + x] : 0.0f) -
                       (yo >= 0 ? tmp[static_cast<size_t>(yo) * m.width + x] : 0.0f);
            }
        }
    }
    return out;
}

void stampMask(Canvas& c, const Mask& m, float x, float y, Rgb colour, float alpha, bool additive) {
    int ox = static_cast<int>(std::lround(x)), oy = static_cast<int>(std::lround(y));
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i) {
            float a = m.a[static_cast<size_t>(j) * m.width + i] * alpha;
            if (a <= 0.0f) continue;
            if (additive) c.add(ox + i, oy + j, colour, a);
            else c.blend(ox + i, oy + j, colour, a);
        }
}

void drawText(Canvas& c, const std::string& text, float cx, float cy, float capPx, Rgb colour, float glow,
              Rgb glowColour, float tracking) {
    int pad = glow > 0 ? static_cast<int>(capPx * 0.5f) + 2 : 0;
    Mask m = textMask(text, capPx, tracking, pad);
    float x = cx - m.width * 0.5f, y = cy - m.height * 0.5f;
    if (glow > 0) stampMask(c, blurred(m, std::max(1, static_cast<int>(capPx * 0.15f))), x, y, glowColour, glow, true);
    stampMask(c, m, x, y, colour);
}

std::vector<uint8_t> toRgb8(const Canvas& c) {
    std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 3);
    for (size_t i = 0, j = 0; j < out.size(); i += 4, j += 3)
        for (int k = 0; k < 3; ++k) out[j + k] = static_cast<uint8_t>(std::lround(clamp01(c.px[i + k]) * 255.0f));
    return out;
}

std::vector<uint8_t> toRgba8(const Canvas& c) {
    std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::lround(clamp01(c.px[i]) * 255.0f));
    return out;
}

void stampMaskInto(Canvas& c, const Mask& m, float x, float y, float w, float h, Rgb colour, float alpha,
                   bool additive) {
    if (m.width == 0) return;
    forRect(c, x, y, x + w, y + h, [&](int px, int py, float u, float v) {
        float mx = u * m.width - 0.5f, my = v * m.height - 0.5f;
        int ix = static_cast<int>(std::floor(mx)), iy = static_cast<int>(std::floor(my));
        float fx = mx - ix, fy = my - iy;
        float a = lerp(lerp(m.at(ix, iy), m.at(ix + 1, iy), fx), lerp(m.at(ix, iy + 1), m.at(ix + 1, iy + 1), fx), fy);
        if (additive) c.add(px, py, colour, a * alpha);
        else c.blend(px, py, colour, a * alpha);
    });
}
