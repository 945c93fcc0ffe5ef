#include "textures.h"

#include <cmath>
#include <string>

#include "set_layout.h"

namespace {

constexpr float PI = 3.14159265358979f;

// The five lighting schemes, in scheme order 0..4: cyan, amber, magenta,
// lime, violet. `main` is the light itself, `deep` the shadow it tints,
// `hot` the over-exposed core of a light, `alt` a second light for contrast.
struct Scheme {
    Rgb main, deep, hot, alt;
};
// Indexed directly by the painters without a range check, so a scheme index must be 0..4.
// paintTexture gets it by subtracting the first id of a run of five.
const Scheme SCHEMES[5] = {
    {hex(0x19e6ff), hex(0x061c3c), hex(0xe4ffff), hex(0x3a6bff)},
    {hex(0xffa01e), hex(0x2e0f06), hex(0xfff1c8), hex(0xff4a3a)},
    {hex(0xff2ec4), hex(0x24062f), hex(0xffd6f4), hex(0x7a3cff)},
    {hex(0x8cff32), hex(0x062a1e), hex(0xf2ffd8), hex(0x19d0a0)},
    {hex(0x9a5cff), hex(0x12072e), hex(0xebe0ff), hex(0xff4fa8)},
};

const Rgb NIGHT = hex(0x07060d);

// Pixel rectangle of an atlas region on a canvas.
struct PxRect {
    float x0, y0, x1, y1;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};
// Regions are fractions of the canvas, so a region keeps its place when the texture's size
// changes. On a 512 pixel canvas, u 0.25..0.5 becomes x 128..256. The results may be fractional;
// forRect rounds outwards to whole pixels.
PxRect px(const Canvas& c, layout::UvRect r) {
    return {r.u0 * c.width, r.v0 * c.height, r.u1 * c.width, r.v1 * c.height};
}
// The part of `r` between two corners given as fractions of it, which lets painters nest
// rectangles. part({100, 0, 300, 100}, 0.5, 0, 1, 0.5) is {200, 0, 300, 50}, its top right
// quarter.
PxRect part(PxRect r, float a0, float b0, float a1, float b1) {
    return {r.x0 + r.w() * a0, r.y0 + r.h() * b0, r.x0 + r.w() * a1, r.y0 + r.h() * b1};
}

// A glow falloff for a distance in pixels: a sharp core and a soft halo.
float neon(float d, float core, float halo) {
    // Dropping the sign lets callers pass signed distances: the line then glows equally on both
    // sides of the outline, where the distance is 0.
    d = std::fabs(d);
    // At distance 0 the sum is 1.45, so a line's centre can go over full strength unless the
    // caller scales it down. `core` and `halo` are widths in the unit of `d` and must not be 0.
    return std::exp(-(d * d) / (core * core)) + 0.45f * std::exp(-d / halo);
}

// A noisy material: base colour varied by fractal noise.
void material(Canvas& c, PxRect r, Rgb a, Rgb b, float scale, uint32_t seed, int octaves = 4) {
    // `scale` is the number of pixels per noise cell. The noise is sampled at canvas coordinates,
    // not relative to the rectangle, so two regions with the same seed and scale show pieces of
    // one field; separate seeds keep neighbouring parts from matching.
    forRect(c, r.x0, r.y0, r.x1, r.y1, [&](int x, int y, float, float) {
        float n = fbm(x / scale, y / scale, octaves, seed);
        // Per-pixel grain only where a pixel is big on screen; on the large
        // images it would be invisible and only cost decoding time.
        float grain = c.width > 512 ? 0.0f : hash01(x, y, seed + 7) * 0.06f - 0.03f;
        // The stretch maps noise from about 0.14..0.86 to the full 0..1 and clamps the rest, so
        // both colours appear pure in places. The grain is the same for all three channels and
        // shifts brightness by at most 0.03. Coverage 1 covers what was there, so a material goes
        // down before any detail.
        c.blend(x, y, mix(a, b, clamp01(n * 1.4f - 0.2f)) + Rgb{grain, grain, grain}, 1.0f);
    });
}

// A bevel: lighter top and left edges, darker bottom and right, `w` pixels.
void bevel(Canvas& c, PxRect r, float w, float light, float dark) {
    forRect(c, r.x0, r.y0, r.x1, r.y1, [&](int x, int y, float, float) {
        // Distances from the pixel's centre to the left, top, right and bottom edges.
        float dl = x + 0.5f - r.x0, dt = y + 0.5f - r.y0, dr = r.x1 - x - 0.5f, db = r.y1 - y - 0.5f;
        float* p = c.at(x, y);
        float k = 1.0f;
        // Where a light and a dark edge meet, the nearer one wins and a tie goes to the light
        // side, which mitres the corners along the diagonal. The factor multiplies the paint
        // already there, so the face has to be painted first, black stays black, and a second
        // bevel on the same pixels would compound.
        if (std::fmin(dl, dt) < w && std::fmin(dl, dt) <= std::fmin(dr, db)) k = 1.0f + light;
        else if (std::fmin(dr, db) < w) k = 1.0f - dark;
        p[0] *= k; p[1] *= k; p[2] *= k;
    });
}

// Text stretched into a rectangle keeping the letters' own aspect when the
// rectangle is later seen at `aspect` (its on-screen width over height per
// pixel): `aspect` > 1 means the texture is squashed horizontally on the mesh.
void textInto(Canvas& c, const std::string& s, float cx, float cy, float capPx, Rgb colour, float aspect = 1.0f,
              float glow = 0.0f, Rgb glowColour = {0, 0, 0}, float alpha = 1.0f) {
    // With a glow the margin grows with the letters, because blurred light would otherwise be cut
    // off at the mask's edge. The mask is set at twice the size, so it gets `pad * 2`: about 1.2
    // capPx of room for a blur radius of 0.35 capPx.
    int pad = glow > 0 ? static_cast<int>(capPx * 0.6f) + 2 : 1;
    Mask m = textMask(s, capPx * 2.0f, 0.0f, pad * 2);
    // Halving undoes the double size, which leaves two mask pixels per canvas pixel for smoother
    // edges. Dividing by `aspect` narrows the letters in advance: a 72 pixel wide mask at aspect
    // 3.6 is stamped 10 pixels wide, and the mesh stretches it back.
    float w = m.width * 0.5f / aspect, h = m.height * 0.5f;
    if (glow > 0) {
        // The glow goes under the letters and is added as light, so that the sharp mask stamped
        // afterwards keeps its own colour. The radius is held at 1 or more for very small text.
        Mask b = blurred(m, std::max(1, static_cast<int>(capPx * 0.35f)));
        stampMaskInto(c, b, cx - w * 0.5f, cy - h * 0.5f, w, h, glowColour, glow * alpha, true);
    }
    stampMaskInto(c, m, cx - w * 0.5f, cy - h * 0.5f, w, h, colour, alpha);
}

// Passes a PxRect on as the clip rectangle of paintSunDisc, which is defined after this namespace,
// and supplies the usual opacity and band count.
void sunDisc(Canvas& c, PxRect clip, float cx, float cy, float r, Rgb top, Rgb mid, Rgb low, float alpha = 1.0f,
             int bands = 6) {
    paintSunDisc(c, clip.x0, clip.y0, clip.x1, clip.y1, cx, cy, r, top, mid, low, alpha, bands);
}

// Perspective grid below a horizon at `hy`, within `r`.
void horizonGrid(Canvas& c, PxRect r, float hy, Rgb colour, float strength, float lines = 14) {
    // Needs `hy` above the rectangle's bottom, since the height between them is a divisor below.
    // The light is added, so what is already painted shows between the lines.
    forRect(c, r.x0, hy, r.x1, r.y1, [&](int x, int y, float, float) {
        float fy = y + 0.5f - hy, fx = x + 0.5f - (r.x0 + r.x1) * 0.5f;
        // The perspective divides by the distance below the horizon, so the row touching the
        // horizon is left out.
        if (fy <= 0.5f) return;
        float depth = (r.y1 - hy) / fy;  // 1 at the bottom, large at the horizon
        // Cross lines lie where twice the depth is a whole number. With 100 pixels from horizon to
        // bottom they fall 100, 67, 50 and 40 pixels below the horizon, closing up with distance.
        float gz = std::fmod(depth * 2.0f + 100.0f, 1.0f);
        float dz = std::fmin(gz, 1 - gz) * fy / 2.0f * 1.0f;  // pixels to the nearest cross line
        // The lengthwise lines lie where this is a whole number, and all run to the vanishing
        // point at the rectangle's middle on the horizon. `lines` sets their density rather than
        // their count: with 14 the factor is 1.75, so 70 pixels below the horizon they are 40
        // pixels apart. `dx` below divides by the same factor to get back to pixels.
        float gx = fx / fy * (lines / 16.0f) * 2.0f;
        float fr = gx - std::floor(gx);
        float dx = std::fmin(fr, 1 - fr) * fy / ((lines / 16.0f) * 2.0f);
        // Lines crowd together near the horizon and would merge into a solid bar; the fade takes
        // them to nothing there and reaches full strength two thirds of the way down.
        float fade = clamp01(fy / (r.y1 - hy) * 1.5f);
        float i = (neon(dz * 2.0f, 0.9f, 2.5f) * 0.8f + neon(dx, 0.9f, 2.5f)) * fade * strength;
        c.add(x, y, colour, i);
    });
}

// A little four-pointed sparkle.
void sparkle(Canvas& c, float cx, float cy, float r, Rgb colour, float alpha) {
    forRect(c, cx - r, cy - r, cx + r, cy + r, [&](int x, int y, float, float) {
        float dx = std::fabs(x + 0.5f - cx) / r, dy = std::fabs(y + 0.5f - cy) / r;
        // Two thin diamonds: the first term is narrow in x and makes the vertical ray, the second
        // makes the horizontal one. Each reaches `r` along its length but only a sixth of that
        // across its middle.
        float a = std::fmax(clamp01(1 - dx * 6 - dy), clamp01(1 - dy * 6 - dx));
        a = std::fmax(a, clamp01(1 - std::hypot(dx, dy) * 4) * 0.8f);
        c.add(x, y, colour, a * alpha);
        // Raises the pixel's alpha to the sparkle's strength, so that it also shows where the
        // logo's canvas is still clear. Taking the maximum keeps an alpha that is already higher.
        c.px[(static_cast<size_t>(y) * c.width + x) * 4 + 3] =
            std::fmax(c.px[(static_cast<size_t>(y) * c.width + x) * 4 + 3], clamp01(a * alpha));
    });
}

// ---------------------------------------------------------------- M1: plank
void paintMat(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    PxRect top = px(c, layout::MAT_TOP);
    // The mat is 0.36 x 0.21 units, its region 4:3: letters squash by 1.28.
    float aspect = (0.36f / 0.21f) / (top.w() / top.h());
    material(c, top, hex(0x0b0a12), hex(0x171522), 90.0f, 11);
    // Fine rubber texture and a printed neon grid.
    forRect(c, top.x0, top.y0, top.x1, top.y1, [&](int x, int y, float u, float v) {
        float gx = std::fmod(u * 24.0f, 1.0f), gy = std::fmod(v * 14.0f, 1.0f);
        // The distance to the nearest of the 24 by 14 cell lines is taken in cell fractions and
        // converted to pixels separately for each axis. That keeps the lines equally thick both
        // ways even where cells are not square.
        float d = std::fmin(std::fmin(gx, 1 - gx) * top.w() / 24, std::fmin(gy, 1 - gy) * top.h() / 14);
        // Fades the grid out over the outer twelfth of each side, which leaves room for the border
        // line.
        float edge = clamp01(std::fmin(std::fmin(u, 1 - u), std::fmin(v, 1 - v)) * 12);
        c.add(x, y, k.main, neon(d, 0.8f, 3.0f) * 0.22f * edge);
        c.add(x, y, k.deep, (1 - v) * 0.5f);
    });
    // Rounded border line.
    forRect(c, top.x0, top.y0, top.x1, top.y1, [&](int x, int y, float, float) {
        // The outline lies 24 pixels inside the region with corners of radius 30. `d` is 0 along
        // it, so neon draws a line there rather than a filled box.
        float d = sdBox(x + 0.5f, y + 0.5f, (top.x0 + top.x1) / 2, (top.y0 + top.y1) / 2, top.w() / 2 - 24,
                        top.h() / 2 - 24, 30);
        c.add(x, y, k.main, neon(d, 1.6f, 6.0f) * 0.9f);
    });
    // The sun and the name printed across the middle.
    float cx = top.x0 + top.w() * 0.5f, cy = top.y0 + top.h() * 0.42f;
    sunDisc(c, top, cx, cy, top.h() * 0.26f, SUN_TOP, mix(SUN_MID, k.main, 0.3f), mix(SUN_LOW, k.alt, 0.4f));
    // The horizon sits at 0.54 of the mat's height, while the disc reaches down to 0.68. The grid
    // is added after the sun, so its light crosses the disc's lower part.
    horizonGrid(c, part(top, 0.08f, 0, 0.92f, 0.92f), cy + top.h() * 0.12f, k.main, 0.35f);
    textInto(c, EVENT_NAME, cx, top.y0 + top.h() * 0.78f, top.h() * 0.1f, k.hot, aspect, 0.9f, k.main);
    textInto(c, "PLAYER ONE", top.x0 + top.w() * 0.16f, top.y0 + top.h() * 0.1f, top.h() * 0.035f,
             k.main * 0.9f, aspect);
    textInto(c, "INSERT DISK", top.x0 + top.w() * 0.84f, top.y0 + top.h() * 0.1f, top.h() * 0.035f,
             k.main * 0.9f, aspect);
    // Edge: black rubber with a coloured stitch.
    PxRect edge = px(c, layout::MAT_EDGE);
    material(c, edge, hex(0x08080c), hex(0x14131a), 20.0f, 12);
    forRect(c, edge.x0, edge.y0, edge.x1, edge.y1, [&](int x, int y, float u, float v) {
        // Forty stitches along the edge, each taking 60 percent of its step and leaving the rest
        // as a gap.
        float st = std::fmod(u * 40.0f, 1.0f) < 0.6f ? 1.0f : 0.0f;
        c.add(x, y, k.main, st * neon((v - 0.5f) * edge.h(), 3.0f, 6.0f) * 0.6f);
    });
    // Joystick: base, stick, knob, fire button.
    PxRect js = px(c, layout::JOYSTICK);
    // The joystick region is an atlas of its own: four quarters for base, stick, knob and fire
    // button. Changing this split would need the same change in whatever maps the meshes.
    PxRect base = part(js, 0, 0, 0.5f, 0.5f), stick = part(js, 0.5f, 0, 1, 0.5f);
    PxRect knob = part(js, 0, 0.5f, 0.5f, 1), fire = part(js, 0.5f, 0.5f, 1, 1);
    material(c, base, hex(0x111116), hex(0x1c1c24), 12.0f, 13);
    forRect(c, base.x0, base.y0, base.x1, base.y1, [&](int x, int y, float, float v) {
        c.add(x, y, k.main, neon((v - 0.82f) * base.h(), 3.0f, 8.0f) * 0.8f);
    });
    bevel(c, base, 6, 0.4f, 0.4f);
    forRect(c, stick.x0, stick.y0, stick.x1, stick.y1, [&](int x, int y, float u, float) {
        // u runs round the stick. The absolute cosine peaks twice per turn and the sixth power
        // narrows the peaks, giving two bright streaks on opposite sides that read as polished
        // metal.
        float sh = 0.25f + 0.75f * std::pow(std::fabs(std::cos(u * 2 * PI + 0.6f)), 6.0f);
        c.blend(x, y, mix(hex(0x202028), hex(0xe8ecf4), sh), 1.0f);
    });
    forRect(c, knob.x0, knob.y0, knob.x1, knob.y1, [&](int x, int y, float u, float v) {
        float sh = 0.3f + 0.7f * smoothstep(0.2f, 0.9f, 1 - v);
        // The high power confines the gloss to a narrow strip around u = 0.1, and the two
        // smoothsteps limit its height on the knob.
        float gloss = std::pow(clamp01(std::cos((u - 0.1f) * 2 * PI)), 20.0f) * smoothstep(0.4f, 0.6f, 1 - v) *
                     smoothstep(1.0f, 0.7f, 1 - v);
        c.blend(x, y, mix(hex(0xd0102a), k.main, 0.2f) * sh + Rgb{1, 1, 1} * gloss, 1.0f);
    });
    forRect(c, fire.x0, fire.y0, fire.x1, fire.y1, [&](int x, int y, float, float v) {
        c.blend(x, y, mix(k.main, k.hot, smoothstep(0.3f, 0.0f, v)), 1.0f);
    });
}

// -------------------------------------------------------- M2, M3: speakers
void paintSpeaker(Canvas& c, const Scheme& k, bool stack) {
    // `stack` chooses between the scheme's colours with the event name on the body, and the plain
    // speaker with fixed cyan and pink lights and its own label on the baffle.
    PxRect cone = px(c, layout::SPEAKER_CONE), baffle = px(c, layout::SPEAKER_BAFFLE);
    PxRect body = px(c, layout::SPEAKER_BODY);
    // Cone: surround, paper with ribs, a glowing dust cap.
    forRect(c, cone.x0, cone.y0, cone.x1, cone.y1, [&](int x, int y, float u, float v) {
        // Centred coordinates put r = 1 at the middle of each side. The region's corners lie
        // further out and fall into the surround's branch, so the whole square gets painted.
        float dx = u * 2 - 1, dy = v * 2 - 1;
        float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
        Rgb col;
        if (r > 0.93f) {
            col = hex(0x0c0c10) + k.main * (0.5f * neon((r - 0.965f) * 128, 1.5f, 3.0f));
        } else if (r > 0.28f) {
            // One rib takes 2 pi / 60, about 0.105 of the radius, so some six ribs fit on the
            // paper between 0.28 and 0.93.
            float ribs = 0.5f + 0.5f * std::cos(r * 60.0f);
            float n = fbm(a * 20.0f, r * 30.0f, 3, 21);
            float light = 0.7f + 0.3f * std::cos(a - 2.2f);
            col = mix(hex(0x141418), hex(0x2a2a32), ribs * 0.4f + n * 0.5f) * light;
            // Light from the dust cap spilling onto the paper: 0.125 of the main colour next to
            // the cap, falling to nothing at the surround.
            col = col + k.main * (0.25f * (1 - (r - 0.28f) / 0.65f) * 0.5f);
        } else {
            float glow = 1 - r / 0.28f;
            col = mix(k.main, k.hot, glow * glow);
        }
        c.blend(x, y, col, 1.0f);
    });
    // Baffle: dark, screws, an LED ring around the hole and a light bar.
    material(c, baffle, hex(0x0a0a0e), hex(0x16151c), 14.0f, 22);
    forRect(c, baffle.x0, baffle.y0, baffle.x1, baffle.y1, [&](int x, int y, float u, float v) {
        float dx = u * 2 - 1, dy = v * 2 - 1;
        float r = std::hypot(dx, dy);
        // The ring lies at 0.9 of the half width; the multiplication turns that fraction back into
        // pixels, the unit of neon's widths.
        float ring = neon((r - 0.9f) * baffle.w() * 0.5f, 2.0f, 6.0f);
        c.add(x, y, stack ? k.main : CYAN, ring * 0.9f);
        // The four screws sit at 0.9 of the way along both axes, about 1.27 from the centre, and
        // so stay clear of the LED ring at 0.9.
        for (float sx : {-0.9f, 0.9f})
            for (float sy : {-0.9f, 0.9f}) {
                float d = std::hypot(dx - sx, dy - sy) * baffle.w() * 0.5f;
                if (d < 5) c.blend(x, y, mix(hex(0x6a6a74), hex(0x222228), d / 5), 1.0f);
            }
        float bar = neon((v - 0.95f) * baffle.h(), 3.0f, 6.0f) * (std::fmod(u * 24, 1.0f) < 0.7f ? 1.0f : 0.5f);
        c.add(x, y, stack ? k.alt : PINK, bar * 0.9f);
    });
    if (!stack) textInto(c, "HOF AUDIO", baffle.x0 + baffle.w() * 0.15f, baffle.y0 + baffle.h() * 0.06f,
                         baffle.h() * 0.035f, hex(0xcfd6e0), 1.0f);
    // Body: tolex with an edge highlight; the lowest tenth is brushed metal.
    PxRect tolex = part(body, 0, 0, 1, 0.9f), metal = part(body, 0, 0.9f, 1, 1);
    material(c, tolex, hex(0x0d0c10), hex(0x1a1820), 6.0f, 23, 3);
    forRect(c, tolex.x0, tolex.y0, tolex.x1, tolex.y1, [&](int x, int y, float u, float v) {
        float d = std::fmin(std::fmin(u, 1 - u) * tolex.w(), std::fmin(v, 1 - v) * tolex.h());
        // Subtracting 10 moves the line from the panel's border to 10 pixels inside it.
        c.add(x, y, stack ? k.main : CYAN, neon(d - 10, 1.5f, 4.0f) * 0.35f);
        c.add(x, y, stack ? k.deep : hex(0x061822), 0.6f * (1 - v));
    });
    if (stack)
        textInto(c, EVENT_NAME, tolex.x0 + tolex.w() * 0.5f, tolex.y0 + tolex.h() * 0.5f, tolex.h() * 0.05f,
                 k.main, 1.0f, 0.6f, k.main, 0.6f);
    forRect(c, metal.x0, metal.y0, metal.x1, metal.y1, [&](int x, int y, float, float v) {
        // Brushed metal: along x the noise changes cell only every 20 pixels, while y * 3 lands on
        // a new lattice row for each pixel row. Neighbouring rows are therefore unrelated and read
        // as long horizontal scratches.
        float n = valueNoise(x * 0.05f, y * 3.0f, 24);
        c.blend(x, y, mix(hex(0x5a5e68), hex(0xb8bcc8), 0.5f * n + 0.5f * std::sin(v * PI)), 1.0f);
    });
}

// ---------------------------------------------------------------- M4: rack
void paintRack(Canvas& c) {
    PxRect front = px(c, layout::RACK_FRONT), side = px(c, layout::RACK_SIDE);
    material(c, front, hex(0x0e0f13), hex(0x1b1d24), 10.0f, 31);
    // Eight units below a top rail; each band is one unit of a kind.
    for (int i = 0; i < 8; ++i) {
        // The units share 0.92 of the height, leaving 0.04 as a rail above and below, so each
        // takes 0.115. Unit 2, for example, runs from 0.27 to 0.385.
        PxRect u = part(front, 0, 0.04f + 0.92f * i / 8, 1, 0.04f + 0.92f * (i + 1) / 8);
        // The inset leaves a seam of the front's dark material between neighbouring units.
        PxRect face = {u.x0 + 4, u.y0 + 3, u.x1 - 4, u.y1 - 3};
        material(c, face, hex(0x1a1c22), hex(0x2a2d36), 20.0f, 40 + i);
        bevel(c, face, 2, 0.5f, 0.5f);
        // Eight units over four kinds: each kind comes twice, four units apart.
        int kind = i % 4;
        if (kind == 0) {  // storage: a row of drive bays with lights
            for (int b = 0; b < 8; ++b) {
                PxRect bay = part(face, 0.08f + b * 0.1f, 0.2f, 0.16f + b * 0.1f, 0.8f);
                material(c, bay, hex(0x08090c), hex(0x121418), 5.0f, 50 + b);
                bevel(c, bay, 1, 0.6f, 0.3f);
                // A hash of unit and bay picks green or amber, so the lights look scattered but
                // stay the same on each run.
                bool on = hash01(i, b, 3) > 0.3f;
                float lx = bay.x0 + bay.w() * 0.5f, ly = bay.y0 + bay.h() * 0.18f;
                forRect(c, lx - 6, ly - 6, lx + 6, ly + 6, [&](int x, int y, float, float) {
                    float d = std::hypot(x + 0.5f - lx, y + 0.5f - ly);
                    c.add(x, y, on ? hex(0x2cff7a) : hex(0xffa020), neon(d, 1.2f, 2.0f));
                });
            }
        } else if (kind == 1) {  // switch: two rows of ports, green links
            for (int r = 0; r < 2; ++r)
                for (int p = 0; p < 12; ++p) {
                    // Twelve ports at a step of 0.064 and a width of 0.05 run from 0.2 to 0.954 of
                    // the face, leaving the left end free for the label.
                    PxRect port = part(face, 0.2f + p * 0.064f, 0.18f + r * 0.38f, 0.25f + p * 0.064f, 0.48f + r * 0.38f);
                    forRect(c, port.x0, port.y0, port.x1, port.y1, [&](int x, int y, float, float) {
                        c.blend(x, y, hex(0x050506), 1.0f);
                    });
                    float lx = port.x1 - 2, ly = port.y0 + 1;
                    // A link light is a single pixel written by its coordinates, without forRect
                    // and its clipping, so the port has to lie on the canvas.
                    c.add(static_cast<int>(lx), static_cast<int>(ly), hex(0x30ff60), hash01(r, p, 5) > 0.25f ? 1.2f : 0.1f);
                }
            textInto(c, "CORE", face.x0 + face.w() * 0.09f, face.y0 + face.h() * 0.5f, face.h() * 0.2f, hex(0x9aa4b8));
        } else if (kind == 2) {  // compute node with a display strip
            PxRect lcd = part(face, 0.06f, 0.25f, 0.45f, 0.75f);
            forRect(c, lcd.x0, lcd.y0, lcd.x1, lcd.y1, [&](int x, int y, float, float) {
                c.blend(x, y, hex(0x04201c), 1.0f);
            });
            // i is 2 or 6 here, so i / 4 gives 0 or 1 and the labels read NODE 01 and NODE 02. The
            // cast is needed because adding to a char yields an int, which a string cannot append
            // with +.
            textInto(c, std::string("NODE 0") + static_cast<char>('1' + i / 4), lcd.x0 + lcd.w() * 0.5f,
                     lcd.y0 + lcd.h() * 0.5f, lcd.h() * 0.42f, hex(0x4dffd2), 1.0f, 0.6f, hex(0x1fb89a));
            forRect(c, face.x0 + face.w() * 0.55f, face.y0 + 6, face.x1 - 8, face.y1 - 6, [&](int x, int y, float, float) {
                // Vent holes of 3 by 3 pixels in a 6 pixel raster. The raster is tied to the
                // canvas, not to the face, so a hole may be cut at the border.
                bool hole = (x % 6 < 3) && (y % 6 < 3);
                if (hole) c.blend(x, y, hex(0x050507), 1.0f);
            });
        } else {  // vents and a power switch with a blue light
            // The slots stop 40 pixels short of the right edge, which keeps them clear of the
            // power light centred 20 pixels from it.
            forRect(c, face.x0 + 8, face.y0 + 8, face.x1 - 40, face.y1 - 8, [&](int x, int y, float, float) {
                if (y % 5 < 2) c.blend(x, y, hex(0x060608), 1.0f);
            });
            float lx = face.x1 - 20, ly = face.y0 + face.h() * 0.5f;
            forRect(c, lx - 10, ly - 10, lx + 10, ly + 10, [&](int x, int y, float, float) {
                // Subtracting 4 from the distance makes a ring of radius 4 instead of a dot.
                c.add(x, y, hex(0x3a7cff), neon(std::hypot(x + 0.5f - lx, y + 0.5f - ly) - 4, 1.2f, 2.5f));
            });
        }
    }
    // Side panel: perforated steel with a sticker.
    material(c, side, hex(0x15171c), hex(0x23262e), 30.0f, 32);
    forRect(c, side.x0, side.y0, side.x1, side.y1, [&](int x, int y, float u, float v) {
        if (v > 0.1f && v < 0.45f && u > 0.1f && u < 0.9f) {
            float d = std::hypot(std::fmod(x, 8.0f) - 4, std::fmod(y, 8.0f) - 4);
            if (d < 1.8f) c.blend(x, y, hex(0x050506), 1.0f);
        }
    });
    PxRect sticker = part(side, 0.2f, 0.6f, 0.8f, 0.72f);
    forRect(c, sticker.x0, sticker.y0, sticker.x1, sticker.y1, [&](int x, int y, float u, float) {
        c.blend(x, y, mix(hex(0xff3ca0), hex(0x7a3cff), u), 1.0f);
    });
    textInto(c, "NOC", sticker.x0 + sticker.w() * 0.5f, sticker.y0 + sticker.h() * 0.5f, sticker.h() * 0.5f,
             hex(0xffffff));
    PxRect post = part(side, 0, 0.95f, 1, 1);
    material(c, post, hex(0x08080a), hex(0x16161a), 8.0f, 33);
}

// --------------------------------------------------------- M5: drive tower
void paintDrive(Canvas& c) {
    PxRect front = px(c, layout::DRIVE_FRONT), body = px(c, layout::DRIVE_CASE);
    Rgb beige = hex(0xc9bfa6), beigeDark = hex(0xa99f86);
    material(c, front, beigeDark, beige, 40.0f, 61);
    material(c, body, beigeDark, beige, 40.0f, 62);
    for (int d = 0; d < 2; ++d) {
        // The bays cover 0.12..0.36 and 0.42..0.66 of the front's height, which leaves the part
        // below for the lettering.
        PxRect bay = part(front, 0.08f, 0.12f + d * 0.3f, 0.92f, 0.36f + d * 0.3f);
        material(c, bay, hex(0xb4aa90), hex(0xc4ba9f), 20.0f, 63 + d);
        bevel(c, bay, 3, 0.25f, 0.35f);
        PxRect slot = part(bay, 0.1f, 0.42f, 0.9f, 0.56f);
        forRect(c, slot.x0, slot.y0, slot.x1, slot.y1, [&](int x, int y, float, float v) {
            c.blend(x, y, mix(hex(0x0a0908), hex(0x2a2620), v), 1.0f);
        });
        float lx = bay.x0 + bay.w() * 0.18f, ly = bay.y0 + bay.h() * 0.8f;
        forRect(c, lx - 10, ly - 10, lx + 10, ly + 10, [&](int x, int y, float, float) {
            // The first drive's light is lit and the second only faint, both as rings of radius 3.
            c.add(x, y, d == 0 ? hex(0x30ff50) : hex(0x305030), neon(std::hypot(x + 0.5f - lx, y + 0.5f - ly) - 3, 1.3f, 3.0f));
        });
        PxRect button = part(bay, 0.7f, 0.7f, 0.9f, 0.88f);
        forRect(c, button.x0, button.y0, button.x1, button.y1, [&](int x, int y, float, float) {
            c.blend(x, y, hex(0x9d937b), 1.0f);
        });
        bevel(c, button, 2, 0.3f, 0.3f);
    }
    textInto(c, "HOF", front.x0 + front.w() * 0.5f, front.y0 + front.h() * 0.83f, front.h() * 0.05f, hex(0x4a4438));
    textInto(c, "DRIVE", front.x0 + front.w() * 0.5f, front.y0 + front.h() * 0.9f, front.h() * 0.025f, hex(0x4a4438));
    forRect(c, body.x0, body.y0, body.x1, body.y1, [&](int x, int y, float u, float v) {
        if (u > 0.2f && u < 0.8f && v > 0.1f && v < 0.3f && y % 10 < 4) c.blend(x, y, hex(0x5a5446), 0.9f);
    });
}

// ------------------------------------------------------------ M6: monitor
void paintMonitor(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    PxRect screen = px(c, layout::MONITOR_SCREEN), body = px(c, layout::MONITOR_CASE);
    // Fills the whole canvas before the regions, so that the margins outside the case and the
    // screen are beige as well and not the canvas's black.
    forRect(c, 0, 0, c.width, c.height, [&](int x, int y, float, float) { c.blend(x, y, hex(0xb9af96), 1.0f); });
    material(c, body, hex(0xa99f86), hex(0xc9bfa6), 20.0f, 71);
    forRect(c, screen.x0, screen.y0, screen.x1, screen.y1, [&](int x, int y, float u, float v) {
        float du = u * 2 - 1, dv = v * 2 - 1;
        // The factor exceeds 1 in the middle and is clamped, so the centre stays flat; in the
        // corners it drops to 1.1 - 0.7 = 0.4.
        float vig = clamp01(1.1f - 0.35f * (du * du + dv * dv));
        c.blend(x, y, k.deep * 0.6f * vig, 1.0f);
    });
    float cx = (screen.x0 + screen.x1) / 2, cy = screen.y0 + screen.h() * 0.42f;
    sunDisc(c, screen, cx, cy, screen.h() * 0.22f, k.hot, k.main, k.alt, 1.0f, 4);
    horizonGrid(c, screen, cy + screen.h() * 0.1f, k.main, 0.8f, 10);
    textInto(c, "READY.", screen.x0 + screen.w() * 0.28f, screen.y0 + screen.h() * 0.12f, screen.h() * 0.06f,
             k.hot, 1.0f, 0.5f, k.main);
    // Scanlines and the glass's reflection.
    forRect(c, screen.x0, screen.y0, screen.x1, screen.y1, [&](int x, int y, float u, float v) {
        // This pass scales the finished picture, every second row to 0.78, so it has to follow the
        // sun, grid and text for the scanlines to cross them too. The reflection is added after
        // the scaling and is not striped.
        float* p = c.at(x, y);
        float k2 = (y % 2) ? 0.78f : 1.0f;
        p[0] *= k2; p[1] *= k2; p[2] *= k2;
        c.add(x, y, Rgb{1, 1, 1}, 0.12f * smoothstep(0.3f, 0.0f, std::fabs(u + v - 0.55f)) * (1 - v));
    });
    // With `light` at 0 the top and left edges stay as they are, and only the bottom and right are
    // darkened.
    bevel(c, screen, 2, 0.0f, 0.5f);
}

// ------------------------------------------------------ M7: home computer
void paintComputer(Canvas& c) {
    PxRect top = px(c, layout::COMPUTER_TOP), keys = px(c, layout::COMPUTER_KEY), cs = px(c, layout::COMPUTER_CASE);
    Rgb shell = hex(0x2a2830), shellLight = hex(0x3a3844);
    material(c, top, shell, shellLight, 30.0f, 81);
    // Grille and badge on the free right quarter, a neon stripe along the front.
    forRect(c, top.x0 + top.w() * 0.78f, top.y0 + top.h() * 0.15f, top.x0 + top.w() * 0.97f, top.y0 + top.h() * 0.6f,
            [&](int x, int y, float, float) {
                if (x % 7 < 3 && y % 7 < 3) c.blend(x, y, hex(0x0c0b10), 1.0f);
            });
    forRect(c, top.x0, top.y0 + top.h() * 0.9f, top.x1, top.y0 + top.h() * 0.96f, [&](int x, int y, float u, float) {
        c.blend(x, y, mix(PINK, CYAN, u), 1.0f);
    });
    textInto(c, "HOF-7", top.x0 + top.w() * 0.875f, top.y0 + top.h() * 0.75f, top.h() * 0.07f, hex(0xe8e4f0), 1.3f,
             0.5f, PINK);
    // Key caps: one cell per key; legends in the font.
    const char* rows[5] = {"1234567890-=<", "QWERTYUIOP@*^", "ASDFGHJKL:;#", "ZXCVBNM,./?", "   "};
    // The key region is a grid of 14 by 5 cells. The strings above hold at most 13 characters,
    // because the last column belongs to the function keys.
    const int COLS = 14, ROWS = 5;
    for (int r = 0; r < ROWS; ++r)
        for (int col = 0; col < COLS; ++col) {
            PxRect cell = part(keys, static_cast<float>(col) / COLS, static_cast<float>(r) / ROWS,
                               static_cast<float>(col + 1) / COLS, static_cast<float>(r + 1) / ROWS);
            bool fn = col == 13;
            // Eight cells of the bottom row are coloured like ordinary keys and stand for the
            // space bar; the other cells of that row get the dark cap, apart from the function
            // key.
            bool space = r == 4 && col >= 3 && col < 11;
            Rgb cap = fn ? hex(0xff8a2a) : r == 4 && !space ? hex(0x5a5866) : hex(0xd8d4dc);
            forRect(c, cell.x0, cell.y0, cell.x1, cell.y1, [&](int x, int y, float u, float v) {
                // Darkens the cap with the square of the distance from its middle: 1 at the centre
                // and 1 - 0.12 * 0.5 * 4 = 0.76 in a corner, so that it looks hollowed.
                float dish = 1.0f - 0.12f * ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 4;
                c.blend(x, y, cap * dish, 1.0f);
            });
            bevel(c, cell, 1.5f, 0.1f, 0.35f);
            // Function keys are numbered F1, F3, F5, F7 and F9 down the rows. Elsewhere the length
            // test has to come before the character is read, since the row strings are of
            // different lengths; cells past the end, or holding a space, stay blank.
            std::string legend;
            if (fn) legend = "F" + std::to_string(r * 2 + 1);
            else if (col < static_cast<int>(std::string(rows[r]).size()) && rows[r][col] != ' ')
                legend = std::string(1, rows[r][col]);
            // A cell's pixel is 3.6 times as wide on the key as it is deep.
            if (!legend.empty())
                textInto(c, legend, cell.x0 + cell.w() * 0.5f, cell.y0 + cell.h() * 0.45f, cell.h() * 0.36f,
                         fn ? hex(0x3a1a00) : hex(0x24222a), 3.6f);
        }
    // Case bands: sides, key sides, power light, back ports, front lip.
    material(c, cs, shell, shellLight, 25.0f, 82);
    forRect(c, cs.x0, cs.y0 + cs.h() * 0.2f, cs.x1, cs.y0 + cs.h() * 0.3f, [&](int x, int y, float, float) {
        c.blend(x, y, hex(0x7a7682), 1.0f);
    });
    forRect(c, cs.x0, cs.y0 + cs.h() * 0.3f, cs.x1, cs.y0 + cs.h() * 0.4f, [&](int x, int y, float, float v) {
        // A bell curve across the strip: the pale colour in the middle, down to about 0.02 of it
        // at the borders, where the red is left.
        c.blend(x, y, mix(hex(0xff2030), hex(0xffd0d0), std::exp(-std::pow((v - 0.5f) * 4, 2.0f))), 1.0f);
    });
    // The ports are placed as fractions of this band, not of the whole case region, so they move
    // with it.
    PxRect back = part(cs, 0, 0.6f, 1, 0.8f);
    for (int p = 0; p < 5; ++p) {
        PxRect port = part(back, 0.08f + p * 0.18f, 0.3f, 0.2f + p * 0.18f, 0.7f);
        forRect(c, port.x0, port.y0, port.x1, port.y1, [&](int x, int y, float, float) {
            c.blend(x, y, p == 2 ? hex(0x1e2a5a) : hex(0x0a0a0c), 1.0f);
        });
        bevel(c, port, 2, 0.0f, 0.3f);
    }
    forRect(c, cs.x0, cs.y0 + cs.h() * 0.8f, cs.x1, cs.y1, [&](int x, int y, float u, float v) {
        c.add(x, y, mix(PINK, CYAN, u), neon((v - 0.5f) * 12, 0.6f, 1.0f) * 0.5f);
    });
}

// ---------------------------------------------------------------- M8: pit
void paintPit(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    material(c, px(c, layout::FULL), hex(0x040308), hex(0x0e0c16), 8.0f, 91, 3);
    forRect(c, 0, 0, c.width, c.height, [&](int x, int y, float, float v) {
        // The 8 pixel step divides the 64 pixel canvas evenly, so the grid meets itself when the
        // texture repeats.
        float gx = std::fmod(x + 0.5f, 8.0f), gy = std::fmod(y + 0.5f, 8.0f);
        float d = std::fmin(std::fmin(gx, 8 - gx), std::fmin(gy, 8 - gy));
        // The grid lines grow from 0.35 of their strength at the top to full at the bottom, with v
        // squared, so the light seems to come from below.
        float deep = 0.35f + 0.65f * v * v;
        c.add(x, y, k.main, neon(d, 0.55f, 1.2f) * 0.7f * deep);
        c.add(x, y, k.deep, 0.8f * v);
        c.add(x, y, k.hot, neon(y + 0.5f, 0.8f, 1.5f) * 0.9f);  // the lip
    });
}

// ------------------------------------------------------------- risers
void paintRiser(Canvas& c, Rgb accent, Rgb glow, uint32_t seed) {
    // Shared by all risers: `accent` colours the border line and the LED strip, `glow` is the
    // softer light over the lower part of the top. The side's material uses `seed + 1`, so its
    // noise differs from the top's.
    PxRect top = px(c, layout::RISER_TOP), side = px(c, layout::RISER_SIDE);
    material(c, top, hex(0x16161c), hex(0x2a2a34), 5.0f, seed, 3);
    // Tread plate: a raised diamond every few pixels.
    forRect(c, top.x0, top.y0, top.x1, top.y1, [&](int x, int y, float u, float v) {
        // Every other band of 4 rows is shifted by 2 pixels, half the pattern's width, which
        // staggers the diamonds.
        bool odd = (y / 4) % 2;
        float dx = std::fabs(std::fmod(x + (odd ? 2.0f : 0.0f), 4.0f) - 2), dy = std::fabs(std::fmod(y, 4.0f) - 2);
        if (dx + dy * 0.5f < 1.0f) c.add(x, y, Rgb{1, 1, 1}, 0.08f);
        float d = std::fmin(std::fmin(u, 1 - u) * top.w(), std::fmin(v, 1 - v) * top.h());
        c.add(x, y, accent, neon(d - 3, 0.6f, 1.5f) * 0.9f);
        c.add(x, y, glow, 0.25f * smoothstep(0.4f, 1.0f, v));
    });
    material(c, side, hex(0x0a0a0e), hex(0x15151b), 4.0f, seed + 1, 2);
    forRect(c, side.x0, side.y0, side.x1, side.y1, [&](int x, int y, float, float v) {
        float led = neon((v - 0.45f) * side.h(), 0.7f, 1.5f) * ((x % 4) < 2 ? 1.0f : 0.55f);
        c.add(x, y, accent, led);
    });
}

// ------------------------------------------------------------ M11: light well
// The elevation (degrees) that a place in the sky's region shows: skyRow
// undone by bisection (it falls as the elevation rises).
float skyElevation(float place) {
    float lo = -4.0f, hi = 90.0f;
    for (int i = 0; i < 40; ++i) {
        float mid = (lo + hi) * 0.5f;
        if (layout::skyRow(mid) > place) lo = mid;
        else hi = mid;
    }
    return (lo + hi) * 0.5f;
}

// The night sky over the sea in the scheme's light: black from about 34
// degrees up, the scheme's deep colour lower down, its main colour nearer
// the horizon and its hot colour in a band of glow on it; below, a line of
// dark hills with lit rims, and the sea reflecting the glow. Everything up
// to the night is bright enough to read as sky, not as a hole.
void paintSky(Canvas& c, const Scheme& k) {
    PxRect sky = px(c, layout::LIGHT_WELL_SKY);
    const Rgb black = hex(0x020106);
    auto air = [&](float el) {
        if (el >= 34.0f) return black;
        if (el >= 26.0f) return mix(k.deep * 1.35f, black, smoothstep(26.0f, 34.0f, el));
        if (el >= 12.0f) return mix(k.main * 0.28f + k.deep * 0.4f, k.deep * 1.35f, smoothstep(12.0f, 26.0f, el));
        if (el >= 3.0f) return mix(k.main * 0.7f, k.main * 0.28f + k.deep * 0.4f, smoothstep(3.0f, 12.0f, el));
        return mix(k.hot * 0.9f, k.main * 0.7f, smoothstep(0.0f, 3.0f, el));
    };
    forRect(c, sky.x0, sky.y0, sky.x1, sky.y1, [&](int x, int y, float u, float v) {
        Rgb col;
        if (v >= layout::SKY_SEA_FAR) {
            // The sea: the glow's reflection far out, fading towards the hall,
            // in ripples.
            float near = clamp01((v - layout::SKY_SEA_FAR) / (layout::SKY_SEA_NEAR - layout::SKY_SEA_FAR));
            float ripple = 0.8f + 0.2f * valueNoise(u * 24.0f, v * 60.0f, 111);
            col = mix(k.main * 0.55f + k.hot * 0.1f, k.deep * 1.5f + k.main * 0.08f, std::sqrt(near)) * ripple;
        } else {
            float el = skyElevation(v);
            col = air(el);
            // Hills along the horizon; their outline repeats with the image's
            // width, which spans four of the wall's panels.
            const float tau = 6.2831853f;
            float hill = 1.4f + 1.3f * std::sin(tau * u) + 0.7f * std::sin(tau * 3.0f * u + 1.3f);
            hill = std::fmax(hill, -0.3f);
            // A row (and a column) spans about two thirds of a degree here:
            // an outline shaded over one would show the texels as steps, so
            // it is shaded over three, as haze softens far hills; the glow
            // gathers just above it.
            float ground = clamp01((hill - el) / 2.0f + 0.5f);
            float rim = el > hill ? std::exp(-(el - hill) / 1.2f) : 0.0f;
            col = mix(col + k.hot * (0.25f * rim), k.deep * 1.6f + k.main * 0.08f, ground);
        }
        c.blend(x, y, col, 1.0f);
    });
}

void paintLightWell(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    paintSky(c, k);
    // A cage of light tubes over a glow rising from the pit: between the
    // tubes it is dark, so the walls read as a lattice rather than a slab.
    PxRect cage = px(c, layout::LIGHT_WELL_CAGE);
    forRect(c, cage.x0, cage.y0, cage.x1, cage.y1, [&](int x, int y, float u, float v) {
        float streak = 0.55f + 0.45f * valueNoise(u * 14.0f, 0.5f, 101) * valueNoise(u * 5.0f, 2.5f, 102);
        float rise = std::pow(v, 2.6f);
        float flicker = 0.85f + 0.15f * valueNoise(u * 30.0f, v * 6.0f, 103);
        Rgb col = mix(k.deep * 0.4f, k.main, rise) * (rise * streak * flicker * 1.2f);
        col = col + k.hot * (std::pow(v, 12.0f) * 0.6f * streak);
        float tube = std::fmod(x + 0.5f, 8.0f);
        float dTube = std::fmin(tube, 8.0f - tube);
        col = col + mix(k.main, k.hot, 0.3f) * (neon(dTube, 0.6f, 1.0f) * (0.35f + 0.65f * (1 - v * 0.5f)));
        col = col + k.hot * (neon(y - cage.y0 + 0.5f - 1.5f, 0.8f, 1.2f) * 0.9f);  // the top rail
        c.blend(x, y, col, 1.0f);
    });
}

// --------------------------------------------------------------- M14: floor
void paintFloor(Canvas& c) {
    using namespace layout;
    float sx = c.width / (FLOOR_X1 - FLOOR_X0), sz = c.height / (FLOOR_Z1 - FLOOR_Z0);
    auto toPx = [&](float x, float z) { return std::pair<float, float>{(x - FLOOR_X0) * sx, (z - FLOOR_Z0) * sz}; };
    forRect(c, 0, 0, c.width, c.height, [&](int x, int y, float, float) {
        float X = FLOOR_X0 + (x + 0.5f) / sx, Z = FLOOR_Z0 + (y + 0.5f) / sz;
        float n = fbm(x / 40.0f, y / 40.0f, 5, 201);
        float spots = std::pow(fbm(x / 6.0f, y / 6.0f, 2, 202), 3.0f);
        Rgb base = mix(hex(0x100c1c), hex(0x1f1930), n) + Rgb{1, 1, 1} * (spots * 0.05f);
        // Neon grid every half unit, brighter every two units; it fades away
        // from the middle of the set.
        float gx = X * 2.0f - std::floor(X * 2.0f), gz = Z * 2.0f - std::floor(Z * 2.0f);
        float dx = std::fmin(gx, 1 - gx) * sx * 0.5f, dz = std::fmin(gz, 1 - gz) * sz * 0.5f;
        bool majorX = static_cast<int>(std::floor(X * 2.0f + 0.5f)) % 4 == 0;
        bool majorZ = static_cast<int>(std::floor(Z * 2.0f + 0.5f)) % 4 == 0;
        float reach = std::exp(-(X * X) / 30.0f - ((Z - 0.8f) * (Z - 0.8f)) / 18.0f);
        float line = neon(dx, 0.6f, 2.0f) * (majorX ? 1.0f : 0.45f) + neon(dz, 0.6f, 2.0f) * (majorZ ? 1.0f : 0.45f);
        Rgb col = base + mix(PINK, hex(0x8a3cff), clamp01((Z + 4.0f) / 9.0f)) * (line * 0.55f * reach);
        // Pools of stage light.
        col = col + PINK * (0.22f * std::exp(-(std::pow(X + 2.2f, 2.0f) + std::pow(Z + 0.3f, 2.0f)) / 1.2f));
        col = col + CYAN * (0.2f * std::exp(-(std::pow(X - 2.3f, 2.0f) + std::pow(Z + 0.9f, 2.0f)) / 1.4f));
        col = col + hex(0x8a5cff) * (0.16f * std::exp(-(X * X + std::pow(Z - 0.4f, 2.0f)) / 2.5f));
        // The pit's rim: a bright edge and hazard stripes around it.
        float pd = sdBox(X, Z, (PIT_X0 + PIT_X1) / 2, (PIT_Z0 + PIT_Z1) / 2, (PIT_X1 - PIT_X0) / 2,
                         (PIT_Z1 - PIT_Z0) / 2);
        if (pd > 0 && pd < 0.1f) {
            bool stripe = std::fmod((X + Z) * 14.0f + 100.0f, 1.0f) < 0.5f;
            col = mix(col, stripe ? hex(0xffb000) : hex(0x111111), 0.85f);
        }
        col = col + CYAN * (neon((pd - 0.1f) * sx, 0.8f, 3.0f) * 0.8f);
        c.blend(x, y, col, 1.0f);
    });
    // Taped lettering in front of the set, and a cable run to the desk.
    auto [tx, tz] = toPx(0.0f, 2.7f);
    Mask m = textMask(EVENT_NAME, 48, 6.0f, 2);
    float w = 2.8f * sx, h = w * m.height / m.width * (sz / sx);
    Mask worn = m;
    for (int y = 0; y < worn.height; ++y)
        for (int x = 0; x < worn.width; ++x)
            worn.a[static_cast<size_t>(y) * worn.width + x] *= 0.55f + 0.45f * fbm(x / 5.0f, y / 5.0f, 3, 203);
    stampMaskInto(c, blurred(worn, 4), tx - w / 2, tz - h / 2, w, h, PINK, 0.7f, true);
    stampMaskInto(c, worn, tx - w / 2, tz - h / 2, w, h, hex(0xffd8f0), 0.55f);
    // Two cable runs from the computer at the front edge of the pit: to the
    // speaker stack on the left and to the rack on the right, through the
    // gaps between the risers.
    const float runs[2][6][2] = {
        {{-0.45f, 1.36f}, {-1.0f, 1.42f}, {-1.9f, 1.4f}, {-2.16f, 0.9f}, {-2.2f, 0.2f}, {-2.2f, -0.35f}},
        {{-0.12f, 1.38f}, {0.45f, 1.42f}, {0.8f, 1.05f}, {0.82f, -0.1f}, {1.3f, -0.75f}, {1.9f, -1.15f}},
    };
    for (const auto& run : runs) {
        for (int seg = 0; seg < 5; ++seg) {
            const float* p0 = run[seg > 0 ? seg - 1 : seg];
            const float* p1 = run[seg];
            const float* p2 = run[seg + 1];
            const float* p3 = run[seg + 2 < 6 ? seg + 2 : seg + 1];
            for (int step = 0; step < 120; ++step) {
                float t = step / 120.0f, t2 = t * t, t3 = t2 * t;
                float X = 0.5f * (2 * p1[0] + (p2[0] - p0[0]) * t + (2 * p0[0] - 5 * p1[0] + 4 * p2[0] - p3[0]) * t2 +
                                  (3 * p1[0] - p0[0] - 3 * p2[0] + p3[0]) * t3);
                float Z = 0.5f * (2 * p1[1] + (p2[1] - p0[1]) * t + (2 * p0[1] - 5 * p1[1] + 4 * p2[1] - p3[1]) * t2 +
                                  (3 * p1[1] - p0[1] - 3 * p2[1] + p3[1]) * t3);
                auto [px0, pz0] = toPx(X, Z);
                forRect(c, px0 - 2, pz0 - 2, px0 + 2, pz0 + 2, [&](int x, int y, float, float) {
                    float d = std::hypot(x + 0.5f - px0, y + 0.5f - pz0);
                    c.blend(x, y, hex(0x030306), cover(d - 0.8f) * 0.95f);
                });
            }
        }
    }
}

// ------------------------------------------------------- panels and boards
void paintScreen(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    // Sky, sun, grid and the bright line further down all hang on this one horizon height.
    float hy = face.y0 + face.h() * 0.62f;
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float, float) {
        float t = clamp01((y - face.y0) / (hy - face.y0));
        Rgb sky = mix(hex(0x05030c), k.deep * 1.6f, t) + k.alt * (0.35f * std::pow(t, 4.0f));
        if (y > hy) sky = k.deep * 0.5f;
        // The hash lets about 1.5 percent of the pixels through as stars, and none within 20
        // pixels of the horizon.
        float star = hash01(x, y, 301) > 0.985f && y < hy - 20 ? 0.7f : 0.0f;
        c.blend(x, y, sky + Rgb{1, 1, 1} * star, 1.0f);
    });
    // The clip ends at the horizon, which cuts the disc off there. Its centre is 0.05 of the
    // height above the line with a radius of 0.3, so a little more than the upper half shows.
    sunDisc(c, {face.x0, face.y0, face.x1, hy}, (face.x0 + face.x1) / 2, hy - face.h() * 0.05f,
            face.h() * 0.3f, mix(SUN_TOP, k.hot, 0.3f), mix(SUN_MID, k.main, 0.35f), mix(SUN_LOW, k.alt, 0.4f));
    horizonGrid(c, face, hy, k.main, 0.9f, 12);
    forRect(c, face.x0, hy - 1, face.x1, hy + 1, [&](int x, int y, float, float) { c.add(x, y, k.hot, 0.8f); });
    textInto(c, EVENT_NAME, (face.x0 + face.x1) / 2, face.y0 + face.h() * 0.12f, face.h() * 0.06f, k.hot, 1.0f, 0.7f,
             k.main);
    material(c, trim, hex(0x08080b), hex(0x16161c), 6.0f, 302, 2);
}

// The timetable board. The region is wider than it is tall but the board is the other way round,
// so `aspect` comes to 0.82 / 1.23 = 0.67, and textInto draws the letters wider to make up for the
// narrowing on the mesh.
void paintPoster(Canvas& c) {
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    // The board is 1.15 x 1.4 units; its region is 128 x 104 pixels.
    float aspect = (1.15f / 1.4f) / (face.w() / face.h());
    material(c, face, hex(0x0c0a24), hex(0x1a1240), 24.0f, 311);
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float u, float v) {
        c.add(x, y, PINK, 0.25f * std::pow(v, 3.0f));
        float d = std::fmin(std::fmin(u, 1 - u) * face.w(), std::fmin(v, 1 - v) * face.h());
        c.add(x, y, CYAN, neon(d - 3, 0.5f, 1.2f) * 0.8f);
    });
    textInto(c, "TIMETABLE", (face.x0 + face.x1) / 2, face.y0 + face.h() * 0.12f, face.h() * 0.055f, hex(0xffffff),
             aspect, 0.8f, PINK);
    const char* lines[6] = {"FRI  DOORS", "FRI  CONCERT", "SAT  MUSIC", "SAT  PIXELS", "SAT  DEMOS", "SUN  PRIZES"};
    for (int i = 0; i < 6; ++i)
        textInto(c, lines[i], face.x0 + face.w() * 0.5f, face.y0 + face.h() * (0.28f + i * 0.11f), face.h() * 0.038f,
                 i % 2 ? hex(0x9ae8ff) : hex(0xffc6ea), aspect);
    material(c, trim, hex(0x2a2218), hex(0x3c3022), 8.0f, 312, 3);
}

// Roll-up banners: the face is a portrait banner of about 0.52 x 0.81 units.
constexpr float BANNER_ASPECT = (0.52f / 0.81f) / (1.0f / 0.8125f);

// Banner with a striped sun over a grid. The sun is painted round on a canvas of its own and then
// copied in flattened, because the banner shows the texture stretched in height; the copy uses the
// alpha of that canvas as coverage.
void paintBannerSun(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float, float v) {
        c.blend(x, y, mix(hex(0x06040e), k.deep * 1.8f, v) + k.alt * (0.15f * v * v), 1.0f);
    });
    float cx = (face.x0 + face.x1) / 2, cy = face.y0 + face.h() * 0.5f;
    // The disc is drawn round on the banner, so squash it in the texture.
    Canvas sun(c.width, c.height, {0, 0, 0}, 0.0f);
    sunDisc(sun, face, cx, cy, face.w() * 0.33f, mix(SUN_TOP, k.hot, 0.3f), mix(SUN_MID, k.main, 0.4f),
            mix(SUN_LOW, k.alt, 0.4f));
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float, float) {
        // BANNER_ASPECT is about 0.52, so a row 10 pixels above the centre reads the sun about 19
        // pixels above it, and the disc comes out at roughly half its height in the texture. Rows
        // that would read outside the canvas are skipped below.
        float sy = cy + (y + 0.5f - cy) / BANNER_ASPECT;
        int iy = static_cast<int>(sy);
        if (iy < 0 || iy >= c.height) return;
        const float* p = sun.at(x, iy);
        c.blend(x, y, {p[0], p[1], p[2]}, p[3]);
    });
    horizonGrid(c, face, face.y0 + face.h() * 0.72f, k.main, 0.7f, 8);
    textInto(c, EVENT_NAME, cx, face.y0 + face.h() * 0.12f, face.h() * 0.045f, k.hot, BANNER_ASPECT, 0.8f, k.main);
    textInto(c, "DEMOPARTY", cx, face.y0 + face.h() * 0.9f, face.h() * 0.035f, k.main, BANNER_ASPECT, 0.5f, k.main);
    material(c, trim, hex(0x101014), hex(0x202028), 6.0f, 321, 2);
}

// Banner with three large words over a pattern of chevrons. The middle word swaps to the hot
// colour with a glow in the main one, so the three do not read as one block.
void paintBannerWords(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float u, float v) {
        Rgb col = mix(k.deep * 0.5f, hex(0x05040a), v);
        // Chevrons rising up the banner.
        float ch = std::fmod(v * 9.0f + std::fabs(u - 0.5f) * 3.0f, 1.0f);
        // The pattern fades towards the bottom together with the tint behind it.
        col = col + k.main * (neon((ch - 0.5f) * 10.0f, 0.5f, 1.2f) * 0.35f * (1 - v));
        c.blend(x, y, col, 1.0f);
    });
    float cx = (face.x0 + face.x1) / 2;
    const char* words[3] = {"CODE", "PIXELS", "MUSIC"};
    for (int i = 0; i < 3; ++i)
        textInto(c, words[i], cx, face.y0 + face.h() * (0.3f + 0.2f * i), face.h() * 0.09f, i == 1 ? k.hot : k.main,
                 BANNER_ASPECT, 0.7f, i == 1 ? k.main : k.alt);
    textInto(c, "COMPOS", cx, face.y0 + face.h() * 0.1f, face.h() * 0.045f, hex(0xffffff), BANNER_ASPECT, 0.4f, k.main);
    material(c, trim, hex(0x101014), hex(0x202028), 6.0f, 331, 2);
}

// Banner with six glowing waves. The whole sum of light is built up for a pixel before the single
// blend, so the order of the waves does not matter.
void paintBannerWaves(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float u, float v) {
        Rgb col = mix(hex(0x040309), k.deep * 1.4f, v);
        for (int w = 0; w < 6; ++w) {
            // The waves lie 0.13 apart and swing by 0.04 either way, so two neighbours stay at
            // least 0.05 apart and do not cross.
            float yy = 0.2f + w * 0.13f + 0.04f * std::sin(u * 2 * PI * 1.5f + w * 0.9f);
            col = col + mix(k.main, k.alt, w / 5.0f) * (neon((v - yy) * face.h(), 0.7f, 1.8f) * 0.8f);
        }
        c.blend(x, y, col, 1.0f);
    });
    textInto(c, "HOF", (face.x0 + face.x1) / 2, face.y0 + face.h() * 0.1f, face.h() * 0.07f, k.hot, BANNER_ASPECT,
             0.6f, k.main);
    material(c, trim, hex(0x101014), hex(0x202028), 4.0f, 341, 2);
}

// Tinted panels: light patterns, since the tint multiplies them.
void paintTintedGrid(Canvas& c) {
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float, float) {
        // The brightness is hashed from the cell number rather than the pixel, so that an LED is
        // of one shade throughout. The fourth row and column of each cell stay dark as the gap.
        int cx = x / 4, cy = y / 4;
        bool led = (x % 4) != 3 && (y % 4) != 3;
        float on = 0.55f + 0.45f * hash01(cx, cy, 351);
        c.blend(x, y, led ? Rgb{on, on, on} : Rgb{0.08f, 0.08f, 0.08f}, 1.0f);
    });
    textInto(c, "HOF", (face.x0 + face.x1) / 2, face.y0 + face.h() * 0.5f, face.h() * 0.22f, hex(0xffffff),
             BANNER_ASPECT, 0.5f, hex(0xffffff));
    material(c, trim, hex(0x303034), hex(0x505058), 4.0f, 352, 2);
}

void paintTintedRings(Canvas& c) {
    PxRect face = px(c, layout::PANEL_FACE), trim = px(c, layout::PANEL_TRIM);
    float cx = (face.x0 + face.x1) / 2, cy = face.y0 + face.h() * 0.45f;
    forRect(c, face.x0, face.y0, face.x1, face.y1, [&](int x, int y, float, float v) {
        // Vertical distances are stretched by the banner's proportions before the radius is taken,
        // so the rings are flat in the texture and round on the mesh.
        float dx = x + 0.5f - cx, dy = (y + 0.5f - cy) / BANNER_ASPECT;
        float r = std::hypot(dx, dy);
        float ring = std::fmod(r, 6.0f);
        // The distance to the nearest multiple of 6 pixels gives evenly spaced rings, which fade
        // with the radius.
        float line = neon(std::fmin(ring, 6.0f - ring), 0.7f, 1.2f) * std::exp(-r / 60.0f);
        float g = 0.1f + 0.08f * v + 0.85f * line + 0.9f * std::exp(-r / 4.0f);
        c.blend(x, y, Rgb{g, g, g}, 1.0f);
    });
    material(c, trim, hex(0x303034), hex(0x505058), 4.0f, 361, 2);
}

// ------------------------------------------------------------- props
void paintCone(Canvas& c) {
    // Lathe texture: v runs from the base (bottom of the cone region) to the tip.
    PxRect body = part(px(c, layout::FULL), 0, 0, 1, 0.85f), foot = part(px(c, layout::FULL), 0, 0.85f, 1, 1);
    forRect(c, body.x0, body.y0, body.x1, body.y1, [&](int x, int y, float u, float v) {
        float h = 1 - v;  // 0 at the base
        // Two white bands, at 0.35..0.5 and 0.65..0.78 of the cone's height.
        bool white = (h > 0.35f && h < 0.5f) || (h > 0.65f && h < 0.78f);
        // Shading painted into the texture: brightest at u = 0.1 and half as bright on the
        // opposite side. A whole turn of the cosine fits across the width, so the seam does not
        // show.
        float shade = 0.75f + 0.25f * std::cos((u - 0.1f) * 2 * PI);
        Rgb col = white ? hex(0xf0f0f0) : hex(0xff5a10);
        col = col * shade + Rgb{1, 1, 1} * (0.04f * (hash01(x, y, 401) - 0.5f));
        c.blend(x, y, col, 1.0f);
    });
    material(c, foot, hex(0x101012), hex(0x1e1e22), 4.0f, 402, 2);
}

// The drum's side fills the upper three quarters and its lid a square quarter at the bottom left.
// The blue material must go down first, as the side's pass reads it back and lays rust, shading
// and hoops over it.
void paintDrum(Canvas& c) {
    PxRect side = part(px(c, layout::FULL), 0, 0, 1, 0.75f);
    material(c, px(c, layout::FULL), hex(0x0f3a8a), hex(0x1f5ac0), 6.0f, 411, 3);
    forRect(c, side.x0, side.y0, side.x1, side.y1, [&](int x, int y, float u, float v) {
        float h = 1 - v;
        float hoop = neon((h - 0.25f) * side.h(), 0.8f, 1.0f) + neon((h - 0.75f) * side.h(), 0.8f, 1.0f);
        // Only noise above 0.62 turns to rust, which leaves separate patches, and at most 0.7 of
        // the paint is replaced.
        float rust = smoothstep(0.62f, 0.8f, fbm(x / 6.0f, y / 6.0f, 3, 412)) * 0.7f;
        float shade = 0.7f + 0.3f * std::cos((u - 0.15f) * 2 * PI);
        Rgb col = mix(c.rgb(x, y), hex(0x5a2a10), rust) * shade + Rgb{1, 1, 1} * (hoop * 0.25f);
        c.blend(x, y, col, 1.0f);
    });
    // Round the drum a pixel is 2.1 times as wide as it is tall.
    textInto(c, "NO.7", side.x0 + side.w() * 0.25f, side.y0 + side.h() * 0.5f, side.h() * 0.16f, hex(0xf2f2f2), 2.1f);
    PxRect lid = {0, 0.75f * c.height, 0.25f * c.width, static_cast<float>(c.height)};
    forRect(c, lid.x0, lid.y0, lid.x1, lid.y1, [&](int x, int y, float u, float v) {
        float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float k2 = r > 0.85f ? 1.2f : 0.9f;
        Rgb col = hex(0x1f5ac0) * k2;
        if (std::hypot(u - 0.7f, v - 0.35f) < 0.1f) col = hex(0x404048);
        c.blend(x, y, col, 1.0f);
    });
}

// ---------------------------------------------------------------- overlays
// The panel's quad is 2 units wide at 2 units from the eye and the page
// covers u 0.55..0.95 of it, so the backing is clear on its left half, where
// the set shows through, darkens over a soft edge towards the page and is
// dark under it, with a neon rail beside the page's right edge. The last
// column is clear again: the texture repeats, and a dark last column would
// bleed into the clear first one.
void paintPanelBacking(Canvas& c) {
    forRect(c, 0, 0, c.width, c.height, [&](int x, int y, float u, float v) {
        float under = smoothstep(0.40f, 0.53f, u) * (1.0f - smoothstep(0.975f, 0.995f, u));
        // Alpha under the page is 0.72 at mid height and 0.82 at the top and bottom, with 0.03
        // more on odd rows as faint scanlines.
        float a = under * (0.72f + 0.10f * std::pow(std::fabs(v - 0.5f) * 2, 2.0f) + ((y % 2) ? 0.03f : 0.0f));
        Rgb col = mix(hex(0x0a0818), hex(0x050410), v);
        // A faint neon line where the shade begins and a rail at its right.
        float edge = neon((u - 0.47f) * c.width, 0.5f, 1.0f) * 0.35f;
        float rail = neon((u - 0.965f) * c.width, 0.5f, 1.0f);
        col = col + mix(CYAN, PINK, v) * (rail * 0.9f + edge);
        c.blend(x, y, col, 1.0f);
        // Alpha is written outright, after the blend, so that it replaces whatever the full
        // coverage paint left there. Each pixel is set this way, which is why this canvas need not
        // start clear. The neon lines add a little so they show where the backing is thin.
        c.at(x, y)[3] = clamp01(a + (rail + edge) * 0.3f);
    });
}

// The logo: a striped sun with a face, the name in chrome over a neon grid.
// The sunglasses (66) are drawn over it centred at about (401, 434) of this
// image and about 389 pixels across; the sun's eyes sit there.
void paintLogo(Canvas& c) {
    const float W = static_cast<float>(c.width);
    const float eyeY = 434.0f / 1024.0f * W, faceX = 401.0f / 1024.0f * W;
    PxRect all = {0, 0, W, W};
    // Glow behind everything.
    forRect(c, 0, 0, W, W, [&](int x, int y, float, float) {
        float d = std::hypot(x + 0.5f - faceX, y + 0.5f - eyeY);
        float a = 0.5f * std::exp(-std::fmax(0.0f, d - 0.23f * W) / (0.06f * W));
        c.blend(x, y, hex(0xff3c7a), a);
    });
    // The sun with its face: eyes (under the glasses) and a grin.
    sunDisc(c, all, faceX, eyeY - 0.01f * W, 0.245f * W, SUN_TOP, SUN_MID, SUN_LOW, 1.0f, 7);
    forRect(c, faceX - 0.2f * W, eyeY - 0.1f * W, faceX + 0.2f * W, eyeY + 0.2f * W, [&](int x, int y, float, float) {
        float fx = x + 0.5f, fy = y + 0.5f;
        float eyes = std::fmin(sdCircle(fx, fy, faceX - 0.085f * W, eyeY, 0.028f * W),
                               sdCircle(fx, fy, faceX + 0.085f * W, eyeY, 0.028f * W));
        float r = std::hypot(fx - faceX, fy - (eyeY + 0.02f * W));
        float grin = (fy > eyeY + 0.06f * W) ? std::fabs(r - 0.13f * W) - 0.012f * W : 1e9f;
        float d = std::fmin(eyes, grin);
        c.blend(x, y, hex(0x3a0a2a), cover(d));
    });
    // The neon horizon grid across the full width.
    Canvas grid(c.width, c.height, {0, 0, 0}, 0.0f);
    float hy = 0.6f * W;
    horizonGrid(grid, {0.0f, 0.0f, W, 0.76f * W}, hy, hex(0xff3ca0), 1.0f, 18);
    forRect(c, 0, hy, W, 0.76f * W, [&](int x, int y, float u, float v) {
        const float* p = grid.at(x, y);
        float i = std::fmax(p[0], std::fmax(p[1], p[2]));
        float fade = clamp01(1.2f - std::fabs(u - 0.5f) * 2.4f) * clamp01((1 - v) * 4);
        c.blend(x, y, Rgb{p[0], p[1], p[2]} * (1.0f / std::fmax(i, 1e-3f)), clamp01(i) * fade);
    });
    forRect(c, 0.04f * W, hy - 2, 0.96f * W, hy + 2, [&](int x, int y, float u, float) {
        c.blend(x, y, hex(0xffd0ff), clamp01(1.2f - std::fabs(u - 0.5f) * 2.2f));
    });
    // The name in chrome with a dark outline and a pink glow.
    Mask name = textMask(EVENT_NAME, 0.1f * W, 0.006f * W, static_cast<int>(0.05f * W));
    float nx = (W - name.width) * 0.5f, ny = 0.76f * W - name.height * 0.5f;
    Mask outline = blurred(name, static_cast<int>(0.006f * W));
    for (float& a : outline.a) a = clamp01(a * 4.0f);
    stampMask(c, blurred(name, static_cast<int>(0.02f * W)), nx, ny, hex(0xff2e88), 0.9f);
    stampMask(c, outline, nx, ny, hex(0x12051c));
    float top = ny + 0.05f * W, bottom = ny + name.height - 0.05f * W;
    for (int j = 0; j < name.height; ++j)
        for (int i = 0; i < name.width; ++i) {
            float a = name.at(i, j);
            if (a <= 0) continue;
            float t = clamp01((ny + j - top) / (bottom - top));
            Rgb col;
            if (t < 0.48f) col = mix(hex(0x2a7fff), hex(0xeaf8ff), t / 0.48f);
            else if (t < 0.52f) col = mix(hex(0xeaf8ff), hex(0x1a0a3a), (t - 0.48f) / 0.04f);
            else col = mix(hex(0x2a0a4a), hex(0xff8ad8), (t - 0.52f) / 0.48f);
            c.blend(static_cast<int>(nx) + i, static_cast<int>(ny) + j, col, a);
        }
    // A dark plate under the two lines below the name, so that the date and
    // the place read over whatever stands behind the logo (the set shows
    // through a clear background, and through the counters of the letters).
    forRect(c, 0.03f * W, 0.825f * W, 0.97f * W, 0.975f * W, [&](int x, int y, float, float) {
        float d = sdBox(x + 0.5f, y + 0.5f, 0.5f * W, 0.9f * W, 0.45f * W, 0.065f * W, 0.03f * W);
        float edge = clamp01(-d / (0.01f * W));
        c.blend(x, y, hex(0x0b0616), 0.9f * edge);
    });
    drawText(c, "DEMOPARTY BY THE NIGHT SEA", W * 0.5f, 0.865f * W, 0.032f * W, hex(0x9af4ff), 0.8f, hex(0x19b8ff),
             0.004f * W);
    // The date and the place, so that they are on the picture with the logo.
    drawText(c, "6-8 AUG 2027, KELPWICK BAY", W * 0.5f, 0.935f * W, 0.032f * W, hex(0xffc04a), 0.8f, hex(0xff6a1e),
             0.004f * W);
    // A few sparkles on the chrome and the sky.
    sparkle(c, 0.2f * W, 0.7f * W, 0.04f * W, hex(0xffffff), 1.0f);
    sparkle(c, 0.84f * W, 0.8f * W, 0.03f * W, hex(0xffffff), 0.9f);
    sparkle(c, 0.78f * W, 0.28f * W, 0.025f * W, hex(0xffe0ff), 0.8f);
    sparkle(c, 0.88f * W, 0.18f * W, 0.015f * W, hex(0xffe0ff), 0.7f);
}

// Black sunglasses: two lenses centred where the logo's eyes are, a bridge
// and the arms running out to the sides.
void paintSunglasses(Canvas& c) {
    const float W = static_cast<float>(c.width);
    // This image covers 389 of the logo's 1024 pixels; the eyes are 87 logo
    // pixels either side of its centre.
    const float perLogoPx = W / 389.0f;
    // On a 512 pixel canvas a logo pixel is about 1.32 pixels, so the lenses are centred near x
    // 141 and 371.
    const float lx = W * 0.5f - 87.0f * perLogoPx, rx = W * 0.5f + 87.0f * perLogoPx, cy = W * 0.5f;
    const float lensW = 0.4f * W, lensH = 0.22f * W;
    forRect(c, 0, 0, W, W, [&](int x, int y, float, float) {
        float fx = x + 0.5f, fy = y + 0.5f;
        // Lenses: rounded boxes, flat on top, rounder below.
        auto lens = [&](float cx) {
            // A lens is the overlap of a rounded box and a circle, formed by taking the larger
            // distance. The circle counts only below the centre line, so the top stays flat while
            // the lower corners are rounded off.
            float d = sdBox(fx, fy, cx, cy, lensW * 0.5f, lensH * 0.5f, lensH * 0.25f);
            float lower = sdCircle(fx, fy, cx, cy - lensH * 0.25f, lensW * 0.52f);
            return std::fmax(d, fy > cy ? lower : -1e9f);
        };
        float dl = lens(lx), dr = lens(rx);
        // The lenses leave a gap of about 24 pixels at 512. The bridge is longer than that and
        // runs into both, so no seam shows where they join.
        float bridge = sdBox(fx, fy, W * 0.5f, cy - lensH * 0.38f, (rx - lx) * 0.5f - lensW * 0.4f, 0.012f * W);
        float bar = sdBox(fx, fy, W * 0.5f, cy - lensH * 0.48f, (rx - lx) * 0.5f + lensW * 0.5f, 0.014f * W, 0.01f * W);
        float arms = sdBox(fx, fy, W * 0.5f, cy - lensH * 0.42f, W * 0.5f, 0.011f * W);
        // The smallest distance joins all the parts into one silhouette, so overlaps are not
        // painted twice and the edge is smoothed only on the outside.
        float d = std::fmin(std::fmin(dl, dr), std::fmin(std::fmin(bridge, bar), arms));
        float a = cover(d);
        if (a <= 0) return;
        // Gloss: a soft diagonal streak on each lens and a rim light.
        float inLens = std::fmin(dl, dr) < 0 ? 1.0f : 0.0f;
        // fx - 0.7 fy is constant along a slanted line, so this lights a diagonal stripe a little
        // off the lens's centre. The next line does the same for the other lens, and `inLens`
        // keeps both off the frame.
        float streak = inLens * 0.35f * smoothstep(0.03f * W, 0.0f, std::fabs((fx - fy * 0.7f) - (lx - cy * 0.7f) + 0.02f * W));
        streak += inLens * 0.35f * smoothstep(0.03f * W, 0.0f, std::fabs((fx - fy * 0.7f) - (rx - cy * 0.7f) + 0.02f * W));
        // Lights the outermost 4 pixels inside the silhouette, along the arms and the bar as well
        // as the lenses.
        float rim = smoothstep(-4.0f, 0.0f, d) * 0.25f;
        Rgb col = hex(0x050507) + Rgb{0.6f, 0.7f, 0.9f} * streak + Rgb{0.4f, 0.4f, 0.5f} * rim;
        c.blend(x, y, col, a);
    });
}

// -------------------------------------------------------------- M24: cable
void paintCable(Canvas& c, int s) {
    const Scheme& k = SCHEMES[s];
    // s runs round the cable, t along its 6.5 units.
    forRect(c, 0, 0, c.width, c.height, [&](int x, int y, float u, float v) {
        float along = v * 6.5f;
        float w1 = std::fmod(u * 12.0f + along * 28.0f + 100.0f, 1.0f);
        float w2 = std::fmod(u * 12.0f - along * 28.0f + 100.0f, 1.0f);
        // A checkerboard of 24 cells round the cable and 56 per unit along it decides which of the
        // two opposite spirals lies on top, so the strands seem to pass over and under each other.
        float weave = (std::fmod(std::floor(u * 24.0f) + std::floor(along * 56.0f), 2.0f) < 1.0f)
                          ? std::sin(w1 * PI) : std::sin(w2 * PI);
        Rgb col = mix(hex(0x06060a), k.deep * 1.4f, weave * 0.8f);
        // A light running down one side and pulses every quarter unit.
        col = col + k.main * (neon((u - 0.5f) * 1024.0f / 8.0f, 1.0f, 2.0f) * 0.6f);
        float pulse = std::fmod(along * 4.0f, 1.0f);
        col = col + mix(k.main, k.hot, 0.3f) * (neon((pulse - 0.5f) * 40.0f, 0.9f, 1.2f) * 0.9f);
        c.blend(x, y, col, 1.0f);
    });
}

// ---------------------------------------------------------------- exit card
// The card hangs from 0.3 below the picture's middle past its bottom edge:
// only its top two thirds are on the picture. So the card is a shape in that
// part (a black rounded plate with a thin light frame) with the hint in its
// middle, and clear around it. Alpha goes into the palette (make_textures).
void paintExitCard(Canvas& c) {
    const float W = static_cast<float>(c.width);
    // The plate spans 0.06 to 0.56 of the height and 0.04 to 0.96 of the width.
    const float cx = 0.5f * W, cy = 0.31f * W, hw = 0.46f * W, hh = 0.25f * W;
    forRect(c, 0, 0, W, W, [&](int x, int y, float, float) {
        float d = sdBox(x + 0.5f, y + 0.5f, cx, cy, hw, hh, 0.05f * W);
        float frame = cover(std::fabs(d + 0.03f * W) - 1.5f);
        Rgb col = Rgb{1, 1, 1} * (0.55f * frame);
        c.blend(x, y, col, 1.0f);
        // The colour is painted at full coverage everywhere and the plate's shape goes only into
        // alpha, with a smooth edge. Each pixel's alpha is set, so the canvas may start opaque.
        // The text comes after this, or the loop would paint over it.
        c.at(x, y)[3] = cover(d);
    });
    drawText(c, "PRESS ESCAPE TO EXIT", cx, cy, 22.0f, {1, 1, 1}, 0.0f, {0, 0, 0}, 1.0f);
}

}  // namespace

// Paints a sun within the clip rectangle: a vertical gradient from `top` through `mid` to `low`,
// gaps across its lower half, and a halo in the `mid` colour. `r` and `bands` are divisors and
// must be above 0. It sits outside the unnamed namespace, so other source files can call it too.
void paintSunDisc(Canvas& c, float x0, float y0, float x1, float y1, float cx, float cy, float r, Rgb top, Rgb mid,
                  Rgb low, float alpha, int bands) {
    forRect(c, x0, y0, x1, y1, [&](int x, int y, float, float) {
        float fx = x + 0.5f, fy = y + 0.5f;
        float d = sdCircle(fx, fy, cx, cy, r);
        // At 0.6 r outside the rim the halo is down to 0.35 * exp(-5), about 0.002, so stopping
        // there leaves no visible edge.
        if (d > r * 0.6f) return;
        float t = clamp01((fy - (cy - r)) / (2 * r));
        Rgb col = t < 0.5f ? mix(top, mid, t * 2) : mix(mid, low, t * 2 - 1);
        // Horizontal gaps that widen towards the bottom.
        float a = cover(d);
        float lowPart = (fy - cy) / r;
        if (lowPart > 0.0f) {
            // The lower half is divided into `bands` strips, and the first part of each is cut
            // away: 0.12 of it at the centre, growing to 0.62 at the bottom. With r = 60 and 6
            // bands a strip is 10 pixels, and 30 pixels below the centre the gap is 0.37 of it,
            // nearly 4 pixels.
            float period = r / bands;
            float ph = std::fmod(fy - cy, period) / period;
            float gap = 0.12f + 0.5f * lowPart;
            a *= smoothstep(gap - 0.05f, gap + 0.05f, ph);
        }
        // A soft halo around it.
        float halo = std::exp(-std::fmax(d, 0.0f) / (r * 0.12f)) * 0.35f;
        // Inside the disc the halo is at its full 0.35 and is added first. The disc then covers
        // it, except in the gaps, where the glow remains visible.
        c.add(x, y, mid * halo, alpha);
        c.blend(x, y, col, a * alpha);
    });
}

// Gives a texture's square size and PNG kind without painting it. Ids that no range names get 64
// pixels and plain RGB, so a new id has to be entered here as well as in paintTexture if it needs
// more.
TextureFormat textureFormat(int id) {
    auto in = [&](int a, int b) { return id >= a && id <= b; };
    int size = 64;
    if (in(1, 5) || id == 65 || in(67, 71)) size = 1024;
    else if (in(6, 13) || id == 19 || id == 38 || id == 66 || id == 72) size = 512;
    else if (in(14, 18) || in(39, 44) || in(47, 56)) size = 128;
    PngKind kind = in(64, 66) ? PngKind::RGBA : id == 72 ? PngKind::PALETTE : PngKind::RGB;
    return {id, size, kind};
}

// Paints the texture with the given id, 1 to 72. Runs of five ids are the five schemes of one
// design, and subtracting the run's first id gives the scheme index. An id outside the range
// matches no branch and comes back as a plain black 64 pixel canvas.
Canvas paintTexture(int id) {
    TextureFormat format = textureFormat(id);
    // Only the logo and the sunglasses start on clear canvases, since their painters leave pixels
    // untouched. The backing (64) and the exit card (72) write the alpha of each pixel themselves.
    bool clear = format.kind == PngKind::RGBA && id != 64;
    Canvas c(format.size, format.size, {0, 0, 0}, clear ? 0.0f : 1.0f);
    auto in = [&](int a, int b) { return id >= a && id <= b; };
    if (in(1, 5)) paintMat(c, id - 1);
    else if (in(6, 10)) paintSpeaker(c, SCHEMES[id - 6], true);
    else if (id == 11) paintSpeaker(c, {CYAN, hex(0x061822), hex(0xe4ffff), PINK}, false);
    else if (id == 12) paintRack(c);
    else if (id == 13) paintDrive(c);
    else if (in(14, 18)) paintMonitor(c, id - 14);
    else if (id == 19) paintComputer(c);
    else if (in(20, 24)) paintPit(c, id - 20);
    else if (id == 25) paintRiser(c, hex(0xffb347), hex(0x3a1a08), 251);
    else if (in(26, 30)) paintRiser(c, SCHEMES[id - 26].main, SCHEMES[id - 26].deep, 261);
    else if (in(31, 35)) paintLightWell(c, id - 31);
    else if (id == 36) paintRiser(c, CYAN, hex(0x06202a), 361);
    else if (id == 37) paintRiser(c, PINK, hex(0x2a0620), 371);
    else if (id == 38) paintFloor(c);
    else if (in(39, 43)) paintScreen(c, id - 39);
    else if (id == 44) paintPoster(c);
    else if (id == 45) paintCone(c);
    else if (id == 46) paintDrum(c);
    else if (in(47, 51)) paintBannerSun(c, id - 47);
    else if (in(52, 56)) paintBannerWords(c, id - 52);
    else if (in(57, 61)) paintBannerWaves(c, id - 57);
    else if (id == 62) paintTintedGrid(c);
    else if (id == 63) paintTintedRings(c);
    else if (id == 64) paintPanelBacking(c);
    else if (id == 65) paintLogo(c);
    else if (id == 66) paintSunglasses(c);
    else if (in(67, 71)) paintCable(c, id - 67);
    else if (id == 72) paintExitCard(c);
    return c;
}
