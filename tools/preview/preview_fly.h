// The preview's free camera: an eye and a heading (yaw and pitch, no roll)
// that the author flies with keys and the mouse, starting from the view of
// the track camera, and the show's six camera values for it. Pure.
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

struct FlyCamera {
    Point3 eye;
    double yaw;   // degrees, 0 looking along -Z, positive towards +X
    double pitch; // degrees, positive up
};

// Which movement keys are held.
struct FlyInput {
    bool forward = false, back = false, left = false, right = false, up = false, down = false;
    bool fast = false, slow = false;
};

// The free camera at the eye and heading of `pose` (its roll dropped).
FlyCamera flyFrom(const CameraPose& pose);

// The unit direction the free camera looks along.
Point3 flyForward(const FlyCamera& camera);

// eye + forward × FLY_TARGET_DISTANCE.
Point3 flyTarget(const FlyCamera& camera);

// The show's camera values for the free camera: cameraLookingAt(eye, target).
CameraPose flyPose(const FlyCamera& camera);

// Moves along the heading (forward, back), sideways (left, right) and
// straight up or down, for `seconds`.
void flyMove(FlyCamera& camera, const FlyInput& input, double seconds);

// Turns by a mouse motion of dx, dy pixels (dy upwards looks up).
void flyLook(FlyCamera& camera, int dx, int dy);
