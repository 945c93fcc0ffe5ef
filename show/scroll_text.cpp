// The greetings: one bitmap character every 20 path steps behind the head,
// placed at projected points of the scroll path.
#include "show.h"

#include "asset_set.h"
#include "bitmap_font.h"

#include <GL/gl.h>

namespace {

constexpr int32_t CHARACTER_SPACING = 20; // path steps
constexpr int32_t PATH_END = SCROLL_PATH_POINTS; // first index past the path

} // namespace

void drawScrollText(float textValue)
{
    int32_t head = roundToInt32(textValue);
    if (head < 1)
        return;
    // Points at or past the end of the path are skipped; start at the first
    // one on the path with the same spacing from the head (the loop would
    // otherwise run head / 20 times for a far-travelled head).
    int64_t n = head;
    if (n >= PATH_END)
        n -= (n - PATH_END) / CHARACTER_SPACING * CHARACTER_SPACING + CHARACTER_SPACING;
    for (; n >= 1; n -= CHARACTER_SPACING) {
        int64_t j = (head - n) / CHARACTER_SPACING;
        if (j >= SCROLL_TEXT_LENGTH)
            break;
        const float* point = ScrollPath[n];
        glRasterPos3f(point[0], point[1], point[2]);
        glListBase(FontListBase);
        const unsigned char code = static_cast<unsigned char>(scrollText[j]);
        glCallLists(1, GL_UNSIGNED_BYTE, &code);
    }
}
