// The tracker view's and the strip's layout and cells (no OpenGL).
#include "preview_tracker.h"

#include "preview_authoring.h"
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
    // One line under the rows says what the keys' marks mean.
    layout.rowCount = (top - bottom - 2 * HUD_PADDING) / TRACKER_ROW_PIXELS - 1;
    if (layout.trackColumns < 1 || layout.rowCount < 3)
        return layout;
    // An odd count puts the current row in the middle.
    layout.rowCount -= 1 - layout.rowCount % 2;
    layout.shown = true;
    layout.columnWidth = columnWidth;
    layout.width = TRACKER_ROW_LABEL_PIXELS + layout.trackColumns * columnWidth + 2 * HUD_PADDING;
    layout.height = (layout.rowCount + 1) * TRACKER_ROW_PIXELS + 2 * HUD_PADDING;
    layout.x = width - layout.width;
    layout.y = top - layout.height;
    int cursor = std::clamp(cursorTrack, 0, std::max(0, trackCount - 1));
    layout.firstTrack = std::clamp(cursor - layout.trackColumns / 2, 0, trackCount - layout.trackColumns);
    layout.currentRow = int(std::floor(std::max(now, 0.0)));
    layout.firstRow = layout.currentRow - layout.rowCount / 2;
    layout.currentLineY = trackerLineY(layout, layout.currentRow);
    layout.legendY = layout.y + HUD_PADDING + DESCENT;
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

KeySource trackerKeySource(const std::vector<TimelineKey>* origins, int row)
{
    if (origins == nullptr)
        return KeySource::Plain;
    auto at = std::lower_bound(origins->begin(), origins->end(), row,
                               [](const TimelineKey& key, int r) { return key.row < r; });
    return at != origins->end() && at->row == row ? at->source : KeySource::Plain;
}

const char* trackerMark(KeySource source)
{
    switch (source) {
    case KeySource::Repeat: return "r";
    case KeySource::Page: return "p";
    case KeySource::Camera: return "c";
    case KeySource::Plain: break;
    }
    return "";
}

std::string trackerCellText(const TrackerCell& cell)
{
    if (!cell.keyed)
        return "";
    std::string text = trackerValue(cell.value);
    if (!cell.key)
        return text;
    text += ' ';
    switch (cell.shape) {
    case Hold: text += 'H'; break;
    case Linear: text += 'L'; break;
    case SmoothStep: text += 'S'; break;
    case EaseIn: text += 'E'; break;
    default: text += std::to_string(cell.shape); break;
    }
    text += trackerMark(cell.source);
    return text;
}

CurveLayout layoutCurve(int width, int height, Row now, int cursorTrack, int trackCount, int columnWidth,
                        bool trackerShown, const Track* track)
{
    CurveLayout layout = {};
    layout.rows = layoutTracker(width, height, now, cursorTrack, trackCount, columnWidth);
    const TrackerLayout& rows = layout.rows;
    if (rows.rowCount < 3 || rows.height <= 0)
        return layout;
    int right = trackerShown && rows.shown ? rows.x : width;
    if (right - CURVE_WIDTH < 0)
        return layout;
    layout.shown = true;
    layout.x = right - CURVE_WIDTH;
    layout.width = CURVE_WIDTH;
    layout.y = rows.y;
    layout.height = rows.height;
    // The values on the rows shown: each row's and each key's between.
    double low = 0.0, high = 0.0;
    bool any = false;
    auto take = [&](double v) {
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    };
    int last = rows.firstRow + rows.rowCount - 1;
    if (track && track->keyCount > 0) {
        for (int row = rows.firstRow; row <= last; ++row)
            take(trackValue(track, row));
        for (int32_t k = 0; k < track->keyCount; ++k)
            if (track->keys[k].row >= rows.firstRow && track->keys[k].row <= last)
                take(track->keys[k].value);
    } else {
        take(0.0);
    }
    double spare = (high - low) / 10.0;
    if (!(spare > 1e-6))
        spare = std::max(0.5, std::fabs(high) / 10.0);
    layout.low = low - spare;
    layout.high = high + spare;
    return layout;
}

namespace {

// Inside the panel's edges, so that a mark at either end stays whole.
constexpr int CURVE_INSET = 8;

} // namespace

double curveX(const CurveLayout& layout, double value)
{
    double inner = std::max(1, layout.width - 2 * CURVE_INSET);
    return layout.x + CURVE_INSET + (value - layout.low) / (layout.high - layout.low) * inner;
}

double curveValueAt(const CurveLayout& layout, int x)
{
    double inner = std::max(1, layout.width - 2 * CURVE_INSET);
    return layout.low + (x - layout.x - CURVE_INSET) / inner * (layout.high - layout.low);
}

double curveY(const CurveLayout& layout, Row row)
{
    // The middle of the row's tracker line (trackerLineY's baseline sits
    // DESCENT above the line's bottom).
    return trackerLineY(layout.rows, layout.rows.firstRow) - DESCENT + TRACKER_ROW_PIXELS / 2.0 -
           (row - layout.rows.firstRow) * TRACKER_ROW_PIXELS;
}

int curveRowAt(const CurveLayout& layout, int y)
{
    double middle = curveY(layout, layout.rows.firstRow);
    return layout.rows.firstRow + int(std::lround((middle - y) / TRACKER_ROW_PIXELS));
}

int curveKeyAt(const CurveLayout& layout, const Track* track, int x, int y)
{
    if (!layout.shown || track == nullptr)
        return -1;
    int found = -1;
    double nearest = 0.0;
    for (int32_t k = 0; k < track->keyCount; ++k) {
        double dx = std::fabs(curveX(layout, track->keys[k].value) - x);
        double dy = std::fabs(curveY(layout, track->keys[k].row) - y);
        if (dx > CURVE_KEY_REACH || dy > CURVE_KEY_REACH)
            continue;
        if (found < 0 || dx + dy < nearest) {
            found = k;
            nearest = dx + dy;
        }
    }
    return found;
}

CurveDrop curveDrop(const CurveLayout& layout, const std::string& trackName, int x, int y)
{
    CurveDrop drop = {};
    drop.row = std::max(0, curveRowAt(layout, y));
    double value = curveValueAt(layout, x);
    ValueSteps steps = valueSteps(trackName);
    if (steps.kind == ValueKind::Continuous) {
        double unit = steps.fine / 10.0;
        value = std::round(std::round(value / unit) * unit * 1e6) / 1e6;
    } else {
        value = std::clamp(std::round(value), steps.minimum, steps.maximum);
    }
    drop.value = float(value);
    return drop;
}

std::string trackerValue(float value)
{
    std::string text = hudValue(value);
    for (int decimals = 3; decimals >= 0 && int(text.size()) > TRACKER_VALUE_CHARS; --decimals) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", decimals, double(value));
        text = printed;
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text.pop_back();
        }
        if (text == "-0")
            text = "0";
    }
    return text;
}

std::string trackerPlace(const TrackerLayout& layout, int trackCount)
{
    if (!layout.shown || layout.trackColumns >= trackCount)
        return "";
    std::string place = layout.firstTrack > 0 ? "< " : "";
    place += std::to_string(layout.firstTrack + 1) + "-" + std::to_string(layout.firstTrack + layout.trackColumns) +
             "/" + std::to_string(trackCount);
    if (layout.firstTrack + layout.trackColumns < trackCount)
        place += " >";
    return place;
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

TrackerBox trackerCellBox(const TrackerLayout& layout, int row, int track)
{
    // The cursor's column and the current row's band, as drawTracker draws them.
    int columnsX = layout.x + HUD_PADDING + TRACKER_ROW_LABEL_PIXELS;
    int x = columnsX + (track - layout.firstTrack) * layout.columnWidth;
    int y = trackerLineY(layout, row) - DESCENT;
    return {x - 3, y, x + layout.columnWidth - 3, y + TRACKER_ROW_PIXELS};
}

bool trackerCellAt(const TrackerLayout& layout, int x, int y, int& row, int& track)
{
    if (!layout.shown || layout.columnWidth < 1)
        return false;
    TrackerBox first = trackerCellBox(layout, layout.firstRow, layout.firstTrack);
    if (x < first.x0 || y >= first.y1)
        return false;
    int column = (x - first.x0) / layout.columnWidth;
    int line = (first.y1 - 1 - y) / TRACKER_ROW_PIXELS;
    if (column >= layout.trackColumns || line >= layout.rowCount)
        return false;
    row = layout.firstRow + line;
    track = layout.firstTrack + column;
    return true;
}
