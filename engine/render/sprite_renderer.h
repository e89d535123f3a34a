/** @file
 * `SpriteRenderer`: draws a sprite at its object's transform.
 *
 * Size: the sprite's pixel rectangle / its pixels per unit, times the object's world scale
 * (`Transform::LossyScale`); in `DrawMode::Sliced` the size is `Size()` in world units at scale
 * 1 and the sprite's 9-slice border keeps its thickness. The sprite's pivot sits on the
 * object's position; the picture turns with the object's world z rotation. Colour multiplies
 * the sprite's pixels (alpha included). Flips mirror the picture about its pivot.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"

#include <array>
#include <memory>

namespace engine
{

class Sprite;

class SpriteRenderer : public Renderer, public ColorTarget
{
public:
    enum class DrawMode
    {
        Simple, ///< the sprite's own size times the world scale
        Sliced, ///< `Size()` world units, 9-sliced by the sprite's border
    };

    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer&) = default;

    const std::shared_ptr<Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { m_sprite = std::move(sprite); }
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    bool FlipX() const { return m_flipX; }
    void SetFlipX(bool flip) { m_flipX = flip; }
    bool FlipY() const { return m_flipY; }
    void SetFlipY(bool flip) { m_flipY = flip; }
    DrawMode GetDrawMode() const { return m_drawMode; }
    void SetDrawMode(DrawMode mode) { m_drawMode = mode; }
    /// Size in world units at scale 1 for `DrawMode::Sliced`.
    Vec2 Size() const { return m_size; }
    void SetSize(Vec2 size) { m_size = size; }

    /// The four world corners of the picture: bottom-left, bottom-right, top-right, top-left
    /// of the (unflipped) sprite.
    std::array<Vec2, 4> WorldCorners() const;
    Rect Bounds() const override;
    void Draw(RenderContext& context, const Camera& camera) override;

    Color AnimatedColor() const override { return m_color; }
    void SetAnimatedColor(Color color) override { m_color = color; }

private:
    std::shared_ptr<Sprite> m_sprite;
    Color m_color = Color::White();
    bool m_flipX = false;
    bool m_flipY = false;
    DrawMode m_drawMode = DrawMode::Simple;
    Vec2 m_size{1.0f, 1.0f};
};

} // namespace engine
