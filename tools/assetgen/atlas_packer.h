/** @file
 * Atlases: the pictures drawn together packed into one picture each, so that a frame draws
 * them from one texture (one batch on a GPU, one picture read at start-up).
 *
 * The packer reads the pictures already written under the resources root, lays them out in
 * shelves with a border of 2 pixels around each, copies each picture's edge into its border (a
 * GPU's smooth sampling at a picture's edge then reads the edge, as from a texture of its own),
 * and writes "Atlases/NAME.png" and the index "atlases.json" that the engine reads.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen
{

struct AtlasGroup
{
    std::string name;               ///< "Atlases/scene"
    std::vector<std::string> paths; ///< resource paths of its pictures, without ".png"
};

/// The game's atlases: one per fruit skin, the field and effects, the HUD (round buttons, icons,
/// the score panel), and the rest of the UI. An atlas is read whole when its first picture is
/// drawn, so the split follows what the first frame shows: start-up reads only the field and
/// the HUD.
std::vector<AtlasGroup> AtlasGroups(const std::vector<std::string>& picturePaths);

/// Writes every group's atlas and the index under `root`; the files written. Throws
/// std::runtime_error when a picture cannot be read or the atlas cannot be written.
std::vector<std::string> WriteAtlases(const std::filesystem::path& root,
                                      const std::vector<AtlasGroup>& groups);

} // namespace assetgen
