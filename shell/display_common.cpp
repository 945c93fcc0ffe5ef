/*
 * Sets the starting OpenGL state and keeps the last reported failure's text for later reading.
 */
#include "display_common.h"

#include "display.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// displayFailure returns a pointer into this string, which a further report may invalidate.
std::string failure;

} // namespace

void setGlDefaults()
{
    setViewport(0, 0);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a surface drawn later at the same depth covers the earlier one.
    glDepthFunc(GL_LEQUAL);
    // Asks for 0..10; OpenGL clamps to 0..1, which is what the scene was
    // composed with.
    glDepthRange(0.0, 10.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

const char* findSubstring(const char* haystack, const char* needle)
{
    if (haystack == nullptr || needle == nullptr) {
        return nullptr;
    }
    return std::strstr(haystack, needle);
}

void reportDisplayFailure(const std::string& why)
{
    failure = why;
    std::fprintf(stderr, "display: %s\n", why.c_str());
}

const char* displayFailure()
{
    return failure.c_str();
}
