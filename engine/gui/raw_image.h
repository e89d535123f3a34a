/** @file
 * `RawImage`: a texture (or part of it, `UvRect`) stretched over the object's rectangle,
 * for pictures that are not sprites (downloaded pictures, render results).
 */
#pragma once

#include "engine/gui/graphic.h"

#include <memory>

namespace engine
{

class Texture;

class RawImage : public Graphic
{
public:
    RawImage() = default;
    RawImage(const RawImage&) = default;

    const std::shared_ptr<Texture>& GetTexture() const { return m_Texture; }
    void SetTexture(std::shared_ptr<Texture> texture) { m_Texture = std::move(texture); }
    /// The part of the texture shown, 0..1 with the origin at its lower-left corner.
    Rect UvRect() const { return m_UvRect; }
    void SetUvRect(Rect uv) { m_UvRect = uv; }
    /// Sizes the rectangle to the texture's pixels × the uv rectangle.
    void SetNativeSize();

    void Draw(const GraphicDraw& draw) override;

private:
    std::shared_ptr<Texture> m_Texture;
    Rect m_UvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace engine
