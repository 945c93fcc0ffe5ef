// Building triangle lists for the set: flat quads and boxes, surfaces of
// revolution, tubes along a curve, and the final fit of a mesh into its box.
// Every front face is counter-clockwise seen from outside and every normal
// points the way its face looks, so back-face culling keeps what is seen.
#pragma once

#include <vector>

#include "set_layout.h"

struct V3 {
    float x, y, z;
};
struct V2 {
    float s, t;
};

V3 operator+(V3 a, V3 b);
V3 operator-(V3 a, V3 b);
V3 operator*(V3 a, float k);
V3 cross(V3 a, V3 b);
float dot(V3 a, V3 b);
float length(V3 a);
V3 normalize(V3 a);

struct Mesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> normals;    // unit x, y, z per vertex
    std::vector<float> texCoords;  // s, t per vertex
};

int vertexCount(const Mesh& m);

// One triangle with its own normals and texture coordinates.
void addTriangle(Mesh& m, const V3 p[3], const V3 n[3], const V2 t[3]);

// A flat quad a, b, c, d counter-clockwise seen from its front; a is the
// lower left of the picture: a gets (u0, v1), b (u1, v1), c (u1, v0), d (u0, v0).
void addQuad(Mesh& m, V3 a, V3 b, V3 c, V3 d, layout::UvRect uv);

// An axis-aligned box; faces in the order +x, -x, +y, -y, +z, -z, each with
// its own region (or skipped when `faces` leaves its bit clear).
enum BoxFace { POS_X = 1, NEG_X = 2, POS_Y = 4, NEG_Y = 8, POS_Z = 16, NEG_Z = 32, ALL_FACES = 63 };
void addBox(Mesh& m, V3 lo, V3 hi, const layout::UvRect uv[6], int faces = ALL_FACES);
void addBox(Mesh& m, V3 lo, V3 hi, layout::UvRect uv, int faces = ALL_FACES);

// A surface of revolution about a vertical axis through `centre`: the
// profile is (radius, height) pairs from bottom to top; s runs around, t runs
// along the profile from v1 (bottom) to v0 (top) of `uv`. Smooth normals.
void addLathe(Mesh& m, V3 centre, const std::vector<V2>& profile, int segments, layout::UvRect uv);

// A flat disc facing `normal` (+z or -z, +y or -y) mapped into `uv` as a disc.
void addDisc(Mesh& m, V3 centre, float radius, V3 normal, int segments, layout::UvRect uv);

// A cone-shaped speaker membrane facing +z: a ring from `outer` to `inner`
// radius that sinks by `depth`, mapped radially into `uv`.
void addCone(Mesh& m, V3 centre, float outer, float inner, float depth, int segments, layout::UvRect uv);

// A round tube of `radius` along `path`; s runs around, t along the length.
void addTube(Mesh& m, const std::vector<V3>& path, float radius, int sides);

// Moves and scales the mesh (each axis on its own) so that its bounding box
// is exactly `box`; normals follow the inverse transpose and stay unit.
void fitToBox(Mesh& m, const layout::Box& box);

// Rotates the mesh about the x axis by `degrees` (positive tips +y to +z).
void rotateX(Mesh& m, float degrees);
