/** @file
 * `Graphic`: the base of everything a canvas draws (images, raw images, texts). It has a
 * colour (which an animator's colour track may drive), a tint that buttons use for their
 * states, and whether pointers hit it.
 *
 * A graphic is drawn in its object's rectangle, transformed to screen pixels, multiplied by
 * the alpha of the canvas groups above it and clipped by the masks above it.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"
#include "engine/render/render_types.h"

namespace engine
{

class Canvas;
class RectTransform;
class RenderContext;

/// What a graphic needs to draw itself.
struct GraphicDraw
{
    RenderContext& context;
    /// The graphic's local space (its rectangle) to screen pixels.
    Affine2 localToScreen;
    /// Alpha of the canvas groups above, 0..1.
    float groupAlpha = 1.0f;
    /// Screen pixels per reference unit of the canvas.
    float scaleFactor = 1.0f;
};

class Graphic : public Component, public ColorTarget
{
public:
    Graphic() { m_frameCalls = false; }
    Graphic(const Graphic&) = default;

    Color GetColor() const { return m_Color; }
    virtual void SetColor(Color color) { m_Color = color; }
    /// Pointers hit this graphic (and stop there).
    bool RaycastTarget() const { return m_RaycastTarget; }
    void SetRaycastTarget(bool value) { m_RaycastTarget = value; }
    /// Multiplies the colour when drawn; a button sets it for its normal, highlighted,
    /// pressed and disabled states. Not part of `GetColor`.
    Color Tint() const { return _tint; }
    void SetTint(Color tint) { _tint = tint; }

    RectTransform& GetRectTransform() const;
    /// The nearest enabled canvas at or above the object, or nullptr.
    Canvas* GetCanvas() const;

    /// Draws the graphic; the canvas system calls this in drawing order.
    virtual void Draw(const GraphicDraw& draw) = 0;
    /// Whether a pointer at `local` (inside the rectangle) hits; images without a picture,
    /// texts and pictures all answer true unless a subclass says otherwise.
    virtual bool IsRaycastLocationValid(Vec2 /*local*/) const { return true; }

    /// The object's size or what it reports to layouts changed: mark the layout.
    void SetLayoutDirty();

    Color AnimatedColor() const override { return m_Color; }
    void SetAnimatedColor(Color color) override { SetColor(color); }

protected:
    void OnEnable() override { SetLayoutDirty(); }
    void OnDisable() override { SetLayoutDirty(); }

    /// The colour drawn: colour × tint × group alpha.
    Color DrawColor(const GraphicDraw& draw) const;

    Color m_Color = Color::White();
    bool m_RaycastTarget = true;

private:
    Color _tint = Color::White();
};

} // namespace engine
