// The show's pictures at the first row of every section, drawn by the real
// show from the real res/ (the build's timeline and pages) in the shell's
// full-screen window: none of them may be (nearly) black. Runs in bin/.
#include "asset_set.h"
#include "camera_rig.h"
#include "display.h"
#include "overlay_layers.h"
#include "show.h"
#include "song_sections.h"
#include "texture_loader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The intro's first picture is the black the show starts from (checked
// below); its set is up once the pad has swelled, by this row.
constexpr Row INTRO_SET_UP_ROW = 128;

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

class FirstRow : public testing::TestWithParam<SongSection> {};

TEST_P(FirstRow, IsNotBlack)
{
    Row row = std::max(firstRowOf(GetParam()), INTRO_SET_UP_ROW);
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

INSTANTIATE_TEST_SUITE_P(Timeline, FirstRow, testing::ValuesIn(SONG_SECTIONS),
                         [](const auto& info) { return testName(info.param.name); });

// The text page's square in eye space for the panel at "left" and the page
// at "z", as the layers' model places it.
EyeSquare pageSquare(float left, float z)
{
    TrackValues values = {};
    values[TrackId::Scene] = PAGE_SCENE;
    values[TrackId::Left] = left;
    values[TrackId::Z] = z;
    return overlaySquare(OverlayLayer::TextPage, values);
}

// The set alone into a cleared depth buffer, in the state a frame left.
void drawTheSetAlone(Row row)
{
    glClear(GL_DEPTH_BUFFER_BIT);
    placeCamera(row);
    glPushMatrix();
    drawScene(row);
    glPopMatrix();
    glFinish();
}

// The page lies nearer than the panel and the depth buffer still holds the
// set when it is drawn, so any part of the set nearer than the page covers
// the text. Returns the set's nearest distance inside the page's rectangle on
// screen, or infinity when the page is off the picture.
double nearestSetOverPage(Row row)
{
    drawFrame(row); // leaves the state the set is drawn with
    EyeSquare page = pageSquare(trackValue(showTracks[TrackId::Left], row), trackValue(showTracks[TrackId::Z], row));
    drawTheSetAlone(row);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // A symmetric frustum: window = origin + (1 + scale · eye / distance) · size / 2.
    auto toWindow = [&](double eye, double scale, int origin, int size) {
        double at = origin + (1.0 + scale * eye / page.distance) * size / 2.0;
        return std::clamp(int(std::lround(at)), origin, origin + size);
    };
    int x0 = toWindow(page.x - page.half, projection[0], viewport[0], viewport[2]);
    int x1 = toWindow(page.x + page.half, projection[0], viewport[0], viewport[2]);
    int y0 = toWindow(page.y - page.half, projection[5], viewport[1], viewport[3]);
    int y1 = toWindow(page.y + page.half, projection[5], viewport[1], viewport[3]);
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
        float scene = trackValue(showTracks[TrackId::Scene], row);
        if (scene < 1.0f || scene > float(TEXT_PAGE_COUNT))
            continue;
        ++shown;
        double nearest = nearestSetOverPage(row);
        EXPECT_GE(nearest, pageSquare(0.0f, 0.0f).distance) << "row " << row << " (page " << scene << ")";
    }
    EXPECT_GT(shown, 0) << "no page is shown at any row";
}

// ------------------------------------------------ brightness and motion

// The picture's band as luma, 0..255 (Rec. 601 weights), bottom row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<float> luma;
    float at(int x, int y) const { return luma[size_t(y) * size_t(width) + size_t(x)]; }
};

Picture pictureAt(Row row)
{
    drawFrame(row);
    drawFrame(row);
    glFinish();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Picture p;
    p.width = viewport[2];
    p.height = viewport[3];
    std::vector<unsigned char> rgb(size_t(p.width) * size_t(p.height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport[0], viewport[1], p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    p.luma.resize(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < p.luma.size(); ++i)
        p.luma[i] = 0.299f * rgb[3 * i] + 0.587f * rgb[3 * i + 1] + 0.114f * rgb[3 * i + 2];
    return p;
}

// Mean luma over a rectangle of the picture (fractions of its size), or
// outside it.
double meanLuma(const Picture& p, double x0 = 0, double x1 = 1, double y0 = 0, double y1 = 1, bool outside = false)
{
    double sum = 0;
    size_t count = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double u = (x + 0.5) / p.width, v = (y + 0.5) / p.height;
            bool in = u >= x0 && u < x1 && v >= y0 && v < y1;
            if (in != outside) {
                sum += p.at(x, y);
                ++count;
            }
        }
    return count ? sum / double(count) : 0.0;
}

double meanChange(const Picture& a, const Picture& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.luma.size(); ++i)
        sum += std::fabs(a.luma[i] - b.luma[i]);
    return sum / double(a.luma.size());
}

// Where a layer's square lies on the picture, in fractions of its width and
// height.
struct Span {
    double x0, x1, y0, y1;
};
Span onPicture(const EyeSquare& square)
{
    PictureRect r = pictureRectOf(square, {1.0, 1.0, PICTURE_ASPECT});
    return {r.left, r.right, r.bottom, r.top};
}

constexpr double FULL_BRIGHTNESS = 255.0;

TEST(Brightness, TheShowStartsFromBlack)
{
    double start = meanLuma(pictureAt(0));
    std::printf("row 0: mean luma %.2f\n", start);
    EXPECT_LE(start, 0.02 * FULL_BRIGHTNESS);
}

// Dark in the gap before each hit, bright on it: the mean over the 8 rows
// after at least 1.5 times the mean over the 8 rows before.
TEST(Brightness, HitsGoFromDarkToBright)
{
    for (int hit : {1024, 2560, 4352}) {
        double before = 0, after = 0;
        for (int k = 1; k <= 8; ++k) {
            before += meanLuma(pictureAt(hit - k)) / 8;
            after += meanLuma(pictureAt(hit + k - 1)) / 8;
        }
        std::printf("hit %d: mean luma %.1f before, %.1f after (%.1f times)\n", hit, before, after, after / before);
        EXPECT_GE(after, 1.5 * before) << "at the hit on row " << hit;
    }
}

// The exit card stays readable while the rest of the picture darkens: the
// mean outside the card at row 4590 at most a third of that at 4360.
TEST(Brightness, TheEndDarkensAroundTheCard)
{
    TrackValues ending = {};
    ending[TrackId::Scene] = EXIT_CARD_SCENE;
    Span card = onPicture(overlaySquare(OverlayLayer::ExitCard, ending));
    Picture end = pictureAt(4590);
    double atHit = meanLuma(pictureAt(4360), card.x0, card.x1, card.y0, card.y1, true);
    double atEnd = meanLuma(end, card.x0, card.x1, card.y0, card.y1, true);
    std::printf("outside the card: mean luma %.1f at 4360, %.1f at 4590\n", atHit, atEnd);
    EXPECT_LE(atEnd, atHit / 3.0);
    // The hint: white letters on the black card.
    float brightest = 0;
    for (int y = 0; y < end.height; ++y)
        for (int x = 0; x < end.width; ++x) {
            double u = (x + 0.5) / end.width, v = (y + 0.5) / end.height;
            if (u >= card.x0 && u < card.x1 && v >= card.y0 && v < card.y1)
                brightest = std::max(brightest, end.at(x, y));
        }
    EXPECT_GE(brightest, 200.0f) << "no white hint on the card at row 4590";
}

// With the panel in, the picture left of the page keeps at least 70% of the
// brightness it has with the panel out (the same frame drawn with "left" at
// 2.6, out of sight).
TEST(Brightness, ThePanelLetsTheSetThrough)
{
    Track out;
    out.keys = std::make_unique<TrackKey[]>(1);
    out.keys[0] = {0, 2.6f, Hold};
    out.keyCount = 1;
    int checked = 0;
    double worst = 1.0;
    for (Row row = 0; row < 4608; row += 64) {
        float scene = trackValue(showTracks[TrackId::Scene], row);
        float left = trackValue(showTracks[TrackId::Left], row);
        if (scene < 1.0f || scene > float(TEXT_PAGE_COUNT) || left > 0.46f)
            continue;
        Span page = onPicture(pageSquare(left, 0.0f));
        double in = meanLuma(pictureAt(row), 0.0, page.x0, 0.0, 1.0);
        Track* saved = showTracks[TrackId::Left];
        showTracks[TrackId::Left] = &out;
        double without = meanLuma(pictureAt(row), 0.0, page.x0, 0.0, 1.0);
        showTracks[TrackId::Left] = saved;
        ++checked;
        worst = std::min(worst, in / without);
        EXPECT_GE(in, 0.7 * without) << "row " << row;
    }
    std::printf("panel in: the picture left of the page keeps %.0f%% of its brightness at worst (%d rows)\n",
                100.0 * worst, checked);
    EXPECT_GT(checked, 0);
}

// In the full sections the beat shows in the whole picture: the mean change
// from one frame to the next (half a row apart, as at 60 frames a second)
// on the kick rows at least twice that on the rows between.
TEST(Motion, KicksMoveTheWholePicture)
{
    const int bars[] = {18, 26, 42, 50, 57, 61};
    double onKicks = 0, between = 0;
    int kicks = 0, others = 0;
    for (int bar : bars)
        for (int beat = 0; beat < 4; ++beat) {
            int kick = bar * 64 + beat * 16;
            onKicks += meanChange(pictureAt(kick - 0.5), pictureAt(kick));
            ++kicks;
            for (int offset : {6, 11}) {
                between += meanChange(pictureAt(kick + offset - 0.5), pictureAt(kick + offset));
                ++others;
            }
        }
    onKicks /= kicks;
    between /= others;
    std::printf("frame-to-frame change: %.2f on the kicks, %.2f between (%.1f times)\n", onKicks, between,
                onKicks / between);
    EXPECT_GE(onKicks, 2.0 * between);
}

// ------------------------------------------------ the whole show, sampled

// The picture drawn into a quarter-size viewport of the same aspect (the
// projection does not change; the letters keep their pixel size, so they
// weigh a little more): cheap enough to sample the whole show.
Picture smallPictureAt(double row)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(viewport[0], viewport[1], viewport[2] / 4, viewport[3] / 4);
    Picture p = pictureAt(row);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return p;
}

// Plain black: luma under this (of 255).
constexpr float BLACK = 10.0f;
// A lit picture: its mean luma at least this; the black before the pad
// swells and in the gaps is not a still picture.
constexpr double LIT_MEAN = 10.0;

struct Sample {
    double row;
    double luma;  // mean
    double black; // share of plain black pixels
};

constexpr double MUSIC_ROWS = 4608.0;

// The whole show's pictures every 16 rows, at the window's size (in a
// smaller picture the letters, which keep their pixel size, would weigh
// more).
const std::vector<Sample>& showSamples()
{
    constexpr int STEP = 16;
    static std::vector<Sample> samples = [] {
        std::vector<Sample> out;
        for (int row = 0; row < int(MUSIC_ROWS); row += STEP) {
            Picture now = pictureAt(row);
            size_t black = 0;
            for (float l : now.luma)
                black += l < BLACK;
            out.push_back({double(row), meanLuma(now), double(black) / double(now.luma.size())});
        }
        return out;
    }();
    return samples;
}

// Rows where the picture is meant to be black: the first bar, the one-beat
// gaps before the drops, the half-beat gap before the final hit, the last
// fade.
bool meantToBeBlack(double row)
{
    return row < 64 || (row >= 1008 && row < 1024) || (row >= 2544 && row < 2560) || (row >= 4344 && row < 4352) ||
           row >= 4540;
}

// No phrase is an empty picture: over each phrase (256 rows) at most 30%
// of the pixels plain black on average, the rows meant to be black left
// out.
TEST(Brightness, EveryPhraseIsAFullPicture)
{
    constexpr int PHRASE = 256;
    double worst = 0;
    for (int phrase = 0; phrase * PHRASE < int(MUSIC_ROWS); ++phrase) {
        double sum = 0;
        int count = 0;
        for (const Sample& s : showSamples())
            if (s.row >= phrase * PHRASE && s.row < (phrase + 1) * PHRASE && !meantToBeBlack(s.row)) {
                sum += s.black;
                ++count;
            }
        ASSERT_GT(count, 0);
        worst = std::max(worst, sum / count);
        EXPECT_LE(sum / count, 0.3) << "the phrase from row " << phrase * PHRASE;
    }
    std::printf("plain black: %.1f%% of the picture in the darkest phrase\n", 100.0 * worst);
}

// The finale is the climax: the brightest section of the show, and so at
// least as bright as drive B.
TEST(Brightness, TheFinaleIsTheBrightestSection)
{
    std::vector<double> mean(std::size(SONG_SECTIONS), 0.0);
    std::vector<int> count(std::size(SONG_SECTIONS), 0);
    for (const Sample& s : showSamples()) {
        size_t i = size_t(sectionIndexAt(Row(s.row)));
        mean[i] += s.luma;
        ++count[i];
    }
    size_t finale = 0;
    for (size_t i = 0; i < std::size(SONG_SECTIONS); ++i) {
        mean[i] /= std::max(count[i], 1);
        if (std::string(SONG_SECTIONS[i].name) == "Finale")
            finale = i;
        std::printf("%s: mean luma %.1f\n", SONG_SECTIONS[i].name, mean[i]);
    }
    ASSERT_EQ(std::string(SONG_SECTIONS[finale].name), "Finale");
    for (size_t i = 0; i < std::size(SONG_SECTIONS); ++i)
        EXPECT_GE(mean[finale], mean[i]) << "the finale is darker than " << SONG_SECTIONS[i].name;
}

// Nothing stands still while the music plays: no stretch of more than a
// second (31 rows) before the last sound (row 4584) in which a lit picture
// does not move (a mean change under 0.05 from one frame to the next).
TEST(Motion, NothingFrozenWhileTheMusicPlays)
{
    // Sampled every 4 rows in the quarter-size picture: whether anything
    // moves at all, not how much.
    constexpr int STEP = 4;
    constexpr double STILL = 0.05, LAST_SOUND = 4584.0, LONGEST = 31.0;
    double runStart = -1, longest = 0, longestAt = 0;
    for (int row = 0; row < LAST_SOUND; row += STEP) {
        Picture before = smallPictureAt(row - 0.5), now = smallPictureAt(row);
        bool still = meanChange(before, now) < STILL && meanLuma(now) >= LIT_MEAN;
        if (!still) {
            runStart = -1;
            continue;
        }
        if (runStart < 0)
            runStart = row;
        if (row - runStart > longest) {
            longest = row - runStart;
            longestAt = runStart;
        }
    }
    std::printf("the longest still stretch: %.0f rows from row %.0f\n", longest, longestAt);
    EXPECT_LE(longest, LONGEST) << "from row " << longestAt;
}

// The change from the frame half a row before `row` to `row`.
double changeOn(double row) { return meanChange(pictureAt(row - 0.5), pictureAt(row)); }

// Every crash is an accent: a cut plus a flash, so that the picture changes
// by 25 (of 255) or more on the crash row, and once the flash is over the
// view differs from the one before the crash as a cut's does.
TEST(Motion, EveryCrashIsAnAccent)
{
    const int crashes[] = {1536, 2048, 3072, 3584, 3840, 4096};
    for (int crash : crashes) {
        double onCrash = changeOn(crash);
        double view = meanChange(pictureAt(crash - 1), pictureAt(crash + 8));
        std::printf("crash %d: change %.1f on the row, %.1f from the view before to the one after\n", crash,
                    onCrash, view);
        EXPECT_GE(onCrash, 25.0) << "on the crash at " << crash;
        EXPECT_GE(view, 10.0) << "the crash at " << crash << " cuts to nearly the same view";
    }
}

// The finale's scheme changes on its bar lines recolour most of the
// picture: each changes it at least as much as the show's plainest cut
// (the bar-line cuts with no crash) does.
TEST(Motion, TheFinalesBarLinesChangeThePictureAsACutDoes)
{
    const int cuts[] = {512, 768, 1280, 2304, 2816, 3328, 4288};
    double plainest = 1e9;
    for (int cut : cuts)
        plainest = std::min(plainest, changeOn(cut));
    double weakest = 1e9;
    for (int bar = 57; bar < 64; ++bar) {
        if (bar == 60)
            continue; // the crash
        double change = changeOn(bar * 64);
        weakest = std::min(weakest, change);
        EXPECT_GE(change, plainest) << "the bar line at row " << bar * 64;
    }
    std::printf("the finale's bar lines change the picture by %.1f at least; the plainest cut by %.1f\n", weakest,
                plainest);
}

// ------------------------------------------------ dead stretches

// The set's distance from the eye over the picture (the set alone, the
// overlays left out), drawn into a quarter-size viewport of the same aspect
// (the projection does not change), with infinity where nothing is drawn.
std::vector<double> setDistances(Row row)
{
    drawFrame(row); // leaves the state the set is drawn with
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2] / 4, height = viewport[3] / 4;
    glViewport(viewport[0], viewport[1], width, height);
    drawTheSetAlone(row);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    std::vector<float> depth(size_t(width) * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    std::vector<double> distance(depth.size());
    for (size_t i = 0; i < depth.size(); ++i)
        distance[i] = depth[i] >= 1.0f ? std::numeric_limits<double>::infinity()
                                       : projection[14] / (2.0 * depth[i] - 1.0 + projection[10]);
    return distance;
}

// A dead picture shows a surface so near that it fills the view and its
// texture blurs: the pit's walls from inside, a wall or the floor under the
// eye. Measured on the set's depth: DEAD_SHARE or more of the picture lies
// within CLOSE of the eye. (A view down onto the set, however flat its
// depth, is not dead: it shows the set.)
constexpr double CLOSE = 0.9, DEAD_SHARE = 0.3;

double closeShare(Row row)
{
    std::vector<double> d = setDistances(row);
    size_t close = 0;
    for (double v : d)
        close += v < CLOSE;
    return double(close) / double(d.size());
}

// No shot shows a dead picture for more than a beat: sampled every half
// beat, no run of dead samples spans more than 16 rows.
TEST(Shots, NoDeadStretchLongerThanABeat)
{
    const int STEP = 8, BEAT = 16;
    int runStart = -1, longest = 0, longestAt = 0;
    bool verbose = std::getenv("SHOTS_VERBOSE") != nullptr;
    for (int row = 0; row < 4608; row += STEP) {
        double share = closeShare(row);
        bool dead = share >= DEAD_SHARE;
        if (verbose)
            std::printf("row %d: %.2f of the picture within %.1f units%s\n", row, share, CLOSE, dead ? ", dead" : "");
        if (!dead) {
            runStart = -1;
            continue;
        }
        if (runStart < 0)
            runStart = row;
        if (row - runStart + STEP > longest) {
            longest = row - runStart + STEP;
            longestAt = runStart;
        }
    }
    std::printf("the longest dead stretch: %d rows from row %d\n", longest, longestAt);
    EXPECT_LE(longest, BEAT) << "from row " << longestAt;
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
