// capture: draws the show at rows of our choice, without its music, in a
// full-screen window of the display it runs on, and writes the frames out.
// Run in the show's working directory (bin/), where res/ lies.
//
//     capture stills DIR ROW...   one PNG per row: DIR/row_<ROW>.png
#include "display.h"
#include "show.h"
#include "texture_loader.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Capture {
    std::string directory;
    std::vector<std::string> rowTexts;
    std::vector<double> rows;
    size_t next;
};

Capture capture;

const char* USAGE = "usage: capture stills DIR ROW...\n";

// The picture in the back buffer, top row first, as RGB.
std::vector<unsigned char> readFrame(int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool writePng(const std::string& path, const std::vector<unsigned char>& bottomUp, int width, int height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // A negative stride tells libpng that the rows are stored bottom-up.
    if (!png_image_write_to_file(&image, path.c_str(), 0, bottomUp.data(), -width * 3, nullptr)) {
        std::fprintf(stderr, "capture: cannot write \"%s\": %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

void drawNextStill()
{
    if (capture.next >= capture.rows.size())
        std::exit(0);
    double row = capture.rows[capture.next];
    // Twice, so that the state a frame leaves to the next is that of the
    // same row, whatever row came before.
    drawFrame(row);
    drawFrame(row);
    int width = display.desktopWidth;
    int height = display.desktopHeight;
    std::string path = capture.directory + "/row_" + capture.rowTexts[capture.next] + ".png";
    if (!writePng(path, readFrame(width, height), width, height))
        std::exit(1);
    std::printf("%s\n", path.c_str());
    presentFrame();
    capture.next++;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "capture: %s\n%s", message.c_str(), USAGE);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[1], "stills") != 0)
        return fail("expected a command");
    capture.directory = argv[2];
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        double row = std::strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0')
            return fail(std::string("row \"") + argv[i] + "\" is not a number");
        capture.rows.push_back(row);
        capture.rowTexts.push_back(argv[i]);
    }
    startDecodingAhead(textureBlob);
    runDisplay(startShowWithoutMusic, drawNextStill);
}
