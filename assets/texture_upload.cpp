#include "texture_upload.h"

#include <GL/gl.h>

// OpenGL 1.2 and 1.3 names that Windows' gl.h (version 1.1) lacks.
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_BORDER
#define GL_CLAMP_TO_BORDER 0x812D
#endif

void uploadTexture(TextureId id, int width, int height, const unsigned char* bgra, TextureWrap wrap)
{
    GLint mode = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_BORDER;
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    // Internal format 4: four components, the driver picks the precision.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}
