#include "preview_transport.h"

#include "music.h"

#include <algorithm>
#include <cmath>

namespace {

Row clampRow(const Transport& transport, Row row)
{
    row = std::max(row, 0.0);
    if (transport.endRow > 0.0)
        row = std::min(row, transport.endRow);
    return row;
}

Row barStart(Row row)
{
    return std::floor(row / ROWS_PER_BAR) * ROWS_PER_BAR;
}

TransportCommand seekTo(Transport& transport, Row row)
{
    row = clampRow(transport, row);
    transport.lastRow = row;
    return {true, false, false, row};
}

TransportCommand nothing(Row now)
{
    return {false, false, false, now};
}

// Marks, closes or clears the loop; the music carries on as it is.
void toggleLoop(Transport& transport, Row now)
{
    if (transport.looping) {
        transport.looping = false;
        transport.loopMarked = false;
    } else if (transport.loopMarked) {
        Row first = std::min(transport.loopStart, barStart(now));
        Row last = std::max(transport.loopStart, barStart(now));
        transport.loopStart = first;
        transport.loopEnd = last + ROWS_PER_BAR;
        if (transport.endRow > 0.0)
            transport.loopEnd = std::min(transport.loopEnd, transport.endRow);
        transport.loopMarked = false;
        transport.looping = true;
    } else {
        transport.loopStart = barStart(now);
        transport.loopMarked = true;
    }
}

} // namespace

Transport startTransport(Row from, Row endRow)
{
    Transport transport = {};
    transport.endRow = endRow;
    transport.lastRow = clampRow(transport, from);
    return transport;
}

TransportCommand pressKey(Transport& transport, KeyPress press, Row now)
{
    Row beat = (press.shift && transport.paused) ? 1.0 : double(ROWS_PER_BEAT);
    switch (press.key) {
    case KEY_SPACE:
        if (press.repeat)
            return nothing(now);
        transport.paused = !transport.paused;
        return {false, transport.paused, !transport.paused, now};
    case KEY_LEFT: return seekTo(transport, now - beat);
    case KEY_RIGHT: return seekTo(transport, now + beat);
    case KEY_UP: return seekTo(transport, now + ROWS_PER_BAR);
    case KEY_DOWN: return seekTo(transport, now - ROWS_PER_BAR);
    case KEY_PAGE_UP: return seekTo(transport, now + 8 * ROWS_PER_BAR);
    case KEY_PAGE_DOWN: return seekTo(transport, now - 8 * ROWS_PER_BAR);
    case KEY_HOME: return seekTo(transport, 0.0);
    case KEY_1:
    case KEY_2:
    case KEY_3:
    case KEY_4:
    case KEY_5:
    case KEY_6:
    case KEY_7:
    case KEY_8:
        return seekTo(transport, firstRowOf(SONG_SECTIONS[press.key - KEY_1]));
    case KEY_L:
        if (!press.repeat)
            toggleLoop(transport, now);
        return nothing(now);
    default:
        return nothing(now);
    }
}

TransportCommand seekTransport(Transport& transport, Row row)
{
    return seekTo(transport, row);
}

TransportCommand followClock(Transport& transport, Row now)
{
    bool crossed = transport.lastRow < transport.loopEnd && now >= transport.loopEnd;
    if (transport.looping && !transport.paused && crossed)
        return seekTo(transport, transport.loopStart);
    transport.lastRow = now;
    return nothing(now);
}

Row wallClockRow(const WallClock& clock, double seconds)
{
    if (clock.paused)
        return clock.anchorRow;
    Row row = clock.anchorRow + (seconds - clock.anchorSeconds) * ROWS_PER_SECOND;
    if (clock.endRow > 0.0)
        row = std::min(row, clock.endRow);
    return row;
}

void applyToWallClock(WallClock& clock, const TransportCommand& command, double seconds)
{
    clock.anchorRow = command.seek ? command.row : wallClockRow(clock, seconds);
    clock.anchorSeconds = seconds;
    if (command.pause)
        clock.paused = true;
    if (command.resume)
        clock.paused = false;
}
