// A small painting kit for the content generators and the tools that draw
// pictures (the timeline sheet, capture's contact sheet): float RGBA
// canvases, deterministic noise, soft-edged shapes by distance, gradients,
// and lettering in our own font through FreeType.
//
// Coordinates are pixels with y down, the image's top row first. Colours are
// 0..1 per channel. Everything is deterministic: noise comes from an integer
// hash of its lattice and seed, never from a random generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r, g, b;
};
Rgb operator+(Rgb a, Rgb b);
Rgb operator*(Rgb a, float k);
Rgb operator*(Rgb a, Rgb b);
Rgb mix(Rgb a, Rgb b, float t);
Rgb hex(uint32_t rgb);

float clamp01(float x);
float smoothstep(float e0, float e1, float x);
float lerp(float a, float b, float t);

struct Canvas {
    int width = 0, height = 0;
    std::vector<float> px;  // r, g, b, a per pixel

    Canvas(int w, int h, Rgb fill = {0, 0, 0}, float alpha = 1.0f);
    float* at(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
    Rgb rgb(int x, int y) const;
    // Paints `colour` over the pixel with coverage `a` (0..1).
    void blend(int x, int y, Rgb colour, float a);
    // Adds light: colour * a on top, for glows.
    void add(int x, int y, Rgb colour, float a);
};

// Value noise in 0..1 at (x, y) with unit lattice spacing, and its fractal sum.
float valueNoise(float x, float y, uint32_t seed);
float fbm(float x, float y, int octaves, uint32_t seed);
// A hash of integers to 0..1.
float hash01(int x, int y, uint32_t seed);

// Signed distances (negative inside) in pixels.
float sdBox(float px, float py, float cx, float cy, float hx, float hy, float radius = 0.0f);
float sdCircle(float px, float py, float cx, float cy, float r);
float sdSegment(float px, float py, float ax, float ay, float bx, float by);

// Coverage of a shape with distance d, antialiased over one pixel.
float cover(float d);

// Runs `f(x, y, u, v)` over a rectangle (pixel bounds clipped to the canvas);
// u and v run 0..1 across the rectangle.
template <typename F>
void forRect(Canvas& c, float x0, float y0, float x1, float y1, F f) {
    int ix0 = x0 < 0 ? 0 : static_cast<int>(x0), iy0 = y0 < 0 ? 0 : static_cast<int>(y0);
    int ix1 = x1 > c.width ? c.width : static_cast<int>(x1 + 0.999f);
    int iy1 = y1 > c.height ? c.height : static_cast<int>(y1 + 0.999f);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x)
            f(x, y, (x + 0.5f - x0) / (x1 - x0), (y + 0.5f - y0) / (y1 - y0));
}

// Lettering. A mask is one coverage byte per pixel.
struct Mask {
    int width = 0, height = 0;
    int baseline = 0;  // rows from the mask's top down to the text's baseline
    std::vector<float> a;
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : a[static_cast<size_t>(y) * width + x];
    }
};
// Loads the font file once; false if FreeType cannot open it.
bool loadFont(const std::string& path);
// The same from a font held in memory, which must outlive the lettering
// (the font embedded in a program). False if FreeType cannot read it.
bool loadFontFromMemory(const unsigned char* bytes, size_t length);
// `text` set in the font with its cap height `capPx` pixels, with `tracking`
// extra pixels between letters; the mask is tight around the ink, plus `pad`.
Mask textMask(const std::string& text, float capPx, float tracking = 0.0f, int pad = 0);
// A copy of the mask blurred by about `radius` pixels (three box passes).
Mask blurred(const Mask& m, int radius);
// Paints a mask with its top left at (x, y), scaled by (sx, sy).
void stampMask(Canvas& c, const Mask& m, float x, float y, Rgb colour, float alpha = 1.0f, bool additive = false);
// Text centred on (cx, cy) at cap height `capPx`, with an optional glow.
void drawText(Canvas& c, const std::string& text, float cx, float cy, float capPx, Rgb colour,
              float glow = 0.0f, Rgb glowColour = {0, 0, 0}, float tracking = 0.0f);

// Conversions to 8-bit pixel rows for PNG.
std::vector<uint8_t> toRgb8(const Canvas& c);
std::vector<uint8_t> toRgba8(const Canvas& c);

// Paints a mask stretched into the rectangle (x, y, w, h), bilinearly.
void stampMaskInto(Canvas& c, const Mask& m, float x, float y, float w, float h, Rgb colour, float alpha = 1.0f,
                   bool additive = false);
