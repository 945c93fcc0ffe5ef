#include "timeline_edit.h"

#include "track_grammar.h"
#include "track_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The text is never split into lines: a 64 MiB text of blank lines is 32
// million of them. Lines are offsets into the one text, found where they
// are needed, and an edit is a few changes of byte ranges, applied in one
// copy at the end.

// One line: its body is text[start, start + body), then `end` bytes of line
// end ("\n", "\r\n", or none for a last line without one).
struct LineView {
    size_t start, body, end;
    size_t next() const { return start + body + end; }
};

// A change to the text being edited: the bytes [from, to) become `with`.
struct Change {
    size_t from, to;
    std::string with;
};

// Where line 1 begins: after a byte-order mark, which stays where it is.
size_t firstLineStart(const std::string& text)
{
    return text.compare(0, UTF8_BYTE_ORDER_MARK.size(), UTF8_BYTE_ORDER_MARK) == 0 ? UTF8_BYTE_ORDER_MARK.size() : 0;
}

LineView lineAt(const std::string& text, size_t start)
{
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    if (found == nullptr)
        return {start, text.size() - start, 0};
    size_t newline = size_t(static_cast<const char*>(found) - text.data());
    size_t bodyEnd = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
    return {start, bodyEnd - start, newline + 1 - bodyEnd};
}

std::string bodyOf(const std::string& text, const LineView& line)
{
    return text.substr(line.start, line.body);
}

// The start of the line that holds `offset`.
size_t lineStartOf(const std::string& text, size_t offset)
{
    size_t first = firstLineStart(text);
    size_t newline = offset > first ? text.rfind('\n', offset - 1) : std::string::npos;
    return newline == std::string::npos || newline < first ? first : newline + 1;
}

// The start of 1-based line `number`, or the text's size past its last line.
size_t lineStartOfNumber(const std::string& text, int number)
{
    size_t pos = firstLineStart(text);
    for (int n = 1; n < number && pos < text.size(); ++n) {
        const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
        pos = found ? size_t(static_cast<const char*>(found) - text.data()) + 1 : text.size();
    }
    return pos;
}

// The 1-based number of the line that starts at `start`.
int lineNumberAt(const std::string& text, size_t start)
{
    size_t first = firstLineStart(text);
    return 1 + int(std::count(text.begin() + long(first), text.begin() + long(start), '\n'));
}

// The last line of the text, or false when it has none.
bool lastLine(const std::string& text, LineView& line)
{
    size_t first = firstLineStart(text);
    if (text.size() <= first)
        return false;
    size_t bodyEnd = text.size();
    if (text.back() == '\n')
        bodyEnd = text.size() - 1;
    size_t start = lineStartOf(text, bodyEnd);
    line = lineAt(text, start);
    return true;
}

// The line end of the file: CRLF when its first line ends so.
std::string lineEndOf(const std::string& text)
{
    size_t first = firstLineStart(text);
    size_t newline = text.find('\n', first);
    if (newline == std::string::npos)
        return "\n";
    return newline > first && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::string applyChanges(const std::string& text, std::vector<Change> changes)
{
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.from < b.from; });
    size_t size = text.size();
    for (const Change& change : changes)
        size = size - (change.to - change.from) + change.with.size();
    std::string edited;
    edited.reserve(size);
    size_t pos = 0;
    for (const Change& change : changes) {
        edited.append(text, pos, change.from - pos);
        edited += change.with;
        pos = change.to;
    }
    edited.append(text, pos, std::string::npos);
    return edited;
}

// The fields of the part of `body` before its comment; a [camera] line's
// are bracketed.
std::vector<LineField> fieldsOf(const std::string& body, bool bracketed = false)
{
    std::vector<LineField> fields;
    splitLineFields(body, bracketed, fields);
    return fields;
}

std::string fieldText(const std::string& body, const LineField& field)
{
    return body.substr(field.start, field.length);
}

// The start of the first header line ("[" first on its line) at or after
// `from` (a line start), or the text's size. A line that is not one costs a
// look at its first bytes and a memchr to its end.
size_t nextHeader(const std::string& text, size_t from)
{
    size_t pos = from;
    while (pos < text.size()) {
        size_t i = pos;
        while (i < text.size() && isFieldBlank(text[i]))
            ++i;
        if (i < text.size() && text[i] == HEADER_OPENS)
            return pos;
        if (i < text.size() && text[i] == '\n') {
            pos = i + 1;
            continue;
        }
        const void* newline = std::memchr(text.data() + i, '\n', text.size() - i);
        if (newline == nullptr)
            return text.size();
        pos = size_t(static_cast<const char*>(newline) - text.data()) + 1;
    }
    return text.size();
}

// The start of the line "[name]", or npos.
size_t headerLine(const std::string& text, const std::string& name)
{
    std::string header = headerLineText(name);
    for (size_t start = nextHeader(text, firstLineStart(text)); start < text.size();
         start = nextHeader(text, lineAt(text, start).next())) {
        LineView line = lineAt(text, start);
        // Only a line as long as the header and its blanks can be it.
        size_t code = line.body;
        const void* hash = std::memchr(text.data() + start, '#', line.body);
        if (hash != nullptr)
            code = size_t(static_cast<const char*>(hash) - text.data()) - start;
        std::string body = text.substr(start, code);
        std::vector<LineField> fields = fieldsOf(body);
        if (fields.size() == 1 && fieldText(body, fields[0]) == header)
            return start;
    }
    return std::string::npos;
}

// The next line at or after `start` and before `end` that has fields (not
// blank, not only a comment), with its number; false when there is none.
// `number` is that of the line at `start` and is moved on with it. Runs of
// blank lines are skipped byte by byte, without a look at each line.
bool nextFieldLine(const std::string& text, size_t& start, size_t end, int& number, LineView& line)
{
    size_t pos = start;
    while (pos < end) {
        char c = text[pos];
        if (c == '\n') {
            ++number;
            ++pos;
            start = pos;
            continue;
        }
        if (isFieldBlank(c)) {
            ++pos;
            continue;
        }
        line = lineAt(text, start);
        if (c == '#') {
            ++number;
            pos = start = line.next();
            continue;
        }
        return true;
    }
    start = end;
    return false;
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

// Puts `body` on a new line after the line at `after`, giving that line an
// end if it was the file's last without one.
void insertLine(const std::string& text, std::vector<Change>& changes, const LineView& after, const std::string& body)
{
    std::string end = lineEndOf(text);
    size_t at = after.next();
    changes.push_back({at, at, (after.end == 0 ? end : "") + body + end});
}

// A new section "[name]" at the end of the text, holding `body`.
void appendSection(const std::string& text, std::vector<Change>& changes, const std::string& name,
                   const std::string& comment, const std::string& body)
{
    std::string end = lineEndOf(text);
    std::string with;
    LineView last;
    if (lastLine(text, last)) {
        std::string lastBody = bodyOf(text, last);
        if (last.end == 0)
            with += end;
        if (!fieldsOf(lastBody).empty() || lastBody.find('#') != std::string::npos)
            with += end;
    }
    with += commentLineText(comment) + end + headerLineText(name) + end + body + end;
    changes.push_back({text.size(), text.size(), with});
}

// What a section holds, in line order: key lines (a plain key, a [pages]
// or [camera] line, each with its row and form) and repeat blocks.
struct SectionItem {
    LineView first, last;
    int firstNumber, lastNumber; // 1-based
    int32_t minRow, maxRow;
    bool hasRows;
    bool plain;
    const LineForm* form; // a key line's
};

// The form of a line with these fields in a section of `kind`, or nullptr.
const LineForm* formOf(SectionKind kind, const std::string& body, const std::vector<LineField>& fields)
{
    std::string ignored;
    return fields.empty() ? nullptr : claimingForm(kind, body, fields, ignored);
}

std::vector<SectionItem> sectionItems(const std::string& text, size_t header, const TrackText* track,
                                      SectionKind kind)
{
    std::vector<SectionItem> items;
    LineView headerView = lineAt(text, header);
    size_t end = nextHeader(text, headerView.next());
    int number = lineNumberAt(text, header) + 1;
    size_t pos = headerView.next();
    bool bracketed = sectionFieldsBracketed(kind);
    LineView line;
    while (nextFieldLine(text, pos, end, number, line)) {
        std::string body = bodyOf(text, line);
        std::vector<LineField> fields = fieldsOf(body, bracketed);
        const LineForm* form = formOf(kind, body, fields);
        if (form && form->id == LineFormId::RepeatStart) {
            SectionItem block{line, line, number, number, INT32_MAX, INT32_MIN, false, false, form};
            size_t inner = line.next();
            int innerNumber = number + 1;
            LineView innerLine;
            while (nextFieldLine(text, inner, end, innerNumber, innerLine)) {
                block.last = innerLine;
                block.lastNumber = innerNumber;
                inner = innerLine.next();
                ++innerNumber;
                std::string innerBody = bodyOf(text, innerLine);
                std::vector<LineField> innerFields = fieldsOf(innerBody);
                const LineForm* innerForm = formOf(kind, innerBody, innerFields);
                bool fits = false;
                std::string ignored;
                if (innerForm && innerForm->id == LineFormId::RepeatEnd &&
                    fitsForm(*innerForm, innerBody, innerFields, fits, ignored))
                    break;
            }
            if (track) {
                for (size_t k = 0; k < track->keys.size(); ++k) {
                    int keyLine = track->places[k].line;
                    if (track->places[k].source == KeySource::Repeat && keyLine >= block.firstNumber &&
                        keyLine <= block.lastNumber) {
                        block.minRow = std::min(block.minRow, track->keys[k].row);
                        block.maxRow = std::max(block.maxRow, track->keys[k].row);
                        block.hasRows = true;
                    }
                }
            }
            items.push_back(block);
            pos = inner;
            number = innerNumber;
            continue;
        }
        int32_t row;
        if (form && parseRowField(fieldText(body, fields[0]), row))
            items.push_back({line, line, number, number, row, row, true, true, form});
        pos = line.next();
        ++number;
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
                  std::to_string(item.firstNumber);
            return false;
        }
        if ((item.plain || item.hasRows) && item.maxRow < row)
            index = long(i);
    }
    return true;
}

// The key line nearest to item `index` (before it, then after it) whose
// columns a new line of `form` with `fieldCount` fields takes: the nearest
// of the same form and as many fields, else of as many fields, else the
// nearest. False when the section has none.
bool modelLine(const std::string& text, const std::vector<SectionItem>& items, long index, const LineForm& form,
               size_t fieldCount, bool bracketed, std::string& model)
{
    std::vector<long> nearest;
    for (long i = index; i >= 0; --i)
        nearest.push_back(i);
    for (long i = index + 1; i < long(items.size()); ++i)
        nearest.push_back(i);
    int best = -1; // 0: any line, 1: as many fields, 2: and the same form
    for (long i : nearest) {
        const SectionItem& item = items[size_t(i)];
        if (!item.plain)
            continue;
        std::string body = bodyOf(text, item.first);
        bool sameCount = fieldsOf(body, bracketed).size() == fieldCount;
        int fit = sameCount ? (item.form == &form ? 2 : 1) : 0;
        if (fit > best) {
            model = body;
            best = fit;
        }
        if (best == 2)
            break;
    }
    return best >= 0;
}

// How the section writes its rows, as a row to write a new one like: most
// of its key lines' rows are BAR:BEAT ("0:1") or whole numbers ("0"); on a
// tie, as `model` writes its row.
std::string sectionRowLike(const std::string& text, const std::vector<SectionItem>& items, const std::string* model)
{
    long barBeat = 0, whole = 0;
    for (const SectionItem& item : items) {
        if (!item.plain)
            continue;
        std::string body = bodyOf(text, item.first);
        std::vector<LineField> fields = fieldsOf(body, true);
        (fieldText(body, fields[0]).find(':') != std::string::npos ? barBeat : whole) += 1;
    }
    if (barBeat != whole)
        return barBeat > whole ? "0:1" : "0";
    if (model == nullptr)
        return "0";
    std::vector<LineField> fields = fieldsOf(*model, true);
    return fields.empty() ? "0" : fieldText(*model, fields[0]);
}

// `text` replaced by the changed text when that still compiles.
//
// The changes are made in the text itself, the last first (the offsets of
// those before it stay true), so a large text is not copied whole; what
// each replaced is kept, and put back when the result does not compile.
bool commit(std::string& text, const std::vector<Change>& changes, std::string& why)
{
    std::vector<Change> sorted = changes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Change& a, const Change& b) { return a.from < b.from; });
    std::vector<std::string> replaced(sorted.size());
    for (size_t i = sorted.size(); i-- > 0;) {
        const Change& change = sorted[i];
        replaced[i] = text.substr(change.from, change.to - change.from);
        text.replace(change.from, change.to - change.from, change.with);
    }
    std::vector<TrackText> tracks;
    if (parse(text, tracks, why))
        return true;
    // Put back the first first: every change before it is undone by then,
    // so it lies at its own offset again.
    for (size_t i = 0; i < sorted.size(); ++i)
        text.replace(sorted[i].from, sorted[i].with.size(), replaced[i]);
    return false;
}

bool isShorthandSection(const std::string& name)
{
    return name == CAMERA_SECTION || name == PAGES_SECTION;
}

// The change that removes 1-based line `number`, with its line end.
Change removalOfLine(const std::string& text, int number)
{
    LineView line = lineAt(text, lineStartOfNumber(text, number));
    return {line.start, line.next(), ""};
}

// The line of the key of `track` at `row`, from the parse `tracks`; 0 with a
// reason when there is none or (with `plainOnly`) it comes from a shorthand.
int keyLine(const std::vector<TrackText>& tracks, const std::string& track, int row, bool plainOnly, std::string& why)
{
    const TrackText* compiled = findTrack(tracks, track);
    int k = keyIndex(compiled, row);
    if (k < 0) {
        why = "\"" + track + "\" has no key on row " + std::to_string(row);
        return 0;
    }
    const KeyPlace& place = compiled->places[size_t(k)];
    if (plainOnly && place.source != KeySource::Plain) {
        why = shorthandReason(track, row, place);
        return 0;
    }
    return place.line;
}

bool removeKeyLine(std::string& text, const std::string& track, int row, bool plainOnly, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    int line = keyLine(tracks, track, row, plainOnly, why);
    if (line == 0)
        return false;
    return commit(text, {removalOfLine(text, line)}, why);
}

// A line of `form` to be put on a row: its placeholders after the row,
// spelled plainly (formatFloat, shapeName), respelled as the line it
// replaces or the line beside it spells its own.
struct FormLine {
    const LineForm* form;
    bool withOptional;
    std::vector<std::string> values;
    std::string rowLike; // how a new line writes its row; empty: as its section does
    std::string comment; // a new line's trailing comment with its gap (a moved line's)
    bool asWritten = false; // the values are the author's own spelling (a moved line's)
};

// The text of a new line for `row` laid out as `model` (a line beside it,
// or none).
std::string newLineText(const FormLine& line, int row, const std::string& rowLike, const std::string* model)
{
    std::vector<std::string> values = line.values;
    values.insert(values.begin(), rowTextLike(row, rowLike));
    if (model && !line.asWritten)
        values = spellLikeLine(*line.form, line.withOptional, values, *model);
    return writeFormLine(*line.form, values, line.withOptional, model) + line.comment;
}

// `body`, a line on the row, rewritten as `line`: the row stays as written,
// values it does not change keep their spelling, the comment its column.
std::string rewrittenLine(const FormLine& line, const std::string& body)
{
    std::vector<std::string> values = line.values;
    values.insert(values.begin(), std::string());
    values = spellLikeLine(*line.form, line.withOptional, values, body);
    std::vector<std::string> texts = formFieldTexts(*line.form, values, line.withOptional);
    texts.erase(texts.begin());
    return replaceLineFields(body, 1, texts, sectionFieldsBracketed(line.form->section));
}

// Puts `line` for `row` into the section `section`, made at the end with
// `sectionComment` when missing. A line on the same row is rewritten in
// place (rewrittenLine). A new line goes in row order, takes the columns of
// the line beside it of as many fields and its spelling of values, and
// writes its row as the section writes its rows. False with a reason when
// the row lies inside a repeat.
bool putLine(const std::string& text, std::vector<Change>& changes, const std::string& section,
             const TrackText* compiled, const std::string& sectionComment, int row, const FormLine& line,
             std::string& why)
{
    size_t header = headerLine(text, section);
    if (header == std::string::npos) {
        appendSection(text, changes, section, sectionComment,
                      newLineText(line, row, line.rowLike.empty() ? "0" : line.rowLike, nullptr));
        return true;
    }
    SectionKind kind = sectionKindOf(section);
    std::vector<SectionItem> items = sectionItems(text, header, compiled, kind);
    long index;
    bool replace;
    if (!placeRow(items, row, section, index, replace, why))
        return false;
    if (replace) {
        const LineView& old = items[size_t(index)].first;
        changes.push_back({old.start, old.start + old.body, rewrittenLine(line, bodyOf(text, old))});
        return true;
    }
    LineView after = index < 0 ? lineAt(text, header) : items[size_t(index)].last;
    size_t fieldCount = formFieldTexts(*line.form, {}, line.withOptional).size();
    std::string model;
    bool modelled = modelLine(text, items, index, *line.form, fieldCount, sectionFieldsBracketed(kind), model);
    std::string rowLike =
        line.rowLike.empty() ? sectionRowLike(text, items, modelled ? &model : nullptr) : line.rowLike;
    insertLine(text, changes, after, newLineText(line, row, rowLike, modelled ? &model : nullptr));
    return true;
}

// A camera line's placeholders after its row.
FormLine cameraLine(Point3 eye, Point3 target, KeyShape shape)
{
    std::vector<std::string> values;
    for (double c : {eye.x, eye.y, eye.z, target.x, target.y, target.z})
        values.push_back(formatFloat(float(c)));
    values.push_back(shapeName(shape));
    return {&lineForm(LineFormId::Camera), false, values, "", ""};
}

// A [pages] line's: "page N", or "scene 0" for no page.
FormLine pagesLine(int page)
{
    if (page > 0)
        return {&lineForm(LineFormId::PageTurn), false, {std::to_string(page)}, "", ""};
    return {&lineForm(LineFormId::SceneValue), false, {"0"}, "", ""};
}

// A line to be moved to another row, read as written: its form, its
// placeholders after the row, its row's spelling and its comment with the
// gap before it.
bool readMovingLine(const std::string& body, SectionKind kind, FormLine& line, std::string& rowText,
                    std::string& why)
{
    std::vector<LineField> fields = fieldsOf(body, sectionFieldsBracketed(kind));
    const LineForm* form = fields.empty() ? nullptr : claimingForm(kind, body, fields, why);
    FormReading reading;
    if (form == nullptr || !readFormLine(*form, body, fields, reading, why))
        return false;
    line = {form, reading.withOptional, {}, "", "", true};
    for (size_t f = 1; f < reading.fields.size(); ++f) {
        if (reading.fields[f]->kind != FieldKind::Word)
            line.values.push_back(reading.texts[f]);
    }
    rowText = reading.texts[0];
    size_t lastEnd = fields.back().start + fields.back().length;
    if (codeLength(body) < body.size())
        line.comment = body.substr(lastEnd);
    return true;
}

// What a key written from outside must be: on a track of its own (not a
// shorthand section) and with a finite value.
bool keyCanBeWritten(const std::string& track, float value, std::string& why)
{
    if (!isValidTrackName(track) || isShorthandSection(track)) {
        why = "\"" + track + "\" is not a track name";
        return false;
    }
    if (!std::isfinite(value)) {
        why = "the value of a key must be finite";
        return false;
    }
    return true;
}

} // namespace

bool setKey(std::string& text, const std::string& track, int row, float value, KeyShape shape, std::string& why)
{
    if (!keyCanBeWritten(track, value, why))
        return false;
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

    std::vector<Change> changes;
    FormLine line = {&lineForm(LineFormId::Key), false, {formatFloat(value), shapeName(shape)}, "", ""};
    if (!putLine(text, changes, track, compiled, "\"" + track + "\", keyed in the preview", row, line, why))
        return false;
    return commit(text, changes, why);
}

bool deleteKey(std::string& text, const std::string& track, int row, std::string& why)
{
    return removeKeyLine(text, track, row, true, why);
}

bool moveKey(std::string& text, const std::string& track, int fromRow, int toRow, float value, KeyShape shape,
             std::string& why)
{
    if (fromRow == toRow)
        return setKey(text, track, toRow, value, shape, why);
    if (!keyCanBeWritten(track, value, why))
        return false;
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    int number = keyLine(tracks, track, fromRow, true, why);
    if (number == 0)
        return false;
    const TrackText* compiled = findTrack(tracks, track);
    if (keyIndex(compiled, toRow) >= 0) {
        why = track + " has a key on row " + std::to_string(toRow) + " already";
        return false;
    }
    // The line rewritten: its row as it writes rows, the value as it spells
    // values, its comment where it was.
    LineView old = lineAt(text, lineStartOfNumber(text, number));
    std::string body = bodyOf(text, old);
    std::vector<LineField> fields = fieldsOf(body);
    std::string moved = replaceLineFields(
        body, 0,
        {rowTextLike(toRow, fieldText(body, fields[0])), valueTextLike(value, fieldText(body, fields[1])),
         shapeName(shape)},
        false);
    // In place while no key of the section lies between the rows.
    size_t header = headerLine(text, track);
    std::vector<SectionItem> items = sectionItems(text, header, compiled, SectionKind::Track);
    size_t at = 0;
    while (at < items.size() && !(items[at].plain && items[at].minRow == fromRow))
        ++at;
    long ignoredIndex;
    bool ignoredReplace;
    if (!placeRow(items, toRow, track, ignoredIndex, ignoredReplace, why)) // into a repeat, named by its line
        return false;
    bool inPlace = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const SectionItem& item = items[i];
        if (i == at || !(item.plain || item.hasRows))
            continue;
        int32_t lo = std::min(fromRow, toRow), hi = std::max(fromRow, toRow);
        inPlace = inPlace && (item.maxRow < lo || item.minRow > hi);
    }
    if (inPlace)
        return commit(text, {{old.start, old.start + old.body, moved}}, why);
    // Else out of its place and into its new one, in the text without it.
    std::string base = applyChanges(text, {removalOfLine(text, number)});
    std::vector<TrackText> without;
    if (!parse(base, without, why))
        return false;
    header = headerLine(base, track);
    items = sectionItems(base, header, findTrack(without, track), SectionKind::Track);
    long index;
    bool replace;
    if (!placeRow(items, toRow, track, index, replace, why))
        return false;
    std::vector<Change> changes;
    insertLine(base, changes, index < 0 ? lineAt(base, header) : items[size_t(index)].last, moved);
    if (!commit(base, changes, why))
        return false;
    text = std::move(base);
    return true;
}

namespace {

bool setTrackKeysOneByOne(std::string& text, const std::string& track, const std::vector<int32_t>& deletions,
                          const std::vector<TrackKey>& keys, std::string& why)
{
    std::string edited = text;
    for (int32_t row : deletions) {
        if (!deleteKey(edited, track, row, why))
            return false;
    }
    for (const TrackKey& key : keys) {
        if (!setKey(edited, track, key.row, key.value, KeyShape(key.shape), why))
            return false;
    }
    text = std::move(edited);
    return true;
}

} // namespace

bool setTrackKeys(std::string& text, const std::string& track, const std::vector<int32_t>& deletions,
                  const std::vector<TrackKey>& keys, std::string& why)
{
    // The section alone stands for the text when nothing outside it keys the
    // track (no shorthand), its line ends are the text's, and every edit
    // succeeds; otherwise (a refusal's line numbers are the text's) the
    // edits are made one by one on the whole text.
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    size_t header = isValidTrackName(track) && !isShorthandSection(track) ? headerLine(text, track)
                                                                           : std::string::npos;
    const TrackText* compiled = findTrack(tracks, track);
    bool alone = header != std::string::npos && compiled != nullptr;
    for (size_t k = 0; alone && k < compiled->places.size(); ++k)
        alone = compiled->places[k].source == KeySource::Plain || compiled->places[k].source == KeySource::Repeat;
    size_t end = alone ? nextHeader(text, lineAt(text, header).next()) : 0;
    if (alone) {
        std::string section = text.substr(header, end - header);
        alone = lineEndOf(section) == lineEndOf(text);
        std::string ignored;
        for (size_t i = 0; alone && i < deletions.size(); ++i)
            alone = deleteKey(section, track, deletions[i], ignored);
        for (size_t i = 0; alone && i < keys.size(); ++i)
            alone = setKey(section, track, keys[i].row, keys[i].value, KeyShape(keys[i].shape), ignored);
        if (alone) {
            std::vector<Change> changes = {{header, end, std::move(section)}};
            return commit(text, changes, why);
        }
    }
    return setTrackKeysOneByOne(text, track, deletions, keys, why);
}

bool setCameraKey(std::string& text, int row, Point3 eye, Point3 target, KeyShape shape, std::string& why)
{
    for (double c : {eye.x, eye.y, eye.z, target.x, target.y, target.z}) {
        if (!std::isfinite(c)) {
            why = "the camera's eye and target must be finite";
            return false;
        }
    }
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    // Plain keys on the row would clash with the camera line: they go.
    std::vector<Change> removals;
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
        removals.push_back(removalOfLine(text, compiled->places[size_t(k)].line));
    }
    // The camera line is placed in the text without them, as the author
    // would see it (the last line of the file may be one of them).
    const std::string edited = removals.empty() ? std::string() : applyChanges(text, removals);
    const std::string& base = removals.empty() ? text : edited;
    std::vector<Change> changes;
    const std::string comment =
        "shots as " + formUsage(lineForm(LineFormId::Camera), false) + ", stored in the preview";
    if (!putLine(base, changes, CAMERA_SECTION, nullptr, comment, row, cameraLine(eye, target, shape), why))
        return false;
    std::string result = base;
    if (!commit(result, changes, why))
        return false;
    text = std::move(result);
    return true;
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
    return commit(text, {removalOfLine(text, compiled->places[size_t(k)].line)}, why);
}

namespace {

// The 1-based line of the [pages] line at `row` in the parse `tracks`, or 0
// with a reason.
int pageLineAt(const std::vector<TrackText>& tracks, int row, std::string& why)
{
    const TrackText* scene = findTrack(tracks, trackName(TrackId::Scene));
    int k = keyIndex(scene, row);
    if (k < 0 || scene->places[size_t(k)].source != KeySource::Page) {
        why = "the [pages] section has no line on row " + std::to_string(row);
        return 0;
    }
    return scene->places[size_t(k)].line;
}

std::string pagesComment()
{
    return "the info panel's pages as " + formUsage(lineForm(LineFormId::PageTurn)) + ", set in the preview";
}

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
    std::vector<Change> changes;
    if (!putLine(text, changes, PAGES_SECTION, nullptr, pagesComment(), row, pagesLine(page), why))
        return false;
    return commit(text, changes, why);
}

bool deletePageLine(std::string& text, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    int line = pageLineAt(tracks, row, why);
    if (line == 0)
        return false;
    return commit(text, {removalOfLine(text, line)}, why);
}

bool movePageLine(std::string& text, int from, int to, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!parse(text, tracks, why))
        return false;
    int line = pageLineAt(tracks, from, why);
    if (line == 0)
        return false;
    if (from == to)
        return true;
    std::string ignored;
    if (pageLineAt(tracks, to, ignored) != 0) {
        why = "row " + std::to_string(to) + " has a [pages] line already";
        return false;
    }
    Change removal = removalOfLine(text, line);
    FormLine moving;
    std::string rowLike;
    if (!readMovingLine(bodyOf(text, lineAt(text, removal.from)), SectionKind::Pages, moving, rowLike, why))
        return false;
    moving.rowLike = rowLike;
    std::string moved = applyChanges(text, {removal});
    std::vector<Change> changes;
    if (!putLine(moved, changes, PAGES_SECTION, nullptr, pagesComment(), to, moving, why))
        return false;
    if (!commit(moved, changes, why))
        return false;
    text = std::move(moved);
    return true;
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

// Editing what a shorthand writes. These edits find their lines from the
// parse (each key's line) and a few looks at the text around them.

namespace {
namespace shorthand {

// A line as the edits above see it.
using Line = LineView;

struct Word {
    size_t start, length;
};

// 1-based line `number` (the text's end, empty, past the last line).
Line lineNumbered(const std::string& text, int number)
{
    size_t pos = firstLineStart(text);
    for (int n = 1; n < number && pos < text.size(); ++n) {
        const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
        pos = found ? size_t(static_cast<const char*>(found) - text.data()) + 1 : text.size();
    }
    return lineAt(text, pos);
}

// The text's line end: CRLF when its first line ends so.
std::string lineEndOf(const std::string& text)
{
    Line first = lineAt(text, firstLineStart(text));
    return first.end == 2 ? "\r\n" : "\n";
}

size_t codeEnd(const std::string& body)
{
    size_t hash = body.find('#');
    return hash == std::string::npos ? body.size() : hash;
}

// The words before a comment; in a [camera] line parentheses and commas
// separate too.
std::vector<Word> wordsOf(const std::string& body, bool camera = false)
{
    std::vector<Word> words;
    size_t code = codeEnd(body);
    auto separates = [&](char c) {
        return c == ' ' || c == '\t' || c == '\r' || (camera && (c == '(' || c == ')' || c == ','));
    };
    for (size_t i = 0; i < code;) {
        while (i < code && separates(body[i]))
            ++i;
        size_t start = i;
        while (i < code && !separates(body[i]))
            ++i;
        if (i > start)
            words.push_back({start, i - start});
    }
    return words;
}

std::string wordText(const std::string& body, const Word& word)
{
    return body.substr(word.start, word.length);
}

// `body` with word `index` replaced by `with`; a gap of spaces after it
// shrinks or grows so that what follows keeps its column (one space at
// least).
std::string replaceWord(const std::string& body, const std::vector<Word>& words, size_t index, const std::string& with)
{
    const Word& word = words[index];
    size_t after = word.start + word.length;
    size_t gapEnd = after;
    while (gapEnd < body.size() && body[gapEnd] == ' ')
        ++gapEnd;
    std::string out = body.substr(0, word.start) + with;
    if (gapEnd == after || gapEnd == body.size())
        return out + body.substr(after);
    long gap = long(gapEnd - after) - (long(with.size()) - long(word.length));
    return out + std::string(size_t(std::max(1L, gap)), ' ') + body.substr(gapEnd);
}

// `row` as the text writes a row like `like`: BAR:BEAT when `like` is.
std::string writtenRow(int32_t row, const std::string& like)
{
    if (like.find(':') == std::string::npos || row < 0)
        return std::to_string(row);
    return barBeatText(row);
}

bool compiles(const std::string& text, std::vector<TrackText>& tracks, std::string& why,
              std::vector<CameraLine>* shots = nullptr)
{
    std::string error;
    if (parseTrackText(text, "timeline", tracks, error, nullptr, {}, shots))
        return true;
    why = "the timeline does not compile: " + error;
    return false;
}

// `edited` kept as `text` when it compiles.
bool keep(std::string& text, std::string edited, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!compiles(edited, tracks, why))
        return false;
    text = std::move(edited);
    return true;
}

const TrackText* trackNamed(const std::vector<TrackText>& tracks, const std::string& name)
{
    for (const TrackText& track : tracks)
        if (track.name == name)
            return &track;
    return nullptr;
}

// The index of the key on `row`, or -1; `before` the index of the last key
// before `row` (-1 for none).
int keyOn(const TrackText* track, int32_t row, int& before)
{
    before = -1;
    if (!track)
        return -1;
    auto at = std::lower_bound(track->keys.begin(), track->keys.end(), row,
                               [](const TrackKey& key, int32_t r) { return key.row < r; });
    int index = int(at - track->keys.begin());
    before = index - 1;
    return at != track->keys.end() && at->row == row ? index : -1;
}

std::string keyName(const std::string& track, int32_t row)
{
    return "row " + std::to_string(row) + " of \"" + track + "\"";
}

// The 1-based line of the "repeat" that holds pattern line `line`: the
// nearest above it (repeats do not nest).
int repeatHeaderAbove(const std::string& text, int line)
{
    for (int n = line - 1; n >= 1; --n) {
        std::string body = bodyOf(text, lineNumbered(text, n));
        std::vector<Word> words = wordsOf(body);
        if (!words.empty() && wordText(body, words[0]) == "repeat")
            return n;
    }
    return 0;
}

// A repeat block as written.
struct Block {
    int header, end; // 1-based lines of "repeat …" and "end"
    Line headerLine, endLine;
    int32_t from, until, every;
    struct PatternLine {
        int line;
        Line where;
        int32_t offset;
    };
    std::vector<PatternLine> pattern;
};

// The block whose header is line `header` (the text compiles, so its
// fields read).
Block readBlock(const std::string& text, int header)
{
    Block block = {};
    block.header = header;
    block.headerLine = lineNumbered(text, header);
    std::string body = bodyOf(text, block.headerLine);
    std::vector<Word> words = wordsOf(body);
    parseRowField(wordText(body, words[1]), block.from);
    parseRowField(wordText(body, words[3]), block.until);
    block.every = int32_t(std::strtol(wordText(body, words[5]).c_str(), nullptr, 10));
    Line line = block.headerLine;
    for (int n = header + 1; line.next() < text.size(); ++n) {
        line = lineAt(text, line.next());
        std::string inner = bodyOf(text, line);
        std::vector<Word> innerWords = wordsOf(inner);
        if (innerWords.empty())
            continue;
        if (wordText(inner, innerWords[0]) == "end") {
            block.end = n;
            block.endLine = line;
            break;
        }
        int32_t offset = 0;
        parseRowField(wordText(inner, innerWords[0]), offset);
        block.pattern.push_back({n, line, offset});
    }
    return block;
}

// The repeat of `track` whose keys span `row`, from the parse `tracks`.
bool repeatSpanning(const std::string& text, const std::vector<TrackText>& tracks, const std::string& track,
                    int32_t row, Block& block, std::string& why)
{
    const TrackText* compiled = trackNamed(tracks, track);
    int before = -1;
    int on = keyOn(compiled, row, before);
    int header = 0;
    if (on >= 0) {
        if (compiled->places[size_t(on)].source == KeySource::Repeat)
            header = repeatHeaderAbove(text, compiled->places[size_t(on)].line);
    } else if (before >= 0 && size_t(before + 1) < compiled->keys.size() &&
               compiled->places[size_t(before)].source == KeySource::Repeat &&
               compiled->places[size_t(before + 1)].source == KeySource::Repeat) {
        int first = repeatHeaderAbove(text, compiled->places[size_t(before)].line);
        if (first == repeatHeaderAbove(text, compiled->places[size_t(before + 1)].line))
            header = first;
    }
    if (header == 0) {
        why = keyName(track, row) + " lies in no repeat";
        return false;
    }
    block = readBlock(text, header);
    return true;
}

RepeatSpan spanOf(const Block& block, int32_t row)
{
    RepeatSpan span = {};
    span.line = block.header;
    span.from = block.from;
    span.until = block.until;
    span.every = block.every;
    span.start = block.from + (row - block.from) / block.every * block.every;
    span.offset = row - span.start;
    span.repetitions = int((int64_t(block.until) - block.from + block.every - 1) / block.every);
    return span;
}

// A new key line "ROW VALUE SHAPE" in the columns of `model` (a key line
// beside it), or in "0     4.0   hold"'s with `indent`.
std::string keyLineLike(const std::string* model, const std::string& indent, const std::string& row,
                        const std::string& value, const std::string& shape)
{
    size_t columns[3] = {indent.size(), indent.size() + 6, indent.size() + 12};
    std::string lead = indent;
    if (model) {
        std::vector<Word> words = wordsOf(*model);
        if (words.size() == 3) {
            lead = model->substr(0, words[0].start);
            for (size_t i = 0; i < 3; ++i)
                columns[i] = words[i].start;
        }
    }
    std::string line = lead + row;
    for (const std::string* field : {&value, &shape}) {
        size_t column = columns[field == &value ? 1 : 2];
        line += line.size() < column ? std::string(column - line.size(), ' ') : " ";
        line += *field;
    }
    return line;
}

// Removes a whole line with its line end.
std::string withoutLine(const std::string& text, const Line& line)
{
    return text.substr(0, line.start) + text.substr(line.next());
}

// Puts `body` on a line of its own after `after`.
std::string withLineAfter(const std::string& text, const Line& after, const std::string& body)
{
    std::string end = lineEndOf(text);
    return text.substr(0, after.next()) + (after.end == 0 ? end : "") + body + end + text.substr(after.next());
}

// The 1-based line of the header "[name]", or 0.
int headerLineNumber(const std::string& text, const std::string& name)
{
    std::string header = "[" + name + "]";
    Line line = lineAt(text, firstLineStart(text));
    for (int n = 1;; ++n) {
        std::string body = bodyOf(text, line);
        std::vector<Word> words = wordsOf(body);
        if (words.size() == 1 && wordText(body, words[0]) == header)
            return n;
        if (line.next() >= text.size())
            return 0;
        line = lineAt(text, line.next());
    }
}

const CameraLine* shotOn(const std::vector<CameraLine>& shots, int32_t row)
{
    for (const CameraLine& shot : shots)
        if (shot.row == row)
            return &shot;
    return nullptr;
}

bool findRepeatSpan(const std::string& text, const std::string& track, int row, RepeatSpan& span,
                    std::string& why)
{
    std::vector<TrackText> tracks;
    shorthand::Block block;
    if (!shorthand::compiles(text, tracks, why) || !shorthand::repeatSpanning(text, tracks, track, row, block, why))
        return false;
    span = shorthand::spanOf(block, row);
    return true;
}

bool setRepeatKey(std::string& text, const std::string& track, int row, float value, KeyShape shape,
                  std::string& why)
{
    if (!std::isfinite(value)) {
        why = "the value of a key must be finite";
        return false;
    }
    std::vector<TrackText> tracks;
    Block block;
    if (!compiles(text, tracks, why) || !repeatSpanning(text, tracks, track, row, block, why))
        return false;
    RepeatSpan span = spanOf(block, row);
    const Block::PatternLine* before = nullptr;
    for (const Block::PatternLine& key : block.pattern) {
        if (key.offset == span.offset) {
            std::string body = bodyOf(text, key.where);
            std::vector<Word> words = wordsOf(body);
            // A key set to what it holds keeps its line as written.
            int ignored = -1;
            const TrackText* compiled = trackNamed(tracks, track);
            int on = keyOn(compiled, row, ignored);
            if (on >= 0 && std::memcmp(&compiled->keys[size_t(on)].value, &value, sizeof value) == 0 &&
                compiled->keys[size_t(on)].shape == shape)
                return true;
            std::string edited = replaceWord(body, words, 2, shapeName(shape));
            edited = replaceWord(edited, wordsOf(edited), 1, formatFloat(value));
            return keep(text, text.substr(0, key.where.start) + edited + text.substr(key.where.start + key.where.body),
                        why);
        }
        if (key.offset < span.offset)
            before = &key;
    }
    // A new key of the pattern, in the columns of the pattern key beside it.
    const Block::PatternLine* beside = before ? before : block.pattern.empty() ? nullptr : &block.pattern[0];
    std::string model = beside ? bodyOf(text, beside->where) : std::string();
    std::string header = bodyOf(text, block.headerLine);
    std::string indent = header.substr(0, header.find_first_not_of(" \t"));
    std::string rowLike = beside ? wordText(model, wordsOf(model)[0]) : wordText(header, wordsOf(header)[1]);
    std::string line = keyLineLike(beside ? &model : nullptr, indent, writtenRow(span.offset, rowLike),
                                   formatFloat(value), shapeName(shape));
    return keep(text, withLineAfter(text, before ? before->where : block.headerLine, line), why);
}

bool deleteRepeatKey(std::string& text, const std::string& track, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!compiles(text, tracks, why))
        return false;
    const TrackText* compiled = trackNamed(tracks, track);
    int before = -1;
    int on = keyOn(compiled, row, before);
    if (on < 0 || compiled->places[size_t(on)].source != KeySource::Repeat) {
        why = on < 0 ? "\"" + track + "\" has no key on row " + std::to_string(row)
                     : keyName(track, row) + " comes from no repeat";
        return false;
    }
    return keep(text, withoutLine(text, lineNumbered(text, compiled->places[size_t(on)].line)), why);
}

bool breakRepeat(std::string& text, const std::string& track, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    Block block;
    if (!compiles(text, tracks, why) || !repeatSpanning(text, tracks, track, row, block, why))
        return false;
    RepeatSpan span = spanOf(block, row);
    const std::string end = lineEndOf(text);
    const std::string header = bodyOf(text, block.headerLine);
    const std::vector<Word> headerWords = wordsOf(header);
    const std::string fromWord = wordText(header, headerWords[1]);
    size_t headerCode = codeEnd(header);
    std::string headerComment = headerCode < header.size() ? header.substr(headerCode) : std::string();
    std::string headerGap;
    if (!headerComment.empty()) {
        size_t last = headerWords.back().start + headerWords.back().length;
        headerGap = header.substr(last, headerCode - last);
    }
    // The lines between the header and "end", each with its own line end.
    std::string inside = text.substr(block.headerLine.next(), block.endLine.start - block.headerLine.next());
    std::string endLine = bodyOf(text, block.endLine) + end;
    bool before = span.start > block.from;
    bool after = int64_t(span.start) + block.every < block.until;

    std::string replaced;
    if (before) {
        // The repetitions before: the repeat as it was, until this one.
        replaced += replaceWord(header, headerWords, 3, writtenRow(span.start, wordText(header, headerWords[3]))) +
                    end + inside + endLine;
    } else if (!after && !headerComment.empty()) {
        // The repeat goes altogether; its comment stays, on a line of its own.
        replaced += header.substr(0, headerWords[0].start) + headerComment + end;
    }
    // This repetition as plain keys, each pattern line with its row made whole.
    for (size_t pos = 0; pos < inside.size();) {
        size_t newline = inside.find('\n', pos);
        size_t next = newline == std::string::npos ? inside.size() : newline + 1;
        std::string full = inside.substr(pos, next - pos);
        pos = next;
        std::string body = full.substr(0, full.find_last_not_of("\r\n") + 1);
        std::vector<Word> words = wordsOf(body);
        if (words.size() != 3) {
            replaced += full; // a comment or a blank line
            continue;
        }
        int32_t offset = 0;
        parseRowField(wordText(body, words[0]), offset);
        int64_t at = int64_t(span.start) + offset;
        if (at >= block.until)
            continue;
        replaced += replaceWord(body, words, 0, writtenRow(int32_t(at), fromWord)) + full.substr(body.size());
    }
    if (after) {
        // The repetitions after: a repeat of their own, with the same
        // pattern; the header's comment goes with it when none stays before.
        std::string code = header.substr(0, headerCode);
        code = code.substr(0, code.find_last_not_of(" \t") + 1);
        std::vector<Word> codeWords = wordsOf(code);
        std::string next = replaceWord(code, codeWords, 1, writtenRow(span.start + block.every, fromWord));
        if (!before && !headerComment.empty())
            next += headerGap + headerComment;
        replaced += next + end + inside + endLine;
    }
    // The end line keeps its own line end (none at the very end of a file).
    if (block.endLine.end == 0 && replaced.size() >= end.size())
        replaced.resize(replaced.size() - end.size());
    return keep(text, text.substr(0, block.headerLine.start) + replaced + text.substr(block.endLine.next()), why);
}

bool setPageValue(std::string& text, int row, float value, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!compiles(text, tracks, why))
        return false;
    const TrackText* scene = trackNamed(tracks, trackName(TrackId::Scene));
    int before = -1;
    int on = keyOn(scene, row, before);
    if (on < 0 || scene->places[size_t(on)].source != KeySource::Page) {
        why = "the [pages] section has no line on row " + std::to_string(row);
        return false;
    }
    if (!std::isfinite(value)) {
        why = "the value of a key must be finite";
        return false;
    }
    if (std::memcmp(&scene->keys[size_t(on)].value, &value, sizeof value) == 0)
        return true;
    Line line = lineNumbered(text, scene->places[size_t(on)].line);
    std::string body = bodyOf(text, line);
    std::vector<Word> words = wordsOf(body);
    std::string written = formatFloat(value);
    if (wordText(body, words[1]) == "page") {
        if (value != std::nearbyint(value) || value < 1.0f || value > float(1 << 24)) {
            why = "the [pages] line " + std::to_string(scene->places[size_t(on)].line) +
                  " turns to a page: a whole page from 1, not " + written;
            return false;
        }
        written = std::to_string(long(value));
    }
    return keep(text, text.substr(0, line.start) + replaceWord(body, words, 2, written) + text.substr(line.start + line.body),
                why);
}

bool breakPageSlide(std::string& text, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    if (!compiles(text, tracks, why))
        return false;
    const char* slideName = trackName(TrackId::Z);
    const TrackText* z = trackNamed(tracks, slideName);
    int before = -1;
    int on = keyOn(z, row, before);
    if (on < 0 || z->places[size_t(on)].source != KeySource::Page) {
        why = keyName(slideName, row) + " is no key of a page turn's slide";
        return false;
    }
    int pageLine = z->places[size_t(on)].line;
    // The keys to keep as plain keys: this turn's slide, and the next
    // turn's, which slid because this line showed a page.
    std::vector<TrackKey> plain;
    int nextLine = 0;
    const TrackText* scene = trackNamed(tracks, trackName(TrackId::Scene));
    for (size_t k = 0; scene && k < scene->keys.size(); ++k) {
        const KeyPlace& place = scene->places[k];
        if (place.source == KeySource::Page && place.line > pageLine && (nextLine == 0 || place.line < nextLine))
            nextLine = place.line;
    }
    for (size_t k = 0; k < z->keys.size(); ++k) {
        const KeyPlace& place = z->places[k];
        if (place.source == KeySource::Page && (place.line == pageLine || place.line == nextLine))
            plain.push_back(z->keys[k]);
    }
    Line line = lineNumbered(text, pageLine);
    std::string body = bodyOf(text, line);
    std::vector<Word> words = wordsOf(body);
    std::string edited =
        text.substr(0, line.start) + replaceWord(body, words, 1, "scene") + text.substr(line.start + line.body);
    for (const TrackKey& key : plain)
        if (!setKey(edited, slideName, key.row, key.value, KeyShape(key.shape), why))
            return false;
    text = std::move(edited);
    return true;
}

bool setCameraShot(std::string& text, int row, Point3 eye, Point3 target, double rollDegrees, KeyShape shape,
                   std::string& why)
{
    if (!std::isfinite(rollDegrees)) {
        why = "the camera's roll must be finite";
        return false;
    }
    std::string edited = text;
    if (!setCameraKey(edited, row, eye, target, shape, why))
        return false;
    float roll = float(rollDegrees);
    if (roll != 0.0f) {
        std::vector<TrackText> tracks;
        std::vector<CameraLine> shots;
        if (!compiles(edited, tracks, why, &shots))
            return false;
        Line line = lineNumbered(edited, shotOn(shots, row)->line);
        std::string body = bodyOf(edited, line);
        std::vector<Word> words = wordsOf(body, true);
        body.insert(words.back().start, "roll " + formatFloat(roll) + " ");
        edited = edited.substr(0, line.start) + body + edited.substr(line.start + line.body);
    }
    return keep(text, std::move(edited), why);
}

bool setCameraShape(std::string& text, int row, KeyShape shape, std::string& why)
{
    std::vector<TrackText> tracks;
    std::vector<CameraLine> shots;
    if (!compiles(text, tracks, why, &shots))
        return false;
    const CameraLine* shot = shotOn(shots, row);
    if (!shot) {
        why = "the [camera] section has no line on row " + std::to_string(row);
        return false;
    }
    Line line = lineNumbered(text, shot->line);
    std::string body = bodyOf(text, line);
    std::vector<Word> words = wordsOf(body, true);
    int before = -1;
    const TrackText* camX = trackNamed(tracks, trackName(CAMERA_TRACKS[0]));
    int on = keyOn(camX, row, before);
    if (on >= 0 && camX->keys[size_t(on)].shape == shape)
        return true;
    return keep(text,
                text.substr(0, line.start) + replaceWord(body, words, words.size() - 1, shapeName(shape)) +
                    text.substr(line.start + line.body),
                why);
}

bool breakCameraLine(std::string& text, int row, std::string& why)
{
    std::vector<TrackText> tracks;
    std::vector<CameraLine> shots;
    if (!compiles(text, tracks, why, &shots))
        return false;
    const CameraLine* shot = shotOn(shots, row);
    if (!shot) {
        why = "the [camera] section has no line on row " + std::to_string(row);
        return false;
    }
    std::vector<TrackKey> keys;
    for (TrackId camera : CAMERA_TRACKS) {
        int before = -1;
        const TrackText* compiled = trackNamed(tracks, trackName(camera));
        keys.push_back(compiled->keys[size_t(keyOn(compiled, row, before))]);
    }
    Line line = lineNumbered(text, shot->line);
    std::string body = bodyOf(text, line);
    size_t code = codeEnd(body);
    std::string edited = withoutLine(text, line);
    if (code < body.size()) {
        // The comment stays where the line was.
        std::string indent = body.substr(0, body.find_first_not_of(" \t"));
        edited = edited.substr(0, line.start) + indent + body.substr(code) + lineEndOf(text) + edited.substr(line.start);
    }
    for (size_t i = 0; i < keys.size(); ++i)
        if (!setKey(edited, trackName(CAMERA_TRACKS[i]), row, keys[i].value, KeyShape(keys[i].shape), why))
            return false;
    text = std::move(edited);
    return true;
}

bool moveCameraLine(std::string& text, int from, int to, std::string& why)
{
    std::vector<TrackText> tracks;
    std::vector<CameraLine> shots;
    if (!compiles(text, tracks, why, &shots))
        return false;
    const CameraLine* shot = shotOn(shots, from);
    if (!shot) {
        why = "the [camera] section has no line on row " + std::to_string(from);
        return false;
    }
    if (from == to)
        return true;
    if (shotOn(shots, to)) {
        why = "row " + std::to_string(to) + " has a [camera] line already";
        return false;
    }
    Line line = lineNumbered(text, shot->line);
    std::string body = bodyOf(text, line);
    std::vector<Word> words = wordsOf(body, true);
    std::string moved = replaceWord(body, words, 0, writtenRow(to, wordText(body, words[0])));
    std::string without = withoutLine(text, line);
    // In row order among the shots left: after the last before `to`, else
    // right after the header.
    int after = 0;
    int32_t afterRow = 0;
    for (const CameraLine& other : shots) {
        if (other.row == from || other.row >= to || (after != 0 && other.row < afterRow))
            continue;
        after = other.line > shot->line ? other.line - 1 : other.line;
        afterRow = other.row;
    }
    if (after == 0)
        after = headerLineNumber(without, CAMERA_SECTION);
    return keep(text, withLineAfter(without, lineNumbered(without, after), moved), why);
}

} // namespace shorthand
} // namespace

bool findRepeatSpan(const std::string& text, const std::string& track, int row, RepeatSpan& span,
                    std::string& why)
{
    return shorthand::findRepeatSpan(text, track, row, span, why);
}

bool setRepeatKey(std::string& text, const std::string& track, int row, float value, KeyShape shape,
                  std::string& why)
{
    return shorthand::setRepeatKey(text, track, row, value, shape, why);
}

bool deleteRepeatKey(std::string& text, const std::string& track, int row, std::string& why)
{
    return shorthand::deleteRepeatKey(text, track, row, why);
}

bool breakRepeat(std::string& text, const std::string& track, int row, std::string& why)
{
    return shorthand::breakRepeat(text, track, row, why);
}

bool setPageValue(std::string& text, int row, float value, std::string& why)
{
    return shorthand::setPageValue(text, row, value, why);
}

bool breakPageSlide(std::string& text, int row, std::string& why)
{
    return shorthand::breakPageSlide(text, row, why);
}

bool setCameraShot(std::string& text, int row, Point3 eye, Point3 target, double rollDegrees, KeyShape shape,
                   std::string& why)
{
    return shorthand::setCameraShot(text, row, eye, target, rollDegrees, shape, why);
}

bool setCameraShape(std::string& text, int row, KeyShape shape, std::string& why)
{
    return shorthand::setCameraShape(text, row, shape, why);
}

bool moveCameraLine(std::string& text, int from, int to, std::string& why)
{
    return shorthand::moveCameraLine(text, from, to, why);
}

bool breakCameraLine(std::string& text, int row, std::string& why)
{
    return shorthand::breakCameraLine(text, row, why);
}
