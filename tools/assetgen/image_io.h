/** @file
 * Saving canvases as PNG files (through SDL2_image) and reading PNGs back.
 */
#pragma once

#include "tools/assetgen/canvas.h"

#include <filesystem>
#include <optional>

namespace assetgen
{

/// Writes the canvas as a 32-bit RGBA PNG, creating the folder. Throws std::runtime_error
/// with SDL's message when the file cannot be written.
void SavePng(const Canvas& canvas, const std::filesystem::path& file);

/// Reads a PNG into a canvas of scale 1, or none when it cannot be read.
std::optional<Canvas> LoadPng(const std::filesystem::path& file);

} // namespace assetgen
