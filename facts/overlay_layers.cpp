/*
 * Turns one row of track values into an overlay's square in eye space, then projects that square
 * to pixels. overlaySquare picks the placement, pictureRectOf runs its edges through pictureX and
 * pictureY, and overlayRect chains the two. Nothing is kept between calls.
 */
#include "overlay_layers.h"

#include "camera_rig.h"

#include <cmath>

// The products are taken in float, as the show hands them to OpenGL.
EyeSquare overlaySquare(OverlayLayer layer, const TrackValues& values)
{
    const float scene = values[TrackId::Scene];
    const float fade = values[TrackId::Fade];
    switch (layer) {
    case OverlayLayer::PanelBacking:
        return {true, values[TrackId::Left], 0.0, 1.0, PANEL_PLACEMENT.distance, 1.0f};
    case OverlayLayer::TextPage:
        return {scene >= PAGE_SCENE, double(values[TrackId::Left]) + PANEL_PLACEMENT.pageX, values[TrackId::Z],
                PANEL_PLACEMENT.pageScale, double(PANEL_PLACEMENT.distance) - PANEL_PLACEMENT.pageNearer, 1.0f};
    // Counts as drawn even at fade 0, so a fully transparent logo still has a rectangle.
    case OverlayLayer::Logo:
        return {true, values[TrackId::LogoX] * LOGO_PLACEMENT.offsetScale,
                values[TrackId::LogoY] * LOGO_PLACEMENT.offsetScale, values[TrackId::LogoS],
                LOGO_PLACEMENT.distance, fade};
    case OverlayLayer::Sunglasses: {
        // Starting from the logo's square makes the glasses follow its position and size: with the
        // logo at (0, 0), half side 1 and "glasses" 0, they get half side 0.38 and centre
        // (-0.2166, 0.152).
        EyeSquare logo = overlaySquare(OverlayLayer::Logo, values);
        double half = logo.half * LOGO_PLACEMENT.glassesScale;
        double up = double(values[TrackId::Glasses] + LOGO_PLACEMENT.glassesY);
        return {true, logo.x + half * LOGO_PLACEMENT.glassesX, logo.y + half * up, half, logo.distance, fade};
    }
    case OverlayLayer::ExitCard:
        return {scene >= EXIT_CARD_SCENE, EXIT_CARD_PLACEMENT.x, EXIT_CARD_PLACEMENT.y, EXIT_CARD_PLACEMENT.scale,
                EXIT_CARD_PLACEMENT.distance, fade};
    }
    // Reached only by a value that names no layer; drawn is then false, so its rectangle is empty.
    return {};
}

double pictureX(const PictureView& view, double distance, double x)
{
    // The projection yields -1 .. 1 across the picture; adding 1 and halving makes that 0 ..
    // width, so x = 0 lands at width / 2. `distance` must not be 0.
    return (cameraFocalLength() / view.aspect * x / distance + 1.0) * view.width / 2.0;
}

double pictureY(const PictureView& view, double distance, double y)
{
    return (cameraFocalLength() * y / distance + 1.0) * view.height / 2.0;
}

PictureRect pictureRectOf(const EyeSquare& square, const PictureView& view)
{
    if (!square.drawn)
        return {};
    // A negative scale turns the square half round (x and y both): the same
    // rectangle, still facing the eye.
    double half = std::fabs(square.half);
    return {pictureX(view, square.distance, square.x - half), pictureX(view, square.distance, square.x + half),
            pictureY(view, square.distance, square.y - half), pictureY(view, square.distance, square.y + half)};
}

PictureRect overlayRect(OverlayLayer layer, const TrackValues& values, const PictureView& view)
{
    return pictureRectOf(overlaySquare(layer, values), view);
}
