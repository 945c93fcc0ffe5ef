// The grammar of the timeline text: every form a line can take, described
// once, and read and written through that one description. The reader
// (parseTrackText) and the writer (timeline_edit.h) both go through here, so
// a new shorthand is one more form in LINE_FORMS and its meaning in the
// reader.
//
// A line is its fields (runs of characters between blanks; in a [camera]
// line parentheses and commas separate too), then an optional comment from
// '#' to its end. A form is a list of fields: literal words ("repeat",
// "page", "eye") and placeholders of a kind (a row, a value, a shape, ...).
// Its usage, the text an error quotes ("ROW VALUE SHAPE"), is the list
// spelled out.
//
// Portable, no OpenGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A field of a line: body[start, start + length).
struct LineField {
    size_t start, length;
};

// The length of the part of `body` before its comment ('#').
size_t codeLength(std::string_view body);

// A whole number within [lo, hi]: decimal, nothing after it.
bool readWholeNumber(const std::string& field, long long lo, long long hi, long long& out);

// Blanks between fields: spaces, tabs, and the '\r' of a CRLF line end.
// Inline: the readers pass over runs of blank lines byte by byte with it.
inline bool isFieldBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A line whose first field starts with this opens a section ("[name]").
constexpr char HEADER_OPENS = '[';

// The fields of the part of `body` before its comment. With `bracketed`
// (a [camera] line) parentheses and commas separate fields as blanks do, so
// "eye (0, 0.8, 1.9)" reads as the comments write it.
void splitLineFields(std::string_view body, bool bracketed, std::vector<LineField>& fields);

enum class FieldKind {
    Word,       // the literal word itself
    Row,        // a whole row or BAR:BEAT(+N)
    Value,      // a finite float
    Shape,      // hold, linear, smooth, ease-in, or -128..127
    Coordinate, // a finite number (the camera's eye, target and roll)
    Every,      // a whole number of rows from 1
    Page,       // a whole page number from 1
    Name,       // a section's "[name]"
};

struct FormField {
    FieldKind kind;
    const char* text; // the word, or the placeholder the usage shows
    bool optional;    // one of the form's optional run ("roll R")
};

enum class LineFormId {
    Header,      // [name]
    Key,         // ROW VALUE SHAPE
    RepeatStart, // repeat FROM until TO every N
    RepeatEnd,   // end
    PageTurn,    // ROW page N
    SceneValue,  // ROW scene VALUE
    Camera,      // ROW eye X Y Z at X Y Z [roll R] SHAPE
};

// What a line that a form claims but does not fit is told.
enum class Mismatch {
    Usage,          // expected "USAGE"
    UsageAndCount,  // expected "USAGE", found N fields
    Alone,          // the form's `alone` text
    SectionUsages,  // expected "USAGE" or "USAGE", every form of its section
};

enum class SectionKind {
    Track,  // a track's own keys, repeats among them
    Pages,  // [pages]
    Camera, // [camera]
};

constexpr size_t MAX_FORM_FIELDS = 12;

struct LineForm {
    LineFormId id;
    SectionKind section;
    // The form's fields in order; `fieldCount` of them are used.
    FormField fields[MAX_FORM_FIELDS];
    size_t fieldCount;
    Mismatch mismatch;
    const char* alone; // for Mismatch::Alone
    // The columns of the fields in a new line when no line of the form
    // beside it shows the author's: 0 for "one blank after the field
    // before".
    size_t defaultColumns[MAX_FORM_FIELDS];
};

// Every form, one row each (the header's is in every section).
extern const LineForm LINE_FORMS[];

const LineForm& lineForm(LineFormId id);

// The section kind that a header "[name]" opens.
SectionKind sectionKindOf(std::string_view name);

// Fields of a [camera] line are bracketed; every other section's are not.
bool sectionFieldsBracketed(SectionKind section);

// "ROW VALUE SHAPE", "ROW eye X Y Z at X Y Z [roll R] SHAPE"; without its
// optional run when `withOptional` is false ("ROW eye X Y Z at X Y Z
// SHAPE").
std::string formUsage(const LineForm& form, bool withOptional = true);

// The form that claims a line of `section` with these fields (at least
// one): a header when the first field starts with '['; else the section's
// form whose first word stands in its place; else the section's form
// without words (the plain key). nullptr when none does, with `why` the
// section's usages.
const LineForm* claimingForm(SectionKind section, std::string_view body, const std::vector<LineField>& fields,
                             std::string& why);

// A field read by its kind. Only the members of its kind are set.
struct FieldReading {
    int32_t row = 0;      // Row
    float value = 0.0f;   // Value
    bool vanished = false; // Value: so small that it became 0
    int32_t shape = 0;    // Shape
    double number = 0.0;  // Coordinate
    long long whole = 0;  // Every, Page
};

// A line of `form` read: each field's text and reading, in the form's
// order; the optional run's fields are absent when the line leaves it out.
struct FormReading {
    const LineForm* form = nullptr;
    bool withOptional = false;
    std::vector<std::string> texts;
    std::vector<FieldReading> readings;
    std::vector<const FormField*> fields; // the form's field each text fills
};

// True when `fields` fit `form`: their count (with or without its optional
// run) and its words. Otherwise false with the form's mismatch.
bool fitsForm(const LineForm& form, std::string_view body, const std::vector<LineField>& fields, bool& withOptional,
              std::string& why);

// Fits and reads the line's fields into `reading`, the fields in the form's
// order, each by its kind; false with the mismatch or the first field's
// problem (`row "x" is not ...`, `unknown shape ...`).
bool readFormLine(const LineForm& form, std::string_view body, const std::vector<LineField>& fields,
                  FormReading& reading, std::string& why);

// The reading of the form's placeholder `placeholder`-th (0-based, words
// not counted) in a line read by readFormLine.
const FieldReading& placeholderReading(const FormReading& reading, size_t placeholder);

// ---- Writing

// `row` written as `like` writes its row: BAR:BEAT(+N) when `like` is one
// and the row is not negative, else a whole number.
std::string rowTextLike(int32_t row, std::string_view like);

// `value` spelled as `like` spells it: `like` itself when it reads back to
// the same float ("19600.0" stays), else the fewest decimals that read
// back (formatFloat), with trailing zeros up to `like`'s decimals where
// `like` writes more decimals than its own value needs ("0.500" beside
// "1.250", "19650.0" beside "19600.0"; "2.5" beside "0.45"). An empty or
// unreadable `like` gives formatFloat's spelling.
std::string valueTextLike(float value, std::string_view like);

// A new line of `form`: the words from the form, the placeholders from
// `values` in order (as many as the form has, less its optional run when
// `withOptional` is false), laid out as `model` (the body of a line beside
// it, of as many fields) lays out its own: its indent, its columns where
// it pads fields to them, a single blank where it writes one, a tab or a
// bracket as it is. Without a model, the form's default columns.
std::string writeFormLine(const LineForm& form, const std::vector<std::string>& values, bool withOptional,
                          const std::string* model);

// The fields of `form` as texts (words and placeholders from `values`), in
// order; what writeFormLine lays out.
std::vector<std::string> formFieldTexts(const LineForm& form, const std::vector<std::string>& values,
                                        bool withOptional);

// `body` with its fields from `first` on replaced by `fields`; the blanks
// between fields shrink or grow so that later fields and a trailing comment
// keep their columns where they can (at least one blank apart), and a
// separator holding anything but spaces (a tab, "(" in a camera line) is
// kept as it is.
std::string replaceLineFields(const std::string& body, size_t first, const std::vector<std::string>& fields,
                              bool bracketed);

// "[name]" and "# comment", as the writer adds them.
std::string headerLineText(std::string_view name);
std::string commentLineText(std::string_view comment);

// `values` (a line's placeholders in order) with each value and coordinate
// spelled as `like` (the line it replaces, or a line beside it of as many
// fields) spells its numbers: the field in its place when it reads back to
// the same float, else the fewest decimals, with trailing zeros up to the
// most decimals any number of `like` writes beyond its need ("-0.500"
// beside "eye -0.420 2.160 ..."). Other fields, and every field when
// `like` has another number of fields, stay as given.
std::vector<std::string> spellLikeLine(const LineForm& form, bool withOptional, std::vector<std::string> values,
                                       const std::string& like);
