// The display shell in a real context: the state runDisplay leaves before
// the init callback, and setViewport for a table of desktops, read back from
// OpenGL. The tests run inside the init callback, so they need a display
// (Xvfb here, Wine on it for the Windows build).
#include "display.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// What the context looked like when init was called, before any test ran.
struct InitialState {
    int viewport[4];
    GLboolean depthTest;
    int depthFunc;
    double clearDepth;
    double depthRange[2];
    int perspectiveHint;
    int matrixMode;
    double modelview[16];
    double projection[16];
    int desktopWidth;
    int desktopHeight;
    bool generateMipmap;
};

InitialState initial;

void captureInitialState()
{
    glGetIntegerv(GL_VIEWPORT, initial.viewport);
    initial.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_DEPTH_FUNC, &initial.depthFunc);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &initial.clearDepth);
    glGetDoublev(GL_DEPTH_RANGE, initial.depthRange);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &initial.perspectiveHint);
    glGetIntegerv(GL_MATRIX_MODE, &initial.matrixMode);
    glGetDoublev(GL_MODELVIEW_MATRIX, initial.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, initial.projection);
    initial.desktopWidth = display.desktopWidth;
    initial.desktopHeight = display.desktopHeight;
    initial.generateMipmap = display.generateMipmap != nullptr;
}

// gluPerspective(45, aspect, 0.1f, 100) written out, column-major.
void expectedProjection(float aspect, double out[16])
{
    const double nearPlane = 0.1f; // the single-precision value, widened
    const double farPlane = 100.0;
    const double f = 1.0 / std::tan(45.0 / 2.0 * std::numbers::pi / 180.0);
    for (int i = 0; i < 16; ++i) {
        out[i] = 0.0;
    }
    out[0] = f / aspect;
    out[5] = f;
    out[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    out[11] = -1.0;
    out[14] = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
}

void expectMatrixNear(const double* actual, const double* expected, const char* what)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6 * (1.0 + std::fabs(expected[i])))
            << what << " element " << i;
    }
}

bool isIdentity(const double* m)
{
    for (int i = 0; i < 16; ++i) {
        if (m[i] != (i % 5 == 0 ? 1.0 : 0.0)) {
            return false;
        }
    }
    return true;
}

TEST(DisplayDefaults, StateBeforeInitIsTheCommonDefaults)
{
    EXPECT_GT(initial.desktopWidth, 0);
    EXPECT_GT(initial.desktopHeight, 0);
    EXPECT_TRUE(initial.depthTest);
    EXPECT_EQ(initial.depthFunc, GL_LEQUAL);
    EXPECT_EQ(initial.clearDepth, 1.0);
    // glDepthRange(0, 10) is clamped to the default range.
    EXPECT_EQ(initial.depthRange[0], 0.0);
    EXPECT_EQ(initial.depthRange[1], 1.0);
    EXPECT_EQ(initial.perspectiveHint, GL_NICEST);
    EXPECT_EQ(initial.matrixMode, GL_MODELVIEW);
    EXPECT_TRUE(isIdentity(initial.modelview));
    // Mesa offers glGenerateMipmap.
    EXPECT_TRUE(initial.generateMipmap);
}

TEST(DisplayDefaults, ViewportIsTheDesktopsWithItsProjection)
{
    // Repeat setViewport for the desktop size on a clean slate; the state
    // left before init must be the same.
    glViewport(1, 2, 3, 4);
    setViewport(initial.desktopWidth, initial.desktopHeight);
    int viewport[4];
    double projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(initial.viewport[i], viewport[i]) << "viewport element " << i;
    }
    expectMatrixNear(initial.projection, projection, "projection");
}

struct ViewportCase {
    int width;
    int height;
    bool inRange; // whole window, aspect as computed; else band, 1.77777
    int viewport[4];
};

const ViewportCase VIEWPORT_CASES[] = {
    {1920, 1080, true, {0, 0, 1920, 1080}},
    {1366, 768, true, {0, 0, 1366, 768}},
    {1360, 768, true, {0, 0, 1360, 768}},
    {1024, 768, false, {0, 96, 1024, 576}},
    {1280, 1024, false, {0, 152, 1280, 720}},
    {1920, 1200, false, {0, 60, 1920, 1080}},
    // Wider than 16:9: the band is taller than the window.
    {2560, 1080, false, {0, -180, 2560, 1440}},
    // The bounds, in single precision: 1.77 is in, 1.78 is out.
    {177, 100, true, {0, 0, 177, 100}},
    {178, 100, false, {0, 0, 178, 100}},
    {1769, 1000, false, {0, 2, 1769, 995}},
};

void checkViewport(const ViewportCase& c, int callWidth, int callHeight)
{
    // Garbage in both matrices and the wrong matrix mode, so that the call
    // has to set them all.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);
    glScalef(2, 2, 2);
    glMatrixMode(GL_TEXTURE);

    setViewport(callWidth, callHeight);

    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(viewport[i], c.viewport[i]) << "viewport element " << i;
    }
    double expected[16];
    expectedProjection(c.inRange ? static_cast<float>(c.width) / static_cast<float>(c.height) : 1.77777f,
                       expected);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    expectMatrixNear(projection, expected, "projection");
    int matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_TRUE(isIdentity(modelview));
}

TEST(SetViewport, TableOfDesktopsGivenAsSize)
{
    for (const ViewportCase& c : VIEWPORT_CASES) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        checkViewport(c, c.width, c.height);
    }
}

TEST(SetViewport, TableOfDesktopsReadFromTheDisplayModeWhenWidthIsZero)
{
    const Display saved = display;
    for (const ViewportCase& c : VIEWPORT_CASES) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        display.desktopWidth = c.width;
        display.desktopHeight = c.height;
        // The height passed with a zero width is ignored.
        checkViewport(c, 0, 12345);
    }
    display = saved;
}

TEST(SetViewport, InRangeAspectReachesTheProjectionUnrounded)
{
    // 1360 × 768 is 1.7708...: in range, and far enough from 1.77777 that
    // the projection tells the two apart.
    setViewport(1360, 768);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double f = 1.0 / std::tan(22.5 * std::numbers::pi / 180.0);
    EXPECT_NEAR(projection[0], f / (1360.0 / 768.0), 1e-6);
    EXPECT_GT(std::fabs(projection[0] - f / 1.77777), 1e-3);
}

void runTestsInContext()
{
    captureInitialState();
    std::exit(RUN_ALL_TESTS());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    runDisplay(runTestsInContext, nullptr);
}
