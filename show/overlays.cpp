// Flat layers in front of the set, placed in eye space: the info panel with
// the current text page, the logo with its sunglasses, and the exit card.
#include "show.h"

#include "asset_set.h"

#include <GL/gl.h>

void drawUnitQuad(int id)
{
    glBindTexture(GL_TEXTURE_2D, GLuint(id));
    // Counter-clockwise as seen from the eye; image row 0 at the top.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

void drawInfoPanel(Row row, float scene)
{
    glLoadIdentity();
    float left = trackValue(showTracks.left, row);
    float z = trackValue(showTracks.z, row);
    glTranslatef(left, 0.0f, -2.0f);

    // The depth buffer still holds the set: nearer geometry hides the panel.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    drawUnitQuad(PANEL_BACKING_TEXTURE);

    if (scene >= 1.0f) {
        glTranslatef(0.5f, z, 0.1f);
        glScalef(0.4f, 0.4f, 0.4f);
        glEnable(GL_TEXTURE_2D);
        // Scene 1..12 shows pages 73..84; other values bind ids without an image.
        drawUnitQuad(roundToInt32(double(scene) + double(TEXT_PAGE_OFFSET)));
    }
}

void drawLogoLayer(Row row)
{
    float logoX = trackValue(showTracks.logoX, row);
    float logoY = trackValue(showTracks.logoY, row);
    float logoS = trackValue(showTracks.logoS, row);
    float glasses = trackValue(showTracks.glasses, row);
    float fade = trackValue(showTracks.fade, row);

    glLoadIdentity();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, fade);
    glEnable(GL_TEXTURE_2D);

    glTranslatef(logoX * 0.1f, logoY * 0.1f, -1.5f);
    glScalef(logoS, logoS, logoS);
    drawUnitQuad(LOGO_TEXTURE);

    // In the logo's own space, so the sunglasses follow its place and size.
    glClear(GL_DEPTH_BUFFER_BIT);
    glScalef(0.38f, 0.38f, 0.38f);
    glTranslatef(-0.57f, glasses + 0.4f, 0.0f);
    drawUnitQuad(SUNGLASSES_TEXTURE);

    glDisable(GL_BLEND);
}

void drawExitCard(float scene)
{
    if (!(scene >= EXIT_CARD_SCENE))
        return;
    glLoadIdentity();
    glClear(GL_DEPTH_BUFFER_BIT);
    glTranslatef(0.0f, -0.7f, -2.0f);
    glScalef(0.4f, 0.4f, 0.4f);
    glEnable(GL_TEXTURE_2D);
    // Blending stays on after the card; the next frame starts with it.
    glEnable(GL_BLEND);
    drawUnitQuad(EXIT_CARD_TEXTURE);
}
