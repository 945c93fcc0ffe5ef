#include "display_common.h"

#include <gtest/gtest.h>

TEST(FindSubstring, FindsTheFirstOccurrenceOrNothing)
{
    const char* extensions = "WGL_ARB_extensions_string WGL_ARB_multisample WGL_ARB_multisample WGL_EXT_swap_control";
    struct Case {
        const char* haystack;
        const char* needle;
        int position; // -1: not found
    };
    const Case cases[] = {
        {extensions, "WGL_ARB_multisample", 26},
        {extensions, "WGL_ARB_extensions_string", 0},
        {extensions, "WGL_EXT_swap_control", 66},
        {extensions, "WGL_ARB_pixel_format", -1},
        {"WGL_ARB_multisampl", "WGL_ARB_multisample", -1},
        {"", "WGL_ARB_multisample", -1},
        {extensions, "", 0},
        {nullptr, "WGL_ARB_multisample", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << (c.haystack ? c.haystack : "(null)") << "\" / \"" << c.needle << '"');
        const char* found = findSubstring(c.haystack, c.needle);
        if (c.position < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, c.haystack + c.position);
        }
    }
}
