// What both display backends share and portable code does not call: the
// OpenGL state set once after the context is made, and the substring search
// used on the driver's extension string.
#pragma once

#include <string>

// The fixed OpenGL state every later drawing relies on, in this order:
// setViewport(0, 0), clear depth 1, depth test with GL_LEQUAL, depth range
// 0 to 10 (OpenGL clamps the far value to 1), perspective-correction hint
// GL_NICEST. Needs a current context; reads `display` for the desktop size.
void setGlDefaults();

// Plain substring search: the first occurrence of `needle` in `haystack`, or
// null when there is none. A null haystack (a driver that returns no string)
// contains nothing; an empty needle is found at the start.
const char* findSubstring(const char* haystack, const char* needle);

// Prints "display: <why>" on stderr and keeps `why` for displayFailure().
void reportDisplayFailure(const std::string& why);
