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
#include "track_table.h"
#include <algorithm>

namespace {

// A show's timeline is some tens of kilobytes; this leaves room for
// generated files while refusing a device or a file that never ends.
constexpr size_t MAX_TIMELINE_BYTES = size_t(64) << 20;

struct ShapeWord {
    const char* word;
    int32_t shape;
};

constexpr ShapeWord SHAPE_WORDS[] = {
    {"hold", Hold}, {"linear", Linear}, {"smooth", SmoothStep}, {"ease-in", EaseIn},
};

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool parseInteger(const std::string& field, long long lo, long long hi, long long& out)
{
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(field.c_str(), &end, 10);
    if (errno != 0 || end == field.c_str() || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseShape(const std::string& field, int32_t& shape)
{
    for (const ShapeWord& w : SHAPE_WORDS) {
        if (field == w.word) {
            shape = w.shape;
            return true;
        }
    }
    long long raw;
    if (!parseInteger(field, -128, 127, raw))
        return false;
    shape = int32_t(raw);
    return true;
}

void putInt32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

} // namespace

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

std::string shapeName(int32_t shape)
{
    for (const ShapeWord& w : SHAPE_WORDS) {
        if (w.shape == shape)
            return w.word;
    }
    return std::to_string(shape);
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
constexpr SlideKey PAGE_SLIDE[] = {{-8, "0", EaseIn}, {-1, "1.3", Hold}, {0, "-1.3", SmoothStep}, {10, "0", Hold}};
const char* const PAGE_TRACK = trackName(TrackId::Scene);
const char* const SLIDE_TRACK = trackName(TrackId::Z);

// The text is read into these; the tracks come out merged and checked.
struct PlacedKey {
    TrackKey key;
    KeyPlace place;
};

struct OpenRepeat {
    int line = 0;
    int32_t from = 0, until = 0, every = 0;
    std::vector<PlacedKey> pattern; // rows relative to a repetition's start
};

enum class Section { None, Track, Camera, Pages };

} // namespace

bool parseRowField(const std::string& field, int32_t& row)
{
    size_t colon = field.find(':');
    if (colon == std::string::npos) {
        long long whole;
        if (!parseInteger(field, INT32_MIN, INT32_MAX, whole))
            return false;
        row = int32_t(whole);
        return true;
    }
    // BAR:BEAT, BAR:BEAT+N, BAR:BEAT-N
    std::string bar = field.substr(0, colon);
    std::string rest = field.substr(colon + 1);
    size_t sign = rest.find_first_of("+-");
    std::string beat = rest.substr(0, sign);
    long long barNumber, beatNumber, offset = 0;
    if (bar.empty() || bar[0] == '-' || bar[0] == '+' || !parseInteger(bar, 0, INT32_MAX, barNumber))
        return false;
    if (beat.empty() || beat[0] == '-' || beat[0] == '+' || !parseInteger(beat, 1, BEATS_PER_BAR, beatNumber))
        return false;
    if (sign != std::string::npos) {
        std::string rows = rest.substr(sign + 1);
        if (rows.empty() || rows[0] == '-' || rows[0] == '+' || !parseInteger(rows, 0, ROWS_PER_BEAT - 1, offset))
            return false;
        if (rest[sign] == '-')
            offset = -offset;
    }
    long long value = barNumber * ROWS_PER_BAR + (beatNumber - 1) * ROWS_PER_BEAT + offset;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    row = int32_t(value);
    return true;
}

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
        if (fraction == 0)
            return false;
    }
    if (digits == 0 || i != text.size())
        return false;
    double value = std::strtod(text.c_str(), nullptr);
    if (!(std::fabs(value) <= double(INT32_MAX)))
        return false;
    row = value;
    return true;
}

bool parseTrackText(const std::string& text, const std::string& source,
                    std::vector<TrackText>& tracks, std::string& why,
                    std::vector<std::string>* warnings, const TrackTextOptions& options,
                    std::vector<CameraLine>* cameraLines)
{
    std::vector<TrackText> parsed;
    std::vector<CameraLine> shots;
    std::vector<std::vector<PlacedKey>> shorthandKeys; // per track, from [camera] and [pages]
    std::set<std::string> headers;
    bool sectioned = false;
    bool keyedBeforeHeader = false;
    Section section = Section::None;
    size_t current = 0; // the track of a Track section
    int32_t lastShorthandRow = 0;
    bool shorthandKeyed = false;
    bool pageShowing = false; // the last [pages] line showed a page
    OpenRepeat repeat;
    bool inRepeat = false;
    int lineNumber = 0;
    // A UTF-8 byte-order mark, as some editors put first, is no part of line 1.
    size_t pos = text.compare(0, UTF8_BYTE_ORDER_MARK.size(), UTF8_BYTE_ORDER_MARK) == 0
                     ? UTF8_BYTE_ORDER_MARK.size()
                     : 0;

    auto failAt = [&](int line, const std::string& what) {
        why = source + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    auto fail = [&](const std::string& what) { return failAt(lineNumber, what); };
    auto trackIndex = [&](const std::string& name) {
        for (size_t i = 0; i < parsed.size(); ++i) {
            if (parsed[i].name == name)
                return i;
        }
        parsed.push_back(TrackText{name, {}, {}});
        shorthandKeys.emplace_back();
        return parsed.size() - 1;
    };
    auto parseValue = [&](const std::string& field, float& value) {
        char* valueEnd = nullptr;
        errno = 0;
        value = std::strtof(field.c_str(), &valueEnd);
        bool outOfRange = errno == ERANGE;
        if (valueEnd == field.c_str() || *valueEnd != '\0')
            return fail("value \"" + field + "\" is not a number");
        if (outOfRange && std::isinf(value))
            return fail("value \"" + field + "\" is beyond the float range (largest 3.40282347e+38)");
        if (!std::isfinite(value))
            return fail("value \"" + field + "\" is not finite");
        // ERANGE also comes with values that keep a few bits (subnormal ones);
        // only a value lost altogether is worth a word.
        if (outOfRange && value == 0.0f && warnings)
            warnings->push_back(source + ":" + std::to_string(lineNumber) + ": value \"" + field +
                                "\" is too small for a float and becomes 0");
        return true;
    };
    auto parseRow = [&](const std::string& field, int32_t& row) {
        if (!parseRowField(field, row))
            return fail("row \"" + field + "\" is not a whole number in the 32-bit range nor BAR:BEAT");
        return true;
    };
    auto parseShapeField = [&](const std::string& field, int32_t& shape) {
        if (!parseShape(field, shape))
            return fail("unknown shape \"" + field + "\" (hold, linear, smooth, ease-in, or -128..127)");
        return true;
    };
    // A key of the current track's own section, in rising order.
    auto appendOwn = [&](const PlacedKey& placed, int line) {
        TrackText& track = parsed[current];
        if (!track.keys.empty() && placed.key.row <= track.keys.back().row)
            return failAt(line, "row " + std::to_string(placed.key.row) + " does not come after row " +
                                    std::to_string(track.keys.back().row));
        if (track.keys.size() >= size_t(MAX_TRACK_KEYS))
            return failAt(line, "more than " + std::to_string(MAX_TRACK_KEYS) + " keys in one track");
        track.keys.push_back(placed.key);
        track.places.push_back(placed.place);
        return true;
    };
    auto closeRepeat = [&]() {
        inRepeat = false;
        for (int64_t start = repeat.from; start < repeat.until; start += repeat.every) {
            for (const PlacedKey& k : repeat.pattern) {
                int64_t row = start + k.key.row;
                if (row >= repeat.until)
                    break;
                PlacedKey placed = k;
                placed.key.row = int32_t(row);
                if (!appendOwn(placed, repeat.line))
                    return false;
            }
        }
        return true;
    };
    auto shorthandRow = [&](int32_t row) {
        if (shorthandKeyed && row <= lastShorthandRow)
            return fail("row " + std::to_string(row) + " does not come after row " + std::to_string(lastShorthandRow));
        shorthandKeyed = true;
        lastShorthandRow = row;
        return true;
    };
    auto addShorthandKey = [&](const std::string& name, int64_t row, float value, int32_t shape, KeySource from) {
        if (row < INT32_MIN || row > INT32_MAX)
            return fail("row " + std::to_string(row) + " is beyond the 32-bit range");
        size_t index = trackIndex(name);
        shorthandKeys[index].push_back(PlacedKey{TrackKey{int32_t(row), value, shape}, KeyPlace{lineNumber, from}});
        return true;
    };

    while (pos <= text.size()) {
        // Blank lines are passed over without a copy or a look at their
        // fields: a text within the limit can hold 32 million of them.
        for (size_t blank = pos; blank < text.size(); ++blank) {
            char c = text[blank];
            if (c == '\n') {
                ++lineNumber;
                pos = blank + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                break;
            }
        }
        const char* start = text.data() + pos;
        const void* newline = std::memchr(start, '\n', text.size() - pos);
        size_t end = newline ? size_t(static_cast<const char*>(newline) - text.data()) : text.size();
        // Only the part before a comment is copied (a comment may be most
        // of a 60 MB line).
        const void* hash = std::memchr(start, '#', end - pos);
        size_t codeEnd = hash ? size_t(static_cast<const char*>(hash) - text.data()) : end;
        std::string line = text.substr(pos, codeEnd - pos);
        pos = end + 1;
        ++lineNumber;
        if (section == Section::Camera) {
            // "eye (0.35, 0.28, 2.3) at (-0.3, 0.2, 1.25)" reads as the comments write it.
            for (char& c : line) {
                if (c == '(' || c == ')' || c == ',')
                    c = ' ';
            }
        }
        std::vector<std::string> fields = splitFields(line);
        if (fields.empty())
            continue;

        if (fields[0].front() == '[') {
            if (inRepeat)
                return failAt(repeat.line, "repeat without \"end\"");
            std::string header = fields.size() == 1 ? fields[0] : "";
            if (header.size() < 3 || header.back() != ']')
                return fail("a track header is \"[name]\" alone on its line");
            std::string name = header.substr(1, header.size() - 2);
            if (!isValidTrackName(name))
                return fail("track name \"" + name + "\" may hold only letters, digits, '.', '_' and '-'");
            if (!sectioned && keyedBeforeHeader)
                return fail("keys before the first track header");
            if (!headers.insert(name).second)
                return fail("track \"" + name + "\" appears twice");
            sectioned = true;
            shorthandKeyed = false;
            pageShowing = false;
            if (name == CAMERA_SECTION) {
                section = Section::Camera;
            } else if (name == PAGES_SECTION) {
                section = Section::Pages;
            } else {
                if (options.showNamesOnly && showTrackIndex(name) < 0)
                    return fail("no track of the show is called \"" + name + "\"");
                section = Section::Track;
                current = trackIndex(name);
            }
            continue;
        }

        if (section == Section::None) {
            if (options.showNamesOnly)
                return fail("keys before the first \"[name]\" line belong to no track");
            keyedBeforeHeader = true;
            section = Section::Track;
            current = trackIndex("");
        }

        if (section == Section::Camera) {
            // An optional "roll R" before the shape turns the camera about
            // its line of sight.
            bool rolled = fields.size() == 12 && fields[9] == "roll";
            if ((fields.size() != 10 && !rolled) || fields[1] != "eye" || fields[5] != "at")
                return fail("expected \"ROW eye X Y Z at X Y Z [roll R] SHAPE\"");
            int32_t row, shape;
            if (!parseRow(fields[0], row) || !parseShapeField(fields.back(), shape) || !shorthandRow(row))
                return false;
            double coordinates[7] = {0, 0, 0, 0, 0, 0, 0};
            for (int i = 0; i < (rolled ? 7 : 6); ++i) {
                const std::string& field = fields[size_t(i < 3 ? 2 + i : i < 6 ? 3 + i : 10)];
                char* fieldEnd = nullptr;
                coordinates[i] = std::strtod(field.c_str(), &fieldEnd);
                if (fieldEnd == field.c_str() || *fieldEnd != '\0' || !std::isfinite(coordinates[i]))
                    return fail("coordinate \"" + field + "\" is not a finite number");
            }
            Point3 eye = {coordinates[0], coordinates[1], coordinates[2]};
            Point3 target = {coordinates[3], coordinates[4], coordinates[5]};
            CameraPose pose = cameraLookingAt(eye, target, coordinates[6]);
            const float values[6] = {pose.shiftX, pose.shiftY, pose.shiftZ, pose.rx, pose.ry, pose.rz};
            // Finite coordinates can still give an infinite translation
            // (eye 2e38 2e38 2e38: cam.z comes out as -inf).
            for (int i = 0; i < 6; ++i) {
                if (!std::isfinite(values[i]))
                    return fail(std::string("the camera's ") + trackName(CAMERA_TRACKS[i]) + " comes out as " +
                                std::to_string(values[i]) + ", not a finite float");
            }
            shots.push_back(CameraLine{lineNumber, row, eye, target, coordinates[6]});
            for (int i = 0; i < 6; ++i) {
                if (!addShorthandKey(trackName(CAMERA_TRACKS[i]), row, values[i], shape, KeySource::Camera))
                    return false;
            }
            continue;
        }

        if (section == Section::Pages) {
            if (fields.size() != 3 || (fields[1] != "page" && fields[1] != "scene"))
                return fail("expected \"ROW page N\" or \"ROW scene VALUE\"");
            int32_t row;
            if (!parseRow(fields[0], row) || !shorthandRow(row))
                return false;
            bool page = fields[1] == "page";
            float value;
            if (page) {
                long long number;
                if (!parseInteger(fields[2], 1, 1 << 24, number))
                    return fail("page \"" + fields[2] + "\" is not a whole number from 1");
                value = float(number);
            } else if (!parseValue(fields[2], value)) {
                return false;
            }
            if (!addShorthandKey(PAGE_TRACK, row, value, Hold, KeySource::Page))
                return false;
            if (page && pageShowing) {
                for (const SlideKey& slide : PAGE_SLIDE) {
                    if (!addShorthandKey(SLIDE_TRACK, int64_t(row) + slide.offset, std::strtof(slide.value, nullptr),
                                         slide.shape, KeySource::Page))
                        return false;
                }
            }
            pageShowing = page;
            continue;
        }

        if (fields[0] == "repeat") {
            if (inRepeat)
                return fail("a repeat cannot hold another");
            int32_t from, until;
            long long every;
            if (fields.size() != 6 || fields[2] != "until" || fields[4] != "every")
                return fail("expected \"repeat FROM until TO every N\"");
            if (!parseRow(fields[1], from) || !parseRow(fields[3], until))
                return false;
            if (!parseInteger(fields[5], 1, INT32_MAX, every))
                return fail("every \"" + fields[5] + "\" is not a whole number of rows from 1");
            if (until <= from)
                return fail("the repeat ends (" + std::to_string(until) + ") before it starts (" +
                            std::to_string(from) + ")");
            repeat = OpenRepeat{lineNumber, from, until, int32_t(every), {}};
            inRepeat = true;
            continue;
        }
        if (fields[0] == "end") {
            if (fields.size() != 1)
                return fail("\"end\" stands alone on its line");
            if (!inRepeat)
                return fail("\"end\" without a repeat");
            if (!closeRepeat())
                return false;
            continue;
        }

        if (fields.size() != 3)
            return fail("expected \"ROW VALUE SHAPE\", found " + std::to_string(fields.size()) + " fields");
        int32_t row;
        float value;
        int32_t shape;
        if (!parseRow(fields[0], row) || !parseValue(fields[1], value) || !parseShapeField(fields[2], shape))
            return false;

        if (inRepeat) {
            if (row < 0 || row >= repeat.every)
                return fail("row " + std::to_string(row) + " in a repeat every " + std::to_string(repeat.every) +
                            " rows must be 0.." + std::to_string(repeat.every - 1));
            if (!repeat.pattern.empty() && row <= repeat.pattern.back().key.row)
                return fail("row " + std::to_string(row) + " does not come after row " +
                            std::to_string(repeat.pattern.back().key.row));
            // The keys a repetition makes times the repetitions, before any is made.
            int64_t repetitions = (int64_t(repeat.until) - repeat.from + repeat.every - 1) / repeat.every;
            if (repetitions * int64_t(repeat.pattern.size() + 1) > MAX_TRACK_KEYS)
                return failAt(repeat.line, "the repeat makes more than " + std::to_string(MAX_TRACK_KEYS) + " keys");
            repeat.pattern.push_back(PlacedKey{TrackKey{row, value, shape}, KeyPlace{lineNumber, KeySource::Repeat}});
            continue;
        }
        if (!appendOwn(PlacedKey{TrackKey{row, value, shape}, KeyPlace{lineNumber, KeySource::Plain}}, lineNumber))
            return false;
    }
    if (inRepeat)
        return failAt(repeat.line, "repeat without \"end\"");

    // Shorthand keys join each track's own; one row keyed twice is an error
    // at the later of the two lines.
    for (size_t t = 0; t < parsed.size(); ++t) {
        if (shorthandKeys[t].empty())
            continue;
        std::vector<PlacedKey> all = std::move(shorthandKeys[t]);
        for (size_t k = 0; k < parsed[t].keys.size(); ++k)
            all.push_back(PlacedKey{parsed[t].keys[k], parsed[t].places[k]});
        std::stable_sort(all.begin(), all.end(),
                         [](const PlacedKey& a, const PlacedKey& b) { return a.key.row < b.key.row; });
        for (size_t k = 1; k < all.size(); ++k) {
            if (all[k].key.row == all[k - 1].key.row) {
                int first = std::min(all[k].place.line, all[k - 1].place.line);
                int second = std::max(all[k].place.line, all[k - 1].place.line);
                return failAt(second, "row " + std::to_string(all[k].key.row) + " of \"" + parsed[t].name +
                                          "\" is keyed on line " + std::to_string(first) + " too");
            }
        }
        if (all.size() > size_t(MAX_TRACK_KEYS))
            return failAt(all.back().place.line, "more than " + std::to_string(MAX_TRACK_KEYS) + " keys in \"" +
                                                     parsed[t].name + "\"");
        parsed[t].keys.clear();
        parsed[t].places.clear();
        for (const PlacedKey& k : all) {
            parsed[t].keys.push_back(k.key);
            parsed[t].places.push_back(k.place);
        }
    }
    tracks = std::move(parsed);
    if (cameraLines)
        *cameraLines = std::move(shots);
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
    options.showNamesOnly = true;
    return parseTrackText(std::string(bytes.begin(), bytes.end()), path, tracks, why, warnings, options);
}

const std::vector<TrackKey>* findTrackKeys(const std::vector<TrackText>& tracks, const std::string& name)
{
    for (const TrackText& track : tracks) {
        if (track.name == name)
            return &track.keys;
    }
    return nullptr;
}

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

std::string formatFloat(float value)
{
    char text[64];
    auto readsBack = [&]() {
        float back = std::strtof(text, nullptr);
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
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (readsBack())
            break;
    }
    return text;
}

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

std::string formatTrackText(const Track& track)
{
    std::string out;
    char line[96];
    for (int32_t k = 0; k < track.keyCount; ++k) {
        const TrackKey& key = track.keys[k];
        // Nine significant digits read back to the same float.
        std::snprintf(line, sizeof line, "%d %.9g %s\n", key.row, double(key.value),
                      shapeName(key.shape).c_str());
        out += line;
    }
    return out;
}
