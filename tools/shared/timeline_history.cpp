// The preview's writes to one timeline file: reading it, the check against
// the file on disk, the write and the undo history.
#include "timeline_history.h"

#include "output_files.h"
#include "outside_file.h"
#include "track_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// The same limit as the tools that read the text.
constexpr size_t MAX_TIMELINE_BYTES = size_t(64) << 20;

// Eight bytes a step (a text may be tens of megabytes): the state xored
// with the word, multiplied by an odd constant, its high half folded into
// the low. Each step is one-to-one, so texts of one size that differ in one
// word never share a hash; the fold carries every bit of a word into the
// following steps' low bits. Fed in pieces (a file read a piece at a time)
// it gives the hash of the whole.
struct TextHash {
    uint64_t hash;
    unsigned char partial[8];
    size_t partialSize = 0;
};

constexpr uint64_t HASH_MULTIPLIER = 0x9E3779B97F4A7C15ull;

void hashStep(uint64_t& hash, uint64_t word)
{
    hash = (hash ^ word) * HASH_MULTIPLIER;
    hash ^= hash >> 29;
}

TextHash startHash(uint64_t size)
{
    TextHash state;
    state.hash = 14695981039346656037ull ^ size;
    return state;
}

void feedHash(TextHash& state, const char* data, size_t size)
{
    size_t at = 0;
    if (state.partialSize > 0) {
        size_t take = std::min(size, sizeof state.partial - state.partialSize);
        std::memcpy(state.partial + state.partialSize, data, take);
        state.partialSize += take;
        at = take;
        if (state.partialSize < sizeof state.partial)
            return;
        uint64_t word;
        std::memcpy(&word, state.partial, 8);
        hashStep(state.hash, word);
        state.partialSize = 0;
    }
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        hashStep(state.hash, word);
    }
    std::memcpy(state.partial, data + at, size - at);
    state.partialSize = size - at;
}

uint64_t finishHash(TextHash& state)
{
    uint64_t last = 0;
    std::memcpy(&last, state.partial, state.partialSize);
    hashStep(state.hash, last);
    return state.hash;
}

uint64_t hashBytes(const std::string& bytes)
{
    TextHash state = startHash(bytes.size());
    feedHash(state, bytes.data(), bytes.size());
    return finishHash(state);
}

// The pieces a file is read in.
constexpr size_t FILE_PIECE = size_t(1) << 20;

// A text the track compiler takes for the show: it compiles with the show's
// names and names a track. An empty file (an editor saving in place
// truncates first) compiles to nothing.
bool readCurrentText(const std::string& path, std::string& text, std::string& why)
{
    std::string read;
    OutsideFileProblem problem;
    // Room for edits made in the text itself.
    if (!readWholeOutsideFile(path.c_str(), MAX_TIMELINE_BYTES, &read, &problem, TIMELINE_EDIT_ROOM)) {
        why = "cannot read \"" + path + "\": " + problem.reason;
        return false;
    }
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

// The file replaced by `bytes` when it holds `expected` (pieces, see
// writeFileIfUnchanged); a displaced file is kept for a later look. Nothing
// of the history's text or mark changes here.
GuardedWrite writeGuarded(TimelineHistory& history, const std::string& bytes, const std::vector<ByteSpan>& expected,
                          std::string& why)
{
    // A save kept from an earlier write is said first, and this write waits
    // for the author to look.
    if (!settleTimeline(history, Settle::Due, why))
        return GuardedWrite::SaveKept;
    std::string keptAs;
    DisplacedFile displaced;
    GuardedWrite result = writeFileIfUnchanged(history.path, bytes, expected, keptAs, why, &displaced);
    if (result == GuardedWrite::Written && !displaced.path.empty())
        history.displaced.push_back({displaced, history.mark, std::chrono::steady_clock::now()});
    return result;
}

// Why a write found the file changed: as timelineUnchanged says it, or why
// the file cannot be read.
void sayChanged(const TimelineHistory& history, std::string& why)
{
    if (timelineUnchanged(history, why))
        why = changedOnDisk(history);
}

// `text` becomes the history's text once written (moved, not copied: a
// timeline may be tens of megabytes).
bool writeText(TimelineHistory& history, std::string&& text, std::string& why)
{
    GuardedWrite result = writeGuarded(history, text, {ByteSpan{history.text.data(), history.text.size()}}, why);
    if (result == GuardedWrite::Changed)
        sayChanged(history, why);
    if (result != GuardedWrite::Written)
        return false;
    history.mark = markOfText(text);
    history.text = std::move(text);
    ++history.writes;
    return true;
}

// The history's text, already changed by `change` in place, written; the
// text before it is the same text with the change undone, named in pieces.
// On a refusal the change is undone in place.
bool writeChangedText(TimelineHistory& history, const TextChange& change, std::string& why)
{
    const std::string& text = history.text;
    size_t after = change.at + change.inserted.size();
    std::vector<ByteSpan> before = {{text.data(), change.at},
                                    {change.removed.data(), change.removed.size()},
                                    {text.data() + after, text.size() - after}};
    GuardedWrite result = writeGuarded(history, text, before, why);
    if (result != GuardedWrite::Written) {
        changeInPlace(history.text, reversed(change));
        if (result == GuardedWrite::Changed)
            sayChanged(history, why);
        return false;
    }
    history.mark = markOfText(history.text);
    ++history.writes;
    return true;
}

// Room in the history's text for a change of `growth` bytes more, made once
// (a text taken whole from a caller has none).
void makeRoom(std::string& text, size_t growth)
{
    if (text.capacity() - text.size() < growth)
        text.reserve(text.size() + growth + TIMELINE_EDIT_ROOM);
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

FileMark markOfFile(const std::string& path)
{
    FileMark mark;
    OutsideFile file;
    OutsideFileProblem problem;
    if (!openOutsideFile(path.c_str(), &file, &problem))
        return mark;
    TextHash state = startHash(file.size);
    std::vector<char> piece(FILE_PIECE);
    uint64_t done = 0;
    while (done < file.size) {
        size_t want = size_t(std::min<uint64_t>(piece.size(), file.size - done));
        if (readOutsideFile(&file, piece.data(), want) != want)
            break;
        feedHash(state, piece.data(), want);
        done += want;
    }
    closeOutsideFile(&file);
    if (done != file.size)
        return mark;
    mark.exists = true;
    mark.size = file.size;
    mark.hash = finishHash(state);
    return mark;
}

bool changeFromFile(const std::string& path, uint64_t expectedSize, const std::string& text, TextChange& change,
                    FileMark& fileMark)
{
    OutsideFile file;
    OutsideFileProblem problem;
    if (!openOutsideFile(path.c_str(), &file, &problem))
        return false;
    if (file.size != expectedSize) {
        closeOutsideFile(&file);
        return false;
    }
    // One pass over the file F against the text T: the common beginning
    // ends at the first byte that differs at the same offset (`head`); the
    // common end is found by comparing F's byte p with T's byte p + delta
    // and keeping the last p that differs. What F had from `head` on is kept
    // as it goes, the last differing byte included: the bytes between two
    // that differ are T's own, so nothing of F needs keeping beyond the
    // change itself.
    const size_t f = size_t(file.size);
    const size_t t = text.size();
    const size_t shorter = std::min(f, t);
    const long long delta = (long long)t - (long long)f;
    size_t head = SIZE_MAX;
    long long lastDiffering = -1; // the last p whose end-aligned byte differs
    size_t keptUpTo = 0;          // F's bytes [head, keptUpTo) are in `removed`
    std::string removed;
    TextHash state = startHash(file.size);
    std::vector<char> piece(FILE_PIECE);
    size_t at = 0;
    bool read = true;
    while (at < f) {
        size_t want = std::min(piece.size(), f - at);
        if (readOutsideFile(&file, piece.data(), want) != want) {
            read = false;
            break;
        }
        feedHash(state, piece.data(), want);
        // Most pieces hold nothing that differs: said by two memcmp.
        bool sameStart = head != SIZE_MAX ||
                         (at + want <= shorter && std::memcmp(piece.data(), text.data() + at, want) == 0);
        bool sameEnd = (long long)at + delta >= 0 &&
                       std::memcmp(piece.data(), text.data() + size_t((long long)at + delta), want) == 0;
        for (size_t i = 0; !(sameStart && sameEnd) && i < want; ++i) {
            size_t p = at + i;
            if (head == SIZE_MAX && (p >= shorter || piece[i] != text[p])) {
                head = std::min(p, shorter);
                keptUpTo = head;
            }
            long long q = (long long)p + delta;
            if (q >= 0 && piece[i] == text[size_t(q)])
                continue;
            lastDiffering = (long long)p;
            if (head != SIZE_MAX && p >= head) {
                // The run since the last differing byte equals T's bytes.
                if (p > keptUpTo)
                    removed.append(text, size_t((long long)keptUpTo + delta), p - keptUpTo);
                removed.push_back(piece[i]);
                keptUpTo = p + 1;
            }
        }
        at += want;
    }
    closeOutsideFile(&file);
    if (!read)
        return false;
    if (head == SIZE_MAX)
        head = shorter;
    if (keptUpTo < head)
        keptUpTo = head;
    size_t commonEnd = size_t((long long)f - 1 - lastDiffering);
    size_t tail = std::min(commonEnd, shorter - head);
    // The rest of what was replaced, up to the common end, is T's too.
    if (f - tail > keptUpTo)
        removed.append(text, size_t((long long)keptUpTo + delta), f - tail - keptUpTo);
    change.at = head;
    change.removed = std::move(removed);
    change.inserted = text.substr(head, t - tail - head);
    fileMark.exists = true;
    fileMark.size = file.size;
    fileMark.hash = finishHash(state);
    return true;
}

void changeInPlace(std::string& text, const TextChange& change)
{
    text.replace(change.at, change.removed.size(), change.inserted);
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
        FileMark mark = markOfFile(displaced.file.path);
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
    // Compared a piece at a time: no copy of the file. A history whose text
    // is not known to be the file's (an edit met a save) matches nothing.
    if (history.mark.exists && outsideFileHolds(history.path.c_str(), history.text))
        return true;
    OutsideFile file;
    OutsideFileProblem problem;
    if (!openOutsideFile(history.path.c_str(), &file, &problem)) {
        why = "cannot read \"" + history.path + "\": " + problem.reason;
        return false;
    }
    closeOutsideFile(&file);
    why = changedOnDisk(history);
    return false;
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

bool editTimeline(TimelineHistory& history, const std::function<bool(std::string&, std::string&)>& edit,
                  const std::function<bool(const std::string&, std::string&)>& check, std::string& why)
{
    if (!history.mark.exists) {
        sayChanged(history, why);
        return false;
    }
    makeRoom(history.text, TIMELINE_EDIT_ROOM / 2);
    std::string refusal;
    bool edited = edit(history.text, refusal);
    // Found even for a refused edit: one made of several steps may refuse
    // after the first changed the text.
    TextChange change;
    FileMark onDisk;
    if (!changeFromFile(history.path, history.mark.size, history.text, change, onDisk) ||
        onDisk.hash != history.mark.hash) {
        // The file is not the text the edit was made in (an editor saved
        // it): what the edit replaced is not known, so the history holds no
        // text until rereadTimeline takes the save.
        history.text.clear();
        history.text.shrink_to_fit();
        history.mark = FileMark{};
        history.undos.clear();
        history.redos.clear();
        if (edited)
            sayChanged(history, why);
        else
            why = refusal;
        return false;
    }
    bool changed = !change.removed.empty() || !change.inserted.empty();
    if (!edited || !check(history.text, why)) {
        if (!edited)
            why = refusal;
        if (changed)
            changeInPlace(history.text, reversed(change));
        return false;
    }
    if (!changed)
        return true;
    if (!writeChangedText(history, change, why))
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
    // Made in the text itself; the text before is named in pieces.
    TextChange step = reversed(history.undos.back());
    makeRoom(history.text, step.inserted.size());
    changeInPlace(history.text, step);
    if (!writeChangedText(history, step, why))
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
    TextChange step = history.redos.back();
    makeRoom(history.text, step.inserted.size());
    changeInPlace(history.text, step);
    if (!writeChangedText(history, step, why))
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
