// The floor of the show's start-up, for the start-up benchmark
// (startup_bench.py): the same full-screen window and context as the show
// (the shell's runDisplay), every image the show loads uploaded from pixels
// already decoded (embedded in this program, no mipmaps), then the show's
// frame at row 0 presented: the picture the show presents first, each track
// held at its value at row 0 (embedded beside the pixels). Nothing else is
// opened: no font, no music, no track file.
#include "asset_set.h"
#include "display.h"
#include "show.h"
#include "texture_upload.h"
#include "track_table.h"
#include "tracks.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

extern "C" const unsigned char decoded_set[];

namespace {

Track heldTracks[SHOW_TRACK_COUNT];

// Each track a single key at row 0 with the value the show's track has there.
void holdTracks(const unsigned char* values)
{
    for (const TrackRow& row : SHOW_TRACKS) {
        TrackKey key = {0, 0.0f, Hold};
        std::memcpy(&key.value, values + sizeof(float) * size_t(row.id), sizeof(float));
        Track& track = heldTracks[int(row.id)];
        track.name = row.name;
        track.keys.reset(new TrackKey[1]{key});
        track.keyCount = 1;
        showTracks[row.id] = &track;
    }
}

void uploadDecodedSet()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const unsigned char* at = decoded_set;
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_TEXT_PAGE; ++id) {
        uint32_t size[2];
        std::memcpy(size, at, sizeof size);
        at += sizeof size;
        if (size[0] == 0)
            continue;
        TextureWrap wrap = id <= LAST_EMBEDDED_TEXTURE ? TextureWrap::ClampToBorder : TextureWrap::Repeat;
        uploadTexture(id, int(size[0]), int(size[1]), at, wrap);
        at += size_t(size[0]) * size[1] * 4;
    }
    holdTracks(at);
}

void drawFirstFrame()
{
    drawFrame(0);
    presentFrame();
}

} // namespace

int main()
{
    runDisplay(uploadDecodedSet, drawFirstFrame);
}
