/*
 * Adapts interface objects and the camera to the shape of the screen, once, as they start up.
 * UIAdapt measures the object two levels up and either scales or resizes its own object;
 * CameraAdapt replaces the orthographic size on tall screens.
 */
#include "screens/screen_adapt.h"

#include "engine/core/scene_object.h"
#include "engine/gui/rect_transform.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "foundation/log.h"

#include <algorithm>

using namespace foundation;

namespace game
{

void UIAdapt::Start()
{
    engine::SceneObject* parent = GetObject().Parent();
    engine::SceneObject* grand = parent ? parent->Parent() : nullptr;
    const engine::RectTransform* area = grand ? engine::GetRectTransform(*grand) : nullptr;
    engine::RectTransform* own = engine::GetRectTransform(GetObject());
    if (!area || !own)
        return;
    const engine::Vec2 size = area->GetRect().Size();
    Log::printc(std::to_string(size.x), std::to_string(size.y), grand->Name());
    if (size.x <= 0.0f || size.y <= 0.0f)
        return; // no layout yet: nothing to fit
    if (adaptType == 1)
    {
        // The height is looked at only when the width is enough: 720 × 1600 gives 720 / 1080 =
        // 0.67, 1200 × 1600 gives 1600 / 1920 = 0.83. A scale left at 0 means the object keeps its
        // own.
        float scale = 0.0f;
        if (size.x < 1080.0f)
            scale = size.x / 1080.0f;
        else if (size.y < 1920.0f)
            scale = size.y / 1920.0f;
        if (scale > 0.0f)
            own->SetLocalScale({scale, scale, scale});
        return;
    }
    const engine::Vec2 mine = own->GetRect().Size();
    if (mine.x <= 0.0f || mine.y <= 0.0f)
        return;
    // The larger ratio wins and f never drops below 1: a 1080 × 1920 backdrop on 1080 × 2400 gets
    // 1.25 and becomes 1350 × 2400.
    float f = size.x > mine.x ? size.x / mine.x : 1.0f;
    if (size.y > mine.y)
        f = std::max(f, size.y / mine.y);
    own->SetSizeDelta({mine.x * f, mine.y * f});
}

bool CameraAdapt::IsLiuHai()
{
    const std::string& model = engine::Platform::Host().Device().model;
    return std::find(modelName.begin(), modelName.end(), model) != modelName.end();
}

float CameraAdapt::OrthographicSizeFor(float size, float halfViewWidth)
{
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    if (width <= 0.0f)
        return size;
    const float ratio = height / width;
    // The orthographic size is half the view's height, so this product keeps the width fixed: 1080
    // × 2400 gives 2.222 × 3.2175 = 7.15.
    return ratio > 1.7777778f ? ratio * halfViewWidth : size;
}

void CameraAdapt::Awake()
{
    if (engine::Camera* camera = GetComponent<engine::Camera>())
        camera->SetOrthographicSize(OrthographicSizeFor(camera->OrthographicSize(), halfViewWidth));
}

} // namespace game
