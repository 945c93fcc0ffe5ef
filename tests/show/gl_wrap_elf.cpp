// The recording seam on ELF: linked with --wrap=glBindTexture (and so on),
// every call to glBindTexture reaches __wrap_glBindTexture, and
// __real_glBindTexture is the driver's.
#include "gl_recorder.h"

#define WRAP(name, params, args)                                     \
    extern "C" void __real_##name params;                            \
    extern "C" void __wrap_##name params { record_##name args; }     \
    void real_##name params { __real_##name args; }
RECORDED_GL_FUNCTIONS(WRAP)
#undef WRAP

// presentFrame() is C++: its symbol is the mangled name.
extern "C" void __real__Z12presentFramev();
extern "C" void __wrap__Z12presentFramev() { recordPresentFrame(); }
void realPresentFrame() { __real__Z12presentFramev(); }
