#include "png_io.h"

#include "output_files.h"

#include <png.h>

#include <cstdio>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

} // namespace

bool encodePng(int width, int height, PngKind kind, const std::vector<uint8_t>& pixels,
               const std::vector<uint8_t>& palette, const std::vector<uint8_t>& alphas,
               std::vector<uint8_t>& bytes) {
    bytes.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        // libpng reports its own failures by jumping back here.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    int type = kind == PngKind::RGB ? PNG_COLOR_TYPE_RGB : kind == PngKind::RGBA ? PNG_COLOR_TYPE_RGBA
                                                                                : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind == PngKind::PALETTE) {
        std::vector<png_color> entries(palette.size() / 3);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        if (!alphas.empty())
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // Up alone: a little larger than the adaptive choice, much faster to undo.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    size_t stride = static_cast<size_t>(width) * (kind == PngKind::RGB ? 3 : kind == PngKind::RGBA ? 4 : 1);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + stride * y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, int width, int height, PngKind kind, const std::vector<uint8_t>& pixels,
              const std::vector<uint8_t>& palette, const std::vector<uint8_t>& alphas) {
    std::vector<uint8_t> bytes;
    if (!encodePng(width, height, kind, pixels, palette, alphas, bytes)) {
        std::fprintf(stderr, "png: cannot encode \"%s\"\n", path.c_str());
        return false;
    }
    std::string error;
    if (!writeFileAtomically(path, bytes, error)) {
        std::fprintf(stderr, "png: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.swap(out);
    return true;
}
