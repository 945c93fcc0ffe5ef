// The heads-up display's layout and texts (no OpenGL).
#include "preview_hud.h"

#include "display.h"
#include "music.h"
#include "preview_transport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Below the baseline of a line, what descenders need.
constexpr int DESCENT = 5;

} // namespace

HudLayout layoutHud(int width, int height, int headerWidth, int cellWidth, int cellCount)
{
    HudLayout layout = {};
    layout.cellWidth = cellWidth;
    PictureBand band = pictureBand(width, height);
    int bottomMargin = band.y;
    int topMargin = height - (band.y + band.height);

    layout.columns = std::max(1, (width - 2 * HUD_PADDING) / std::max(1, cellWidth));
    layout.rows = (cellCount + layout.columns - 1) / layout.columns;
    bool headerFits = topMargin >= HUD_LINE_PIXELS + HUD_PADDING && headerWidth + 2 * HUD_PADDING <= width;
    bool cellsFit = bottomMargin >= layout.rows * HUD_LINE_PIXELS + HUD_PADDING;
    if (headerFits && cellsFit) {
        layout.outside = true;
        layout.headerX = HUD_PADDING;
        layout.headerY = height - HUD_PADDING - HUD_LINE_PIXELS + DESCENT;
        layout.cellsX = HUD_PADDING;
        layout.cellsY = bottomMargin - HUD_PADDING - HUD_LINE_PIXELS + DESCENT;
        return layout;
    }

    // In the corner of what the window shows of the picture.
    layout.columns = std::max(1, std::min(2, (width - 2 * HUD_PADDING) / std::max(1, cellWidth)));
    layout.rows = (cellCount + layout.columns - 1) / layout.columns;
    int top = std::min(height, band.y + band.height);
    layout.backWidth = std::max(headerWidth, layout.columns * cellWidth) + 2 * HUD_PADDING;
    layout.backHeight = (1 + layout.rows) * HUD_LINE_PIXELS + 2 * HUD_PADDING;
    layout.backX = 0;
    layout.backY = top - layout.backHeight;
    layout.headerX = HUD_PADDING;
    layout.headerY = top - HUD_PADDING - HUD_LINE_PIXELS + DESCENT;
    layout.cellsX = HUD_PADDING;
    layout.cellsY = layout.headerY - HUD_LINE_PIXELS;
    return layout;
}

std::string hudHeader(const HudInfo& info)
{
    double row = std::max(info.row, 0.0);
    long whole = long(std::floor(row));
    BarBeat at = barBeatOf(whole);
    double seconds = row / ROWS_PER_SECOND;
    int minutes = int(seconds / 60.0);
    char text[160];
    std::snprintf(text, sizeof text, "row %.1f   bar %ld.%ld   %d:%05.2f   %s   %.1f ms", row, at.bar, at.beat, minutes,
                  seconds - 60.0 * minutes, sectionName(row), info.frameMilliseconds);
    std::string header = text;
    if (info.paused)
        header += "   paused";
    if (info.looping) {
        std::snprintf(text, sizeof text, "   loop bars %ld-%ld", long(info.loopStart) / ROWS_PER_BAR,
                      long(std::ceil(info.loopEnd)) / ROWS_PER_BAR - 1);
        header += text;
    } else if (info.loopMarked) {
        std::snprintf(text, sizeof text, "   loop from bar %ld", long(info.loopStart) / ROWS_PER_BAR);
        header += text;
    }
    return header;
}

std::string hudValue(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.4f", double(value));
    std::string printed = text;
    if (printed.find('.') != std::string::npos) {
        printed.erase(printed.find_last_not_of('0') + 1);
        if (printed.back() == '.')
            printed.pop_back();
    }
    if (printed == "-0")
        printed = "0";
    return printed;
}

float messageOpacity(double age)
{
    if (!(age > MESSAGE_SECONDS))
        return 1.0f;
    return float(std::clamp(1.0 - (age - MESSAGE_SECONDS) / MESSAGE_FADE_SECONDS, 0.0, 1.0));
}

float messageNow(MessageLine& line, const std::string& text, bool renewed, double now)
{
    if (text != line.text || renewed) {
        line.text = text;
        line.since = now;
    }
    return text.empty() ? 0.0f : messageOpacity(now - line.since);
}

MessagePlaces layoutMessages(int width, int errorTextWidth, int statusTextWidth)
{
    MessagePlaces places = {};
    places.y = 0;
    places.height = HUD_LINE_PIXELS + HUD_PADDING;
    width = std::max(width, 0);
    if (errorTextWidth > 0)
        places.errorWidth = std::min(width, errorTextWidth + 2 * HUD_PADDING);
    if (statusTextWidth > 0) {
        int wanted = statusTextWidth + 2 * HUD_PADDING;
        places.statusX = std::clamp(width - wanted, places.errorWidth, width);
        places.statusWidth = width - places.statusX;
    }
    return places;
}
