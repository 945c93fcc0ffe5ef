// The embedded asset set: the PNG images (texture ids FIRST_EMBEDDED_TEXTURE
// to LAST_EMBEDDED_TEXTURE), one TrueType font, the set's meshes, the
// scroll path and the scroll text, compiled into the program as constant data
// by the generators in content/. Read-only; lookups only.
#pragma once

#include "texture_ids.h"

#include <cstdint>

struct EmbeddedBlob {
    const unsigned char* bytes;
    uint32_t length;
};

enum MeshId : int {
    M1 = 1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12,
    M13, M14, M15, M16, M17, M18, M19, M20, M21, M22, M23, M24,
};
constexpr int MESH_COUNT = 24;

// A non-indexed triangle list; the three arrays are tightly packed.
struct MeshData {
    int32_t vertexCount;     // a multiple of 3
    const float* positions;  // vertexCount × (x, y, z)
    const float* normals;    // vertexCount × unit (x, y, z)
    const float* texCoords;  // vertexCount × (s, t), within 0..1
};

// The PNG of embedded image `id` (FIRST_EMBEDDED_TEXTURE ..
// LAST_EMBEDDED_TEXTURE); an empty blob for other ids.
EmbeddedBlob textureBlob(TextureId id);

// The TrueType font, family "Hero Of Fools".
EmbeddedBlob fontBlob();

// The triangles of mesh `m`.
const MeshData& meshData(MeshId m);

// The curve the scroll text travels along: points in the meshes' model space,
// about 0.004 apart. The show uses indices 1..3456.
constexpr int SCROLL_PATH_POINTS = 3457;
extern "C" const float ScrollPath[SCROLL_PATH_POINTS][3];

// The greetings, printable ASCII, NUL-terminated.
constexpr int SCROLL_TEXT_LENGTH = 3876;
extern "C" const char scrollText[SCROLL_TEXT_LENGTH + 1];
