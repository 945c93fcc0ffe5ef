#include "camera_rig.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREES = PI / 180.0;

void identity(double m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

void multiply(const double a[16], const double b[16], double out[16])
{
    double r[16] = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

// m = m · R, R the rotation of glRotate about a unit axis.
void rotate(double m[16], double degrees, double x, double y, double z)
{
    double a = degrees * DEGREES, c = std::cos(a), s = std::sin(a);
    double r[16];
    identity(r);
    r[0] = x * x * (1 - c) + c;
    r[1] = y * x * (1 - c) + z * s;
    r[2] = x * z * (1 - c) - y * s;
    r[4] = x * y * (1 - c) - z * s;
    r[5] = y * y * (1 - c) + c;
    r[6] = y * z * (1 - c) + x * s;
    r[8] = x * z * (1 - c) + y * s;
    r[9] = y * z * (1 - c) - x * s;
    r[10] = z * z * (1 - c) + c;
    multiply(m, r, m);
}

// The rotation part of the camera: Rx·Ry·Rz.
void cameraRotation(const CameraPose& pose, double m[16])
{
    identity(m);
    rotate(m, pose.rx, 1, 0, 0);
    rotate(m, pose.ry, 0, 1, 0);
    rotate(m, pose.rz, 0, 0, 1);
}

// Sets the pose's translation so that the eye lands on the origin, using
// its rotations as the show will apply them (the floats stored).
void placeEye(CameraPose& pose, Point3 eye)
{
    double r[16];
    cameraRotation(pose, r);
    Point3 t = {r[0] * eye.x + r[4] * eye.y + r[8] * eye.z, r[1] * eye.x + r[5] * eye.y + r[9] * eye.z,
                r[2] * eye.x + r[6] * eye.y + r[10] * eye.z};
    pose.shiftX = float(-t.x);
    pose.shiftY = float(-t.y);
    pose.shiftZ = float(-t.z + CAMERA_SET_DISTANCE);
}

// Rᵀ·v for the rotation in the upper 3×3 of `m`.
Point3 transposedTimes(const double m[16], Point3 v)
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

} // namespace

void cameraModelview(const CameraPose& pose, double modelview[16])
{
    identity(modelview);
    modelview[12] = pose.shiftX;
    modelview[13] = pose.shiftY;
    modelview[14] = double(pose.shiftZ) - CAMERA_SET_DISTANCE;
    rotate(modelview, pose.rx, 1, 0, 0);
    rotate(modelview, pose.ry, 0, 1, 0);
    rotate(modelview, pose.rz, 0, 0, 1);
}

double cameraFocalLength() { return 1.0 / std::tan(FIELD_OF_VIEW_DEGREES * DEGREES / 2.0); }

void cameraProjection(double aspect, double projection[16])
{
    double f = cameraFocalLength(), near = NEAR_PLANE, far = FAR_PLANE;
    for (int i = 0; i < 16; ++i)
        projection[i] = 0.0;
    projection[0] = f / aspect;
    projection[5] = f;
    projection[10] = (far + near) / (near - far);
    projection[11] = -1.0;
    projection[14] = 2.0 * far * near / (near - far);
}

Point3 cameraEye(const CameraPose& pose)
{
    double r[16];
    cameraRotation(pose, r);
    Point3 t = {pose.shiftX, pose.shiftY, double(pose.shiftZ) - CAMERA_SET_DISTANCE};
    Point3 e = transposedTimes(r, t);
    return {-e.x, -e.y, -e.z};
}

Point3 cameraForward(const CameraPose& pose)
{
    double r[16];
    cameraRotation(pose, r);
    return transposedTimes(r, {0.0, 0.0, -1.0});
}

CameraPose cameraLookingAt(Point3 eye, Point3 target)
{
    Point3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0)
        d = {0.0, 0.0, -1.0};
    else
        d = {d.x / length, d.y / length, d.z / length};
    double rx = -std::asin(std::fmax(-1.0, std::fmin(1.0, d.y))) / DEGREES;
    double ry = std::atan2(d.x, -d.z) / DEGREES;
    CameraPose pose = {0.0f, 0.0f, 0.0f, float(rx), float(ry), 0.0f};
    placeEye(pose, eye);
    return pose;
}

CameraPose cameraLookingAt(Point3 eye, Point3 target, double rollDegrees)
{
    if (rollDegrees == 0.0)
        return cameraLookingAt(eye, target);
    Point3 f = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    double length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = length == 0.0 ? Point3{0.0, 0.0, -1.0} : Point3{f.x / length, f.y / length, f.z / length};
    // The upright camera's right and up, then both turned about f.
    Point3 right = {-f.z, 0.0, f.x};
    double across = std::sqrt(right.x * right.x + right.z * right.z);
    right = across < 1e-12 ? Point3{1.0, 0.0, 0.0} : Point3{right.x / across, 0.0, right.z / across};
    Point3 up = {right.y * f.z - right.z * f.y, right.z * f.x - right.x * f.z, right.x * f.y - right.y * f.x};
    double c = std::cos(rollDegrees * DEGREES), s = std::sin(rollDegrees * DEGREES);
    Point3 r = {c * right.x + s * up.x, c * right.y + s * up.y, c * right.z + s * up.z};
    Point3 u = {c * up.x - s * right.x, c * up.y - s * right.y, c * up.z - s * right.z};
    // The view's rows are right, up and -f; as Rx(a)·Ry(b)·Rz(c) its first
    // row ends in sin b, its second and third in -sin a cos b and cos a cos b,
    // its first begins cos b cos c, -cos b sin c.
    double b = std::asin(std::fmax(-1.0, std::fmin(1.0, r.z)));
    double a = std::atan2(-u.z, -f.z);
    double roll = std::atan2(-r.y, r.x);
    // The same rotation is also Rx(a + 180°)·Ry(180° - b)·Rz(c + 180°); take
    // the form whose cam.rz is the smaller turn, as the upright camera's is
    // 0, so that a rolled key lies near its unrolled neighbours and the
    // tracks interpolate between them without swinging round.
    if (std::fabs(roll) > PI / 2) {
        a += PI;
        b = PI - b;
        roll += PI;
    }
    auto wrapped = [](double angle) { return std::remainder(angle, 2 * PI); };
    CameraPose pose = {0.0f, 0.0f, 0.0f, float(wrapped(a) / DEGREES), float(wrapped(b) / DEGREES),
                       float(wrapped(roll) / DEGREES)};
    placeEye(pose, eye);
    return pose;
}

Point3 toEyeSpace(const double m[16], Point3 p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
