/*
 * Turns an image's settings into draw calls and reports the size its sprite asks of the layout.
 * `Draw` fits the rectangle to the sprite's aspect if wanted, then takes one path: a partial fill,
 * a sliced sprite, a whole sprite, or a plain coloured quad when there is no sprite. Partial fills
 * cut a strip for the straight methods and a fan from `Wedge` for the radial ones, with
 * `RayToBoundary` finding where the fan's two edges meet the rectangle. Preferred sizes, native
 * size and sliced borders share the scale from `UnitsPerSpritePixel`.
 */
#include "engine/gui/image.h"

#include "engine/gui/rect_transform.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine
{
namespace
{
constexpr float PI = 3.14159265358979f;
/// Reference units per sprite pixel at 1 pixel per unit; sprites of 100 pixels per unit show
/// one pixel per unit.
constexpr float REFERENCE_PIXELS_PER_UNIT = 100.0f;

// The point where a ray from `c`, inside `r` or on its edge, leaves `r`: the nearer of the exits
// on x and y. From the centre of a 100 x 50 rectangle at 45 degrees, x exits at 70.7 and y at
// 35.4, so the ray ends on the top edge.
Vec2 RayToBoundary(Vec2 c, float degrees, const Rect& r)
{
    const Vec2 d{std::cos(degrees * PI / 180.0f), std::sin(degrees * PI / 180.0f)};
    // Near-zero components are skipped: at 90 degrees the float cosine is about -4e-8, and with
    // `c` on the left edge it would give a distance of 0 and collapse the ray.
    float t = INFINITY;
    if (d.x > 1e-6f)
        t = std::min(t, (r.xMax() - c.x) / d.x);
    else if (d.x < -1e-6f)
        t = std::min(t, (r.xMin() - c.x) / d.x);
    if (d.y > 1e-6f)
        t = std::min(t, (r.yMax() - c.y) / d.y);
    else if (d.y < -1e-6f)
        t = std::min(t, (r.yMin() - c.y) / d.y);
    if (!std::isfinite(t) || t < 0.0f)
        t = 0.0f;
    return c + d * t;
}

/// The polygon of `r` inside the wedge from `start` degrees, sweeping `sweep` degrees
/// (negative = clockwise) around `c`, as a fan: centre first.
std::vector<Vec2> Wedge(const Rect& r, Vec2 c, float start, float sweep)
{
    // The rectangle's outline bends at its corners, so those inside the sweep must join the two
    // ray ends, or the fan would cut straight across them.
    std::vector<Vec2> points{c, RayToBoundary(c, start, r)};
    struct Corner
    {
        float offset;
        Vec2 p;
    };
    std::vector<Corner> corners;
    const float sign = sweep < 0.0f ? -1.0f : 1.0f;
    for (Vec2 p : {Vec2{r.xMin(), r.yMin()}, Vec2{r.xMax(), r.yMin()}, Vec2{r.xMax(), r.yMax()},
                   Vec2{r.xMin(), r.yMax()}})
    {
        const Vec2 d = p - c;
        // A corner origin coincides with one of the corners, which has no direction from itself
        // and is already the fan's first point.
        if (d.Length() < 1e-4f)
            continue;
        // Degrees travelled from `start` in the sweep's direction, brought into 0..360. On a
        // square swept clockwise from -90, the bottom-left corner (-135) gets 45 and the top-left
        // (135) gets -225, hence 135.
        float offset = (std::atan2(d.y, d.x) * 180.0f / PI - start) * sign;
        offset = std::fmod(offset, 360.0f);
        if (offset < 0.0f)
            offset += 360.0f;
        // The margin drops corners lying on the start or end ray, since `RayToBoundary` already
        // supplies those points.
        if (offset > 1e-3f && offset < std::fabs(sweep) - 1e-3f)
            corners.push_back({offset, p});
    }
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.offset < b.offset; });
    for (const Corner& k : corners)
        points.push_back(k.p);
    points.push_back(RayToBoundary(c, start + sweep, r));
    return points;
}
} // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite)
{
    // The preferred size depends on the sprite, so a real change marks the layout and setting the
    // same sprite again costs nothing.
    if (sprite == m_Sprite)
        return;
    m_Sprite = std::move(sprite);
    SetLayoutDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> sprite)
{
    if (sprite == m_OverrideSprite)
        return;
    m_OverrideSprite = std::move(sprite);
    SetLayoutDirty();
}

float Image::UnitsPerSpritePixel() const
{
    const Sprite* sprite = ActiveSprite().get();
    const float ppu = sprite ? sprite->PixelsPerUnit() : REFERENCE_PIXELS_PER_UNIT;
    // 200 pixels per unit give 0.5 units per pixel; a missing sprite or a value of zero or less
    // gives 1.
    return REFERENCE_PIXELS_PER_UNIT / (ppu > 0.0f ? ppu : REFERENCE_PIXELS_PER_UNIT);
}

void Image::SetNativeSize()
{
    const Sprite* sprite = ActiveSprite().get();
    if (!sprite)
        return;
    RectTransform& rect = GetRectTransform();
    // The anchors meet first so that the size delta alone gives the size: 200 x 100 pixels at 50
    // pixels per unit become 400 x 200.
    rect.SetAnchorMax(rect.AnchorMin());
    rect.SetSizeDelta(sprite->PixelRect().Size() * UnitsPerSpritePixel());
}

float Image::PreferredWidth() const
{
    const Sprite* sprite = ActiveSprite().get();
    if (!sprite)
        return 0.0f;
    // Only the borders need room, as the middle stretches: borders of 10 and 10 pixels at 1 unit
    // each with a multiplier of 2 ask for 10 units. The setter keeps the divisor at 0.01 or more.
    if (m_Type == Type::Sliced)
        return (sprite->Border().left + sprite->Border().right) * UnitsPerSpritePixel() /
               m_PixelsPerUnitMultiplier;
    return sprite->PixelRect().width * UnitsPerSpritePixel();
}

float Image::PreferredHeight() const
{
    const Sprite* sprite = ActiveSprite().get();
    if (!sprite)
        return 0.0f;
    if (m_Type == Type::Sliced)
        return (sprite->Border().bottom + sprite->Border().top) * UnitsPerSpritePixel() /
               m_PixelsPerUnitMultiplier;
    return sprite->PixelRect().height * UnitsPerSpritePixel();
}

void Image::Draw(const GraphicDraw& draw)
{
    const Sprite* sprite = ActiveSprite().get();
    Rect rect = GetRectTransform().GetRect();
    const Color color = DrawColor(draw);
    if (rect.width <= 0.0f || rect.height <= 0.0f)
        return;

    if (m_PreserveAspect && sprite && sprite->PixelRect().height > 0.0f && m_Type != Type::Sliced)
    {
        // Shrink one side to the sprite's aspect, keeping the pivot's place.
        const Vec2 pivot = GetRectTransform().Pivot();
        const float spriteRatio = sprite->PixelRect().width / sprite->PixelRect().height;
        const float rectRatio = rect.width / rect.height;
        // A 200 x 100 rectangle with a square sprite becomes 100 wide; a pivot of 0.5 moves its
        // left edge by 50, leaving equal gaps.
        if (rectRatio > spriteRatio)
        {
            const float w = rect.height * spriteRatio;
            rect.x += (rect.width - w) * pivot.x;
            rect.width = w;
        }
        else
        {
            const float h = rect.width / spriteRatio;
            rect.y += (rect.height - h) * pivot.y;
            rect.height = h;
        }
    }

    switch (m_Type)
    {
    case Type::Filled:
        DrawFilled(draw, rect, color);
        return;
    case Type::Sliced:
        // Without a sprite there are no borders to keep, so control goes on to the plain quad
        // below.
        if (sprite)
        {
            draw.context.DrawSliced(*sprite, rect, color, UnitsPerSpritePixel() / m_PixelsPerUnitMultiplier,
                                    draw.localToScreen, m_FillCenter);
            return;
        }
        break;
    case Type::Simple:
        break;
    }
    if (sprite)
    {
        draw.context.DrawSprite(*sprite, rect, color, draw.localToScreen);
        return;
    }
    const Affine2& m = draw.localToScreen;
    const std::array<Vec2, 4> corners{
        m.Apply({rect.xMin(), rect.yMin()}), m.Apply({rect.xMax(), rect.yMin()}),
        m.Apply({rect.xMax(), rect.yMax()}), m.Apply({rect.xMin(), rect.yMax()})};
    draw.context.DrawQuad(nullptr, corners, {0.0f, 0.0f, 1.0f, 1.0f}, color);
}

// Builds the visible part in the rectangle's own space, then maps each point to texture and
// screen. The radial amount is a share of the angle, not of the area.
void Image::DrawFilled(const GraphicDraw& draw, const Rect& rect, Color color) const
{
    if (m_FillAmount <= 0.0f)
        return;
    const Sprite* sprite = ActiveSprite().get();
    const Rect uv = sprite ? sprite->UvRect() : Rect{0.0f, 0.0f, 1.0f, 1.0f};
    const Texture* texture = sprite ? sprite->GetTexture().get() : nullptr;
    const float f = m_FillAmount;

    std::vector<Vec2> fan;
    std::vector<Vec2> quad;
    switch (m_FillMethod)
    {
    case FillMethod::Horizontal:
    {
        const float w = rect.width * f;
        // Origin 1 grows from the right and other values from the left: a quarter of 200 units
        // covers the last or first 50.
        const float x = m_FillOrigin == 1 ? rect.xMax() - w : rect.xMin();
        quad = {{x, rect.yMin()}, {x + w, rect.yMin()}, {x + w, rect.yMax()}, {x, rect.yMax()}};
        break;
    }
    case FillMethod::Vertical:
    {
        const float h = rect.height * f;
        const float y = m_FillOrigin == 1 ? rect.yMax() - h : rect.yMin();
        quad = {{rect.xMin(), y}, {rect.xMax(), y}, {rect.xMax(), y + h}, {rect.xMin(), y + h}};
        break;
    }
    case FillMethod::Radial90:
    {
        static const float bisector[4] = {45.0f, -45.0f, -135.0f, 135.0f};
        static const Vec2 corner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // `SetFillOrigin` stores any integer, so it is clamped before it indexes the tables.
        const int o = std::clamp(m_FillOrigin, 0, 3);
        const Vec2 c{rect.x + rect.width * corner[o].x, rect.y + rect.height * corner[o].y};
        const float b = bisector[o];
        // The wedge starts 45 degrees to one side of the inward diagonal: bottom-left clockwise
        // starts at 90 (up) and at full amount ends at 0 (right).
        fan = m_FillClockwise ? Wedge(rect, c, b + 45.0f, -90.0f * f) : Wedge(rect, c, b - 45.0f, 90.0f * f);
        break;
    }
    case FillMethod::Radial180:
    {
        // Origins bottom, left, top, right: the inward direction from the edge's middle.
        static const float inward[4] = {90.0f, 0.0f, -90.0f, 180.0f};
        static const Vec2 middle[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        const int o = std::clamp(m_FillOrigin, 0, 3);
        const Vec2 c{rect.x + rect.width * middle[o].x, rect.y + rect.height * middle[o].y};
        const float n = inward[o];
        // From the bottom edge, clockwise starts at 180 (left); half the amount sweeps 90 degrees
        // and ends straight up.
        fan =
            m_FillClockwise ? Wedge(rect, c, n + 90.0f, -180.0f * f) : Wedge(rect, c, n - 90.0f, 180.0f * f);
        break;
    }
    case FillMethod::Radial360:
    {
        // Origins bottom, right, top, left.
        static const float start[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
        const float a = start[std::clamp(m_FillOrigin, 0, 3)];
        fan = Wedge(rect, rect.Center(), a, (m_FillClockwise ? -360.0f : 360.0f) * f);
        break;
    }
    }

    auto vertex = [&](Vec2 p)
    {
        // Texture coordinates follow the position in the whole rectangle, not in the cut part, so
        // a fill uncovers the sprite instead of squeezing it.
        const Vec2 t{(p.x - rect.x) / rect.width, (p.y - rect.y) / rect.height};
        return Vertex{draw.localToScreen.Apply(p), color, {uv.x + t.x * uv.width, uv.y + t.y * uv.height}};
    };
    std::vector<Vertex> vertices;
    if (!quad.empty())
    {
        for (int i : {0, 1, 2, 0, 2, 3})
            vertices.push_back(vertex(quad[static_cast<std::size_t>(i)]));
    }
    else
    {
        // Each neighbouring pair of outline points forms a triangle with the centre; a full 360
        // fill of a square from the bottom has 7 points and so 5 triangles.
        for (std::size_t i = 1; i + 1 < fan.size(); ++i)
        {
            vertices.push_back(vertex(fan[0]));
            vertices.push_back(vertex(fan[i]));
            vertices.push_back(vertex(fan[i + 1]));
        }
    }
    draw.context.DrawTriangles(texture, vertices);
}

} // namespace engine
