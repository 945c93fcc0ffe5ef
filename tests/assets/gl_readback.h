// Reading back what the loaders made: a texture's level 0 and parameters,
// and what one display list draws. Needs the test context current.
#pragma once

#include <vector>

#ifdef _WIN32
constexpr bool PLATFORM_IS_WINDOWS = true;
#else
constexpr bool PLATFORM_IS_WINDOWS = false;
#endif

// GL enum values, so that tests need no GL header of either platform.
constexpr int GL_CLAMP_TO_BORDER_VALUE = 0x812D;
constexpr int GL_REPEAT_VALUE = 0x2901;
constexpr int GL_LINEAR_VALUE = 0x2601;

struct TextureImage {
    int width; // 0: the id has no image
    int height;
    std::vector<unsigned char> bgra;
    int wrapS, wrapT, minFilter, magFilter;
    int level1Width; // 0: no mipmaps
};

TextureImage readTexture(int id);

struct PngFixture;

// Adds a test failure, at the first byte that differs, unless `got` has the
// fixture's size and pixels (Linux within the fixture's tolerance).
void expectPixels(const TextureImage& got, const PngFixture& f);

// What calling one list draws with the raster position on (x, y) of a
// window-sized orthographic view: the bounding box of the pixels it sets
// (empty when none) and how far it moves the raster position.
struct ListDrawing {
    bool drewPixels;
    int left, bottom, right, top; // inclusive, window pixels
    float advanceX, advanceY;
};

ListDrawing drawList(unsigned int list, int x, int y, int windowWidth, int windowHeight);
