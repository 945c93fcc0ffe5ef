#include "glx_samples.h"

#include <xcb/glx.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// GLX_SAMPLES_ARB, an attribute name in the reply's (name, value) pairs.
constexpr uint32_t GLX_SAMPLES_ATTRIBUTE = 100001;

} // namespace

int largestGlxSampleCount()
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return -1;
    }
    int largest = -1;
    const xcb_query_extension_reply_t* glx = xcb_get_extension_data(connection, &xcb_glx_id);
    if (glx && glx->present) {
        xcb_glx_get_fb_configs_reply_t* reply =
            xcb_glx_get_fb_configs_reply(connection, xcb_glx_get_fb_configs(connection, uint32_t(screen)), nullptr);
        if (reply) {
            const uint32_t* pairs = xcb_glx_get_fb_configs_property_list(reply);
            // Two words per property; the list may be shorter than the
            // counts claim only in a broken reply, so it bounds the walk.
            int words = xcb_glx_get_fb_configs_property_list_length(reply);
            largest = 0;
            for (int i = 0; i + 1 < words; i += 2)
                if (pairs[i] == GLX_SAMPLES_ATTRIBUTE && int(pairs[i + 1]) > largest)
                    largest = int(pairs[i + 1]);
            free(reply);
        }
    }
    xcb_disconnect(connection);
    return largest;
}
