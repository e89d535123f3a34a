/*
 * Places a sprite in the world from its object's transform and draws it through the camera. Plain
 * sprites become four world corners, which are projected to the screen and drawn as one quad;
 * `Bounds` uses the same corners. Sliced sprites with a border are laid out in screen pixels
 * instead, so that the border's thickness doesn't follow the object's scale.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine
{

std::array<Vec2, 4> SpriteRenderer::WorldCorners() const
{
    const Transform& t = GetTransform();
    const Vec3 pos = t.Position();
    // With no sprite, all corners fall on the position, so `Bounds` is an empty rectangle there.
    if (!m_sprite)
        return {pos.xy(), pos.xy(), pos.xy(), pos.xy()};
    const Vec3 scale = t.LossyScale();
    const Vec2 size = m_drawMode == DrawMode::Sliced ? m_size : m_sprite->WorldSize();
    const Vec2 pivot = m_sprite->Pivot();
    // Edges relative to the pivot: a width of 2 with pivot 0.25 runs from -0.5 to 1.5, and a
    // horizontal flip makes that 0.5 to -1.5.
    float x0 = -pivot.x * size.x, x1 = (1.0f - pivot.x) * size.x;
    float y0 = -pivot.y * size.y, y1 = (1.0f - pivot.y) * size.y;
    // A flip mirrors the picture about its pivot: the sprite's left edge goes to the right.
    if (m_flipX)
        x0 = -x0, x1 = -x1;
    if (m_flipY)
        y0 = -y0, y1 = -y1;
    const float radians = t.Rotation().ZDegrees() * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    auto world = [&](float x, float y)
    {
        // Scale comes before the turn, so it acts along the sprite's own axes.
        x *= scale.x;
        y *= scale.y;
        return Vec2{pos.x + x * cs - y * sn, pos.y + x * sn + y * cs};
    };
    // The order follows the picture, not the screen: corner 0 stays the sprite's bottom-left even
    // when flipped, so the texture coordinates in `Draw` need no change.
    return {world(x0, y0), world(x1, y0), world(x1, y1), world(x0, y1)};
}

Rect SpriteRenderer::Bounds() const
{
    const auto c = WorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c)
    {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void SpriteRenderer::Draw(RenderContext& context, const Camera& camera)
{
    if (!m_sprite || !m_sprite->GetTexture())
        return;
    if (m_drawMode == DrawMode::Sliced && m_sprite->HasBorder())
    {
        // Lay the 9-slice out in screen pixels around the pivot, then turn and place it.
        const Transform& t = GetTransform();
        const float upp = camera.UnitsPerPixel();
        const Vec3 scale = t.LossyScale();
        // Sizes stay positive here and the scale's sign goes into `mirror`; a flip and a negative
        // scale on the same axis cancel out.
        const Vec2 sizePx{m_size.x * std::fabs(scale.x) / upp, m_size.y * std::fabs(scale.y) / upp};
        const Vec2 pivot = m_sprite->Pivot();
        const Rect local{-pivot.x * sizePx.x, -pivot.y * sizePx.y, sizePx.x, sizePx.y};
        const Vec3 at = camera.WorldToScreenPoint(t.Position());
        const Vec2 mirror{(m_flipX ? -1.0f : 1.0f) * (scale.x < 0 ? -1.0f : 1.0f),
                          (m_flipY ? -1.0f : 1.0f) * (scale.y < 0 ? -1.0f : 1.0f)};
        const Affine2 toScreen = Affine2::TRS(at.xy(), t.Rotation().ZDegrees(), mirror);
        // Screen pixels per texture pixel, without the object's scale: 100 pixels per unit at
        // 0.005 units per screen pixel gives 2.
        const float borderScale = 1.0f / (m_sprite->PixelsPerUnit() * upp);
        context.DrawSliced(*m_sprite, local, m_color, borderScale, toScreen);
        return;
    }
    // Sliced sprites without a border also come here, stretched to `m_size` by `WorldCorners`.
    const auto w = WorldCorners();
    std::array<Vec2, 4> s;
    for (std::size_t i = 0; i < 4; ++i)
        s[i] = camera.WorldToScreenPoint(w[i]).xy();
    context.DrawQuad(m_sprite->GetTexture().get(), s, m_sprite->UvRect(), m_color);
}

} // namespace engine
