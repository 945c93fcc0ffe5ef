#include "greetings_reading.h"

#include "asset_set.h"
#include "camera_rig.h"
#include "scroll_letters.h"
#include "set_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double WIDTH = GREETINGS_PICTURE.width, HEIGHT = GREETINGS_PICTURE.height;
constexpr int GAP = 20;                     // spaces that separate two names
constexpr float LOGO_SHOWN = 0.5f;          // "fade" from which it hides the text
// Where the backing's shade begins: a little left of its centre, in eye units.
constexpr double PANEL_SHADE_FROM = -0.06;

} // namespace

GreetingNames splitGreetingNames()
{
    GreetingNames names;
    names.nameOfLetter.assign(SCROLL_TEXT_LENGTH, -1);
    int spaces = GAP;
    int lastLetter = -1;
    for (int j = 0; j < SCROLL_TEXT_LENGTH; ++j) {
        if (scrollText[j] == ' ') {
            ++spaces;
            continue;
        }
        if (spaces >= GAP) {
            if (!names.lengths.empty())
                names.last.push_back(lastLetter);
            names.lengths.push_back(0);
            names.first.push_back(j);
        } else {
            // The spaces inside a part belong to it.
            for (int k = lastLetter + 1; k < j; ++k)
                names.nameOfLetter[size_t(k)] = int(names.lengths.size()) - 1;
        }
        spaces = 0;
        lastLetter = j;
        names.nameOfLetter[size_t(j)] = int(names.lengths.size()) - 1;
        ++names.lengths.back();
    }
    if (!names.lengths.empty())
        names.last.push_back(lastLetter);
    return names;
}

namespace {

// One character of the text where the show puts it.
struct Placed {
    bool onPath = false;  // at a path point (else off the path, not drawn)
    bool framed = false;  // its raster position inside the picture, whatever hides it
    bool seen = false;    // drawn on the picture (raster position inside it, not behind the set or the card)
    bool shown = false;   // and not behind the logo or the panel's shade either: it can be read
    bool whole = false;   // and its whole box
    double x = 0, y = 0;  // pixels from the bottom left
};

// The solid parts of the set that hide a letter behind them (the depth test
// applies to the glyphs): the meshes' boxes, but for the hollow pit, the
// light cage, the floor, the thin cable and the plank at the pit's edge.
bool solidMesh(MeshId mesh)
{
    return mesh != M1 && mesh != M8 && mesh != M11 && mesh != M14 && mesh != M24;
}

// Whether the segment from the eye to a point passes through a box. A point
// inside the box (the path runs through the boxes' empty corners, over the
// speaker stacks' tops) is taken as seen.
bool crosses(const double eye[3], const float* point, const layout::Box& box)
{
    bool within = true;
    for (int k = 0; k < 3; ++k)
        within = within && point[k] >= box.lo[k] && point[k] <= box.hi[k];
    if (within)
        return false;
    double enter = 0.0, leave = 1.0;
    for (int k = 0; k < 3; ++k) {
        double d = point[k] - eye[k];
        if (std::fabs(d) < 1e-12) {
            if (eye[k] < box.lo[k] || eye[k] > box.hi[k])
                return false;
            continue;
        }
        double t0 = (box.lo[k] - eye[k]) / d, t1 = (box.hi[k] - eye[k]) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return leave > 0.0 && enter < 1.0;
}

// Whether the set hides a point from the eye: a solid mesh between them, or
// the floor, for a point in the pit seen from outside its mouth.
bool behindTheSet(const double eye[3], const float* point)
{
    for (int m = 0; m < SET_MESH_COUNT; ++m)
        if (solidMesh(MeshId(m + 1)) && crosses(eye, point, layout::MESH_BOXES[m]))
            return true;
    if (point[1] < 0.0f && eye[1] > 0.0) {
        double t = eye[1] / (eye[1] - point[1]);
        double x = eye[0] + t * (point[0] - eye[0]), z = eye[2] + t * (point[2] - eye[2]);
        if (x < layout::PIT_X0 || x > layout::PIT_X1 || z < layout::PIT_Z0 || z > layout::PIT_Z1)
            return true;
    }
    return false;
}

// The eye in model space: the modelview is a rotation and a translation.
void eyeOf(const double modelview[16], double eye[3])
{
    for (int k = 0; k < 3; ++k)
        eye[k] = -(modelview[4 * k] * modelview[12] + modelview[4 * k + 1] * modelview[13]
                   + modelview[4 * k + 2] * modelview[14]);
}

bool inside(const PictureRect& r, double x, double y)
{
    return x >= r.left && x < r.right && y >= r.bottom && y < r.top;
}

bool overlaps(const PictureRect& r, double x0, double x1, double y0, double y1)
{
    return r.right > r.left && x0 < r.right && x1 > r.left && y0 < r.top && y1 > r.bottom;
}

Placed place(const double modelview[16], const double eyeAt[3], long point, const PictureRect* hidden,
             int hiddenCount, const PictureRect& card)
{
    Placed c;
    if (point < 1 || point >= SCROLL_PATH_POINTS)
        return c;
    c.onPath = true;
    const float* p = ScrollPath[point];
    double eye[3];
    for (int r = 0; r < 3; ++r)
        eye[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
    double distance = -eye[2];
    if (distance <= NEAR_PLANE)
        return c;
    c.x = pictureX(GREETINGS_PICTURE, distance, eye[0]);
    c.y = pictureY(GREETINGS_PICTURE, distance, eye[1]);
    c.framed = c.x >= 0 && c.x < WIDTH && c.y >= 0 && c.y < HEIGHT;
    c.seen = c.framed && !inside(card, c.x, c.y) && !behindTheSet(eyeAt, p);
    c.shown = c.seen;
    c.whole = c.shown && c.x + LETTER_WIDTH <= WIDTH && c.y + LETTER_HEIGHT <= HEIGHT;
    for (int i = 0; i < hiddenCount && c.shown; ++i) {
        if (inside(hidden[i], c.x, c.y))
            c.shown = c.whole = false;
        if (overlaps(hidden[i], c.x, c.x + LETTER_WIDTH, c.y, c.y + LETTER_HEIGHT))
            c.whole = false;
    }
    return c;
}

// Of the rectangles over the text, the exit card is opaque: letters behind
// it are not on the picture at all (the logo and the panel's shade are
// partly clear: letters behind them show but do not read).
PictureRect opaqueOf(const PictureRect* hidden, int hiddenCount)
{
    return hiddenCount >= HIDING_RECTS ? hidden[HIDING_RECTS - 1] : PictureRect{};
}

bool legibleStep(const Placed& a, const Placed& b)
{
    double across = b.x - a.x, down = std::fabs(b.y - a.y);
    return across >= LEGIBLE_STEP && down <= across * 0.5;
}

bool isLetter(int j) { return scrollText[j] != ' '; }

// The legible runs of the part's characters on the picture: each a stretch
// of whole characters with legible steps between them, as its length and
// where it ends (an index into `placed`).
struct Run {
    int length, last;
};
std::vector<Run> legibleRuns(const std::vector<Placed>& placed)
{
    std::vector<Run> runs;
    int run = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& c = placed[i];
        if (!c.whole) {
            if (run > 0)
                runs.push_back({run, int(i) - 1});
            run = 0;
            continue;
        }
        if (run > 0 && !legibleStep(placed[i - 1], c)) {
            runs.push_back({run, int(i) - 1});
            run = 0;
        }
        ++run;
    }
    if (run > 0)
        runs.push_back({run, int(placed.size()) - 1});
    return runs;
}

Run longestRun(const std::vector<Run>& runs)
{
    Run longest = {0, -1};
    for (const Run& run : runs)
        if (run.length > longest.length)
            longest = run;
    return longest;
}

// The run a long part reads in: its longest run when that is long enough,
// else, while the line comes in or runs out, a run of at least LONG_END
// characters that holds the part's first or last character; none (length 0)
// otherwise.
Run readingRun(const std::vector<Placed>& placed)
{
    std::vector<Run> runs = legibleRuns(placed);
    Run longest = longestRun(runs);
    if (longest.length >= LONG_RUN)
        return longest;
    const int lastIndex = int(placed.size()) - 1;
    for (const Run& run : runs) {
        bool atAnEnd = run.last - run.length + 1 == 0 || run.last == lastIndex;
        if (atAnEnd && run.length >= LONG_END)
            return run;
    }
    return {0, -1};
}

bool readsPlaced(const std::vector<Placed>& placed, const GreetingNames& names, int part)
{
    int length = names.last[size_t(part)] - names.first[size_t(part)] + 1;
    if (length > LONG_PART) {
        // One line: a run long enough to read, and hardly any other letter
        // of the part on the picture (a strand of its own elsewhere).
        int run = readingRun(placed).length, shown = 0;
        for (size_t i = 0; i < placed.size(); ++i)
            shown += placed[i].shown && isLetter(names.first[size_t(part)] + int(i));
        return run > 0 && shown - run <= STRAY;
    }
    // A name: every character whole on the picture, every step legible.
    for (int i = 0; i < length; ++i) {
        const Placed& c = placed[size_t(i)];
        if (!c.whole || (i > 0 && !legibleStep(placed[size_t(i - 1)], c)))
            return false;
    }
    return true;
}

std::vector<Placed> placePart(const double modelview[16], double text, const GreetingNames& names, int part,
                              const PictureRect* hidden, int hiddenCount)
{
    long head = std::lround(text);
    double eye[3];
    eyeOf(modelview, eye);
    PictureRect card = opaqueOf(hidden, hiddenCount);
    std::vector<Placed> placed;
    for (int j = names.first[size_t(part)]; j <= names.last[size_t(part)]; ++j)
        placed.push_back(place(modelview, eye, letterStep(head, j), hidden, hiddenCount, card));
    return placed;
}

} // namespace

bool partReads(const double modelview[16], double text, const GreetingNames& names, int part,
               const PictureRect* hidden, int hiddenCount)
{
    if (std::lround(text) < 1)
        return false;
    return readsPlaced(placePart(modelview, text, names, part, hidden, hiddenCount), names, part);
}

int partRun(const double modelview[16], double text, const GreetingNames& names, int part,
            const PictureRect* hidden, int hiddenCount)
{
    if (std::lround(text) < 1)
        return 0;
    return longestRun(legibleRuns(placePart(modelview, text, names, part, hidden, hiddenCount))).length;
}

LetterSpan partReadSpan(const double modelview[16], double text, const GreetingNames& names, int part,
                        const PictureRect* hidden, int hiddenCount)
{
    if (std::lround(text) < 1)
        return {};
    std::vector<Placed> placed = placePart(modelview, text, names, part, hidden, hiddenCount);
    if (!readsPlaced(placed, names, part))
        return {};
    int length = names.last[size_t(part)] - names.first[size_t(part)] + 1;
    Run longest = length > LONG_PART ? readingRun(placed) : longestRun(legibleRuns(placed));
    return {longest.last - longest.length + 1, longest.last};
}

GreetingsView viewGreetings(const double modelview[16], double text, const GreetingNames& names,
                            const PictureRect* hidden, int hiddenCount)
{
    GreetingsView view;
    long head = std::lround(text);
    if (head < 1)
        return view;
    double eye[3];
    eyeOf(modelview, eye);
    PictureRect card = opaqueOf(hidden, hiddenCount);
    // The characters on the path, from the head back, as the show places them.
    Placed previous;
    std::vector<int> parts;
    long firstJ = -1;
    forEachPlacedLetter(head, SCROLL_PATH_POINTS, SCROLL_TEXT_LENGTH, [&](int64_t step, int64_t letter) {
        long j = long(letter);
        if (firstJ < 0)
            firstJ = j;
        Placed c = place(modelview, eye, long(step), hidden, hiddenCount, card);
        if (isLetter(int(j)) && c.framed)
            ++view.framed;
        if (isLetter(int(j)) && c.seen) {
            ++view.letters;
            int part = names.nameOfLetter[size_t(j)];
            if (parts.empty() || parts.back() != part)
                parts.push_back(part);
            if (j > firstJ && isLetter(int(j - 1)) && previous.seen && std::fabs(c.x - previous.x) < LETTER_WIDTH / 3.0
                && std::fabs(c.y - previous.y) < LETTER_HEIGHT / 2.0)
                ++view.piles;
        }
        previous = c;
    });
    for (int part : parts)
        if (part >= 0 && partReads(modelview, text, names, part, hidden, hiddenCount)) {
            view.part = part;
            break;
        }
    return view;
}

void cameraMatrixAt(const GreetingsTracks& tracks, Row row, double modelview[16])
{
    float v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = trackValue(tracks[CAMERA_TRACKS[i]], row);
    cameraModelview({v[0], v[1], v[2], v[3], v[4], v[5]}, modelview);
}

namespace {

TrackValues valuesAt(const GreetingsTracks& tracks, Row row)
{
    TrackValues values = {};
    for (TrackId id : GREETINGS_READS)
        values[id] = trackValue(tracks[id], row);
    return values;
}

} // namespace

PictureRect logoRectAt(const GreetingsTracks& tracks, Row row)
{
    TrackValues values = valuesAt(tracks, row);
    if (values[TrackId::Fade] < LOGO_SHOWN)
        return {};
    return overlayRect(OverlayLayer::Logo, values, GREETINGS_PICTURE);
}

PictureRect panelShadeAt(const GreetingsTracks& tracks, Row row)
{
    // The backing is taller than the picture; its shade runs from a little
    // left of its middle to its right edge, over the whole height.
    EyeSquare backing = overlaySquare(OverlayLayer::PanelBacking, valuesAt(tracks, row));
    PictureRect shade = {pictureX(GREETINGS_PICTURE, backing.distance, backing.x + PANEL_SHADE_FROM),
                         pictureX(GREETINGS_PICTURE, backing.distance, backing.x + backing.half), 0.0, HEIGHT};
    if (shade.left >= WIDTH || shade.right <= 0)
        return {};
    return shade;
}

PictureRect exitCardAt(const GreetingsTracks& tracks, Row row)
{
    return overlayRect(OverlayLayer::ExitCard, valuesAt(tracks, row), GREETINGS_PICTURE);
}

void hidingRectsAt(const GreetingsTracks& tracks, Row row, PictureRect out[HIDING_RECTS])
{
    out[0] = logoRectAt(tracks, row);
    out[1] = panelShadeAt(tracks, row);
    out[2] = exitCardAt(tracks, row);
}

GreetingsView viewGreetingsAt(const GreetingsTracks& tracks, Row row, double text, const GreetingNames& names)
{
    double modelview[16];
    cameraMatrixAt(tracks, row, modelview);
    PictureRect hidden[HIDING_RECTS];
    hidingRectsAt(tracks, row, hidden);
    return viewGreetings(modelview, text, names, hidden, HIDING_RECTS);
}

PartReadings tallyReadings(const std::vector<int>& partOnRow, int parts)
{
    PartReadings tally;
    tally.total.assign(size_t(std::max(parts, 0)), 0);
    tally.longest.assign(size_t(std::max(parts, 0)), 0);
    int run = 0;
    for (size_t row = 0; row < partOnRow.size(); ++row) {
        int part = partOnRow[row];
        if (part < 0 || part >= parts) {
            run = 0;
            continue;
        }
        run = row > 0 && partOnRow[row - 1] == part ? run + 1 : 1;
        ++tally.total[size_t(part)];
        tally.longest[size_t(part)] = std::max(tally.longest[size_t(part)], run);
    }
    return tally;
}
