// The tracker view's and the strip's layout and cells (no OpenGL).
#include "preview_tracker.h"

#include "row_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The panel leaves the top of the window to the heads-up display's header
// and the window's left part to the picture.
constexpr int TRACKER_TOP_MARGIN = HUD_LINE_PIXELS + 2 * HUD_PADDING;
constexpr int ERROR_LINE_PIXELS = HUD_LINE_PIXELS + HUD_PADDING;
constexpr int DESCENT = 4;

} // namespace

StripLayout layoutStrip(int width, int height)
{
    StripLayout strip = {};
    strip.x = 0;
    strip.width = std::max(1, width);
    strip.height = std::min(STRIP_HEIGHT, std::max(1, height / 4));
    strip.y = std::min(ERROR_LINE_PIXELS, std::max(0, height - strip.height));
    return strip;
}

TrackerLayout layoutTracker(int width, int height, Row now, int cursorTrack, int trackCount, int columnWidth)
{
    TrackerLayout layout = {};
    StripLayout strip = layoutStrip(width, height);
    int bottom = strip.y + strip.height + HUD_PADDING;
    int top = height - TRACKER_TOP_MARGIN;
    columnWidth = std::max(1, columnWidth);
    // At most two thirds of the window, so that the picture stays in view.
    int room = width * 2 / 3 - TRACKER_ROW_LABEL_PIXELS - 2 * HUD_PADDING;
    layout.trackColumns = std::clamp(room / columnWidth, 0, std::max(0, trackCount));
    layout.rowCount = (top - bottom - 2 * HUD_PADDING) / TRACKER_ROW_PIXELS;
    if (layout.trackColumns < 1 || layout.rowCount < 3)
        return layout;
    // An odd count puts the current row in the middle.
    layout.rowCount -= 1 - layout.rowCount % 2;
    layout.shown = true;
    layout.columnWidth = columnWidth;
    layout.width = TRACKER_ROW_LABEL_PIXELS + layout.trackColumns * columnWidth + 2 * HUD_PADDING;
    layout.height = layout.rowCount * TRACKER_ROW_PIXELS + 2 * HUD_PADDING;
    layout.x = width - layout.width;
    layout.y = top - layout.height;
    int cursor = std::clamp(cursorTrack, 0, std::max(0, trackCount - 1));
    layout.firstTrack = std::clamp(cursor - layout.trackColumns / 2, 0, trackCount - layout.trackColumns);
    layout.currentRow = int(std::floor(std::max(now, 0.0)));
    layout.firstRow = layout.currentRow - layout.rowCount / 2;
    layout.currentLineY = trackerLineY(layout, layout.currentRow);
    return layout;
}

int trackerLineY(const TrackerLayout& layout, int row)
{
    int line = row - layout.firstRow; // 0 at the top
    return layout.y + layout.height - HUD_PADDING - (line + 1) * TRACKER_ROW_PIXELS + DESCENT;
}

RowMark rowMark(int row)
{
    if (row % ROWS_PER_BAR == 0)
        return RowMark::Bar;
    if (row % ROWS_PER_BEAT == 0)
        return RowMark::Beat;
    return RowMark::Plain;
}

std::string rowLabel(int row)
{
    if (row >= 0 && rowMark(row) != RowMark::Plain)
        return barBeatText(row) + " " + std::to_string(row);
    return std::to_string(row);
}

TrackerCell trackerCell(const Track* track, int row)
{
    TrackerCell cell = {};
    if (track == nullptr || track->keyCount == 0)
        return cell;
    cell.keyed = true;
    int index = findKey(track, row);
    if (index >= 0) {
        cell.key = true;
        cell.value = track->keys[index].value;
        cell.shape = track->keys[index].shape;
    } else {
        cell.value = trackValue(track, row);
    }
    return cell;
}

std::string trackerCellText(const TrackerCell& cell)
{
    if (!cell.keyed)
        return "";
    std::string text = hudValue(cell.value);
    if (!cell.key)
        return text;
    switch (cell.shape) {
    case Hold: return text + " H";
    case Linear: return text + " L";
    case SmoothStep: return text + " S";
    case EaseIn: return text + " E";
    default: return text + " " + std::to_string(cell.shape);
    }
}

double stripX(const StripLayout& strip, Row row, Row songRows)
{
    if (!(songRows > 0.0))
        return strip.x;
    return strip.x + std::clamp(row / songRows, 0.0, 1.0) * strip.width;
}

Row stripRowAt(const StripLayout& strip, int x, Row songRows)
{
    double fraction = std::clamp(double(x - strip.x) / std::max(1, strip.width), 0.0, 1.0);
    return fraction * songRows;
}

bool insideStrip(const StripLayout& strip, int x, int y)
{
    return x >= strip.x && x < strip.x + strip.width && y >= strip.y && y < strip.y + strip.height;
}

Waveform reduceWaveform(const int16_t* samples, int64_t frames, int columns)
{
    Waveform wave;
    if (columns < 1)
        return wave;
    wave.high.assign(size_t(columns), 0.0f);
    wave.low.assign(size_t(columns), 0.0f);
    if (frames < 1)
        return wave;
    for (int column = 0; column < columns; ++column) {
        int64_t first = frames * column / columns;
        int64_t end = std::max(first + 1, frames * (column + 1) / columns);
        int high = 0, low = 0;
        for (int64_t i = 2 * first; i < 2 * std::min(end, frames); ++i) {
            high = std::max(high, int(samples[i]));
            low = std::min(low, int(samples[i]));
        }
        wave.high[size_t(column)] = float(high) / 32767.0f;
        wave.low[size_t(column)] = float(low) / 32768.0f;
    }
    return wave;
}
