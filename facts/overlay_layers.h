// The overlay layers: the flat squares drawn in front of the set, placed in
// eye space (the camera is dropped for them), each the unit square
// (-1, -1) .. (1, 1) moved and scaled by constants and tracks. The show
// draws them from these placements (show/overlays.cpp); every tool and check
// that asks where the panel, the page, the logo or the exit card is on the
// picture asks here, and a render test holds these rectangles to the pixels
// the show draws.
//
// Eye space: x right, y up, the eye at the origin looking down -z. Distances
// are from the eye, sizes are half the square's side.
#pragma once

#include "track_table.h"

// The info panel: its backing (2 units wide, taller than the picture at its
// distance) centred on "left", and the current text page on it, moved up
// and down by "z", from "scene" PAGE_SCENE on.
struct PanelPlacement {
    float distance;   // eye to the backing
    float pageX;      // the page's centre right of the backing's, in the backing's units
    float pageNearer; // the page in front of the backing
    float pageScale;  // the page's half side, in the backing's units
};
inline constexpr PanelPlacement PANEL_PLACEMENT = {2.0f, 0.5f, 0.1f, 0.4f};

// The logo at "logo.x", "logo.y" (in tenths of a unit), half side "logo.s",
// and the sunglasses on it in the logo's own units, moved up by "glasses".
// Both take their opacity from "fade".
struct LogoPlacement {
    float distance;     // eye to the logo
    float offsetScale;  // eye units per unit of "logo.x" and "logo.y"
    float glassesScale; // the sunglasses' half side, in the logo's units
    float glassesX;     // the sunglasses' centre, in their own scaled units
    float glassesY;     // above "glasses", likewise
};
inline constexpr LogoPlacement LOGO_PLACEMENT = {1.5f, 0.1f, 0.38f, -0.57f, 0.4f};

// The exit card, below the middle, from "scene" EXIT_CARD_SCENE on, with
// the opacity the logo layer leaves ("fade").
struct CardPlacement {
    float distance; // eye to the card
    float x, y;     // its centre
    float scale;    // its half side
};
inline constexpr CardPlacement EXIT_CARD_PLACEMENT = {2.0f, 0.0f, -0.7f, 0.4f};

// The layers in the order the frame draws them.
enum class OverlayLayer { PanelBacking, TextPage, Logo, Sunglasses, ExitCard };
constexpr int OVERLAY_LAYER_COUNT = int(OverlayLayer::ExitCard) + 1;

// One layer's square at one row, in eye space.
struct EyeSquare {
    bool drawn;      // false while its "scene" threshold is not reached
    double x, y;     // centre
    double half;     // half side
    double distance; // from the eye
    float opacity;   // the colour's alpha it is drawn with (times the texture's)
};
EyeSquare overlaySquare(OverlayLayer layer, const TrackValues& values);

// The picture a layer is seen on: its size in pixels and the aspect of its
// projection (the show's field of view, camera_rig.h).
struct PictureView {
    double width, height;
    double aspect;
};

// A rectangle on the picture, in pixels from the bottom left; empty (all 0)
// for nothing.
struct PictureRect {
    double left = 0, right = 0, bottom = 0, top = 0;
};

// Where a point `x` across (or `y` up) in eye space at `distance` from the
// eye lands on the picture, in pixels from the left (from the bottom).
double pictureX(const PictureView& view, double distance, double x);
double pictureY(const PictureView& view, double distance, double y);

// The square's rectangle on the picture; empty when it is not drawn. Not
// clipped to the picture; left <= right and bottom <= top.
PictureRect pictureRectOf(const EyeSquare& square, const PictureView& view);

// The layer's rectangle on the picture at the row `values` were taken at.
PictureRect overlayRect(OverlayLayer layer, const TrackValues& values, const PictureView& view);
