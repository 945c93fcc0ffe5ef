// Start-up: everything is loaded before the first frame, and the music
// starts last, so that row 0 of the tracks meets the first frames drawn.
#include "show.h"

#include "asset_set.h"
#include "bitmap_font.h"
#include "music.h"
#include "outside_file.h"
#include "show_files.h"
#include "audio_library.h"
#include "texture_loader.h"

#include <GL/gl.h>

#include <cstdio>
#include <iterator>
#include <string>

int32_t TexturesLoaded = 0;
ShowTracks showTracks = {};

namespace {

TrackSet* showTrackSet = nullptr;

// Stands in for every track when the set cannot be made: no keys, so 0 at
// every row, and the frame has a track to read.
Track noTrack;

static_assert(TEXT_PAGE_COUNT == LAST_TEXT_PAGE - FIRST_TEXT_PAGE + 1, "one texture id a page");
// Names reserved after the embedded images; only 12 are used, as pages.
constexpr int PAGE_NAMES_RESERVED = 15;

} // namespace

void loadShowTracks()
{
    if (!showTrackSet)
        showTrackSet = createTrackSet(SHOW_TRACK_BASE);
    if (!showTrackSet) {
        std::fprintf(stderr, "show: cannot allocate the track set \"%s\"; every track stays 0\n", SHOW_TRACK_BASE);
        for (Track*& track : showTracks.handles)
            track = &noTrack;
        return;
    }
    // The table's order is the order the files are read in.
    for (const TrackRow& row : SHOW_TRACKS)
        showTracks[row.id] = getTrack(showTrackSet, row.name);
}

std::vector<Track*> showTrackHandles()
{
    return {std::begin(showTracks.handles), std::end(showTracks.handles)};
}

std::string textPagePath(int page)
{
    return "res/textpage" + std::to_string(page) + ".png";
}

namespace {

void setShowGlState()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Whether there is anything called "res" here. Each missing track file is
// silent and each missing page is named by the loader; a missing res/ is one
// problem, said once, in place of twelve lines about pages and nothing about
// the tracks.
bool resPresent()
{
    OutsideFile file;
    OutsideFileProblem problem;
    if (openOutsideFile("res", &file, &problem))
        closeOutsideFile(&file);
    if (!problem.missing)
        return true;
    std::fprintf(stderr, "show: there is no \"res\" directory here: every track stays 0 and the info panel has no "
                         "pages (put res/ beside the program)\n");
    noteMissingShowFile("res/");
    return false;
}

// Tracks, then the embedded images in id order, then the text pages.
void loadTracksAndTextures()
{
    bool pages = resPresent();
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
    // Without res/ each page would fail alike; the ids keep no image either way.
    for (int k = 1; pages && k <= TEXT_PAGE_COUNT; ++k)
        loadTextureFromFile(FIRST_TEXT_PAGE - 1 + k, textPagePath(k).c_str());
}

} // namespace

void startShow()
{
    setShowGlState();
    buildBitmapFont(fontBlob(), FONT_FACE_NAME);

    // Without the audio library there is no clock: no frame of the show is
    // drawn, only the notice that names the library.
    if (!openMusic()) {
        noteMissingShowFile(AUDIO_LIBRARY_FILE);
        return;
    }
    if (MusicStream == 0)
        noteMissingShowFile(MUSIC_FILE_NAME);

    loadTracksAndTextures();
    startMusic();
}

void startShowWithoutMusic()
{
    setShowGlState();
    buildBitmapFont(fontBlob(), FONT_FACE_NAME);
    loadTracksAndTextures();
}
