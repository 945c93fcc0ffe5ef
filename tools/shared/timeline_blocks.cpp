#include "timeline_blocks.h"

#include "row_grid.h"
#include "timeline_edit.h"
#include "track_table.h"
#include "track_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Every operation is a plan per track: the keys the track is to hold
// afterwards, each with the key it comes from (an index into the track's
// keys now), or -1 for a key that is new (pasted, or added to hold a
// shot), with the comment it carries.
struct PlannedKey {
    TrackKey key;
    int origin;
    std::string comment;
    int commentColumn;
};

struct TrackPlan {
    std::string track;
    int compiled; // index into the parsed tracks, -1 when the text keys none
    std::vector<PlannedKey> after;
};

bool parse(const std::string& text, std::vector<TrackText>& tracks, std::string& why)
{
    tracks.clear();
    return parseTrackText(text, "timeline", tracks, why);
}

int compiledIndex(const std::vector<TrackText>& tracks, const std::string& name)
{
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].name == name)
            return int(i);
    return -1;
}

const std::vector<TrackKey>& keysOf(const std::vector<TrackText>& tracks, int index)
{
    static const std::vector<TrackKey> none;
    return index < 0 ? none : tracks[size_t(index)].keys;
}

bool checkTracks(const std::vector<std::string>& tracks, std::string& why)
{
    if (tracks.empty()) {
        why = "a block needs at least one track";
        return false;
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!isValidTrackName(tracks[i]) || tracks[i] == CAMERA_SECTION || tracks[i] == PAGES_SECTION) {
            why = "\"" + tracks[i] + "\" is not a track name";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (tracks[i] == tracks[j]) {
                why = "the block names \"" + tracks[i] + "\" twice";
                return false;
            }
    }
    return true;
}

bool checkRows(int32_t first, int32_t last, std::string& why)
{
    if (first <= last)
        return true;
    why = "a block runs from its first row to its last (" + std::to_string(first) + " is after " +
          std::to_string(last) + ")";
    return false;
}

// Where a line lies in the text: its first byte, the end of what it says
// (before "\r\n" or "\n"), and the next line's first byte.
struct LineSpan {
    size_t start, body, next;
};

// The spans of `lines` (1-based, rising, distinct), in one walk over the
// text. Line 1 begins after a byte-order mark, as the parser counts.
std::vector<LineSpan> lineSpans(const std::string& text, const std::vector<int>& lines)
{
    std::vector<LineSpan> spans;
    spans.reserve(lines.size());
    size_t pos = text.compare(0, UTF8_BYTE_ORDER_MARK.size(), UTF8_BYTE_ORDER_MARK) == 0
                     ? UTF8_BYTE_ORDER_MARK.size()
                     : 0;
    int line = 1;
    for (int wanted : lines) {
        while (line < wanted && pos < text.size()) {
            const void* end = std::memchr(text.data() + pos, '\n', text.size() - pos);
            pos = end ? size_t(static_cast<const char*>(end) - text.data()) + 1 : text.size();
            ++line;
        }
        const void* end = std::memchr(text.data() + pos, '\n', text.size() - pos);
        size_t newline = end ? size_t(static_cast<const char*>(end) - text.data()) : text.size();
        size_t body = newline > pos && text[newline - 1] == '\r' && end ? newline - 1 : newline;
        spans.push_back({pos, body, end ? newline + 1 : text.size()});
    }
    return spans;
}

std::vector<int> risingDistinct(std::vector<int> lines)
{
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

size_t spanIndex(const std::vector<int>& lines, int line)
{
    return size_t(std::lower_bound(lines.begin(), lines.end(), line) - lines.begin());
}

// The trailing comment of a line, from its '#', and the column it starts in.
void commentOf(const std::string& text, const LineSpan& span, std::string& comment, int& column)
{
    const void* hash = std::memchr(text.data() + span.start, '#', span.body - span.start);
    if (hash == nullptr) {
        comment.clear();
        column = 0;
        return;
    }
    size_t at = size_t(static_cast<const char*>(hash) - text.data());
    comment = text.substr(at, span.body - at);
    column = int(at - span.start);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One replacement of a byte range; the changes of one text never overlap.
struct Change {
    size_t from, to;
    std::string with;
};

std::string applyChanges(const std::string& text, std::vector<Change>& changes)
{
    // Stable: lines added after a line come before a removal that starts
    // where they go.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.from < b.from; });
    std::string result;
    size_t size = text.size();
    for (const Change& change : changes)
        size += change.with.size() - (change.to - change.from);
    result.reserve(size);
    size_t at = 0;
    for (const Change& change : changes) {
        result.append(text, at, change.from - at);
        result += change.with;
        at = change.to;
    }
    result.append(text, at, std::string::npos);
    return result;
}

// `row` written the way `old` was: BAR:BEAT (with "-N" before the next beat
// where the old row counted back) when the old field was BAR:BEAT and the
// new row reads back so, else a number.
std::string rowText(int32_t row, const std::string& old)
{
    size_t colon = old.find(':');
    if (colon == std::string::npos || row < 0)
        return std::to_string(row);
    long rest = row % ROWS_PER_BEAT;
    std::string text = old.find('-', colon) != std::string::npos && rest != 0
                           ? barBeatText(row + ROWS_PER_BEAT - rest) + "-" + std::to_string(ROWS_PER_BEAT - rest)
                           : barBeatText(row);
    int32_t check = 0;
    return parseRowField(text, check) && check == row ? text : std::to_string(row);
}

// The fields of a line before its comment: where each starts and ends.
struct LineFields {
    size_t start[4], end[4];
    int count;       // up to 4 (more count as 4)
    size_t restEnd;  // where the fields end: the comment's '#' or the body's end
};

LineFields fieldsOf(const std::string& text, const LineSpan& span)
{
    LineFields fields = {};
    const void* hash = std::memchr(text.data() + span.start, '#', span.body - span.start);
    fields.restEnd = hash ? size_t(static_cast<const char*>(hash) - text.data()) : span.body;
    size_t at = span.start;
    while (fields.count < 4) {
        while (at < fields.restEnd && isBlank(text[at]))
            ++at;
        if (at >= fields.restEnd)
            break;
        fields.start[fields.count] = at;
        while (at < fields.restEnd && !isBlank(text[at]))
            ++at;
        fields.end[fields.count++] = at;
    }
    return fields;
}

// Field `i` rewritten as `written`, the columns after it kept where the
// spaces allow (at least one space stays).
Change fieldChange(const std::string& text, const LineFields& fields, int i, const std::string& written)
{
    size_t field = fields.start[i], fieldEnd = fields.end[i];
    size_t gapEnd = i + 1 < fields.count ? fields.start[i + 1] : fields.restEnd;
    bool spacesOnly = true;
    for (size_t at = fieldEnd; at < gapEnd; ++at)
        spacesOnly = spacesOnly && text[at] == ' ';
    // The last field before the line's end keeps no gap to keep.
    bool lastBeforeEnd = i + 1 >= fields.count && gapEnd == fieldEnd;
    if (!spacesOnly || lastBeforeEnd || (i + 1 >= fields.count && text.compare(gapEnd, 1, "#") != 0))
        return {field, fieldEnd, written};
    long gap = long(gapEnd - fieldEnd) + long(fieldEnd - field) - long(written.size());
    return {field, gapEnd, written + std::string(size_t(std::max(1L, gap)), ' ')};
}

// A key line written in the columns of `model` (a key line of the same
// section): the row in its form (BAR:BEAT where it is), each field padded
// to where the next one starts there, the comment in its own column.
std::string keyLine(const std::string& text, const LineSpan& model, const LineFields& fields, const TrackKey& key,
                    const std::string& comment, int commentColumn)
{
    std::string line = text.substr(model.start, fields.start[0] - model.start);
    auto pad = [&](const std::string& field, size_t column) {
        line += field;
        size_t width = std::max(line.size() + 1, column);
        line.append(width - line.size(), ' ');
    };
    pad(rowText(key.row, text.substr(fields.start[0], fields.end[0] - fields.start[0])), fields.start[1] - model.start);
    pad(formatFloat(key.value), fields.start[2] - model.start);
    line += shapeName(key.shape);
    if (!comment.empty()) {
        size_t width = size_t(commentColumn) > line.size() + 1 ? size_t(commentColumn) : line.size() + 2;
        line.append(width - line.size(), ' ');
        line += comment;
    }
    return line;
}

bool sameKey(const TrackKey& a, const TrackKey& b)
{
    return a.row == b.row && a.value == b.value && a.shape == b.shape;
}

// Whether the parsed text holds each plan's keys exactly.
bool holdsPlans(const std::vector<TrackText>& tracks, const std::vector<TrackPlan>& plans)
{
    for (const TrackPlan& plan : plans) {
        const std::vector<TrackKey>& keys = keysOf(tracks, compiledIndex(tracks, plan.track));
        if (keys.size() != plan.after.size())
            return false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (!sameKey(keys[i], plan.after[i].key))
                return false;
    }
    return true;
}

// The keys keep their order and their lines: each line that stays gets its
// new row, value and shape in place, each line that goes is removed, and
// new keys are written on new lines after the key line before them, in its
// columns; every comment line stays where it stands. False (nothing
// written) when the plans need more than that (a key a shorthand writes
// changed, a new key with no plain key line before it).
bool editInPlace(const std::string& text, const std::vector<TrackText>& compiled, const std::vector<TrackPlan>& plans,
                 std::string& result)
{
    struct LineAction {
        bool drop;
        TrackKey key;   // what the line is to say (plain lines), or its row (camera lines)
        TrackKey old;   // what it says now
        KeySource source;
        int keys;       // the keys of the line the plans touch
        std::vector<const PlannedKey*> after; // new keys to write after it, in order
    };
    std::map<int, LineAction> actions;
    auto act = [&](const KeyPlace& place, bool drop, const TrackKey& key, const TrackKey& old) {
        if (place.source != KeySource::Plain && place.source != KeySource::Camera)
            return false;
        auto found = actions.find(place.line);
        if (found == actions.end()) {
            // A camera line can only move in time, or go.
            if (place.source == KeySource::Camera && !drop && (key.value != old.value || key.shape != old.shape))
                return false;
            actions[place.line] = {drop, key, old, place.source, 1, {}};
            return true;
        }
        LineAction& action = found->second;
        ++action.keys;
        return action.source == KeySource::Camera && action.drop == drop && action.key.row == key.row &&
               (drop || (key.value == old.value && key.shape == old.shape));
    };
    for (const TrackPlan& plan : plans) {
        const std::vector<TrackKey>& before = keysOf(compiled, plan.compiled);
        std::vector<bool> kept(before.size(), false);
        int lastOrigin = -1;
        int model = 0; // the line of the last key line kept, for the new keys after it
        for (const PlannedKey& planned : plan.after) {
            if (planned.origin < 0) {
                if (model == 0)
                    return false;
                auto found = actions.find(model);
                if (found == actions.end())
                    actions[model] = {false, {}, {}, KeySource::Plain, 0, {}};
                actions[model].after.push_back(&planned);
                continue;
            }
            if (planned.origin <= lastOrigin)
                return false; // out of order
            lastOrigin = planned.origin;
            const TrackKey& old = before[size_t(planned.origin)];
            const KeyPlace& place = compiled[size_t(plan.compiled)].places[size_t(planned.origin)];
            kept[size_t(planned.origin)] = true;
            model = place.source == KeySource::Plain ? place.line : 0;
            if (!sameKey(old, planned.key) && !act(place, false, planned.key, old))
                return false;
        }
        for (size_t i = 0; i < before.size(); ++i)
            if (!kept[i] && !act(compiled[size_t(plan.compiled)].places[i], true, before[i], before[i]))
                return false;
    }
    std::vector<int> lines;
    for (const auto& [line, action] : actions) {
        // A camera line writes the six camera tracks' keys: it moves or
        // goes as a whole, or not at all.
        if (action.source == KeySource::Camera && action.keys != 6)
            return false;
        lines.push_back(line);
    }
    std::vector<LineSpan> spans = lineSpans(text, lines);
    std::vector<Change> changes;
    size_t i = 0;
    for (const auto& [line, action] : actions) {
        const LineSpan& span = spans[i++];
        LineFields fields = fieldsOf(text, span);
        bool plainLine = action.source == KeySource::Plain;
        if ((plainLine && fields.count != 3) || (!plainLine && fields.count < 2))
            return false;
        if (action.keys > 0 && action.drop) {
            changes.push_back({span.start, span.next, ""});
        } else if (action.keys > 0) {
            // The row, and on a plain line the value and the shape, each
            // rewritten only when it changes, so that what stays reads as
            // the author wrote it.
            if (action.key.row != action.old.row) {
                std::string rowField = text.substr(fields.start[0], fields.end[0] - fields.start[0]);
                changes.push_back(fieldChange(text, fields, 0, rowText(action.key.row, rowField)));
            }
            if (plainLine && action.key.value != action.old.value)
                changes.push_back(fieldChange(text, fields, 1, formatFloat(action.key.value)));
            if (plainLine && action.key.shape != action.old.shape)
                changes.push_back(fieldChange(text, fields, 2, shapeName(action.key.shape)));
        }
        if (!action.after.empty()) {
            if (span.next == span.body)
                return false; // the last line has no line end to follow
            std::string lineEnd = text.substr(span.body, span.next - span.body);
            std::string added;
            for (const PlannedKey* planned : action.after)
                added += keyLine(text, span, fields, planned->key, planned->comment, planned->commentColumn) + lineEnd;
            changes.push_back({span.next, span.next, std::move(added)});
        }
    }
    result = applyChanges(text, changes);
    return true;
}

// The general way: per track, the keys that go or move are deleted and the
// keys that are new, moved or changed are set (setTrackKeys), then the
// comments the new lines carry are written after them.
bool rewriteKeys(std::string& text, const std::vector<TrackText>& compiled, const std::vector<TrackPlan>& plans,
                 std::string& why)
{
    // The comments of the lines keys move from, read before anything moves.
    std::vector<int> originLines;
    for (const TrackPlan& plan : plans)
        for (const PlannedKey& planned : plan.after)
            if (planned.origin >= 0) {
                const KeyPlace& place = compiled[size_t(plan.compiled)].places[size_t(planned.origin)];
                if (place.source == KeySource::Plain)
                    originLines.push_back(place.line);
            }
    originLines = risingDistinct(originLines);
    std::vector<LineSpan> originSpans = lineSpans(text, originLines);

    struct Carried {
        std::string track;
        int32_t row;
        std::string comment;
        int column;
    };
    std::vector<Carried> carried;
    std::string edited = text;
    for (const TrackPlan& plan : plans) {
        const std::vector<TrackKey>& before = keysOf(compiled, plan.compiled);
        std::vector<int32_t> deletions;
        std::vector<TrackKey> keys;
        // A key stays on its line when the key planned on its row is the
        // same key; any other key on its row is written on a line of its own.
        std::vector<bool> stays(before.size(), false);
        for (const PlannedKey& planned : plan.after)
            if (planned.origin >= 0 && before[size_t(planned.origin)].row == planned.key.row)
                stays[size_t(planned.origin)] = true;
        for (size_t i = 0; i < before.size(); ++i)
            if (!stays[i])
                deletions.push_back(before[i].row);
        for (const PlannedKey& planned : plan.after) {
            bool onItsLine = planned.origin >= 0 && stays[size_t(planned.origin)];
            if (onItsLine && sameKey(before[size_t(planned.origin)], planned.key))
                continue;
            keys.push_back(planned.key);
            if (onItsLine)
                continue;
            Carried carry = {plan.track, planned.key.row, planned.comment, planned.commentColumn};
            if (planned.origin >= 0) {
                const KeyPlace& place = compiled[size_t(plan.compiled)].places[size_t(planned.origin)];
                if (place.source == KeySource::Plain)
                    commentOf(text, originSpans[spanIndex(originLines, place.line)], carry.comment, carry.column);
            }
            if (!carry.comment.empty())
                carried.push_back(std::move(carry));
        }
        if ((!deletions.empty() || !keys.empty()) && !setTrackKeys(edited, plan.track, deletions, keys, why))
            return false;
    }
    if (!carried.empty()) {
        std::vector<TrackText> tracks;
        if (!parse(edited, tracks, why))
            return false;
        std::vector<int> lines;
        std::vector<int> lineOf(carried.size(), 0);
        for (size_t c = 0; c < carried.size(); ++c) {
            int index = compiledIndex(tracks, carried[c].track);
            const std::vector<TrackKey>& keys = keysOf(tracks, index);
            auto key = std::lower_bound(keys.begin(), keys.end(), carried[c].row,
                                        [](const TrackKey& k, int32_t row) { return k.row < row; });
            if (key == keys.end() || key->row != carried[c].row)
                continue;
            const KeyPlace& place = tracks[size_t(index)].places[size_t(key - keys.begin())];
            if (place.source != KeySource::Plain)
                continue;
            lineOf[c] = place.line;
            lines.push_back(place.line);
        }
        lines = risingDistinct(lines);
        std::vector<LineSpan> spans = lineSpans(edited, lines);
        std::vector<Change> changes;
        std::vector<bool> commented(lines.size(), false);
        for (size_t c = 0; c < carried.size(); ++c) {
            if (lineOf[c] == 0)
                continue;
            size_t s = spanIndex(lines, lineOf[c]);
            const LineSpan& span = spans[s];
            if (commented[s] || std::memchr(edited.data() + span.start, '#', span.body - span.start) != nullptr)
                continue;
            commented[s] = true;
            size_t end = span.body;
            while (end > span.start && isBlank(edited[end - 1]))
                --end;
            size_t width = end - span.start;
            size_t pad = size_t(carried[c].column) > width + 1 ? size_t(carried[c].column) - width : 2;
            changes.push_back({end, span.body, std::string(pad, ' ') + carried[c].comment});
        }
        edited = applyChanges(edited, changes);
    }
    text = std::move(edited);
    return true;
}

// Writes the plans into the text: in place where the keys only move in
// time and keep their order, else through the writer; either way the
// result is parsed and must hold exactly the planned keys.
bool applyPlans(std::string& text, const std::vector<TrackText>& compiled, std::vector<TrackPlan>& plans,
                std::string& why)
{
    for (TrackPlan& plan : plans)
        std::stable_sort(plan.after.begin(), plan.after.end(),
                         [](const PlannedKey& a, const PlannedKey& b) { return a.key.row < b.key.row; });
    for (const TrackPlan& plan : plans)
        for (size_t i = 1; i < plan.after.size(); ++i)
            if (plan.after[i].key.row == plan.after[i - 1].key.row) {
                why = "two keys of " + plan.track + " would land on row " + std::to_string(plan.after[i].key.row);
                return false;
            }
    std::vector<TrackText> tracks;
    std::string result;
    if (editInPlace(text, compiled, plans, result) && parse(result, tracks, why) && holdsPlans(tracks, plans)) {
        text = std::move(result);
        return true;
    }
    result = text;
    if (!rewriteKeys(result, compiled, plans, why))
        return false;
    if (!parse(result, tracks, why))
        return false;
    if (!holdsPlans(tracks, plans)) {
        why = "the block's keys could not be written as planned";
        return false;
    }
    text = std::move(result);
    return true;
}

// Plans that keep every key of `tracks` where it is, to be changed.
bool startPlans(const std::string& text, const std::vector<std::string>& names, std::vector<TrackText>& compiled,
                std::vector<TrackPlan>& plans, std::string& why)
{
    if (!checkTracks(names, why) || !parse(text, compiled, why))
        return false;
    plans.clear();
    for (const std::string& name : names) {
        TrackPlan plan = {name, compiledIndex(compiled, name), {}};
        const std::vector<TrackKey>& keys = keysOf(compiled, plan.compiled);
        for (size_t i = 0; i < keys.size(); ++i)
            plan.after.push_back({keys[i], int(i), {}, 0});
        plans.push_back(std::move(plan));
    }
    return true;
}

bool inRows(int32_t row, int64_t first, int64_t last)
{
    return row >= first && row <= last;
}

void dropRows(TrackPlan& plan, int64_t first, int64_t last)
{
    plan.after.erase(std::remove_if(plan.after.begin(), plan.after.end(),
                                    [&](const PlannedKey& k) { return inRows(k.key.row, first, last); }),
                     plan.after.end());
}

// A value moved by an offset, kept to a millionth as the preview's value
// keys keep it, so that it is written as the author would write it
// (0.6 - 0.845684 is -0.245684, not -0.24568397); no offset, no change.
float offsetValue(float value, float offset)
{
    if (offset == 0.0f)
        return value;
    return float(std::round((double(value) + double(offset)) * 1e6) / 1e6);
}

bool fitsRow(int64_t row, std::string& why)
{
    if (row >= 0 && row <= INT32_MAX)
        return true;
    why = row < 0 ? "the keys would move before row 0" : "the keys would move past the last row";
    return false;
}

const ValueSteps* stepsOf(const std::string& name)
{
    int index = showTrackIndex(name);
    return index < 0 ? nullptr : &SHOW_TRACKS[index].steps;
}

} // namespace

bool copyBlock(const std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
               KeyBlock& block, std::string& why)
{
    std::vector<TrackText> compiled;
    if (!checkTracks(tracks, why) || !checkRows(first, last, why) || !parse(text, compiled, why))
        return false;
    std::vector<int> lines;
    for (const std::string& name : tracks) {
        int index = compiledIndex(compiled, name);
        const std::vector<TrackKey>& keys = keysOf(compiled, index);
        for (size_t i = 0; i < keys.size(); ++i)
            if (inRows(keys[i].row, first, last) && compiled[size_t(index)].places[i].source == KeySource::Plain)
                lines.push_back(compiled[size_t(index)].places[i].line);
    }
    lines = risingDistinct(lines);
    std::vector<LineSpan> spans = lineSpans(text, lines);
    KeyBlock copied;
    copied.rows = int32_t(int64_t(last) - first + 1);
    for (const std::string& name : tracks) {
        BlockTrack track = {name, {}};
        int index = compiledIndex(compiled, name);
        const std::vector<TrackKey>& keys = keysOf(compiled, index);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!inRows(keys[i].row, first, last))
                continue;
            BlockKey key = {int32_t(int64_t(keys[i].row) - first), keys[i].value, keys[i].shape, {}, 0};
            const KeyPlace& place = compiled[size_t(index)].places[i];
            if (place.source == KeySource::Plain)
                commentOf(text, spans[spanIndex(lines, place.line)], key.comment, key.commentColumn);
            track.keys.push_back(std::move(key));
        }
        copied.tracks.push_back(std::move(track));
    }
    block = std::move(copied);
    return true;
}

bool deleteBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
                 std::string& why)
{
    std::vector<TrackText> compiled;
    std::vector<TrackPlan> plans;
    if (!checkRows(first, last, why) || !startPlans(text, tracks, compiled, plans, why))
        return false;
    for (TrackPlan& plan : plans)
        dropRows(plan, first, last);
    return applyPlans(text, compiled, plans, why);
}

bool sameKindOfValue(const std::string& from, const std::string& into)
{
    const ValueSteps* a = stepsOf(from);
    const ValueSteps* b = stepsOf(into);
    ValueKind kindA = a ? a->kind : ValueKind::Continuous;
    ValueKind kindB = b ? b->kind : ValueKind::Continuous;
    if (kindA != kindB)
        return false;
    return kindA == ValueKind::Continuous || (a->minimum == b->minimum && a->maximum == b->maximum && a->bits == b->bits);
}

bool pasteBlock(std::string& text, const KeyBlock& block, const std::vector<std::string>& into, int32_t at,
                std::string& why)
{
    if (block.rows < 1 || block.tracks.empty()) {
        why = "nothing copied to paste";
        return false;
    }
    if (into.size() != block.tracks.size()) {
        why = "the block has " + std::to_string(block.tracks.size()) + " tracks and " + std::to_string(into.size()) +
              " are given to paste them into";
        return false;
    }
    for (size_t t = 0; t < into.size(); ++t)
        if (!sameKindOfValue(block.tracks[t].track, into[t])) {
            why = block.tracks[t].track + " holds another kind of value than " + into[t] + "; paste it into a track like it";
            return false;
        }
    int64_t last = int64_t(at) + block.rows - 1;
    if (!fitsRow(at, why) || !fitsRow(last, why))
        return false;
    std::vector<TrackText> compiled;
    std::vector<TrackPlan> plans;
    if (!startPlans(text, into, compiled, plans, why))
        return false;
    for (size_t t = 0; t < plans.size(); ++t) {
        dropRows(plans[t], at, last);
        for (const BlockKey& key : block.tracks[t].keys)
            plans[t].after.push_back(
                {{int32_t(int64_t(at) + key.row), key.value, key.shape}, -1, key.comment, key.commentColumn});
    }
    return applyPlans(text, compiled, plans, why);
}

bool shiftRows(std::string& text, const std::vector<std::string>& tracks, int32_t from, int32_t rows,
               std::string& why)
{
    std::vector<TrackText> compiled;
    std::vector<TrackPlan> plans;
    if (!startPlans(text, tracks, compiled, plans, why))
        return false;
    if (rows == 0)
        return true;
    for (TrackPlan& plan : plans) {
        if (rows < 0)
            dropRows(plan, from, int64_t(from) - rows - 1);
        for (PlannedKey& planned : plan.after) {
            if (planned.key.row < from)
                continue;
            int64_t moved = int64_t(planned.key.row) + rows;
            if (!fitsRow(moved, why))
                return false;
            planned.key.row = int32_t(moved);
        }
    }
    return applyPlans(text, compiled, plans, why);
}

bool moveBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last, int32_t by,
               std::string& why)
{
    std::vector<TrackText> compiled;
    std::vector<TrackPlan> plans;
    if (!checkRows(first, last, why) || !startPlans(text, tracks, compiled, plans, why))
        return false;
    if (!fitsRow(int64_t(first) + by, why) || !fitsRow(int64_t(last) + by, why))
        return false;
    for (TrackPlan& plan : plans) {
        std::vector<PlannedKey> block;
        for (const PlannedKey& planned : plan.after)
            if (inRows(planned.key.row, first, last))
                block.push_back(planned);
        dropRows(plan, first, last);
        dropRows(plan, int64_t(first) + by, int64_t(last) + by);
        for (PlannedKey& planned : block) {
            planned.key.row += by;
            plan.after.push_back(std::move(planned));
        }
    }
    return applyPlans(text, compiled, plans, why);
}

bool stretchBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
                  int32_t rows, std::string& why)
{
    std::vector<TrackText> compiled;
    std::vector<TrackPlan> plans;
    if (!checkRows(first, last, why) || !startPlans(text, tracks, compiled, plans, why))
        return false;
    if (rows < 1) {
        why = "a block is stretched over one row or more";
        return false;
    }
    int64_t length = int64_t(last) - first + 1;
    int64_t newLast = int64_t(first) + rows - 1;
    if (!fitsRow(newLast, why))
        return false;
    for (TrackPlan& plan : plans) {
        std::vector<PlannedKey> block;
        for (const PlannedKey& planned : plan.after)
            if (inRows(planned.key.row, first, last))
                block.push_back(planned);
        dropRows(plan, first, std::max<int64_t>(last, newLast));
        int32_t previous = 0;
        for (size_t i = 0; i < block.size(); ++i) {
            PlannedKey& planned = block[i];
            int64_t k = int64_t(planned.key.row) - first;
            // Floored, so that the last row of the block stays inside the
            // new span.
            int32_t row = int32_t(first + k * rows / length);
            if (i > 0 && row == previous) {
                why = "rows " + std::to_string(block[i - 1].key.row) + " and " + std::to_string(planned.key.row) +
                      " of " + plan.track + " would land on one row; shrink the block less";
                return false;
            }
            previous = row;
            planned.key.row = row;
            plan.after.push_back(std::move(planned));
        }
    }
    return applyPlans(text, compiled, plans, why);
}

bool offsetBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
                 const std::vector<float>& offsets, std::string& why)
{
    if (offsets.size() != tracks.size()) {
        why = "an offset for each track of the block";
        return false;
    }
    std::vector<TrackText> compiled;
    std::vector<TrackPlan> plans;
    if (!checkRows(first, last, why) || !startPlans(text, tracks, compiled, plans, why))
        return false;
    for (size_t t = 0; t < plans.size(); ++t)
        for (PlannedKey& planned : plans[t].after)
            if (inRows(planned.key.row, first, last)) {
                planned.key.value = offsetValue(planned.key.value, offsets[t]);
                if (!std::isfinite(planned.key.value)) {
                    why = "the offset takes " + plans[t].track + " beyond the float range";
                    return false;
                }
            }
    return applyPlans(text, compiled, plans, why);
}

namespace {

// Whether `track` jumps at its key `index`: the key before it holds
// another value until it.
bool jumpsAt(const std::vector<TrackKey>& keys, size_t index)
{
    return index > 0 && keys[index - 1].shape == Hold && keys[index - 1].value != keys[index].value;
}

bool findShot(const std::vector<TrackText>& compiled, int32_t row, ShotRows& shot)
{
    std::map<int32_t, int> jumps; // row → camera tracks that jump there
    int64_t lowest = 0;
    bool keyed = false;
    for (TrackId id : CAMERA_TRACKS) {
        const std::vector<TrackKey>& keys = keysOf(compiled, compiledIndex(compiled, trackName(id)));
        for (size_t i = 0; i < keys.size(); ++i)
            if (jumpsAt(keys, i))
                ++jumps[keys[i].row];
        if (!keys.empty()) {
            lowest = keyed ? std::min<int64_t>(lowest, keys[0].row) : keys[0].row;
            keyed = true;
        }
    }
    if (!keyed)
        return false;
    shot = {int32_t(std::min<int64_t>(lowest, 0)), -1};
    for (const auto& [cut, tracks] : jumps) {
        if (tracks < 2)
            continue;
        if (cut <= row)
            shot.first = cut;
        else {
            shot.last = cut - 1;
            break;
        }
    }
    return true;
}

} // namespace

bool shotAt(const std::string& text, int32_t row, ShotRows& shot, std::string& why)
{
    std::vector<TrackText> compiled;
    if (!parse(text, compiled, why))
        return false;
    if (!findShot(compiled, row, shot)) {
        why = "the text keys no camera track";
        return false;
    }
    return true;
}

bool moveShot(std::string& text, int32_t row, const float change[6], std::string& why)
{
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i)
        if (change[i] != 0.0f)
            names.push_back(trackName(CAMERA_TRACKS[i]));
    std::vector<TrackText> compiled;
    if (!parse(text, compiled, why))
        return false;
    ShotRows shot = {};
    if (!findShot(compiled, row, shot)) {
        why = "the text keys no camera track";
        return false;
    }
    if (names.empty())
        return true;
    std::vector<TrackPlan> plans;
    if (!startPlans(text, names, compiled, plans, why))
        return false;
    int64_t last = shot.last < 0 ? int64_t(INT32_MAX) : shot.last;
    for (TrackPlan& plan : plans) {
        float delta = change[showTrackIndex(plan.track) - int(CAMERA_TRACKS[0])];
        int index = plan.compiled;
        if (index >= 0)
            for (size_t i = 0; i < compiled[size_t(index)].keys.size(); ++i)
                if (inRows(compiled[size_t(index)].keys[i].row, shot.first, last) &&
                    compiled[size_t(index)].places[i].source == KeySource::Camera) {
                    why = "row " + std::to_string(compiled[size_t(index)].keys[i].row) + " of " + plan.track +
                          " comes from the [camera] line on line " +
                          std::to_string(compiled[size_t(index)].places[i].line) +
                          "; fly and store that shot's lines one by one";
                    return false;
                }
        const std::vector<TrackKey>& keys = keysOf(compiled, index);
        Track track;
        track.name = plan.track;
        replaceTrackKeys(&track, keys.data(), int32_t(keys.size()));
        // The keys that hold the track to the shot where a segment crosses
        // its first row, its last, or the next cut.
        auto keyAt = [&](int64_t r) {
            return std::find_if(keys.begin(), keys.end(), [&](const TrackKey& k) { return k.row == r; }) != keys.end();
        };
        auto shapeAt = [&](int64_t r) {
            int32_t shape = Hold;
            for (const TrackKey& k : keys)
                if (k.row <= r)
                    shape = k.shape;
            return shape;
        };
        bool before = !keys.empty() && keys.front().row < shot.first;
        bool after = !keys.empty() && keys.back().row > last;
        std::vector<PlannedKey> added;
        if (before && !keyAt(shot.first))
            added.push_back({{shot.first, trackValue(&track, shot.first), shapeAt(shot.first)}, -1, {}, 0});
        if (after) {
            // A segment that holds keeps the shot's value to the cut by itself.
            if (!keyAt(last) && shapeAt(last) != Hold)
                added.push_back({{int32_t(last), trackValue(&track, Row(last)), Hold}, -1, {}, 0});
            if (!keyAt(last + 1))
                added.push_back({{int32_t(last + 1), trackValue(&track, Row(last + 1)), shapeAt(last + 1)}, -1, {}, 0});
        }
        for (PlannedKey& planned : added)
            plan.after.push_back(std::move(planned));
        for (PlannedKey& planned : plan.after)
            if (inRows(planned.key.row, shot.first, last)) {
                planned.key.value = offsetValue(planned.key.value, delta);
                if (!std::isfinite(planned.key.value)) {
                    why = "the change takes " + plan.track + " beyond the float range";
                    return false;
                }
            }
    }
    return applyPlans(text, compiled, plans, why);
}
