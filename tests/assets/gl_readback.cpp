#include "gl_readback.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstddef>
#include <cstdlib>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

TextureImage readTexture(int id)
{
    TextureImage image = {};
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &image.level1Width);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &image.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &image.wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &image.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &image.magFilter);
    if (image.width > 0 && image.height > 0) {
        image.bgra.resize(size_t(image.width) * image.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, image.bgra.data());
    }
    return image;
}

ListDrawing drawList(unsigned int list, int x, int y, int windowWidth, int windowHeight)
{
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, windowWidth, 0, windowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2i(x, y);
    GLfloat before[4], after[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
    glCallList(list);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, after);

    std::vector<unsigned char> pixels(size_t(windowWidth) * windowHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RED, GL_UNSIGNED_BYTE, pixels.data());

    ListDrawing d = {false, windowWidth, windowHeight, -1, -1, after[0] - before[0], after[1] - before[1]};
    for (int row = 0; row < windowHeight; ++row)
        for (int column = 0; column < windowWidth; ++column)
            if (pixels[size_t(row) * windowWidth + column] > 127) {
                d.drewPixels = true;
                d.left = column < d.left ? column : d.left;
                d.right = column > d.right ? column : d.right;
                d.bottom = row < d.bottom ? row : d.bottom;
                d.top = row > d.top ? row : d.top;
            }
    return d;
}

void expectPixels(const TextureImage& got, const PngFixture& f)
{
    ASSERT_EQ(got.width, f.width);
    ASSERT_EQ(got.height, f.height);
    int tolerance = PLATFORM_IS_WINDOWS ? 0 : f.linuxTolerance;
    for (size_t i = 0; i < got.bgra.size(); ++i) {
        if (std::abs(int(got.bgra[i]) - int(f.bgra[i])) > tolerance) {
            ADD_FAILURE() << "pixel " << i / 4 << " byte " << i % 4 << ": got " << int(got.bgra[i])
                          << ", expected " << int(f.bgra[i]);
            return;
        }
    }
}
