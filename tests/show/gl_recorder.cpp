#include "gl_recorder.h"

namespace {

struct Recorder {
    bool on;
    bool passOn;
    std::vector<GlCall> calls;
};

Recorder recorder;

// True when the call is to reach the driver.
bool record(GlCall call)
{
    if (!recorder.on)
        return true;
    recorder.calls.push_back(call);
    return recorder.passOn;
}

} // namespace

void startRecording(bool passOn)
{
    recorder.calls.clear();
    recorder.on = true;
    recorder.passOn = passOn;
}

std::vector<GlCall> stopRecording()
{
    recorder.on = false;
    std::vector<GlCall> calls;
    calls.swap(recorder.calls);
    return calls;
}

void APIENTRY record_glBindTexture(GLenum target, GLuint texture)
{
    if (record({GlOp::BIND_TEXTURE, texture, 0, nullptr, {}}))
        real_glBindTexture(target, texture);
}

void APIENTRY record_glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    if (record({GlOp::VERTEX_POINTER, 0, 0, pointer, {}}))
        real_glVertexPointer(size, type, stride, pointer);
}

void APIENTRY record_glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (record({GlOp::DRAW_ARRAYS, mode, count, nullptr, {}}))
        real_glDrawArrays(mode, first, count);
}

void APIENTRY record_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (record({GlOp::COLOR, 0, 0, nullptr, {red, green, blue, alpha}}))
        real_glColor4f(red, green, blue, alpha);
}

void APIENTRY record_glRasterPos3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (record({GlOp::RASTER_POS, 0, 0, nullptr, {x, y, z, 1.0f}}))
        real_glRasterPos3f(x, y, z);
}

void APIENTRY record_glListBase(GLuint base)
{
    if (record({GlOp::LIST_BASE, base, 0, nullptr, {}}))
        real_glListBase(base);
}

void APIENTRY record_glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    unsigned first = n > 0 && type == GL_UNSIGNED_BYTE ? *static_cast<const GLubyte*>(lists) : 0u;
    if (record({GlOp::CALL_LISTS, first, n, nullptr, {}}))
        real_glCallLists(n, type, lists);
}

void APIENTRY record_glBegin(GLenum mode)
{
    if (record({GlOp::BEGIN, mode, 0, nullptr, {}}))
        real_glBegin(mode);
}

void recordPresentFrame()
{
    record({GlOp::PRESENT, 0, 0, nullptr, {}});
    realPresentFrame();
}
