// The layout of the set, shared by the generators that build it and the
// checks that hold the build to it: where each mesh sits in model space (its
// bounding box), the floor with the pit cut out of it, and the texture atlas
// regions that meshes and painters agree on.
//
// Model space: y up, the floor at y = 0, the camera looks from +z towards the
// origin, so the faces that matter face +z and +y.
#pragma once

namespace layout {

struct Box {
    float lo[3];
    float hi[3];
};

// Bounding boxes of M1..M24 (index 0 is M1). Every generated mesh is fitted
// to its box exactly.
inline constexpr Box MESH_BOXES[24] = {
    {{-0.45f, 0.00f, 1.15f}, {-0.09f, 0.22f, 1.36f}},   // M1 base plank and joystick
    {{-2.53f, 0.00f, -0.89f}, {-1.83f, 1.64f, -0.33f}},  // M2 speaker stack
    {{2.93f, 0.01f, 1.68f}, {3.71f, 1.63f, 2.11f}},      // M3 speaker on a tripod
    {{1.70f, -0.02f, -1.65f}, {2.48f, 1.75f, -1.16f}},   // M4 server rack
    {{-0.44f, 0.01f, 1.26f}, {-0.35f, 0.21f, 1.35f}},    // M5 disk drive tower
    {{-0.44f, 0.21f, 1.26f}, {-0.35f, 0.35f, 1.35f}},    // M6 monitor
    {{-0.44f, 0.01f, 1.16f}, {-0.10f, 0.10f, 1.25f}},    // M7 home computer
    {{-0.39f, -1.00f, -0.34f}, {0.39f, 0.00f, 1.26f}},   // M8 the pit
    {{-3.29f, 0.01f, -0.33f}, {-2.50f, 0.20f, 1.25f}},   // M9 riser
    {{-1.81f, 0.00f, -0.33f}, {-1.01f, 0.19f, 1.25f}},   // M10 riser
    {{-0.44f, -0.02f, -0.37f}, {0.61f, 0.42f, 1.32f}},   // M11 light well
    {{1.01f, 0.00f, -0.33f}, {1.81f, 0.19f, 1.25f}},     // M12 riser
    {{2.41f, 0.00f, -0.33f}, {3.21f, 0.19f, 1.25f}},     // M13 riser
    {{-5.39f, 0.00f, -4.23f}, {5.41f, 0.00f, 5.24f}},    // M14 hall floor
    {{-1.46f, -0.01f, -0.52f}, {-0.47f, 1.28f, -0.47f}}, // M15 projection screen
    {{1.47f, -0.30f, -1.35f}, {2.69f, 1.13f, -0.94f}},   // M16 leaning poster board
    {{3.02f, -0.03f, 1.56f}, {3.23f, 0.20f, 1.78f}},     // M17 traffic cone
    {{2.91f, 0.00f, 2.03f}, {3.07f, 0.18f, 2.20f}},      // M18 drum
    {{-3.09f, -0.01f, -0.43f}, {-2.53f, 0.90f, -0.32f}}, // M19 banner panel
    {{-1.69f, -0.04f, -0.43f}, {-1.14f, 0.87f, -0.34f}}, // M20 banner panel
    {{-0.27f, 0.00f, -0.44f}, {0.28f, 0.91f, -0.35f}},   // M21 banner panel
    {{0.94f, -0.11f, -0.59f}, {1.50f, 0.79f, -0.31f}},   // M22 tinted panel, leaning
    {{2.50f, 0.00f, -0.45f}, {3.05f, 0.91f, -0.24f}},    // M23 tinted panel
    {{-0.41f, -0.99f, 1.10f}, {0.01f, 0.19f, 5.89f}},    // M24 cable
};

// The pit's mouth in the floor (x and z), and its depth.
inline constexpr float PIT_X0 = -0.39f, PIT_X1 = 0.39f;
inline constexpr float PIT_Z0 = -0.34f, PIT_Z1 = 1.26f;
inline constexpr float PIT_DEPTH = 1.0f;

// M11 carries, besides the cage, the sky round the hall: a wall of
// SKY_SEGMENTS flat panels on a circle of SKY_RADIUS about the set's middle
// from the floor's level to SKY_TOP, a roof over it, and the sea: a flat
// ring from the floor's edge out to the wall at y = 0. Nothing else lies
// further out, so the picture has no plain black behind the set.
inline constexpr float SKY_RADIUS = 30.0f;
inline constexpr float SKY_TOP = 27.2f;
inline constexpr int SKY_SEGMENTS = 32;  // a multiple of 4, so the wall reaches +-SKY_RADIUS in x and z
// The height from which the sky is painted to be seen: a glow on the horizon
// at this eye height, night above.
inline constexpr float SKY_EYE_HEIGHT = 2.0f;
// M11's extents with the sky: the cage's box, widened to the sky's.
inline constexpr Box LIGHT_WELL_EXTENTS = {{-SKY_RADIUS, -0.02f, -SKY_RADIUS}, {SKY_RADIUS, SKY_TOP, SKY_RADIUS}};

// The floor texture covers the floor's box: s runs with x, t with z (t = 0 at
// the back edge, the top row of the image).
inline constexpr float FLOOR_X0 = -5.39f, FLOOR_X1 = 5.41f;
inline constexpr float FLOOR_Z0 = -4.23f, FLOOR_Z1 = 5.24f;

// A rectangle of a texture in image terms: u to the right, v down, 0..1.
struct UvRect {
    float u0, v0, u1, v1;
};

// Atlas regions. A face that shows a picture uses the picture's region; the
// rest of a mesh (edges, backs, legs) uses its trim region.
inline constexpr UvRect FULL = {0.0f, 0.0f, 1.0f, 1.0f};
// Risers M9, M10, M12, M13: the top plate, then a strip for the four sides.
inline constexpr UvRect RISER_TOP = {0.0f, 0.0f, 1.0f, 0.75f};
inline constexpr UvRect RISER_SIDE = {0.0f, 0.75f, 1.0f, 1.0f};
// Upright panels M15, M16, M19..M23: the face, then the frame and legs.
inline constexpr UvRect PANEL_FACE = {0.0f, 0.0f, 1.0f, 0.8125f};
inline constexpr UvRect PANEL_TRIM = {0.0f, 0.8125f, 1.0f, 1.0f};
// Speaker stack M2 and tripod speaker M3: a cone disc, the front baffle, the
// cabinet's covering.
inline constexpr UvRect SPEAKER_CONE = {0.0f, 0.0f, 0.5f, 0.5f};
inline constexpr UvRect SPEAKER_BAFFLE = {0.5f, 0.0f, 1.0f, 0.5f};
inline constexpr UvRect SPEAKER_BODY = {0.0f, 0.5f, 1.0f, 1.0f};
// Server rack M4: its front, then its sides and top.
inline constexpr UvRect RACK_FRONT = {0.0f, 0.0f, 0.5f, 1.0f};
inline constexpr UvRect RACK_SIDE = {0.5f, 0.0f, 1.0f, 1.0f};
// Home computer M7: the keyboard top, the key caps, the case sides.
inline constexpr UvRect COMPUTER_TOP = {0.0f, 0.0f, 1.0f, 0.5f};
inline constexpr UvRect COMPUTER_KEY = {0.0f, 0.5f, 0.5f, 1.0f};
inline constexpr UvRect COMPUTER_CASE = {0.5f, 0.5f, 1.0f, 1.0f};
// Disk drive tower M5: front with the drive slots, case.
inline constexpr UvRect DRIVE_FRONT = {0.0f, 0.0f, 0.5f, 1.0f};
inline constexpr UvRect DRIVE_CASE = {0.5f, 0.0f, 1.0f, 1.0f};
// Monitor M6: the screen, the housing.
inline constexpr UvRect MONITOR_SCREEN = {0.0f, 0.0f, 0.75f, 0.75f};
inline constexpr UvRect MONITOR_CASE = {0.0f, 0.75f, 1.0f, 1.0f};
// Base plank and joystick M1: the plank's mat, the stick and its base.
inline constexpr UvRect MAT_TOP = {0.0f, 0.0f, 1.0f, 0.75f};
inline constexpr UvRect MAT_EDGE = {0.0f, 0.75f, 0.5f, 1.0f};
inline constexpr UvRect JOYSTICK = {0.5f, 0.75f, 1.0f, 1.0f};
// Light cage and sky M11: the sky above (its rows, from the zenith down to
// the sea, follow skyRow), the cage's walls below.
inline constexpr UvRect LIGHT_WELL_SKY = {0.0f, 0.0f, 1.0f, 0.75f};
inline constexpr UvRect LIGHT_WELL_CAGE = {0.0f, 0.75f, 1.0f, 1.0f};
// Where a point of the sky lies in LIGHT_WELL_SKY, from 0 (its top) to 1:
// the elevation (degrees, seen from SKY_EYE_HEIGHT at SKY_RADIUS) is spread
// unevenly, so that the few degrees round the horizon, where the glow and
// the hills are, get most of the rows. The sea below takes the last rows,
// from its far edge (SKY_SEA_FAR) to the floor's edge (SKY_SEA_NEAR).
inline constexpr float SKY_ROW_ELEVATIONS[] = {90.0f, 40.0f, 20.0f, 8.0f, 0.0f, -4.0f};
inline constexpr float SKY_ROW_PLACES[] = {0.02f, 0.125f, 0.29f, 0.5f, 0.75f, 0.83f};
inline constexpr float SKY_SEA_FAR = 0.845f, SKY_SEA_NEAR = 0.96f;
inline float skyRow(float elevationDegrees) {
    const int n = sizeof(SKY_ROW_ELEVATIONS) / sizeof(SKY_ROW_ELEVATIONS[0]);
    if (elevationDegrees >= SKY_ROW_ELEVATIONS[0]) return SKY_ROW_PLACES[0];
    for (int i = 1; i < n; ++i)
        if (elevationDegrees >= SKY_ROW_ELEVATIONS[i]) {
            float f = (SKY_ROW_ELEVATIONS[i - 1] - elevationDegrees) / (SKY_ROW_ELEVATIONS[i - 1] - SKY_ROW_ELEVATIONS[i]);
            return SKY_ROW_PLACES[i - 1] + f * (SKY_ROW_PLACES[i] - SKY_ROW_PLACES[i - 1]);
        }
    return SKY_ROW_PLACES[n - 1];
}

// Traffic cone M17 and drum M18 use the whole image, around and up.
// Cable M24: s runs around the cable, t along it.

}  // namespace layout
