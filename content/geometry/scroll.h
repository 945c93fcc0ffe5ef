// The scroll text and the curve it travels along.
#pragma once

#include <string>
#include <vector>

#include "mesh_builder.h"

// Points of the curve, 3457 of them, evenly spaced along its length: out of
// the pit beside the cable, round the back of the set in a slow corkscrew,
// and up over the viewer's head.
std::vector<V3> buildScrollPath();

// The greetings: 25 items (an opening sentence, a greeting in two parts, 21
// group names, a closing line) separated by runs of spaces, 3876 characters.
// Empty if the items do not fit the lengths (a mistake in the source).
std::string buildScrollText();
