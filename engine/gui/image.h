/** @file
 * `Image`: a sprite (or a plain colour without one) drawn in the object's rectangle.
 *
 * Types: `Simple` stretches the sprite (optionally keeping its aspect), `Sliced` keeps the
 * sprite's 9-slice border at its size, `Filled` draws the part given by the fill amount:
 * horizontally, vertically or radially (90, 180 or 360 degrees, from an origin, clockwise or
 * not), as countdown rings and progress bars do.
 *
 * Sizes: one sprite pixel is 100 / (the sprite's pixels per unit) reference units, so sprites
 * of 100 pixels per unit show at their pixel size; `SetNativeSize` sizes the rectangle so.
 */
#pragma once

#include "engine/gui/graphic.h"
#include "engine/gui/layout_interfaces.h"

#include <memory>

namespace engine
{

class Sprite;

class Image : public Graphic, public ILayoutElement
{
public:
    enum class Type
    {
        Simple,
        Sliced,
        Filled,
    };
    enum class FillMethod
    {
        Horizontal,
        Vertical,
        Radial90,
        Radial180,
        Radial360,
    };
    /// Origins: Horizontal 0 = left, 1 = right; Vertical 0 = bottom, 1 = top; Radial90
    /// 0 = bottom-left, 1 = top-left, 2 = top-right, 3 = bottom-right; Radial180 and Radial360
    /// 0 = bottom, 1 = left (360: right), 2 = top, 3 = right (360: left).
    enum Origin360
    {
        Origin360Bottom = 0,
        Origin360Right = 1,
        Origin360Top = 2,
        Origin360Left = 3,
    };

    Image() = default;
    Image(const Image&) = default;

    const std::shared_ptr<Sprite>& GetSprite() const { return m_Sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    /// Shown instead of the sprite while set.
    const std::shared_ptr<Sprite>& OverrideSprite() const { return m_OverrideSprite; }
    void SetOverrideSprite(std::shared_ptr<Sprite> sprite);
    /// The override sprite, else the sprite.
    const std::shared_ptr<Sprite>& ActiveSprite() const
    {
        return m_OverrideSprite ? m_OverrideSprite : m_Sprite;
    }

    Type GetType() const { return m_Type; }
    void SetType(Type type) { m_Type = type; }
    bool PreserveAspect() const { return m_PreserveAspect; }
    void SetPreserveAspect(bool value) { m_PreserveAspect = value; }
    bool FillCenter() const { return m_FillCenter; }
    void SetFillCenter(bool value) { m_FillCenter = value; }
    FillMethod GetFillMethod() const { return m_FillMethod; }
    void SetFillMethod(FillMethod method) { m_FillMethod = method; }
    int FillOrigin() const { return m_FillOrigin; }
    void SetFillOrigin(int origin) { m_FillOrigin = origin; }
    /// 0..1 (clamped).
    float FillAmount() const { return m_FillAmount; }
    void SetFillAmount(float amount) { m_FillAmount = amount < 0 ? 0 : amount > 1 ? 1 : amount; }
    bool FillClockwise() const { return m_FillClockwise; }
    void SetFillClockwise(bool value) { m_FillClockwise = value; }
    /// Sprite pixels per reference unit on top of the sprite's own scale (sliced borders).
    float PixelsPerUnitMultiplier() const { return m_PixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float v) { m_PixelsPerUnitMultiplier = v > 0.01f ? v : 0.01f; }

    /// Reference units per sprite pixel (100 / pixels per unit of the active sprite).
    float UnitsPerSpritePixel() const;
    /// Sizes the rectangle to the active sprite (both anchors meet first).
    void SetNativeSize();

    // ILayoutElement: the sprite's size (its border for sliced images).
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float MinWidth() const override { return 0.0f; }
    float PreferredWidth() const override;
    float FlexibleWidth() const override { return -1.0f; }
    float MinHeight() const override { return 0.0f; }
    float PreferredHeight() const override;
    float FlexibleHeight() const override { return -1.0f; }
    int LayoutPriority() const override { return 0; }

    void Draw(const GraphicDraw& draw) override;

private:
    void DrawFilled(const GraphicDraw& draw, const Rect& rect, Color color) const;

    std::shared_ptr<Sprite> m_Sprite;
    std::shared_ptr<Sprite> m_OverrideSprite;
    Type m_Type = Type::Simple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    FillMethod m_FillMethod = FillMethod::Radial360;
    int m_FillOrigin = 0;
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    float m_PixelsPerUnitMultiplier = 1.0f;
};

} // namespace engine
