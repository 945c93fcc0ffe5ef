// Where a seek puts the music: the first frame at or after the row, so that
// a seek to a whole row never plays (or shows) the row before it; and the
// row read after a seek, which names the row sought exactly.
#include "music_control.h"
#include "song_sections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectFirstFrameAtRow(Row row)
{
    int64_t frame = frameAtRow(row);
    EXPECT_GE(rowAtFrame(frame), row) << "row " << row;
    if (frame > 0) {
        EXPECT_LT(rowAtFrame(frame - 1), row) << "row " << row;
    }
}

TEST(FrameAtRow, LandsOnTheFirstFrameOfTheRow)
{
    // 1024 is the drop into the section after the build: the nearest frame
    // lies before it.
    for (Row row : {0.0, 0.25, 1.0, 1023.999, 1024.0, 1024.0001, 1503.0, 2048.5, 4607.0, 4608.0})
        expectFirstFrameAtRow(row);
    // Every whole and half row of the song, and the first row of each section.
    for (int twice = 0; twice <= 2 * SONG_ROWS; ++twice)
        expectFirstFrameAtRow(twice / 2.0);
    for (const SongSection& section : SONG_SECTIONS)
        EXPECT_GE(rowAtFrame(frameAtRow(firstRowOf(section))), firstRowOf(section)) << section.name;
}

TEST(FrameAtRow, BeforeTheStartIsTheStart)
{
    struct Case {
        Row row;
        int64_t frame;
    };
    for (const Case& c : {Case{0.0, 0}, Case{-1.0, 0}, Case{-1e9, 0}, Case{std::nan(""), 0}})
        EXPECT_EQ(frameAtRow(c.row), c.frame) << c.row;
}

TEST(RowAtFrame, IsWhatTheClockReads)
{
    // One second of frames is one second of rows.
    EXPECT_DOUBLE_EQ(rowAtFrame(44100), ROWS_PER_SECOND);
    EXPECT_EQ(rowAtFrame(0), 0.0);
}

TEST(RowSinceSeek, ReadsTheRowSoughtUntilTheMusicMoves)
{
    struct Case {
        Row sought;
        int64_t framesPlayed;
        Row expected;
    };
    const Case cases[] = {
        {1024.0, 0, 1024.0},                        // held, or not yet playing: exactly the row
        {1024.0, 44100, 1024.0 + ROWS_PER_SECOND}, // a second on
        {0.0, 441, ROWS_PER_SECOND / 100.0},
        {1503.0, 1, 1503.0 + ROWS_PER_SECOND / 44100.0},
    };
    for (const Case& c : cases) {
        int64_t frame = frameAtRow(c.sought);
        Row row = rowSinceSeek(c.sought, frame, frame + c.framesPlayed);
        if (c.framesPlayed == 0) {
            EXPECT_EQ(row, c.expected);
        } else {
            EXPECT_NEAR(row, c.expected, 1e-9);
        }
        EXPECT_GE(row, c.sought) << "the row named, never the one before";
    }
}

} // namespace
