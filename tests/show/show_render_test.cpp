// Render tests of the show: frames drawn at chosen rows on a real context
// (Mesa under Xvfb; Wine on it for the Windows build), with the OpenGL calls
// recorded on their way to the driver (gl_recorder.h) for exact checks of
// what a frame drew, and the picture read back where the picture is the
// point.
//
// The tests run inside runDisplay's init callback, in the full-screen window
// with the shell's viewport, projection and depth test, after the show has
// loaded everything as at start-up (without the music) from a res/ written
// here: a track file for each track the cases use, where every case has a
// row of its own at which its tracks hold its values (hold keys; every
// other track 0), and a test image of four coloured quadrants as every
// text page.
#include "asset_set.h"
#include "bitmap_font.h"
#include "display.h"
#include "fixtures.h"
#include "gl_recorder.h"
#include "overlay_layers.h"
#include "show.h"
#include "temp_dir.h"
#include "texture_loader.h"
#include "track_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------- the tracks

struct Setting {
    const char* track;
    float value;
};

std::vector<std::vector<Setting>> moments;

// The row at which the tracks will hold `settings`, and 0 on every track
// not named. Only before writeTrackFiles().
Row moment(std::vector<Setting> settings)
{
    moments.push_back(std::move(settings));
    return Row(100 * moments.size());
}

// One file per track named by any moment, with a hold key at every
// moment's row.
void writeTrackFiles()
{
    std::map<std::string, std::vector<TrackKey>> tracks;
    for (const auto& settings : moments)
        for (const Setting& s : settings)
            tracks[s.track];
    for (auto& [name, keys] : tracks) {
        for (size_t i = 0; i < moments.size(); ++i) {
            float value = 0.0f;
            for (const Setting& s : moments[i])
                if (name == s.track)
                    value = s.value;
            keys.push_back({int32_t(100 * (i + 1)), value, Hold});
        }
        TempDir::writeFile("res/sync_" + name + ".qavo", encodeTrackFile(keys));
    }
}

// ------------------------------------------------------ what a frame drew

struct Colour {
    float r, g, b, a;
    bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
const Colour WHITE = {1, 1, 1, 1};

struct Recording {
    Colour startColour; // the current colour when the recording began
    std::vector<GlCall> calls;
};

Recording recordFrame(Row row)
{
    Recording r;
    glGetFloatv(GL_CURRENT_COLOR, &r.startColour.r);
    startRecording();
    drawFrame(row);
    r.calls = stopRecording();
    return r;
}

// Walks the calls keeping the bound texture and the current colour.
struct Walk {
    unsigned texture = 0;
    Colour colour;
    const void* vertices = nullptr;
    unsigned listBase = 0;
    const float* rasterPos = nullptr;
};

template <typename F>
void walk(const Recording& r, F onCall)
{
    Walk w;
    w.colour = r.startColour;
    for (const GlCall& c : r.calls) {
        switch (c.op) {
        case GlOp::BIND_TEXTURE: w.texture = c.id; break;
        case GlOp::COLOR: w.colour = {c.v[0], c.v[1], c.v[2], c.v[3]}; break;
        case GlOp::VERTEX_POINTER: w.vertices = c.pointer; break;
        case GlOp::LIST_BASE: w.listBase = c.id; break;
        case GlOp::RASTER_POS: w.rasterPos = c.v; break;
        default: break;
        }
        onCall(c, w);
    }
}

MeshId meshOf(const void* positions)
{
    for (int m = M1; m <= M24; ++m)
        if (meshData(MeshId(m)).positions == positions)
            return MeshId(m);
    return MeshId(0);
}

struct MeshDraw {
    MeshId mesh;
    unsigned texture;
    Colour colour;
    int count;
    unsigned mode;
};

std::vector<MeshDraw> meshDraws(const Recording& r)
{
    std::vector<MeshDraw> draws;
    walk(r, [&](const GlCall& c, const Walk& w) {
        if (c.op == GlOp::DRAW_ARRAYS)
            draws.push_back({meshOf(w.vertices), w.texture, w.colour, c.count, c.id});
    });
    return draws;
}

// The index of a path point, by its exact coordinates; -1 when it is none.
int pathIndex(const float* p)
{
    for (int n = 0; n < SCROLL_PATH_POINTS; ++n)
        if (ScrollPath[n][0] == p[0] && ScrollPath[n][1] == p[1] && ScrollPath[n][2] == p[2])
            return n;
    return -1;
}

struct Character {
    int point;    // path index of the raster position
    unsigned list;
    Colour colour; // current when the raster position was set
};

std::vector<Character> characters(const Recording& r)
{
    std::vector<Character> out;
    Colour atRasterPos{};
    walk(r, [&](const GlCall& c, const Walk& w) {
        if (c.op == GlOp::RASTER_POS)
            atRasterPos = w.colour;
        if (c.op == GlOp::CALL_LISTS) {
            EXPECT_EQ(c.count, 1);
            out.push_back({w.rasterPos ? pathIndex(w.rasterPos) : -1, w.listBase + c.id, atRasterPos});
        }
    });
    return out;
}

struct Quad {
    unsigned texture;
    Colour colour;
};

std::vector<Quad> quads(const Recording& r)
{
    std::vector<Quad> out;
    walk(r, [&](const GlCall& c, const Walk& w) {
        if (c.op == GlOp::BEGIN && c.id == GL_QUADS)
            out.push_back({w.texture, w.colour});
    });
    return out;
}

int countOf(const std::vector<GlCall>& calls, GlOp op)
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const GlCall& c) { return c.op == op; }));
}

// ----------------------------------------------------------- the picture

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // bottom row first, as OpenGL reads it

    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Image readBackBuffer()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Image image;
    image.width = display.desktopWidth;
    image.height = display.desktopHeight;
    image.rgb.resize(size_t(image.width) * image.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

// The frame at `row`, drawn after a frame at rest, so that the state one
// frame leaves to the next is the same for every picture compared.
Row restRow;
Image drawPicture(Row row)
{
    drawFrame(restRow);
    drawFrame(row);
    glFinish();
    return readBackBuffer();
}

struct Pixel {
    int x, y; // window pixels, y from the bottom
};

// Where a point in eye space lands in the window.
Pixel project(float x, float y, float z)
{
    double p[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double cx = p[0] * x + p[4] * y + p[8] * z + p[12];
    double cy = p[1] * x + p[5] * y + p[9] * z + p[13];
    double cw = p[3] * x + p[7] * y + p[11] * z + p[15];
    return {int(std::floor(viewport[0] + (cx / cw + 1) * 0.5 * viewport[2])),
            int(std::floor(viewport[1] + (cy / cw + 1) * 0.5 * viewport[3]))};
}

struct Rect {
    int left, bottom, right, top; // inclusive
    bool contains(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

// The window rectangle of a square of half size `half` centred on the eye
// space point (x, y, z), facing the viewer, one pixel wider all round.
Rect squareOnScreen(float x, float y, float z, float half)
{
    Pixel a = project(x - half, y - half, z), b = project(x + half, y + half, z);
    return {a.x - 1, a.y - 1, b.x + 1, b.y + 1};
}

bool isNear(const unsigned char* pixel, int r, int g, int b, int tolerance = 3)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance
           && std::abs(pixel[2] - b) <= tolerance;
}

// ------------------------------------------------------------ the cases

struct SchemeCase {
    float rgbs;
    int scheme;
    Row row;
};
SchemeCase SCHEME_CASES[] = {
    {0.0f, 2, 0},
    {1.0f, 3, 0}, // not 1
    {4.0f, 4, 0},
    {std::nextafter(2.0f, 3.0f), 2, 0}, // not 2.0, so not scheme 0
};

struct TintCase {
    float camS;
    Colour m22, m23;
    Row row;
};
TintCase TINT_CASES[] = {
    {5.0f, {0, 1, 0, 1}, WHITE, 0},           // bits 0 and 2
    {2.5f, {1, 0, 1, 1}, WHITE, 0},           // rounds to 2, halves to even
    {24.0f, WHITE, {0, 0, 1, 1}, 0},          // bits 3 and 4
    {63.0f, {0, 0, 0, 1}, {0, 0, 0, 1}, 0},
    {-1.0f, {0, 0, 0, 1}, {0, 0, 0, 1}, 0},   // every bit set
};

struct ScrollCase {
    float text;
    int count;      // characters on the path
    int firstPoint; // path index of the first one drawn
    int firstChar;  // its index in the text; each next one is 20 points back and one character on
    Row row;
};
ScrollCase SCROLL_CASES[] = {
    {0.4f, 0, 0, 0, 0},
    {41.0f, 3, 41, 0, 0},
    {40.5f, 2, 40, 0, 0},      // rounds to 40
    {3500.0f, 172, 3440, 3, 0}, // characters 0..2 would lie past the end
    {77521.0f, 172, 3441, 3704, 0}, // the last one, 3875, at point 21
    {80956.0f, 1, 3456, 3875, 0},   // the last character on the last point
    {80957.0f, 0, 0, 0, 0},
};

struct OverlayCase {
    float scene;
    std::vector<unsigned> quads; // textures of the squares, in drawing order
    Row row;
};
OverlayCase OVERLAY_CASES[] = {
    {0.0f, {64, 65, 66}, 0},
    {1.0f, {64, 73, 65, 66}, 0},
    {12.0f, {64, 84, 65, 66}, 0},
    {2.5f, {64, 74, 65, 66}, 0},  // 74.5 rounds to 74
    {13.0f, {64, 85, 65, 66}, 0}, // no image: drawn untextured
    {554.9f, {64, 627, 65, 66}, 0},
    {555.0f, {64, 627, 65, 66, 72}, 0},
    {600.0f, {64, 672, 65, 66, 72}, 0},
};

Row cardFadingRow;   // scene 600, fade 0.25, logo shown
Row fadedNoCardRow;  // scene 0, fade 0.25

struct PageCase {
    float scene;
    bool page;  // the quadrants image is on the panel
    bool white; // an untextured white square is
    Row row;
};
PageCase PAGE_CASES[] = {
    {0.0f, false, false, 0},
    {1.0f, true, false, 0},
    {13.0f, false, true, 0},
};

// Textures far away, at grazing angles and scaled down, where mipmaps would
// be sampled if any filter used them: every scheme, the scroll text, a page
// on the panel, a small logo.
std::vector<Setting> MIPMAP_SETTINGS[] = {
    {},
    {{"cam.z", -20.0f}, {"rgbs", 1.0f}},
    {{"cam.z", -60.0f}, {"cam.rx", 35.0f}, {"cam.ry", 20.0f}, {"rgbs", 2.0f}},
    {{"cam.z", -9.0f}, {"cam.rx", 80.0f}, {"rgbs", 3.0f}, {"text", 2000.0f}},
    {{"cam.x", 3.0f}, {"cam.z", -14.0f}, {"cam.ry", 70.0f}, {"rgbs", 4.0f}, {"text", 900.0f}},
    {{"cam.z", -30.0f}, {"cam.rz", 45.0f}, {"scene", 3.0f}, {"fade", 1.0f}, {"logo.s", 0.15f}},
    {{"scene", 600.0f}, {"fade", 1.0f}, {"logo.s", 0.4f}, {"left", 2.0f}, {"z", 1.0f}},
};
std::vector<Row> mipmapRows;

// The layers moved about by their tracks. Scene 600 draws the exit card and
// binds a page id without an image (an untextured square); scene 0 shows
// neither page nor card.
struct LayerCase {
    std::vector<Setting> settings;
    Row row;
};
LayerCase LAYER_CASES[] = {
    {{{"scene", 600.0f}, {"fade", 1.0f}, {"logo.s", 1.0f}}, 0},
    {{{"scene", 600.0f}, {"fade", 1.0f}, {"left", -0.3f}, {"z", 0.25f}, {"logo.x", 4.0f}, {"logo.y", -3.0f},
      {"logo.s", 0.35f}, {"glasses", 0.2f}},
     0},
    {{{"scene", 0.0f}, {"fade", 1.0f}, {"left", 0.6f}, {"z", -0.5f}, {"logo.x", -6.0f}, {"logo.y", 2.5f},
      {"logo.s", 0.2f}, {"glasses", -0.3f}},
     0},
};

Row cardRows[2][2]; // [fade 0 or 1][scene 554 or 555]
Row logoRows[3];    // fade 1 logo.s 0, fade 0 logo.s 1, fade 1 logo.s 1

void defineMoments()
{
    restRow = moment({});
    for (SchemeCase& c : SCHEME_CASES)
        c.row = moment({{"rgbs", c.rgbs}});
    for (TintCase& c : TINT_CASES)
        c.row = moment({{"cam.s", c.camS}});
    for (ScrollCase& c : SCROLL_CASES)
        c.row = moment({{"text", c.text}});
    for (OverlayCase& c : OVERLAY_CASES)
        c.row = moment({{"scene", c.scene}, {"fade", 1.0f}, {"logo.s", 1.0f}});
    cardFadingRow = moment({{"scene", 600.0f}, {"fade", 0.25f}, {"logo.s", 1.0f}});
    fadedNoCardRow = moment({{"scene", 0.0f}, {"fade", 0.25f}, {"logo.s", 1.0f}});
    for (PageCase& c : PAGE_CASES)
        c.row = moment({{"scene", c.scene}});
    for (int fade = 0; fade < 2; ++fade)
        for (int card = 0; card < 2; ++card)
            cardRows[fade][card] = moment({{"scene", card ? 555.0f : 554.0f}, {"fade", float(fade)}});
    logoRows[0] = moment({{"fade", 1.0f}, {"logo.s", 0.0f}});
    logoRows[1] = moment({{"fade", 0.0f}, {"logo.s", 1.0f}});
    logoRows[2] = moment({{"fade", 1.0f}, {"logo.s", 1.0f}});
    for (const auto& settings : MIPMAP_SETTINGS)
        mipmapRows.push_back(moment(settings));
    for (LayerCase& c : LAYER_CASES)
        c.row = moment(c.settings);
}

// ------------------------------------------------------------ the tests

TEST(Scene, TwentyFourMeshesInOrderWithTheTexturesOfTheScheme)
{
    struct Step {
        MeshId mesh;
        unsigned texture; // the first of five for the meshes that follow the scheme
        bool byScheme;
    };
    const Step ORDER[24] = {
        {M5, 13, false}, {M7, 19, false}, {M22, 62, false}, {M23, 63, false}, {M9, 25, false},
        {M12, 36, false}, {M13, 37, false}, {M14, 38, false}, {M3, 11, false}, {M4, 12, false},
        {M17, 45, false}, {M18, 46, false}, {M16, 44, false}, {M8, 20, true}, {M10, 26, true},
        {M11, 31, true}, {M19, 47, true}, {M20, 52, true}, {M21, 57, true}, {M1, 1, true},
        {M24, 67, true}, {M6, 14, true}, {M2, 6, true}, {M15, 39, true},
    };
    for (const SchemeCase& c : SCHEME_CASES) {
        SCOPED_TRACE(testing::Message() << "rgbs " << c.rgbs);
        std::vector<MeshDraw> draws = meshDraws(recordFrame(c.row));
        ASSERT_EQ(draws.size(), 24u);
        for (size_t i = 0; i < 24; ++i) {
            SCOPED_TRACE(testing::Message() << "draw " << i + 1);
            const Step& s = ORDER[i];
            EXPECT_EQ(draws[i].mesh, s.mesh);
            EXPECT_EQ(draws[i].texture, s.texture + (s.byScheme ? unsigned(c.scheme) : 0u));
            EXPECT_EQ(draws[i].count, meshData(s.mesh).vertexCount);
            EXPECT_EQ(draws[i].mode, unsigned(GL_TRIANGLES));
        }
    }
}

TEST(Scene, TintFlagsSwitchChannelsOfTwoMeshesOnly)
{
    for (const TintCase& c : TINT_CASES) {
        SCOPED_TRACE(testing::Message() << "cam.s " << c.camS);
        std::vector<MeshDraw> draws = meshDraws(recordFrame(c.row));
        ASSERT_EQ(draws.size(), 24u);
        EXPECT_EQ(draws[2].colour, c.m22);
        EXPECT_EQ(draws[3].colour, c.m23);
        for (size_t i = 4; i < draws.size(); ++i)
            EXPECT_EQ(draws[i].colour, WHITE) << "draw " << i + 1;
    }
}

TEST(ScrollText, CharactersAtTheirPathPoints)
{
    for (const ScrollCase& c : SCROLL_CASES) {
        SCOPED_TRACE(testing::Message() << "text " << c.text);
        std::vector<Character> drawn = characters(recordFrame(c.row));
        ASSERT_EQ(int(drawn.size()), c.count);
        for (int k = 0; k < c.count; ++k) {
            SCOPED_TRACE(k);
            int j = c.firstChar + k;
            EXPECT_EQ(drawn[k].point, c.firstPoint - 20 * k);
            EXPECT_EQ(drawn[k].list, FontListBase + static_cast<unsigned char>(scrollText[j]));
            EXPECT_EQ(drawn[k].colour, WHITE);
        }
    }
}

// Every head position from before the start until after the end: the number
// of characters against counting them out one point at a time, and never
// more than 173. Calls are only recorded here, not drawn.
TEST(ScrollText, NeverMoreThan173Characters)
{
    int most = 0;
    for (int head = -3; head <= 81000; ++head) {
        int expected = 0;
        for (int n = head; n >= 1; n -= 20)
            if (n <= 3456 && (head - n) / 20 < SCROLL_TEXT_LENGTH)
                expected++;
        startRecording(false);
        drawScrollText(float(head));
        std::vector<GlCall> calls = stopRecording();
        int drawn = countOf(calls, GlOp::CALL_LISTS);
        if (drawn != expected) {
            ADD_FAILURE() << "head " << head << ": " << drawn << " characters, expected " << expected;
            return;
        }
        most = std::max(most, drawn);
    }
    EXPECT_EQ(most, 173);
}

TEST(Overlays, PageAndExitCardChosenByScene)
{
    for (const OverlayCase& c : OVERLAY_CASES) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene);
        std::vector<unsigned> textures;
        for (const Quad& q : quads(recordFrame(c.row)))
            textures.push_back(q.texture);
        EXPECT_EQ(textures, c.quads);
    }
}

TEST(Overlays, LogoSunglassesAndCardFadeTogether)
{
    std::vector<Quad> drawn = quads(recordFrame(cardFadingRow));
    ASSERT_EQ(drawn.size(), 5u);
    const Colour faded = {1, 1, 1, 0.25f};
    EXPECT_EQ(drawn[0].colour, WHITE);  // panel
    EXPECT_EQ(drawn[1].colour, WHITE);  // page
    EXPECT_EQ(drawn[2].colour, faded);  // logo
    EXPECT_EQ(drawn[3].colour, faded);  // sunglasses
    EXPECT_EQ(drawn[4].colour, faded);  // exit card
}

// The colour the logo layer leaves is the one the next frame's first two
// meshes are drawn in; blending stays on after a frame with the exit card
// and is off after one without.
TEST(FrameState, ColourAndBlendingCarryIntoTheNextFrame)
{
    struct Case {
        Row first;
        bool blendingAfter;
    };
    for (const Case& c : {Case{cardFadingRow, true}, Case{fadedNoCardRow, false}}) {
        recordFrame(c.first);
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blendingAfter);
        std::vector<MeshDraw> next = meshDraws(recordFrame(restRow));
        ASSERT_EQ(next.size(), 24u);
        EXPECT_EQ(next[0].colour, (Colour{1, 1, 1, 0.25f}));
        EXPECT_EQ(next[1].colour, (Colour{1, 1, 1, 0.25f}));
        EXPECT_EQ(next[4].colour, WHITE);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

// Until all 72 embedded images are handled a frame draws and presents
// nothing: the back buffer keeps what it had. Then a frame draws the 24
// meshes and presents once, last.
TEST(FrameStep, NothingBeforeAllEmbeddedImagesAreHandled)
{
    const int32_t loaded = TexturesLoaded;
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    TexturesLoaded = LAST_EMBEDDED_TEXTURE - 1;
    startRecording();
    frameStep();
    std::vector<GlCall> calls = stopRecording();
    TexturesLoaded = loaded;
    EXPECT_TRUE(calls.empty());
    Image image = readBackBuffer();
    int notGreen = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            notGreen += !isNear(image.at(x, y), 0, 255, 0, 0);
    EXPECT_EQ(notGreen, 0);

    startRecording();
    frameStep();
    calls = stopRecording();
    EXPECT_EQ(countOf(calls, GlOp::DRAW_ARRAYS), 24);
    EXPECT_EQ(countOf(calls, GlOp::PRESENT), 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().op, GlOp::PRESENT);
}

// The page sits on the panel where the layers' model puts it. The pages are
// the quadrants image: red and green above blue and white, so the picture
// also says which way up and round it is drawn.
TEST(Picture, TextPageOnThePanel)
{
    TrackValues values = {};
    values[TrackId::Scene] = PAGE_SCENE;
    EyeSquare square = overlaySquare(OverlayLayer::TextPage, values);
    const float x = float(square.x), y = float(square.y), z = -float(square.distance);
    const float half = float(square.half / 2.0); // quadrant centres
    const Pixel points[4] = {project(x - half, y + half, z), project(x + half, y + half, z),
                             project(x - half, y - half, z), project(x + half, y - half, z)};
    const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const PageCase& c : PAGE_CASES) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene);
        Image image = drawPicture(c.row);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            const unsigned char* p = image.at(points[q].x, points[q].y);
            const int* page = colours[q];
            SCOPED_TRACE(testing::Message() << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]));
            if (c.page) {
                EXPECT_TRUE(isNear(p, page[0], page[1], page[2]));
            } else if (c.white) {
                EXPECT_TRUE(isNear(p, 255, 255, 255));
            } else {
                EXPECT_FALSE(isNear(p, page[0], page[1], page[2]));
                EXPECT_FALSE(isNear(p, 255, 255, 255));
            }
        }
    }
}

// The card: from EXIT_CARD_SCENE it covers its square (black, with white
// lettering) and changes nothing outside it; with fade 0 it is invisible.
TEST(Picture, ExitCardFromItsSceneUnlessFadedOut)
{
    TrackValues values = {};
    values[TrackId::Scene] = EXIT_CARD_SCENE;
    EyeSquare square = overlaySquare(OverlayLayer::ExitCard, values);
    Rect card = squareOnScreen(float(square.x), float(square.y), -float(square.distance), float(square.half));
    for (int fade = 0; fade < 2; ++fade) {
        SCOPED_TRACE(testing::Message() << "fade " << fade);
        Image without = drawPicture(cardRows[fade][0]);
        Image with = drawPicture(cardRows[fade][1]);
        int changedOutside = 0, changedInside = 0, white = 0, black = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                bool changed = !isNear(with.at(x, y), without.at(x, y)[0], without.at(x, y)[1], without.at(x, y)[2], 0);
                if (!card.contains(x, y)) {
                    changedOutside += changed;
                    continue;
                }
                changedInside += changed;
                white += isNear(with.at(x, y), 255, 255, 255, 40);
                black += isNear(with.at(x, y), 0, 0, 0, 0);
            }
        EXPECT_EQ(changedOutside, 0);
        if (fade) {
            EXPECT_GT(changedInside, 0);
            EXPECT_GT(white, 500) << "no lettering";
            EXPECT_GT(black, 20000);
        } else {
            EXPECT_EQ(changedInside, 0);
        }
    }
}

// Scale 0 and fade 0 both leave no trace of the logo and its sunglasses;
// with both at 1 the logo is there.
TEST(Picture, LogoGoneAtScaleZeroAsAtFadeZero)
{
    Image collapsed = drawPicture(logoRows[0]);
    Image faded = drawPicture(logoRows[1]);
    Image shown = drawPicture(logoRows[2]);
    EXPECT_TRUE(collapsed.rgb == faded.rgb);
    EXPECT_FALSE(collapsed.rgb == shown.rgb);
}

// The Linux loader makes no mipmaps, since no filter samples them (Windows
// makes them as it always did): once every texture has its levels, every
// picture stays the same to the bit.
TEST(Picture, MipmapLevelsChangeNoPixel)
{
    ASSERT_NE(display.generateMipmap, nullptr);
    std::vector<Image> before;
    for (Row row : mipmapRows)
        before.push_back(drawPicture(row));

    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_TEXT_PAGE; ++id) {
        SCOPED_TRACE(id);
        glBindTexture(GL_TEXTURE_2D, GLuint(id));
        GLint width = 0, height = 0, level1Width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        ASSERT_GT(width, 0) << "every image and page is loaded";
        display.generateMipmap(GL_TEXTURE_2D);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1Width);
        if (width > 1 || height > 1) {
            ASSERT_GT(level1Width, 0);
        }
    }

    for (size_t i = 0; i < mipmapRows.size(); ++i) {
        SCOPED_TRACE(i);
        Image after = drawPicture(mipmapRows[i]);
        EXPECT_TRUE(after.rgb == before[i].rgb);
        // Something was drawn, not a black screen (the far scenes are dark
        // and small).
        size_t lit = std::count_if(after.rgb.begin(), after.rgb.end(), [](unsigned char v) { return v > 16; });
        EXPECT_GT(lit, after.rgb.size() / 100);
    }
}

// The rectangles of the layers' model are where the show draws the layers:
// each layer is drawn alone, its images replaced by flat colours (the
// backing blue, the logo red, the sunglasses green, the card white; the page
// at scene 600 binds an id without an image and is white), and the box of
// each colour on the picture is the model's rectangle to a pixel.
struct FlatImage {
    TextureId id;
    unsigned char rgba[4];
};
const FlatImage FLAT_IMAGES[] = {
    {PANEL_BACKING_TEXTURE, {0, 0, 255, 255}},
    {LOGO_TEXTURE, {255, 0, 0, 255}},
    {SUNGLASSES_TEXTURE, {0, 255, 0, 255}},
    {EXIT_CARD_TEXTURE, {255, 255, 255, 255}},
};

// A texture's first level and its wrap modes, to be put back as they were.
struct SavedImage {
    TextureId id;
    GLint width, height, format, wrapS, wrapT;
    std::vector<unsigned char> rgba;
};
SavedImage saveImage(TextureId id)
{
    SavedImage saved = {id, 0, 0, 0, 0, 0, {}};
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &saved.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &saved.wrapT);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &saved.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &saved.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &saved.format);
    saved.rgba.resize(size_t(saved.width) * saved.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, saved.rgba.data());
    return saved;
}
// The show's images are clamped to a clear border; a one-texel image that
// repeats is one flat colour to its edges.
void putImage(TextureId id, GLint format, GLint width, GLint height, const unsigned char* rgba, GLint wrapS,
              GLint wrapT)
{
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

// The window pixels near `colour`, as a box (left, bottom, right + 1,
// top + 1) in window pixels; all 0 when there are none.
PictureRect boxOf(const Image& image, const std::vector<std::array<int, 3>>& colours)
{
    int left = image.width, right = -1, bottom = image.height, top = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (const auto& c : colours)
                if (isNear(image.at(x, y), c[0], c[1], c[2], 8)) {
                    left = std::min(left, x), right = std::max(right, x);
                    bottom = std::min(bottom, y), top = std::max(top, y);
                }
    if (right < 0)
        return {};
    return {double(left), double(right + 1), double(bottom), double(top + 1)};
}

// The model's rectangle in window pixels, cut to the picture's band.
PictureRect onWindow(const PictureRect& r, const PictureBand& band)
{
    if (r.right <= r.left)
        return {};
    auto clamp = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    return {band.x + clamp(r.left, 0, band.width), band.x + clamp(r.right, 0, band.width),
            band.y + clamp(r.bottom, 0, band.height), band.y + clamp(r.top, 0, band.height)};
}

std::string described(const PictureRect& r)
{
    std::ostringstream out;
    out << "[" << r.left << ", " << r.right << "] x [" << r.bottom << ", " << r.top << "]";
    return out.str();
}

void expectSameRect(const PictureRect& drawn, const PictureRect& model, const char* layer)
{
    // A pixel is lit when its centre is inside: the box is the rectangle to
    // within a pixel on each side.
    constexpr double PIXEL = 1.0;
    SCOPED_TRACE(testing::Message() << layer << " drawn " << described(drawn) << ", model " << described(model));
    EXPECT_NEAR(drawn.left, model.left, PIXEL);
    EXPECT_NEAR(drawn.right, model.right, PIXEL);
    EXPECT_NEAR(drawn.bottom, model.bottom, PIXEL);
    EXPECT_NEAR(drawn.top, model.top, PIXEL);
}

TEST(Picture, LayersLieWhereTheModelPutsThem)
{
    std::vector<SavedImage> saved;
    for (const FlatImage& flat : FLAT_IMAGES) {
        saved.push_back(saveImage(flat.id));
        putImage(flat.id, GL_RGBA, 1, 1, flat.rgba, GL_REPEAT, GL_REPEAT);
    }
    const PictureBand band = pictureBand(display.desktopWidth, display.desktopHeight);
    const PictureView view = {double(band.width), double(band.height), double(band.aspect)};
    const std::array<int, 3> blue = {0, 0, 255}, red = {255, 0, 0}, green = {0, 255, 0}, white = {255, 255, 255};

    for (const LayerCase& c : LAYER_CASES) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        TrackValues values = {};
        for (const Setting& s : c.settings) {
            TrackId id = trackIdAt(showTrackIndex(s.track));
            values[id] = s.value;
        }
        auto model = [&](OverlayLayer layer) { return onWindow(overlayRect(layer, values, view), band); };

        // The frame's state, and the white the set leaves for the panel.
        drawFrame(restRow);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        drawInfoPanel(c.row, values[TrackId::Scene]);
        glFinish();
        Image panel = readBackBuffer();
        expectSameRect(boxOf(panel, {blue, white}), model(OverlayLayer::PanelBacking), "backing");
        expectSameRect(boxOf(panel, {white}), model(OverlayLayer::TextPage), "page");

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawLogoLayer(c.row);
        glFinish();
        Image logo = readBackBuffer();
        expectSameRect(boxOf(logo, {red, green}), model(OverlayLayer::Logo), "logo");
        expectSameRect(boxOf(logo, {green}), model(OverlayLayer::Sunglasses), "sunglasses");

        // With the colour the logo layer leaves, as in the frame.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawExitCard(values[TrackId::Scene]);
        glFinish();
        expectSameRect(boxOf(readBackBuffer(), {white}), model(OverlayLayer::ExitCard), "exit card");
    }

    for (const SavedImage& image : saved)
        putImage(image.id, image.format, image.width, image.height, image.rgba.data(), image.wrapS, image.wrapT);
}

void runTestsInContext()
{
    {
        // The show loads as at start-up, from the files written here.
        TempDir dir;
        defineMoments();
        writeTrackFiles();
        const PngFixture& page = pngFixture("quadrants");
        for (int k = 1; k <= 12; ++k)
            TempDir::writeFile("res/textpage" + std::to_string(k) + ".png",
                               std::vector<unsigned char>(page.png, page.png + page.length));
        startShowWithoutMusic();
    }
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
