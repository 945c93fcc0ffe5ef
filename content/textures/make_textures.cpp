// Paints the 72 embedded images into a directory as texture_01.png ..
// texture_72.png, lettering them with our own font.
// usage: make_textures FONT.ttf OUTDIR [ID...]   (no ids: all of them)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "textures.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_textures FONT.ttf OUTDIR [ID...]\n");
        return 2;
    }
    std::vector<int> ids;
    for (int i = 3; i < argc; ++i) {
        int id = std::atoi(argv[i]);
        if (id < 1 || id > 72) {
            std::fprintf(stderr, "make_textures: no image \"%s\"\n", argv[i]);
            return 2;
        }
        ids.push_back(id);
    }
    if (ids.empty())
        for (int id = 1; id <= 72; ++id) ids.push_back(id);
    if (!loadFont(argv[1])) return 1;
    for (int id : ids) {
        TextureFormat format = textureFormat(id);
        Canvas c = paintTexture(id);
        char name[32];
        std::snprintf(name, sizeof name, "/texture_%02d.png", id);
        std::string path = std::string(argv[2]) + name;
        bool ok;
        if (format.kind == PngKind::RGB) {
            ok = writePng(path, c.width, c.height, format.kind, toRgb8(c));
        } else if (format.kind == PngKind::RGBA) {
            ok = writePng(path, c.width, c.height, format.kind, toRgba8(c));
        } else {
            // White on black with soft edges into the clear: entries 0..127
            // are black at rising opacity, 128..255 opaque greys.
            std::vector<uint8_t> palette, alphas, index;
            for (int i = 0; i < 128; ++i) {
                palette.insert(palette.end(), {0, 0, 0});
                alphas.push_back(uint8_t(std::lround(i * 255.0 / 127.0)));
            }
            for (int i = 0; i < 128; ++i) {
                uint8_t grey = uint8_t(std::lround(i * 255.0 / 127.0));
                palette.insert(palette.end(), {grey, grey, grey});
            }
            for (size_t i = 0; i < c.px.size(); i += 4) {
                float grey = clamp01(c.px[i]), alpha = clamp01(c.px[i + 3]);
                index.push_back(alpha < 0.996f ? uint8_t(std::lround(alpha * 127.0f))
                                               : uint8_t(128 + std::lround(grey * 127.0f)));
            }
            ok = writePng(path, c.width, c.height, format.kind, index, palette, alphas);
        }
        if (!ok) return 1;
    }
    return 0;
}
