#include "foundation/material_util.h"

RenderingModeSettings MaterialUtil::GetRenderingModeSettings(RenderingMode renderingMode)
{
    switch (renderingMode)
    {
    case RenderingMode::Opaque:
        return {-1,
                BlendFactor::One,
                BlendFactor::Zero,
                true,
                "",
                {ALPHATEST_ON, ALPHABLEND_ON, ALPHAPREMULTIPLY_ON}};
    case RenderingMode::Cutout:
        return {2450, BlendFactor::One, BlendFactor::Zero,
                true, ALPHATEST_ON,     {ALPHABLEND_ON, ALPHAPREMULTIPLY_ON}};
    case RenderingMode::Fade:
        return {3000,  BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
                false, ALPHABLEND_ON,         {ALPHATEST_ON, ALPHAPREMULTIPLY_ON}};
    case RenderingMode::Transparent:
        return {3000,  BlendFactor::One,    BlendFactor::OneMinusSrcAlpha,
                false, ALPHAPREMULTIPLY_ON, {ALPHATEST_ON, ALPHABLEND_ON}};
    }
    return {};
}
