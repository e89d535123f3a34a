/** @file
 * Renders a `TextLayout` into one texture with SDL2_ttf: each run drawn with its face, size,
 * style and colour, blended onto a transparent picture in straight alpha (so antialiased
 * edges keep their colour on any background).
 */
#pragma once

#include "engine/core/math_types.h"

#include <memory>

namespace engine
{

class Texture;
class TextLayout;

struct TextTexture
{
    std::shared_ptr<Texture> texture;
    /// What the texture covers, in the layout's rect space (units).
    Rect area;
};

/// Nothing (a null texture) when the layout has no visible characters.
TextTexture RenderTextLayout(const TextLayout& layout);

} // namespace engine
