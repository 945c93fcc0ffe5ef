// The 24 meshes of the set, M1..M24, each fitted to its box in
// set_layout.h. What each one is and how its texture is laid out is written
// next to its builder.
#pragma once

#include <array>

#include "mesh_builder.h"

std::array<Mesh, 24> buildSetMeshes();
