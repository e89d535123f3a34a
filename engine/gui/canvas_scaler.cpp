#include "engine/gui/canvas_scaler.h"

#include <cmath>

namespace engine
{

float CanvasScaler::ComputeScaleFactor(Vec2 designSize, Vec2 screenSize, float matchWidthOrHeight)
{
    if (designSize.x <= 0.0f || designSize.y <= 0.0f || screenSize.x <= 0.0f || screenSize.y <= 0.0f)
        return 1.0f;
    const float logWidth = std::log2(screenSize.x / designSize.x);
    const float logHeight = std::log2(screenSize.y / designSize.y);
    return std::exp2(logWidth + (logHeight - logWidth) * matchWidthOrHeight);
}

float CanvasScaler::ScaleFactorFor(Vec2 screenSize) const
{
    if (m_scaleMode == ScaleMode::ConstantPixelSize)
        return m_scaleFactor;
    return ComputeScaleFactor(m_referenceResolution, screenSize, m_matchWidthOrHeight);
}

} // namespace engine
