/** @file
 * `CanvasScaler`: the scale factor of a root canvas. With `ScaleWithScreenSize` the canvas
 * keeps a reference resolution (1080 × 1920) and scales it to the screen: the factor is 2 to
 * the power of the blend, by `MatchWidthOrHeight` (0 = match the width, 1 = the height), of
 * log2(screen width / reference width) and log2(screen height / reference height), or, with
 * the `Expand` match mode, the smaller of the two ratios (the whole reference area stays on
 * screen and the canvas grows along the other axis). With `ConstantPixelSize` one reference
 * unit is `ScaleFactor` pixels.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

namespace engine
{

class CanvasScaler : public Component
{
public:
    enum class ScaleMode
    {
        ConstantPixelSize,
        ScaleWithScreenSize,
    };

    enum class ScreenMatchMode
    {
        MatchWidthOrHeight,
        Expand,
    };

    CanvasScaler() { m_frameCalls = false; }
    CanvasScaler(const CanvasScaler&) = default;

    ScaleMode UiScaleMode() const { return m_scaleMode; }
    void SetUiScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    Vec2 ReferenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vec2 resolution) { m_referenceResolution = resolution; }
    /// 0 = match the width, 1 = match the height, in between = blend (in log space).
    float MatchWidthOrHeight() const { return m_matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) { m_matchWidthOrHeight = match < 0 ? 0 : match > 1 ? 1 : match; }
    ScreenMatchMode MatchMode() const { return m_matchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_matchMode = mode; }
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor) { m_scaleFactor = factor > 1e-4f ? factor : 1e-4f; }

    /// The canvas's pixels per reference unit on a screen of `screenSize` pixels.
    float ScaleFactorFor(Vec2 screenSize) const;
    /// 2^lerp(log2(screen.x / design.x), log2(screen.y / design.y), match).
    static float ComputeScaleFactor(Vec2 designSize, Vec2 screenSize, float matchWidthOrHeight);

private:
    ScaleMode m_scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 m_referenceResolution{1080.0f, 1920.0f};
    float m_matchWidthOrHeight = 0.0f;
    ScreenMatchMode m_matchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_scaleFactor = 1.0f;
};

} // namespace engine
