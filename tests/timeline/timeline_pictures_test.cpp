// The show's pictures at the first row of every section, drawn by the real
// show from the real res/ (the build's timeline and pages) in the shell's
// full-screen window: none of them may be (nearly) black. Runs in bin/.
#include "asset_set.h"
#include "display.h"
#include "show.h"
#include "song_sections.h"
#include "texture_loader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

namespace {

// A pixel is lit when one of its channels is at least this bright (of 255):
// well above the black of the sky and the bars, below the set's dimmest lit
// surfaces.
constexpr int LIT = 24;

// The share of lit pixels in the picture's band (the viewport).
double litShare(Row row)
{
    // Twice, so that the state a frame leaves to the next is this row's.
    drawFrame(row);
    drawFrame(row);
    glFinish();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    int width = viewport[2], height = viewport[3];
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    size_t lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] >= LIT || rgb[i + 1] >= LIT || rgb[i + 2] >= LIT)
            ++lit;
    return double(lit) / double(size_t(width) * size_t(height));
}

class FirstRow : public testing::TestWithParam<Section> {};

TEST_P(FirstRow, IsNotBlack)
{
    Row row = firstRowOf(GetParam());
    EXPECT_GT(litShare(row), 0.1) << "at row " << row;
}

// Test names of letters and digits only: "Drive A" becomes "DriveA".
std::string testName(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
    return out;
}

INSTANTIATE_TEST_SUITE_P(Timeline, FirstRow, testing::ValuesIn(SECTIONS),
                         [](const auto& info) { return testName(info.param.name); });

// The text page's place in eye space: 1.9 units from the eye (the panel at 2,
// the page 0.1 before it), 0.4 units each side of its centre.
constexpr double PAGE_DISTANCE = 1.9, PAGE_HALF = 0.4;

// The page lies 1.9 units from the eye and the depth buffer still holds the
// set when it is drawn, so any part of the set nearer than that covers the
// text. Returns the set's nearest distance inside the page's rectangle on
// screen, or infinity when the page is off the picture.
double nearestSetOverPage(Row row)
{
    drawFrame(row); // leaves the state the set is drawn with
    float left = trackValue(showTracks.left, row);
    float z = trackValue(showTracks.z, row);
    glClear(GL_DEPTH_BUFFER_BIT);
    placeCamera(row);
    glPushMatrix();
    drawScene(row);
    glPopMatrix();
    glFinish();

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // A symmetric frustum: window = origin + (1 + scale · eye / distance) · size / 2.
    auto toWindow = [](double eye, double scale, int origin, int size) {
        double at = origin + (1.0 + scale * eye / PAGE_DISTANCE) * size / 2.0;
        return std::clamp(int(std::lround(at)), origin, origin + size);
    };
    double centreX = left + 0.5, centreY = z;
    int x0 = toWindow(centreX - PAGE_HALF, projection[0], viewport[0], viewport[2]);
    int x1 = toWindow(centreX + PAGE_HALF, projection[0], viewport[0], viewport[2]);
    int y0 = toWindow(centreY - PAGE_HALF, projection[5], viewport[1], viewport[3]);
    int y1 = toWindow(centreY + PAGE_HALF, projection[5], viewport[1], viewport[3]);
    if (x1 <= x0 || y1 <= y0)
        return std::numeric_limits<double>::infinity();
    std::vector<float> depth(size_t(x1 - x0) * size_t(y1 - y0));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    float nearest = *std::min_element(depth.begin(), depth.end());
    if (nearest >= 1.0f)
        return std::numeric_limits<double>::infinity();
    // Window depth back to distance: d = P[14] / (ndc + P[10]).
    double ndc = 2.0 * nearest - 1.0;
    return projection[14] / (ndc + projection[10]);
}

TEST(Pages, NoPartOfTheSetCoversAPage)
{
    constexpr Row STEP = 8;
    int shown = 0;
    for (Row row = 0; row < 4608; row += STEP) {
        float scene = trackValue(showTracks.scene, row);
        if (scene < 1.0f || scene > float(TEXT_PAGE_COUNT))
            continue;
        ++shown;
        double nearest = nearestSetOverPage(row);
        EXPECT_GE(nearest, PAGE_DISTANCE) << "row " << row << " (page " << scene << ")";
    }
    EXPECT_GT(shown, 0) << "no page is shown at any row";
}

void runTestsInContext()
{
    startShowWithoutMusic();
    std::exit(RUN_ALL_TESTS());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    startDecodingAhead(textureBlob);
    runDisplay(runTestsInContext, nullptr);
}
