// The program: a full-screen window that runs the show until its end,
// Escape or a right click.
#include "asset_set.h"
#include "display.h"
#include "show.h"
#include "texture_loader.h"

int main()
{
    // First of all, so that decoding the images (Linux) overlaps making the
    // window, the context, the font and the music; a no-op on Windows.
    startDecodingAhead(textureBlob);
    runDisplay(startShow, frameStep);
}
