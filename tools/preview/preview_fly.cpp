#include "preview_fly.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double DEGREES = 3.14159265358979323846 / 180.0;

} // namespace

FlyCamera flyFrom(const CameraPose& pose)
{
    Point3 d = cameraForward(pose);
    FlyCamera camera = {};
    camera.eye = cameraEye(pose);
    camera.yaw = std::atan2(d.x, -d.z) / DEGREES;
    camera.pitch = std::asin(std::clamp(d.y, -1.0, 1.0)) / DEGREES;
    // The roll: how far the pose's right turns from the upright camera's,
    // about the line of sight (as cameraLookingAt turns it).
    CameraPose upright = cameraLookingAt(camera.eye, flyTarget(camera));
    double m[16], u[16];
    cameraModelview(pose, m);
    cameraModelview(upright, u);
    Point3 right = {m[0], m[4], m[8]};
    Point3 uprightRight = {u[0], u[4], u[8]};
    Point3 uprightUp = {u[1], u[5], u[9]};
    double along = right.x * uprightRight.x + right.y * uprightRight.y + right.z * uprightRight.z;
    double across = right.x * uprightUp.x + right.y * uprightUp.y + right.z * uprightUp.z;
    camera.roll = std::atan2(across, along) / DEGREES;
    // An upright pose (no turn about Z) keeps a roll of exactly 0, not the
    // rounding of its float angles.
    if (pose.rz == 0.0f && std::fabs(camera.roll) < 1e-6)
        camera.roll = 0.0;
    return camera;
}

Point3 flyForward(const FlyCamera& camera)
{
    double yaw = camera.yaw * DEGREES;
    double pitch = camera.pitch * DEGREES;
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

Point3 flyTarget(const FlyCamera& camera)
{
    Point3 d = flyForward(camera);
    return {camera.eye.x + d.x * FLY_TARGET_DISTANCE, camera.eye.y + d.y * FLY_TARGET_DISTANCE,
            camera.eye.z + d.z * FLY_TARGET_DISTANCE};
}

CameraPose flyPose(const FlyCamera& camera)
{
    return cameraLookingAt(camera.eye, flyTarget(camera), camera.roll);
}

void flyMove(FlyCamera& camera, const FlyInput& input, double seconds)
{
    double speed = FLY_SPEED * (input.fast ? FLY_FAST : 1.0) * (input.slow ? FLY_SLOW : 1.0) * seconds;
    Point3 d = flyForward(camera);
    double yaw = camera.yaw * DEGREES;
    Point3 right = {std::cos(yaw), 0.0, std::sin(yaw)};
    double ahead = (input.forward ? 1.0 : 0.0) - (input.back ? 1.0 : 0.0);
    double aside = (input.right ? 1.0 : 0.0) - (input.left ? 1.0 : 0.0);
    double rise = (input.up ? 1.0 : 0.0) - (input.down ? 1.0 : 0.0);
    camera.eye.x += (d.x * ahead + right.x * aside) * speed;
    camera.eye.y += (d.y * ahead + rise) * speed;
    camera.eye.z += (d.z * ahead + right.z * aside) * speed;
    double turn = (input.rollLeft ? 1.0 : 0.0) - (input.rollRight ? 1.0 : 0.0);
    if (turn != 0.0)
        camera.roll = std::remainder(camera.roll + turn * FLY_ROLL_SPEED * speed / FLY_SPEED, 360.0);
}

void flyLook(FlyCamera& camera, int dx, int dy)
{
    camera.yaw = std::remainder(camera.yaw + dx * FLY_DEGREES_PER_PIXEL, 360.0);
    camera.pitch = std::clamp(camera.pitch + dy * FLY_DEGREES_PER_PIXEL, -FLY_PITCH_LIMIT, FLY_PITCH_LIMIT);
}
