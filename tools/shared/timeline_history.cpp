// The preview's writes to one timeline file: reading it, the check against
// the file on disk, the write and the undo history.
#include "timeline_history.h"

#include "output_files.h"
#include "outside_file.h"
#include "track_text.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// The same limit as the tools that read the text.
constexpr size_t MAX_TIMELINE_BYTES = size_t(64) << 20;

uint64_t hashBytes(const std::string& bytes)
{
    // Eight bytes a step (a text may be tens of megabytes): the state xored
    // with the word, multiplied by an odd constant, its high half folded
    // into the low. Each step is one-to-one, so texts of one size that
    // differ in one word never share a hash; the fold carries every bit of
    // a word into the following steps' low bits.
    constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;
    const char* data = bytes.data();
    size_t size = bytes.size();
    uint64_t hash = 14695981039346656037ull ^ size;
    auto step = [&hash](uint64_t word) {
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    };
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        step(word);
    }
    uint64_t last = 0;
    std::memcpy(&last, data + at, size - at);
    step(last);
    return hash;
}

bool readText(const std::string& path, std::string& text, std::string& why)
{
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(path.c_str(), MAX_TIMELINE_BYTES, &text, &problem)) {
        why = "cannot read \"" + path + "\": " + problem.reason;
        return false;
    }
    return true;
}

// A text the track compiler takes for the show: it compiles with the show's
// names and names a track. An empty file (an editor saving in place
// truncates first) compiles to nothing.
bool readCurrentText(const std::string& path, std::string& text, std::string& why)
{
    std::string read;
    if (!readText(path, read, why))
        return false;
    std::vector<TrackText> tracks;
    TrackTextOptions options;
    options.showNamesOnly = true;
    std::string error;
    if (!parseTrackText(read, path, tracks, error, nullptr, options)) {
        why = "\"" + path + "\" is not taken: " + error;
        return false;
    }
    if (tracks.empty()) {
        why = "\"" + path + "\" is not taken: it names no tracks (empty, or being saved)";
        return false;
    }
    text = std::move(read);
    return true;
}

std::string changedOnDisk(const TimelineHistory& history)
{
    return "\"" + history.path + "\" changed on disk since the preview read it; not written";
}

// `text` becomes the history's text once written (moved, not copied: a
// timeline may be tens of megabytes).
bool writeText(TimelineHistory& history, std::string&& text, std::string& why)
{
    // A save kept from an earlier write is said first, and this write waits
    // for the author to look.
    if (!settleTimeline(history, Settle::Due, why))
        return false;
    std::string keptAs;
    DisplacedFile displaced;
    GuardedWrite result = writeFileIfUnchanged(history.path, text, history.text, keptAs, why, &displaced);
    switch (result) {
    case GuardedWrite::Written:
        if (!displaced.path.empty())
            history.displaced.push_back({displaced, history.mark, std::chrono::steady_clock::now()});
        history.mark = markOfText(text);
        history.text = std::move(text);
        ++history.writes;
        return true;
    case GuardedWrite::Changed:
        // Said as before, or why it cannot be read.
        if (!timelineUnchanged(history, why))
            return false;
        why = changedOnDisk(history);
        return false;
    case GuardedWrite::SaveKept:
    case GuardedWrite::Failed:
        break;
    }
    return false;
}

void pushStep(std::vector<TextChange>& steps, TextChange change)
{
    steps.push_back(std::move(change));
    if (steps.size() > TIMELINE_UNDO_STEPS)
        steps.erase(steps.begin());
}

} // namespace

FileMark markOfText(const std::string& text)
{
    FileMark mark;
    mark.exists = true;
    mark.size = text.size();
    mark.hash = hashBytes(text);
    return mark;
}

TextChange changeBetween(const std::string& before, const std::string& after)
{
    // The common beginning and end found a block at a time with memcmp, then
    // byte by byte within the block that differs.
    constexpr size_t BLOCK = 4096;
    size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head + BLOCK <= shorter && std::memcmp(before.data() + head, after.data() + head, BLOCK) == 0)
        head += BLOCK;
    while (head < shorter && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail + BLOCK <= shorter - head &&
           std::memcmp(before.data() + before.size() - tail - BLOCK, after.data() + after.size() - tail - BLOCK,
                       BLOCK) == 0)
        tail += BLOCK;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    TextChange change;
    change.at = head;
    change.removed = before.substr(head, before.size() - head - tail);
    change.inserted = after.substr(head, after.size() - head - tail);
    return change;
}

std::string applyChange(const std::string& text, const TextChange& change)
{
    std::string out;
    out.reserve(text.size() - change.removed.size() + change.inserted.size());
    out.append(text, 0, change.at);
    out += change.inserted;
    out.append(text, change.at + change.removed.size(), std::string::npos);
    return out;
}

TextChange reversed(const TextChange& change)
{
    return TextChange{change.at, change.inserted, change.removed};
}

bool settleTimeline(TimelineHistory& history, Settle which, std::string& why)
{
    auto settleTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(TIMELINE_SETTLE_SECONDS));
    if (which == Settle::AllWhenDue && !history.displaced.empty())
        std::this_thread::sleep_until(history.displaced.back().at + settleTime);
    auto now = std::chrono::steady_clock::now();
    bool allRemoved = true;
    std::vector<DisplacedTimeline> waiting;
    for (DisplacedTimeline& displaced : history.displaced) {
        if (which == Settle::Due && now < displaced.at + settleTime) {
            waiting.push_back(std::move(displaced));
            continue;
        }
        std::string text, ignored;
        FileMark mark;
        if (readText(displaced.file.path, text, ignored))
            mark = markOfText(text);
        if (mark.exists && mark.size == displaced.mark.size && mark.hash == displaced.mark.hash) {
            removeDisplacedFile(displaced.file);
            continue;
        }
        std::string keptAs;
        keepDisplacedFile(displaced.file, keptAs, why);
        allRemoved = false;
    }
    history.displaced = std::move(waiting);
    return allRemoved;
}

bool openTimelineHistory(TimelineHistory& history, const std::string& path, std::string& why)
{
    TimelineHistory opened;
    opened.path = path;
    if (!readCurrentText(path, opened.text, why))
        return false;
    opened.mark = markOfText(opened.text);
    history = std::move(opened);
    return true;
}

bool timelineUnchanged(const TimelineHistory& history, std::string& why)
{
    std::string onDisk;
    if (!readText(history.path, onDisk, why))
        return false;
    FileMark mark = markOfText(onDisk);
    if (mark.size != history.mark.size || mark.hash != history.mark.hash || onDisk != history.text) {
        why = changedOnDisk(history);
        return false;
    }
    return true;
}

bool writeTimeline(TimelineHistory& history, std::string newText, std::string& why)
{
    if (newText == history.text)
        return timelineUnchanged(history, why);
    TextChange change = changeBetween(history.text, newText);
    if (!writeText(history, std::move(newText), why))
        return false;
    pushStep(history.undos, std::move(change));
    history.redos.clear();
    return true;
}

bool undoTimeline(TimelineHistory& history, std::string& why)
{
    if (history.undos.empty()) {
        why = "nothing to undo";
        return false;
    }
    const TextChange& step = history.undos.back();
    if (!writeText(history, applyChange(history.text, reversed(step)), why))
        return false;
    history.redos.push_back(std::move(history.undos.back()));
    history.undos.pop_back();
    return true;
}

bool redoTimeline(TimelineHistory& history, std::string& why)
{
    if (history.redos.empty()) {
        why = "nothing to redo";
        return false;
    }
    const TextChange& step = history.redos.back();
    if (!writeText(history, applyChange(history.text, step), why))
        return false;
    history.undos.push_back(std::move(history.redos.back()));
    history.redos.pop_back();
    return true;
}

bool rereadTimeline(TimelineHistory& history, std::string& why)
{
    std::string text;
    if (!readCurrentText(history.path, text, why))
        return false;
    history.text = std::move(text);
    history.mark = markOfText(history.text);
    history.undos.clear();
    history.redos.clear();
    return true;
}
