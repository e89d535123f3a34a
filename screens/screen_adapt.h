/** @file
 * Fitting the screens to the device: `UIAdapt` scales a panel down when the canvas is
 * narrower (or shorter) than the 1080 × 1920 reference, or grows a backdrop to cover it;
 * `CameraAdapt` widens the camera's view on screens taller than 16:9 so the play field keeps
 * its width.
 */
#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace game
{

class UIAdapt : public engine::Component
{
public:
    /// 1: scale down to fit; any other value: grow the own size (aspect kept) to cover.
    int adaptType = 1;

protected:
    void Start() override;
};

class CameraAdapt : public engine::Component
{
public:
    /// Device models with a screen notch.
    static inline const std::vector<std::string> modelName{"samsung SM-A5070"};

    /// Half the width of the view the scene is laid out for, in world units: on a screen
    /// taller than 16:9 the orthographic size becomes height ÷ width × this.
    float halfViewWidth = 3.2175f;

    /// The device model is one with a notch.
    static bool IsLiuHai();
    /// The orthographic size a camera of `size` gets on the current screen.
    static float OrthographicSizeFor(float size, float halfViewWidth);

protected:
    void Awake() override;
};

} // namespace game
