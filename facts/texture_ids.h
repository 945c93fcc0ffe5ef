// Texture names of the show: the 72 embedded images, then the text pages.
// Ids are the OpenGL texture names the show creates, in order.
#pragma once

using TextureId = int;

constexpr TextureId FIRST_EMBEDDED_TEXTURE = 1;
constexpr TextureId LAST_EMBEDDED_TEXTURE = 72;
constexpr TextureId EMBEDDED_TEXTURE_COUNT = LAST_EMBEDDED_TEXTURE - FIRST_EMBEDDED_TEXTURE + 1;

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
