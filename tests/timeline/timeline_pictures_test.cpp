// The show's pictures at the first row of every section, drawn by the real
// show from the real res/ (the build's timeline and pages) in the shell's
// full-screen window: none of them may be (nearly) black. Runs in bin/.
#include "asset_set.h"
#include "display.h"
#include "show.h"
#include "texture_loader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

struct Section {
    const char* name;
    int firstRow;
};

std::ostream& operator<<(std::ostream& out, const Section& s) { return out << s.name; }

const Section SECTIONS[] = {
    {"intro", 0},        {"build", 512},   {"driveA", 1024}, {"breakdown", 2048},
    {"driveB", 2560},    {"finale", 3584}, {"outro", 4096},  {"finalHit", 4352},
};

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
    EXPECT_GT(litShare(GetParam().firstRow), 0.1) << "at row " << GetParam().firstRow;
}

INSTANTIATE_TEST_SUITE_P(Timeline, FirstRow, testing::ValuesIn(SECTIONS),
                         [](const auto& info) { return std::string(info.param.name); });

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
