#include "png_io.h"

#include "output_files.h"

#include <png.h>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

} // namespace

bool encodePng(const PngPicture& picture, int compressionLevel, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    PngKind kind = picture.kind;
    size_t stride = static_cast<size_t>(picture.width) * (kind == PngKind::RGB ? 3 : kind == PngKind::RGBA ? 4 : 1);
    // libpng reads each row from the pixels as the header declares it.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != stride * picture.height ||
        compressionLevel < 0 || compressionLevel > 9)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        // libpng reports its own failures by jumping back here.
        png_destroy_write_struct(&png, &info);
        bytes.clear();
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    int type = kind == PngKind::RGB ? PNG_COLOR_TYPE_RGB : kind == PngKind::RGBA ? PNG_COLOR_TYPE_RGBA
                                                                                : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, picture.width, picture.height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == PngKind::PALETTE) {
        std::vector<png_color> entries(picture.palette.size() / 3);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = {picture.palette[i * 3], picture.palette[i * 3 + 1], picture.palette[i * 3 + 2]};
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        if (!picture.alphas.empty())
            png_set_tRNS(png, info, picture.alphas.data(), static_cast<int>(picture.alphas.size()), nullptr);
    }
    // Up alone: a little larger than the adaptive choice, much faster to undo.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, compressionLevel);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + stride * y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, const PngPicture& picture, int compressionLevel, std::string& why)
{
    std::vector<uint8_t> bytes;
    if (!encodePng(picture, compressionLevel, bytes)) {
        why = "cannot encode \"" + path + "\"";
        return false;
    }
    return writeFileAtomically(path, bytes, why);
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
