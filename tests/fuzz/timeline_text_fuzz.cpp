// Arbitrary text through the timeline's parser and the writer: nothing
// crashes, a key set where the text had none and deleted again gives the
// text back byte for byte, and a shorthand broken into plain keys (a
// repeat, a page turn's slide, a shot) compiles to the same tracks, or is
// refused with the text as it was.
#include "timeline_edit.h"
#include "track_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

bool sameTracks(const std::vector<TrackText>& a, const std::string& text)
{
    std::vector<TrackText> b;
    std::string why;
    if (!parseTrackText(text, "fuzz", b, why))
        return false;
    for (const TrackText& track : a) {
        const std::vector<TrackKey>* keys = findTrackKeys(b, track.name);
        size_t count = keys ? keys->size() : 0;
        if (count != track.keys.size() ||
            (count > 0 && std::memcmp(keys->data(), track.keys.data(), count * sizeof(TrackKey)) != 0))
            return false;
    }
    for (const TrackText& track : b) {
        if (!track.keys.empty() && !findTrackKeys(a, track.name))
            return false;
    }
    return true;
}

// The first key of each shorthand line the text has, broken. A repeat of
// two pattern lines places its keys from alternate lines, so "the line
// before" is not enough: each line is broken once, or a repeat of a million
// keys would be broken (and parsed again) a million times.
void breakShorthands(const std::string& text, const std::vector<TrackText>& tracks)
{
    for (const TrackText& track : tracks) {
        std::set<int> broken_lines;
        for (size_t k = 0; k < track.keys.size(); ++k) {
            KeySource source = track.places[k].source;
            if (source == KeySource::Plain || !broken_lines.insert(track.places[k].line).second)
                continue;
            std::string edited = text;
            std::string why;
            int row = track.keys[k].row;
            bool broken = source == KeySource::Repeat ? breakRepeat(edited, track.name, row, why)
                          : source == KeySource::Camera ? breakCameraLine(edited, row, why)
                          : track.name == "z" ? breakPageSlide(edited, row, why)
                                              : (edited = text, false);
            if (broken ? !sameTracks(tracks, edited) : edited != text)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TrackText> tracks;
    std::string error;
    if (!parseTrackText(text, "fuzz", tracks, error))
        return 0;
    breakShorthands(text, tracks);
    // A row and a track the text chooses: the sections it has, and one it has not.
    int row = int(size % 97) * 7 - 50;
    std::vector<std::string> names = {"fade"};
    for (const TrackText& track : tracks) {
        if (!track.name.empty())
            names.push_back(track.name);
    }
    for (const std::string& name : names) {
        std::vector<TimelineKey> before;
        std::string why;
        if (!timelineKeys(text, name, before, why))
            std::abort();
        bool keyed = false;
        for (const TimelineKey& key : before)
            keyed = keyed || key.row == row;
        std::string edited = text;
        if (!setKey(edited, name, row, 0.25f, Linear, why))
            continue;
        std::vector<TimelineKey> after;
        if (!timelineKeys(edited, name, after, why))
            std::abort();
        bool found = false;
        for (const TimelineKey& key : after)
            found = found || (key.row == row && key.value == 0.25f && key.shape == Linear);
        if (!found)
            std::abort();
        if (keyed)
            continue;
        // A new section comes with lines of its own; otherwise the one line
        // goes again. (A track that only shorthands key has no section.)
        bool hadSection = false;
        for (const TrackText& track : tracks) {
            if (track.name != name)
                continue;
            for (const KeyPlace& place : track.places)
                hadSection = hadSection || place.source == KeySource::Plain;
        }
        if (!deleteKey(edited, name, row, why))
            std::abort();
        if (hadSection && edited != text && !(text.empty() || text.back() != '\n'))
            std::abort();
    }
    return 0;
}
