#include "test_context.h"

#include "display.h"

#include <GL/gl.h>

bool openTestContext(int width, int height)
{
    static bool open = false;
    if (!open) {
        if (!openPlatformContext(width, height))
            return false;
        open = true;
    }
    GLuint names[400];
    for (GLuint i = 0; i < 400; ++i)
        names[i] = i + 1;
    glDeleteTextures(400, names);
    glDeleteLists(1, 4000);
    display.generateMipmap = testMipmapEntry();
    display.desktopWidth = 1920;
    display.desktopHeight = 1080;
    return true;
}
