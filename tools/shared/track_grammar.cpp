/*
 * Reads the lines of a timeline text and writes them back, both driven by the one table
 * LINE_FORMS, so the grammar, its error messages and its spelling stay in step. On the way in, a
 * line is split into fields, claimed by a form, checked for count and words, and then each field
 * is read by its kind. On the way out, values are spelled and laid out after an existing line, so
 * that an edit keeps the author's decimals, columns and comments. Nothing is kept between calls; a
 * refusal travels as false or null with its reason in `why`.
 */
#include "track_grammar.h"

#include "row_grid.h"
#include "track_text.h"
#include "tracks.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// A word must stand in the line exactly as `text`; for a slot the text is only the placeholder's
// name, shown in usage messages and never compared with the line.
constexpr FormField word(const char* text, bool optional = false)
{
    return {FieldKind::Word, text, optional};
}
constexpr FormField slot(FieldKind kind, const char* text, bool optional = false)
{
    return {kind, text, optional};
}


struct ShapeWord {
    const char* word;
    int32_t shape;
};

// Searched both ways, by name in readShape and by number in shapeName, so a new row serves reading
// and writing at once.
constexpr ShapeWord SHAPE_WORDS[] = {
    {"hold", Hold}, {"linear", Linear}, {"smooth", SmoothStep}, {"ease-in", EaseIn},
};

// Names are tried first, then any whole number from -128 to 127, whether or not a name stands for
// it. `shape` is left as it was when the field is refused.
bool readShape(const std::string& field, int32_t& shape)
{
    for (const ShapeWord& w : SHAPE_WORDS) {
        if (field == w.word) {
            shape = w.shape;
            return true;
        }
    }
    long long raw;
    if (!readWholeNumber(field, -128, 127, raw))
        return false;
    shape = int32_t(raw);
    return true;
}

} // namespace

// The forms, one row each. The reader gives each its meaning
// (track_text.cpp); the writer fills their placeholders (timeline_edit.cpp).
const LineForm LINE_FORMS[] = {
    {LineFormId::Header, SectionKind::Track, {slot(FieldKind::Name, "[name]")}, 1, Mismatch::Alone,
     "a track header is \"[name]\" alone on its line", {}},
    {LineFormId::Key, SectionKind::Track,
     {slot(FieldKind::Row, "ROW"), slot(FieldKind::Value, "VALUE"), slot(FieldKind::Shape, "SHAPE")}, 3,
     Mismatch::UsageAndCount, nullptr, {0, 6, 12}},
    {LineFormId::RepeatStart, SectionKind::Track,
     {word("repeat"), slot(FieldKind::Row, "FROM"), word("until"), slot(FieldKind::Row, "TO"), word("every"),
      slot(FieldKind::Every, "N")},
     6, Mismatch::Usage, nullptr, {}},
    {LineFormId::RepeatEnd, SectionKind::Track, {word("end")}, 1, Mismatch::Alone, "\"end\" stands alone on its line",
     {}},
    {LineFormId::PageTurn, SectionKind::Pages,
     {slot(FieldKind::Row, "ROW"), word("page"), slot(FieldKind::Page, "N")}, 3, Mismatch::SectionUsages, nullptr,
     {}},
    {LineFormId::SceneValue, SectionKind::Pages,
     {slot(FieldKind::Row, "ROW"), word("scene"), slot(FieldKind::Value, "VALUE")}, 3, Mismatch::SectionUsages,
     nullptr, {}},
    {LineFormId::Camera, SectionKind::Camera,
     {slot(FieldKind::Row, "ROW"), word("eye"), slot(FieldKind::Coordinate, "X"), slot(FieldKind::Coordinate, "Y"),
      slot(FieldKind::Coordinate, "Z"), word("at"), slot(FieldKind::Coordinate, "X"),
      slot(FieldKind::Coordinate, "Y"), slot(FieldKind::Coordinate, "Z"), word("roll", true),
      slot(FieldKind::Coordinate, "R", true), slot(FieldKind::Shape, "SHAPE")},
     12, Mismatch::SectionUsages, nullptr, {}},
};

const LineForm& lineForm(LineFormId id)
{
    for (const LineForm& form : LINE_FORMS) {
        if (form.id == id)
            return form;
    }
    // An id without a row falls back to the first row, the header, so the reference is valid for
    // any id.
    return LINE_FORMS[0];
}

// The first '#' ends the code wherever it stands; there is no quoting, so "[a#b]" has the code
// "[a". Without a '#' the whole body is code.
size_t codeLength(std::string_view body)
{
    size_t hash = body.find('#');
    return hash == std::string_view::npos ? body.size() : hash;
}

// Fields are places in `body`, not copies, so they hold only for that very text. A run of
// separators counts as one: bracketed, "(1, 2,3)" gives three fields, and "a,,b" gives two, never
// an empty one. A blank or comment-only line gives none.
void splitLineFields(std::string_view body, bool bracketed, std::vector<LineField>& fields)
{
    fields.clear();
    size_t code = codeLength(body);
    auto separates = [&](char c) { return isFieldBlank(c) || (bracketed && (c == '(' || c == ')' || c == ',')); };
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
}

// Every name but the two reserved ones is an ordinary track, so this never refuses a name.
SectionKind sectionKindOf(std::string_view name)
{
    if (name == CAMERA_SECTION)
        return SectionKind::Camera;
    if (name == PAGES_SECTION)
        return SectionKind::Pages;
    return SectionKind::Track;
}

// In a camera line "(1, 2, 3)" reads as "1 2 3"; elsewhere the brackets and commas stay part of
// the field. Reading and rewriting must both ask here, or their field counts would differ for the
// same line.
bool sectionFieldsBracketed(SectionKind section)
{
    return section == SectionKind::Camera;
}

// Neighbouring optional fields share one pair of square brackets: the camera form gives "ROW eye X
// Y Z at X Y Z [roll R] SHAPE", or the same without "[roll R]" when `withOptional` is false.
std::string formUsage(const LineForm& form, bool withOptional)
{
    std::string usage;
    bool inOptional = false;
    for (size_t i = 0; i < form.fieldCount; ++i) {
        const FormField& field = form.fields[i];
        if (field.optional && !withOptional)
            continue;
        if (!usage.empty())
            usage += ' ';
        if (field.optional && !inOptional)
            usage += '[';
        inOptional = field.optional;
        usage += field.text;
        // The end of the form is tested before the next field is looked at, so the last field
        // never reads past the form's count.
        if (inOptional && (i + 1 == form.fieldCount || !form.fields[i + 1].optional)) {
            usage += ']';
            inOptional = false;
        }
    }
    return usage;
}

namespace {

// The header's row is filed under Track but may open any section, so it is left out of every
// section's own lines.
bool isSectionLine(const LineForm& form, SectionKind section)
{
    return form.id != LineFormId::Header && form.section == section;
}

// Joins the usages of all the section's forms, for a line that none of them explains better. For
// the pages section: expected "ROW page N" or "ROW scene VALUE".
std::string sectionUsages(SectionKind section)
{
    std::string usages;
    for (const LineForm& form : LINE_FORMS) {
        if (!isSectionLine(form, section))
            continue;
        usages += usages.empty() ? "expected \"" : " or \"";
        usages += formUsage(form) + "\"";
    }
    return usages;
}

std::string mismatchOf(const LineForm& form, size_t fieldCount)
{
    switch (form.mismatch) {
    case Mismatch::Usage:
        return "expected \"" + formUsage(form) + "\"";
    case Mismatch::UsageAndCount:
        return "expected \"" + formUsage(form) + "\", found " + std::to_string(fieldCount) + " fields";
    case Mismatch::Alone:
        // Only rows marked Alone carry this text; the others hold a null pointer here, which must
        // not become a string. A new Alone row therefore needs its sentence.
        return form.alone;
    case Mismatch::SectionUsages:
        break;
    }
    return sectionUsages(form.section);
}

// The first word of a form and its place, or false for a form without one.
bool firstWord(const LineForm& form, size_t& place)
{
    // The place counts the form's fields, optional ones included. It matches the line's field
    // index only because no form in the table has an optional field before its first word;
    // claimingForm relies on that.
    for (size_t i = 0; i < form.fieldCount; ++i) {
        if (form.fields[i].kind == FieldKind::Word) {
            place = i;
            return true;
        }
    }
    return false;
}

bool fieldIs(std::string_view body, const LineField& field, std::string_view text)
{
    return body.substr(field.start, field.length) == text;
}

} // namespace

// Picks the form by its first word alone, so that a line with a slip elsewhere still gets that
// form's message from fitsForm: "end 3" in a track is claimed by the "end" form and refused there.
// `fields` must hold at least one field of this `body`, as the first is read unchecked.
const LineForm* claimingForm(SectionKind section, std::string_view body, const std::vector<LineField>& fields,
                             std::string& why)
{
    // Tested before the section is considered, so a new header is recognised inside any section.
    if (body[fields[0].start] == HEADER_OPENS)
        return &lineForm(LineFormId::Header);
    const LineForm* wordless = nullptr;
    for (const LineForm& form : LINE_FORMS) {
        if (!isSectionLine(form, section))
            continue;
        size_t place;
        if (!firstWord(form, place)) {
            // A form without a word would match anything, so it only waits as the fallback while
            // the worded forms are tried. In a track this is the key line; pages and camera have
            // none, so there an unknown line yields null and the section's usages.
            wordless = wordless ? wordless : &form;
            continue;
        }
        if (place < fields.size() && fieldIs(body, fields[place], form.fields[place].text))
            return &form;
    }
    if (wordless == nullptr)
        why = sectionUsages(section);
    return wordless;
}

// Optional fields come all together or not at all: a camera line has 12 fields with the roll or 10
// without, and 11 is refused. Only the count and the words are checked here; the placeholders'
// contents are left to readField.
bool fitsForm(const LineForm& form, std::string_view body, const std::vector<LineField>& fields, bool& withOptional,
              std::string& why)
{
    size_t optional = 0;
    for (size_t i = 0; i < form.fieldCount; ++i)
        optional += form.fields[i].optional ? 1 : 0;
    withOptional = fields.size() == form.fieldCount;
    if (!withOptional && (optional == 0 || fields.size() != form.fieldCount - optional)) {
        why = mismatchOf(form, fields.size());
        return false;
    }
    // `i` walks the form and `f` the line; `f` stands still over optional fields the line leaves
    // out. In a camera line without the roll, SHAPE is field 11 of the form but 9 of the line. The
    // count check above keeps `f` in range.
    for (size_t i = 0, f = 0; i < form.fieldCount; ++i) {
        const FormField& field = form.fields[i];
        if (field.optional && !withOptional)
            continue;
        if (field.kind == FieldKind::Word && !fieldIs(body, fields[f], field.text)) {
            why = mismatchOf(form, fields.size());
            return false;
        }
        ++f;
    }
    return true;
}

namespace {

// Fills only the member of `reading` that belongs to `kind`; the rest keep what the caller set.
// Words pass unread, because fitsForm has already compared them.
bool readField(FieldKind kind, const std::string& field, FieldReading& reading, std::string& why)
{
    switch (kind) {
    case FieldKind::Word:
        return true;
    case FieldKind::Row:
        if (parseRowField(field, reading.row))
            return true;
        why = "row \"" + field + "\" is not a whole number in the 32-bit range nor BAR:BEAT";
        return false;
    case FieldKind::Value: {
        char* valueEnd = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so an earlier error
        // would otherwise be taken for this field's.
        errno = 0;
        reading.value = std::strtof(field.c_str(), &valueEnd);
        bool outOfRange = errno == ERANGE;
        // The number must use up the whole field: "1.5x" is refused rather than read as 1.5.
        if (valueEnd == field.c_str() || *valueEnd != '\0') {
            why = "value \"" + field + "\" is not a number";
            return false;
        }
        // Tells a number too large for a float, such as "1e39", from a spelled-out "inf" or "nan",
        // which strtof accepts without a range error and the next test refuses.
        if (outOfRange && std::isinf(reading.value)) {
            why = "value \"" + field + "\" is beyond the float range (largest 3.40282347e+38)";
            return false;
        }
        if (!std::isfinite(reading.value)) {
            why = "value \"" + field + "\" is not finite";
            return false;
        }
        // ERANGE also comes with values that keep a few bits (subnormal
        // ones); only a value lost altogether is worth a word.
        reading.vanished = outOfRange && reading.value == 0.0f;
        return true;
    }
    case FieldKind::Shape:
        if (readShape(field, reading.shape))
            return true;
        why = "unknown shape \"" + field + "\" (hold, linear, smooth, ease-in, or -128..127)";
        return false;
    case FieldKind::Coordinate: {
        char* fieldEnd = nullptr;
        // Read as a double, unlike a value. A number too large comes back infinite and fails the
        // finite test, so errno is not needed here.
        reading.number = std::strtod(field.c_str(), &fieldEnd);
        if (fieldEnd != field.c_str() && *fieldEnd == '\0' && std::isfinite(reading.number))
            return true;
        why = "coordinate \"" + field + "\" is not a finite number";
        return false;
    }
    case FieldKind::Every:
        if (readWholeNumber(field, 1, INT32_MAX, reading.whole))
            return true;
        why = "every \"" + field + "\" is not a whole number of rows from 1";
        return false;
    case FieldKind::Page:
        if (readWholeNumber(field, 1, 1 << 24, reading.whole))
            return true;
        why = "page \"" + field + "\" is not a whole number from 1";
        return false;
    case FieldKind::Name:
        // Three characters are the least: both brackets and one character between them, so "[]" is
        // refused. A name with a blank never gets here, as it splits into two fields and fails the
        // count.
        if (field.size() >= 3 && field.front() == HEADER_OPENS && field.back() == ']')
            return true;
        why = lineForm(LineFormId::Header).alone;
        return false;
    }
    return false;
}

} // namespace

// Texts, readings and fields run in parallel, one entry for each field of the line, words
// included. On false they may be filled only in part, so use them only after true. `reading` keeps
// pointers to the form and its fields, so the form must outlive it, as the rows of LINE_FORMS do.
bool readFormLine(const LineForm& form, std::string_view body, const std::vector<LineField>& fields,
                  FormReading& reading, std::string& why)
{
    reading.form = &form;
    if (!fitsForm(form, body, fields, reading.withOptional, why))
        return false;
    reading.texts.resize(fields.size());
    // Resets every reading, so that nothing from a line read earlier into the same `reading` shows
    // through.
    reading.readings.assign(fields.size(), FieldReading{});
    reading.fields.clear();
    for (size_t i = 0; i < form.fieldCount; ++i) {
        if (form.fields[i].optional && !reading.withOptional)
            continue;
        size_t f = reading.fields.size();
        reading.fields.push_back(&form.fields[i]);
        reading.texts[f].assign(body.substr(fields[f].start, fields[f].length));
        if (!readField(form.fields[i].kind, reading.texts[f], reading.readings[f], why))
            return false;
    }
    return true;
}

namespace {

// Counts from 0 over the fields that are not words. In a camera line SHAPE is placeholder 8 with
// the roll and 7 without it, so a caller must look at `withOptional` first. An index past the end
// gives the last field, which needs a reading with at least one field.
size_t placeholderIndex(const FormReading& reading, size_t placeholder)
{
    for (size_t f = 0; f < reading.fields.size(); ++f) {
        if (reading.fields[f]->kind == FieldKind::Word)
            continue;
        if (placeholder-- == 0)
            return f;
    }
    return reading.fields.size() - 1;
}

} // namespace

const FieldReading& placeholderReading(const FormReading& reading, size_t placeholder)
{
    return reading.readings[placeholderIndex(reading, placeholder)];
}

// ---- Writing

std::string rowTextLike(int32_t row, std::string_view like)
{
    // A negative row is written as a plain number even where the old text was BAR:BEAT.
    if (like.find(':') == std::string_view::npos || row < 0)
        return std::to_string(row);
    return barBeatText(row);
}

namespace {

// The digits after the decimal point of a plain decimal ("1.250": 3), or
// -1 for a spelling that is not one ("1e-05", "hold").
int decimalsOf(std::string_view text)
{
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++decimals;
    }
    // Needs a digit before the point and nothing after the decimals: "5." gives 0, while ".5"
    // gives -1.
    return digits > 0 && i == text.size() ? decimals : -1;
}

} // namespace

namespace {

// The decimals `like` writes beyond what its value needs ("19600.0": 1,
// "-0.420": 3), or -1 where its decimals are only its digits ("0.45") or
// it is no plain decimal.
int styledDecimals(std::string_view like)
{
    // strtof needs a terminated string, which a string_view does not promise, hence the copy.
    std::string written(like);
    char* end = nullptr;
    float back = std::strtof(written.c_str(), &end);
    if (written.empty() || end == written.c_str() || *end != '\0')
        return -1;
    int decimals = decimalsOf(like);
    // When formatFloat answers with an exponent its count is -1, so any plain decimal spelling of
    // that value counts as styled and its full number of decimals is kept.
    return decimals > decimalsOf(formatFloat(back)) ? decimals : -1;
}

// `like` when it reads back to `value`, else formatFloat's spelling padded
// with zeros to `decimals` (where it is a plain decimal with fewer).
std::string spelledValue(float value, std::string_view like, int decimals)
{
    if (!like.empty()) {
        std::string written(like);
        char* end = nullptr;
        float back = std::strtof(written.c_str(), &end);
        // 0 and -0 compare equal, so the sign bit is compared as well; otherwise "-0.0" would be
        // kept for a plain zero.
        if (end != written.c_str() && *end == '\0' && back == value && std::signbit(back) == std::signbit(value))
            return written;
    }
    std::string text = formatFloat(value);
    int has = decimalsOf(text);
    // A spelling with an exponent has -1 decimals and is left alone: zeros added at its end would
    // change the exponent.
    if (decimals > has && has >= 0) {
        if (has == 0)
            text += '.';
        text.append(size_t(decimals - has), '0');
    }
    return text;
}

} // namespace

std::string valueTextLike(float value, std::string_view like)
{
    return spelledValue(value, like, styledDecimals(like));
}

// `values` holds the placeholders only, in order; the words come from the form. For a page turn,
// "32" and "4" give "32", "page", "4". Missing values become empty texts and surplus ones are
// ignored.
std::vector<std::string> formFieldTexts(const LineForm& form, const std::vector<std::string>& values,
                                        bool withOptional)
{
    std::vector<std::string> texts;
    size_t next = 0;
    for (size_t i = 0; i < form.fieldCount; ++i) {
        const FormField& field = form.fields[i];
        if (field.optional && !withOptional)
            continue;
        if (field.kind == FieldKind::Word)
            texts.push_back(field.text);
        else
            texts.push_back(next < values.size() ? values[next++] : std::string());
    }
    return texts;
}

// Lays the fields out on the model's columns when it has as many fields as the new line, else on
// the form's default columns. The model lends only its indentation and gaps; a comment at its end
// is not carried over.
std::string writeFormLine(const LineForm& form, const std::vector<std::string>& values, bool withOptional,
                          const std::string* model)
{
    std::vector<std::string> texts = formFieldTexts(form, values, withOptional);
    // Before each field: pad to its column, or this very gap.
    std::vector<size_t> columns(texts.size(), 0);
    std::vector<std::string> gaps(texts.size());
    for (size_t i = 0, f = 0; i < form.fieldCount && f < texts.size(); ++i) {
        if (form.fields[i].optional && !withOptional)
            continue;
        // Default columns are listed by the form's fields, so they are moved to the index among
        // the fields in use. For a key these are 0, 6 and 12; a form that lists none gets 0
        // throughout, which comes out as single blanks.
        columns[f++] = form.defaultColumns[i];
    }
    std::string line;
    if (model) {
        std::vector<LineField> modelFields;
        splitLineFields(*model, sectionFieldsBracketed(form.section), modelFields);
        if (modelFields.size() == texts.size()) {
            line = model->substr(0, modelFields[0].start);
            for (size_t f = 1; f < texts.size(); ++f) {
                size_t end = modelFields[f - 1].start + modelFields[f - 1].length;
                std::string gap = model->substr(end, modelFields[f].start - end);
                columns[f] = modelFields[f].start;
                // One blank between fields is the author's spacing, not a
                // column; a tab or a bracket is kept as it is.
                if (gap == " " || gap.find_first_not_of(' ') != std::string::npos)
                    gaps[f] = gap;
            }
        }
    }
    // Pads to the column, but always by at least one blank, so fields never run together. With the
    // value at column 6, the row "128" is followed by three blanks, while a seven-character row
    // pushes the value to column 8.
    for (size_t f = 0; f < texts.size(); ++f) {
        if (f > 0 && !gaps[f].empty())
            line += gaps[f];
        else if (f > 0)
            line += line.size() < columns[f] ? std::string(columns[f] - line.size(), ' ') : std::string(" ");
        line += texts[f];
    }
    return line;
}

// Puts new texts in place of the fields from `first` on and leaves everything before them byte for
// byte. Gaps of blanks shrink or grow to take up the difference in length, so later fields and the
// comment keep their columns where they can.
std::string replaceLineFields(const std::string& body, size_t first, const std::vector<std::string>& fields,
                              bool bracketed)
{
    std::vector<LineField> old;
    splitLineFields(body, bracketed, old);
    size_t code = codeLength(body);
    std::string out = body.substr(0, first < old.size() ? old[first].start : code);
    long drift = 0; // how far the new text runs past the old
    size_t oldEnd = first < old.size() ? old[first].start : code;
    for (size_t i = 0; i < fields.size(); ++i) {
        size_t k = first + i;
        if (i > 0) {
            std::string gap = k < old.size() ? body.substr(oldEnd, old[k].start - oldEnd) : " ";
            if (gap.find_first_not_of(' ') == std::string::npos) {
                // Say a value at column 6 grows from 3 to 4 characters before a gap of 3: the
                // drift is 1, the gap becomes 2, the drift returns to 0 and the next field stays
                // at column 12. A gap never falls below one blank; what it cannot absorb is
                // carried to the next.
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
            // A field the old line did not have moves what follows by its own length and the blank
            // before it.
            drift += long(fields[i].size()) + 1;
        }
    }
    if (code < body.size()) {
        // The comment: keep its column where the new fields leave room.
        std::string gap = body.substr(oldEnd, code - oldEnd);
        if (gap.find_first_not_of(' ') == std::string::npos) {
            // At least one blank is left before the '#', even where the old line had none.
            long wanted = std::max(1L, long(gap.size()) - drift);
            gap.assign(size_t(wanted), ' ');
        }
        out += gap + body.substr(code);
    }
    return out;
}

// Gives the shape the header form reads back, provided the name is not empty and holds no blank
// and no '#'.
std::string headerLineText(std::string_view name)
{
    std::string line(1, HEADER_OPENS);
    line.append(name);
    line += ']';
    return line;
}

std::string commentLineText(std::string_view comment)
{
    std::string line = "# ";
    line.append(comment);
    return line;
}

// The shapes' names live with the forms that write them.
std::string shapeName(int32_t shape)
{
    // A shape without a name is written as its number, which readShape takes back within -128 to
    // 127.
    for (const ShapeWord& w : SHAPE_WORDS) {
        if (w.shape == shape)
            return w.word;
    }
    return std::to_string(shape);
}

// Respells the numbers in `values` after the line `like`, and leaves rows, shapes and other texts
// as given. When `like` has a different number of fields, they cannot be paired, and all the
// values come back unchanged.
std::vector<std::string> spellLikeLine(const LineForm& form, bool withOptional, std::vector<std::string> values,
                                       const std::string& like)
{
    std::vector<LineField> likeFields;
    splitLineFields(like, sectionFieldsBracketed(form.section), likeFields);
    size_t used = 0;
    for (size_t i = 0; i < form.fieldCount; ++i)
        used += !form.fields[i].optional || withOptional ? 1 : 0;
    if (likeFields.size() != used)
        return values;
    auto isNumber = [](FieldKind kind) { return kind == FieldKind::Value || kind == FieldKind::Coordinate; };
    // The line's style: the most decimals any of its numbers writes beyond
    // its need ("eye -0.420 2.160 ..." writes three).
    int decimals = -1;
    for (size_t i = 0, f = 0; i < form.fieldCount; ++i) {
        if (form.fields[i].optional && !withOptional)
            continue;
        if (isNumber(form.fields[i].kind))
            decimals = std::max(decimals, styledDecimals(like.substr(likeFields[f].start, likeFields[f].length)));
        ++f;
    }
    // Three indexes run together: `i` over the form, `f` over the fields of `like`, and `v` over
    // the placeholders' values, which passes over the words.
    for (size_t i = 0, f = 0, v = 0; i < form.fieldCount; ++i) {
        const FormField& field = form.fields[i];
        if (field.optional && !withOptional)
            continue;
        if (field.kind != FieldKind::Word && v < values.size()) {
            if (isNumber(field.kind)) {
                float value = std::strtof(values[v].c_str(), nullptr);
                // A number equal to the old one keeps its old spelling. A changed one takes the
                // whole line's decimals, so beside "-0.420" a new 2.5 becomes "2.500", even if its
                // own old text had fewer.
                values[v] = spelledValue(value, like.substr(likeFields[f].start, likeFields[f].length), decimals);
            }
            ++v;
        }
        ++f;
    }
    return values;
}

// Base 10 is fixed, so "010" is ten and not octal. An empty field, trailing characters, an
// overflow or a value outside `lo` to `hi`, both included, gives false and leaves `out` untouched.
bool readWholeNumber(const std::string& field, long long lo, long long hi, long long& out)
{
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(field.c_str(), &end, 10);
    if (errno != 0 || end == field.c_str() || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}
