#include "mesh_builder.h"

#include <cfloat>
#include <cmath>

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalize(V3 a) {
    float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : V3{0.0f, 1.0f, 0.0f};
}

namespace {
constexpr float PI = 3.14159265358979f;

void push(Mesh& m, V3 p, V3 n, V2 t) {
    m.positions.insert(m.positions.end(), {p.x, p.y, p.z});
    m.normals.insert(m.normals.end(), {n.x, n.y, n.z});
    // Region arithmetic can land a hair outside 0..1; the show's contract
    // is 0..1 exactly.
    m.texCoords.insert(m.texCoords.end(), {std::fmin(1.0f, std::fmax(0.0f, t.s)), std::fmin(1.0f, std::fmax(0.0f, t.t))});
}

V2 lerpUv(layout::UvRect r, float s, float t) {
    return {r.u0 + (r.u1 - r.u0) * s, r.v0 + (r.v1 - r.v0) * t};
}
}  // namespace

int vertexCount(const Mesh& m) { return static_cast<int>(m.positions.size() / 3); }

void addTriangle(Mesh& m, const V3 p[3], const V3 n[3], const V2 t[3]) {
    for (int i = 0; i < 3; ++i) push(m, p[i], n[i], t[i]);
}

void addQuad(Mesh& m, V3 a, V3 b, V3 c, V3 d, layout::UvRect uv) {
    V3 n = normalize(cross(b - a, c - a));
    V2 ta{uv.u0, uv.v1}, tb{uv.u1, uv.v1}, tc{uv.u1, uv.v0}, td{uv.u0, uv.v0};
    push(m, a, n, ta); push(m, b, n, tb); push(m, c, n, tc);
    push(m, a, n, ta); push(m, c, n, tc); push(m, d, n, td);
}

void addBox(Mesh& m, V3 lo, V3 hi, const layout::UvRect uv[6], int faces) {
    float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    // Each face listed counter-clockwise from outside, starting at the corner
    // that is lower left when the face is looked at upright.
    if (faces & POS_X) addQuad(m, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, uv[0]);
    if (faces & NEG_X) addQuad(m, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, uv[1]);
    if (faces & POS_Y) addQuad(m, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, uv[2]);
    if (faces & NEG_Y) addQuad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, uv[3]);
    if (faces & POS_Z) addQuad(m, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, uv[4]);
    if (faces & NEG_Z) addQuad(m, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, uv[5]);
}

void addBox(Mesh& m, V3 lo, V3 hi, layout::UvRect uv, int faces) {
    const layout::UvRect all[6] = {uv, uv, uv, uv, uv, uv};
    addBox(m, lo, hi, all, faces);
}

void addLathe(Mesh& m, V3 centre, const std::vector<V2>& profile, int segments, layout::UvRect uv) {
    // Profile normals from the neighbouring profile points (smooth shading).
    size_t n = profile.size();
    std::vector<V2> pn(n);
    for (size_t i = 0; i < n; ++i) {
        V2 a = profile[i > 0 ? i - 1 : i], b = profile[i + 1 < n ? i + 1 : i];
        float dr = b.s - a.s, dh = b.t - a.t;
        float l = std::sqrt(dr * dr + dh * dh);
        pn[i] = {dh / l, -dr / l};  // outward: rotate the tangent clockwise
    }
    for (int k = 0; k < segments; ++k) {
        float a0 = 2.0f * PI * k / segments, a1 = 2.0f * PI * (k + 1) / segments;
        for (size_t i = 0; i + 1 < n; ++i) {
            auto pt = [&](size_t j, float a) {
                return V3{centre.x + profile[j].s * std::sin(a), centre.y + profile[j].t,
                          centre.z + profile[j].s * std::cos(a)};
            };
            auto nm = [&](size_t j, float a) {
                return normalize(V3{pn[j].s * std::sin(a), pn[j].t, pn[j].s * std::cos(a)});
            };
            auto tc = [&](size_t j, int kk) {
                return lerpUv(uv, static_cast<float>(kk) / segments, 1.0f - static_cast<float>(j) / (n - 1));
            };
            // Going around with increasing angle runs from +z towards +x, so
            // (bottom k, bottom k+1, top k+1) is counter-clockwise outside.
            V3 p00 = pt(i, a0), p01 = pt(i, a1), p11 = pt(i + 1, a1), p10 = pt(i + 1, a0);
            V3 n00 = nm(i, a0), n01 = nm(i, a1), n11 = nm(i + 1, a1), n10 = nm(i + 1, a0);
            V2 t00 = tc(i, k), t01 = tc(i, k + 1), t11 = tc(i + 1, k + 1), t10 = tc(i + 1, k);
            if (profile[i].s > 1e-6f) {
                const V3 p[3] = {p00, p01, p11}, nn[3] = {n00, n01, n11};
                const V2 t[3] = {t00, t01, t11};
                addTriangle(m, p, nn, t);
            }
            if (profile[i + 1].s > 1e-6f) {
                const V3 p[3] = {p00, p11, p10}, nn[3] = {n00, n11, n10};
                const V2 t[3] = {t00, t11, t10};
                addTriangle(m, p, nn, t);
            }
        }
    }
}

void addDisc(Mesh& m, V3 centre, float radius, V3 normal, int segments, layout::UvRect uv) {
    // Two axes in the disc's plane with u × v = normal.
    V3 u = std::fabs(normal.y) > 0.5f ? V3{1, 0, 0} : V3{normal.z > 0 ? 1.0f : -1.0f, 0, 0};
    if (std::fabs(normal.y) > 0.5f && normal.y < 0) u = {-1, 0, 0};
    V3 v = cross(normal, u);
    float cu = (uv.u0 + uv.u1) * 0.5f, cv = (uv.v0 + uv.v1) * 0.5f;
    float ru = (uv.u1 - uv.u0) * 0.5f, rv = (uv.v1 - uv.v0) * 0.5f;
    for (int k = 0; k < segments; ++k) {
        float a0 = 2.0f * PI * k / segments, a1 = 2.0f * PI * (k + 1) / segments;
        V3 p1 = centre + u * (radius * std::cos(a0)) + v * (radius * std::sin(a0));
        V3 p2 = centre + u * (radius * std::cos(a1)) + v * (radius * std::sin(a1));
        const V3 p[3] = {centre, p1, p2}, n[3] = {normal, normal, normal};
        const V2 t[3] = {{cu, cv},
                         {cu + ru * std::cos(a0), cv - rv * std::sin(a0)},
                         {cu + ru * std::cos(a1), cv - rv * std::sin(a1)}};
        addTriangle(m, p, n, t);
    }
}

void addCone(Mesh& m, V3 centre, float outer, float inner, float depth, int segments, layout::UvRect uv) {
    float cu = (uv.u0 + uv.u1) * 0.5f, cv = (uv.v0 + uv.v1) * 0.5f;
    float ru = (uv.u1 - uv.u0) * 0.5f, rv = (uv.v1 - uv.v0) * 0.5f;
    float slope = depth / (outer - inner);
    float f = inner / outer;
    for (int k = 0; k < segments; ++k) {
        float a0 = 2.0f * PI * k / segments, a1 = 2.0f * PI * (k + 1) / segments;
        auto at = [&](float r, float a, float z) {
            return centre + V3{r * std::cos(a), r * std::sin(a), z};
        };
        // The membrane faces +z and leans inwards: its normal tips towards
        // the axis as it sinks.
        auto nm = [&](float a) { return normalize(V3{-slope * std::cos(a), -slope * std::sin(a), 1.0f}); };
        auto tc = [&](float r, float a) { return V2{cu + ru * r * std::cos(a), cv - rv * r * std::sin(a)}; };
        V3 o0 = at(outer, a0, 0), o1 = at(outer, a1, 0), i0 = at(inner, a0, -depth), i1 = at(inner, a1, -depth);
        V3 n0 = nm(a0), n1 = nm(a1);
        {
            const V3 p[3] = {o0, o1, i1}, n[3] = {n0, n1, n1};
            const V2 t[3] = {tc(1, a0), tc(1, a1), tc(f, a1)};
            addTriangle(m, p, n, t);
        }
        {
            const V3 p[3] = {o0, i1, i0}, n[3] = {n0, n1, n0};
            const V2 t[3] = {tc(1, a0), tc(f, a1), tc(f, a0)};
            addTriangle(m, p, n, t);
        }
    }
    addDisc(m, centre + V3{0, 0, -depth}, inner, {0, 0, 1}, segments,
            {cu - ru * f, cv - rv * f, cu + ru * f, cv + rv * f});
}

void addTube(Mesh& m, const std::vector<V3>& path, float radius, int sides) {
    size_t n = path.size();
    // Parallel-transported frame, so the tube does not twist.
    V3 t0 = normalize(path[1] - path[0]);
    V3 ref = std::fabs(t0.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
    V3 a = normalize(cross(ref, t0));
    std::vector<V3> rings;
    std::vector<V3> ringNormals;
    std::vector<float> along(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        V3 t = normalize(path[i + 1 < n ? i + 1 : i] - path[i > 0 ? i - 1 : i]);
        a = normalize(a - t * dot(a, t));
        V3 b = cross(t, a);
        if (i > 0) along[i] = along[i - 1] + length(path[i] - path[i - 1]);
        for (int k = 0; k <= sides; ++k) {
            float ang = 2.0f * PI * k / sides;
            V3 dir = a * std::cos(ang) + b * std::sin(ang);
            rings.push_back(path[i] + dir * radius);
            ringNormals.push_back(dir);
        }
    }
    float total = along[n - 1];
    for (size_t i = 0; i + 1 < n; ++i) {
        for (int k = 0; k < sides; ++k) {
            size_t r0 = i * (sides + 1), r1 = (i + 1) * (sides + 1);
            float s0 = static_cast<float>(k) / sides, s1 = static_cast<float>(k + 1) / sides;
            float v0 = along[i] / total, v1 = along[i + 1] / total;
            // dir turns from a towards b = t x a, counter-clockwise about the
            // tangent, so (i,k), (i,k+1), (i+1,k+1) is counter-clockwise seen
            // from outside.
            V3 p00 = rings[r0 + k], p01 = rings[r0 + k + 1], p10 = rings[r1 + k], p11 = rings[r1 + k + 1];
            V3 n00 = ringNormals[r0 + k], n01 = ringNormals[r0 + k + 1], n10 = ringNormals[r1 + k],
               n11 = ringNormals[r1 + k + 1];
            const V3 pa[3] = {p00, p01, p11}, na[3] = {n00, n01, n11};
            const V2 ta[3] = {{s0, v0}, {s1, v0}, {s1, v1}};
            addTriangle(m, pa, na, ta);
            const V3 pb[3] = {p00, p11, p10}, nb[3] = {n00, n11, n10};
            const V2 tb[3] = {{s0, v0}, {s1, v1}, {s0, v1}};
            addTriangle(m, pb, nb, tb);
        }
    }
}

void fitToBox(Mesh& m, const layout::Box& box) {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    size_t n = m.positions.size() / 3;
    for (size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], m.positions[i * 3 + a]);
            hi[a] = std::fmax(hi[a], m.positions[i * 3 + a]);
        }
    float scale[3];
    for (int a = 0; a < 3; ++a) {
        float have = hi[a] - lo[a], want = box.hi[a] - box.lo[a];
        scale[a] = have > 1e-9f ? want / have : 1.0f;
    }
    for (size_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            float& p = m.positions[i * 3 + a];
            p = (hi[a] - lo[a] > 1e-9f) ? box.lo[a] + (p - lo[a]) * scale[a] : box.lo[a];
            // Pin the extremes to the box exactly despite rounding.
            if (p < box.lo[a]) p = box.lo[a];
            if (p > box.hi[a]) p = box.hi[a];
        }
        V3 nn{m.normals[i * 3] / scale[0], m.normals[i * 3 + 1] / scale[1], m.normals[i * 3 + 2] / scale[2]};
        nn = normalize(nn);
        m.normals[i * 3] = nn.x;
        m.normals[i * 3 + 1] = nn.y;
        m.normals[i * 3 + 2] = nn.z;
    }
}

void rotateX(Mesh& m, float degrees) {
    float r = degrees * PI / 180.0f, c = std::cos(r), s = std::sin(r);
    auto turn = [&](std::vector<float>& v) {
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            float y = v[i + 1], z = v[i + 2];
            v[i + 1] = y * c - z * s;
            v[i + 2] = y * s + z * c;
        }
    };
    turn(m.positions);
    turn(m.normals);
}
