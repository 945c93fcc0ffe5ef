// Evaluation of a track at a fractional row.
#include "tracks.h"

#include <climits>
#include <cmath>

int findKey(const Track* track, int row)
{
    int lo = 0;
    int hi = track->keyCount;
    if (hi <= 0)
        return -1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int midRow = track->keys[mid].row;
        if (midRow < row)
            lo = mid + 1;
        else if (midRow > row)
            hi = mid;
        else
            return mid;
    }
    return -1 - lo;
}


float trackValue(const Track* track, Row row)
{
    int count = track->keyCount;
    if (count <= 0)
        return 0.0f;

    // Rows outside the 32-bit range lie before or after every key; NaN is
    // taken as lying before them (no undefined conversion to int).
    double whole = std::floor(row);
    if (!(whole >= double(INT_MIN)))
        return track->keys[0].value;
    if (whole > double(INT_MAX))
        return track->keys[count - 1].value;

    int i = findKey(track, int(whole));
    if (i < 0)
        i = -2 - i;
    if (i < 0)
        return track->keys[0].value;
    if (i > count - 2)
        return track->keys[count - 1].value;

    const TrackKey& k0 = track->keys[i];
    const TrackKey& k1 = track->keys[i + 1];
    // The row difference is an integer; 64 bits keep it exact for any rows.
    double span = double(int64_t(k1.row) - int64_t(k0.row));
    double t = (row - double(k0.row)) / span;
    double v0 = k0.value;
    double dv = double(k1.value) - v0;
    switch (k0.shape) {
    case Hold:
        return float(v0);
    case Linear:
        return float(v0 + dv * t);
    case SmoothStep:
        return float(v0 + dv * t * t * (3.0 - 2.0 * t));
    case EaseIn:
        return float(v0 + dv * std::pow(t, 2.0));
    default:
        return 0.0f;
    }
}
