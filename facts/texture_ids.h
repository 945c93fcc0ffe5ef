// Texture names of the show: the 72 embedded images, then the text pages.
// Ids are the OpenGL texture names the show creates, in order.
#pragma once

using TextureId = int;

constexpr TextureId FIRST_EMBEDDED_TEXTURE = 1;
constexpr TextureId LAST_EMBEDDED_TEXTURE = 72;
constexpr TextureId EMBEDDED_TEXTURE_COUNT = LAST_EMBEDDED_TEXTURE - FIRST_EMBEDDED_TEXTURE + 1;

// The set's images, named after what they show on their mesh. A name ending
// in _SET is the first of five consecutive images, one for each colour
// scheme 0 … 4 (see schemeTexture).
constexpr TextureId MAT_SET = 1;               // M1, the plank over the pit
constexpr TextureId SPEAKER_STACK_SET = 6;     // M2
constexpr TextureId SPEAKER_STAND_TEXTURE = 11; // M3
constexpr TextureId RACK_TEXTURE = 12;         // M4
constexpr TextureId DRIVE_TOWER_TEXTURE = 13;  // M5
constexpr TextureId MONITOR_SET = 14;          // M6
constexpr TextureId COMPUTER_TEXTURE = 19;     // M7
constexpr TextureId PIT_SET = 20;              // M8
constexpr TextureId AMBER_RISER_TEXTURE = 25;  // M9
constexpr TextureId RISER_SET = 26;            // M10
constexpr TextureId LIGHT_WELL_SET = 31;       // M11
constexpr TextureId CYAN_RISER_TEXTURE = 36;   // M12
constexpr TextureId PINK_RISER_TEXTURE = 37;   // M13
constexpr TextureId FLOOR_TEXTURE = 38;        // M14, the hall's ground
constexpr TextureId SCREEN_SET = 39;           // M15, the framed picture
constexpr TextureId POSTER_TEXTURE = 44;       // M16
constexpr TextureId CONE_TEXTURE = 45;         // M17
constexpr TextureId DRUM_TEXTURE = 46;         // M18
constexpr TextureId SUN_BANNER_SET = 47;       // M19
constexpr TextureId WORDS_BANNER_SET = 52;     // M20
constexpr TextureId WAVES_BANNER_SET = 57;     // M21
constexpr TextureId TINTED_GRID_TEXTURE = 62;  // M22, tinted by "cam.s"
constexpr TextureId TINTED_RINGS_TEXTURE = 63; // M23, tinted by "cam.s"
constexpr TextureId CABLE_SET = 67;            // M24

constexpr int COLOUR_SCHEME_COUNT = 5;

// The image of colour scheme `scheme` (0 … 4) in the set starting at `set`.
constexpr TextureId schemeTexture(TextureId set, int scheme) { return set + scheme; }

// The overlays' own images among the embedded ones.
constexpr TextureId PANEL_BACKING_TEXTURE = 64;
constexpr TextureId LOGO_TEXTURE = 65;
constexpr TextureId SUNGLASSES_TEXTURE = 66;
constexpr TextureId EXIT_CARD_TEXTURE = 72;

// Text page p (1 … 12) is texture FIRST_TEXT_PAGE + p - 1, so "scene" value
// p binds texture p + TEXT_PAGE_OFFSET.
constexpr TextureId FIRST_TEXT_PAGE = 73;
constexpr TextureId LAST_TEXT_PAGE = 84;
constexpr int TEXT_PAGE_COUNT = LAST_TEXT_PAGE - FIRST_TEXT_PAGE + 1;
constexpr int TEXT_PAGE_OFFSET = FIRST_TEXT_PAGE - 1;

// What each of the set's 24 meshes wears: one image, or one of a scheme
// set. Indexed by the mesh's number (M1 is 1).
struct MeshTexture {
    TextureId texture; // the image, or the first of its scheme set
    bool bySchemeSet;
};
constexpr int SET_MESH_COUNT = 24;
constexpr MeshTexture MESH_TEXTURES[SET_MESH_COUNT + 1] = {
    {0, false}, // no mesh 0
    {MAT_SET, true},
    {SPEAKER_STACK_SET, true},
    {SPEAKER_STAND_TEXTURE, false},
    {RACK_TEXTURE, false},
    {DRIVE_TOWER_TEXTURE, false},
    {MONITOR_SET, true},
    {COMPUTER_TEXTURE, false},
    {PIT_SET, true},
    {AMBER_RISER_TEXTURE, false},
    {RISER_SET, true},
    {LIGHT_WELL_SET, true},
    {CYAN_RISER_TEXTURE, false},
    {PINK_RISER_TEXTURE, false},
    {FLOOR_TEXTURE, false},
    {SCREEN_SET, true},
    {POSTER_TEXTURE, false},
    {CONE_TEXTURE, false},
    {DRUM_TEXTURE, false},
    {SUN_BANNER_SET, true},
    {WORDS_BANNER_SET, true},
    {WAVES_BANNER_SET, true},
    {TINTED_GRID_TEXTURE, false},
    {TINTED_RINGS_TEXTURE, false},
    {CABLE_SET, true},
};

// The texture mesh `mesh` (1 … 24) is drawn with in colour scheme `scheme`.
constexpr TextureId meshTexture(int mesh, int scheme)
{
    const MeshTexture& worn = MESH_TEXTURES[mesh];
    return worn.bySchemeSet ? schemeTexture(worn.texture, scheme) : worn.texture;
}
