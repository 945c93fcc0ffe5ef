// The show's facts, stated here a second time on purpose: a change to the
// home that was not meant fails here.
#include "camera_rig.h"
#include "overlay_layers.h"
#include "row_grid.h"
#include "scroll_letters.h"
#include "song_sections.h"
#include "texture_ids.h"
#include "track_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(RowGrid, IsTheMusicsGrid)
{
    // 116 beats a minute, 16 rows a beat: 464/15 rows a second, as a float.
    EXPECT_EQ(ROWS_PER_SECOND, double(30.933332f));
    // The float sits about 0.9 millionths below 464/15, so this tolerance only just admits it. The
    // line above is exact: 464/15 computed in double would fail there.
    EXPECT_NEAR(ROWS_PER_SECOND, 464.0 / 15.0, 1e-6);
    EXPECT_EQ(ROWS_PER_BEAT, 16);
    EXPECT_EQ(ROWS_PER_BAR, 64);
    EXPECT_EQ(SONG_ROWS, 4608);
    // rowOfBar counts both bar and beat from 0, so beat 1 adds 16 rows: 1088 + 16 = 1104. The text
    // form below counts beats from 1.
    EXPECT_EQ(rowOfBar(17, 1), 17 * 64 + 16);
}

// A row splits into whole bars, then whole beats, then spare rows. Row 1044 is 16 * 64 + 20, and
// 20 is one beat and 4 rows, giving "16:2+4". Bars count from 0 and beats from 1, and the "+" part
// is dropped when no rows are left over.
TEST(RowGrid, WritesRowsAsBarAndBeat)
{
    const std::pair<long, const char*> cases[] = {
        {0, "0:1"}, {63, "0:4+15"}, {64, "1:1"}, {1040, "16:2"}, {1044, "16:2+4"}, {4607, "71:4+15"},
    };
    for (const auto& [row, text] : cases)
        EXPECT_EQ(barBeatText(row), text) << row;
    BarBeat at = barBeatOf(1044);
    EXPECT_EQ(at.bar, 16);
    EXPECT_EQ(at.beat, 2);
    EXPECT_EQ(at.rest, 4);
}

// Keeps a running sum of bar counts and requires each section to start exactly where the one
// before it ended, so a gap or an overlap fails at the section after it. The lengths that follow
// from the rows are 8, 8, 16, 8, 16, 8, 4 and 4 bars, 72 in all.
TEST(Sections, CoverTheSongInOrder)
{
    struct Case {
        const char* name;
        Row firstRow;
    };
    const Case cases[] = {{"Intro", 0},       {"Build", 512},   {"Drive A", 1024}, {"Breakdown", 2048},
                          {"Drive B", 2560},  {"Finale", 3584}, {"Outro", 4096},   {"Final hit and tail", 4352}};
    // An assertion that stops the test, because the loop runs to SONG_SECTION_COUNT and would read
    // past the end of the cases if the table had grown.
    ASSERT_EQ(SONG_SECTION_COUNT, int(std::size(cases)));
    int bar = 0;
    for (int i = 0; i < SONG_SECTION_COUNT; ++i) {
        EXPECT_STREQ(SONG_SECTIONS[i].name, cases[i].name);
        EXPECT_EQ(firstRowOf(SONG_SECTIONS[i]), cases[i].firstRow) << cases[i].name;
        EXPECT_EQ(SONG_SECTIONS[i].firstBar, bar) << cases[i].name;
        bar += SONG_SECTIONS[i].bars;
    }
    EXPECT_EQ(bar, SONG_BARS);
}

// A section owns its first row and the fractions up to the next section's first row: 511.99 is
// still the Intro, 512.0 is the Build. Rows before the song fall to the first section and rows
// after it to the last, so a caller gets a name for either.
TEST(Sections, NameTheRow)
{
    const std::pair<Row, const char*> cases[] = {
        {-5.0, "Intro"}, {511.99, "Intro"}, {512.0, "Build"}, {4351.5, "Outro"},
        {4352.0, "Final hit and tail"}, {1e9, "Final hit and tail"},
    };
    for (const auto& [row, name] : cases)
        EXPECT_STREQ(sectionName(row), name) << row;
}

// A track's position in the table is also its number: showTrackIndex must give back the position a
// name was read from, and the camera tracks are checked against the same numbering. Moving a row
// therefore shifts the number of each track behind it.
TEST(TrackTable, IsTheShowsSeventeenInLoadOrderWithTheirFiles)
{
    const char* const loadOrder[] = {"glasses", "scene",  "fade",   "cam.x",  "cam.y",  "cam.z",
                                     "cam.rx",  "cam.ry", "cam.rz", "cam.s",  "rgbs",   "logo.x",
                                     "logo.y",  "logo.s", "text",   "left",   "z"};
    ASSERT_EQ(SHOW_TRACK_COUNT, int(std::size(loadOrder)));
    for (int i = 0; i < SHOW_TRACK_COUNT; ++i) {
        EXPECT_STREQ(SHOW_TRACKS[i].name, loadOrder[i]);
        EXPECT_EQ(showTrackIndex(loadOrder[i]), i) << loadOrder[i];
    }
    EXPECT_STREQ(trackName(TrackId::Scene), "scene");
    EXPECT_STREQ(trackName(TrackId::Z), "z");
    // The six camera tracks stand side by side at positions 3 to 8, the shifts x, y, z first and
    // then the turns rx, ry, rz.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(int(CAMERA_TRACKS[i]), 3 + i);
    // Names must match in full: "logo.sz" begins with the real name "logo.s" and is still unknown.
    // An unknown or empty name gives -1, which must not be used as an index.
    EXPECT_EQ(showTrackIndex("logo.sz"), -1);
    EXPECT_EQ(showTrackIndex(""), -1);
    EXPECT_EQ(trackFileName("res", "sync", "cam.x"), "res/sync_cam.x.qavo");
    // With an empty directory the slash goes too. Keeping it would turn the name into a path from
    // the root of the file system.
    EXPECT_EQ(trackFileName("", "sync", "z"), "sync_z.qavo");
    EXPECT_EQ(trackFileName("/tmp/a b", "demo", "fade"), "/tmp/a b/demo_fade.qavo");
}

TEST(TrackTable, StepsFollowTheValues)
{
    // "scene" is a whole page number up to the end of the show; "cam.s"
    // six tint bits; "rgbs" one of five schemes.
    const ValueSteps& scene = trackRow(TrackId::Scene).steps;
    EXPECT_EQ(scene.kind, ValueKind::Whole);
    EXPECT_EQ(scene.maximum, 777.0);
    const ValueSteps& tint = trackRow(TrackId::CamS).steps;
    EXPECT_EQ(tint.kind, ValueKind::BitMask);
    EXPECT_EQ(tint.bits, 6);
    // Six bits reach from 0 to 2^6 - 1 = 63, so the maximum has to change together with the bit
    // count.
    EXPECT_EQ(tint.maximum, 63.0);
    EXPECT_EQ(trackRow(TrackId::Rgbs).steps.maximum, 4.0);
    EXPECT_EQ(trackRow(TrackId::CamRx).steps.coarse, 15.0);
    // A coarse step may equal the fine one but not be smaller, and since the fine step is above
    // zero, neither can be zero or negative.
    for (const TrackRow& row : SHOW_TRACKS)
        EXPECT_TRUE(row.steps.fine > 0 && row.steps.coarse >= row.steps.fine && *row.drives) << row.name;
}

// Whole numbers of this size are exact in a float, so equality is a fair test. Each threshold
// belongs to the range it opens: the rectangle cases below draw no card at the float just under
// 555 and draw it at 555 itself.
TEST(SceneThresholds, AreThePagesTheCardAndTheEnd)
{
    EXPECT_EQ(PAGE_SCENE, 1.0f);
    EXPECT_EQ(EXIT_CARD_SCENE, 555.0f);
    EXPECT_EQ(END_SCENE, 777.0f);
}

// EXPECT_EQ leaves no tolerance, so the literals carry the f suffix: 0.1f and 0.1 are different
// numbers. The expected squares in the next test are worked out from these placements.
TEST(OverlayLayers, ArePlacedAsTheShowDrawsThem)
{
    EXPECT_EQ(PANEL_PLACEMENT.distance, 2.0f);
    EXPECT_EQ(PANEL_PLACEMENT.pageX, 0.5f);
    EXPECT_EQ(PANEL_PLACEMENT.pageNearer, 0.1f);
    EXPECT_EQ(PANEL_PLACEMENT.pageScale, 0.4f);
    EXPECT_EQ(LOGO_PLACEMENT.distance, 1.5f);
    EXPECT_EQ(LOGO_PLACEMENT.offsetScale, 0.1f);
    EXPECT_EQ(LOGO_PLACEMENT.glassesScale, 0.38f);
    EXPECT_EQ(LOGO_PLACEMENT.glassesX, -0.57f);
    EXPECT_EQ(LOGO_PLACEMENT.glassesY, 0.4f);
    EXPECT_EQ(EXIT_CARD_PLACEMENT.distance, 2.0f);
    EXPECT_EQ(EXIT_CARD_PLACEMENT.x, 0.0f);
    EXPECT_EQ(EXIT_CARD_PLACEMENT.y, -0.7f);
    EXPECT_EQ(EXIT_CARD_PLACEMENT.scale, 0.4f);
}

// Each case goes through two functions: overlaySquare gives the square in eye units, overlayRect
// its edges in pixels, with y counted upwards. Rectangles are not clipped to the picture: the
// panel backing, 2 units high at distance 2, runs from about -112 to 1192 on a picture 1080 high.
TEST(OverlayLayers, RectanglesOnThePicture)
{
    // At 1920x1080 a unit across at distance d is 960 * f / (1.77777 d)
    // pixels, a unit up 540 * f / d, f = 1 / tan(22.5 degrees).
    const PictureView view = {1920.0, 1080.0, PICTURE_ASPECT};
    const double f = 1.0 / std::tan(std::atan(1.0) / 2.0); // 22.5 degrees
    auto across = [&](double x, double d) { return 960.0 + 960.0 * f / double(1.77777f) * x / d; };
    auto up = [&](double y, double d) { return 540.0 + 540.0 * f * y / d; };
    struct Case {
        const char* what;
        std::vector<std::pair<TrackId, float>> values;
        OverlayLayer layer;
        bool drawn;
        double x, y, half, distance; // the square expected
    };
    // The page's centre is left + 0.5 = 0.75 across and z up, at distance 2 - 0.1 = 1.9. The
    // logo's offsets shrink by 0.1, so 4 becomes 0.4. The sunglasses scale with the logo: half
    // size 0.5 * 0.38 = 0.19, centre 0.4 - 0.19 * 0.57 = 0.2917 across and 0.19 * (0.4 + 0.6) =
    // 0.19 up. A negative logo scale mirrors the image but must still give left < right.
    const Case cases[] = {
        {"backing on left", {{TrackId::Left, -0.3f}}, OverlayLayer::PanelBacking, true, -0.3, 0, 1, 2},
        {"no page below scene 1", {{TrackId::Scene, 0.99f}}, OverlayLayer::TextPage, false, 0, 0, 0, 0},
        {"page on the panel", {{TrackId::Scene, 1.0f}, {TrackId::Left, 0.25f}, {TrackId::Z, -0.5f}},
         OverlayLayer::TextPage, true, 0.75, -0.5, 0.4, 1.9},
        {"logo", {{TrackId::LogoX, 4.0f}, {TrackId::LogoY, -3.0f}, {TrackId::LogoS, 0.5f}}, OverlayLayer::Logo,
         true, 0.4, -0.3, 0.5, 1.5},
        {"mirrored logo", {{TrackId::LogoS, -0.5f}}, OverlayLayer::Logo, true, 0, 0, 0.5, 1.5},
        {"sunglasses on the logo", {{TrackId::LogoX, 4.0f}, {TrackId::LogoS, 0.5f}, {TrackId::Glasses, 0.6f}},
         OverlayLayer::Sunglasses, true, 0.4 - 0.5 * 0.38 * 0.57, 0.5 * 0.38 * 1.0, 0.5 * 0.38, 1.5},
        {"no card below 555", {{TrackId::Scene, std::nextafter(555.0f, 0.0f)}}, OverlayLayer::ExitCard, false, 0,
         0, 0, 0},
        {"card from 555", {{TrackId::Scene, 555.0f}}, OverlayLayer::ExitCard, true, 0, -0.7, 0.4, 2},
    };
    for (const Case& c : cases) {
        // Tracks a case does not name stay at zero, which is why the mirrored logo is expected in
        // the centre.
        TrackValues values = {};
        for (const auto& [id, value] : c.values)
            values[id] = value;
        EyeSquare square = overlaySquare(c.layer, values);
        PictureRect rect = overlayRect(c.layer, values, view);
        ASSERT_EQ(square.drawn, c.drawn) << c.what;
        // A layer that is not drawn must have a rectangle of no width. The edge checks are skipped
        // because its expected distance is 0, which across and up would divide by.
        if (!c.drawn) {
            EXPECT_EQ(rect.right - rect.left, 0.0) << c.what;
            continue;
        }
        EXPECT_NEAR(square.distance, c.distance, 1e-6) << c.what;
        EXPECT_NEAR(rect.left, across(c.x - c.half, c.distance), 1e-3) << c.what;
        EXPECT_NEAR(rect.right, across(c.x + c.half, c.distance), 1e-3) << c.what;
        EXPECT_NEAR(rect.bottom, up(c.y - c.half, c.distance), 1e-3) << c.what;
        EXPECT_NEAR(rect.top, up(c.y + c.half, c.distance), 1e-3) << c.what;
    }
}

// A page's texture is "scene" plus 72, so the twelve pages take ids 73 to 84. The exit card's id,
// 72, lies directly below them, where a "scene" of 0 would land.
TEST(TextureIds, NameTheOverlays)
{
    EXPECT_EQ(PANEL_BACKING_TEXTURE, 64);
    EXPECT_EQ(LOGO_TEXTURE, 65);
    EXPECT_EQ(SUNGLASSES_TEXTURE, 66);
    EXPECT_EQ(EXIT_CARD_TEXTURE, 72);
    EXPECT_EQ(FIRST_TEXT_PAGE, 73);
    EXPECT_EQ(TEXT_PAGE_COUNT, 12);
    EXPECT_EQ(1 + TEXT_PAGE_OFFSET, FIRST_TEXT_PAGE); // "scene" 1 shows the first page
}

// The set's meshes and their images, stated again to check the table.
TEST(TextureIds, EachMeshWearsItsImage)
{
    struct Case {
        int mesh;
        int scheme;
        TextureId texture;
    };
    // The first row tries several schemes on meshes that ignore them. Where a mesh appears with
    // more than one scheme below, its ids run on with the scheme: M24 has 69 for scheme 2 and 71
    // for scheme 4. These later rows name eleven different meshes, the number counted at the end.
    const Case cases[] = {
        {5, 0, 13},  {7, 4, 19},  {22, 3, 62}, {23, 1, 63}, {9, 2, 25},  {14, 2, 38}, // one image whatever the scheme
        {8, 2, 22},  {1, 2, 3},   {24, 2, 69},                                          // scheme 2
        {8, 3, 23},  {15, 3, 42},                                                       // scheme 3
        {1, 0, 1},   {2, 4, 10},  {6, 0, 14},  {10, 1, 27}, {11, 4, 35}, {19, 0, 47}, {20, 4, 56}, {21, 0, 57},
        {24, 4, 71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meshTexture(c.mesh, c.scheme), c.texture) << "M" << c.mesh << " scheme " << c.scheme;
    // Every mesh wears a set image other than an overlay's, eleven of them by scheme.
    int bySchemeSet = 0;
    // Meshes are numbered from 1, so entry 0 of MESH_TEXTURES is not looked at. Ids 64 to 66
    // belong to the overlays although they lie in the middle of the meshes' range.
    for (int mesh = 1; mesh <= SET_MESH_COUNT; ++mesh) {
        bySchemeSet += MESH_TEXTURES[mesh].bySchemeSet;
        for (int scheme = 0; scheme < COLOUR_SCHEME_COUNT; ++scheme) {
            TextureId id = meshTexture(mesh, scheme);
            EXPECT_TRUE(id >= 1 && id <= 71 && (id < 64 || id > 66)) << "M" << mesh << " scheme " << scheme;
        }
    }
    EXPECT_EQ(bySchemeSet, 11);
}

// One length covers an error on any of the three axes, and a NaN coordinate fails too, since NaN
// is not less than the tolerance.
double distance(Point3 a, Point3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The 5.5 is part of the camera's frame and not of the pose: the translation along z is shiftZ -
// 5.5, so a pose of zeros stands 5.5 back, looking down -Z.
TEST(CameraRig, AtRestTheSetIsFiveAndAHalfAhead)
{
    CameraPose rest = {};
    EXPECT_LT(distance(cameraEye(rest), {0.0, 0.0, 5.5}), 1e-12);
    EXPECT_LT(distance(cameraForward(rest), {0.0, 0.0, -1.0}), 1e-12);
    double m[16];
    cameraModelview(rest, m);
    EXPECT_LT(distance(toEyeSpace(m, {0.0, 0.0, 0.0}), {0.0, 0.0, -5.5}), 1e-12);
}

TEST(CameraRig, TranslatesThenRotatesXThenYThenZ)
{
    // A quarter turn about Y only: the set's +X axis comes to point at the eye.
    CameraPose pose = {1.0f, 2.0f, 3.0f, 0.0f, 90.0f, 0.0f};
    double m[16];
    cameraModelview(pose, m);
    // The point is turned before it is shifted: (1, 0, 0) becomes (0, 0, -1), and adding (1, 2, 3
    // - 5.5) gives (1, 2, -3.5). A shift applied before the turn would end elsewhere.
    Point3 p = toEyeSpace(m, {1.0, 0.0, 0.0});
    EXPECT_LT(distance(p, {1.0, 2.0, 3.0 - 5.5 - 1.0}), 1e-9);
    // And about X first: the set's +Y axis then points away from the viewer.
    CameraPose tilt = {0.0f, 0.0f, 0.0f, 90.0f, 90.0f, 0.0f};
    cameraModelview(tilt, m);
    // This pins the order of the turns. The Y turn leaves (0, 1, 0) alone and the X turn takes it
    // to (0, 0, 1), hence -5.5 + 1 = -4.5. Turned about X before Y, the point would land at (1, 0,
    // -5.5).
    EXPECT_LT(distance(toEyeSpace(m, {0.0, 1.0, 0.0}), {0.0, 0.0, -4.5}), 1e-9);
}

// cameraLookingAt is checked as the inverse of cameraEye and cameraModelview. The tolerance is
// 1e-4 because the pose holds floats. The cases include a nearly vertical view and an eye placed
// on its own target, where no direction exists but the position must still come out right.
TEST(CameraRig, LookingAtPutsTheEyeThereAndTheTargetAhead)
{
    struct Case {
        Point3 eye, target;
    };
    const Case cases[] = {
        {{0, 0, 5.5}, {0, 0, 0}},       {{3, 2, 4}, {0, 0.5, 0}},     {{-4, 1, -3}, {1, 0, 1}},
        {{0.2, 6, 0.1}, {0, 0, 0}},     {{2, -1, 0}, {-2, -1, 0}},    {{1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        CameraPose pose = cameraLookingAt(c.eye, c.target);
        EXPECT_EQ(pose.rz, 0.0f);
        EXPECT_LT(distance(cameraEye(pose), c.eye), 1e-4) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
        double m[16];
        cameraModelview(pose, m);
        Point3 t = toEyeSpace(m, c.target);
        double ahead = distance(c.eye, c.target);
        // The tolerance grows with the distance but never drops below 1e-4: with the eye on the
        // target the distance is 0, and nothing is less than a bound of 0.
        EXPECT_LT(std::hypot(t.x, t.y), 1e-4 * std::fmax(1.0, ahead));
        EXPECT_NEAR(t.z, -ahead, 1e-4 * std::fmax(1.0, ahead));
    }
}

// A rolled camera: the eye there, the target straight ahead, and a point
// above the target (set's +Y) seen turned by the roll: for a roll of r
// degrees it lies at r degrees clockwise from straight up on the picture.
TEST(CameraRig, RolledLookingAtTurnsThePictureClockwise)
{
    struct Case {
        Point3 eye, target;
        double roll;
    };
    const Case cases[] = {
        {{0, 0, 5.5}, {0, 0, 0}, 30.0},       {{0.5, 2.1, 3.6}, {-1.1, 2.2, 3.0}, -20.0},
        {{3, 2, 4}, {0, 0.5, 0}, 90.0},       {{-0.4, 1.3, 4.5}, {-0.9, 1.8, 4.2}, -17.5},
        {{1, 1, 1}, {-1, 0.2, 1.3}, 0.0},
    };
    for (const Case& c : cases) {
        CameraPose pose = cameraLookingAt(c.eye, c.target, c.roll);
        EXPECT_LT(distance(cameraEye(pose), c.eye), 1e-4) << c.roll;
        double m[16];
        cameraModelview(pose, m);
        Point3 t = toEyeSpace(m, c.target);
        double ahead = distance(c.eye, c.target);
        EXPECT_LT(std::hypot(t.x, t.y), 1e-4 * ahead) << c.roll;
        Point3 above = toEyeSpace(m, {c.target.x, c.target.y + 0.1, c.target.z});
        // The arguments are x first, then y, so the angle starts at straight up and grows to the
        // right: an offset of (0, 0.1) gives 0 degrees, (0.1, 0) gives 90.
        double clockwise = std::atan2(above.x - t.x, above.y - t.y) * 180.0 / 3.14159265358979;
        EXPECT_NEAR(clockwise, c.roll, 0.01) << c.eye.x << " " << c.roll;
    }
    // Rolled keys along a tilt from the sky down to the set lie near each
    // other track by track (the form with the small cam.rz), so that the
    // tracks interpolate between them without swinging round.
    CameraPose previous = cameraLookingAt({-0.42, 2.16, 0.15}, {-1.7, 6.0, 1.26}, 2.5);
    // The target sinks in steps of 0.1 past the eye's own height of 2.16. The same view can be
    // written with other angles, rx and rz both half a turn away; a switch to that form between
    // two steps would break both limits.
    for (double y = 5.9; y > 1.0; y -= 0.1) {
        CameraPose pose = cameraLookingAt({-0.42, 2.16, 0.15}, {-1.7, y, 1.26}, 2.5);
        EXPECT_LT(std::fabs(pose.rx - previous.rx) + std::fabs(pose.ry - previous.ry) + std::fabs(pose.rz - previous.rz),
                  10.0f) << "target height " << y;
        EXPECT_LT(std::fabs(pose.rz), 10.0f) << "target height " << y;
        previous = pose;
    }
    // No roll is the upright camera, key for key.
    CameraPose upright = cameraLookingAt({0.5, 2.1, 3.6}, {-1.1, 2.2, 3.0});
    CameraPose unrolled = cameraLookingAt({0.5, 2.1, 3.6}, {-1.1, 2.2, 3.0}, 0.0);
    // Flattening the pose lets a single EXPECT_EQ compare the six values, bit of rounding
    // included, with no tolerance.
    auto fields = [](const CameraPose& p) {
        return std::vector<float>({p.shiftX, p.shiftY, p.shiftZ, p.rx, p.ry, p.rz});
    };
    EXPECT_EQ(fields(upright), fields(unrolled));
}

// Letter i stands at step head - 20 * i and is placed only from step 1 to pathPoints - 1. With
// head 100 on 100 points, letter 0 at step 100 and letter 5 at step 0 both drop out. Comparing
// whole lists also fixes the order, from the head backwards.
TEST(ScrollLetters, StandTwentyStepsApartFromTheHeadBack)
{
    struct Case {
        int64_t head, pathPoints, textLength;
        std::vector<std::pair<int64_t, int64_t>> placed; // (step, letter)
    };
    const Case cases[] = {
        {0, 100, 10, {}},
        {1, 100, 10, {{1, 0}}},
        {41, 100, 10, {{41, 0}, {21, 1}, {1, 2}}},
        {41, 100, 2, {{41, 0}, {21, 1}}},                    // the text ends first
        {130, 100, 10, {{90, 2}, {70, 3}, {50, 4}, {30, 5}, {10, 6}}}, // past the path's end
        {100, 100, 10, {{80, 1}, {60, 2}, {40, 3}, {20, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int64_t, int64_t>> placed;
        forEachPlacedLetter(c.head, c.pathPoints, c.textLength,
                            [&](int64_t step, int64_t letter) { placed.push_back({step, letter}); });
        EXPECT_EQ(placed, c.placed) << "head " << c.head;
    }
}

} // namespace
