// Records the OpenGL calls the show makes, and passes each on to the driver,
// so that a render test can check exactly what a frame drew (which texture
// for which mesh, in which colour, which character at which path point) on
// a real context.
//
// The seam is the linker's --wrap: the test program is linked so that every
// call to the functions below, from the show's library as from anywhere,
// reaches a wrapper here (gl_wrap_elf.cpp: --wrap=glBindTexture and so on;
// gl_wrap_pe.cpp for mingw, where the calls go through the import pointers:
// --wrap=__imp_glBindTexture). CMake adds the options (tests/show/).
// The show itself is built as always.
#pragma once

#include <GL/gl.h>

#include <vector>

// X(name, parameters, arguments) for each recorded function.
#define RECORDED_GL_FUNCTIONS(X)                                                                         \
    X(glBindTexture, (GLenum target, GLuint texture), (target, texture))                                 \
    X(glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),                  \
      (size, type, stride, pointer))                                                                     \
    X(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                     \
    X(glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))   \
    X(glRasterPos3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                       \
    X(glListBase, (GLuint base), (base))                                                                 \
    X(glCallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))                      \
    X(glBegin, (GLenum mode), (mode))

enum class GlOp {
    BIND_TEXTURE, // id: the texture
    VERTEX_POINTER, // pointer: the position array
    DRAW_ARRAYS,  // id: the mode, count: the vertex count
    COLOR,        // v: red, green, blue, alpha
    RASTER_POS,   // v: x, y, z
    LIST_BASE,    // id: the base
    CALL_LISTS,   // id: the first code (unsigned bytes only), count: n
    BEGIN,        // id: the primitive
    PRESENT,      // presentFrame()
};

struct GlCall {
    GlOp op;
    unsigned id;
    int count;
    const void* pointer;
    float v[4];
};

// Starts a new recording. With `passOn` false nothing reaches the driver
// (for sweeps that only look at the calls); presentFrame always does.
void startRecording(bool passOn = true);

// Ends the recording and returns the calls made since it started.
std::vector<GlCall> stopRecording();

// The recording side of each wrapper (gl_recorder.cpp) and the way on to the
// driver (the platform file).
#define DECLARE_RECORDED(name, params, args) \
    void APIENTRY record_##name params;     \
    void real_##name params;
RECORDED_GL_FUNCTIONS(DECLARE_RECORDED)
#undef DECLARE_RECORDED
void recordPresentFrame();
void realPresentFrame();
