// Start-up: everything is loaded before the first frame, and the music
// starts last, so that row 0 of the tracks meets the first frames drawn.
#include "show.h"

#include "asset_set.h"
#include "bitmap_font.h"
#include "music.h"
#include "texture_loader.h"

#include <GL/gl.h>

#include <cstdio>

int32_t TexturesLoaded = 0;
ShowTracks showTracks = {};

namespace {

TrackSet* showTrackSet = nullptr;

constexpr int TEXT_PAGE_COUNT = LAST_TEXT_PAGE - FIRST_TEXT_PAGE + 1;
// Names reserved after the embedded images; only 12 are used, as pages.
constexpr int PAGE_NAMES_RESERVED = 15;

} // namespace

void loadShowTracks()
{
    if (!showTrackSet)
        showTrackSet = createTrackSet("sync");
    if (!showTrackSet)
        return;
    TrackSet* set = showTrackSet;
    // This order is the order the files are read in.
    showTracks.glasses = getTrack(set, "glasses");
    showTracks.scene = getTrack(set, "scene");
    showTracks.fade = getTrack(set, "fade");
    showTracks.camX = getTrack(set, "cam.x");
    showTracks.camY = getTrack(set, "cam.y");
    showTracks.camZ = getTrack(set, "cam.z");
    showTracks.camRx = getTrack(set, "cam.rx");
    showTracks.camRy = getTrack(set, "cam.ry");
    showTracks.camRz = getTrack(set, "cam.rz");
    showTracks.camS = getTrack(set, "cam.s");
    showTracks.rgbs = getTrack(set, "rgbs");
    showTracks.logoX = getTrack(set, "logo.x");
    showTracks.logoY = getTrack(set, "logo.y");
    showTracks.logoS = getTrack(set, "logo.s");
    showTracks.text = getTrack(set, "text");
    showTracks.left = getTrack(set, "left");
    showTracks.z = getTrack(set, "z");
}

namespace {

void setShowGlState()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Tracks, then the embedded images in id order, then the text pages.
void loadTracksAndTextures()
{
    loadShowTracks();

    // The fixed ids are bound, not the names handed out here.
    GLuint reserved[LAST_EMBEDDED_TEXTURE];
    glGenTextures(LAST_EMBEDDED_TEXTURE, reserved);
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        EmbeddedBlob blob = textureBlob(id);
        loadTextureFromMemory(id, blob.bytes, blob.length);
        TexturesLoaded++;
    }

    GLuint reservedPages[PAGE_NAMES_RESERVED];
    glGenTextures(PAGE_NAMES_RESERVED, reservedPages);
    for (int k = 1; k <= TEXT_PAGE_COUNT; ++k) {
        char path[32];
        std::snprintf(path, sizeof path, "res/textpage%d.png", k);
        loadTextureFromFile(FIRST_TEXT_PAGE - 1 + k, path);
    }
}

} // namespace

void startShow()
{
    setShowGlState();
    buildBitmapFont(fontBlob(), FONT_FACE_NAME);

    // Without the audio library there is no clock: the window stays black.
    if (!openMusic())
        return;

    loadTracksAndTextures();
    startMusic();
}

void startShowWithoutMusic()
{
    setShowGlState();
    buildBitmapFont(fontBlob(), FONT_FACE_NAME);
    loadTracksAndTextures();
}
