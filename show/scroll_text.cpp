// The greetings: one bitmap character every 20 path steps behind the head,
// placed at projected points of the scroll path.
#include "show.h"

#include "asset_set.h"
#include "bitmap_font.h"
#include "scroll_letters.h"

#include <GL/gl.h>

void drawScrollText(float textValue)
{
    forEachPlacedLetter(roundToInt32(textValue), SCROLL_PATH_POINTS, SCROLL_TEXT_LENGTH,
                        [](int64_t step, int64_t letter) {
                            const float* point = ScrollPath[step];
                            glRasterPos3f(point[0], point[1], point[2]);
                            glListBase(FontListBase);
                            const unsigned char code = static_cast<unsigned char>(scrollText[letter]);
                            glCallLists(1, GL_UNSIGNED_BYTE, &code);
                        });
}
