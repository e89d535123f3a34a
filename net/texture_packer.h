/** @file
 * `TexturePacker`: packs an opaque texture into a compact pair, a half-resolution colour
 * texture (main) and a full-resolution luminance texture (second), about 44% of the bytes of
 * the original at full detail of brightness. The opaque shader joins them: each pixel takes the
 * colour of its main texel, rescaled to the luminance of its second texel (`Join` does the
 * same on the CPU). `PackAsync` packs on a worker thread and reports in a later frame, on the
 * main thread, through the task scheduler.
 */
#pragma once

#include <functional>
#include <memory>

namespace engine
{
class Texture;
}

namespace net
{

class TexturePacker
{
public:
    static constexpr const char* OPAQUE_SHADER = "TexturePacker/Opaque";
    /// Material switch of the opaque shader: 1 draws the joined texture in grey.
    static constexpr const char* GREYSCALE_PROPERTY = "_GreyScale";
    static constexpr const char* SECOND_TEXTURE_PROPERTY = "_SecondTex";

    using Packed =
        std::function<void(std::shared_ptr<engine::Texture> main, std::shared_ptr<engine::Texture> second)>;

    /// Packs `texture` (alpha is ignored) on a worker and reports the pair in a later frame.
    static void PackAsync(std::shared_ptr<engine::Texture> texture, Packed onPacked);
    /// The pair at once.
    static void Pack(const engine::Texture& texture, std::shared_ptr<engine::Texture>& main,
                     std::shared_ptr<engine::Texture>& second);
    /// The opaque shader's result, as a texture of the second texture's size.
    static std::shared_ptr<engine::Texture> Join(const engine::Texture& main, const engine::Texture& second,
                                                 bool greyscale);
    /// Whether every pixel is fully opaque (the textures packing is for).
    static bool IsOpaque(const engine::Texture& texture);
};

} // namespace net
