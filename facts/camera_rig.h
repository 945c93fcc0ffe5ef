// The show's camera rig and projection, on the processor, for the show and
// every tool that works out what the camera sees or writes a shot.
//
// The six camera tracks hold the modelview transform the show loads each
// frame: translate by (cam.x, cam.y, cam.z - 5.5), then rotate by cam.rx
// about X, cam.ry about Y and cam.rz about Z (degrees), in that order, so
// with every track at 0 the set's origin lies 5.5 units ahead of the eye.
// The projection is a vertical field of view of 45°, the picture's aspect
// 1.77777 (a float), near plane 0.1 (a float) and far plane 100.
//
// Matrices are column-major, as OpenGL keeps them.
#pragma once

constexpr double CAMERA_SET_DISTANCE = 5.5;
constexpr double FIELD_OF_VIEW_DEGREES = 45.0;
constexpr float PICTURE_ASPECT = 1.77777f;
constexpr float NEAR_PLANE = 0.1f;
constexpr double FAR_PLANE = 100.0;

// The six camera tracks' values at one row: a translation of the set in eye
// space (the eye itself is cameraEye), then rotations.
struct CameraPose {
    float shiftX, shiftY, shiftZ; // cam.x, cam.y, cam.z: the set moved by these, z less CAMERA_SET_DISTANCE
    float rx, ry, rz;             // cam.rx, cam.ry, cam.rz, degrees
};

struct Point3 {
    double x, y, z;
};

// The modelview matrix the show loads for `pose`.
void cameraModelview(const CameraPose& pose, double modelview[16]);

// The projection matrix of the show for a picture of `aspect`.
void cameraProjection(double aspect, double projection[16]);

// 1 / tan(half the vertical field of view).
double cameraFocalLength();

// Where the eye is, in the set's units, for `pose`.
Point3 cameraEye(const CameraPose& pose);

// The unit direction the camera looks along, in the set's units.
Point3 cameraForward(const CameraPose& pose);

// The pose of a camera at `eye` looking at `target`, upright (cam.rz 0):
// cam.rx = -asin(d.y), cam.ry = atan2(d.x, -d.z) for the unit direction d,
// and (cam.x, cam.y, cam.z - 5.5) = -Rx·Ry·eye. `target` equal to `eye`
// looks along -Z.
CameraPose cameraLookingAt(Point3 eye, Point3 target);

// The same camera turned `rollDegrees` about its line of sight,
// anticlockwise as the camera sees it (its right side rises), so the set
// turns clockwise on the picture; cam.rx, cam.ry and cam.rz are the
// rotation Rx·Ry·Rz that equals the rolled view. A roll of 0 is exactly
// cameraLookingAt(eye, target).
CameraPose cameraLookingAt(Point3 eye, Point3 target, double rollDegrees);

// `p` (set units) through `modelview` into eye space.
Point3 toEyeSpace(const double modelview[16], Point3 p);
