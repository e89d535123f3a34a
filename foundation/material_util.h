/** @file
 * Material rendering modes (the render queue, blend factors, depth write and shader keywords
 * each mode stands for, and applying them to a material), and texture helpers: copies,
 * releases, JPEG files.
 *
 * Engine textures always keep their pixels on the CPU, so "readable" and "non-readable"
 * copies are made alike; the flags are kept for the callers' intent.
 */
#pragma once

#include "engine/sched/routine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation
{

class Material;

} // namespace foundation
namespace engine
{
class Texture;
}

namespace foundation
{

enum class RenderingMode
{
    Opaque = 0,
    Cutout = 1,
    Fade = 2,
    Transparent = 3,
};

enum class BlendFactor
{
    Zero,
    One,
    SrcAlpha,
    OneMinusSrcAlpha,
};

/// What `SetMaterialRenderingMode` sets on a material for one mode.
struct RenderingModeSettings
{
    /// -1 keeps the shader's own queue.
    int renderQueue = -1;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor dstBlend = BlendFactor::Zero;
    bool zWrite = true;
    /// The keyword switched on ("" for none) and those switched off ("" entries are unused).
    std::string_view keywordOn;
    std::array<std::string_view, 3> keywordsOff;
};

class MaterialUtil
{
public:
    /// Material property names the settings are written to.
    static constexpr std::string_view SRC_BLEND = "_SrcBlend";
    static constexpr std::string_view DST_BLEND = "_DstBlend";
    static constexpr std::string_view Z_WRITE = "_ZWrite";
    static constexpr std::string_view ALPHATEST_ON = "_ALPHATEST_ON";
    static constexpr std::string_view ALPHABLEND_ON = "_ALPHABLEND_ON";
    static constexpr std::string_view ALPHAPREMULTIPLY_ON = "_ALPHAPREMULTIPLY_ON";

    static RenderingModeSettings GetRenderingModeSettings(RenderingMode renderingMode);
    /// Writes the mode's queue, "_SrcBlend", "_DstBlend", "_ZWrite" and keywords to `material`.
    static void SetMaterialRenderingMode(Material& material, RenderingMode renderingMode);

    /// Gives the texture up; with `readable`, first shrinks its pixels to 1 x 1 so whoever
    /// still holds it keeps nothing large alive. `texture` is empty afterwards.
    static void DestroyTexture(std::shared_ptr<engine::Texture>& texture, bool readable);
    /// A new texture of the same size and pixels.
    static std::shared_ptr<engine::Texture> CopyTexture(const engine::Texture& texture, bool dstReadable);
    /// A copy drawn from the source's pixels: with `hasAlpha` as they are, else made opaque.
    static std::shared_ptr<engine::Texture> CopyNonReadableTexture(const engine::Texture& texture,
                                                                   bool hasAlpha, bool dstReadable);
    /// The texture as JPEG bytes of `quality` (1..100); none when encoding fails.
    static std::optional<std::vector<std::uint8_t>> EncodeToJPG(const engine::Texture& texture, int quality);
    /// A routine: encodes the texture and waits for the asynchronous write of `savePath`.
    static engine::Routine SaveTextureToJPG(std::shared_ptr<engine::Texture> texture, std::string savePath,
                                            int quality);
};

/// Draws a grid of byte values as a palette texture for inspection: each value is a cell of
/// `cellSize` pixels, coloured by `ColorOf` (0 black, then 15 distinct hues whose brightness
/// steps with the value's high bits).
class DataToColorVisualizer
{
public:
    static std::uint32_t ColorOf(std::uint8_t value);
    /// `data` holds `columns` values per row, rows from the top; a short last row is padded
    /// with 0. Throws std::invalid_argument for columns or cellSize below 1.
    static std::shared_ptr<engine::Texture> Render(const std::vector<std::uint8_t>& data, int columns,
                                                   int cellSize);
};

} // namespace foundation
