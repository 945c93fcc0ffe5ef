#include "greetings_pacing.h"

#include "asset_set.h"
#include "song_sections.h"
#include "timeline_edit.h"
#include "track_table.h"
#include "track_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace {

const char* const TEXT_TRACK = trackName(TrackId::Text);

constexpr int SPACING = 20;
constexpr double LONG_CRAWL = 6.0;  // steps a row while a long part reads
constexpr double NAME_CRAWL = 2.0;  // while a name reads
constexpr int WIDE_NAME = 20;       // characters from which a name stands still
constexpr int NAME_DWELL = 46;      // rows a name reads for
constexpr int SEARCH_STEP = 2;      // steps between places tried
constexpr int LOOK_AHEAD = 46;      // rows a place is tried for
constexpr int PATIENCE = 16;        // rows a part crawls on without reading
constexpr int LONG_START = 16;      // rows a long part must read where it goes on
constexpr int TAIL_ROWS = 24;       // rows a long part crawls on once its last character has read
constexpr int NAME_WAIT = 8;       // rows a name waits for a place where it reads its whole dwell
constexpr int NAME_REST = 8;       // rows a name stays off the picture once it has stopped reading

struct Frame {
    double modelview[16];
    PictureRect hidden[HIDING_RECTS];
};

int lengthOf(const GreetingNames& names, int part)
{
    return names.last[size_t(part)] - names.first[size_t(part)] + 1;
}

bool isLong(const GreetingNames& names, int part)
{
    return lengthOf(names, part) > LONG_PART;
}

double crawlOf(const GreetingNames& names, int part)
{
    int length = lengthOf(names, part);
    // The closing line is as long as the stretches where it can read: it
    // stands still.
    return length > LONG_PART ? LONG_CRAWL : length >= WIDE_NAME ? 0.0 : NAME_CRAWL;
}

// Rows a long part crawls while it reads: its whole length past a point.
int dwellOf(const GreetingNames& names, int part)
{
    int length = lengthOf(names, part);
    return length > LONG_PART ? int(std::ceil(length * SPACING / LONG_CRAWL)) : NAME_DWELL;
}

// The head that puts the part's first character at path point `point`.
double headFor(const GreetingNames& names, int part, double point)
{
    return point + double(SPACING) * names.first[size_t(part)];
}

// Whether the part goes on at `text` on `row`: a name reads; a long part
// shows a legible run long enough to read (while it passes like a ticker
// it may show strands besides; the measure counts only the rows without).
bool runsOn(const std::vector<Frame>& frames, const GreetingNames& names, int part, int row, double text)
{
    const Frame& f = frames[size_t(row)];
    if (isLong(names, part))
        return partRun(f.modelview, text, names, part, f.hidden, HIDING_RECTS) >= LONG_RUN;
    return partReads(f.modelview, text, names, part, f.hidden, HIDING_RECTS);
}

// Rows the part keeps reading when placed at `text` on `row`, crawling
// `crawl` steps a row.
int readsFor(const std::vector<Frame>& frames, const GreetingNames& names, int part, int row, double text, int most,
             double crawl)
{
    int rows = 0;
    while (rows < most && row + rows < int(frames.size())) {
        if (!runsOn(frames, names, part, row + rows, text + crawl * rows))
            break;
        ++rows;
    }
    return rows;
}

// Rows a name reads placed there, crawling or, where the camera's kick
// punches (cam.z pushed in on the beat) throw a crawling name off the
// picture, standing still: the crawl it reads longest with, by `crawl`.
int nameReadsFor(const std::vector<Frame>& frames, const GreetingNames& names, int part, int row, double text, int most,
                 double& crawl)
{
    crawl = crawlOf(names, part);
    int rows = readsFor(frames, names, part, row, text, most, crawl);
    if (rows < most && crawl > 0.0) {
        int still = readsFor(frames, names, part, row, text, most, 0.0);
        if (still > rows) {
            rows = still;
            crawl = 0.0;
        }
    }
    return rows;
}

GreetingsView viewAt(const std::vector<Frame>& frames, int row, double text, const GreetingNames& names)
{
    const Frame& f = frames[size_t(row)];
    return viewGreetings(f.modelview, text, names, f.hidden, HIDING_RECTS);
}

// When each part may show: the opening in the intro, the greeting line in
// the build, the names spread over the drives and the finale, the closing
// line after the final hit.
std::vector<int> earliestRows(const GreetingNames& names)
{
    const int parts = int(names.lengths.size());
    std::vector<int> earliest(size_t(parts), 0);
    constexpr const SongSection& BUILD = songSectionNamed("Build");
    earliest[0] = 124;
    earliest[1] = int(firstRowOf(BUILD));
    earliest[2] = int(rowOfBar(BUILD.firstBar + BUILD.bars / 2));
    // Two names a phrase, from the second phrase of drive A; none in the
    // drops (the logo is big in the middle) nor the breakdown's first bars.
    const double NAME_BARS[] = {20, 22, 24, 26, 28, 30, 34, 36, 38, 44, 46,
                                48, 50, 52, 54, 56, 58, 60, 62, 64, 65.5};
    for (int i = 3; i + 1 < parts; ++i)
        earliest[size_t(i)] = int(rowOfBar(NAME_BARS[std::min(i - 3, int(std::size(NAME_BARS)) - 1)]));
    earliest[size_t(parts - 1)] = int(firstRowOf(songSectionNamed("Final hit and tail")));
    return earliest;
}

// What keeps a part off the picture at a row, in the order asked: the
// camera (no place on the path reads with nothing covering it: the shot
// does not see its stretch broadside and near, or the set hides it), then
// which of the covers (the logo, the panel's shade, both, the exit card)
// hides every place that would read.
enum class Cover { Reads, NoShot, Logo, Panel, LogoAndPanel, Card };
constexpr int COVER_KINDS = 6;
const char* const COVER_WHY[COVER_KINDS] = {"it reads only where letters would pile or out of order",
                                            "no shot reads it", "the logo hides it", "the panel hides it",
                                            "the logo and the panel hide it", "the exit card hides it"};

bool readsUnder(const Frame& f, const GreetingNames& names, int part, double text, const PictureRect* hidden)
{
    if (isLong(names, part))
        return partRun(f.modelview, text, names, part, hidden, HIDING_RECTS) >= LONG_RUN;
    return partReads(f.modelview, text, names, part, hidden, HIDING_RECTS);
}

Cover coverAt(const std::vector<Frame>& frames, const GreetingNames& names, int part, int row)
{
    const Frame& f = frames[size_t(row)];
    const PictureRect bare[HIDING_RECTS] = {};
    // Covers only take letters away: the places that read bare are the
    // only ones to try under them.
    std::vector<double> open;
    for (int point = 1; point < SCROLL_PATH_POINTS + SPACING * lengthOf(names, part); point += SEARCH_STEP) {
        double tried = headFor(names, part, point);
        if (readsUnder(f, names, part, tried, bare))
            open.push_back(tried);
    }
    if (open.empty())
        return Cover::NoShot;
    // The covers in hidingRectsAt's order: the logo, the panel's shade, the card.
    auto readsWith = [&](bool logo, bool panel) {
        PictureRect hidden[HIDING_RECTS] = {};
        if (logo)
            hidden[0] = f.hidden[0];
        if (panel)
            hidden[1] = f.hidden[1];
        hidden[2] = f.hidden[2];
        for (double tried : open)
            if (readsUnder(f, names, part, tried, hidden))
                return true;
        return false;
    };
    if (readsWith(true, true))
        return Cover::Reads;
    if (readsWith(false, true))
        return Cover::Logo;
    if (readsWith(true, false))
        return Cover::Panel;
    if (readsWith(false, false))
        return Cover::LogoAndPanel;
    return Cover::Card;
}

// Rows where the camera jumps to another view (a cut): any camera track
// moves more than 0.05 in the sixteenth of a row before the row. A jump of
// cam.z alone by PUNCH_PUSH or less is a kick punch (the camera pushed in
// on the beat, or harder on a crash, easing back), not a cut: the view
// stays.
constexpr float PUNCH_PUSH = 1.0f;

std::vector<bool> cutRows(const GreetingsTracks& shown, int end)
{
    std::vector<bool> cuts(size_t(std::max(end, 0)), false);
    for (int row = 1; row < end; ++row) {
        bool jumps = false, punch = true;
        for (TrackId id : CAMERA_TRACKS) {
            const Track* track = shown[id];
            float jump = std::fabs(trackValue(track, row) - trackValue(track, row - 1.0 / 16.0));
            if (jump <= 0.05f)
                continue;
            jumps = true;
            punch = punch && id == TrackId::CamZ && jump <= PUNCH_PUSH;
        }
        cuts[size_t(row)] = jumps && !punch;
    }
    return cuts;
}

// A part's time: from its earliest row to the next part's (the last part's
// to the end of the plan).
int partTimeEnd(const std::vector<int>& earliest, int p, int end)
{
    return p + 1 < int(earliest.size()) ? std::min(earliest[size_t(p + 1)], end) : end;
}

// For one part: at every 8th row of its time, how long it could read at
// best, the piles there, and what keeps it from reading longer.
std::string explainPart(const std::vector<Frame>& frames, const GreetingNames& names,
                        const std::vector<int>& earliest, const std::vector<bool>& cuts, int p, int end)
{
    std::string report;
    char line[160];
    int until = partTimeEnd(earliest, p, end);
    for (int row = earliest[size_t(p)]; row < until; row += 8) {
        int best = 0, bestPiles = 0, length = lengthOf(names, p);
        for (int point = 1; point < SCROLL_PATH_POINTS + SPACING * length; point += SEARCH_STEP) {
            double tried = headFor(names, p, point);
            double crawl = 0.0;
            int rows = isLong(names, p) ? readsFor(frames, names, p, row, tried, LOOK_AHEAD, crawlOf(names, p))
                                        : nameReadsFor(frames, names, p, row, tried, LOOK_AHEAD, crawl);
            if (rows > best) {
                best = rows;
                bestPiles = viewAt(frames, row, tried, names).piles;
            }
        }
        std::string because;
        int stop = row + best;
        if (best == 0)
            because = COVER_WHY[int(coverAt(frames, names, p, row))];
        else if (best < LOOK_AHEAD && stop < end && cuts[size_t(stop)])
            because = "the cut at row " + std::to_string(stop) + " ends it";
        else if (best < LOOK_AHEAD && stop < end)
            because = std::string(COVER_WHY[int(coverAt(frames, names, p, stop))]) + " from row " +
                      std::to_string(stop);
        if (because.find("pile") != std::string::npos)
            because = "it goes on only where letters pile or out of order from row " + std::to_string(stop);
        std::snprintf(line, sizeof line, "row %d: reads %d rows at best, %d piles there%s%s\n", row, best,
                      bestPiles, because.empty() ? "" : ": ", because.c_str());
        report += line;
    }
    return report;
}

// The part's first 16 characters name it.
std::string partLabel(const GreetingNames& names, int p)
{
    return std::string(scrollText + names.first[size_t(p)], size_t(std::min(lengthOf(names, p), 16)));
}

// Why a part read less than its goal in the plan: the rows of its time it
// did not read, by what kept it off, and the cuts that ended its reading.
std::string shortfallOf(const std::vector<Frame>& frames, const GreetingNames& names, const std::vector<int>& earliest,
                        const std::vector<bool>& cuts, const std::vector<int>& partOnRow, int p, int rowsRead,
                        bool inOneGo, int lettersRead, int end)
{
    int from = earliest[size_t(p)], until = partTimeEnd(earliest, p, end);
    struct Tally {
        int rows = 0, first = 0, last = 0;
    } tally[COVER_KINDS];
    std::vector<int> endingCuts;
    for (int row = from; row < until; ++row) {
        if (partOnRow[size_t(row)] == p)
            continue;
        if (row > from && partOnRow[size_t(row - 1)] == p && cuts[size_t(row)])
            endingCuts.push_back(row);
        Tally& t = tally[int(coverAt(frames, names, p, row))];
        if (t.rows++ == 0)
            t.first = row;
        t.last = row;
    }
    char head[200];
    std::snprintf(head, sizeof head,
                  "part %d \"%s\" reads for %d rows of %d%s and %d of its %d letters in rows %d-%d", p,
                  partLabel(names, p).c_str(), rowsRead, PART_GOAL_ROWS, inOneGo ? " in one go" : "", lettersRead,
                  names.lengths[size_t(p)], from, until - 1);
    std::string why;
    auto add = [&](const std::string& reason) { why += (why.empty() ? ": " : "; ") + reason; };
    for (int row : endingCuts)
        add("the cut at row " + std::to_string(row) + " ends its reading");
    // The larger tallies first: they say most.
    int order[COVER_KINDS] = {1, 2, 3, 4, 5, 0};
    std::stable_sort(std::begin(order), std::end(order), [&](int a, int b) { return tally[a].rows > tally[b].rows; });
    for (int kind : order) {
        const Tally& t = tally[kind];
        if (t.rows > 0)
            add(std::string(COVER_WHY[kind]) + " on " + std::to_string(t.rows) + " rows (" + std::to_string(t.first) +
                "-" + std::to_string(t.last) + ")");
    }
    if (partOnRow[size_t(until - 1)] == p && until < end)
        add("its time ends at row " + std::to_string(until) + ", where the next part is due");
    return head + why;
}

// `value` as the timeline writes it, to a tenth.
float toTenth(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return std::strtof(text, nullptr);
}

} // namespace

GreetingsTracks pacingTracks(const Track (&tracks)[SHOW_TRACK_COUNT])
{
    GreetingsTracks shown;
    for (int i = 0; i < SHOW_TRACK_COUNT; ++i)
        shown.byId[i] = &tracks[i];
    return shown;
}

bool checkPace(const GreetingsPace& pace, std::string& why)
{
    if (pace.until < MIN_PACED_ROWS || pace.until > MAX_PACED_ROWS) {
        why = "--until wants a row from " + std::to_string(MIN_PACED_ROWS) + " to " + std::to_string(MAX_PACED_ROWS);
        return false;
    }
    int parts = int(splitGreetingNames().lengths.size());
    if (pace.explain < -1 || pace.explain >= parts) {
        why = "the part to explain is one from 0 to " + std::to_string(parts - 1);
        return false;
    }
    return true;
}

bool findGreetingPart(const std::string& given, int& part, std::string& why)
{
    const GreetingNames names = splitGreetingNames();
    const int parts = int(names.lengths.size());
    auto lower = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    bool digits = !given.empty() && given.size() < 6 &&
                  std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        int index = std::atoi(given.c_str());
        if (index >= parts) {
            why = "the part to explain is one from 0 to " + std::to_string(parts - 1);
            return false;
        }
        part = index;
        return true;
    }
    const std::string wanted = lower(given);
    int found = -1, matches = 0;
    for (int p = 0; p < parts && !wanted.empty(); ++p) {
        std::string text = lower(std::string(scrollText + names.first[size_t(p)], size_t(lengthOf(names, p))));
        if (text == wanted) {
            part = p;
            return true;
        }
        if (text.compare(0, wanted.size(), wanted) == 0) {
            found = p;
            ++matches;
        }
    }
    if (matches == 1) {
        part = found;
        return true;
    }
    why = matches > 1 ? "\"" + given + "\" starts " + std::to_string(matches) + " parts; give more of it or the index"
                      : "no part of the greetings is \"" + given + "\" (give its index 0 to " +
                            std::to_string(parts - 1) + " or its text)";
    return false;
}

PacedGreetings paceGreetings(const GreetingsTracks& shown, const GreetingsPace& pace)
{
    std::string why;
    if (!checkPace(pace, why))
        return {};
    const GreetingNames names = splitGreetingNames();
    const int parts = int(names.lengths.size());
    const int end = pace.until;
    const std::vector<int> earliest = earliestRows(names);

    std::vector<Frame> frames(static_cast<size_t>(end));
    for (int row = 0; row < end; ++row) {
        cameraMatrixAt(shown, row, frames[size_t(row)].modelview);
        hidingRectsAt(shown, row, frames[size_t(row)].hidden);
    }

    const std::vector<bool> cuts = cutRows(shown, end);
    PacedGreetings paced;
    if (pace.explain >= 0 && pace.explain < parts)
        paced.report = explainPart(frames, names, earliest, cuts, pace.explain, end);
    std::vector<int> partOnRow(size_t(end), -1);

    std::vector<double> text(static_cast<size_t>(end), 0.0);
    std::vector<int>& rowsRead = paced.rowsRead;
    rowsRead.assign(size_t(parts), 0);
    std::vector<bool> letterRead(size_t(SCROLL_TEXT_LENGTH), false);
    int part = 0;
    double head = 0.0;
    bool reading = false;
    double progress = 0.0; // how far the long part in hand has crawled
    // A long part is read in order: the first of its characters no run has
    // shown yet, and the rows since its last character first read.
    int nextLetter = 0, tailRows = 0;
    int onEnd = 0;  // rows the part in hand has read on end, to the row before
    // A name is done when it has read for its dwell in one go; a long part once every
    // character has read and the last has crawled on for a while (or stopped
    // reading: it is never shown again from its start), or once it has run
    // off the path.
    auto done = [&](int p) {
        if (!isLong(names, p))
            return onEnd >= dwellOf(names, p);
        return (nextLetter >= lengthOf(names, p) && (tailRows >= TAIL_ROWS || !reading)) ||
               progress >= headFor(names, p, SCROLL_PATH_POINTS + SPACING * lengthOf(names, p));
    };
    // The most rows a name reads in one go from a place at a row of its
    // time after `from` (its dwell at most), and the row: a name waits for
    // its longest reading. Found when it is needed (`comingFrom` -1 until
    // then) and again once that row has passed.
    int coming = 0, comingFrom = -1;
    auto longestComing = [&](int p, int from) {
        coming = 0;
        comingFrom = end;
        int until = partTimeEnd(earliest, p, end);
        for (int r = from; r < until && coming < dwellOf(names, p); ++r)
            for (int point = 1; point < SCROLL_PATH_POINTS + SPACING * lengthOf(names, p); point += SEARCH_STEP) {
                double tried = headFor(names, p, point), triedCrawl = 0.0;
                int rows = std::min(nameReadsFor(frames, names, p, r, tried, dwellOf(names, p), triedCrawl), until - r);
                if (rows > coming && viewAt(frames, r, tried, names).piles == 0) {
                    coming = rows;
                    comingFrom = r;
                }
            }
    };
    int unread = 0; // rows the part crawled without reading
    double crawl = 0.0; // steps a row the part in hand crawls
    int restUntil = 0;
    for (int row = 0; row < end; ++row) {
        bool nextDue = part + 1 < parts && row >= earliest[size_t(part + 1)];
        if (part < parts && (done(part) || nextDue)) {
            ++part;
            reading = false;
            nextLetter = tailRows = onEnd = 0;
            comingFrom = -1;
            progress = 0.0;
        }
        bool due = part < parts && row >= earliest[size_t(part)];
        // The part crawls on while it reads, and through short stretches
        // where it does not (a letter behind the logo for a moment, a turn
        // of the path), as long as nothing piles up: a part that jumps about
        // is worse to read.
        if (due && reading) {
            double next = head + crawl;
            if (runsOn(frames, names, part, row, next))
                unread = 0;
            else
                ++unread;
            // A name that stops reading leaves the picture at once rather
            // than crawl on cut by the edge or behind the logo, and comes
            // back after a moment where it reads again.
            bool name = !isLong(names, part);
            if (unread <= (name ? 0 : PATIENCE) && viewAt(frames, row, next, names).piles == 0) {
                head = next;
            } else {
                reading = false;
                if (name)
                    restUntil = row + NAME_REST;
            }
        }
        // Else the place where it reads longest from here.
        if (due && !reading && row >= restUntil) {
            int length = lengthOf(names, part);
            int best = 0;
            double bestHead = head;
            // A name's pieces do not add up: it reads its whole dwell in one go.
            int most = isLong(names, part) ? std::min(LOOK_AHEAD, dwellOf(names, part) - rowsRead[size_t(part)])
                                           : std::min(LOOK_AHEAD, dwellOf(names, part));
            // A long part goes on from where it has got to, to the nearest
            // place where it reads for a while: it is read in order,
            // skipping what the picture cannot show.
            bool longPart = isLong(names, part);
            // Best of all where its next unread character is in the run, as
            // far to the run's left as may be (the least read again); else
            // the nearest place onward, skipping what cannot be shown.
            double from = longPart ? progress + crawlOf(names, part) : 0.0;
            int bestFirst = -1;
            double bestCrawl = crawlOf(names, part);
            const Frame& f = frames[size_t(row)];
            for (int point = 1; point < SCROLL_PATH_POINTS + SPACING * length; point += SEARCH_STEP) {
                double tried = headFor(names, part, point);
                bool inOrder = false;
                if (longPart) {
                    LetterSpan span = partReadSpan(f.modelview, tried, names, part, f.hidden, HIDING_RECTS);
                    inOrder = span.first <= nextLetter && nextLetter <= span.last;
                    if (!inOrder && (tried < from || bestFirst >= 0 || best > 0))
                        continue;
                    if (inOrder && span.first <= bestFirst)
                        continue;
                    int rows = readsFor(frames, names, part, row, tried, most, crawlOf(names, part));
                    if (rows >= std::min(LONG_START, most) && viewAt(frames, row, tried, names).piles == 0) {
                        best = rows;
                        bestHead = tried;
                        if (inOrder)
                            bestFirst = span.first;
                    }
                    continue;
                }
                double triedCrawl = 0.0;
                int rows = nameReadsFor(frames, names, part, row, tried, most, triedCrawl);
                if (rows > best && viewAt(frames, row, tried, names).piles == 0) {
                    best = rows;
                    bestHead = tried;
                    bestCrawl = triedCrawl;
                }
            }
            // A name goes only where it reads its whole time in one go, so
            // that it never stops half read, cut by the edge or behind the
            // logo, and leaps on to be read again; it waits for such a place
            // while one comes in its time. Where none does, it takes the
            // longest reading there is (after a moment's wait, and never a
            // shorter one while a longer is to come), and only once: a name
            // that has read is never brought back for a piece.
            bool wholeDwell = longPart || best >= most;
            if (!wholeDwell && rowsRead[size_t(part)] == 0 && row - earliest[size_t(part)] >= NAME_WAIT) {
                if (comingFrom < row)
                    longestComing(part, row + 1);
                wholeDwell = best >= coming;
            }
            if (best > 0 && wholeDwell) {
                head = bestHead;
                crawl = bestCrawl;
                reading = true;
                unread = 0;
            }
        }
        if (due && reading && isLong(names, part))
            progress = std::max(progress, head);
        // Else wait where nothing is on the picture, nearest to where the
        // part due now (or next) has not yet entered the path: best where
        // no letter even lies in the picture's frame (the boxes the measure
        // hides letters behind are rough, and one may show beside a mesh).
        if (!reading && viewAt(frames, row, head, names).framed > 0) {
            int waiting = std::min(part, parts - 1);
            double entry = headFor(names, waiting, 0.0);
            double found = -1.0;
            for (bool strict : {true, false}) {
                if (!strict && viewAt(frames, row, head, names).letters == 0)
                    break;
                for (double away = 0.0; away < 4000.0 && found < 0; away += SPACING)
                    for (double tried : {entry - away, entry + away}) {
                        if (found >= 0 || tried < 0.0)
                            continue;
                        GreetingsView there = viewAt(frames, row, tried, names);
                        if ((strict ? there.framed : there.letters) == 0)
                            found = tried;
                    }
                if (found >= 0)
                    break;
            }
            if (found >= 0)
                head = found;
        }
        GreetingsView view = viewAt(frames, row, head, names);
        partOnRow[size_t(row)] = view.part;
        onEnd = part < parts && view.part == part ? onEnd + 1 : 0;
        if (view.part >= 0) {
            ++rowsRead[size_t(view.part)];
            const Frame& f = frames[size_t(row)];
            LetterSpan span = partReadSpan(f.modelview, head, names, view.part, f.hidden, HIDING_RECTS);
            for (int i = span.first; i <= span.last; ++i)
                letterRead[size_t(names.first[size_t(view.part)] + i)] = true;
        }
        // The first character of the part in hand that no run has shown yet
        // (the spaces inside it need no reading).
        if (part < parts) {
            int first = names.first[size_t(part)];
            while (nextLetter < lengthOf(names, part)
                   && (letterRead[size_t(first + nextLetter)] || scrollText[first + nextLetter] == ' '))
                ++nextLetter;
        }
        if (part < parts && isLong(names, part) && nextLetter >= lengthOf(names, part))
            ++tailRows;
        paced.pileRows += view.piles > 0;
        text[size_t(row)] = head;
    }

    paced.longestRead = tallyReadings(partOnRow, parts).longest;
    paced.lettersRead.assign(size_t(parts), 0);
    for (int p = 0; p < parts; ++p)
        for (int j = names.first[size_t(p)]; j <= names.last[size_t(p)]; ++j)
            paced.lettersRead[size_t(p)] += letterRead[size_t(j)] && scrollText[j] != ' ';

    // Parts whose time the plan covers whole; one that runs past `until`
    // may go on in keys written by hand.
    for (int p = 0; p < parts; ++p) {
        bool whole = earliest[size_t(p)] < end && (p + 1 == parts || earliest[size_t(p + 1)] <= end);
        // A name reads in one go; a long part passes as a ticker, read
        // across cuts.
        int rows = isLong(names, p) ? paced.rowsRead[size_t(p)] : paced.longestRead[size_t(p)];
        bool fallsShort = rows < PART_GOAL_ROWS ||
                          paced.lettersRead[size_t(p)] < names.lengths[size_t(p)];
        if (whole && fallsShort)
            paced.shortfalls.push_back(shortfallOf(frames, names, earliest, cuts, partOnRow, p,
                                                   rows, !isLong(names, p), paced.lettersRead[size_t(p)], end));
    }

    // A key wherever the pace changes; a jump is a hold key and the next
    // row's value.
    double previousStep = -1.0;
    for (int row = 0; row + 1 < end; ++row) {
        double step = text[size_t(row + 1)] - text[size_t(row)];
        bool jump = step > LONG_CRAWL || step < 0.0;
        if (row == 0 || step != previousStep || jump)
            paced.keys.push_back({row, toTenth(text[size_t(row)]), jump ? Hold : Linear});
        previousStep = jump ? -1.0 : step;
    }
    paced.keys.push_back({end - 1, toTenth(text[size_t(end - 1)]), Hold});
    paced.lastHead = text[size_t(end - 1)];
    return paced;
}

std::string formatPacedGreetings(const PacedGreetings& paced)
{
    std::string out = "[text]\n";
    char line[64];
    for (const TrackKey& key : paced.keys) {
        std::snprintf(line, sizeof line, "%-6d%-9.1f%s\n", key.row, double(key.value), shapeName(key.shape).c_str());
        out += line;
    }
    return out;
}

std::string formatPacingFigures(const PacedGreetings& paced)
{
    const GreetingNames names = splitGreetingNames();
    std::string out;
    char line[128];
    for (size_t i = 0; i < paced.rowsRead.size() && i < names.first.size(); ++i) {
        std::string what = partLabel(names, int(i));
        int letters = names.lengths[i];
        int longest = i < paced.longestRead.size() ? paced.longestRead[i] : 0;
        std::snprintf(line, sizeof line,
                      "greetings_pace: part %2d \"%s\" reads for %d rows, %d in one go, %d of its %d letters\n",
                      int(i), what.c_str(), paced.rowsRead[i], longest,
                      i < paced.lettersRead.size() ? paced.lettersRead[i] : 0, letters);
        out += line;
    }
    std::snprintf(line, sizeof line, "greetings_pace: piles on %d rows; the head at %.0f at the last row\n",
                  paced.pileRows, paced.lastHead);
    out += line;
    for (const std::string& shortfall : paced.shortfalls)
        out += "greetings_pace: short: " + shortfall + "\n";
    return out;
}

bool writePacedGreetings(std::string& text, const PacedGreetings& paced, const GreetingsPace& pace,
                         std::string& why)
{
    std::string edited = text;
    std::vector<TimelineKey> old;
    if (!timelineKeys(edited, TEXT_TRACK, old, why))
        return false;
    // Old paced keys on rows the new pacing has no key on go first, so that
    // the new keys never meet one out of order.
    std::vector<int32_t> deletions;
    for (const TimelineKey& key : old) {
        if (key.row >= pace.until)
            continue;
        bool kept = false;
        for (const TrackKey& k : paced.keys)
            kept = kept || k.row == key.row;
        if (!kept)
            deletions.push_back(key.row);
    }
    if (!setTrackKeys(edited, TEXT_TRACK, deletions, paced.keys, why))
        return false;
    text = std::move(edited);
    return true;
}

bool repaceGreetings(std::string& text, const GreetingsPace& pace, std::string& why,
                     std::vector<std::string>* shortfalls)
{
    if (!checkPace(pace, why))
        return false;
    std::vector<TrackText> compiled;
    std::string error;
    if (!parseTrackText(text, "timeline", compiled, error)) {
        why = "the timeline does not compile: " + error;
        return false;
    }
    Track tracks[SHOW_TRACK_COUNT];
    for (TrackId id : GREETINGS_READS) {
        tracks[int(id)].name = trackName(id);
        useTimelineKeys(compiled, {&tracks[int(id)]});
    }
    PacedGreetings paced = paceGreetings(pacingTracks(tracks), pace);
    if (shortfalls)
        *shortfalls = paced.shortfalls;
    return writePacedGreetings(text, paced, pace, why);
}
