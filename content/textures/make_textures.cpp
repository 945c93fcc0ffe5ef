// Paints the embedded images into a directory as texture_01.png, ... (ids
// FIRST_EMBEDDED_TEXTURE .. LAST_EMBEDDED_TEXTURE, two digits at least),
// lettering them with our own font.
// usage: make_textures FONT.ttf OUTDIR [ID...]   (no ids: all of them)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "texture_ids.h"
#include "textures.h"
#include "output_files.h"

int main(int argc, char** argv) {
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_textures FONT.ttf OUTDIR [ID...]\n");
        return 2;
    }
    std::vector<int> ids;
    for (int i = 3; i < argc; ++i) {
        int id = std::atoi(argv[i]);
        if (id < FIRST_EMBEDDED_TEXTURE || id > LAST_EMBEDDED_TEXTURE) {
            std::fprintf(stderr, "make_textures: no image \"%s\"\n", argv[i]);
            return 2;
        }
        ids.push_back(id);
    }
    if (ids.empty())
        for (int id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) ids.push_back(id);
    if (!loadFont(argv[1])) return 1;
    for (int id : ids) {
        TextureFormat format = textureFormat(id);
        Canvas c = paintTexture(id);
        char name[32];
        std::snprintf(name, sizeof name, "/texture_%02d.png", id);
        std::string path = std::string(argv[2]) + name;
        PngPicture picture{c.width, c.height, format.kind, {}, {}, {}};
        if (format.kind == PngKind::RGB) {
            picture.pixels = toRgb8(c);
        } else if (format.kind == PngKind::RGBA) {
            picture.pixels = toRgba8(c);
        } else {
            // White on black with soft edges into the clear: entries 0..127
            // are black at rising opacity, 128..255 opaque greys.
            for (int i = 0; i < 128; ++i) {
                picture.palette.insert(picture.palette.end(), {0, 0, 0});
                picture.alphas.push_back(uint8_t(std::lround(i * 255.0 / 127.0)));
            }
            for (int i = 0; i < 128; ++i) {
                uint8_t grey = uint8_t(std::lround(i * 255.0 / 127.0));
                picture.palette.insert(picture.palette.end(), {grey, grey, grey});
            }
            for (size_t i = 0; i < c.px.size(); i += 4) {
                float grey = clamp01(c.px[i]), alpha = clamp01(c.px[i + 3]);
                picture.pixels.push_back(alpha < 0.996f ? uint8_t(std::lround(alpha * 127.0f))
                                                        : uint8_t(128 + std::lround(grey * 127.0f)));
            }
        }
        std::string why;
        if (!writePng(path, picture, PNG_LEVEL_IMAGES, why)) {
            std::fprintf(stderr, "make_textures: %s\n", why.c_str());
            return 1;
        }
    }
    return 0;
}
