#include "set_meshes.h"

#include <algorithm>
#include <cmath>

using layout::UvRect;

namespace {

constexpr float PI = 3.14159265358979f;

// A part of a region: (a0, b0)..(a1, b1) in the region's own 0..1 terms.
UvRect sub(UvRect r, float a0, float b0, float a1, float b1) {
    float w = r.u1 - r.u0, h = r.v1 - r.v0;
    return {r.u0 + w * a0, r.v0 + h * b0, r.u0 + w * a1, r.v0 + h * b1};
}

// A box whose +z face shows `front` and whose other faces show `rest`.
void frontBox(Mesh& m, V3 lo, V3 hi, UvRect front, UvRect rest, int faces = ALL_FACES) {
    const UvRect uv[6] = {rest, rest, rest, rest, front, rest};
    addBox(m, lo, hi, uv, faces);
}

// A square plate facing +z with a round hole, for speaker baffles: the ring
// between the square's edge and the circle, mapped onto `uv` by position.
void addBaffle(Mesh& m, V3 centre, float half, float hole, int segments, UvRect uv) {
    V3 n{0, 0, 1};
    auto tc = [&](float x, float y) {
        return V2{uv.u0 + (uv.u1 - uv.u0) * (0.5f + 0.5f * x / half),
                  uv.v0 + (uv.v1 - uv.v0) * (0.5f - 0.5f * y / half)};
    };
    for (int k = 0; k < segments; ++k) {
        float a0 = 2.0f * PI * k / segments, a1 = 2.0f * PI * (k + 1) / segments;
        auto onSquare = [&](float a) {
            float c = std::cos(a), s = std::sin(a);
            float t = half / std::fmax(std::fabs(c), std::fabs(s));
            return V2{c * t, s * t};
        };
        V2 q0 = onSquare(a0), q1 = onSquare(a1);
        V2 c0{hole * std::cos(a0), hole * std::sin(a0)}, c1{hole * std::cos(a1), hole * std::sin(a1)};
        auto at = [&](V2 p) { return centre + V3{p.s, p.t, 0}; };
        const V3 nn[3] = {n, n, n};
        {
            const V3 p[3] = {at(c0), at(q0), at(q1)};
            const V2 t[3] = {tc(c0.s, c0.t), tc(q0.s, q0.t), tc(q1.s, q1.t)};
            addTriangle(m, p, nn, t);
        }
        {
            const V3 p[3] = {at(c0), at(q1), at(c1)};
            const V2 t[3] = {tc(c0.s, c0.t), tc(q1.s, q1.t), tc(c1.s, c1.t)};
            addTriangle(m, p, nn, t);
        }
    }
}

// A speaker in a square cell of a cabinet front: baffle ring plus cone.
void addSpeaker(Mesh& m, V3 centre, float half, float radius, UvRect baffle) {
    addBaffle(m, centre, half, radius, 24, baffle);
    addCone(m, centre, radius, radius * 0.28f, radius * 0.3f, 24, layout::SPEAKER_CONE);
}

// Four walls of a box seen from inside, from y0 to y1: each wall's picture
// runs upright with the bottom of the image at y0.
void addInnerWalls(Mesh& m, float x0, float x1, float y0, float y1, float z0, float z1, UvRect uv) {
    addQuad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, uv);  // back, faces +z
    addQuad(m, {x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, uv);  // front, faces -z
    addQuad(m, {x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, uv);  // left, faces +x
    addQuad(m, {x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, uv);  // right, faces -x
}

// M1: a plank bridging the pit's front edge, with a joystick at its right.
Mesh basePlank() {
    Mesh m;
    const UvRect plank[6] = {layout::MAT_EDGE, layout::MAT_EDGE, layout::MAT_TOP,
                             layout::MAT_EDGE, layout::MAT_EDGE, layout::MAT_EDGE};
    addBox(m, {-0.45f, 0.0f, 1.15f}, {-0.09f, 0.02f, 1.36f}, plank);
    UvRect js = layout::JOYSTICK;
    // A box for the base, lathes for the stick and the knob.
    addBox(m, {-0.168f, 0.02f, 1.272f}, {-0.098f, 0.048f, 1.348f}, sub(js, 0, 0, 0.5f, 0.5f), ALL_FACES & ~NEG_Y);
    addLathe(m, {-0.133f, 0.048f, 1.31f},
             {{0.012f, 0.0f}, {0.008f, 0.006f}, {0.0055f, 0.012f}, {0.0055f, 0.13f}}, 12,
             sub(js, 0.5f, 0, 1, 0.5f));
    std::vector<V2> knob;
    for (int i = 0; i <= 8; ++i) {
        float a = -PI / 2 + PI * i / 8;
        knob.push_back({0.019f * std::cos(a), 0.019f * std::sin(a)});
    }
    knob.front().s = 0.0f;
    knob.back().s = 0.0f;
    addLathe(m, {-0.133f, 0.181f, 1.31f}, knob, 14, sub(js, 0, 0.5f, 0.5f, 1));
    // Fire button on the base.
    addLathe(m, {-0.155f, 0.048f, 1.285f}, {{0.009f, 0.0f}, {0.009f, 0.006f}, {0.0f, 0.0075f}}, 10,
             sub(js, 0.5f, 0.5f, 1, 1));
    return m;
}

// M5: a disk drive tower, two drives in a slim case.
Mesh driveTower() {
    Mesh m;
    frontBox(m, {-0.44f, 0.01f, 1.26f}, {-0.35f, 0.21f, 1.345f}, layout::DRIVE_CASE, layout::DRIVE_CASE,
             ALL_FACES & ~NEG_Y & ~POS_Z);
    frontBox(m, {-0.436f, 0.014f, 1.345f}, {-0.354f, 0.206f, 1.35f}, layout::DRIVE_FRONT, layout::DRIVE_CASE,
             ALL_FACES & ~NEG_Y & ~NEG_Z);
    // Rubber feet.
    for (float x : {-0.435f, -0.365f})
        for (float z : {1.265f, 1.33f}) addBox(m, {x, 0.0f, z}, {x + 0.01f, 0.012f, z + 0.01f}, layout::DRIVE_CASE, ALL_FACES & ~NEG_Y);
    return m;
}

// M6: a small monitor with a gently bulging screen, on a foot.
Mesh monitor() {
    Mesh m;
    UvRect c = layout::MONITOR_CASE;
    addBox(m, {-0.425f, 0.21f, 1.275f}, {-0.365f, 0.222f, 1.335f}, c, ALL_FACES & ~NEG_Y);
    addBox(m, {-0.44f, 0.222f, 1.262f}, {-0.35f, 0.35f, 1.338f}, c, ALL_FACES & ~POS_Z);
    // The bezel: four bars around the screen on the front.
    float x0 = -0.44f, x1 = -0.35f, y0 = 0.222f, y1 = 0.35f, z0 = 1.338f, z1 = 1.345f, b = 0.01f;
    addBox(m, {x0, y0, z0}, {x1, y0 + b, z1}, c, ALL_FACES & ~NEG_Z);
    addBox(m, {x0, y1 - b, z0}, {x1, y1, z1}, c, ALL_FACES & ~NEG_Z);
    addBox(m, {x0, y0 + b, z0}, {x0 + b, y1 - b, z1}, c, ALL_FACES & ~NEG_Z & ~POS_Y & ~NEG_Y);
    addBox(m, {x1 - b, y0 + b, z0}, {x1, y1 - b, z1}, c, ALL_FACES & ~NEG_Z & ~POS_Y & ~NEG_Y);
    // The glass: a 6 x 6 grid bulging out by 4 mm at the centre.
    const int N = 6;
    float sx0 = x0 + b, sx1 = x1 - b, sy0 = y0 + b, sy1 = y1 - b;
    UvRect s = layout::MONITOR_SCREEN;
    auto at = [&](int i, int j) {
        float u = static_cast<float>(i) / N, v = static_cast<float>(j) / N;
        float du = 2 * u - 1, dv = 2 * v - 1;
        float bulge = 0.004f * (1 - 0.5f * (du * du + dv * dv));
        return V3{sx0 + (sx1 - sx0) * u, sy0 + (sy1 - sy0) * v, z0 + bulge};
    };
    auto nm = [&](int i, int j) {
        float u = static_cast<float>(i) / N, v = static_cast<float>(j) / N;
        float du = 2 * u - 1, dv = 2 * v - 1;
        // Slope of the bulge in model units over the screen's size.
        return normalize(V3{0.004f * 2 * du / (sx1 - sx0), 0.004f * 2 * dv / (sy1 - sy0), 1.0f});
    };
    auto tc = [&](int i, int j) {
        return V2{s.u0 + (s.u1 - s.u0) * i / N, s.v1 - (s.v1 - s.v0) * j / N};
    };
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const V3 p1[3] = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
            const V3 n1[3] = {nm(i, j), nm(i + 1, j), nm(i + 1, j + 1)};
            const V2 t1[3] = {tc(i, j), tc(i + 1, j), tc(i + 1, j + 1)};
            addTriangle(m, p1, n1, t1);
            const V3 p2[3] = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
            const V3 n2[3] = {nm(i, j), nm(i + 1, j + 1), nm(i, j + 1)};
            const V2 t2[3] = {tc(i, j), tc(i + 1, j + 1), tc(i, j + 1)};
            addTriangle(m, p2, n2, t2);
        }
    return m;
}

// M7: a wedge-shaped home computer with a full keyboard. The key region of
// the texture is a grid of KEY_COLS x KEY_ROWS caps; each key's top maps to
// its own cell (the space bar spans the middle of the bottom row).
constexpr int KEY_COLS = 14, KEY_ROWS = 5;
Mesh homeComputer() {
    Mesh m;
    float x0 = -0.44f, x1 = -0.10f, zb = 1.16f, zf = 1.25f, yb = 0.01f;
    float hBack = 0.075f, hFront = 0.035f;
    UvRect cs = layout::COMPUTER_CASE, top = layout::COMPUTER_TOP;
    V3 fl{x0, yb, zf}, fr{x1, yb, zf}, bl{x0, yb, zb}, br{x1, yb, zb};
    V3 tfl{x0, yb + hFront, zf}, tfr{x1, yb + hFront, zf}, tbl{x0, yb + hBack, zb}, tbr{x1, yb + hBack, zb};
    addQuad(m, tfl, tfr, tbr, tbl, top);                      // sloped top
    addQuad(m, fl, fr, tfr, tfl, sub(cs, 0, 0.8f, 1, 1));    // front lip
    addQuad(m, br, bl, tbl, tbr, sub(cs, 0, 0.6f, 1, 0.8f)); // back with the ports
    // Sides: trapezoids as two triangles each.
    addQuad(m, bl, fl, tfl, tbl, sub(cs, 0, 0, 1, 0.2f));
    addQuad(m, fr, br, tbr, tfr, sub(cs, 0, 0, 1, 0.2f));
    // Keys sit on the slope, in the left three quarters of the top.
    auto surface = [&](float z) { return yb + hFront + (hBack - hFront) * (zf - z) / (zf - zb); };
    float kx0 = x0 + 0.015f, kx1 = x0 + 0.255f, kz0 = zb + 0.012f, kz1 = zf - 0.012f;
    float pitchX = (kx1 - kx0) / KEY_COLS, pitchZ = (kz1 - kz0) / KEY_ROWS;
    UvRect keys = layout::COMPUTER_KEY;
    UvRect keySide = sub(cs, 0, 0.2f, 1, 0.3f);
    for (int r = 0; r < KEY_ROWS; ++r) {
        for (int c = 0; c < KEY_COLS; ++c) {
            int span = 1;
            if (r == KEY_ROWS - 1) {
                if (c == 3) span = 8;  // the space bar
                else if (c > 3 && c < 11) continue;
            }
            float ax = kx0 + pitchX * c + 0.0015f, bx = kx0 + pitchX * (c + span) - 0.0015f;
            float az = kz0 + pitchZ * r + 0.0015f, bz = kz0 + pitchZ * (r + 1) - 0.0015f;
            float y0 = surface(az) - 0.004f, y1 = surface(az) + 0.006f;
            UvRect cell = sub(keys, static_cast<float>(c) / KEY_COLS, static_cast<float>(r) / KEY_ROWS,
                              static_cast<float>(c + span) / KEY_COLS, static_cast<float>(r + 1) / KEY_ROWS);
            const UvRect uv[6] = {keySide, keySide, cell, keySide, keySide, keySide};
            addBox(m, {ax, y0, az}, {bx, y1, bz}, uv, ALL_FACES & ~NEG_Y & ~NEG_Z);
        }
    }
    // Function keys: four long caps at the right.
    for (int i = 0; i < 4; ++i) {
        float az = kz0 + (kz1 - kz0) * i / 4 + 0.002f, bz = kz0 + (kz1 - kz0) * (i + 1) / 4 - 0.002f;
        float y0 = surface(az) - 0.004f, y1 = surface(az) + 0.006f;
        UvRect cell = sub(keys, 13.0f / KEY_COLS, 0, 1, 1.0f / KEY_ROWS);
        const UvRect uv[6] = {keySide, keySide, cell, keySide, keySide, keySide};
        addBox(m, {x1 - 0.05f, y0, az}, {x1 - 0.015f, y1, bz}, uv, ALL_FACES & ~NEG_Y & ~NEG_Z);
    }
    // A power light strip just above the back edge.
    addBox(m, {x1 - 0.09f, surface(zb + 0.004f) - 0.002f, zb + 0.002f},
           {x1 - 0.06f, hBack + yb + 0.013f, zb + 0.01f}, sub(cs, 0, 0.3f, 1, 0.4f), ALL_FACES & ~NEG_Y);
    return m;
}

// M8: the pit, a floor and four walls seen from above.
Mesh pit() {
    Mesh m;
    float x0 = layout::PIT_X0, x1 = layout::PIT_X1, z0 = layout::PIT_Z0, z1 = layout::PIT_Z1;
    float y0 = -layout::PIT_DEPTH;
    addQuad(m, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, layout::FULL);
    addInnerWalls(m, x0, x1, y0, 0.0f, z0, z1, layout::FULL);
    return m;
}

// M9, M10, M12, M13: low risers with a plated top.
Mesh riser(int index) {
    Mesh m;
    const layout::Box& b = layout::MESH_BOXES[index];
    const UvRect uv[6] = {layout::RISER_SIDE, layout::RISER_SIDE, layout::RISER_TOP,
                          layout::RISER_SIDE, layout::RISER_SIDE, layout::RISER_SIDE};
    addBox(m, {b.lo[0], b.lo[1], b.lo[2]}, {b.hi[0], b.hi[1], b.hi[2]}, uv, ALL_FACES & ~NEG_Y);
    return m;
}

// The sky round the hall, seen from inside (layout::SKY_RADIUS and on): a
// wall of flat panels in rings, the roof as a fan, and the sea as a ring of
// quads from the floor's edge out to the wall. Each panel of the wall shows
// a quarter of the image's width, so the hills repeat every four panels.
void addSky(Mesh& m) {
    using namespace layout;
    const int n = SKY_SEGMENTS;
    auto rowOf = [](float y) {
        return skyRow(std::atan2(y - SKY_EYE_HEIGHT, SKY_RADIUS) * 180.0f / PI);
    };
    // The image's edges are clamped to a black border: the panels and the sea
    // keep a little inside them.
    constexpr float EDGE = 0.01f;
    auto inside = [](float u) { return EDGE + u * (1.0f - 2.0f * EDGE); };
    auto v = [](float place) { return LIGHT_WELL_SKY.v0 + (LIGHT_WELL_SKY.v1 - LIGHT_WELL_SKY.v0) * place; };
    const float rings[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.2f, 5.6f, 7.5f, 10.0f, 14.0f, 20.0f, SKY_TOP};
    const int ringCount = sizeof(rings) / sizeof(rings[0]);
    auto at = [&](int k, float y) {
        float a = 2.0f * PI * float(k % n) / float(n);
        float c = std::cos(a), s = std::sin(a);
        // Exact on the axes, so that the wall reaches the extents exactly.
        if (k % (n / 4) == 0) {
            const float axis[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            c = axis[(k / (n / 4)) % 4][0];
            s = axis[(k / (n / 4)) % 4][1];
        }
        return V3{SKY_RADIUS * c, y, SKY_RADIUS * s};
    };
    for (int k = 0; k < n; ++k) {
        float u0 = inside(float(k % 4) / 4.0f), u1 = inside(float(k % 4 + 1) / 4.0f);
        for (int r = 0; r + 1 < ringCount; ++r) {
            // Counter-clockwise seen from the middle, where k + 1 is to the right.
            V3 a = at(k, rings[r]), b = at(k + 1, rings[r]), c = at(k + 1, rings[r + 1]), d = at(k, rings[r + 1]);
            V3 in = normalize(V3{0, 0, 0} - (a + b) * 0.5f);
            in.y = 0.0f;
            in = normalize(in);
            const V3 nn[3] = {in, in, in};
            float vb = v(rowOf(rings[r])), vt = v(rowOf(rings[r + 1]));
            const V3 p0[3] = {a, b, c};
            const V2 t0[3] = {{u0, vb}, {u1, vb}, {u1, vt}};
            addTriangle(m, p0, nn, t0);
            const V3 p1[3] = {a, c, d};
            const V2 t1[3] = {{u0, vb}, {u1, vt}, {u0, vt}};
            addTriangle(m, p1, nn, t1);
        }
        // The roof, facing down.
        {
            V3 a = at(k, SKY_TOP), b = at(k + 1, SKY_TOP), top{0.0f, SKY_TOP, 0.0f};
            const V3 down{0, -1, 0};
            const V3 nn[3] = {down, down, down};
            float vr = v(rowOf(SKY_TOP));
            const V3 p[3] = {a, b, top};
            const V2 t[3] = {{u0, vr}, {u1, vr}, {(u0 + u1) * 0.5f, v(skyRow(90.0f))}};
            addTriangle(m, p, nn, t);
        }
    }
    // The sea: from the floor's rectangle out to the wall's foot, along rays
    // from the middle at every panel's edge and at the floor's corners.
    std::vector<float> angles;
    for (int k = 0; k < n; ++k) angles.push_back(2.0f * PI * float(k) / float(n));
    const float corners[4][2] = {{FLOOR_X1, FLOOR_Z1}, {FLOOR_X0, FLOOR_Z1}, {FLOOR_X0, FLOOR_Z0}, {FLOOR_X1, FLOOR_Z0}};
    for (const auto& c : corners) {
        float a = std::atan2(c[1], c[0]);
        angles.push_back(a < 0.0f ? a + 2.0f * PI : a);
    }
    std::sort(angles.begin(), angles.end());
    auto onFloorEdge = [](float a) {
        float c = std::cos(a), s = std::sin(a);
        float t = 1e9f;
        if (c > 1e-6f) t = std::fmin(t, FLOOR_X1 / c);
        if (c < -1e-6f) t = std::fmin(t, FLOOR_X0 / c);
        if (s > 1e-6f) t = std::fmin(t, FLOOR_Z1 / s);
        if (s < -1e-6f) t = std::fmin(t, FLOOR_Z0 / s);
        return V3{c * t, 0.0f, s * t};
    };
    auto onWall = [](float a) { return V3{SKY_RADIUS * std::cos(a), 0.0f, SKY_RADIUS * std::sin(a)}; };
    const float vFar = v(SKY_SEA_FAR), vNear = v(SKY_SEA_NEAR);
    for (size_t i = 0; i < angles.size(); ++i) {
        float a0 = angles[i], a1 = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2.0f * PI;
        if (a1 - a0 < 1e-5f) continue;
        V3 n0 = onFloorEdge(a0), n1 = onFloorEdge(a1), f0 = onWall(a0), f1 = onWall(a1);
        float u0 = inside(a0 / (2.0f * PI)), u1 = inside(std::fmin(a1 / (2.0f * PI), 1.0f));
        const V3 up{0, 1, 0};
        const V3 nn[3] = {up, up, up};
        // Counter-clockwise seen from above.
        const V3 p0[3] = {n0, n1, f1};
        const V2 t0[3] = {{u0, vNear}, {u1, vNear}, {u1, vFar}};
        addTriangle(m, p0, nn, t0);
        const V3 p1[3] = {n0, f1, f0};
        const V2 t1[3] = {{u0, vNear}, {u1, vFar}, {u0, vFar}};
        addTriangle(m, p1, nn, t1);
    }
}

// M11: a curtain of light rising around the pit, seen from inside, so from
// the front the far wall and the sides glow behind the pit; and the sky.
Mesh lightWell() {
    Mesh m;
    const layout::Box& b = layout::MESH_BOXES[10];
    addInnerWalls(m, b.lo[0], b.hi[0], b.lo[1], b.hi[1], b.lo[2], b.hi[2], layout::LIGHT_WELL_CAGE);
    addSky(m);
    return m;
}

// M14: the hall floor, four strips around the pit's mouth. The texture is
// laid over the whole floor box, so it lines up across the strips.
Mesh hallFloor() {
    Mesh m;
    auto strip = [&](float x0, float x1, float z0, float z1) {
        auto s = [](float x) { return (x - layout::FLOOR_X0) / (layout::FLOOR_X1 - layout::FLOOR_X0); };
        auto t = [](float z) { return (z - layout::FLOOR_Z0) / (layout::FLOOR_Z1 - layout::FLOOR_Z0); };
        addQuad(m, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}, {s(x0), t(z0), s(x1), t(z1)});
    };
    using namespace layout;
    strip(FLOOR_X0, FLOOR_X1, FLOOR_Z0, PIT_Z0);
    strip(FLOOR_X0, FLOOR_X1, PIT_Z1, FLOOR_Z1);
    strip(FLOOR_X0, PIT_X0, PIT_Z0, PIT_Z1);
    strip(PIT_X1, FLOOR_X1, PIT_Z0, PIT_Z1);
    return m;
}

// A picture in a frame on two legs, facing +z, in the x-y rectangle given;
// `legs` is the height of the bottom of the frame. For M15 and M16.
Mesh framedBoard(float x0, float x1, float y0, float y1, float legs, float z0, float z1) {
    Mesh m;
    UvRect trim = layout::PANEL_TRIM;
    float f = 0.035f, fy0 = y0 + legs;
    float zm = (z0 + z1) * 0.5f;
    // The picture, recessed behind the frame; its back is plain.
    frontBox(m, {x0 + f * 0.5f, fy0 + f * 0.5f, zm - 0.008f}, {x1 - f * 0.5f, y1 - f * 0.5f, zm + 0.008f},
             layout::PANEL_FACE, trim, NEG_Z | POS_Z);
    addBox(m, {x0, fy0, z0}, {x1, fy0 + f, z1}, trim);
    addBox(m, {x0, y1 - f, z0}, {x1, y1, z1}, trim);
    addBox(m, {x0, fy0 + f, z0}, {x0 + f, y1 - f, z1}, trim, ALL_FACES & ~POS_Y & ~NEG_Y);
    addBox(m, {x1 - f, fy0 + f, z0}, {x1, y1 - f, z1}, trim, ALL_FACES & ~POS_Y & ~NEG_Y);
    if (legs > 0.0f) {
        float w = 0.03f;
        addBox(m, {x0 + 0.08f, y0, zm - 0.012f}, {x0 + 0.08f + w, fy0, zm + 0.012f}, trim, ALL_FACES & ~POS_Y & ~NEG_Y);
        addBox(m, {x1 - 0.08f - w, y0, zm - 0.012f}, {x1 - 0.08f, fy0, zm + 0.012f}, trim, ALL_FACES & ~POS_Y & ~NEG_Y);
    }
    return m;
}

// M17: a traffic cone on its square foot.
Mesh trafficCone() {
    Mesh m;
    V3 c{3.125f, 0.0f, 1.67f};
    addBox(m, {c.x - 0.105f, -0.03f, c.z - 0.11f}, {c.x + 0.105f, -0.005f, c.z + 0.11f},
           sub(layout::FULL, 0, 0.85f, 1, 1), ALL_FACES & ~NEG_Y);
    addLathe(m, {c.x, -0.005f, c.z},
             {{0.08f, 0.0f}, {0.07f, 0.04f}, {0.055f, 0.08f}, {0.04f, 0.12f}, {0.025f, 0.16f},
              {0.012f, 0.2f}, {0.0f, 0.205f}},
             16, sub(layout::FULL, 0, 0, 1, 0.85f));
    return m;
}

// M18: a small steel drum with a lid.
Mesh drum() {
    Mesh m;
    V3 c{2.99f, 0.0f, 2.115f};
    std::vector<V2> side;
    for (int i = 0; i <= 8; ++i) {
        float h = 0.18f * i / 8;
        float r = 0.08f - 0.004f * std::pow(2.0f * i / 8 - 1.0f, 2.0f);
        if (i == 2 || i == 6) r += 0.003f;  // rolling hoops
        side.push_back({r, h});
    }
    side.push_back({0.072f, 0.18f});
    addLathe(m, c, side, 18, sub(layout::FULL, 0, 0, 1, 0.75f));
    addDisc(m, c + V3{0, 0.18f, 0}, 0.072f, {0, 1, 0}, 18, {0.0f, 0.75f, 0.25f, 1.0f});
    return m;
}

// M19..M23: roll-up banners, a cassette foot and the banner above it.
Mesh banner(int index, float tilt) {
    Mesh m;
    const layout::Box& b = layout::MESH_BOXES[index];
    float x0 = b.lo[0], x1 = b.hi[0], zc = (b.lo[2] + b.hi[2]) * 0.5f;
    float depth = 0.11f, h = 0.9f;
    UvRect trim = layout::PANEL_TRIM;
    addBox(m, {x0, 0.0f, zc - depth * 0.5f}, {x1, 0.07f, zc + depth * 0.5f}, trim, ALL_FACES & ~NEG_Y);
    frontBox(m, {x0 + 0.015f, 0.07f, zc - 0.008f}, {x1 - 0.015f, h - 0.02f, zc + 0.008f}, layout::PANEL_FACE,
             trim, ALL_FACES & ~NEG_Y & ~POS_Y);
    addBox(m, {x0 + 0.005f, h - 0.02f, zc - 0.014f}, {x1 - 0.005f, h, zc + 0.014f}, trim);
    // Two feet that keep it standing.
    addBox(m, {x0 + 0.04f, 0.0f, zc - depth * 0.5f - 0.05f}, {x0 + 0.08f, 0.015f, zc + depth * 0.5f + 0.05f},
           trim, ALL_FACES & ~NEG_Y);
    addBox(m, {x1 - 0.08f, 0.0f, zc - depth * 0.5f - 0.05f}, {x1 - 0.04f, 0.015f, zc + depth * 0.5f + 0.05f},
           trim, ALL_FACES & ~NEG_Y);
    if (tilt != 0.0f) rotateX(m, tilt);
    return m;
}

// M2: a stack of three speaker cabinets; the lights in the texture follow
// the colour scheme.
Mesh speakerStack() {
    Mesh m;
    float x0 = -2.53f, x1 = -1.83f, xc = (x0 + x1) * 0.5f;
    float z0 = -0.89f, z1 = -0.33f;
    UvRect body = layout::SPEAKER_BODY, baffle = layout::SPEAKER_BAFFLE;
    // Bass bin: a big cone in a square cell and two plain strips beside it.
    float y0 = 0.0f, y1 = 0.64f, half = (y1 - y0) * 0.5f;
    frontBox(m, {x0, y0, z0}, {x1, y1, z1 - 0.001f}, body, body, ALL_FACES & ~NEG_Y & ~POS_Z);
    addSpeaker(m, {xc, y0 + half, z1}, half, half * 0.82f, baffle);
    addQuad(m, {x0, y0, z1}, {xc - half, y0, z1}, {xc - half, y1, z1}, {x0, y1, z1}, sub(baffle, 0, 0, 0.05f, 1));
    addQuad(m, {xc + half, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {xc + half, y1, z1}, sub(baffle, 0.95f, 0, 1, 1));
    // Mid cabinet: two mid cones below two horns, a little narrower and set back.
    float mx0 = x0 + 0.02f, mx1 = x1 - 0.02f, my0 = y1, my1 = y1 + 0.66f, mz1 = z1 - 0.04f;
    frontBox(m, {mx0, my0, z0 + 0.03f}, {mx1, my1, mz1 - 0.001f}, body, body, ALL_FACES & ~NEG_Y & ~POS_Z);
    float cell = (mx1 - mx0) * 0.5f;
    for (int i = 0; i < 2; ++i) {
        float cx = mx0 + cell * (i + 0.5f);
        addSpeaker(m, {cx, my0 + cell * 0.5f, mz1}, cell * 0.5f, cell * 0.4f, baffle);
        addSpeaker(m, {cx, my0 + cell * 1.5f, mz1}, cell * 0.5f, cell * 0.26f, baffle);
    }
    addQuad(m, {mx0, my0 + 2 * cell, mz1}, {mx1, my0 + 2 * cell, mz1}, {mx1, my1, mz1}, {mx0, my1, mz1},
            sub(baffle, 0, 0, 1, 0.1f));
    // A light bar on top with two lamps.
    float ty0 = my1, ty1 = my1 + 0.08f;
    frontBox(m, {x0 + 0.06f, ty0, z0 + 0.1f}, {x1 - 0.06f, ty1, z1 - 0.12f}, sub(baffle, 0, 0.9f, 1, 1), body,
             ALL_FACES & ~NEG_Y);
    for (float dx : {-0.17f, 0.17f}) {
        addLathe(m, {xc + dx, ty1, (z0 + z1) * 0.5f},
                 {{0.05f, 0.0f}, {0.06f, 0.05f}, {0.065f, 0.18f}, {0.0f, 0.18f}}, 16,
                 sub(layout::SPEAKER_CONE, 0.35f, 0.35f, 0.65f, 0.65f));
    }
    return m;
}

// M3: a speaker cabinet on a tripod stand.
Mesh tripodSpeaker() {
    Mesh m;
    float xc = 3.32f, zc = 1.9f;
    float x0 = xc - 0.24f, x1 = xc + 0.24f, y0 = 0.93f, y1 = 1.63f, z0 = zc - 0.17f, z1 = zc + 0.17f;
    UvRect body = layout::SPEAKER_BODY, baffle = layout::SPEAKER_BAFFLE;
    frontBox(m, {x0, y0, z0}, {x1, y1, z1 - 0.001f}, body, body, ALL_FACES & ~POS_Z);
    float half = (x1 - x0) * 0.5f;
    addSpeaker(m, {xc, y0 + half, z1}, half, half * 0.8f, baffle);
    float rest = (y1 - y0) - 2 * half;
    addSpeaker(m, {xc, y1 - rest * 0.5f, z1}, rest * 0.5f, rest * 0.3f, baffle);
    addQuad(m, {x0, y1 - rest, z1}, {xc - rest * 0.5f, y1 - rest, z1}, {xc - rest * 0.5f, y1, z1}, {x0, y1, z1},
            sub(baffle, 0, 0, 0.3f, 0.2f));
    addQuad(m, {xc + rest * 0.5f, y1 - rest, z1}, {x1, y1 - rest, z1}, {x1, y1, z1}, {xc + rest * 0.5f, y1, z1},
            sub(baffle, 0.7f, 0, 1, 0.2f));
    // Pole and tripod.
    UvRect metal = sub(body, 0, 0.9f, 1, 1);
    addLathe(m, {xc, 0.42f, zc}, {{0.022f, 0.0f}, {0.022f, 0.3f}, {0.016f, 0.32f}, {0.016f, 0.51f}}, 10, metal);
    addLathe(m, {xc, 0.40f, zc}, {{0.0f, 0.0f}, {0.035f, 0.005f}, {0.035f, 0.045f}, {0.0f, 0.05f}}, 10, metal);
    const V3 feet[3] = {{2.95f, 0.03f, 1.95f}, {3.69f, 0.03f, 2.09f}, {3.34f, 0.03f, 1.70f}};
    for (const V3& f : feet) {
        V3 top{xc, 0.42f, zc};
        addTube(m, {top, top + (f - top) * 0.5f, f}, 0.012f, 6);
        addBox(m, f - V3{0.02f, 0.02f, 0.02f}, f + V3{0.02f, -0.015f, 0.02f}, metal, ALL_FACES & ~NEG_Y);
    }
    return m;
}

// M4: a server rack with a door frame and eight units of blinking lights.
Mesh serverRack() {
    Mesh m;
    float x0 = 1.70f, x1 = 2.48f, y0 = 0.02f, y1 = 1.75f, z0 = -1.65f, z1 = -1.16f;
    UvRect side = layout::RACK_SIDE, front = layout::RACK_FRONT;
    UvRect post = sub(side, 0, 0.95f, 1, 1);
    frontBox(m, {x0, y0, z0}, {x1, y1, z1 - 0.03f}, side, side, ALL_FACES & ~NEG_Y & ~POS_Z);
    // Frame posts and rails stand proud of the units.
    float p = 0.05f;
    addBox(m, {x0, y0, z1 - 0.03f}, {x0 + p, y1, z1}, post, ALL_FACES & ~NEG_Y & ~NEG_Z);
    addBox(m, {x1 - p, y0, z1 - 0.03f}, {x1, y1, z1}, post, ALL_FACES & ~NEG_Y & ~NEG_Z);
    addBox(m, {x0 + p, y1 - 0.08f, z1 - 0.03f}, {x1 - p, y1, z1}, sub(front, 0, 0, 1, 0.04f), ALL_FACES & ~NEG_Z & ~POS_X & ~NEG_X);
    addBox(m, {x0 + p, y0, z1 - 0.03f}, {x1 - p, y0 + 0.08f, z1}, sub(front, 0, 0.96f, 1, 1), ALL_FACES & ~NEG_Z & ~POS_X & ~NEG_X & ~NEG_Y);
    // Units: the front region is cut into eight horizontal bands, top down.
    float uy0 = y0 + 0.08f, uy1 = y1 - 0.08f;
    for (int i = 0; i < 8; ++i) {
        float a = uy1 - (uy1 - uy0) * (i + 1) / 8 + 0.004f, b = uy1 - (uy1 - uy0) * i / 8 - 0.004f;
        float depthOut = (i % 3 == 1) ? 0.012f : 0.02f;
        UvRect band = sub(front, 0, 0.04f + 0.92f * i / 8, 1, 0.04f + 0.92f * (i + 1) / 8);
        frontBox(m, {x0 + p, a, z1 - 0.05f}, {x1 - p, b, z1 - 0.03f + depthOut}, band, post,
                 POS_Z | POS_Y | NEG_Y);
    }
    // Casters.
    for (float x : {x0 + 0.05f, x1 - 0.09f})
        for (float z : {z0 + 0.04f, z1 - 0.08f})
            addBox(m, {x, -0.02f, z}, {x + 0.04f, y0, z + 0.04f}, post, ALL_FACES & ~NEG_Y);
    return m;
}

// M24: the cable from the back of the computer, over the edge, down into the
// pit, a loop on the pit's floor, and out under the hall towards the viewer.
std::vector<V3> catmullRom(const std::vector<V3>& pts, const std::vector<int>& steps) {
    std::vector<V3> out;
    size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        V3 p0 = pts[i > 0 ? i - 1 : i], p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2 < n ? i + 2 : i + 1];
        int k = steps[i];
        for (int j = 0; j < k; ++j) {
            float t = static_cast<float>(j) / k, t2 = t * t, t3 = t2 * t;
            V3 p = (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                    (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f;
            out.push_back(p);
        }
    }
    out.push_back(pts[n - 1]);
    return out;
}

Mesh cable() {
    Mesh m;
    const std::vector<V3> control = {
        {-0.22f, 0.04f, 1.175f}, {-0.19f, 0.12f, 1.135f}, {-0.12f, 0.17f, 1.12f}, {-0.04f, 0.12f, 1.125f},
        {-0.01f, -0.05f, 1.14f}, {-0.015f, -0.5f, 1.15f}, {-0.03f, -0.88f, 1.14f}, {-0.09f, -0.97f, 1.03f},
        {-0.21f, -0.97f, 0.86f}, {-0.35f, -0.97f, 0.83f}, {-0.39f, -0.97f, 0.97f}, {-0.31f, -0.97f, 1.09f},
        {-0.22f, -0.97f, 1.22f}, {-0.2f, -0.97f, 1.45f}, {-0.2f, -0.97f, 1.8f}, {-0.2f, -0.97f, 2.4f},
        {-0.2f, -0.97f, 3.3f},   {-0.2f, -0.97f, 4.5f}, {-0.2f, -0.97f, 5.87f},
    };
    // Rings are dense where the cable bends and sparse where it runs straight
    // (and out of sight) under the hall.
    const std::vector<int> steps = {18, 18, 18, 20, 16, 16, 16, 18, 18, 18, 18, 16, 8, 4, 3, 3, 3, 3};
    addTube(m, catmullRom(control, steps), 0.02f, 8);
    return m;
}

}  // namespace

std::array<Mesh, 24> buildSetMeshes() {
    std::array<Mesh, 24> meshes;
    meshes[0] = basePlank();
    meshes[1] = speakerStack();
    meshes[2] = tripodSpeaker();
    meshes[3] = serverRack();
    meshes[4] = driveTower();
    meshes[5] = monitor();
    meshes[6] = homeComputer();
    meshes[7] = pit();
    meshes[8] = riser(8);
    meshes[9] = riser(9);
    meshes[10] = lightWell();
    meshes[11] = riser(11);
    meshes[12] = riser(12);
    meshes[13] = hallFloor();
    meshes[14] = framedBoard(-1.46f, -0.47f, -0.01f, 1.28f, 0.3f, -0.52f, -0.47f);
    {
        Mesh board = framedBoard(1.47f, 2.69f, -0.3f, 1.2f, 0.0f, -0.02f, 0.02f);
        rotateX(board, -16.0f);
        meshes[15] = board;
    }
    meshes[16] = trafficCone();
    meshes[17] = drum();
    meshes[18] = banner(18, 0.0f);
    meshes[19] = banner(19, 0.0f);
    meshes[20] = banner(20, 0.0f);
    meshes[21] = banner(21, -14.0f);
    meshes[22] = banner(22, 0.0f);
    meshes[23] = cable();
    for (int i = 0; i < 24; ++i) fitToBox(meshes[i], i == 10 ? layout::LIGHT_WELL_EXTENTS : layout::MESH_BOXES[i]);
    return meshes;
}
