/*
 * Turns a screen size into pixels per reference unit: a fixed factor, the smaller axis ratio, or a
 * log-space blend of both ratios.
 */
#include "engine/gui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace engine
{

float CanvasScaler::ComputeScaleFactor(Vec2 designSize, Vec2 screenSize, float matchWidthOrHeight)
{
    // A zero or negative size would divide by zero or leave log2's domain, so the factor falls
    // back to 1.
    if (designSize.x <= 0.0f || designSize.y <= 0.0f || screenSize.x <= 0.0f || screenSize.y <= 0.0f)
        return 1.0f;
    const float logWidth = std::log2(screenSize.x / designSize.x);
    const float logHeight = std::log2(screenSize.y / designSize.y);
    // Ratios of 2 and 0.5 at match 0.5 have logs 1 and -1, which blend to 0 and give a factor of
    // 1; averaging the ratios directly would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * matchWidthOrHeight);
}

float CanvasScaler::ScaleFactorFor(Vec2 screenSize) const
{
    if (m_scaleMode == ScaleMode::ConstantPixelSize)
        return m_scaleFactor;
    if (m_matchMode == ScreenMatchMode::Expand)
    {
        if (m_referenceResolution.x <= 0 || m_referenceResolution.y <= 0 || screenSize.x <= 0 ||
            screenSize.y <= 0)
            return 1.0f;
        // A 1080 × 1920 reference on a 1080 × 2400 screen gives min(1, 1.25) = 1, so the width
        // fits exactly and height is left over.
        return std::min(screenSize.x / m_referenceResolution.x, screenSize.y / m_referenceResolution.y);
    }
    return ComputeScaleFactor(m_referenceResolution, screenSize, m_matchWidthOrHeight);
}

} // namespace engine
