// The timeline text's grammar: each line form read and written back through
// its one description, byte for byte, and the writer speaking it (rows as
// the section writes them, values as the author spelled them, page lines in
// their neighbours' columns, a moved key with its comment).
#include "timeline_edit.h"
#include "track_grammar.h"
#include "track_text.h"

#include <gtest/gtest.h>

namespace {

// The part of a line that its fields cover: from its first field to the
// end of its last.
std::string fieldSpan(const std::string& body, const std::vector<LineField>& fields)
{
    return body.substr(0, fields.back().start + fields.back().length);
}

std::string compiled(const std::string& text)
{
    std::vector<TrackText> tracks;
    std::string why;
    if (!parseTrackText(text, "t", tracks, why))
        return "error: " + why;
    std::string out;
    for (const TrackText& track : tracks) {
        out += headerLineText(track.name);
        for (const TrackKey& key : track.keys) {
            out += ' ';
            out += std::to_string(key.row);
            out += '=';
            out += formatFloat(key.value);
            out += '/';
            out += shapeName(key.shape);
        }
        out += '\n';
    }
    return out;
}

} // namespace

// Each form: a line read by its form and written back from what was read,
// in its own columns, is the same bytes; its usage is what errors quote.
TEST(TrackGrammar, EachFormReadAndWrittenBackByteForByte)
{
    struct Case {
        SectionKind section;
        const char* line;
        LineFormId form;
        const char* usage;
    };
    const Case cases[] = {
        {SectionKind::Track, "[cam.x]", LineFormId::Header, "[name]"},
        {SectionKind::Camera, "  [pages]   # next", LineFormId::Header, "[name]"},
        {SectionKind::Track, "0     0.0   smooth", LineFormId::Key, "ROW VALUE SHAPE"},
        {SectionKind::Track, "16:1+8\t19600.0\thold   # tabs", LineFormId::Key, "ROW VALUE SHAPE"},
        {SectionKind::Track, "  17:1-1  -1.250  -3", LineFormId::Key, "ROW VALUE SHAPE"},
        {SectionKind::Track, "repeat 16:1 until 20:1 every 32   # bars 16-19", LineFormId::RepeatStart,
         "repeat FROM until TO every N"},
        {SectionKind::Track, "end", LineFormId::RepeatEnd, "end"},
        {SectionKind::Pages, "8:1     page 1", LineFormId::PageTurn, "ROW page N"},
        {SectionKind::Pages, "69:1    scene 555   # the exit card", LineFormId::SceneValue, "ROW scene VALUE"},
        {SectionKind::Camera, "16:1  eye 0.35 0.28 2.3 at -0.3 0.2 1.25 smooth", LineFormId::Camera,
         "ROW eye X Y Z at X Y Z [roll R] SHAPE"},
        {SectionKind::Camera, "0    eye -0.420 2.160 0.150 at -1.700 6.000 1.260 roll 2.5 hold", LineFormId::Camera,
         "ROW eye X Y Z at X Y Z [roll R] SHAPE"},
    };
    for (const Case& c : cases) {
        std::string body = c.line;
        std::vector<LineField> fields;
        splitLineFields(body, sectionFieldsBracketed(c.section), fields);
        std::string why;
        const LineForm* form = claimingForm(c.section, body, fields, why);
        ASSERT_NE(form, nullptr) << c.line << ": " << why;
        EXPECT_EQ(form->id, c.form) << c.line;
        EXPECT_EQ(formUsage(*form), c.usage) << c.line;
        FormReading reading;
        ASSERT_TRUE(readFormLine(*form, body, fields, reading, why)) << c.line << ": " << why;
        std::vector<std::string> values;
        for (size_t f = 0; f < reading.fields.size(); ++f) {
            if (reading.fields[f]->kind != FieldKind::Word)
                values.push_back(reading.texts[f]);
        }
        EXPECT_EQ(writeFormLine(*form, values, reading.withOptional, &body), fieldSpan(body, fields)) << c.line;
    }
}

// What a line of a section is claimed as, and what it is told when it
// fits nothing: the messages the reader gives at its line.
TEST(TrackGrammar, LinesThatFitNoFormAreToldTheirSectionsUsage)
{
    struct Case {
        SectionKind section;
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {SectionKind::Track, "0 1", "expected \"ROW VALUE SHAPE\", found 2 fields"},
        {SectionKind::Track, "repeat 0 to 64 every 16", "expected \"repeat FROM until TO every N\""},
        {SectionKind::Track, "end now", "\"end\" stands alone on its line"},
        {SectionKind::Track, "[a b]", "a track header is \"[name]\" alone on its line"},
        {SectionKind::Pages, "0 turn 1", "expected \"ROW page N\" or \"ROW scene VALUE\""},
        {SectionKind::Pages, "0 page", "expected \"ROW page N\" or \"ROW scene VALUE\""},
        {SectionKind::Camera, "0 look 1 2 3 at 4 5 6 hold", "expected \"ROW eye X Y Z at X Y Z [roll R] SHAPE\""},
        {SectionKind::Camera, "0 eye 1 2 3 at 4 5 6 tilt 5 hold",
         "expected \"ROW eye X Y Z at X Y Z [roll R] SHAPE\""},
    };
    for (const Case& c : cases) {
        std::string body = c.line;
        std::vector<LineField> fields;
        splitLineFields(body, sectionFieldsBracketed(c.section), fields);
        std::string why;
        const LineForm* form = claimingForm(c.section, body, fields, why);
        FormReading reading;
        bool read = form != nullptr && readFormLine(*form, body, fields, reading, why);
        EXPECT_FALSE(read) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
    }
}

// Spellings: a row as its neighbour writes rows, a value as the author
// spelled it, new values with the trailing zeros a section writes.
TEST(TrackGrammar, RowsAndValuesSpelledAsTheTextSpellsThem)
{
    struct RowCase {
        int32_t row;
        const char* like;
        const char* written;
    };
    for (const RowCase& c : {RowCase{1088, "16:1", "17:1"}, RowCase{1091, "0:1", "17:1+3"},
                             RowCase{1091, "1024", "1091"}, RowCase{-8, "16:1", "-8"}})
        EXPECT_EQ(rowTextLike(c.row, c.like), c.written) << c.row << " like " << c.like;

    struct ValueCase {
        float value;
        const char* like;
        const char* written;
    };
    const ValueCase values[] = {
        {19600.0f, "19600.0", "19600.0"}, // unchanged: as written
        {0.5f, "5e-1", "5e-1"},
        {19650.0f, "19600.0", "19650.0"}, // the section's trailing zero
        {-0.5f, "-0.420", "-0.500"},
        {2.5f, "0.45", "2.5"}, // 0.45's decimals are its digits, not a style
        {1.125f, "1.5", "1.125"},
        {3.0f, "", "3"},
        {3.0f, "hold", "3"},
        {0.10000001f, "0.0", "0.10000001"},
    };
    for (const ValueCase& c : values)
        EXPECT_EQ(valueTextLike(c.value, c.like), c.written) << c.value << " like " << c.like;
}

// Every line form through the writer and back: an edit and the edit that
// undoes it leave the text byte for byte as it was, and a line deleted and
// written again comes back in the form, columns and spelling its
// neighbours give it.
TEST(TrackGrammar, WriterRoundTripsEachFormByteForByte)
{
    const std::string keys = "[fade]\n0       0.00   hold\n16:1    1.50   linear   # up\n17:1+8  2.25   hold\n";
    const std::string plain = "[text]\n0     0.0      linear\n124   1871.0   linear\n421   3653.0   hold\n";
    const std::string pages = "[pages]\n0       scene 0\n8:1     page 1   # build\n12:1    page 2\n16:1    scene 0\n";
    const std::string camera = "[camera]\n0    eye -0.420 2.160 0.150 at -1.700 6.000 1.260 hold\n"
                               "24   eye -0.420 2.160 0.150 at -1.700 5.875 1.260 linear   # pan\n"
                               "34   eye -0.420 2.160 0.150 at -1.700 5.500 1.260 linear\n";
    const std::string repeat = "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32\n0 8 hold\n4 9 hold\nend\n"
                               "1088 18 hold\n1152 19 hold\n";
    struct Case {
        const char* what;
        std::string text;
        bool (*edit)(std::string&, std::string&);
        bool (*back)(std::string&, std::string&);
    };
    const Case cases[] = {
        {"a BAR:BEAT key set to another value and back", keys,
         [](std::string& t, std::string& w) { return setKey(t, "fade", 1024, 12.5f, SmoothStep, w); },
         [](std::string& t, std::string& w) { return setKey(t, "fade", 1024, 1.5f, Linear, w); }},
        {"a BAR:BEAT key deleted and written again", keys,
         [](std::string& t, std::string& w) { return deleteKey(t, "fade", 1096, w); },
         [](std::string& t, std::string& w) { return setKey(t, "fade", 1096, 2.25f, Hold, w); }},
        {"a plain key deleted and written again", plain,
         [](std::string& t, std::string& w) { return deleteKey(t, "text", 421, w); },
         [](std::string& t, std::string& w) { return setKey(t, "text", 421, 3653.0f, Hold, w); }},
        {"a key after a repeat deleted and written again", repeat,
         [](std::string& t, std::string& w) { return deleteKey(t, "cam.s", 1088, w); },
         [](std::string& t, std::string& w) { return setKey(t, "cam.s", 1088, 18.0f, Hold, w); }},
        {"a key moved and moved back, its comment with it", keys,
         [](std::string& t, std::string& w) { return moveKey(t, "fade", 1024, 1030, 1.5f, Linear, w); },
         [](std::string& t, std::string& w) { return moveKey(t, "fade", 1030, 1024, 1.5f, Linear, w); }},
        {"a key moved past its neighbour and back", keys,
         [](std::string& t, std::string& w) { return moveKey(t, "fade", 1024, 1200, 1.5f, Linear, w); },
         [](std::string& t, std::string& w) { return moveKey(t, "fade", 1200, 1024, 1.5f, Linear, w); }},
        {"a page line deleted and written again", pages,
         [](std::string& t, std::string& w) { return deletePageLine(t, 768, w); },
         [](std::string& t, std::string& w) { return setPageLine(t, 768, 2, w); }},
        {"a scene line deleted and written again", pages,
         [](std::string& t, std::string& w) { return deletePageLine(t, 1024, w); },
         [](std::string& t, std::string& w) { return setPageLine(t, 1024, 0, w); }},
        {"a page line retimed and back", pages,
         [](std::string& t, std::string& w) { return movePageLine(t, 512, 600, w); },
         [](std::string& t, std::string& w) { return movePageLine(t, 600, 512, w); }},
        {"a page line retimed past the next and back", pages,
         [](std::string& t, std::string& w) { return movePageLine(t, 512, 900, w); },
         [](std::string& t, std::string& w) { return movePageLine(t, 900, 512, w); }},
        {"a camera line deleted and stored again", camera,
         [](std::string& t, std::string& w) { return deleteCameraKey(t, 34, w); },
         [](std::string& t, std::string& w) {
             return setCameraKey(t, 34, {-0.42, 2.16, 0.15}, {-1.7, 5.5, 1.26}, Linear, w);
         }},
        {"a camera line stored over and back", camera,
         [](std::string& t, std::string& w) {
             return setCameraKey(t, 24, {1, 2, 3}, {0, 0, 0}, SmoothStep, w);
         },
         [](std::string& t, std::string& w) {
             return setCameraKey(t, 24, {-0.42, 2.16, 0.15}, {-1.7, 5.875, 1.26}, Linear, w);
         }},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string why;
        ASSERT_TRUE(c.edit(text, why)) << c.what << ": " << why;
        EXPECT_NE(text, c.text) << c.what;
        ASSERT_TRUE(c.back(text, why)) << c.what << ": " << why;
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(compiled(text), compiled(c.text)) << c.what;
    }
}

// The writer in the section's own form: each edit on a small text, the
// whole text after it.
TEST(TrackGrammar, TheWriterWritesTheFormTheSectionWrites)
{
    const std::string beats = "[fade]\n0       0      hold\n16:1    1      linear\n20:1+8  0.5    hold\n";
    const std::string pages = "[pages]\n0       scene 0\n8:1     page 1   # build\n12:1    page 2\n16:1    scene 0\n";
    struct Case {
        const char* what;
        std::string before;
        bool (*edit)(std::string&, std::string&);
        std::string after;
    };
    const Case cases[] = {
        {"a new key in a section of BAR:BEAT rows is written BAR:BEAT", beats,
         [](std::string& t, std::string& w) { return setKey(t, "fade", 1160, 2, Hold, w); },
         "[fade]\n0       0      hold\n16:1    1      linear\n18:1+8  2      hold\n20:1+8  0.5    hold\n"},
        {"off the beat too, and past the last", beats,
         [](std::string& t, std::string& w) { return setKey(t, "fade", 1415, 3, Hold, w); },
         beats + "22:1+7  3      hold\n"},
        {"a new key in a section of whole rows stays whole",
         "[text]\n0     0.0      linear\n124   1871.0   linear\n",
         [](std::string& t, std::string& w) { return setKey(t, "text", 1088, 19600, Hold, w); },
         "[text]\n0     0.0      linear\n124   1871.0   linear\n1088  19600.0  hold\n"},
        {"a shape changed keeps the value as written (a re-pacing)", "[text]\n0 0.0 linear\n1088 19600.0 linear\n",
         [](std::string& t, std::string& w) {
             return setTrackKeys(t, "text", {}, {{1088, 19600.0f, Hold}}, w);
         },
         "[text]\n0 0.0 linear\n1088 19600.0 hold\n"},
        {"a value changed keeps the trailing zero the author writes", "[text]\n0 0.0 linear\n1088 19600.0 hold\n",
         [](std::string& t, std::string& w) {
             return setTrackKeys(t, "text", {}, {{1088, 19650.0f, Hold}}, w);
         },
         "[text]\n0 0.0 linear\n1088 19650.0 hold\n"},
        {"a page turn retimed takes its neighbours' columns (Shift+P)", pages,
         [](std::string& t, std::string& w) { return movePageLine(t, 768, 832, w); },
         "[pages]\n0       scene 0\n8:1     page 1   # build\n13:1    page 2\n16:1    scene 0\n"},
        {"a page turn retimed onto a row off the beat", pages,
         [](std::string& t, std::string& w) { return movePageLine(t, 512, 520, w); },
         "[pages]\n0       scene 0\n8:1+8   page 1   # build\n12:1    page 2\n16:1    scene 0\n"},
        {"a new page turn in the columns and rows of the pages beside it", pages,
         [](std::string& t, std::string& w) { return setPageLine(t, 1152, 3, w); },
         pages + "18:1    page 3\n"},
        {"a stored shot in the decimals of the shots beside it",
         "[camera]\n0    eye -0.420 2.160 0.150 at -1.700 6.000 1.260 hold\n",
         [](std::string& t, std::string& w) { return setCameraKey(t, 64, {0.5, 2, 0}, {-1.7, 6, 1.25}, Linear, w); },
         "[camera]\n0    eye -0.420 2.160 0.150 at -1.700 6.000 1.260 hold\n"
         "64   eye 0.500 2.000 0.000 at -1.700 6.000 1.250 linear\n"},
        {"a dragged key keeps its comment", "[fade]\n0 0 hold\n1024  1.0   linear   # up\n2000 1 hold\n",
         [](std::string& t, std::string& w) { return moveKey(t, "fade", 1024, 1040, 0.75f, Linear, w); },
         "[fade]\n0 0 hold\n1040  0.75  linear   # up\n2000 1 hold\n"},
        {"a key dragged past another takes its comment along",
         "[fade]\n0 0 hold\n16:1  1.0   linear   # up\n2000 1 hold\n",
         [](std::string& t, std::string& w) { return moveKey(t, "fade", 1024, 2048, 0.5f, Linear, w); },
         "[fade]\n0 0 hold\n2000 1 hold\n32:1  0.5   linear   # up\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        std::string why;
        ASSERT_TRUE(c.edit(text, why)) << c.what << ": " << why;
        EXPECT_EQ(text, c.after) << c.what;
    }
}

// A dragged key is refused where a key or a repeat is in the way, with the
// line to edit; the text stays as it was.
TEST(TrackGrammar, AMovedKeyIsRefusedWhereTheTextCannotHoldIt)
{
    const std::string text = "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32\n0 8 hold\nend\n17:1 18 hold\n"
                             "18:1 19 hold\n";
    struct Case {
        int from, to;
        const char* why;
    };
    const Case cases[] = {
        {1088, 1152, "cam.s has a key on row 1152 already"},
        {1152, 1030, "row 1030 of \"cam.s\" lies inside the repeat on line 3"},
        {1024, 1030, "row 1024 of \"cam.s\" comes from the repeat's key on line 4; edit the repeat"},
        {5, 6, "\"cam.s\" has no key on row 5"},
    };
    for (const Case& c : cases) {
        std::string edited = text;
        std::string why;
        EXPECT_FALSE(moveKey(edited, "cam.s", c.from, c.to, 1, Hold, why)) << c.from;
        EXPECT_EQ(why, c.why) << c.from;
        EXPECT_EQ(edited, text) << c.from;
    }
}
