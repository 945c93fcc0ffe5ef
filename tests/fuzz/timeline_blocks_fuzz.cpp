// Arbitrary text through the block operations: nothing crashes, a result is
// always a text that compiles (the operations check it), and rows inserted
// and removed again, or a block copied and pasted where it was, give the
// keys back as they were.
#include "timeline_blocks.h"
#include "track_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<TrackText> compiled(const std::string& text)
{
    std::vector<TrackText> tracks;
    std::string why;
    if (!parseTrackText(text, "fuzz", tracks, why))
        std::abort(); // an operation gave a text that does not compile
    return tracks;
}

bool sameKeys(const std::vector<TrackText>& a, const std::vector<TrackText>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t t = 0; t < a.size(); ++t) {
        if (a[t].name != b[t].name || a[t].keys.size() != b[t].keys.size())
            return false;
        for (size_t k = 0; k < a[t].keys.size(); ++k)
            if (a[t].keys[k].row != b[t].keys[k].row || a[t].keys[k].value != b[t].keys[k].value ||
                a[t].keys[k].shape != b[t].keys[k].shape)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TrackText> tracks;
    std::string why;
    if (!parseTrackText(text, "fuzz", tracks, why))
        return 0;
    // Rows and tracks the text chooses: its sections, and one it has not.
    int32_t row = int32_t(size % 97) * 7 - 50;
    int32_t rows = int32_t(size % 13) + 1;
    std::vector<std::string> names = {"fade"};
    for (const TrackText& track : tracks)
        if (!track.name.empty())
            names.push_back(track.name);
    std::vector<std::string> block = {names.back()};

    std::string shifted = text;
    if (shiftRows(shifted, block, row, rows, why)) {
        compiled(shifted);
        if (shiftRows(shifted, block, row, -rows, why) && !sameKeys(compiled(shifted), tracks))
            std::abort();
    }
    KeyBlock copied;
    if (row >= 0 && copyBlock(text, block, row, row + rows * 8, copied, why)) {
        std::string pasted = text;
        if (pasteBlock(pasted, copied, block, row, why) && !sameKeys(compiled(pasted), tracks))
            std::abort();
    }
    std::string edited = text;
    if (moveBlock(edited, block, row, row + rows, rows * 3, why))
        compiled(edited);
    edited = text;
    if (stretchBlock(edited, block, row, row + rows * 4, rows * 2, why))
        compiled(edited);
    edited = text;
    if (offsetBlock(edited, block, row, row + rows * 4, {0.5f}, why))
        compiled(edited);
    edited = text;
    const float change[6] = {0.5f, 0.0f, -0.25f, 1.0f, 0.0f, 2.0f};
    if (moveShot(edited, row, change, why))
        compiled(edited);
    return 0;
}
