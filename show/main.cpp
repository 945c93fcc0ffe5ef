// The program: a full-screen window that runs the show until its end,
// Escape or a right click.
#include "asset_set.h"
#include "audio_library.h"
#include "broken_pipe.h"
#include "display.h"
#include "show.h"
#include "show_files.h"
#include "texture_loader.h"

int main()
{
    ignoreBrokenPipe();
    findShowFolder();
    // Every image and page is decoded (Linux; nothing on Windows) while the
    // window and context are made, so that start-up after them is the
    // uploads alone. Pages only where start-up will reach them: without the
    // audio library it stops before the tracks, and no file under res/ is
    // opened.
    startDecodingAhead(textureBlob, audioLibraryFilePresent() ? textPagePath : nullptr);
    runDisplay(startShow, frameStep);
}
