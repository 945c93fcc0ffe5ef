#include "greetings_pacing.h"

#include "asset_set.h"
#include "timeline_edit.h"
#include "track_names.h"
#include "track_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

const char* const PACING_TRACK_NAMES[PACING_TRACK_COUNT] = {
    CAMERA_TRACK_NAMES[0], CAMERA_TRACK_NAMES[1], CAMERA_TRACK_NAMES[2], CAMERA_TRACK_NAMES[3],
    CAMERA_TRACK_NAMES[4], CAMERA_TRACK_NAMES[5], "logo.x", "logo.y", "logo.s", "fade", "left", "scene"};

namespace {

constexpr const char* TEXT_TRACK = "text";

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

// Rows the part keeps reading when placed at `text` on `row`, crawling.
int readsFor(const std::vector<Frame>& frames, const GreetingNames& names, int part, int row, double text, int most)
{
    double crawl = crawlOf(names, part);
    int rows = 0;
    while (rows < most && row + rows < int(frames.size())) {
        if (!runsOn(frames, names, part, row + rows, text + crawl * rows))
            break;
        ++rows;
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
    earliest[0] = 124;
    earliest[1] = 512;
    earliest[2] = 768;
    // Two names a phrase, from the second phrase of drive A; none in the
    // drops (the logo is big in the middle) nor the breakdown's first bars.
    const int NAME_ROWS[] = {1280, 1408, 1536, 1664, 1792, 1920, 2176, 2304, 2432, 2816, 2944,
                             3072, 3200, 3328, 3456, 3584, 3712, 3840, 3968, 4096, 4192};
    for (int i = 3; i + 1 < parts; ++i)
        earliest[size_t(i)] = NAME_ROWS[std::min(i - 3, int(std::size(NAME_ROWS)) - 1)];
    earliest[size_t(parts - 1)] = 4352;
    return earliest;
}

// For one part: at every 8th row of its time, how long it could read at
// best, and the piles there.
std::string explainPart(const std::vector<Frame>& frames, const GreetingNames& names,
                        const std::vector<int>& earliest, int p, int end)
{
    const int parts = int(names.lengths.size());
    std::string report;
    char line[96];
    int until = p + 1 < parts ? earliest[size_t(p + 1)] : end;
    for (int row = earliest[size_t(p)]; row < until && row < end; row += 8) {
        int best = 0, bestPiles = 0, length = lengthOf(names, p);
        for (int point = 1; point < SCROLL_PATH_POINTS + SPACING * length; point += SEARCH_STEP) {
            double tried = headFor(names, p, point);
            int rows = readsFor(frames, names, p, row, tried, LOOK_AHEAD);
            if (rows > best) {
                best = rows;
                bestPiles = viewAt(frames, row, tried, names).piles;
            }
        }
        std::snprintf(line, sizeof line, "row %d: reads %d rows at best, %d piles there\n", row, best, bestPiles);
        report += line;
    }
    return report;
}

// `value` as the timeline writes it, to a tenth.
float toTenth(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return std::strtof(text, nullptr);
}

} // namespace

GreetingsTracks pacingTracks(const Track (&tracks)[PACING_TRACK_COUNT])
{
    GreetingsTracks shown;
    for (int i = 0; i < 6; ++i)
        shown.camera[i] = &tracks[i];
    for (int i = 0; i < 4; ++i)
        shown.logo[i] = &tracks[6 + i];
    shown.panel = &tracks[10];
    shown.scene = &tracks[11];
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

    PacedGreetings paced;
    if (pace.explain >= 0 && pace.explain < parts)
        paced.report = explainPart(frames, names, earliest, pace.explain, end);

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
    // A name is done when it has read for its dwell; a long part once every
    // character has read and the last has crawled on for a while (or stopped
    // reading: it is never shown again from its start), or once it has run
    // off the path.
    auto done = [&](int p) {
        if (!isLong(names, p))
            return rowsRead[size_t(p)] >= dwellOf(names, p);
        return (nextLetter >= lengthOf(names, p) && (tailRows >= TAIL_ROWS || !reading)) ||
               progress >= headFor(names, p, SCROLL_PATH_POINTS + SPACING * lengthOf(names, p));
    };
    int unread = 0; // rows the part crawled without reading
    for (int row = 0; row < end; ++row) {
        bool nextDue = part + 1 < parts && row >= earliest[size_t(part + 1)];
        if (part < parts && (done(part) || nextDue)) {
            ++part;
            reading = false;
            nextLetter = tailRows = 0;
            progress = 0.0;
        }
        bool due = part < parts && row >= earliest[size_t(part)];
        // The part crawls on while it reads, and through short stretches
        // where it does not (a letter behind the logo for a moment, a turn
        // of the path), as long as nothing piles up: a part that jumps about
        // is worse to read.
        if (due && reading) {
            double next = head + crawlOf(names, part);
            if (runsOn(frames, names, part, row, next))
                unread = 0;
            else
                ++unread;
            if (unread <= PATIENCE && viewAt(frames, row, next, names).piles == 0)
                head = next;
            else
                reading = false;
        }
        // Else the place where it reads longest from here.
        if (due && !reading) {
            int length = lengthOf(names, part);
            int best = 0;
            double bestHead = head;
            int most = std::min(LOOK_AHEAD, dwellOf(names, part) - rowsRead[size_t(part)]);
            // A long part goes on from where it has got to, to the nearest
            // place where it reads for a while: it is read in order,
            // skipping what the picture cannot show.
            bool longPart = isLong(names, part);
            // Best of all where its next unread character is in the run, as
            // far to the run's left as may be (the least read again); else
            // the nearest place onward, skipping what cannot be shown.
            double from = longPart ? progress + crawlOf(names, part) : 0.0;
            int bestFirst = -1;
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
                    int rows = readsFor(frames, names, part, row, tried, most);
                    if (rows >= std::min(LONG_START, most) && viewAt(frames, row, tried, names).piles == 0) {
                        best = rows;
                        bestHead = tried;
                        if (inOrder)
                            bestFirst = span.first;
                    }
                    continue;
                }
                int rows = readsFor(frames, names, part, row, tried, most);
                if (rows > best && viewAt(frames, row, tried, names).piles == 0) {
                    best = rows;
                    bestHead = tried;
                }
            }
            if (best > 0) {
                head = bestHead;
                reading = true;
                unread = 0;
            }
        }
        if (due && reading && isLong(names, part))
            progress = std::max(progress, head);
        // Else wait where nothing is on the picture, nearest to where the
        // part due now (or next) has not yet entered the path.
        if (!reading && viewAt(frames, row, head, names).letters > 0) {
            int waiting = std::min(part, parts - 1);
            double entry = headFor(names, waiting, 0.0);
            double found = -1.0;
            for (double away = 0.0; away < 4000.0 && found < 0; away += SPACING)
                for (double tried : {entry - away, entry + away})
                    if (found < 0 && tried >= 0.0 && viewAt(frames, row, tried, names).letters == 0)
                        found = tried;
            if (found >= 0)
                head = found;
        }
        GreetingsView view = viewAt(frames, row, head, names);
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

    paced.lettersRead.assign(size_t(parts), 0);
    for (int p = 0; p < parts; ++p)
        for (int j = names.first[size_t(p)]; j <= names.last[size_t(p)]; ++j)
            paced.lettersRead[size_t(p)] += letterRead[size_t(j)] && scrollText[j] != ' ';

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
        // The part's first 16 characters name it.
        std::string what(scrollText + names.first[i], size_t(std::min(lengthOf(names, int(i)), 16)));
        int letters = names.lengths[i];
        std::snprintf(line, sizeof line, "greetings_pace: part %2d \"%s\" reads for %d rows, %d of its %d letters\n",
                      int(i), what.c_str(), paced.rowsRead[i], i < paced.lettersRead.size() ? paced.lettersRead[i] : 0,
                      letters);
        out += line;
    }
    std::snprintf(line, sizeof line, "greetings_pace: piles on %d rows; the head at %.0f at the last row\n",
                  paced.pileRows, paced.lastHead);
    out += line;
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

bool repaceGreetings(std::string& text, const GreetingsPace& pace, std::string& why)
{
    if (!checkPace(pace, why))
        return false;
    std::vector<TrackText> compiled;
    std::string error;
    if (!parseTrackText(text, "timeline", compiled, error)) {
        why = "the timeline does not compile: " + error;
        return false;
    }
    Track tracks[PACING_TRACK_COUNT];
    for (int i = 0; i < PACING_TRACK_COUNT; ++i) {
        tracks[i].name = PACING_TRACK_NAMES[i];
        useTimelineKeys(compiled, {&tracks[i]});
    }
    return writePacedGreetings(text, paceGreetings(pacingTracks(tracks), pace), pace, why);
}
