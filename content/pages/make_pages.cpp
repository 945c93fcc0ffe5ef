// Paints the twelve text pages of the info panel as textpage1.png ..
// textpage12.png: 512 x 512 RGBA on a transparent background, lettered in
// our font with a neon glow, to lie over the panel's dark backing.
// usage: make_pages FONT.ttf OUTDIR
//
// The show draws a page 0.8 units wide at 1.9 units from the eye: about 550
// pixels tall on a 1920 x 1080 desktop (the image nearly one to one) and
// about 290 on a 1024-wide one, where the image is halved without mipmaps.
// So the type is large, its strokes several pixels wide, and a line that
// does not fit is an error, not something to shrink.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../png_io.h"
#include "../textures/paint.h"
#include "../textures/textures.h"
#include "page_text.h"
#include "output_files.h"

namespace {

constexpr int SIZE = 512;
// Nothing is painted within CLEAR_EDGE pixels of an edge: the pages are
// loaded with GL_REPEAT, and linear filtering would bleed one edge into the
// opposite one. Only the frame's corners come nearer than MARGIN.
constexpr float CLEAR_EDGE = 8.0f;
constexpr float MARGIN = 20.0f;
constexpr float MAX_LINE_WIDTH = SIZE - 2 * MARGIN;

const Rgb WHITE = hex(0xf2fcff);
const Rgb AMBER = hex(0xffc04a);
const Rgb ORANGE = hex(0xff6a1e);

struct Style {
    float capPx;
    float pitch; // from this line's baseline to the next one's
    Rgb colour;
    Rgb glow;
    float glowAlpha;
};

Style styleOf(LineStyle s)
{
    switch (s) {
    case LineStyle::BODY: return {22.0f, 42.0f, WHITE, CYAN, 0.55f};
    case LineStyle::ACCENT: return {22.0f, 42.0f, AMBER, ORANGE, 0.7f};
    case LineStyle::SMALL: return {19.0f, 38.0f, CYAN, CYAN, 0.4f};
    case LineStyle::GAP: break;
    }
    return {0.0f, 18.0f, WHITE, WHITE, 0.0f};
}

bool failed = false;

// One line centred on `cx` with its baseline at `baselineY`: a blurred copy
// of the letters for the glow, then the letters. Both are painted "over"
// (not added), since the background is transparent: light needs alpha here.
void drawLine(Canvas& c, const std::string& text, float cx, float baselineY, float capPx, Rgb colour, Rgb glow,
              float glowAlpha, int page)
{
    int pad = static_cast<int>(capPx * 0.6f) + 2;
    Mask m = textMask(text, capPx, capPx * 0.06f, pad);
    float inkWidth = static_cast<float>(m.width - 2 * pad);
    if (inkWidth > MAX_LINE_WIDTH) {
        std::fprintf(stderr, "make_pages: page %d: \"%s\" is %.0f pixels wide, at most %.0f fit\n", page,
                     text.c_str(), inkWidth, MAX_LINE_WIDTH);
        failed = true;
    }
    float x = std::round(cx - m.width * 0.5f), y = std::round(baselineY - m.baseline);
    if (glowAlpha > 0) {
        Mask halo = blurred(m, std::max(1, static_cast<int>(capPx * 0.22f)));
        for (float& a : halo.a)
            a = clamp01(a * 1.6f);
        stampMask(c, halo, x, y, glow, glowAlpha);
    }
    stampMask(c, m, x, y, colour);
}

// A neon rule across the page under the title: cyan at the left, pink at
// the right, fading out towards both ends.
void drawRule(Canvas& c, float y)
{
    forRect(c, MARGIN, y - 6, SIZE - MARGIN, y + 6, [&](int px, int py, float u, float) {
        float d = std::fabs(py + 0.5f - y);
        float ends = smoothstep(0.0f, 0.18f, u) * smoothstep(1.0f, 0.82f, u);
        float core = clamp01(1.5f - d);
        float halo = std::exp(-d / 2.0f) * 0.6f;
        Rgb col = mix(CYAN, PINK, u);
        c.blend(px, py, mix(col, {1, 1, 1}, core * 0.5f), clamp01(core + halo) * ends);
    });
}

// Corner brackets framing the page, cyan above and pink below.
void drawBrackets(Canvas& c)
{
    const float inset = MARGIN - 8.0f, arm = 34.0f, half = 1.6f;
    forRect(c, 0, 0, SIZE, SIZE, [&](int px, int py, float, float v) {
        float fx = px + 0.5f, fy = py + 0.5f;
        float d = 1e9f;
        for (float cx : {inset, SIZE - inset})
            for (float cy : {inset, SIZE - inset}) {
                float dx = cx < SIZE / 2 ? arm : -arm, dy = cy < SIZE / 2 ? arm : -arm;
                d = std::fmin(d, sdSegment(fx, fy, cx, cy, cx + dx, cy));
                d = std::fmin(d, sdSegment(fx, fy, cx, cy, cx, cy + dy));
            }
        d -= half;
        float a = clamp01(cover(d) + std::exp(-std::fmax(d, 0.0f) / 2.5f) * 0.45f);
        if (a > 0.004f)
            c.blend(px, py, mix(CYAN, PINK, v), a);
    });
}

// The event's striped sun setting into a short horizon, for the first page.
void drawSun(Canvas& c, float cx, float cy, float r)
{
    float hy = cy + r * 0.86f;
    // Its glow first: on a transparent page light needs coverage.
    forRect(c, cx - 2 * r, cy - 2 * r, cx + 2 * r, hy, [&](int px, int py, float, float) {
        float d = std::fmax(sdCircle(px + 0.5f, py + 0.5f, cx, cy, r), 0.0f);
        c.blend(px, py, SUN_LOW, std::exp(-d / (r * 0.18f)) * 0.5f);
    });
    paintSunDisc(c, cx - r, cy - r, cx + r, hy - 6.0f, cx, cy, r, SUN_TOP, SUN_MID, SUN_LOW, 1.0f, 5);
    // The horizon line the sun sets into.
    forRect(c, cx - 2 * r, hy - 5, cx + 2 * r, hy + 5, [&](int px, int py, float u, float) {
        float d = std::fabs(py + 0.5f - hy);
        float ends = clamp01(1.0f - std::fabs(u - 0.5f) * 2.0f);
        c.blend(px, py, mix(PINK, {1, 1, 1}, clamp01(1.2f - d) * 0.6f),
                clamp01(clamp01(1.2f - d) + std::exp(-d / 1.5f) * 0.5f) * ends);
    });
}

// The body lines, centred as a block between `top` and `bottom`.
void drawBody(Canvas& c, const PageText& p, float top, float bottom, int page)
{
    float height = 0;
    int last = 0;
    for (int i = 0; i < MAX_PAGE_LINES && p.lines[i].text; ++i) {
        last = i;
        if (i > 0)
            height += styleOf(p.lines[i].style).pitch;
    }
    // From the first line's cap top to the last line's baseline.
    float firstCap = styleOf(p.lines[0].style).capPx;
    height += firstCap;
    float baseline = std::round(top + (bottom - top - height) * 0.5f + firstCap);
    for (int i = 0; i <= last; ++i) {
        const PageLine& line = p.lines[i];
        if (i > 0)
            baseline += styleOf(line.style).pitch;
        if (line.style == LineStyle::GAP)
            continue;
        Style s = styleOf(line.style);
        drawLine(c, line.text, SIZE * 0.5f, baseline, s.capPx, s.colour, s.glow, s.glowAlpha, page);
    }
}

void drawFooter(Canvas& c, int page)
{
    char number[8];
    std::snprintf(number, sizeof number, "%d/%d", page, PAGE_COUNT);
    const float cap = 19.0f, baseline = SIZE - MARGIN - 4.0f;
    Mask left = textMask("CHROMATIDE 2027", cap, 1.0f, 0);
    Mask right = textMask(number, cap, 1.0f, 0);
    stampMask(c, left, MARGIN + 34.0f, baseline - left.baseline, CYAN, 0.8f);
    stampMask(c, right, SIZE - MARGIN - 34.0f - right.width, baseline - right.baseline, PINK, 0.9f);
}

Canvas paintPage(int page)
{
    const PageText& p = PAGE_TEXTS[page - 1];
    Canvas c(SIZE, SIZE, {0, 0, 0}, 0.0f);
    drawBrackets(c);
    if (page == 1) {
        drawSun(c, SIZE * 0.5f, 106.0f, 62.0f);
        drawLine(c, p.title, SIZE * 0.5f, 226.0f, 42.0f, hex(0xffe6f6), PINK, 0.9f, page);
        drawBody(c, p, 252.0f, 452.0f, page);
    } else {
        drawLine(c, p.title, SIZE * 0.5f, 82.0f, 32.0f, hex(0xffe6f6), PINK, 0.9f, page);
        drawRule(c, 104.0f);
        drawBody(c, p, 122.0f, 452.0f, page);
    }
    drawFooter(c, page);
    // The last of the glows' tails that reach the edge band.
    forRect(c, 0, 0, SIZE, SIZE, [&](int x, int y, float, float) {
        if (std::fmin(std::fmin(x, y), std::fmin(SIZE - 1 - x, SIZE - 1 - y)) < CLEAR_EDGE)
            for (int i = 0; i < 4; ++i)
                c.at(x, y)[i] = 0.0f;
    });
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pages FONT.ttf OUTDIR\n");
        return 2;
    }
    if (!loadFont(argv[1]))
        return 1;
    // All pages first, so that a line too long writes no page at all.
    std::vector<Canvas> pages;
    for (int page = 1; page <= PAGE_COUNT; ++page)
        pages.push_back(paintPage(page));
    if (failed)
        return 1;
    for (int page = 1; page <= PAGE_COUNT; ++page) {
        const Canvas& c = pages[page - 1];
        std::string path = std::string(argv[2]) + "/textpage" + std::to_string(page) + ".png";
        std::string why;
        if (!writePng(path, {c.width, c.height, PngKind::RGBA, toRgba8(c), {}, {}}, PNG_LEVEL_IMAGES, why)) {
            std::fprintf(stderr, "make_pages: %s\n", why.c_str());
            return 1;
        }
    }
    return 0;
}
