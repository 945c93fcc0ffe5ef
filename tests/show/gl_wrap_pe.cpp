// The recording seam on PE (mingw): the driver's functions are imported, and
// callers jump through the import pointer __imp_glBindTexture. Linked with
// --wrap=__imp_glBindTexture, callers read __wrap___imp_glBindTexture, a
// pointer to our wrapper, and __real___imp_glBindTexture is the import.
#include "gl_recorder.h"

#define WRAP(name, params, args)                                  \
    extern "C" {                                                  \
    extern void(APIENTRY* __real___imp_##name) params;            \
    void(APIENTRY* __wrap___imp_##name) params = record_##name;   \
    }                                                             \
    void real_##name params { __real___imp_##name args; }
RECORDED_GL_FUNCTIONS(WRAP)
#undef WRAP

// presentFrame() is our own, linked statically: wrapped by its mangled name.
extern "C" void __real__Z12presentFramev();
extern "C" void __wrap__Z12presentFramev() { recordPresentFrame(); }
void realPresentFrame() { __real__Z12presentFramev(); }
