// Lookup of the embedded asset set. The bytes themselves are assembled from
// the generated files (asset_set.S); this file only gives them their shapes.
#include "asset_set.h"

extern "C" {
extern const unsigned char asset_textures[];
extern const uint32_t asset_texture_offsets[LAST_EMBEDDED_TEXTURE];
extern const uint32_t asset_texture_lengths[LAST_EMBEDDED_TEXTURE];
extern const unsigned char asset_font[];
extern const uint32_t asset_font_length;
extern const float asset_meshes[];
}

namespace {

// Filled in at compile time from the generator's table: the arrays of every
// mesh are offsets into asset_meshes.
#define MESH(count, positions, normals, texCoords) \
    {count, asset_meshes + (positions), asset_meshes + (normals), asset_meshes + (texCoords)},
const MeshData MESHES[MESH_COUNT] = {
#include "mesh_table.inc"
};
#undef MESH

const MeshData NO_MESH = {0, nullptr, nullptr, nullptr};

}  // namespace

EmbeddedBlob textureBlob(TextureId id) {
    if (id < FIRST_EMBEDDED_TEXTURE || id > LAST_EMBEDDED_TEXTURE) return {nullptr, 0};
    return {asset_textures + asset_texture_offsets[id - 1], asset_texture_lengths[id - 1]};
}

EmbeddedBlob fontBlob() { return {asset_font, asset_font_length}; }

const MeshData& meshData(MeshId m) {
    if (m < M1 || m > M24) return NO_MESH;
    return MESHES[m - M1];
}
