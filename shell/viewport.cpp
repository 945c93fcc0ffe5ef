// The viewport is the picture's band (picture_band.cpp) with a perspective
// projection of the band's aspect.
#include "camera_rig.h"
#include "display.h"

#include <GL/gl.h>
#include <GL/glu.h>

void setViewport(int width, int height)
{
    if (width == 0) {
        width = display.desktopWidth;
        height = display.desktopHeight;
    }
    PictureBand band = pictureBand(width, height);
    glViewport(band.x, band.y, band.width, band.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW_DEGREES, band.aspect, NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
