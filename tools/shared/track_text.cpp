/*
 * Reads timeline text into a list of keys per track, and writes keys back as text or as packed
 * bytes. parseTrackText walks the text line by line with all its state in one TextReader: plain
 * keys and repeats go straight into the current track in rising order, while [pages] and [camera]
 * lines queue keys for the tracks they drive. The queued keys join their tracks only after the
 * last line, because a track's own section may come before or after the shorthand that also keys
 * it. A step that fails leaves one "source:line: text" message and returns false, which its
 * callers pass up to end the parse.
 */
#include "track_text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "camera_rig.h"
#include "outside_file.h"
#include "track_grammar.h"
#include "track_table.h"
#include <algorithm>

namespace {

// A show's timeline is some tens of kilobytes; this leaves room for
// generated files while refusing a device or a file that never ends.
constexpr size_t MAX_TIMELINE_BYTES = size_t(64) << 20;


// Lowest byte first whatever the machine's own order: 258 goes out as 02 01 00 00.
void putInt32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

} // namespace

// The empty name must stay refused: readFieldLine gives it to the track of a text without headers,
// so no "[name]" line can reach that track. The letter ranges are spelled out so that the locale
// has no say.
bool isValidTrackName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// A page turn, when a page replaces another: the old page slides up out of
// sight in the half beat before the bar line, the new one rises from below
// in the ten rows after it. Rows relative to the turn.
struct SlideKey {
    int offset;
    const char* value; // as written, so the float is the one a plain key gives
    int32_t shape;
};
// A turn at row 100 keys rows 92, 99, 100 and 110. Two turns 18 rows apart both key the same row
// (110 here), which mergeShorthandKeys refuses.
constexpr SlideKey PAGE_SLIDE[] = {{-8, "0", EaseIn}, {-1, "1.3", Hold}, {0, "-1.3", SmoothStep}, {10, "0", Hold}};
const char* const PAGE_TRACK = trackName(TrackId::Scene);
const char* const SLIDE_TRACK = trackName(TrackId::Z);

// The text is read into these; the tracks come out merged and checked.
struct PlacedKey {
    TrackKey key;
    // The line the key was written on and the form that made it. Merge errors quote the line, and
    // the caller gets both in TrackText::places.
    KeyPlace place;
};

// Filled by the "repeat" line and by the keys after it, then written out into the current track by
// closeRepeat at "end".
struct OpenRepeat {
    // The line of "repeat" itself, blamed for errors that concern the repeat as a whole.
    int line = 0;
    // `from` is the first row covered and `until` the first one no longer covered.
    int32_t from = 0, until = 0, every = 0;
    std::vector<PlacedKey> pattern; // rows relative to a repetition's start
};

} // namespace

// Bars count from 0 and beats from 1, so "0:1" is row 0 and "1:1" is row ROWS_PER_BAR. `row` is
// set only on success.
bool parseRowField(const std::string& field, int32_t& row)
{
    size_t colon = field.find(':');
    if (colon == std::string::npos) {
        long long whole;
        if (!readWholeNumber(field, INT32_MIN, INT32_MAX, whole))
            return false;
        row = int32_t(whole);
        return true;
    }
    // BAR:BEAT, BAR:BEAT+N, BAR:BEAT-N
    std::string bar = field.substr(0, colon);
    std::string rest = field.substr(colon + 1);
    // Without a sign this is npos, and the substr below then takes all of `rest` as the beat.
    size_t sign = rest.find_first_of("+-");
    std::string beat = rest.substr(0, sign);
    long long barNumber, beatNumber, offset = 0;
    // The sign is tested apart from the range, as a range from 0 cannot tell "-0" from "0".
    if (bar.empty() || bar[0] == '-' || bar[0] == '+' || !readWholeNumber(bar, 0, INT32_MAX, barNumber))
        return false;
    if (beat.empty() || beat[0] == '-' || beat[0] == '+' || !readWholeNumber(beat, 1, BEATS_PER_BAR, beatNumber))
        return false;
    if (sign != std::string::npos) {
        std::string rows = rest.substr(sign + 1);
        // The offset stays under one beat either way; the second sign of "+-3" is refused here.
        if (rows.empty() || rows[0] == '-' || rows[0] == '+' || !readWholeNumber(rows, 0, ROWS_PER_BEAT - 1, offset))
            return false;
        if (rest[sign] == '-')
            offset = -offset;
    }
    // Worked out in 64 bits, since a large bar number times ROWS_PER_BAR passes 32 bits; the range
    // is checked on the result.
    long long value = barNumber * ROWS_PER_BAR + (beatNumber - 1) * ROWS_PER_BEAT + offset;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    row = int32_t(value);
    return true;
}

// Unlike parseRowField this takes a fraction, but only in the plain form: "12.5" is read, while
// "2:1.5" fails because a beat is whole. `row` is set only on success.
bool parseRowArgument(const std::string& text, double& row)
{
    // The text's fields never hold white space; a command line's may.
    if (text.find_first_of(" \t\r\n\v\f") != std::string::npos)
        return false;
    if (text.find(':') != std::string::npos) {
        int32_t whole = 0;
        if (!parseRowField(text, whole))
            return false;
        row = whole;
        return true;
    }
    // [-]DIGITS[.DIGITS]: strtod alone would take " 1e3", "0x40" and "inf".
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    size_t digits = 0, fraction = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++fraction;
        // A point needs digits after it ("12." fails), and the test below wants some before it too
        // (".5" and "-" fail) and nothing left over ("12x").
        if (fraction == 0)
            return false;
    }
    if (digits == 0 || i != text.size())
        return false;
    double value = std::strtod(text.c_str(), nullptr);
    // A very long run of digits makes strtod return infinity, which fails here. Written as a
    // negated <= so that a NaN would fail as well.
    if (!(std::fabs(value) <= double(INT32_MAX)))
        return false;
    row = value;
    return true;
}

namespace {

// The text as read so far: the tracks, the shorthands' keys waiting to join
// them, and the section and repeat the reader stands in.
struct TextReader {
    // The references and the pointer belong to parseTrackText's caller, so a reader must not
    // outlive that call. `warnings` may be null, and warnings are then dropped.
    const std::string& source;
    std::string& why;
    std::vector<std::string>* warnings;
    const TrackTextOptions& options;
    TextReader(const std::string& source_, std::string& why_, std::vector<std::string>* warnings_,
               const TrackTextOptions& options_)
        : source(source_), why(why_), warnings(warnings_), options(options_)
    {
    }

    std::vector<TrackText> parsed;
    std::vector<CameraLine> shots;
    // Index for index with `parsed`; trackIndex is the one place that grows the two, and it grows
    // them together.
    std::vector<std::vector<PlacedKey>> shorthandKeys; // per track, from [camera] and [pages]
    // The headers seen so far. `parsed` cannot answer this, since a shorthand line may have made a
    // track before its own header comes.
    std::set<std::string> headers;
    bool sectioned = false;
    // Set when keys came before any header. Such a text is one unnamed track, and a header later
    // in it is an error.
    bool keyedBeforeHeader = false;
    bool inSection = false;
    SectionKind section = SectionKind::Track;
    // An index and not a pointer, because `parsed` may move its elements when a shorthand adds a
    // track.
    size_t current = 0; // the track of a Track section
    // Means something only while shorthandKeyed is true.
    int32_t lastShorthandRow = 0;
    bool shorthandKeyed = false;
    bool pageShowing = false; // the last [pages] line showed a page
    OpenRepeat repeat;
    bool inRepeat = false;
    int lineNumber = 0;

    std::vector<LineField> fields;
    // Refilled by each readLine, so a reference from placeholderReading holds only until the next
    // line is read.
    FormReading reading;
};

// Takes the line to blame, for problems noticed later than the line that caused them, such as a
// repeat never closed. Returns false so that a caller can return the call itself.
bool failAt(TextReader& r, int line, const std::string& what)
{
    r.why = r.source + ":" + std::to_string(line) + ": " + what;
    return false;
}

bool fail(TextReader& r, const std::string& what)
{
    return failAt(r, r.lineNumber, what);
}

// Finds the track or adds an empty one. Adding may move the elements of `parsed`, so references
// into it must not be kept across a call.
size_t trackIndex(TextReader& r, const std::string& name)
{
    for (size_t i = 0; i < r.parsed.size(); ++i) {
        if (r.parsed[i].name == name)
            return i;
    }
    r.parsed.push_back(TrackText{name, {}, {}});
    r.shorthandKeys.emplace_back();
    return r.parsed.size() - 1;
}

// The line's fields read as `form` gives them; a value lost to the float's
// range is said in a warning.
bool readLine(TextReader& r, const LineForm& form, std::string_view body)
{
    std::string what;
    if (!readFormLine(form, body, r.fields, r.reading, what))
        return fail(r, what);
    for (size_t f = 0; f < r.reading.fields.size(); ++f) {
        if (r.reading.readings[f].vanished && r.warnings)
            r.warnings->push_back(r.source + ":" + std::to_string(r.lineNumber) + ": value \"" + r.reading.texts[f] +
                                  "\" is too small for a float and becomes 0");
    }
    return true;
}

// A key of the current track's own section, in rising order.
bool appendOwn(TextReader& r, const PlacedKey& placed, int line)
{
    TrackText& track = r.parsed[r.current];
    // Strictly rising, so a row given twice is refused as well as one out of order. This also
    // holds between keys before a repeat, its copies and the keys after it.
    if (!track.keys.empty() && placed.key.row <= track.keys.back().row)
        return failAt(r, line, "row " + std::to_string(placed.key.row) + " does not come after row " +
                                   std::to_string(track.keys.back().row));
    if (track.keys.size() >= size_t(MAX_TRACK_KEYS))
        return failAt(r, line, "more than " + std::to_string(MAX_TRACK_KEYS) + " keys in one track");
    track.keys.push_back(placed.key);
    track.places.push_back(placed.place);
    return true;
}

// Copies the pattern to each repetition and cuts the last one at `until`. From 0 until 10 every 4
// with pattern rows 0 and 2 gives rows 0, 2, 4, 6 and 8; row 10 is dropped.
bool closeRepeat(TextReader& r)
{
    r.inRepeat = false;
    const OpenRepeat& repeat = r.repeat;
    // 64 bits, because `start` steps past `until`, which may lie close to the top of the 32-bit
    // range.
    for (int64_t start = repeat.from; start < repeat.until; start += repeat.every) {
        for (const PlacedKey& k : repeat.pattern) {
            int64_t row = start + k.key.row;
            // The pattern rises, so once one key is past the end the rest of it is too.
            if (row >= repeat.until)
                break;
            PlacedKey placed = k;
            placed.key.row = int32_t(row);
            // An order or count error names the "repeat" line, while the key's own place stays the
            // line inside the repeat.
            if (!appendOwn(r, placed, repeat.line))
                return false;
        }
    }
    return true;
}

// Rows of a shorthand section rise strictly.
bool shorthandRow(TextReader& r, int32_t row)
{
    // The flag lets a section's first row be anything, even a negative one.
    if (r.shorthandKeyed && row <= r.lastShorthandRow)
        return fail(r, "row " + std::to_string(row) + " does not come after row " + std::to_string(r.lastShorthandRow));
    r.shorthandKeyed = true;
    r.lastShorthandRow = row;
    return true;
}

// `row` is 64-bit because a page's slide reaches 8 rows before and 10 after its turn, which can
// leave the 32-bit range. A track without a section of its own is made here.
bool addShorthandKey(TextReader& r, const std::string& name, int64_t row, float value, int32_t shape, KeySource from)
{
    if (row < INT32_MIN || row > INT32_MAX)
        return fail(r, "row " + std::to_string(row) + " is beyond the 32-bit range");
    size_t index = trackIndex(r, name);
    r.shorthandKeys[index].push_back(PlacedKey{TrackKey{int32_t(row), value, shape}, KeyPlace{r.lineNumber, from}});
    return true;
}

// "[name]": a track's section, or a shorthand section.
bool readHeader(TextReader& r, std::string_view body)
{
    // Blamed on the line that opened the repeat, not on the header that revealed it.
    if (r.inRepeat)
        return failAt(r, r.repeat.line, "repeat without \"end\"");
    if (!readLine(r, lineForm(LineFormId::Header), body))
        return false;
    const std::string& header = r.reading.texts[0];
    std::string name = header.substr(1, header.size() - 2);
    if (!isValidTrackName(name))
        return fail(r, "track name \"" + name + "\" may hold only letters, digits, '.', '_' and '-'");
    if (!r.sectioned && r.keyedBeforeHeader)
        return fail(r, "keys before the first track header");
    // Covers [pages] and [camera] too, so each section stands at most once in a text.
    if (!r.headers.insert(name).second)
        return fail(r, "track \"" + name + "\" appears twice");
    r.sectioned = true;
    r.inSection = true;
    // Each shorthand section starts its row order afresh, and the first page of [pages] has no
    // page to slide away.
    r.shorthandKeyed = false;
    r.pageShowing = false;
    r.section = sectionKindOf(name);
    if (r.section == SectionKind::Track) {
        if (r.options.showNamesOnly && showTrackIndex(name) < 0)
            return fail(r, "no track of the show is called \"" + name + "\"");
        // May find a track that an earlier shorthand line made; its queued keys are kept for the
        // merge.
        r.current = trackIndex(r, name);
    }
    return true;
}

// A line of a track's own section: a key, or a repeat's start or end.
bool readTrackLine(TextReader& r, const LineForm& form, std::string_view body)
{
    switch (form.id) {
    case LineFormId::RepeatStart: {
        if (r.inRepeat)
            return fail(r, "a repeat cannot hold another");
        if (!readLine(r, form, body))
            return false;
        int32_t from = placeholderReading(r.reading, 0).row;
        int32_t until = placeholderReading(r.reading, 1).row;
        long long every = placeholderReading(r.reading, 2).whole;
        if (until <= from)
            return fail(r, "the repeat ends (" + std::to_string(until) + ") before it starts (" +
                               std::to_string(from) + ")");
        r.repeat = OpenRepeat{r.lineNumber, from, until, int32_t(every), {}};
        r.inRepeat = true;
        return true;
    }
    case LineFormId::RepeatEnd:
        if (!readLine(r, form, body))
            return false;
        if (!r.inRepeat)
            return fail(r, "\"end\" without a repeat");
        return closeRepeat(r);
    default:
        break;
    }
    if (!readLine(r, form, body))
        return false;
    TrackKey key{placeholderReading(r.reading, 0).row, placeholderReading(r.reading, 1).value,
                 placeholderReading(r.reading, 2).shape};
    if (!r.inRepeat)
        return appendOwn(r, PlacedKey{key, KeyPlace{r.lineNumber, KeySource::Plain}}, r.lineNumber);
    OpenRepeat& repeat = r.repeat;
    // Rows here count from the repetition's start. Keeping them below `every` puts each copy
    // wholly before the next, so the written-out rows still rise.
    if (key.row < 0 || key.row >= repeat.every)
        return fail(r, "row " + std::to_string(key.row) + " in a repeat every " + std::to_string(repeat.every) +
                           " rows must be 0.." + std::to_string(repeat.every - 1));
    if (!repeat.pattern.empty() && key.row <= repeat.pattern.back().key.row)
        return fail(r, "row " + std::to_string(key.row) + " does not come after row " +
                           std::to_string(repeat.pattern.back().key.row));
    // The keys a repetition makes times the repetitions, before any is made.
    int64_t repetitions = (int64_t(repeat.until) - repeat.from + repeat.every - 1) / repeat.every;
    // Repetitions round up and the last counts in full: from 0 until 10 every 4 is (10 + 3) / 4 =
    // 3, so two pattern keys count as 6 though closeRepeat makes 5. The + 1 is the key about to be
    // added.
    if (repetitions * int64_t(repeat.pattern.size() + 1) > MAX_TRACK_KEYS)
        return failAt(r, repeat.line, "the repeat makes more than " + std::to_string(MAX_TRACK_KEYS) + " keys");
    repeat.pattern.push_back(PlacedKey{key, KeyPlace{r.lineNumber, KeySource::Repeat}});
    return true;
}

// A [pages] line: "scene" held at its row, and a page turned over a page
// slides "z".
bool readPagesLine(TextReader& r, const LineForm& form, std::string_view body)
{
    if (!readLine(r, form, body))
        return false;
    int32_t row = placeholderReading(r.reading, 0).row;
    if (!shorthandRow(r, row))
        return false;
    bool page = form.id == LineFormId::PageTurn;
    float value = page ? float(placeholderReading(r.reading, 1).whole) : placeholderReading(r.reading, 1).value;
    if (!addShorthandKey(r, PAGE_TRACK, row, value, Hold, KeySource::Page))
        return false;
    // Only a page right after a page slides. With "0 page 1", "64 page 2", "128 scene 0" and "192
    // page 3", the slide keys come from the line at row 64 alone.
    if (page && r.pageShowing) {
        for (const SlideKey& slide : PAGE_SLIDE) {
            if (!addShorthandKey(r, SLIDE_TRACK, int64_t(row) + slide.offset, std::strtof(slide.value, nullptr),
                                 slide.shape, KeySource::Page))
                return false;
        }
    }
    r.pageShowing = page;
    return true;
}

// A [camera] line: the six camera tracks keyed with the pose that looks
// from the eye at the target.
bool readCameraLine(TextReader& r, const LineForm& form, std::string_view body)
{
    if (!readLine(r, form, body))
        return false;
    int32_t row = placeholderReading(r.reading, 0).row;
    if (!shorthandRow(r, row))
        return false;
    // The zeros matter: the roll, c[6], stays 0 when the line leaves out "roll R".
    double c[7] = {0, 0, 0, 0, 0, 0, 0};
    // Placeholder 0 is the row, 1 to 3 the eye, 4 to 6 the target and 7 the roll if there is one.
    for (size_t i = 0; i < (r.reading.withOptional ? 7u : 6u); ++i)
        c[i] = placeholderReading(r.reading, 1 + i).number;
    // Taken from the end, as the shape's position depends on whether the roll is there.
    int32_t shape = r.reading.readings.back().shape;
    Point3 eye = {c[0], c[1], c[2]};
    Point3 target = {c[3], c[4], c[5]};
    CameraPose pose = cameraLookingAt(eye, target, c[6]);
    // Must stand in the order of CAMERA_TRACKS, which the loops below index alongside it.
    const float values[6] = {pose.shiftX, pose.shiftY, pose.shiftZ, pose.rx, pose.ry, pose.rz};
    // Finite coordinates can still give an infinite translation (eye 2e38
    // 2e38 2e38: cam.z comes out as -inf).
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(values[i]))
            return fail(r, std::string("the camera's ") + trackName(CAMERA_TRACKS[i]) + " comes out as " +
                               std::to_string(values[i]) + ", not a finite float");
    }
    r.shots.push_back(CameraLine{r.lineNumber, row, eye, target, c[6]});
    for (int i = 0; i < 6; ++i) {
        if (!addShorthandKey(r, trackName(CAMERA_TRACKS[i]), row, values[i], shape, KeySource::Camera))
            return false;
    }
    return true;
}

// A line with fields, in the section the reader stands in.
bool readFieldLine(TextReader& r, std::string_view body)
{
    std::string what;
    // Tested before the section's own forms, so a header ends any section, and tells of an open
    // repeat.
    if (body[r.fields[0].start] == HEADER_OPENS)
        return readHeader(r, body);
    // The first keys of a text without headers open the unnamed track; with showNamesOnly they are
    // refused instead.
    if (!r.inSection) {
        if (r.options.showNamesOnly)
            return fail(r, "keys before the first \"[name]\" line belong to no track");
        r.keyedBeforeHeader = true;
        r.inSection = true;
        r.section = SectionKind::Track;
        r.current = trackIndex(r, "");
    }
    const LineForm* form = claimingForm(r.section, body, r.fields, what);
    if (form == nullptr)
        return fail(r, what);
    switch (r.section) {
    case SectionKind::Pages:
        return readPagesLine(r, *form, body);
    case SectionKind::Camera:
        return readCameraLine(r, *form, body);
    case SectionKind::Track:
        break;
    }
    return readTrackLine(r, *form, body);
}

// Shorthand keys join each track's own; one row keyed twice is an error at
// the later of the two lines.
bool mergeShorthandKeys(TextReader& r)
{
    for (size_t t = 0; t < r.parsed.size(); ++t) {
        // Nothing to do without queued keys: appendOwn already checked the track's own order and
        // count.
        if (r.shorthandKeys[t].empty())
            continue;
        TrackText& track = r.parsed[t];
        std::vector<PlacedKey> all = std::move(r.shorthandKeys[t]);
        for (size_t k = 0; k < track.keys.size(); ++k)
            all.push_back(PlacedKey{track.keys[k], track.places[k]});
        std::stable_sort(all.begin(), all.end(),
                         [](const PlacedKey& a, const PlacedKey& b) { return a.key.row < b.key.row; });
        for (size_t k = 1; k < all.size(); ++k) {
            // After the sort equal rows are neighbours, so comparing each key with the one before
            // finds every clash.
            if (all[k].key.row == all[k - 1].key.row) {
                // The sorted order says nothing about which line came first in the text, hence min
                // and max.
                int first = std::min(all[k].place.line, all[k - 1].place.line);
                int second = std::max(all[k].place.line, all[k - 1].place.line);
                return failAt(r, second, "row " + std::to_string(all[k].key.row) + " of \"" + track.name +
                                             "\" is keyed on line " + std::to_string(first) + " too");
            }
        }
        // Counted again because appendOwn saw only the track's own keys. The line blamed is that
        // of the key with the highest row.
        if (all.size() > size_t(MAX_TRACK_KEYS))
            return failAt(r, all.back().place.line,
                          "more than " + std::to_string(MAX_TRACK_KEYS) + " keys in \"" + track.name + "\"");
        track.keys.clear();
        track.places.clear();
        for (const PlacedKey& k : all) {
            track.keys.push_back(k.key);
            track.places.push_back(k.place);
        }
    }
    return true;
}

} // namespace

// `tracks` and `cameraLines` are replaced only on success; `warnings` may have grown even when the
// parse fails.
bool parseTrackText(const std::string& text, const std::string& source,
                    std::vector<TrackText>& tracks, std::string& why,
                    std::vector<std::string>* warnings, const TrackTextOptions& options,
                    std::vector<CameraLine>* cameraLines)
{
    TextReader r(source, why, warnings, options);
    // A UTF-8 byte-order mark, as some editors put first, is no part of line 1.
    size_t pos = text.compare(0, UTF8_BYTE_ORDER_MARK.size(), UTF8_BYTE_ORDER_MARK) == 0
                     ? UTF8_BYTE_ORDER_MARK.size()
                     : 0;
    // With <= a text that is empty or ends in '\n' gets one more pass over an empty line, which
    // has no fields and changes nothing. Afterwards `pos` is size + 1 and the loop ends.
    while (pos <= text.size()) {
        // Blank lines are passed over without a look at their fields: a
        // text within the limit can hold 32 million of them.
        for (size_t blank = pos; blank < text.size(); ++blank) {
            char c = text[blank];
            if (c == '\n') {
                ++r.lineNumber;
                // `pos` moves only past a newline, so the line that stops the scan is still read
                // from its start, indent included.
                pos = blank + 1;
            } else if (!isFieldBlank(c)) {
                break;
            }
        }
        const char* start = text.data() + pos;
        const void* newline = std::memchr(start, '\n', text.size() - pos);
        size_t end = newline ? size_t(static_cast<const char*>(newline) - text.data()) : text.size();
        // Only the part before a comment is looked at (a comment may be
        // most of a 60 MB line).
        const void* hash = std::memchr(start, '#', end - pos);
        size_t codeEnd = hash ? size_t(static_cast<const char*>(hash) - text.data()) : end;
        std::string_view body(start, codeEnd - pos);
        pos = end + 1;
        ++r.lineNumber;
        // The split depends on the section the line stands in, so it has to come after the lines
        // before it were read in full.
        splitLineFields(body, r.inSection && sectionFieldsBracketed(r.section), r.fields);
        if (r.fields.empty())
            continue;
        if (!readFieldLine(r, body))
            return false;
    }
    // The text ended inside a repeat, whose keys were never written out.
    if (r.inRepeat)
        return failAt(r, r.repeat.line, "repeat without \"end\"");
    if (!mergeShorthandKeys(r))
        return false;
    tracks = std::move(r.parsed);
    if (cameraLines)
        *cameraLines = std::move(r.shots);
    return true;
}

bool readTimelineFile(const std::string& path, std::vector<TrackText>& tracks, std::string& why,
                      std::vector<std::string>* warnings)
{
    std::vector<unsigned char> bytes;
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(path.c_str(), MAX_TIMELINE_BYTES, &bytes, &problem)) {
        why = "cannot read \"" + path + "\": " + problem.reason;
        return false;
    }
    TrackTextOptions options;
    // Makes a name the show does not know an error, and keys before the first header too.
    options.showNamesOnly = true;
    return parseTrackText(std::string(bytes.begin(), bytes.end()), path, tracks, why, warnings, options);
}

// nullptr means the text has no such track; a section without keys gives an empty list instead.
// The pointer is into `tracks` and lasts only while that is left unchanged.
const std::vector<TrackKey>* findTrackKeys(const std::vector<TrackText>& tracks, const std::string& name)
{
    for (const TrackText& track : tracks) {
        if (track.name == name)
            return &track.keys;
    }
    return nullptr;
}

// A handle whose track the text does not name is emptied, so no earlier keys linger. Tracks in the
// text without a handle are passed over.
void useTimelineKeys(const std::vector<TrackText>& tracks, const std::vector<Track*>& handles)
{
    for (Track* handle : handles) {
        const std::vector<TrackKey>* keys = findTrackKeys(tracks, handle->name);
        if (keys)
            replaceTrackKeys(handle, keys->data(), int32_t(keys->size()));
        else
            replaceTrackKeys(handle, nullptr, 0);
    }
}

// Tries ever longer spellings until one reads back to the same float: for 0.45f "0" and "0.4" fail
// and "0.45" is returned.
std::string formatFloat(float value)
{
    char text[64];
    auto readsBack = [&]() {
        float back = std::strtof(text, nullptr);
        // -0.0f equals 0.0f, so the sign is compared apart to keep "-0".
        return back == value && std::signbit(back) == std::signbit(value);
    };
    // Plain decimals where they are short ("3850", "0.45"), else the
    // shortest exponent form.
    double magnitude = std::fabs(double(value));
    if (magnitude < 1e9 && (magnitude >= 1e-4 || value == 0.0f)) {
        for (int decimals = 0; decimals <= 9; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, double(value));
            if (readsBack())
                return text;
        }
    }
    // Also reached by small values that nine decimals cannot hold. Nine significant digits
    // identify any finite float, so for those the loop ends on a text that reads back.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (readsBack())
            break;
    }
    return text;
}

// A 32-bit key count, then 9 bytes a key: row, the float's bits, and the shape in one signed byte.
// One key makes 13 bytes.
std::vector<unsigned char> encodeTrackFile(const std::vector<TrackKey>& keys)
{
    std::vector<unsigned char> out;
    out.reserve(4 + 9 * keys.size());
    putInt32(out, uint32_t(keys.size()));
    for (const TrackKey& key : keys) {
        uint32_t valueBits;
        std::memcpy(&valueBits, &key.value, sizeof valueBits);
        putInt32(out, uint32_t(key.row));
        putInt32(out, valueBits);
        out.push_back(static_cast<unsigned char>(int8_t(key.shape)));
    }
    return out;
}

// One line per key and no header, so the result reads back as a text of one unnamed track.
std::string formatTrackText(const Track& track)
{
    std::string out;
    const LineForm& form = lineForm(LineFormId::Key);
    char value[32];
    for (int32_t k = 0; k < track.keyCount; ++k) {
        const TrackKey& key = track.keys[k];
        // Nine significant digits read back to the same float.
        std::snprintf(value, sizeof value, "%.9g", double(key.value));
        std::vector<std::string> values = {std::to_string(key.row), value, shapeName(key.shape)};
        for (const std::string& field : formFieldTexts(form, values, false)) {
            out += field;
            out += ' ';
        }
        // Turns the blank after the last field into the line's end.
        out.back() = '\n';
    }
    return out;
}
