// PNG files for the content tools: writing (libpng, the Up filter only, so
// that the show decodes them quickly) and reading back for the contact sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PngKind { RGB, RGBA, PALETTE };

// Writes 8-bit pixels: `pixels` holds 3 (RGB) or 4 (RGBA) bytes per pixel, or
// one palette index per pixel with `palette` holding 3 bytes per entry and
// `alphas` (may be empty) the opacity of the first entries (a tRNS chunk).
// Returns false (and says why on stderr) when the file cannot be written. The
// file is written as every output of ours is (platform/output_files.h): never
// over what is not a regular file, never half.
bool writePng(const std::string& path, int width, int height, PngKind kind, const std::vector<uint8_t>& pixels,
              const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& alphas = {});

// The same PNG as writePng, in memory. False when libpng fails.
bool encodePng(int width, int height, PngKind kind, const std::vector<uint8_t>& pixels,
               const std::vector<uint8_t>& palette, const std::vector<uint8_t>& alphas,
               std::vector<uint8_t>& bytes);

// Reads any PNG as 8-bit RGBA. Returns false when it cannot.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
