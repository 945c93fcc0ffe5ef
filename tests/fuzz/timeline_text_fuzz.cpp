// Arbitrary text through the timeline's parser and the writer: nothing
// crashes, and a key set where the text had none and deleted again gives
// the text back byte for byte.
#include "timeline_edit.h"
#include "track_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TrackText> tracks;
    std::string error;
    if (!parseTrackText(text, "fuzz", tracks, error))
        return 0;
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
