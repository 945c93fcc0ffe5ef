#include "scroll.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

constexpr int POINTS = 3457;
constexpr float STEP = 0.004f;
constexpr double TARGET_LENGTH = (POINTS - 1) * static_cast<double>(STEP);
constexpr double LO[3] = {-1.76, -0.98, -0.88};
constexpr double HI[3] = {0.40, 2.54, 4.76};

struct D3 {
    double x, y, z;
};
D3 add(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 mul(D3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double len(D3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
D3 unit(D3 a) { return mul(a, 1.0 / len(a)); }
D3 crossD(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double& axis(D3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

// The route, through points of the set: the first is the pit's floor beside
// the cable, the last is above and behind the viewer.
const D3 ROUTE[] = {
    {-0.32, -0.98, 1.01}, {-0.31, -0.55, 0.98}, {-0.22, 0.12, 0.86}, {0.12, 0.5, 0.32},
    {0.36, 0.72, -0.42}, {0.02, 0.92, -0.84}, {-0.86, 1.02, -0.72}, {-1.62, 1.2, -0.02},
    {-1.28, 1.48, 0.98}, {-0.5, 1.72, 1.78}, {-0.62, 1.94, 2.82}, {-1.22, 2.2, 3.72},
    {-1.3, 2.38, 4.4}, {-1.36, 2.46, 4.7}, {-1.535, 2.505, 4.757}, {-1.69, 2.53, 4.68},
};
const D3 START = ROUTE[0];
const D3 END = ROUTE[sizeof(ROUTE) / sizeof(ROUTE[0]) - 1];
constexpr int ROUTE_POINTS = sizeof(ROUTE) / sizeof(ROUTE[0]);
constexpr int DENSE = 200;  // samples per route segment

std::vector<D3> denseRoute() {
    std::vector<D3> out;
    for (int i = 0; i + 1 < ROUTE_POINTS; ++i) {
        D3 p0 = ROUTE[i > 0 ? i - 1 : i], p1 = ROUTE[i], p2 = ROUTE[i + 1],
           p3 = ROUTE[i + 2 < ROUTE_POINTS ? i + 2 : i + 1];
        for (int j = 0; j < DENSE; ++j) {
            double t = static_cast<double>(j) / DENSE, t2 = t * t, t3 = t2 * t;
            D3 a = mul(p1, 2.0), b = mul(sub(p2, p0), t);
            D3 c = mul(add(sub(mul(p0, 2.0), mul(p1, 5.0)), sub(mul(p2, 4.0), p3)), t2);
            D3 d = mul(add(sub(mul(p1, 3.0), p0), sub(p3, mul(p2, 3.0))), t3);
            out.push_back(mul(add(add(a, b), add(c, d)), 0.5));
        }
    }
    out.push_back(ROUTE[ROUTE_POINTS - 1]);
    return out;
}

// Fritsch-Carlson monotone cubic through knots sorted by x, at x.
double monotoneCubic(const std::vector<std::pair<double, double>>& k, double x) {
    size_t n = k.size();
    std::vector<double> d(n - 1), m(n);
    for (size_t i = 0; i + 1 < n; ++i) d[i] = (k[i + 1].second - k[i].second) / (k[i + 1].first - k[i].first);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0.0 : 2.0 / (1.0 / d[i - 1] + 1.0 / d[i]);
    size_t i = 0;
    while (i + 2 < n && x > k[i + 1].first) ++i;
    double h = k[i + 1].first - k[i].first, t = (x - k[i].first) / h, t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * k[i].second + (t3 - 2 * t2 + t) * h * m[i] +
           (-2 * t3 + 3 * t2) * k[i + 1].second + (t3 - t2) * h * m[i + 1];
}

// The route with a corkscrew of radius `amp` wound round it, fading in and
// out so the ends stay put; then stretched per axis onto the extents.
std::vector<D3> woundRoute(const std::vector<D3>& base, double amp) {
    size_t n = base.size();
    std::vector<D3> out(n);
    D3 ref{0, 1, 0};
    D3 a = unit(crossD(ref, sub(base[1], base[0])));
    for (size_t i = 0; i < n; ++i) {
        D3 t = unit(sub(base[i + 1 < n ? i + 1 : i], base[i > 0 ? i - 1 : i]));
        a = unit(sub(a, mul(t, a.x * t.x + a.y * t.y + a.z * t.z)));
        D3 b = crossD(t, a);
        double u = static_cast<double>(i) / (n - 1);
        double env = std::pow(std::sin(3.14159265358979 * u), 2.0);
        double ang = 2.0 * 3.14159265358979 * 7.0 * u;
        out[i] = add(base[i], mul(add(mul(a, std::cos(ang)), mul(b, std::sin(ang))), amp * env));
    }
    // Bend each axis onto the extents with a smooth monotone map that also
    // sends the ends exactly where they belong: a monotone cubic through
    // (lowest, LO), (start, START), (end, END), (highest, HI). Being C1 and
    // monotone, it keeps the curve smooth and never folds it.
    for (int k = 0; k < 3; ++k) {
        double lo = DBL_MAX, hi = -DBL_MAX;
        for (D3& p : out) {
            lo = std::fmin(lo, axis(p, k));
            hi = std::fmax(hi, axis(p, k));
        }
        D3 s = out.front(), e = out.back(), S = START, E = END;
        std::vector<std::pair<double, double>> knots = {
            {lo, LO[k]}, {axis(s, k), axis(S, k)}, {axis(e, k), axis(E, k)}, {hi, HI[k]}};
        std::sort(knots.begin(), knots.end());
        std::vector<std::pair<double, double>> uniq;
        for (auto& kn : knots)
            if (uniq.empty() || kn.first - uniq.back().first > 1e-9) uniq.push_back(kn);
        for (D3& p : out) axis(p, k) = monotoneCubic(uniq, axis(p, k));
    }
    return out;
}

double pathLength(const std::vector<D3>& p) {
    double l = 0;
    for (size_t i = 1; i < p.size(); ++i) l += len(sub(p[i], p[i - 1]));
    return l;
}

}  // namespace

std::vector<V3> buildScrollPath() {
    std::vector<D3> base = denseRoute();
    // Wind the corkscrew just tight enough that the path is as long as its
    // points are far apart.
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) * 0.5;
        (pathLength(woundRoute(base, mid)) < TARGET_LENGTH ? lo : hi) = mid;
    }
    std::vector<D3> curve = woundRoute(base, (lo + hi) * 0.5);
    // Even steps along the length.
    std::vector<double> along(curve.size(), 0.0);
    for (size_t i = 1; i < curve.size(); ++i) along[i] = along[i - 1] + len(sub(curve[i], curve[i - 1]));
    double total = along.back();
    std::vector<V3> out;
    size_t j = 0;
    for (int k = 0; k < POINTS; ++k) {
        double want = total * k / (POINTS - 1);
        while (j + 2 < curve.size() && along[j + 1] < want) ++j;
        double f = (want - along[j]) / (along[j + 1] - along[j]);
        D3 p = add(curve[j], mul(sub(curve[j + 1], curve[j]), f));
        out.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
    return out;
}

std::string buildScrollText() {
    const char* opening = "Chromatide calls all coders, pixel artists and musicians to the night shore. Bring your rigs!!";
    const char* greeting[2] = {"Neon greetings roll out from the pit to",
                               "all crews who keep the tide glowing after midnight:"};
    const char* groups[21] = {
        "Quarry Owls", "Mothbyte", "Tin Heron", "Kelpcrab", "Nullgarth", "Ilk", "Rustlamp",
        "Polite Thunder", "Ferrogull", "Orbpickle", "Dunelay", "Marmox", "Paperkite", "Slowvox",
        "Bilgeo", "Glotter", "Mintreak", "Lumenhog", "Wobbler", "Quillfire", "Sodium",
    };
    const char* closing = "See you at the shore! <3";

    struct Item {
        std::string text;
        size_t wantMin, wantMax;
    };
    std::vector<Item> items = {{opening, 94, 94}, {greeting[0], 39, 39}, {greeting[1], 51, 51}};
    for (const char* g : groups) items.push_back({g, 3, 14});
    items.push_back({closing, 24, 24});

    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.text.size() < it.wantMin || it.text.size() > it.wantMax) {
            std::fprintf(stderr, "scroll: item \"%s\" is %zu characters\n", it.text.c_str(), it.text.size());
            return {};
        }
        out += it.text;
        if (i + 1 < items.size()) {
            size_t gap = i == 0 ? 176 : i == 1 ? 119 : i == 2 ? 160 : 145;
            out.append(gap, ' ');
        }
    }
    if (out.size() != 3876) {
        std::fprintf(stderr, "scroll: the text is %zu characters, not 3876\n", out.size());
        return {};
    }
    return out;
}
