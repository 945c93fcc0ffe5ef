// The program: a full-screen window that runs the show until its end,
// Escape or a right click.
#include "asset_set.h"
#include "display.h"
#include "show.h"
#include "show_files.h"
#include "texture_loader.h"

namespace {

// Decoding the images ahead (Linux; nothing on Windows) starts once the
// window and the context exist, so that it never competes with making them,
// and overlaps the font, the music, the tracks and the uploads.
void decodeAheadThenStartShow()
{
    startDecodingAhead(textureBlob);
    startShow();
}

} // namespace

int main()
{
    findShowFolder();
    runDisplay(decodeAheadThenStartShow, frameStep);
}
