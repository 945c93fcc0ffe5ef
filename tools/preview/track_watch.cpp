#include "track_watch.h"

#include "outside_file.h"
#include "timeline_checks.h"
#include "track_text.h"

#include <cstring>

namespace {


std::vector<std::string> watchedPaths(const TrackWatch& watch)
{
    if (!watch.timeline.empty())
        return {watch.timeline};
    std::vector<std::string> paths;
    for (const Track* track : watch.tracks)
        paths.push_back(trackFilePath(watch.base.c_str(), track->name.c_str()));
    return paths;
}

std::vector<FileStamp> stampsOf(const std::vector<std::string>& paths)
{
    std::vector<FileStamp> stamps;
    for (const std::string& path : paths)
        stamps.push_back(stampOutsideFile(path.c_str()));
    return stamps;
}

bool sameStamps(const std::vector<FileStamp>& a, const std::vector<FileStamp>& b)
{
    return a == b;
}

uint64_t hashOf(const unsigned char* bytes, size_t size)
{
    // FNV-1a, 64 bits.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The hash of the timeline's bytes now; false when it cannot be read or is
// beyond the size compared.
bool timelineHash(const TrackWatch& watch, uint64_t& hash)
{
    std::vector<unsigned char> bytes;
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(watch.timeline.c_str(), WATCH_CONTENT_BYTES, &bytes, &problem))
        return false;
    hash = hashOf(bytes.data(), bytes.size());
    return true;
}


// The keys of each track, in the order of watch.tracks, from res/, read as
// the show reads them.
bool readTrackFiles(TrackWatch& watch, std::vector<std::vector<TrackKey>>& keys)
{
    for (const Track* track : watch.tracks) {
        std::string path = trackFilePath(watch.base.c_str(), track->name.c_str());
        std::vector<TrackKey>& out = keys.emplace_back();
        Track read;
        TrackFileReport report = {};
        if (readTrackFile(path.c_str(), &read, &report) != 0) {
            if (report.missing)
                continue;
            watch.error = path + ": cannot read the file (" + report.reason + ")";
            return false;
        }
        // A file shorter than its count says is what a copy caught half way
        // looks like; the show would read the keys present, the preview waits
        // for the rest.
        if (report.announced > 0 && int64_t(report.announced) > report.inFile) {
            watch.error = path + ": cut short (" + std::to_string(report.inFile) + " of " +
                          std::to_string(report.announced) + " keys announced)";
            return false;
        }
        out.assign(read.keys.get(), read.keys.get() + read.keyCount);
    }
    return true;
}

// The keys of each track, in the order of watch.tracks, from the timeline
// text `text`.
bool compileTimelineText(TrackWatch& watch, const std::string& text, std::vector<std::vector<TrackKey>>& keys,
                         std::string& notice)
{
    // Only a text the poll compares by content is hashed (timelineHash
    // reads no more than WATCH_CONTENT_BYTES).
    watch.contentHash = text.size() <= WATCH_CONTENT_BYTES
                            ? hashOf(reinterpret_cast<const unsigned char*>(text.data()), text.size())
                            : 0;
    std::vector<TrackText> parsed;
    // Only the show's names: a misspelt section is an error with its line;
    // so is every value the show cannot show, as in trackc's compile.
    if (!parseShowTimeline(text, watch.timeline, parsed, watch.problems)) {
        watch.error = firstProblem(watch.problems);
        return false;
    }
    if (parsed.empty()) {
        watch.error = watch.timeline + ": names no tracks (empty, or being saved); the tracks keep their keys";
        return false;
    }
    std::vector<bool> used(parsed.size(), false);
    for (const Track* track : watch.tracks) {
        std::vector<TrackKey>& out = keys.emplace_back();
        for (size_t i = 0; i < parsed.size(); ++i) {
            if (parsed[i].name == track->name) {
                out = parsed[i].keys;
                used[i] = true;
            }
        }
    }
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (used[i])
            continue;
        if (parsed[i].name.empty()) {
            watch.error = watch.timeline + ":1: keys before the first \"[name]\" line belong to no track";
            return false;
        }
        if (!notice.empty())
            notice += "; ";
        notice += watch.timeline + ": no track of the show is called \"" + parsed[i].name + "\"";
    }
    return true;
}

// The keys of each track, in the order of watch.tracks, from the timeline.
bool compileTimeline(TrackWatch& watch, std::vector<std::vector<TrackKey>>& keys, std::string& notice)
{
    // Opened without blocking, and only a regular file is read: a FIFO in
    // the timeline's place (or one that takes its place later) would
    // otherwise stop the preview in open.
    std::string text;
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(watch.timeline.c_str(), MAX_TRACK_TEXT_BYTES, &text, &problem)) {
        watch.error = watch.timeline + ": cannot read the file (" + problem.reason + ")";
        return false;
    }
    return compileTimelineText(watch, text, keys, notice);
}

// The read keys swapped into the records; the stamps taken `before` the
// read are kept unless the files changed while they were read.
bool swapIn(TrackWatch& watch, const std::vector<std::string>& paths, const std::vector<FileStamp>& before, bool read,
            const std::vector<std::vector<TrackKey>>& keys, const std::string& notice)
{
    // Written to while being read: the next poll reads it again.
    if (!sameStamps(before, stampsOf(paths)))
        watch.stamps.clear();
    if (!read)
        return false;
    for (size_t i = 0; i < watch.tracks.size(); ++i)
        replaceTrackKeys(watch.tracks[i], keys[i].data(), int32_t(keys[i].size()));
    watch.error.clear();
    watch.problems.clear();
    watch.notice = notice;
    watch.reloads++;
    return true;
}

} // namespace

TrackWatch startTrackWatch(std::vector<Track*> tracks, const std::string& base, const std::string& timeline)
{
    TrackWatch watch = {};
    watch.tracks = std::move(tracks);
    watch.base = base;
    watch.timeline = timeline;
    watch.lastPoll = -1e300;
    watch.contentUntil = -1e300;
    return watch;
}

bool reloadTracks(TrackWatch& watch)
{
    std::vector<std::string> paths = watchedPaths(watch);
    std::vector<FileStamp> before = stampsOf(paths);
    // Seen, whatever comes of it: a broken file is reported once, not at
    // every poll.
    watch.stamps = before;

    std::string notice;
    std::vector<std::vector<TrackKey>> keys;
    bool read = watch.timeline.empty() ? readTrackFiles(watch, keys) : compileTimeline(watch, keys, notice);
    return swapIn(watch, paths, before, read, keys, notice);
}

bool reloadTracksFromText(TrackWatch& watch, const std::string& text)
{
    if (watch.timeline.empty())
        return reloadTracks(watch);
    std::vector<std::string> paths = watchedPaths(watch);
    std::vector<FileStamp> before = stampsOf(paths);
    // Compared a piece at a time: the text is not read into a copy of its own.
    if (!outsideFileHolds(watch.timeline.c_str(), text))
        return reloadTracks(watch);
    watch.stamps = before;
    std::string notice;
    std::vector<std::vector<TrackKey>> keys;
    bool read = compileTimelineText(watch, text, keys, notice);
    return swapIn(watch, paths, before, read, keys, notice);
}

bool pollTrackWatch(TrackWatch& watch, double seconds)
{
    if (seconds < watch.lastPoll + WATCH_INTERVAL)
        return false;
    watch.lastPoll = seconds;
    // The first look counts as a change: the text was read a moment ago.
    if (watch.contentUntil < -1e299)
        watch.contentUntil = seconds + WATCH_CONTENT_SECONDS;
    if (sameStamps(watch.stamps, stampsOf(watchedPaths(watch)))) {
        // The same stamps within the grain of the file times: the content
        // tells.
        uint64_t hash = 0;
        if (watch.timeline.empty() || seconds > watch.contentUntil || !timelineHash(watch, hash) ||
            hash == watch.contentHash)
            return false;
    }
    watch.contentUntil = seconds + WATCH_CONTENT_SECONDS;
    return reloadTracks(watch);
}
