// Paints the 72 embedded images into a directory as texture_01.png ..
// texture_72.png, lettering them with our own font.
// usage: make_textures FONT.ttf OUTDIR [ID...]   (no ids: all of them)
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
            // A grey ramp palette: the index is the grey level.
            std::vector<uint8_t> palette, index;
            for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
            for (uint8_t v : toRgb8(c)) index.push_back(v);
            std::vector<uint8_t> grey;
            for (size_t i = 0; i < index.size(); i += 3) grey.push_back(index[i]);
            ok = writePng(path, c.width, c.height, format.kind, grey, palette);
        }
        if (!ok) return 1;
    }
    return 0;
}
