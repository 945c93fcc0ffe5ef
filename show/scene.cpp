// The 3D set: 24 meshes, each with its texture, in a fixed order. "rgbs"
// picks one of five texture sets for eleven meshes; "cam.s" switches colour
// channels of two meshes off.
#include "show.h"

#include "asset_set.h"

#include <GL/gl.h>

namespace {

struct MeshDraw {
    MeshId mesh;
    int texture;   // first id of a scheme set when bySchemeSet
    bool bySchemeSet;
};

// Drawn white, after the two tinted meshes.
constexpr MeshDraw WHITE_MESHES[] = {
    {M9, 25, false},  {M12, 36, false}, {M13, 37, false}, {M14, 38, false},
    {M3, 11, false},  {M4, 12, false},  {M17, 45, false}, {M18, 46, false},
    {M16, 44, false}, {M8, 20, true},   {M10, 26, true},  {M11, 31, true},
    {M19, 47, true},  {M20, 52, true},  {M21, 57, true},  {M1, 1, true},
    {M24, 67, true},  {M6, 14, true},   {M2, 6, true},    {M15, 39, true},
};

void drawMesh(MeshId m)
{
    const MeshData& mesh = meshData(m);
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions);
    glNormalPointer(GL_FLOAT, 0, mesh.normals);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords);
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
}

void drawTextured(MeshId m, int texture)
{
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    drawMesh(m);
}

// A channel is kept (1) while its flag bit is clear and removed (0) when set.
float channel(int32_t flags, int bit)
{
    return (uint32_t(flags) >> bit) & 1u ? 0.0f : 1.0f;
}

} // namespace

void drawScene(Row row)
{
    int s = colourScheme(trackValue(showTracks.rgbs, row));
    int32_t tintFlags = roundToInt32(trackValue(showTracks.camS, row));

    // These two take the colour left by the previous frame.
    drawTextured(M5, 13);
    drawTextured(M7, 19);

    glColor4f(channel(tintFlags, 0), channel(tintFlags, 1), channel(tintFlags, 2), 1.0f);
    drawTextured(M22, 62);
    glColor4f(channel(tintFlags, 3), channel(tintFlags, 4), channel(tintFlags, 5), 1.0f);
    drawTextured(M23, 63);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (const MeshDraw& draw : WHITE_MESHES)
        drawTextured(draw.mesh, draw.bySchemeSet ? draw.texture + s : draw.texture);
}
