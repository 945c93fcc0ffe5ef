// Flat layers in front of the set, placed in eye space: the info panel with
// the current text page, the logo with its sunglasses, and the exit card,
// each where facts/overlay_layers.h places it.
#include "show.h"

#include "overlay_layers.h"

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
    float left = trackValue(showTracks[TrackId::Left], row);
    float z = trackValue(showTracks[TrackId::Z], row);
    glTranslatef(left, 0.0f, -PANEL_PLACEMENT.distance);

    // The depth buffer still holds the set: nearer geometry hides the panel.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    drawUnitQuad(PANEL_BACKING_TEXTURE);

    if (scene >= PAGE_SCENE) {
        const PanelPlacement& panel = PANEL_PLACEMENT;
        glTranslatef(panel.pageX, z, panel.pageNearer);
        glScalef(panel.pageScale, panel.pageScale, panel.pageScale);
        glEnable(GL_TEXTURE_2D);
        // Scene 1 .. TEXT_PAGE_COUNT shows the pages; other values bind ids
        // without an image.
        drawUnitQuad(roundToInt32(double(scene) + double(TEXT_PAGE_OFFSET)));
    }
}

void drawLogoLayer(Row row)
{
    float logoX = trackValue(showTracks[TrackId::LogoX], row);
    float logoY = trackValue(showTracks[TrackId::LogoY], row);
    float logoS = trackValue(showTracks[TrackId::LogoS], row);
    float glasses = trackValue(showTracks[TrackId::Glasses], row);
    float fade = trackValue(showTracks[TrackId::Fade], row);

    glLoadIdentity();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, fade);
    glEnable(GL_TEXTURE_2D);

    const LogoPlacement& logo = LOGO_PLACEMENT;
    glTranslatef(logoX * logo.offsetScale, logoY * logo.offsetScale, -logo.distance);
    glScalef(logoS, logoS, logoS);
    drawUnitQuad(LOGO_TEXTURE);

    // In the logo's own space, so the sunglasses follow its place and size.
    glClear(GL_DEPTH_BUFFER_BIT);
    glScalef(logo.glassesScale, logo.glassesScale, logo.glassesScale);
    glTranslatef(logo.glassesX, glasses + logo.glassesY, 0.0f);
    drawUnitQuad(SUNGLASSES_TEXTURE);

    glDisable(GL_BLEND);
}

void drawExitCard(float scene)
{
    if (!(scene >= EXIT_CARD_SCENE))
        return;
    glLoadIdentity();
    glClear(GL_DEPTH_BUFFER_BIT);
    const CardPlacement& card = EXIT_CARD_PLACEMENT;
    glTranslatef(card.x, card.y, -card.distance);
    glScalef(card.scale, card.scale, card.scale);
    glEnable(GL_TEXTURE_2D);
    // Blending stays on after the card; the next frame starts with it.
    glEnable(GL_BLEND);
    drawUnitQuad(EXIT_CARD_TEXTURE);
}
