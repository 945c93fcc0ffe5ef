#include "timeline_edit.h"

#include "track_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The column of the value and the shape in a new key line when no key line
// beside it shows the author's columns: "0     4.0   hold".
constexpr size_t DEFAULT_VALUE_COLUMN = 6;
constexpr size_t DEFAULT_SHAPE_COLUMN = 12;

// One line of the text: its bytes without the line end, and the line end
// ("\n", "\r\n", or "" for a last line without one).
struct Line {
    std::string body;
    std::string end;
};

struct Field {
    size_t start, length;
};

std::vector<Line> splitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t newline = text.find('\n', pos);
        if (newline == std::string::npos) {
            lines.push_back({text.substr(pos), ""});
            break;
        }
        size_t bodyEnd = newline > pos && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({text.substr(pos, bodyEnd - pos), text.substr(bodyEnd, newline + 1 - bodyEnd)});
        pos = newline + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& line : lines)
        text += line.body + line.end;
    return text;
}

// The line end of the file: CRLF when its first line ends so.
std::string lineEndOf(const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        if (!line.end.empty())
            return line.end;
    }
    return "\n";
}

size_t codeLength(const std::string& body)
{
    size_t hash = body.find('#');
    return hash == std::string::npos ? body.size() : hash;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The fields of the part before a comment. In a [camera] line parentheses
// and commas separate too.
std::vector<Field> fieldsOf(const std::string& body, bool camera = false)
{
    std::vector<Field> fields;
    size_t code = codeLength(body);
    auto separates = [&](char c) { return isBlank(c) || (camera && (c == '(' || c == ')' || c == ',')); };
    size_t i = 0;
    while (i < code) {
        while (i < code && separates(body[i]))
            ++i;
        size_t start = i;
        while (i < code && !separates(body[i]))
            ++i;
        if (i > start)
            fields.push_back({start, i - start});
    }
    return fields;
}

std::string fieldText(const std::string& body, const Field& field)
{
    return body.substr(field.start, field.length);
}

bool isHeader(const std::string& body)
{
    std::vector<Field> fields = fieldsOf(body);
    return !fields.empty() && body[fields[0].start] == '[';
}

// The index of the line "[name]", or -1.
int headerLine(const std::vector<Line>& lines, const std::string& name)
{
    std::string header = "[" + name + "]";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<Field> fields = fieldsOf(lines[i].body);
        if (fields.size() == 1 && fieldText(lines[i].body, fields[0]) == header)
            return int(i);
    }
    return -1;
}

// The index after the section that starts at `header`.
size_t sectionEnd(const std::vector<Line>& lines, size_t header)
{
    for (size_t i = header + 1; i < lines.size(); ++i) {
        if (isHeader(lines[i].body))
            return i;
    }
    return lines.size();
}

std::string padTo(const std::string& text, size_t column)
{
    return text.size() < column ? text + std::string(column - text.size(), ' ') : text + " ";
}

// `fields` laid out in the columns of `model` (a key line beside it), or in
// the default columns.
std::string layOut(const std::vector<std::string>& fields, const std::string* model)
{
    std::vector<size_t> columns = {0, DEFAULT_VALUE_COLUMN, DEFAULT_SHAPE_COLUMN};
    std::string indent;
    if (model) {
        std::vector<Field> modelFields = fieldsOf(*model);
        if (modelFields.size() == 3) {
            indent = model->substr(0, modelFields[0].start);
            for (size_t i = 0; i < 3; ++i)
                columns[i] = modelFields[i].start;
        }
    }
    std::string line = indent;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line = padTo(line, i < columns.size() ? columns[i] : 0);
        line += fields[i];
    }
    return line;
}

// `body` with its fields from `first` on replaced by `fields`; the spacing
// between fields shrinks or grows so that later fields and a trailing
// comment keep their columns where they can (at least one space apart), and
// a separator holding a tab is kept as it is.
std::string replaceFields(const std::string& body, size_t first, const std::vector<std::string>& fields,
                          bool camera = false)
{
    std::vector<Field> old = fieldsOf(body, camera);
    size_t code = codeLength(body);
    std::string out = body.substr(0, first < old.size() ? old[first].start : code);
    long drift = 0; // how far the new text runs past the old
    size_t oldEnd = first < old.size() ? old[first].start : code;
    for (size_t i = 0; i < fields.size(); ++i) {
        size_t k = first + i;
        if (i > 0) {
            std::string gap = k < old.size() ? body.substr(oldEnd, old[k].start - oldEnd) : " ";
            if (gap.find_first_not_of(' ') == std::string::npos) {
                long wanted = std::max(1L, long(gap.size()) - drift);
                drift -= long(gap.size()) - wanted;
                gap.assign(size_t(wanted), ' ');
            }
            out += gap;
        }
        out += fields[i];
        if (k < old.size()) {
            drift += long(fields[i].size()) - long(old[k].length);
            oldEnd = old[k].start + old[k].length;
        } else {
            drift += long(fields[i].size()) + 1;
        }
    }
    if (code < body.size()) {
        // The comment: keep its column where the new fields leave room.
        std::string gap = body.substr(oldEnd, code - oldEnd);
        if (gap.find_first_not_of(' ') == std::string::npos) {
            long wanted = std::max(1L, long(gap.size()) - drift);
            gap.assign(size_t(wanted), ' ');
        }
        out += gap + body.substr(code);
    }
    return out;
}

const TrackText* findTrack(const std::vector<TrackText>& tracks, const std::string& name)
{
    for (const TrackText& track : tracks) {
        if (track.name == name)
            return &track;
    }
    return nullptr;
}

bool parse(const std::string& text, std::vector<TrackText>& tracks, std::string& why)
{
    std::string error;
    if (parseTrackText(text, "timeline", tracks, error))
        return true;
    why = "the timeline does not compile: " + error;
    return false;
}

// Why a key that a shorthand writes cannot be edited as a plain key.
std::string shorthandReason(const std::string& track, int32_t row, const KeyPlace& place)
{
    std::string key = "row " + std::to_string(row) + " of \"" + track + "\" comes from ";
    std::string line = std::to_string(place.line);
    switch (place.source) {
    case KeySource::Repeat:
        return key + "the repeat's key on line " + line + "; edit the repeat";
    case KeySource::Page:
        return key + "the [pages] line " + line;
    case KeySource::Camera:
        return key + "the [camera] line " + line + "; store the camera instead";
    case KeySource::Plain:
        break;
    }
    return key + "line " + line;
}

// The index of the key of `track` on `row`, or -1.
int keyIndex(const TrackText* track, int32_t row)
{
    if (!track)
        return -1;
    auto at = std::lower_bound(track->keys.begin(), track->keys.end(), row,
                               [](const TrackKey& key, int32_t r) { return key.row < r; });
    if (at == track->keys.end() || at->row != row)
        return -1;
    return int(at - track->keys.begin());
}

// Puts `body` on a new line after line `after` (an index; -1 before the
// first line), giving that line an end if it was the file's last without one.
void insertLine(std::vector<Line>& lines, long after, const std::string& body)
{
    std::string end = lineEndOf(lines);
    if (after >= 0 && lines[size_t(after)].end.empty())
        lines[size_t(after)].end = end;
    lines.insert(lines.begin() + (after + 1), Line{body, end});
}

// A new section "[name]" at the end of the text, holding `body`.
void appendSection(std::vector<Line>& lines, const std::string& name, const std::string& comment,
                   const std::string& body)
{
    std::string end = lineEndOf(lines);
    if (!lines.empty() && lines.back().end.empty())
        lines.back().end = end;
    if (!lines.empty() && !fieldsOf(lines.back().body).empty())
        lines.push_back({"", end});
    else if (!lines.empty() && lines.back().body.find('#') != std::string::npos)
        lines.push_back({"", end});
    lines.push_back({"# " + comment, end});
    lines.push_back({"[" + name + "]", end});
    lines.push_back({body, end});
}

// What a section holds, in line order: plain keys and repeat blocks.
struct SectionItem {
    size_t first, last; // line indices
    int32_t minRow, maxRow;
    bool hasRows;
    bool plain;
};

std::vector<SectionItem> sectionItems(const std::vector<Line>& lines, size_t header, const TrackText* track,
                                      bool camera)
{
    std::vector<SectionItem> items;
    size_t end = sectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        std::vector<Field> fields = fieldsOf(lines[i].body, camera);
        if (fields.empty())
            continue;
        if (!camera && fieldText(lines[i].body, fields[0]) == "repeat") {
            SectionItem block{i, i, INT32_MAX, INT32_MIN, false, false};
            while (block.last + 1 < end) {
                ++block.last;
                std::vector<Field> inner = fieldsOf(lines[block.last].body);
                if (inner.size() == 1 && fieldText(lines[block.last].body, inner[0]) == "end")
                    break;
            }
            if (track) {
                for (size_t k = 0; k < track->keys.size(); ++k) {
                    size_t line = size_t(track->places[k].line - 1);
                    if (track->places[k].source == KeySource::Repeat && line >= block.first && line <= block.last) {
                        block.minRow = std::min(block.minRow, track->keys[k].row);
                        block.maxRow = std::max(block.maxRow, track->keys[k].row);
                        block.hasRows = true;
                    }
                }
            }
            items.push_back(block);
            i = block.last;
            continue;
        }
        int32_t row;
        if (parseRowField(fieldText(lines[i].body, fields[0]), row))
            items.push_back({i, i, row, row, true, true});
    }
    return items;
}

// Where a key line for `row` goes among `items`: the index of the item it
// replaces (`replace` true) or of the item it follows (-1: after the header).
// False with a reason when the row lies inside a repeat.
bool placeRow(const std::vector<SectionItem>& items, int32_t row, const std::string& track, long& index,
              bool& replace, std::string& why)
{
    index = -1;
    replace = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const SectionItem& item = items[i];
        if (item.plain && item.minRow == row) {
            index = long(i);
            replace = true;
            return true;
        }
        if (!item.plain && item.hasRows && item.minRow <= row && row <= item.maxRow) {
            why = "row " + std::to_string(row) + " of \"" + track + "\" lies inside the repeat on line " +
                  std::to_string(item.first + 1);
            return false;
        }
        if ((item.plain || item.hasRows) && item.maxRow < row)
            index = long(i);
    }
    return true;
}

// The key line nearest to item `index` whose columns a new line takes.
const std::string* modelLine(const std::vector<Line>& lines, const std::vector<SectionItem>& items, long index)
{
    for (long i = index; i >= 0; --i) {
        if (items[size_t(i)].plain)
            return &lines[items[size_t(i)].first].body;
    }
    for (size_t i = size_t(index + 1); i < items.size(); ++i) {
        if (items[i].plain)
            return &lines[items[i].first].body;
    }
    return nullptr;
}

// `text` replaced by `edited` when the edited text still compiles.
bool commit(std::string& text, const std::vector<Line>& lines, std::string& why)
{
    std::string edited = joinLines(lines);
    std::vector<TrackText> tracks;
    if (!parse(edited, tracks, why))
        return false;
    text = std::move(edited);
    return true;
}

std::string formatCoordinate(double value)
{
    return formatFloat(float(value));
}

bool isShorthandSection(const std::string& name)
{
    return name == CAMERA_SECTION || name == PAGES_SECTION;
}

bool removeKeyLine(std::string& text, const std::string& track, int row, bool plainOnly, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    const TrackText* compiled = findTrack(tracks, track);
    int k = keyIndex(compiled, row);
    if (k < 0) {
        why = "\"" + track + "\" has no key on row " + std::to_string(row);
        return false;
    }
    const KeyPlace& place = compiled->places[size_t(k)];
    if (plainOnly && place.source != KeySource::Plain) {
        why = shorthandReason(track, row, place);
        return false;
    }
    std::vector<Line> lines = splitLines(text);
    lines.erase(lines.begin() + (place.line - 1));
    return commit(text, lines, why);
}

// A camera line after its row.
std::string cameraFields(Point3 eye, Point3 target, KeyShape shape)
{
    return "eye " + formatCoordinate(eye.x) + " " + formatCoordinate(eye.y) + " " + formatCoordinate(eye.z) + " at " +
           formatCoordinate(target.x) + " " + formatCoordinate(target.y) + " " + formatCoordinate(target.z) + " " +
           shapeName(shape);
}

// `row` written as BAR:BEAT(+N) when `like` is written so, else as a number.
std::string rowText(int row, const std::string& like)
{
    if (like.find(':') == std::string::npos || row < 0)
        return std::to_string(row);
    return barBeatText(row);
}

// Puts "ROW FIELDS" into a shorthand section ([camera], [pages]), made at
// the end with `sectionComment` when missing. A line on the same row is
// replaced: its row as written, its indent and its comment stay. A new line
// takes the indent of the lines beside it, its row written as `rowLike` is
// (a number or BAR:BEAT), and `comment` when given (with its gap).
void putShorthandLine(std::vector<Line>& lines, const char* section, const std::string& sectionComment, int row,
                      const std::string& fields, const std::string& rowLike, const std::string& comment)
{
    int header = headerLine(lines, section);
    if (header < 0) {
        appendSection(lines, section, sectionComment, rowText(row, rowLike) + " " + fields + comment);
        return;
    }
    std::vector<SectionItem> items = sectionItems(lines, size_t(header), nullptr, true);
    long index;
    bool replace;
    std::string ignored;
    placeRow(items, row, section, index, replace, ignored);
    if (replace) {
        Line& line = lines[items[size_t(index)].first];
        std::vector<Field> old = fieldsOf(line.body, true);
        size_t code = codeLength(line.body);
        size_t lastEnd = old.back().start + old.back().length;
        std::string kept = line.body.substr(code);
        std::string gap = kept.empty() ? "" : line.body.substr(lastEnd, code - lastEnd);
        if (!kept.empty() && gap.empty())
            gap = " ";
        line.body = line.body.substr(0, old[0].start + old[0].length) + " " + fields + gap + kept;
        return;
    }
    size_t after = index < 0 ? size_t(header) : items[size_t(index)].last;
    const std::string* model = nullptr;
    if (index >= 0)
        model = &lines[items[size_t(index)].first].body;
    else if (!items.empty())
        model = &lines[items[0].first].body;
    std::string indent;
    if (model) {
        std::vector<Field> modelFields = fieldsOf(*model, true);
        if (!modelFields.empty())
            indent = model->substr(0, modelFields[0].start);
    }
    insertLine(lines, long(after), indent + rowText(row, rowLike) + " " + fields + comment);
}

} // namespace

bool setKey(std::string& text, const std::string& track, int row, float value, KeyShape shape, std::string& why)
{
    if (!isValidTrackName(track) || isShorthandSection(track)) {
        why = "\"" + track + "\" is not a track name";
        return false;
    }
    if (!std::isfinite(value)) {
        why = "the value of a key must be finite";
        return false;
    }
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    const TrackText* compiled = findTrack(tracks, track);
    int k = keyIndex(compiled, row);
    if (k >= 0 && compiled->places[size_t(k)].source != KeySource::Plain) {
        why = shorthandReason(track, row, compiled->places[size_t(k)]);
        return false;
    }
    // A key set to what it holds keeps its line as written ("0.0" stays).
    if (k >= 0) {
        const TrackKey& key = compiled->keys[size_t(k)];
        if (std::memcmp(&key.value, &value, sizeof value) == 0 && key.shape == shape)
            return true;
    }

    std::vector<Line> lines = splitLines(text);
    std::vector<std::string> fields = {std::to_string(row), formatFloat(value), shapeName(shape)};
    int header = headerLine(lines, track);
    if (header < 0) {
        appendSection(lines, track, "\"" + track + "\", keyed in the preview", layOut(fields, nullptr));
        return commit(text, lines, why);
    }
    std::vector<SectionItem> items = sectionItems(lines, size_t(header), compiled, false);
    long index;
    bool replace;
    if (!placeRow(items, row, track, index, replace, why))
        return false;
    if (replace) {
        Line& line = lines[items[size_t(index)].first];
        // The row stays as written (a BAR:BEAT row stays one).
        line.body = replaceFields(line.body, 1, {fields[1], fields[2]});
    } else {
        size_t after = index < 0 ? size_t(header) : items[size_t(index)].last;
        insertLine(lines, long(after), layOut(fields, modelLine(lines, items, index)));
    }
    return commit(text, lines, why);
}

bool deleteKey(std::string& text, const std::string& track, int row, std::string& why)
{
    return removeKeyLine(text, track, row, true, why);
}

bool setCameraKey(std::string& text, int row, Point3 eye, Point3 target, KeyShape shape, std::string& why)
{
    for (double c : {eye.x, eye.y, eye.z, target.x, target.y, target.z}) {
        if (!std::isfinite(c)) {
            why = "the camera's eye and target must be finite";
            return false;
        }
    }
    std::string edited = text;
    std::vector<TrackText> tracks;
    if (!parse(edited, tracks, why))
        return false;
    // Plain keys on the row would clash with the camera line: they go.
    for (TrackId camera : CAMERA_TRACKS) {
        const char* name = trackName(camera);
        const TrackText* compiled = findTrack(tracks, name);
        int k = keyIndex(compiled, row);
        if (k < 0 || compiled->places[size_t(k)].source == KeySource::Camera)
            continue;
        if (compiled->places[size_t(k)].source != KeySource::Plain) {
            why = shorthandReason(name, row, compiled->places[size_t(k)]);
            return false;
        }
        if (!removeKeyLine(edited, name, row, true, why))
            return false;
    }

    std::vector<Line> lines = splitLines(edited);
    putShorthandLine(lines, CAMERA_SECTION, "shots as ROW eye X Y Z at X Y Z SHAPE, stored in the preview", row,
                     cameraFields(eye, target, shape), "", "");
    return commit(text, lines, why);
}

bool deleteCameraKey(std::string& text, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    const TrackText* compiled = findTrack(tracks, trackName(CAMERA_TRACKS[0]));
    int k = keyIndex(compiled, row);
    if (k < 0 || compiled->places[size_t(k)].source != KeySource::Camera) {
        why = "the [camera] section has no line on row " + std::to_string(row);
        return false;
    }
    return removeKeyLine(text, trackName(CAMERA_TRACKS[0]), row, false, why);
}

namespace {

// The line index of the [pages] line at `row`, or -1 with a reason.
int pageLineAt(const std::string& text, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return -1;
    const TrackText* scene = findTrack(tracks, trackName(TrackId::Scene));
    int k = keyIndex(scene, row);
    if (k < 0 || scene->places[size_t(k)].source != KeySource::Page) {
        why = "the [pages] section has no line on row " + std::to_string(row);
        return -1;
    }
    return scene->places[size_t(k)].line - 1;
}

constexpr const char* PAGES_COMMENT = "the info panel's pages as ROW page N, set in the preview";

} // namespace

bool setPageLine(std::string& text, int row, int page, std::string& why)
{
    if (page < 0) {
        why = "a page is a whole number from 1 (0: no page)";
        return false;
    }
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    std::vector<Line> lines = splitLines(text);
    putShorthandLine(lines, PAGES_SECTION, PAGES_COMMENT, row,
                     page > 0 ? "page " + std::to_string(page) : std::string("scene 0"), "", "");
    return commit(text, lines, why);
}

bool deletePageLine(std::string& text, int row, std::string& why)
{
    int line = pageLineAt(text, row, why);
    if (line < 0)
        return false;
    std::vector<Line> lines = splitLines(text);
    lines.erase(lines.begin() + line);
    return commit(text, lines, why);
}

bool movePageLine(std::string& text, int from, int to, std::string& why)
{
    int line = pageLineAt(text, from, why);
    if (line < 0)
        return false;
    if (from == to)
        return true;
    std::string ignored;
    if (pageLineAt(text, to, ignored) >= 0) {
        why = "row " + std::to_string(to) + " has a [pages] line already";
        return false;
    }
    std::vector<Line> lines = splitLines(text);
    std::string body = lines[size_t(line)].body;
    std::vector<Field> fields = fieldsOf(body);
    size_t code = codeLength(body);
    size_t lastEnd = fields.back().start + fields.back().length;
    std::string rest = body.substr(fields[1].start, lastEnd - fields[1].start);
    std::string comment = body.substr(lastEnd);
    if (code == body.size())
        comment.clear();
    lines.erase(lines.begin() + line);
    putShorthandLine(lines, PAGES_SECTION, PAGES_COMMENT, to, rest, fieldText(body, fields[0]), comment);
    return commit(text, lines, why);
}

bool timelineKeys(const std::string& text, const std::string& track, std::vector<TimelineKey>& keys,
                  std::string& why)
{
    std::vector<TrackText> tracks;
    std::string error;
    if (!parseTrackText(text, "timeline", tracks, error)) {
        why = error;
        return false;
    }
    keys.clear();
    const TrackText* compiled = findTrack(tracks, track);
    if (!compiled)
        return true;
    for (size_t k = 0; k < compiled->keys.size(); ++k) {
        const TrackKey& key = compiled->keys[k];
        keys.push_back({key.row, key.value, key.shape, compiled->places[k].line, compiled->places[k].source});
    }
    return true;
}
