// Contact sheets of the generated set, for looking at it at a glance:
//   contact_textures.png  every embedded image with its id (transparent ones on
//                         a checkerboard)
//   contact_meshes.png    the 24 meshes, each from three angles, textured as
//                         the show textures them (colour scheme 2)
//   contact_scene.png     the whole set from the show's camera origin in each
//                         of the five colour schemes, with the scroll path
// A small software rasteriser of our own draws the meshes: perspective,
// depth buffer, back faces culled, textures sampled bilinearly.
// usage: contact_sheets CONTENTDIR FONT.ttf OUTDIR
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_io.h"
#include "set_layout.h"
#include "texture_ids.h"
#include "textures/paint.h"
#include "output_files.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

struct MeshView {
    int count = 0;
    const float* pos = nullptr;
    const float* nrm = nullptr;
    const float* uv = nullptr;
};

struct Vec {
    float x, y, z;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec crossv(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dotv(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unitv(Vec a) {
    float l = std::sqrt(dotv(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// A camera: eye, looking at `at`, vertical field of view in degrees.
struct Camera {
    Vec eye, at;
    float fovDeg;
};

struct Target {
    int x0, y0, w, h;  // viewport within the canvas
    Canvas* canvas;
    std::vector<float> depth;
};

void drawMesh(Target& t, const Camera& cam, const MeshView& m, const Image& tex) {
    Vec f = unitv(sub(cam.at, cam.eye));
    Vec r = unitv(crossv(f, {0, 1, 0}));
    Vec u = crossv(r, f);
    float focal = 1.0f / std::tan(cam.fovDeg * 3.14159265f / 360.0f);
    float aspect = static_cast<float>(t.w) / t.h;
    struct P {
        float sx, sy, w;  // screen position and 1/z
        float s, tt;
    };
    auto project = [&](int i, P& p) {
        Vec v{m.pos[i * 3] - cam.eye.x, m.pos[i * 3 + 1] - cam.eye.y, m.pos[i * 3 + 2] - cam.eye.z};
        float z = dotv(v, f);
        if (z < 0.05f) return false;
        float x = dotv(v, r) * focal / (z * aspect), y = dotv(v, u) * focal / z;
        p = {(x * 0.5f + 0.5f) * t.w, (0.5f - y * 0.5f) * t.h, 1.0f / z, m.uv[i * 2], m.uv[i * 2 + 1]};
        return true;
    };
    for (int i = 0; i + 2 < m.count; i += 3) {
        P a, b, c;
        if (!project(i, a) || !project(i + 1, b) || !project(i + 2, c)) continue;
        // Counter-clockwise on screen (y down) means a negative signed area.
        float area = (b.sx - a.sx) * (c.sy - a.sy) - (b.sy - a.sy) * (c.sx - a.sx);
        if (area >= 0) continue;
        int minx = std::max(0, static_cast<int>(std::floor(std::min({a.sx, b.sx, c.sx}))));
        int maxx = std::min(t.w - 1, static_cast<int>(std::ceil(std::max({a.sx, b.sx, c.sx}))));
        int miny = std::max(0, static_cast<int>(std::floor(std::min({a.sy, b.sy, c.sy}))));
        int maxy = std::min(t.h - 1, static_cast<int>(std::ceil(std::max({a.sy, b.sy, c.sy}))));
        for (int y = miny; y <= maxy; ++y)
            for (int x = minx; x <= maxx; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float w0 = ((b.sx - px) * (c.sy - py) - (b.sy - py) * (c.sx - px)) / area;
                float w1 = ((c.sx - px) * (a.sy - py) - (c.sy - py) * (a.sx - px)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                float iw = w0 * a.w + w1 * b.w + w2 * c.w;
                float& d = t.depth[static_cast<size_t>(y) * t.w + x];
                if (iw <= d) continue;
                d = iw;
                float s = (w0 * a.s * a.w + w1 * b.s * b.w + w2 * c.s * c.w) / iw;
                float tt = (w0 * a.tt * a.w + w1 * b.tt * b.w + w2 * c.tt * c.w) / iw;
                float fx = std::clamp(s, 0.0f, 1.0f) * tex.w - 0.5f, fy = std::clamp(tt, 0.0f, 1.0f) * tex.h - 0.5f;
                int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                float ax = fx - ix, ay = fy - iy;
                float rgb[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    int sx = std::clamp(ix + (k & 1), 0, tex.w - 1), sy = std::clamp(iy + (k >> 1), 0, tex.h - 1);
                    float wk = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
                    const uint8_t* p = &tex.rgba[(static_cast<size_t>(sy) * tex.w + sx) * 4];
                    for (int ch = 0; ch < 3; ++ch) rgb[ch] += p[ch] * wk / 255.0f;
                }
                t.canvas->blend(t.x0 + x, t.y0 + y, {rgb[0], rgb[1], rgb[2]}, 1.0f);
            }
    }
}

void label(Canvas& c, const std::string& s, float cx, float cy, float cap) {
    drawText(c, s, cx, cy, cap, hex(0xe8e8f0));
}

bool writeSheet(const std::string& path, const Canvas& sheet) {
    std::string why;
    if (writePng(path, {sheet.width, sheet.height, PngKind::RGB, toRgb8(sheet), {}, {}}, PNG_LEVEL_IMAGES, why))
        return true;
    std::fprintf(stderr, "contact_sheets: %s\n", why.c_str());
    return false;
}

bool readAll(const std::string& path, std::vector<char>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    if (argc != 4) {
        std::fprintf(stderr, "usage: contact_sheets CONTENTDIR FONT.ttf OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1], out = argv[3];
    if (!loadFont(argv[2])) return 1;

    std::array<Image, LAST_EMBEDDED_TEXTURE + 1> tex;
    for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        char name[32];
        std::snprintf(name, sizeof name, "/texture_%02d.png", id);
        if (!readPngRgba(dir + name, tex[id].w, tex[id].h, tex[id].rgba)) {
            std::fprintf(stderr, "contact_sheets: cannot read \"%s%s\"\n", dir.c_str(), name);
            return 1;
        }
    }

    // Textures: 12 columns of 6, each image fitted into a 150-pixel square.
    {
        const int cell = 160, cols = 12, rows = 6, th = 150;
        Canvas sheet(cols * cell, rows * (cell + 24) + 60, hex(0x14141a));
        std::string title = "CHROMATIDE  -  EMBEDDED IMAGES " + std::to_string(FIRST_EMBEDDED_TEXTURE) + ".." +
                            std::to_string(LAST_EMBEDDED_TEXTURE);
        label(sheet, title, sheet.width * 0.5f, 30, 18);
        for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
            int cx = ((id - 1) % cols) * cell + 5, cy = ((id - 1) / cols) * (cell + 24) + 60;
            const Image& im = tex[id];
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < th; ++x) {
                    // Box-average the source pixels under this thumbnail pixel.
                    int sx0 = x * im.w / th, sx1 = std::max(sx0 + 1, (x + 1) * im.w / th);
                    int sy0 = y * im.h / th, sy1 = std::max(sy0 + 1, (y + 1) * im.h / th);
                    float acc[4] = {0, 0, 0, 0};
                    int n = 0;
                    for (int sy = sy0; sy < sy1; ++sy)
                        for (int sx = sx0; sx < sx1; ++sx, ++n)
                            for (int k = 0; k < 4; ++k) acc[k] += im.rgba[(static_cast<size_t>(sy) * im.w + sx) * 4 + k];
                    bool check = ((x / 10) + (y / 10)) % 2;
                    Rgb under = check ? hex(0x505058) : hex(0x303036);
                    sheet.blend(cx + x, cy + y, under, 1.0f);
                    sheet.blend(cx + x, cy + y, {acc[0] / n / 255, acc[1] / n / 255, acc[2] / n / 255}, acc[3] / n / 255);
                }
            label(sheet, std::to_string(id) + "  " + std::to_string(im.w), cx + th * 0.5f, cy + th + 12, 9);
        }
        if (!writeSheet(out + "/contact_textures.png", sheet)) return 1;
    }

    // Meshes.
    std::vector<char> blob;
    if (!readAll(dir + "/meshes.bin", blob)) {
        std::fprintf(stderr, "contact_sheets: cannot read \"%s/meshes.bin\"\n", dir.c_str());
        return 1;
    }
    std::ifstream table(dir + "/mesh_table.inc");
    std::array<MeshView, 25> meshes;
    {
        std::string line;
        int m = 1;
        while (std::getline(table, line) && m <= 24) {
            long n, p, q, r;
            if (std::sscanf(line.c_str(), "MESH(%ld, %ld, %ld, %ld)", &n, &p, &q, &r) != 4) continue;
            const float* f = reinterpret_cast<const float*>(blob.data());
            meshes[m++] = {static_cast<int>(n), f + p, f + q, f + r};
        }
        if (m != 25) {
            std::fprintf(stderr, "contact_sheets: \"%s/mesh_table.inc\" has %d meshes\n", dir.c_str(), m - 1);
            return 1;
        }
    }
    {
        const int view = 210, cols = 9, rows = 8;
        Canvas sheet(cols * view, rows * (view + 22) + 60, hex(0x101014));
        label(sheet, "CHROMATIDE  -  MESHES M1..M24, SCHEME 2", sheet.width * 0.5f, 30, 18);
        for (int m = 1; m <= 24; ++m) {
            // The cable runs on far under the hall; frame the part in sight.
            const layout::Box cableInSight = {{-0.41f, -0.99f, 0.8f}, {0.01f, 0.19f, 1.5f}};
            const layout::Box& b = m == 24 ? cableInSight : layout::MESH_BOXES[m - 1];
            Vec c{(b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2, (b.lo[2] + b.hi[2]) / 2};
            float rad = 0.5f * std::sqrt(std::pow(b.hi[0] - b.lo[0], 2.0f) + std::pow(b.hi[1] - b.lo[1], 2.0f) +
                                         std::pow(b.hi[2] - b.lo[2], 2.0f));
            // Front, front-left from above, and from high up; the pit from above.
            const Vec dirs[3] = {{0.15f, 0.25f, 1.0f}, {-0.9f, 0.6f, 0.7f}, {0.5f, 1.6f, 0.6f}};
            for (int v = 0; v < 3; ++v) {
                Vec d = unitv(dirs[v]);
                float dist = rad / std::sin(20.0f * 3.14159265f / 180.0f) * 1.05f;
                Camera cam{{c.x + d.x * dist, c.y + d.y * dist, c.z + d.z * dist}, c, 40.0f};
                int col = ((m - 1) % 3) * 3 + v, row = (m - 1) / 3;
                Target t{col * view, row * (view + 22) + 60, view - 4, view - 4, &sheet,
                         std::vector<float>(static_cast<size_t>(view) * view, 0.0f)};
                for (int y = 0; y < t.h; ++y)
                    for (int x = 0; x < t.w; ++x) sheet.blend(t.x0 + x, t.y0 + y, hex(0x24242c), 1.0f);
                drawMesh(t, cam, meshes[m], tex[meshTexture(m, 2)]);
            }
            int col = ((m - 1) % 3) * 3 + 1, row = (m - 1) / 3;
            label(sheet, "M" + std::to_string(m) + "  " + std::to_string(meshes[m].count) + " VERTICES",
                  col * view + view * 0.5f, row * (view + 22) + 60 + view + 6, 10);
        }
        if (!writeSheet(out + "/contact_meshes.png", sheet)) return 1;
    }

    // The whole set from near the show's camera origin, in each scheme.
    std::vector<char> pathBlob;
    if (!readAll(dir + "/scroll_path.bin", pathBlob)) return 1;
    const float* path = reinterpret_cast<const float*>(pathBlob.data());
    int pathPoints = static_cast<int>(pathBlob.size() / 12);
    {
        const int w = 960, h = 540;
        Canvas sheet(w * 2, h * 3, hex(0x000000));
        for (int s = 0; s < 6; ++s) {
            int scheme = s < 5 ? s : 2;
            Camera cam = s < 5 ? Camera{{0.0f, 1.2f, 5.5f}, {0.0f, 0.3f, 0.0f}, 45.0f}
                               : Camera{{2.8f, 2.2f, 3.2f}, {-0.3f, 0.4f, 0.2f}, 45.0f};
            Target t{(s % 2) * w, (s / 2) * h, w, h, &sheet, std::vector<float>(static_cast<size_t>(w) * h, 0.0f)};
            for (int m = 1; m <= 24; ++m) drawMesh(t, cam, meshes[m], tex[meshTexture(m, scheme)]);
            // The scroll path as a dotted line, one dot per character slot.
            Vec f = unitv(sub(cam.at, cam.eye)), r = unitv(crossv(f, {0, 1, 0})), u = crossv(r, f);
            float focal = 1.0f / std::tan(cam.fovDeg * 3.14159265f / 360.0f);
            for (int i = 1; i < pathPoints; i += 20) {
                Vec v{path[i * 3] - cam.eye.x, path[i * 3 + 1] - cam.eye.y, path[i * 3 + 2] - cam.eye.z};
                float z = dotv(v, f);
                if (z < 0.1f) continue;
                float x = (dotv(v, r) * focal / (z * w / h) * 0.5f + 0.5f) * w;
                float y = (0.5f - dotv(v, u) * focal / z * 0.5f) * h;
                int ix = static_cast<int>(x), iy = static_cast<int>(y);
                if (ix < 1 || iy < 1 || ix >= w - 1 || iy >= h - 1) continue;
                if (t.depth[static_cast<size_t>(iy) * w + ix] > 1.0f / z) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) sheet.blend(t.x0 + ix + dx, t.y0 + iy + dy, {1, 1, 1}, 0.8f);
            }
            label(sheet, s < 5 ? "SCHEME " + std::to_string(s) : std::string("SCHEME 2, FROM THE RIGHT"),
                  t.x0 + 110, t.y0 + 20, 12);
        }
        if (!writeSheet(out + "/contact_scene.png", sheet)) return 1;
    }
    return 0;
}
