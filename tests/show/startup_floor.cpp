// The floor of the show's start-up, for the start-up benchmark
// (startup_bench.py): the same full-screen window and context as the show
// (the shell's runDisplay), every image the show loads uploaded from pixels
// already decoded (embedded in this program, no mipmaps), then the show's
// frame at row 0 presented. Nothing else is opened: no font, no music, and
// no track file where it runs (every track is empty, the scene at rest).
#include "asset_set.h"
#include "display.h"
#include "show.h"
#include "texture_upload.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

extern "C" const unsigned char decoded_set[];

namespace {

void uploadDecodedSet()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    loadShowTracks();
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
