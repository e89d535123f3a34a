/** @file
 * Everything the generator writes: pictures, sounds and their side sheets, by resource path.
 *
 * The output folder is a resources root of the game, so "SFX/hecheng.wav" is the clip
 * "SFX/hecheng" and "Fruits/skin0/fruit_3.png" the sprite "Fruits/skin0/fruit_3".
 */
#pragma once

#include "tools/assetgen/canvas.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace assetgen
{

/// Borders (pixels) of a picture that is stretched as nine slices; all zero when it is not.
struct NineSlice
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsSliced() const { return left || top || right || bottom; }
};

struct PictureAsset
{
    std::string path; ///< file path under the output folder, with ".png"
    int width = 0;    ///< pixels
    int height = 0;   ///< pixels
    float scale = 1;  ///< pixels per design unit
    std::function<void(Canvas&)> paint;
    NineSlice slice;
    std::string group; ///< where the contact sheet shows it ("fruit", "ui")
};

struct SoundAsset
{
    std::string path;                           ///< file path under the output folder, with ".wav"
    std::function<std::vector<float>()> render; ///< mono samples in -1..1 at SOUND_SAMPLE_RATE
    bool loops = false;                         ///< music: the end runs seamlessly into the start
};

std::vector<PictureAsset> FruitPictures();
std::vector<PictureAsset> UiPictures();
std::vector<SoundAsset> SoundClips();

/// Renders one picture.
Canvas RenderPicture(const PictureAsset& asset);

/// Writes every asset, the side sheets and the contact sheets under `root`; returns the
/// paths written, relative to `root`, in catalogue order. `threads` = 0 uses the machine's.
std::vector<std::string> GenerateAll(const std::filesystem::path& root, unsigned threads = 0);

} // namespace assetgen
