// The preview's free camera: an eye, a heading (yaw and pitch) and a roll
// about the line of sight that the author flies with keys and the mouse,
// starting from the view of the track camera, and the show's six camera
// values for it. Pure.
#pragma once

#include "camera_rig.h"

// Where a stored shot's target is put: this far ahead of the eye, in the
// set's units (far enough that the written digits keep the direction).
constexpr double FLY_TARGET_DISTANCE = 4.0;

constexpr double FLY_SPEED = 1.5;          // set units a second
constexpr double FLY_FAST = 4.0;           // times the speed, with Shift
constexpr double FLY_SLOW = 0.25;          // times the speed, with Control
constexpr double FLY_DEGREES_PER_PIXEL = 0.2;
constexpr double FLY_PITCH_LIMIT = 89.0;   // degrees up or down
constexpr double FLY_ROLL_SPEED = 30.0;    // degrees a second (Shift, Control as for moving)

struct FlyCamera {
    Point3 eye;
    double yaw;   // degrees, 0 looking along -Z, positive towards +X
    double pitch; // degrees, positive up
    double roll;  // degrees about the line of sight, anticlockwise as the camera sees it (a [camera] line's roll)
};

// Which movement keys are held.
struct FlyInput {
    bool forward = false, back = false, left = false, right = false, up = false, down = false;
    bool fast = false, slow = false;
    bool rollLeft = false, rollRight = false; // anticlockwise, clockwise as the camera sees it
};

// The free camera at the eye, heading and roll of `pose`, so that flyPose
// gives the same view back (cameraLookingAt with the roll; a camera looking
// straight up or down keeps its turn as the roll).
FlyCamera flyFrom(const CameraPose& pose);

// The unit direction the free camera looks along.
Point3 flyForward(const FlyCamera& camera);

// eye + forward × FLY_TARGET_DISTANCE.
Point3 flyTarget(const FlyCamera& camera);

// The show's camera values for the free camera: cameraLookingAt(eye,
// target, roll).
CameraPose flyPose(const FlyCamera& camera);

// Moves along the heading (forward, back), sideways (left, right) and
// straight up or down, and rolls, for `seconds`; the roll stays within
// -180 .. 180 degrees.
void flyMove(FlyCamera& camera, const FlyInput& input, double seconds);

// Turns by a mouse motion of dx, dy pixels (dy upwards looks up).
void flyLook(FlyCamera& camera, int dx, int dy);
