#include "contact_sheet.h"

#include "capture_plan.h"
#include "paint.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int LABEL_BASELINE = 15;          // from the top of the label's strip
constexpr float LABEL_CAP_PIXELS = 10.0f;   // the font at 13 pixels to the em
constexpr float LABEL_TRACKING = 1.0f;      // unhinted advances run tight at this size
constexpr float LABEL_INDENT = 2.0f;
constexpr float LABEL_DOT_SIDE = 2.0f;
constexpr float LABEL_DOT_ROOM = 8.0f;      // on either side of a dot
constexpr uint32_t LABEL_GREY = 0xE0E0E0;

int sheetRows(int cells)
{
    return (cells + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
}

int sheetWidth()
{
    return SHEET_MARGIN + SHEET_COLUMNS * (CELL_WIDTH + SHEET_MARGIN);
}

} // namespace

int sheetCellHeight(int width, int height)
{
    return std::max(1, int(static_cast<long long>(CELL_WIDTH) * height / width));
}

long long sheetPixels(int width, int height)
{
    long long rows = sheetRows(SONG_BARS);
    return (long long)sheetWidth() *
           (SHEET_MARGIN + rows * (sheetCellHeight(width, height) + LABEL_HEIGHT + SHEET_MARGIN));
}

std::vector<int> sheetBars(double musicSeconds)
{
    std::vector<int> bars;
    for (int b = 0; b < SONG_BARS && double(b * ROWS_PER_BAR) / ROWS_PER_SECOND < musicSeconds; ++b)
        bars.push_back(b);
    return bars;
}

Sheet startSheet(int cells, int width, int height)
{
    Sheet sheet;
    sheet.cellHeight = sheetCellHeight(width, height);
    PngPicture& picture = sheet.picture;
    picture.width = sheetWidth();
    picture.height = SHEET_MARGIN + sheetRows(cells) * (sheet.cellHeight + LABEL_HEIGHT + SHEET_MARGIN);
    picture.kind = PngKind::RGB;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height) * 3, uint8_t(SHEET_BACKGROUND & 0xFF));
    return sheet;
}

CellCorner sheetCellCorner(const Sheet& sheet, int index)
{
    return {SHEET_MARGIN + (index % SHEET_COLUMNS) * (CELL_WIDTH + SHEET_MARGIN),
            SHEET_MARGIN + (index / SHEET_COLUMNS) * (sheet.cellHeight + LABEL_HEIGHT + SHEET_MARGIN)};
}

void placeCell(Sheet& sheet, const uint8_t* bgra, int width, int height, int x0, int y0)
{
    for (int y = 0; y < sheet.cellHeight; ++y) {
        int sy0 = y * height / sheet.cellHeight;
        int sy1 = std::max(sy0 + 1, (y + 1) * height / sheet.cellHeight);
        for (int x = 0; x < CELL_WIDTH; ++x) {
            int sx0 = x * width / CELL_WIDTH;
            int sx1 = std::max(sx0 + 1, (x + 1) * width / CELL_WIDTH);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += bgra[(size_t(sy) * size_t(width) + size_t(sx)) * 4 + size_t(c)];
            unsigned count = unsigned((sy1 - sy0) * (sx1 - sx0));
            uint8_t* to = &sheet.picture.pixels[(size_t(y0 + y) * size_t(sheet.picture.width) + size_t(x0 + x)) * 3];
            for (int c = 0; c < 3; ++c)
                to[2 - c] = uint8_t((sum[c] + count / 2) / count);
        }
    }
}

std::vector<std::string> barLabel(int bar)
{
    Row row = bar * ROWS_PER_BAR;
    return {"bar " + std::to_string(bar), "row " + std::to_string(bar * ROWS_PER_BAR),
            minutesSeconds(row / ROWS_PER_SECOND)};
}

// The font has no middle dot: each dot is a small square at half the
// digits' height.
void drawLabel(Sheet& sheet, const std::vector<std::string>& parts, int x0, int y0)
{
    Canvas strip(CELL_WIDTH, LABEL_HEIGHT, hex(SHEET_BACKGROUND));
    Rgb grey = hex(LABEL_GREY);
    float x = LABEL_INDENT;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            float dotTop = LABEL_BASELINE - LABEL_CAP_PIXELS / 2 - LABEL_DOT_SIDE / 2;
            forRect(strip, x + LABEL_DOT_ROOM, dotTop, x + LABEL_DOT_ROOM + LABEL_DOT_SIDE, dotTop + LABEL_DOT_SIDE,
                    [&](int px, int py, float, float) { strip.blend(px, py, grey, 1.0f); });
            x += 2 * LABEL_DOT_ROOM + LABEL_DOT_SIDE;
        }
        Mask text = textMask(parts[i], LABEL_CAP_PIXELS, LABEL_TRACKING);
        stampMask(strip, text, x, float(LABEL_BASELINE - text.baseline), grey);
        x += float(text.width);
    }
    std::vector<uint8_t> rgb = toRgb8(strip);
    size_t stride = size_t(CELL_WIDTH) * 3;
    for (int y = 0; y < LABEL_HEIGHT; ++y)
        std::memcpy(&sheet.picture.pixels[(size_t(y0 + y) * size_t(sheet.picture.width) + size_t(x0)) * 3],
                    &rgb[size_t(y) * stride], stride);
}
