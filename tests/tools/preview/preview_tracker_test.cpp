// The tracker view's and the strip's layout as data: where rows and columns
// go, what each cell says, where the strip puts a row and which row a click
// names, and the waveform's reduction.
#include "preview_tracker.h"

#include "preview_authoring.h"

#include "row_grid.h"

#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

Track trackOf(const char* name, const std::vector<TrackKey>& keys)
{
    Track track;
    track.name = name;
    replaceTrackKeys(&track, keys.data(), int32_t(keys.size()));
    return track;
}

TEST(TrackerLayout, TheCurrentRowInTheMiddleAndTheCursorInView)
{
    struct Case {
        int width, height;
        Row now;
        int cursor;
    };
    const Case cases[] = {
        {1280, 720, 1024.0, 0}, {1280, 720, 1024.7, 16}, {1920, 1080, 0.0, 8}, {640, 480, 4607.0, 9},
        {800, 900, 3.0, 3},
    };
    for (const Case& c : cases) {
        TrackerLayout layout = layoutTracker(c.width, c.height, c.now, c.cursor, 17, 100);
        ASSERT_TRUE(layout.shown) << c.width << "x" << c.height;
        EXPECT_EQ(layout.rowCount % 2, 1);
        EXPECT_EQ(layout.currentRow, int(c.now));
        EXPECT_EQ(layout.firstRow + layout.rowCount / 2, layout.currentRow);
        EXPECT_GE(c.cursor, layout.firstTrack);
        EXPECT_LT(c.cursor, layout.firstTrack + layout.trackColumns);
        EXPECT_GE(layout.firstTrack, 0);
        EXPECT_LE(layout.firstTrack + layout.trackColumns, 17);
        // Inside the window, right-aligned, above the strip, at most two
        // thirds of the width.
        StripLayout strip = layoutStrip(c.width, c.height);
        EXPECT_EQ(layout.x + layout.width, c.width);
        EXPECT_LE(layout.width, c.width * 2 / 3);
        EXPECT_GE(layout.y, strip.y + strip.height);
        EXPECT_LE(layout.y + layout.height, c.height);
        // Rows run downwards, one line apart.
        EXPECT_EQ(trackerLineY(layout, layout.currentRow) - trackerLineY(layout, layout.currentRow + 1),
                  TRACKER_ROW_PIXELS);
        EXPECT_EQ(layout.currentLineY, trackerLineY(layout, layout.currentRow));
        EXPECT_GE(trackerLineY(layout, layout.firstRow + layout.rowCount - 1), layout.y);
    }
    // Wide enough for every track: all seventeen columns.
    EXPECT_EQ(layoutTracker(4000, 800, 0.0, 0, 17, 100).trackColumns, 17);
    // Too small for one column or three rows: nothing.
    EXPECT_FALSE(layoutTracker(120, 720, 0.0, 0, 17, 100).shown);
    EXPECT_FALSE(layoutTracker(1280, 120, 0.0, 0, 17, 100).shown);
}

// A block is chosen with the mouse by the cells under the pointer: every
// cell's box leads back to that cell, and points beside the columns and
// rows to none.
TEST(TrackerLayout, ThePointerFindsTheCellUnderIt)
{
    TrackerLayout layout = layoutTracker(1280, 720, 1000.4, 5, 17, 100);
    ASSERT_TRUE(layout.shown);
    for (int line = 0; line < layout.rowCount; ++line)
        for (int column = 0; column < layout.trackColumns; ++column) {
            int row = layout.firstRow + line, track = layout.firstTrack + column;
            TrackerBox box = trackerCellBox(layout, row, track);
            EXPECT_EQ(box.x1 - box.x0, layout.columnWidth);
            EXPECT_EQ(box.y1 - box.y0, TRACKER_ROW_PIXELS);
            for (auto [x, y] : {std::pair{box.x0, box.y0}, std::pair{box.x1 - 1, box.y1 - 1},
                                std::pair{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}}) {
                int foundRow = -1, foundTrack = -1;
                ASSERT_TRUE(trackerCellAt(layout, x, y, foundRow, foundTrack)) << row << " " << track;
                EXPECT_EQ(foundRow, row);
                EXPECT_EQ(foundTrack, track);
            }
        }
    TrackerBox first = trackerCellBox(layout, layout.firstRow, layout.firstTrack);
    TrackerBox last = trackerCellBox(layout, layout.firstRow + layout.rowCount - 1,
                                     layout.firstTrack + layout.trackColumns - 1);
    int row = 0, track = 0;
    struct Point {
        int x, y;
    };
    for (Point p : {Point{first.x0 - 1, first.y0}, Point{first.x0, first.y1}, Point{last.x1, last.y0},
                    Point{last.x0, last.y0 - 1}})
        EXPECT_FALSE(trackerCellAt(layout, p.x, p.y, row, track)) << p.x << " " << p.y;
    EXPECT_FALSE(trackerCellAt(layoutTracker(120, 720, 0.0, 0, 17, 100), 100, 300, row, track));
}

TEST(TrackerRows, BarAndBeatLinesAndLabels)
{
    struct Case {
        int row;
        RowMark mark;
        const char* label;
    };
    const Case cases[] = {
        {0, RowMark::Bar, "0:1 0"},        {1024, RowMark::Bar, "16:1 1024"}, {1040, RowMark::Beat, "16:2 1040"},
        {1087, RowMark::Plain, "1087"},    {1072, RowMark::Beat, "16:4 1072"}, {-16, RowMark::Beat, "-16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowMark(c.row), c.mark) << c.row;
        EXPECT_EQ(rowLabel(c.row), c.label);
    }
}

// Every one of the seventeen columns is reachable at 1280 x 720 with the
// widest column the view draws, and the view says where its columns lie.
TEST(TrackerLayout, EveryColumnReachableAndWhereTheyLieSaid)
{
    // "00000000 S" and a gap in the heads-up font: about 100 pixels.
    constexpr int COLUMN = 100;
    std::vector<bool> reached(17, false);
    for (int cursor = 0; cursor < 17; ++cursor) {
        TrackerLayout layout = layoutTracker(1280, 720, 100.0, cursor, 17, COLUMN);
        ASSERT_TRUE(layout.shown);
        EXPECT_GE(layout.trackColumns, 7);
        for (int c = 0; c < layout.trackColumns; ++c)
            reached[size_t(layout.firstTrack + c)] = true;
    }
    EXPECT_EQ(reached, std::vector<bool>(17, true));

    struct Case {
        int cursor;
        int width;
        const char* place;
    };
    const Case cases[] = {
        {0, 1280, "1-7/17 >"}, {8, 1280, "< 6-12/17 >"}, {16, 1280, "< 11-17/17"}, {0, 4000, ""},
    };
    for (const Case& c : cases) {
        TrackerLayout layout = layoutTracker(c.width, 720, 100.0, c.cursor, 17, COLUMN);
        EXPECT_EQ(trackerPlace(layout, 17), c.place) << c.cursor << " at " << c.width;
    }
    EXPECT_EQ(trackerPlace(layoutTracker(120, 720, 0.0, 0, 17, COLUMN), 17), "");
}

// The curve view: over the tracker's rows, beside it or at the right edge,
// its values spanning what the rows shown hold; positions and values map
// both ways, a key is grabbed on its mark, and a drop keeps to the track's
// kind.
TEST(CurveView, PlacedBesideTheTrackerOverItsRows)
{
    Track track = trackOf("cam.x", {{0, 0.0f, Linear}, {1000, 1.0f, SmoothStep}, {1010, 3.0f, Hold}});
    struct Case {
        int width;
        bool trackerShown;
        bool shown;
        bool besideTracker;
    };
    const Case cases[] = {
        {1280, true, true, true}, {1280, false, true, false}, {1920, true, true, true}, {200, false, false, false},
    };
    for (const Case& c : cases) {
        CurveLayout curve = layoutCurve(c.width, 720, 1000.0, 3, 17, 100, c.trackerShown, &track);
        TrackerLayout tracker = layoutTracker(c.width, 720, 1000.0, 3, 17, 100);
        ASSERT_EQ(curve.shown, c.shown) << c.width;
        if (!c.shown)
            continue;
        EXPECT_EQ(curve.x + curve.width, c.besideTracker ? tracker.x : c.width) << c.width;
        EXPECT_GE(curve.x, 0);
        EXPECT_EQ(curve.y, tracker.y);
        EXPECT_EQ(curve.height, tracker.height);
        // Rows at the tracker's lines: the current row's middle is its line's.
        EXPECT_NEAR(curveY(curve, 1000), trackerLineY(tracker, 1000) - 4 + TRACKER_ROW_PIXELS / 2.0, 0.01);
        // The rows shown run from the linear climb's (row / 1000 at the
        // first row) to 3: a tenth of that spare each side.
        double lowest = tracker.firstRow / 1000.0, spare = (3.0 - lowest) / 10.0;
        EXPECT_NEAR(curve.low, lowest - spare, 1e-6);
        EXPECT_NEAR(curve.high, 3.0 + spare, 1e-6);
    }

    CurveLayout curve = layoutCurve(1280, 720, 1000.0, 3, 17, 100, true, &track);
    for (int row : {curve.rows.firstRow, 1000, 1010, curve.rows.firstRow + curve.rows.rowCount - 1}) {
        EXPECT_EQ(curveRowAt(curve, int(std::lround(curveY(curve, row)))), row);
        EXPECT_EQ(curveRowAt(curve, int(std::lround(curveY(curve, row))) + 7), row) << "within the line";
    }
    for (double value : {1.0, 2.0, 3.0})
        EXPECT_NEAR(curveValueAt(curve, int(std::lround(curveX(curve, value)))), value,
                    (curve.high - curve.low) / curve.width);

    // Grabbing: on a mark or within reach of it; the nearest of two.
    int x1 = int(std::lround(curveX(curve, 1.0))), y1 = int(std::lround(curveY(curve, 1000)));
    int x3 = int(std::lround(curveX(curve, 3.0))), y3 = int(std::lround(curveY(curve, 1010)));
    EXPECT_EQ(curveKeyAt(curve, &track, x1, y1), 1);
    EXPECT_EQ(curveKeyAt(curve, &track, x1 + CURVE_KEY_REACH, y1 - CURVE_KEY_REACH), 1);
    EXPECT_EQ(curveKeyAt(curve, &track, x1 + CURVE_KEY_REACH + 2, y1), -1);
    EXPECT_EQ(curveKeyAt(curve, &track, x3, y3), 2);
    EXPECT_EQ(curveKeyAt(curve, &track, (x1 + x3) / 2, (y1 + y3) / 2), -1);
    EXPECT_EQ(curveKeyAt(curve, nullptr, x1, y1), -1);

    // A track without keys: values round 0, half a unit each way.
    Track empty = trackOf("z", {});
    CurveLayout flat = layoutCurve(1280, 720, 1000.0, 3, 17, 100, true, &empty);
    EXPECT_EQ(flat.low, -0.5);
    EXPECT_EQ(flat.high, 0.5);
}

TEST(CurveView, DropsKeepToTheTracksKind)
{
    // Values 0 to 10 on the rows shown, around row 5.
    Track track = trackOf("cam.x", {{0, 0.0f, Linear}, {10, 10.0f, Hold}});
    CurveLayout curve = layoutCurve(1280, 720, 5.0, 3, 17, 100, true, &track);
    const double pixel = (curve.high - curve.low) / (curve.width - 16);
    struct Case {
        const char* name;
        double value; // under the pointer
        double unit;  // what the drop keeps to
        double most;  // and at most
    };
    const Case cases[] = {
        {"cam.x", 1.23456, 0.005, 1e9}, // a tenth of its 0.05 step
        {"cam.ry", 2.34567, 0.1, 1e9},  // of 1 degree
        {"scene", 2.6, 1.0, 777.0},     // whole pages
        {"rgbs", 9.0, 1.0, 4.0},        // one of the five schemes
        {"cam.s", 6.4, 1.0, 63.0},      // the tint bits' whole number
    };
    for (const Case& c : cases) {
        int x = int(std::lround(curveX(curve, c.value)));
        CurveDrop drop = curveDrop(curve, c.name, x, int(std::lround(curveY(curve, 7))));
        EXPECT_EQ(drop.row, 7) << c.name;
        double units = drop.value / c.unit;
        EXPECT_NEAR(units, std::round(units), 1e-3) << c.name << " " << drop.value;
        EXPECT_NEAR(drop.value, std::min(c.value, c.most), c.unit / 2 + pixel) << c.name;
    }
    // Never before row 0.
    EXPECT_EQ(curveDrop(curve, "cam.x", curve.x + 20, int(std::lround(curveY(curve, -3)))).row, 0);
}

TEST(TrackerCells, ValuesStayNarrow)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, "0.5"},          {-0.25f, "-0.25"},     {12.345678f, "12.3457"},   {-12.345678f, "-12.3457"},
        {1234.5678f, "1234.568"}, {-1234.5678f, "-1234.57"}, {77040.5f, "77040.5"}, {3850.0f, "3850"},
        {-0.00001f, "0"},       {123456789.0f, "123456792"}, {-9999999.0f, "-9999999"},
    };
    for (const Case& c : cases) {
        std::string text = trackerValue(c.value);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

TEST(TrackerCells, KeysWithTheirShapeAndValuesBetween)
{
    Track track = trackOf("cam.x", {{0, 0.0f, Linear}, {64, 1.0f, SmoothStep}, {128, 2.5f, 9}});
    Track empty = trackOf("z", {});
    struct Case {
        const Track* track;
        int row;
        const char* text;
        bool key;
    };
    const Case cases[] = {
        {&track, 0, "0 L", true},     {&track, 32, "0.5", false}, {&track, 64, "1 S", true},
        {&track, 128, "2.5 9", true}, {&track, 200, "2.5", false}, {&track, -5, "0", false},
        {&empty, 10, "", false},      {nullptr, 10, "", false},
    };
    for (const Case& c : cases) {
        TrackerCell cell = trackerCell(c.track, c.row);
        EXPECT_EQ(cell.key, c.key) << c.row;
        EXPECT_EQ(trackerCellText(cell), c.text) << c.row;
    }
}

// A key that a shorthand writes carries its mark; rows the origins do not
// list, and no origins at all, are plain.
TEST(TrackerCells, KeysMarkedByWhatWritesThem)
{
    Track track = trackOf("cam.x", {{0, 0.0f, Linear}, {64, 1.0f, SmoothStep}, {128, 2.5f, Hold}, {192, 3, Hold}});
    const std::vector<TimelineKey> origins = {{0, 0, Linear, 3, KeySource::Plain},
                                              {64, 1, SmoothStep, 9, KeySource::Repeat},
                                              {128, 2.5f, Hold, 12, KeySource::Camera},
                                              {192, 3, Hold, 14, KeySource::Page}};
    struct Case {
        const std::vector<TimelineKey>* origins;
        int row;
        KeySource source;
        const char* text;
    };
    const Case cases[] = {
        {&origins, 0, KeySource::Plain, "0 L"},     {&origins, 64, KeySource::Repeat, "1 Sr"},
        {&origins, 128, KeySource::Camera, "2.5 Hc"}, {&origins, 192, KeySource::Page, "3 Hp"},
        {&origins, 160, KeySource::Plain, "2.5"},   {nullptr, 64, KeySource::Plain, "1 S"},
    };
    for (const Case& c : cases) {
        TrackerCell cell = trackerCell(&track, c.row);
        if (cell.key)
            cell.source = trackerKeySource(c.origins, c.row);
        EXPECT_EQ(trackerKeySource(c.origins, c.row), c.source) << c.row;
        EXPECT_EQ(trackerCellText(cell), c.text) << c.row;
    }
}

TEST(Strip, RowsAlongTheWidthAndClicksBack)
{
    StripLayout strip = layoutStrip(1000, 600);
    EXPECT_EQ(strip.width, 1000);
    EXPECT_EQ(strip.height, STRIP_HEIGHT);
    EXPECT_GT(strip.y, 0); // the error line stays below it
    const Row song = SONG_ROWS;
    struct Case {
        Row row;
        double x;
    };
    for (const Case& c : {Case{0.0, 0.0}, Case{song / 2, 500.0}, Case{song, 1000.0}, Case{-10.0, 0.0},
                          Case{song * 2, 1000.0}})
        EXPECT_DOUBLE_EQ(stripX(strip, c.row, song), c.x) << c.row;
    EXPECT_DOUBLE_EQ(stripRowAt(strip, 250, song), song / 4);
    EXPECT_DOUBLE_EQ(stripRowAt(strip, -40, song), 0.0);
    EXPECT_DOUBLE_EQ(stripRowAt(strip, 5000, song), song);
    EXPECT_TRUE(insideStrip(strip, 10, strip.y));
    EXPECT_FALSE(insideStrip(strip, 10, strip.y + strip.height));
    EXPECT_FALSE(insideStrip(strip, 10, strip.y - 1));
    // A tiny window keeps the strip inside it.
    StripLayout tiny = layoutStrip(50, 40);
    EXPECT_LE(tiny.y + tiny.height, 40);
}

TEST(Waveform, PeaksPerColumnOfBothChannels)
{
    // Four frames a column; the right channel holds the peaks of column 1.
    std::vector<int16_t> samples = {
        100, 0,  -200, 0, 300, 0,  0, 0,          // column 0: left 300 / -200
        0,   32767, 0, -32768, 0, 5, 0, 0,         // column 1: right full scale
    };
    Waveform wave = reduceWaveform(samples.data(), 8, 2);
    ASSERT_EQ(wave.high.size(), 2u);
    EXPECT_FLOAT_EQ(wave.high[0], 300.0f / 32767.0f);
    EXPECT_FLOAT_EQ(wave.low[0], -200.0f / 32768.0f);
    EXPECT_FLOAT_EQ(wave.high[1], 1.0f);
    EXPECT_FLOAT_EQ(wave.low[1], -1.0f);
    // More columns than frames: every column names a frame, none reads past the end.
    Waveform wide = reduceWaveform(samples.data(), 8, 20);
    ASSERT_EQ(wide.high.size(), 20u);
    EXPECT_FLOAT_EQ(wide.high[19], 0.0f);
    EXPECT_TRUE(reduceWaveform(samples.data(), 0, 4).high == std::vector<float>(4, 0.0f));
    EXPECT_TRUE(reduceWaveform(samples.data(), 8, 0).high.empty());
}

} // namespace
