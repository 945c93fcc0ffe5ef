// Writes every image the show loads, decoded, for the start-up benchmark's
// floor program to embed: the 72 embedded images and the 12 text pages, in
// id order, each as its width and height (32-bit, little-endian) and then
// its premultiplied BGRA rows. An image that does not decode is written as
// width and height 0. Then the value of each of the show's tracks at row 0,
// as 32-bit floats in the order of SHOW_TRACKS, read from the track files as
// the show reads them (a missing file gives 0), so that the floor draws the
// picture the show presents first.
//
// usage: decode_set OUT.bin RES_DIR   (run in the folder that holds res/)
#include "asset_set.h"
#include "png_decode.h"
#include "track_table.h"
#include "tracks.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

void writeImage(std::ofstream& out, const unsigned char* bytes, size_t length)
{
    DecodedImage image = {};
    std::string why;
    uint32_t size[2] = {0, 0};
    bool ok = decodePng(bytes, length, &image, why);
    if (ok) {
        size[0] = uint32_t(image.width);
        size[1] = uint32_t(image.height);
    }
    out.write(reinterpret_cast<const char*>(size), sizeof size);
    if (ok)
        out.write(reinterpret_cast<const char*>(image.pixels), std::streamsize(size_t(size[0]) * size[1] * 4));
    freeDecodedImage(&image);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_set OUT.bin RES_DIR\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        EmbeddedBlob blob = textureBlob(id);
        writeImage(out, blob.bytes, blob.length);
    }
    for (TextureId id = LAST_EMBEDDED_TEXTURE + 1; id <= LAST_TEXT_PAGE; ++id) {
        std::string path = std::string(argv[2]) + "/textpage" + std::to_string(id - LAST_EMBEDDED_TEXTURE) + ".png";
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeImage(out, png.data(), png.size());
    }
    std::unique_ptr<TrackSet> set(createTrackSet(SHOW_TRACK_BASE));
    for (const TrackRow& row : SHOW_TRACKS) {
        float value = set ? trackValue(getTrack(set.get(), row.name), 0.0) : 0.0f;
        out.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "decode_set: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}
