// The preview's writes to one timeline file: reading it, the check against
// the file on disk, the write and the undo history.
#include "timeline_history.h"

#include "output_files.h"
#include "outside_file.h"

namespace {

// The same limit as the tools that read the text.
constexpr size_t MAX_TIMELINE_BYTES = size_t(64) << 20;

uint64_t hashBytes(const std::string& bytes)
{
    // FNV-1a, 64 bits.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool readText(const std::string& path, std::string& text, std::string& why)
{
    std::vector<unsigned char> bytes;
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(path.c_str(), MAX_TIMELINE_BYTES, &bytes, &problem)) {
        why = "cannot read \"" + path + "\": " + problem.reason;
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool writeText(TimelineHistory& history, const std::string& text, std::string& why)
{
    if (!timelineUnchanged(history, why))
        return false;
    if (!writeFileAtomically(history.path, std::vector<unsigned char>(text.begin(), text.end()), why))
        return false;
    history.text = text;
    history.mark = markOfText(text);
    return true;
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

bool openTimelineHistory(TimelineHistory& history, const std::string& path, std::string& why)
{
    TimelineHistory opened;
    opened.path = path;
    if (!readText(path, opened.text, why))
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
        why = "\"" + history.path + "\" changed on disk since the preview read it; not written";
        return false;
    }
    return true;
}

bool writeTimeline(TimelineHistory& history, const std::string& newText, std::string& why)
{
    if (newText == history.text)
        return timelineUnchanged(history, why);
    std::string before = history.text;
    if (!writeText(history, newText, why))
        return false;
    history.undos.push_back(std::move(before));
    if (history.undos.size() > TIMELINE_UNDO_STEPS)
        history.undos.erase(history.undos.begin());
    history.redos.clear();
    return true;
}

bool undoTimeline(TimelineHistory& history, std::string& why)
{
    if (history.undos.empty()) {
        why = "nothing to undo";
        return false;
    }
    std::string current = history.text;
    if (!writeText(history, history.undos.back(), why))
        return false;
    history.undos.pop_back();
    history.redos.push_back(std::move(current));
    return true;
}

bool redoTimeline(TimelineHistory& history, std::string& why)
{
    if (history.redos.empty()) {
        why = "nothing to redo";
        return false;
    }
    std::string current = history.text;
    if (!writeText(history, history.redos.back(), why))
        return false;
    history.redos.pop_back();
    history.undos.push_back(std::move(current));
    return true;
}

bool rereadTimeline(TimelineHistory& history, std::string& why)
{
    std::string text;
    if (!readText(history.path, text, why))
        return false;
    history.text = std::move(text);
    history.mark = markOfText(history.text);
    history.undos.clear();
    history.redos.clear();
    return true;
}
