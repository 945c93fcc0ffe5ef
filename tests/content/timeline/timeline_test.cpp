// The show's structure, checked on the compiled track files the build put in
// res/: one table of what a broken timeline gets wrong (a missing track, an
// end after the music's clock stops, greetings cut off by the exit card, a
// page too short to read, a scheme never seen, the camera inside the set,
// greetings that never read).
#include "asset_set.h"
#include "greetings_reading.h"
#include "pages/page_text.h"
#include "set_layout.h"
#include "show.h"
#include "song_sections.h"
#include "tracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The full sections: drive A, drive B and the finale.
bool inFullSection(int row) { return SONG_SECTIONS[sectionIndexAt(row)].full; }
// The last audible sample of the music, and where its clock stops.
constexpr double LAST_SOUND_ROW = 4584.0;
constexpr double LATEST_END_ROW = 4600.0;
constexpr double SHOW_END_ROW = SONG_ROWS;
// The whole text has entered the path once the head is here.
constexpr float TEXT_PASSED = 20.0f * SCROLL_TEXT_LENGTH + 1.0f;
// Four seconds, enough to read a page at 720p.
constexpr int MIN_PAGE_ROWS = 124;
// Rows are sampled this finely where values may change between whole rows.
constexpr double FINE_STEP = 0.25;
constexpr double PI = 3.14159265358979323846;

struct Timeline {
    std::map<std::string, std::unique_ptr<Track>> tracks;
    const Track* get(const char* name) const { return tracks.at(name).get(); }
    float at(const char* name, Row row) const { return trackValue(get(name), row); }
};

const Timeline& timeline()
{
    static Timeline* loaded = [] {
        auto* t = new Timeline;
        for (const TrackRow& shown : SHOW_TRACKS) {
            const char* name = shown.name;
            auto track = std::make_unique<Track>();
            track->name = name;
            std::string path = trackFileName(RES_DIR, SHOW_TRACK_BASE, name);
            loadTrackFile(path.c_str(), track.get());
            t->tracks[name] = std::move(track);
        }
        return t;
    }();
    return *loaded;
}

// The first row (sampled finely) at which "scene" reaches `value`, or -1.
double firstSceneRow(const Timeline& t, float value)
{
    for (double row = 0.0; row <= SHOW_END_ROW + 64.0; row += FINE_STEP)
        if (t.at("scene", row) >= value)
            return row;
    return -1.0;
}

// The page the panel shows at `row`, 1..12, or 0 when no page is fully in
// the picture: the page square spans left + 0.1 .. left + 0.9 across and
// z - 0.4 .. z + 0.4 up and down, 1.9 units from the eye, where the picture
// is 1.9 tan 22.5° high (half of it) and 1.77777 times as wide.
int pageShown(const Timeline& t, Row row)
{
    float scene = t.at("scene", row);
    if (!(scene >= 1.0f))
        return 0;
    int page = roundToInt32(double(scene) + 72.0) - 72;
    const double halfHeight = 1.9 * std::tan(22.5 * PI / 180.0);
    const double halfWidth = halfHeight * 1.77777;
    double left = t.at("left", row), z = t.at("z", row);
    bool inPicture = left + 0.1 >= -halfWidth && left + 0.9 <= halfWidth && std::fabs(z) + 0.4 <= halfHeight;
    return page >= 1 && page <= 12 && inPicture ? page : 0;
}

// The square a page would be drawn on, partly in the picture.
bool pageSquareVisible(const Timeline& t, Row row)
{
    const double halfHeight = 1.9 * std::tan(22.5 * PI / 180.0);
    const double halfWidth = halfHeight * 1.77777;
    double left = t.at("left", row), z = t.at("z", row);
    return left + 0.1 < halfWidth && left + 0.9 > -halfWidth && std::fabs(z) - 0.4 < halfHeight;
}

// The camera's eye in model space: the frame translates by (cam.x, cam.y,
// cam.z - 5.5) after rotating rx about x, ry about y, rz about z, so the eye
// is -Rz'Ry'Rx' t with R' the transposes.
struct Vec3 {
    double x, y, z;
};

Vec3 rotateX(Vec3 v, double degrees)
{
    double a = degrees * PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
Vec3 rotateY(Vec3 v, double degrees)
{
    double a = degrees * PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
Vec3 rotateZ(Vec3 v, double degrees)
{
    double a = degrees * PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

Vec3 eyeAt(const Timeline& t, Row row)
{
    Vec3 e = {-t.at("cam.x", row), -t.at("cam.y", row), -(double(t.at("cam.z", row)) - 5.5)};
    e = rotateX(e, -t.at("cam.rx", row));
    e = rotateY(e, -t.at("cam.ry", row));
    return rotateZ(e, -t.at("cam.rz", row));
}

// What the eye is inside of, with room for the near plane (0.1), or "".
std::string insideOf(Vec3 e)
{
    constexpr double ROOM = 0.1;
    const double p[3] = {e.x, e.y, e.z};
    for (int m = 0; m < 24; ++m) {
        const int id = m + 1;
        // The pit, the light cage round it and the floor are hollow or flat:
        // they are checked below.
        if (id == 8 || id == 11 || id == 14)
            continue;
        const layout::Box& b = layout::MESH_BOXES[m];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && p[k] > b.lo[k] - ROOM && p[k] < b.hi[k] + ROOM;
        if (inside)
            return "M" + std::to_string(id);
    }
    bool overMouth = e.x > layout::PIT_X0 + ROOM && e.x < layout::PIT_X1 - ROOM && e.z > layout::PIT_Z0 + ROOM &&
                     e.z < layout::PIT_Z1 - ROOM;
    const layout::Box& cage = layout::MESH_BOXES[10];
    bool byCage = e.x > cage.lo[0] - ROOM && e.x < cage.hi[0] + ROOM && e.z > cage.lo[2] - ROOM &&
                  e.z < cage.hi[2] + ROOM && e.y < cage.hi[1] + ROOM;
    if (byCage && !overMouth)
        return "the light cage";
    if (e.y < ROOM && !overMouth)
        return "the floor";
    if (e.y < -layout::PIT_DEPTH + ROOM)
        return "the pit's floor";
    return "";
}

// ----------------------------------------------------------- the checks

// Each check returns "" when the timeline keeps it, else what is wrong.
using Check = std::string (*)(const Timeline&);

std::string everyTrackHasKeys(const Timeline& t)
{
    std::string missing;
    for (const TrackRow& shown : SHOW_TRACKS)
        if (t.get(shown.name)->keyCount == 0)
            missing += std::string(missing.empty() ? "" : ", ") + shown.name;
    return missing.empty() ? "" : "no keys (or no file) for " + missing;
}

std::string endsAfterTheLastSoundAndBeforeTheClockStops(const Timeline& t)
{
    double end = firstSceneRow(t, END_SCENE);
    if (end < 0)
        return "\"scene\" never reaches 777: only Escape ends the show";
    if (end < LAST_SOUND_ROW || end > LATEST_END_ROW)
        return "\"scene\" reaches 777 at row " + std::to_string(end) + ", outside 4584..4600";
    for (double row = end; row <= SHOW_END_ROW + 64.0; row += FINE_STEP)
        if (!(t.at("scene", row) >= END_SCENE))
            return "\"scene\" falls below 777 again at row " + std::to_string(row);
    return "";
}

std::string exitCardForTheLastSeconds(const Timeline& t)
{
    double card = firstSceneRow(t, EXIT_CARD_SCENE);
    double end = firstSceneRow(t, END_SCENE);
    if (card < 0 || end - card < 3.0 * 30.933332)
        return "the exit card shows for less than three seconds";
    return "";
}

std::string greetingsPassBeforeTheExitCard(const Timeline& t)
{
    double card = firstSceneRow(t, EXIT_CARD_SCENE);
    if (card < 0)
        return "no exit card";
    float text = t.at("text", card);
    if (!(text >= TEXT_PASSED))
        return "\"text\" is " + std::to_string(text) + " when the exit card appears, short of 77521";
    return "";
}

std::string everyPageInOrderLongEnoughToRead(const Timeline& t)
{
    // The longest stretch each page is fully in the picture, and the order
    // pages first appear in.
    std::map<int, int> longest;
    std::vector<int> order;
    int page = 0, run = 0;
    for (int row = 0; row <= int(SHOW_END_ROW); ++row) {
        int now = pageShown(t, row);
        run = now == page ? run + 1 : 1;
        page = now;
        if (page == 0)
            continue;
        if (longest[page] < run)
            longest[page] = run;
        if (order.empty() || order.back() != page)
            order.push_back(page);
    }
    std::ostringstream wrong;
    for (int k = 1; k <= 12; ++k)
        if (longest[k] < MIN_PAGE_ROWS)
            wrong << "page " << k << " is in the picture for " << longest[k] << " rows at most; ";
    std::vector<int> inOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    if (order != inOrder) {
        wrong << "pages appear in the order";
        for (int p : order)
            wrong << " " << p;
    }
    return wrong.str();
}

std::string noBlankPageSquare(const Timeline& t)
{
    // From "scene" 12.5 on, the page square is bound to an id without an
    // image and drawn white: the panel must be out of the picture then.
    for (double row = 0.0; row <= SHOW_END_ROW; row += FINE_STEP) {
        float scene = t.at("scene", row);
        if (scene >= 12.5f && pageSquareVisible(t, row))
            return "a blank page square is in the picture at row " + std::to_string(row);
    }
    return "";
}

std::string allFiveSchemesEachForABarOrMore(const Timeline& t)
{
    std::set<int> seen;
    int scheme = -1;
    int since = 0;
    double end = firstSceneRow(t, END_SCENE);
    for (int row = 0; row <= int(end); ++row) {
        int now = colourScheme(t.at("rgbs", row));
        seen.insert(now);
        if (now != scheme) {
            if (scheme >= 0 && row - since < ROWS_PER_BAR)
                return "scheme " + std::to_string(scheme) + " lasts only " + std::to_string(row - since) +
                       " rows from row " + std::to_string(since);
            scheme = now;
            since = row;
        }
    }
    if (seen.size() != 5)
        return "only " + std::to_string(seen.size()) + " of the five schemes appear";
    return "";
}

std::string cutsAndChangesOnBarLines(const Timeline& t)
{
    // A hold key followed by a different value is a jump; in the camera, the
    // scheme and the page it must land on a bar line (the exit card and the
    // end keep their own time).
    const char* onBars[] = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz", "rgbs", "scene"};
    std::ostringstream wrong;
    for (const char* name : onBars) {
        const Track* track = t.get(name);
        for (int k = 0; k + 1 < track->keyCount; ++k) {
            const TrackKey& key = track->keys[k];
            const TrackKey& next = track->keys[k + 1];
            bool turn = key.shape == Hold && next.value != key.value && next.value < EXIT_CARD_SCENE;
            // The kick punches: cam.z jumps on every beat of the full sections.
            bool punch = std::string(name) == "cam.z" && next.row % ROWS_PER_BEAT == 0 && inFullSection(next.row);
            if (turn && !punch && next.row % ROWS_PER_BAR != 0)
                wrong << name << " jumps at row " << next.row << "; ";
        }
    }
    return wrong.str();
}

std::string cameraNeverInsideTheSet(const Timeline& t)
{
    for (double row = 0.0; row <= SHOW_END_ROW; row += FINE_STEP) {
        std::string inside = insideOf(eyeAt(t, row));
        if (!inside.empty()) {
            Vec3 e = eyeAt(t, row);
            std::ostringstream wrong;
            wrong << "at row " << row << " the eye (" << e.x << ", " << e.y << ", " << e.z << ") is inside "
                  << inside;
            return wrong.str();
        }
    }
    return "";
}

// The two light panels are never black: "cam.s" switches colour channels
// of M22 off with bits 0-2 and of M23 with bits 3-5, and a panel with all
// three off reads as a hole in the picture. Checked on every row the show
// can draw (the show rounds halves to even; keys are whole numbers here).
std::string lightPanelsNeverBlack(const Timeline& t)
{
    for (int row = 0; row <= int(SHOW_END_ROW); ++row) {
        long flags = std::lround(t.at("cam.s", row));
        if ((flags & 7) == 7 || ((flags >> 3) & 7) == 7)
            return "cam.s is " + std::to_string(flags) + " at row " + std::to_string(row) + ": a panel is black";
    }
    return "";
}

// The greetings, by the measure greetings_pace places them with
// (tools/greetings_reading.h), on every row: every part (the opening
// sentence, the greeting line's two parts, the 21 names, the closing line)
// reads for a second and a half or more (each name and the closing line in
// one go: a name that goes and comes back reads in pieces; the long parts
// are tickers, read across cuts, in all), every letter of the long parts is
// read in a run on some row (a sentence read whole, as one line), and
// letters pile up on the picture for half a second of the show at most.
constexpr int READ_ROWS = 46;
constexpr int MOST_PILE_ROWS = 15;

// The timeline's tracks as the greetings measure reads them.
GreetingsTracks greetingsTracksOf(const Timeline& t)
{
    GreetingsTracks shown;
    for (const TrackRow& track : SHOW_TRACKS)
        shown.byId[int(track.id)] = t.get(track.name);
    return shown;
}

std::string greetingsRead(const Timeline& t)
{
    GreetingsTracks shown = greetingsTracksOf(t);
    GreetingNames names = splitGreetingNames();
    std::vector<int> partOnRow(size_t(SHOW_END_ROW), -1);
    std::vector<bool> letterRead(size_t(SCROLL_TEXT_LENGTH), false);
    int pileRows = 0;
    for (int row = 0; row < SHOW_END_ROW; ++row) {
        GreetingsView view = viewGreetingsAt(shown, row, t.at("text", row), names);
        partOnRow[size_t(row)] = view.part;
        if (view.part >= 0) {
            double modelview[16];
            cameraMatrixAt(shown, row, modelview);
            PictureRect hidden[HIDING_RECTS];
            hidingRectsAt(shown, row, hidden);
            LetterSpan span = partReadSpan(modelview, t.at("text", row), names, view.part, hidden, HIDING_RECTS);
            for (int i = span.first; i <= span.last; ++i)
                letterRead[size_t(names.first[size_t(view.part)] + i)] = true;
        }
        pileRows += view.piles > 0;
    }
    if (names.lengths.size() != 25)
        return "the text has " + std::to_string(names.lengths.size()) + " parts, not 25";
    const PartReadings read = tallyReadings(partOnRow, int(names.lengths.size()));
    std::ostringstream wrong;
    for (size_t part = 0; part < names.lengths.size(); ++part) {
        bool ticker = names.last[part] - names.first[part] + 1 > LONG_PART;
        int rows = ticker ? read.total[part] : read.longest[part];
        if (rows < READ_ROWS)
            wrong << "part " << part << " (\""
                  << std::string(scrollText + names.first[part],
                                 size_t(std::min(names.last[part] - names.first[part] + 1, 16)))
                  << "\") reads for " << rows << " rows" << (ticker ? "" : " in one go") << " ("
                  << read.total[part] << " in all); ";
    }
    for (size_t part = 0; part < names.lengths.size(); ++part) {
        int unread = 0;
        for (int j = names.first[part]; j <= names.last[part]; ++j)
            unread += scrollText[j] != ' ' && !letterRead[size_t(j)];
        if (unread > 0)
            wrong << "part " << part << ": " << unread << " of its " << names.lengths[part]
                  << " letters never read; ";
    }
    if (pileRows > MOST_PILE_ROWS)
        wrong << "letters pile up on " << pileRows << " rows";
    return wrong.str();
}

// A name never leaps while it reads (the long parts pass as tickers and
// may jump on to where they go on). No letters in the picture while no
// part reads (a name coming in or running out, cut by the picture's edge,
// behind the logo or the panel, or a stray letter waiting beside a mesh,
// which the measure's boxes may count as hidden): at most half a second in
// all, the moment a part starts.
constexpr int MOST_UNREAD_ROWS = 15;
// The text crawls at most this many steps a row (6 for the long parts); more
// is a jump, which reads as a leap of the letters when any are seen.
constexpr double CRAWL_STEPS = 6.0;

std::string greetingsNeverJumpOrStray(const Timeline& t)
{
    GreetingsTracks shown = greetingsTracksOf(t);
    GreetingNames names = splitGreetingNames();
    std::ostringstream wrong;
    int unread = 0, firstUnread = -1;
    GreetingsView before;
    for (int row = 0; row < SHOW_END_ROW; ++row) {
        GreetingsView view = viewGreetingsAt(shown, row, t.at("text", row), names);
        if (view.framed > 0 && view.part < 0) {
            if (std::getenv("GREETINGS_VERBOSE"))
                std::printf("row %d: %d letters, no part reads\n", row, view.letters);
            ++unread;
            if (firstUnread < 0)
                firstUnread = row;
        }
        bool jump = std::fabs(double(t.at("text", row)) - double(t.at("text", row - 1))) > CRAWL_STEPS;
        bool name = view.part >= 0 && names.last[size_t(view.part)] - names.first[size_t(view.part)] < LONG_PART;
        if (jump && name && view.part == before.part)
            wrong << "part " << view.part << " leaps on row " << row << " while it reads; ";
        before = view;
    }
    std::printf("greetings: letters on the picture outside a reading on %d rows (first at %d)\n", unread,
                firstUnread);
    if (unread > MOST_UNREAD_ROWS)
        wrong << "letters show outside a reading on " << unread << " rows (from row " << firstUnread << ")";
    return wrong.str();
}

// The closing line stays up until the exit card comes: it reads on the
// row before the card and on the card's first row.
std::string closingLineUpUntilTheCard(const Timeline& t)
{
    GreetingsTracks shown = greetingsTracksOf(t);
    GreetingNames names = splitGreetingNames();
    const int closing = int(names.lengths.size()) - 1;
    int card = int(std::ceil(firstSceneRow(t, 555.0f)));
    if (card < 0)
        return "no exit card";
    std::ostringstream wrong;
    for (int row : {card - 1, card})
        if (viewGreetingsAt(shown, row, t.at("text", row), names).part != closing)
            wrong << "the closing line does not read on row " << row << " (the card comes on " << card << "); ";
    return wrong.str();
}

// The hits (drop 1, drop 2, the final hit): the logo at full opacity within
// two rows and a cut (a jump of the camera) on the hit row; on the drops the
// logo slams in from at least four times its settled size; the final hit is
// an event of its own: the logo falls in from above the picture, in place
// within two rows.
const int DROP_ROWS[] = {1024, 2560};
constexpr int FINAL_HIT_ROW = 4352;

bool cameraJumpsAt(const Timeline& t, int row)
{
    const char* camera[] = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"};
    for (const char* name : camera)
        if (std::fabs(t.at(name, row) - t.at(name, row - FINE_STEP)) > 0.05f)
            return true;
    return false;
}

std::string hitsSlamTheLogoInOnACut(const Timeline& t)
{
    std::ostringstream wrong;
    for (int hit : {DROP_ROWS[0], DROP_ROWS[1], FINAL_HIT_ROW}) {
        if (!(t.at("fade", hit - 1) < 0.01f && t.at("fade", hit + 2) >= 1.0f))
            wrong << "the logo is not faded in within two rows of " << hit << "; ";
        if (!cameraJumpsAt(t, hit))
            wrong << "no cut on " << hit << "; ";
    }
    for (int drop : DROP_ROWS)
        if (!(t.at("logo.s", drop) >= 4.0f * t.at("logo.s", drop + 16)))
            wrong << "the logo does not slam in from large at " << drop << "; ";
    GreetingsTracks shown = greetingsTracksOf(t);
    constexpr double PICTURE_TOP = 1080.0; // the measure's picture
    PictureRect falling = logoRectAt(shown, FINAL_HIT_ROW), landed = logoRectAt(shown, FINAL_HIT_ROW + 2);
    if (!(falling.bottom >= PICTURE_TOP))
        wrong << "the logo does not fall in from above the picture at " << FINAL_HIT_ROW << "; ";
    if (!(landed.top <= PICTURE_TOP && landed.bottom >= 0.0))
        wrong << "the logo is not in the picture two rows after " << FINAL_HIT_ROW << "; ";
    if (!(t.at("logo.s", FINAL_HIT_ROW) < 2.0f * t.at("logo.s", FINAL_HIT_ROW + 16)))
        wrong << "the final hit repeats the drops' slam; ";
    return wrong.str();
}

// The crashes get a cut, a scheme change or a punch of the camera.
std::string crashesCutOrChange(const Timeline& t)
{
    const int crashes[] = {1536, 2048, 3072, 3584, 3840, 4096};
    std::ostringstream wrong;
    for (int crash : crashes) {
        bool scheme = colourScheme(t.at("rgbs", crash)) != colourScheme(t.at("rgbs", crash - 1));
        if (!scheme && !cameraJumpsAt(t, crash))
            wrong << "nothing happens on the crash at " << crash << "; ";
    }
    return wrong.str();
}

// The riser (from 4288) and the gap build to the final hit with the panel
// already gone.
std::string panelGoneBeforeTheRiser(const Timeline& t)
{
    for (double row = 4288.0; row < 4352.0; row += FINE_STEP)
        if (pageSquareVisible(t, row) || t.at("left", row) < 2.6f)
            return "the panel is in at row " + std::to_string(row);
    return "";
}

// Pages turn on the music's phrase lines (every four bars from a section's
// start: every 256 rows here), and a page of more than six lines stays in
// the picture for most of a phrase.
constexpr int ROWS_PER_PHRASE = 256;
constexpr int MIN_LONG_PAGE_ROWS = 224;

std::string pagesTurnOnPhraseLines(const Timeline& t)
{
    std::ostringstream wrong;
    const Track* scene = t.get("scene");
    for (int k = 1; k < scene->keyCount; ++k) {
        const TrackKey& key = scene->keys[k];
        bool page = key.value >= 1.0f && key.value <= 12.0f;
        if (page && key.value != scene->keys[k - 1].value && key.row % ROWS_PER_PHRASE != 0)
            wrong << "page " << key.value << " turns at row " << key.row << "; ";
    }
    std::map<int, int> rowsShown;
    for (int row = 0; row <= int(SHOW_END_ROW); ++row)
        ++rowsShown[pageShown(t, row)];
    for (int page = 1; page <= PAGE_COUNT; ++page) {
        int lines = 0;
        for (const PageLine& line : PAGE_TEXTS[page - 1].lines)
            lines += line.text && line.style != LineStyle::GAP;
        if (lines > 6 && rowsShown[page] < MIN_LONG_PAGE_ROWS)
            wrong << "page " << page << " has " << lines << " lines and is up for " << rowsShown[page] << " rows; ";
    }
    return wrong.str();
}

struct Case {
    const char* what;
    Check check;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.what; }

const Case CASES[] = {
    {"every track file exists and holds keys", everyTrackHasKeys},
    {"the show ends after the last sound and before the music's clock stops",
     endsAfterTheLastSoundAndBeforeTheClockStops},
    {"the exit card shows for the last seconds", exitCardForTheLastSeconds},
    {"the greetings have passed before the exit card", greetingsPassBeforeTheExitCard},
    {"pages 1 to 12 in order, each long enough to read", everyPageInOrderLongEnoughToRead},
    {"no blank page square once scene is past the pages", noBlankPageSquare},
    {"all five schemes, none for less than a bar", allFiveSchemesEachForABarOrMore},
    {"cuts, scheme changes and page turns on bar lines", cutsAndChangesOnBarLines},
    {"the camera never inside the set", cameraNeverInsideTheSet},
    {"the light panels are never black", lightPanelsNeverBlack},
    {"the greetings read", greetingsRead},
    {"the greetings never leap while they read and show no stray letters", greetingsNeverJumpOrStray},
    {"the closing line is up until the exit card comes", closingLineUpUntilTheCard},
    {"the drops slam the logo in and the final hit drops it in, on cuts", hitsSlamTheLogoInOnACut},
    {"the crashes get a cut or a scheme change", crashesCutOrChange},
    {"the panel is gone before the riser", panelGoneBeforeTheRiser},
    {"pages turn on phrase lines and long ones stay a phrase", pagesTurnOnPhraseLines},
};

class Structure : public testing::TestWithParam<Case> {};

TEST_P(Structure, Holds)
{
    EXPECT_EQ(GetParam().check(timeline()), "");
}

INSTANTIATE_TEST_SUITE_P(Timeline, Structure, testing::ValuesIn(CASES), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

} // namespace
