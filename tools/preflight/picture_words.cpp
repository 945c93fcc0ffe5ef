/*
 * Puts a viewport rectangle into words by testing cases in order and returning at the first that
 * fits, so each later test relies on what the earlier ones ruled out.
 */
#include "picture_words.h"

std::string describePicture(int desktopWidth, int desktopHeight, const int viewport[4])
{
    int x = viewport[0];
    int y = viewport[1];
    int width = viewport[2];
    int height = viewport[3];
    std::string where = std::to_string(width) + " x " + std::to_string(height) + " at (" + std::to_string(x) + ", " +
                        std::to_string(y) + ")";
    auto px = [](int n) { return std::to_string(n) + " px"; };
    if (x == 0 && y == 0 && width == desktopWidth && height == desktopHeight)
        return where + ", the whole screen";
    if (x != 0 || width != desktopWidth)
        return where + ", a 16:9 band";
    // Rows count from the bottom: y is what lies below the band.
    int below = y;
    // Negative when the top edge lies off the screen: 1080 rows with y -180 and height 1440 give
    // 1080 - 1260 = -180.
    int above = desktopHeight - (y + height);
    if (below >= 0 && above >= 0) {
        std::string bars = below == above ? "black bars of " + px(below) + " above and below"
                                          : "black bars of " + px(above) + " above and " + px(below) + " below";
        return where + ", a 16:9 band across the whole width, with " + bars;
    }
    // Both can't be zero here, since that is the whole screen, returned above.
    if (below <= 0 && above <= 0)
        return where + ": the screen is wider than 16:9, so the picture fills the width and the screen shows the " +
               "middle " + std::to_string(desktopHeight) + " of its " + std::to_string(height) + " rows, cutting " +
               px(-above) + " off the top and " + px(-below) + " off the bottom (no black bars)";
    // Left over: a bar on one side and a cut on the other.
    return where + ", a 16:9 band";
}
