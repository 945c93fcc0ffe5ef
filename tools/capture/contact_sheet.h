// The capture's contact sheet: one frame a bar, SHEET_COLUMNS to a row,
// each cell the frame scaled down to CELL_WIDTH pixels wide (keeping its
// shape) with a label strip beneath ("bar 12 · row 768 · 0:23.84"). No
// OpenGL: capture.cpp draws the frames and hands them in.
//
// The sheet's picture, for `cells` cells of frames width × height:
//   width  SHEET_MARGIN + SHEET_COLUMNS × (CELL_WIDTH + SHEET_MARGIN)
//   height SHEET_MARGIN + rows × (cellHeight + LABEL_HEIGHT + SHEET_MARGIN)
// with cell i at column i % SHEET_COLUMNS, row i / SHEET_COLUMNS.
#pragma once

#include "png_io.h"
#include "row_grid.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int SHEET_COLUMNS = 8;
constexpr int CELL_WIDTH = 320;
constexpr int SHEET_MARGIN = 8;
constexpr int LABEL_HEIGHT = 22;
constexpr uint32_t SHEET_BACKGROUND = 0x202020;

struct Sheet {
    PngPicture picture; // RGB
    int cellHeight;
};

// A cell keeps the frame's shape at CELL_WIDTH pixels wide (at least one
// pixel tall).
int sheetCellHeight(int width, int height);

// The pixels of a sheet of all SONG_BARS bars for frames of width × height,
// for refusing a size before anything is drawn.
long long sheetPixels(int width, int height);

// The bars the sheet shows: those that start before the music ends.
std::vector<int> sheetBars(double musicSeconds);

// A sheet for `cells` frames of width × height, all SHEET_BACKGROUND.
Sheet startSheet(int cells, int width, int height);

// The top left corner of cell `index`'s picture; its label lies beneath it.
struct CellCorner {
    int x;
    int y;
};
CellCorner sheetCellCorner(const Sheet& sheet, int index);

// Scales `bgra` (width × height, top row first) down to the cell at (x0, y0)
// by averaging the pixels each cell pixel covers.
void placeCell(Sheet& sheet, const uint8_t* bgra, int width, int height, int x0, int y0);

// The label's parts for a bar: "bar N", "row R", and its time "m:ss.ss".
std::vector<std::string> barLabel(int bar);

// A label on its strip, CELL_WIDTH × LABEL_HEIGHT with its top left at
// (x0, y0): the parts in the lettering's font (paint.h, loaded by the
// caller) with a dot between them.
void drawLabel(Sheet& sheet, const std::vector<std::string>& parts, int x0, int y0);
