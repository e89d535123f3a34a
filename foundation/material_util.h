/** @file
 * Material rendering modes: the render queue, blend factors, depth write and shader keywords
 * that each mode stands for. Applying them to a material, and the texture copies and
 * releases, arrive with the render layer's material and texture types.
 */
#pragma once

#include <array>
#include <string_view>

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
};
