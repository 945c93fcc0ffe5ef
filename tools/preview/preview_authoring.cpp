#include "preview_authoring.h"

#include "row_grid.h"
#include "timeline_checks.h"
#include "track_text.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr ValueSteps OTHER_STEPS = {ValueKind::Continuous, 0.01, 0.1, 0, 0, 0};

std::string printed(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(value));
    return text;
}

// An edit that leaves a value the show cannot show is not written, as
// trackc would not compile it.
bool showable(const std::string& text, const std::string& path, std::string& why)
{
    std::vector<TrackText> tracks;
    std::vector<std::string> problems;
    if (parseShowTimeline(text, path, tracks, problems))
        return true;
    why = firstProblem(problems);
    return false;
}

} // namespace

int nextTrack(int track, int step)
{
    int next = (track + step) % SHOW_TRACK_COUNT;
    return next < 0 ? next + SHOW_TRACK_COUNT : next;
}

ValueSteps valueSteps(const std::string& name)
{
    int index = showTrackIndex(name);
    return index < 0 ? OTHER_STEPS : SHOW_TRACKS[index].steps;
}

float steppedValue(const ValueSteps& steps, float value, int direction, bool coarse)
{
    double moved = double(value) + direction * (coarse ? steps.coarse : steps.fine);
    if (steps.kind == ValueKind::Continuous)
        return float(std::round(moved * 1e6) / 1e6);
    moved = std::round(moved);
    return float(std::clamp(moved, steps.minimum, steps.maximum));
}

bool parseTypedValue(const std::string& text, const std::string& name, float& value, std::string& why)
{
    // Digits with one point at most, after an optional minus: what the
    // prompt's keys type, and nothing strtof would read otherwise ("inf",
    // "0x1p3", "1e5").
    size_t digits = 0, points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else if (!(c == '-' && i == 0))
            digits = 0, points = 2; // not a number
    }
    if (digits == 0 || points > 1) {
        why = "\"" + text + "\" is not a number";
        return false;
    }
    float typed = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(typed)) {
        why = "\"" + text + "\" is beyond the float range";
        return false;
    }
    ValueSteps steps = valueSteps(name);
    if (steps.kind != ValueKind::Continuous &&
        (typed != std::nearbyint(typed) || typed < steps.minimum || typed > steps.maximum)) {
        why = "\"" + name + "\" takes whole numbers " + printed(float(steps.minimum)) + " to " +
              printed(float(steps.maximum)) + ", not " + text;
        return false;
    }
    value = typed == 0.0f ? 0.0f : typed; // "-0" is 0
    return true;
}

float toggledBit(float value, int bit)
{
    long whole = std::lround(double(value));
    return float(whole ^ (1L << bit));
}

int snappedRow(Row row, bool toBeat)
{
    double unit = toBeat ? ROWS_PER_BEAT : 1.0;
    double snapped = std::round(row / unit) * unit;
    return snapped > 0.0 ? int(snapped) : 0;
}

int32_t nextShape(int32_t shape)
{
    switch (shape) {
    case Hold: return Linear;
    case Linear: return SmoothStep;
    case SmoothStep: return EaseIn;
    default: return Hold;
    }
}

bool keyRowFrom(const Track* track, Row row, int direction, int& found)
{
    if (track == nullptr)
        return false;
    constexpr double ON_KEY = 0.001;
    for (int32_t i = 0; i < track->keyCount; ++i) {
        int32_t index = direction > 0 ? i : track->keyCount - 1 - i;
        double keyRow = track->keys[index].row;
        if ((direction > 0 && keyRow > row + ON_KEY) || (direction < 0 && keyRow < row - ON_KEY)) {
            found = int(keyRow);
            return true;
        }
    }
    return false;
}

namespace {

bool moveKeyLine(std::string& text, const TimelineEdit& edit, std::string& why)
{
    if (edit.row != edit.fromRow) {
        std::vector<TimelineKey> keys;
        if (!timelineKeys(text, edit.track, keys, why))
            return false;
        for (const TimelineKey& key : keys)
            if (key.row == edit.row) {
                why = edit.track + " has a key on row " + std::to_string(edit.row) + " already";
                return false;
            }
        if (!deleteKey(text, edit.track, edit.fromRow, why))
            return false;
    }
    return setKey(text, edit.track, edit.row, edit.value, KeyShape(edit.shape), why);
}

} // namespace

bool writeEdit(TimelineHistory& history, const TimelineEdit& edit, std::string& why)
{
    // Made in the history's text itself: a timeline may be tens of
    // megabytes, and no second copy of it is made.
    auto apply = [&edit](std::string& text, std::string& why) {
        switch (edit.kind) {
        case TimelineEdit::SetKey:
            return setKey(text, edit.track, edit.row, edit.value, KeyShape(edit.shape), why);
        case TimelineEdit::DeleteKey:
            return deleteKey(text, edit.track, edit.row, why);
        case TimelineEdit::SetCamera:
            return setCameraKey(text, edit.row, edit.eye, edit.target, KeyShape(edit.shape), why);
        case TimelineEdit::SetPage:
            return setPageLine(text, edit.row, edit.page, why);
        case TimelineEdit::MovePage:
            return movePageLine(text, edit.fromRow, edit.row, why);
        case TimelineEdit::DeletePage:
            return deletePageLine(text, edit.row, why);
        case TimelineEdit::MoveKey:
            return moveKeyLine(text, edit, why);
        }
        return false;
    };
    auto check = [&history](const std::string& text, std::string& why) { return showable(text, history.path, why); };
    return editTimeline(history, apply, check, why);
}

std::string describeEdit(const TimelineEdit& edit)
{
    std::string row = std::to_string(edit.row);
    switch (edit.kind) {
    case TimelineEdit::SetKey:
        return "set " + edit.track + " " + row + " " + printed(edit.value) + " " + shapeName(edit.shape);
    case TimelineEdit::DeleteKey:
        return "delete " + edit.track + " " + row;
    case TimelineEdit::SetCamera:
        return "camera " + row + " eye " + printed(float(edit.eye.x)) + " " + printed(float(edit.eye.y)) + " " +
               printed(float(edit.eye.z)) + " at " + printed(float(edit.target.x)) + " " +
               printed(float(edit.target.y)) + " " + printed(float(edit.target.z)) + " " + shapeName(edit.shape);
    case TimelineEdit::SetPage:
        return "page " + row + " " + std::to_string(edit.page);
    case TimelineEdit::MovePage:
        return "page " + std::to_string(edit.fromRow) + " to " + row;
    case TimelineEdit::DeletePage:
        return "delete page " + row;
    case TimelineEdit::MoveKey:
        return "move " + edit.track + " " + std::to_string(edit.fromRow) + " to " + row + " " + printed(edit.value) +
               " " + shapeName(edit.shape);
    }
    return "";
}

int nextPage(float scene, int lastPage)
{
    long showing = std::lround(double(scene));
    return int(std::clamp(showing + 1, 1L, long(std::max(1, lastPage))));
}

bool nearestPageRow(const std::vector<TimelineKey>& sceneKeys, int row, int& found)
{
    bool any = false;
    for (const TimelineKey& key : sceneKeys) {
        if (key.source != KeySource::Page)
            continue;
        if (!any || std::abs(key.row - row) < std::abs(found - row)) {
            found = key.row;
            any = true;
        }
    }
    return any;
}

bool parseGoTo(const std::string& text, Row& row)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    // The timeline's own BAR:BEAT; "BAR:" alone is the bar's first beat.
    double value = 0.0;
    if (!parseRowArgument(text.back() == ':' ? text + "1" : text, value) || value < 0.0)
        return false;
    row = value;
    return true;
}

void toggleBookmark(std::vector<int>& bookmarks, int row)
{
    auto at = std::lower_bound(bookmarks.begin(), bookmarks.end(), row);
    if (at != bookmarks.end() && *at == row)
        bookmarks.erase(at);
    else
        bookmarks.insert(at, row);
}

bool bookmarkFrom(const std::vector<int>& bookmarks, Row now, int direction, int& found)
{
    constexpr double ON_MARK = 0.001;
    if (direction > 0) {
        for (int row : bookmarks)
            if (row > now + ON_MARK) {
                found = row;
                return true;
            }
    } else {
        for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it)
            if (*it < now - ON_MARK) {
                found = *it;
                return true;
            }
    }
    return false;
}
