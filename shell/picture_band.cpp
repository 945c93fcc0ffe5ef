// The picture is composed for 16:9. A screen within a narrow band around that
// shape gets the whole window; any other gets a full-width band of fixed
// 16:9 height, centred vertically (taller than the window on screens wider
// than 16:9, so the picture is then cut at top and bottom). Apart from the
// viewport, so that tools can place things around the band without a context.
#include "camera_rig.h"
#include "display.h"

namespace {

// Bounds of the aspect that counts as 16:9, compared in single precision.
constexpr float ASPECT_LOW = 1.77f;
constexpr float ASPECT_HIGH = 1.78f;
// The band is 1000/1777 of the width; the projection uses 1.77777
// (PICTURE_ASPECT). Neither is 16/9 exactly, and both are kept as composed.
constexpr int BAND_NUMERATOR = 1000;
constexpr int BAND_DENOMINATOR = 1777;

} // namespace

PictureBand pictureBand(int width, int height)
{
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (aspect >= ASPECT_LOW && aspect < ASPECT_HIGH)
        return {0, 0, width, height, aspect};
    int bandHeight = width * BAND_NUMERATOR / BAND_DENOMINATOR;
    return {0, (height - bandHeight) / 2, width, bandHeight, PICTURE_ASPECT};
}
