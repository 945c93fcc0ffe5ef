#include "preview_authoring.h"

#include "row_grid.h"
#include "timeline_checks.h"
#include "track_text.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A key dragged in the curve view keeps its line's comment and columns.
bool moveKeyLine(std::string& text, const TimelineEdit& edit, std::string& why)
{
    return moveKey(text, edit.track, edit.fromRow, edit.row, edit.value, KeyShape(edit.shape), why);
}

// The shorthand that writes the key of `track` at `row` broken there into
// plain keys: a page turn's slide, a shot, or the repeat.
bool breakShorthandAt(std::string& text, const std::string& track, int row, std::string& why)
{
    std::vector<TimelineKey> keys;
    if (!timelineKeys(text, track, keys, why))
        return false;
    for (const TimelineKey& key : keys) {
        if (key.row == row && key.source == KeySource::Page)
            return breakPageSlide(text, row, why);
        if (key.row == row && key.source == KeySource::Camera)
            return breakCameraLine(text, row, why);
    }
    return breakRepeat(text, track, row, why);
}

bool setKeyVia(std::string& text, const TimelineEdit& edit, std::string& why)
{
    switch (edit.via) {
    case TimelineEdit::Pattern:
        return setRepeatKey(text, edit.track, edit.row, edit.value, KeyShape(edit.shape), why);
    case TimelineEdit::PageLine:
        return setPageValue(text, edit.row, edit.value, why);
    case TimelineEdit::Broken:
        if (!breakShorthandAt(text, edit.track, edit.row, why))
            return false;
        break;
    case TimelineEdit::Key:
        break;
    }
    return setKey(text, edit.track, edit.row, edit.value, KeyShape(edit.shape), why);
}

bool deleteKeyVia(std::string& text, const TimelineEdit& edit, std::string& why)
{
    switch (edit.via) {
    case TimelineEdit::Pattern:
        return deleteRepeatKey(text, edit.track, edit.row, why);
    case TimelineEdit::PageLine:
        return deletePageLine(text, edit.row, why);
    case TimelineEdit::Broken:
        if (!breakShorthandAt(text, edit.track, edit.row, why))
            return false;
        break;
    case TimelineEdit::Key:
        break;
    }
    return deleteKey(text, edit.track, edit.row, why);
}

} // namespace

bool writeEdit(TimelineHistory& history, const TimelineEdit& edit, std::string& why)
{
    // Made in the history's text itself: a timeline may be tens of
    // megabytes, and no second copy of it is made.
    auto apply = [&edit](std::string& text, std::string& why) {
        switch (edit.kind) {
        case TimelineEdit::SetKey:
            return setKeyVia(text, edit, why);
        case TimelineEdit::DeleteKey:
            return deleteKeyVia(text, edit, why);
        case TimelineEdit::SetCamera:
            return setCameraShot(text, edit.row, edit.eye, edit.target, edit.roll, KeyShape(edit.shape), why);
        case TimelineEdit::CameraShape:
            return setCameraShape(text, edit.row, KeyShape(edit.shape), why);
        case TimelineEdit::DeleteCamera:
            return deleteCameraKey(text, edit.row, why);
        case TimelineEdit::MoveCamera:
            return moveCameraLine(text, edit.fromRow, edit.row, why);
        case TimelineEdit::SetPage:
            return setPageLine(text, edit.row, edit.page, why);
        case TimelineEdit::MovePage:
            return movePageLine(text, edit.fromRow, edit.row, why);
        case TimelineEdit::DeletePage:
            return deletePageLine(text, edit.row, why);
        case TimelineEdit::MoveKey:
            return (edit.via != TimelineEdit::Broken || breakShorthandAt(text, edit.track, edit.fromRow, why)) &&
                   moveKeyLine(text, edit, why);
        }
        return false;
    };
    auto check = [&history](const std::string& text, std::string& why) { return showable(text, history.path, why); };
    return editTimeline(history, apply, check, why);
}

bool writeEditedText(TimelineHistory& history, std::string text, std::string& why)
{
    return showable(text, history.path, why) && writeTimeline(history, std::move(text), why);
}

namespace {

std::string viaText(const TimelineEdit& edit)
{
    switch (edit.via) {
    case TimelineEdit::Pattern: return " in the repeat's pattern (every repetition)";
    case TimelineEdit::PageLine: return " in the [pages] line";
    case TimelineEdit::Broken: return " as plain keys (the shorthand broken at the row)";
    case TimelineEdit::Key: break;
    }
    return "";
}

std::string describeKeyEdit(const TimelineEdit& edit)
{
    std::string row = std::to_string(edit.row);
    switch (edit.kind) {
    case TimelineEdit::SetKey:
        return "set " + edit.track + " " + row + " " + printed(edit.value) + " " + shapeName(edit.shape);
    case TimelineEdit::DeleteKey:
        return "delete " + edit.track + " " + row;
    case TimelineEdit::MoveKey:
        return "move " + edit.track + " " + std::to_string(edit.fromRow) + " to " + row + " " + printed(edit.value) +
               " " + shapeName(edit.shape);
    default:
        return "";
    }
}

} // namespace

std::string describeEdit(const TimelineEdit& edit)
{
    std::string row = std::to_string(edit.row);
    switch (edit.kind) {
    case TimelineEdit::SetKey:
    case TimelineEdit::DeleteKey:
    case TimelineEdit::MoveKey:
        return describeKeyEdit(edit) + viaText(edit);
    case TimelineEdit::SetCamera:
        return "camera " + row + " eye " + printed(float(edit.eye.x)) + " " + printed(float(edit.eye.y)) + " " +
               printed(float(edit.eye.z)) + " at " + printed(float(edit.target.x)) + " " +
               printed(float(edit.target.y)) + " " + printed(float(edit.target.z)) +
               (edit.roll != 0.0 ? " roll " + printed(float(edit.roll)) : std::string()) + " " + shapeName(edit.shape);
    case TimelineEdit::CameraShape:
        return "camera " + row + " " + shapeName(edit.shape);
    case TimelineEdit::DeleteCamera:
        return "delete camera " + row;
    case TimelineEdit::MoveCamera:
        return "camera " + std::to_string(edit.fromRow) + " to " + row;
    case TimelineEdit::SetPage:
        return "page " + row + " " + std::to_string(edit.page);
    case TimelineEdit::MovePage:
        return "page " + std::to_string(edit.fromRow) + " to " + row;
    case TimelineEdit::DeletePage:
        return "delete page " + row;
    }
    return "";
}

int nextPage(float scene, int lastPage)
{
    long showing = std::lround(double(scene));
    return int(std::clamp(showing + 1, 1L, long(std::max(1, lastPage))));
}

int pageAfter(const std::vector<TimelineKey>& sceneKeys, int row, int lastPage)
{
    float shown = 0.0f;
    for (const TimelineKey& key : sceneKeys) {
        if (key.row >= row)
            break;
        long page = std::lround(double(key.value));
        if (page >= 1 && page <= lastPage)
            shown = float(page);
    }
    return nextPage(shown, lastPage);
}

bool nearestLineRow(const std::vector<TimelineKey>& keys, KeySource source, int row, int& found)
{
    bool any = false;
    for (const TimelineKey& key : keys) {
        if (key.source != source)
            continue;
        if (!any || std::abs(key.row - row) < std::abs(found - row)) {
            found = key.row;
            any = true;
        }
    }
    return any;
}

bool routeEdit(const std::string& text, TimelineEdit& edit, ShorthandOffer& offer)
{
    if (edit.via != TimelineEdit::Key ||
        (edit.kind != TimelineEdit::SetKey && edit.kind != TimelineEdit::DeleteKey && edit.kind != TimelineEdit::MoveKey))
        return false;
    int row = edit.kind == TimelineEdit::MoveKey ? edit.fromRow : edit.row;
    std::vector<TimelineKey> keys;
    std::string why;
    if (!timelineKeys(text, edit.track, keys, why))
        return false; // the writer says why
    const TimelineKey* key = nullptr;
    for (const TimelineKey& k : keys)
        if (k.row == row)
            key = &k;
    std::string name = edit.track + " " + std::to_string(row);
    if (key && key->source == KeySource::Camera) {
        if (edit.kind == TimelineEdit::DeleteKey) {
            edit.kind = TimelineEdit::DeleteCamera;
        } else if (edit.kind == TimelineEdit::MoveKey) {
            edit.kind = TimelineEdit::MoveCamera;
        } else if (std::memcmp(&key->value, &edit.value, sizeof edit.value) == 0) {
            edit.kind = TimelineEdit::CameraShape;
        } else {
            // A value of one of the six: the line holds a pose, so only
            // the shot broken into plain keys takes it.
            offer = ShorthandOffer{};
            offer.what = name + " is the [camera] line " + std::to_string(key->line) + "'s";
            offer.breaks = true;
            offer.brokenEdit = edit;
            offer.brokenEdit.via = TimelineEdit::Broken;
            offer.choices = "B breaks the shot into plain keys of the six camera tracks, Esc leaves it "
                            "(F flies from it, to store it again)";
            return true;
        }
        return false;
    }
    bool slide = key && key->source == KeySource::Page && edit.track != trackName(TrackId::Scene);
    if (key && key->source == KeySource::Page && !slide) {
        if (edit.kind == TimelineEdit::DeleteKey) {
            edit.kind = TimelineEdit::DeletePage;
        } else if (edit.kind == TimelineEdit::MoveKey) {
            edit.kind = TimelineEdit::MovePage;
        } else if (key->shape == edit.shape) {
            edit.via = TimelineEdit::PageLine;
        }
        return false;
    }
    offer = ShorthandOffer{};
    offer.brokenEdit = edit;
    offer.brokenEdit.via = TimelineEdit::Broken;
    offer.breaks = true;
    if (slide) {
        offer.what = name + " is the slide of the page turn on line " + std::to_string(key->line);
        offer.choices = "B breaks the turn into plain keys, Esc leaves it";
        return true;
    }
    RepeatSpan span;
    if ((key && key->source != KeySource::Repeat) || (!key && edit.kind != TimelineEdit::SetKey) ||
        !findRepeatSpan(text, edit.track, row, span, why))
        return false;
    offer.what = name + (key ? " is the key on line " + std::to_string(key->line) + " of the repeat on line "
                             : " lies inside the repeat on line ") +
                 std::to_string(span.line) + " (" + std::to_string(span.repetitions) + " repetitions from " +
                 std::to_string(span.from) + ")";
    offer.inLine = edit.kind != TimelineEdit::MoveKey;
    offer.lineEdit = edit;
    offer.lineEdit.via = TimelineEdit::Pattern;
    offer.choices = std::string(offer.inLine ? "E edits the pattern (every repetition), " : "") +
                    "B breaks the repeat at " + std::to_string(span.start) + " into plain keys, Esc leaves it";
    return true;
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
