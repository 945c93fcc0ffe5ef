// How the layers read track values as numbers: a double rounded to a 32-bit
// integer as the x86 conversion instruction rounds it (page ids, tint
// flags), and the colour scheme chosen by "rgbs". No OpenGL.
#include "show.h"

#include <cfenv>
#include <cmath>

int32_t roundToInt32(double value)
{
    // nearbyint rounds in the current mode, which nothing in the program
    // changes from round-to-nearest-even.
    double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return INT32_MIN;
    return int32_t(rounded);
}

int colourScheme(float rgbs)
{
    // Tested in this order, by exact value; anything else is scheme 2.
    if (rgbs == 1.0f)
        return 3;
    if (rgbs == 2.0f)
        return 0;
    if (rgbs == 3.0f)
        return 1;
    if (rgbs == 4.0f)
        return 4;
    return 2;
}
