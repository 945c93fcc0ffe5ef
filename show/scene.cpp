// The 3D set: 24 meshes, each with its texture, in a fixed order. "rgbs"
// picks one of five texture sets for eleven meshes; "cam.s" switches colour
// channels of two meshes off.
#include "show.h"

#include "asset_set.h"

#include <GL/gl.h>

namespace {

// Drawn white, after the two tinted meshes.
constexpr MeshId WHITE_MESHES[] = {
    M9, M12, M13, M14, M3, M4, M17, M18, M16, M8, M10, M11, M19, M20, M21, M1, M24, M6, M2, M15,
};

void drawMesh(MeshId m)
{
    const MeshData& mesh = meshData(m);
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions);
    glNormalPointer(GL_FLOAT, 0, mesh.normals);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords);
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
}

// Each mesh wears its own texture (facts/texture_ids.h), eleven of them the
// one of colour scheme `scheme`.
void drawTextured(MeshId m, int scheme)
{
    glBindTexture(GL_TEXTURE_2D, GLuint(meshTexture(m, scheme)));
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
    int s = colourScheme(trackValue(showTracks[TrackId::Rgbs], row));
    int32_t tintFlags = roundToInt32(trackValue(showTracks[TrackId::CamS], row));

    // These two take the colour left by the previous frame.
    drawTextured(M5, s);
    drawTextured(M7, s);

    glColor4f(channel(tintFlags, 0), channel(tintFlags, 1), channel(tintFlags, 2), 1.0f);
    drawTextured(M22, s);
    glColor4f(channel(tintFlags, 3), channel(tintFlags, 4), channel(tintFlags, 5), 1.0f);
    drawTextured(M23, s);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (MeshId mesh : WHITE_MESHES)
        drawTextured(mesh, s);
}
