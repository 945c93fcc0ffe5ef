// One frame: read the row once, evaluate the tracks at it, draw the layers,
// present, and end the show once "scene" has reached END_SCENE.
#include "show.h"

#include "asset_set.h"
#include "camera_rig.h"
#include "display.h"
#include "music.h"
#include "show_files.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

void placeCamera(Row row)
{
    float camX = trackValue(showTracks[TrackId::CamX], row);
    float camY = trackValue(showTracks[TrackId::CamY], row);
    float camZ = trackValue(showTracks[TrackId::CamZ], row);
    float camRx = trackValue(showTracks[TrackId::CamRx], row);
    float camRy = trackValue(showTracks[TrackId::CamRy], row);
    float camRz = trackValue(showTracks[TrackId::CamRz], row);

    // With every camera track at 0 the set's origin is CAMERA_SET_DISTANCE ahead.
    glLoadIdentity();
    glTranslatef(camX, camY, float(double(camZ) - CAMERA_SET_DISTANCE));
    glRotatef(camRx, 1.0f, 0.0f, 0.0f);
    glRotatef(camRy, 0.0f, 1.0f, 0.0f);
    glRotatef(camRz, 0.0f, 0.0f, 1.0f);
}

float drawFrame(Row row)
{
    float scene = trackValue(showTracks[TrackId::Scene], row);
    float text = trackValue(showTracks[TrackId::Text], row);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_CULL_FACE);

    placeCamera(row);

    glPushMatrix();
    drawScene(row);
    glPopMatrix();

    glDisable(GL_TEXTURE_2D);
    drawScrollText(text);

    drawInfoPanel(row, scene);
    drawLogoLayer(row);
    drawExitCard(scene);
    return scene;
}

namespace {

// A show that cannot play ends once its notice has been read, rather than
// standing still for good.
void endAfterNotice()
{
    if (!showNoticeEnded())
        return;
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace

void frameStep()
{
    if (TexturesLoaded < LAST_EMBEDDED_TEXTURE) {
        // Start-up stopped early (no audio library): no frame of the show,
        // only the notice that says why.
        if (showNoticeRaised()) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawShowNotice();
            presentFrame();
            endAfterNotice();
        }
        return;
    }
    float scene = drawFrame(currentRow());
    drawShowNotice();
    presentFrame();
    if (scene >= END_SCENE) {
        // The end of the show: nothing is freed or restored first.
        std::fflush(stdout);
        std::_Exit(0);
    }
    endAfterNotice();
}
