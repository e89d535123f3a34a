/*
 * Draws a guide line as a column of dots that run downwards without end, and keeps it under the
 * fruit waiting to be thrown. DrawLine collects and spaces the dots in Init, and its Update moves
 * them and sends each one back to the top after it passes the end. GuideLineFollower places or
 * hides the whole line each frame and leaves the dots to DrawLine.
 */
#include "game/draw_line.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/render/camera.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/normal_res_ctrl.h"

namespace game
{

void DrawLine::Init()
{
    // Cleared first, so Init can run again after the children change.
    pointImage.clear();
    engine::SceneObject* r = root.Get();
    if (!r)
        return;
    endPos = startPos;
    for (int i = 0; i < r->ChildCount(); ++i)
    {
        engine::SceneObject* child = r->Child(i);
        // A child without an image still takes a place in the list, as an empty handle that the
        // loops skip.
        pointImage.emplace_back(child->GetComponent<engine::Image>());
        const float y = startPos - offset * static_cast<float>(i);
        child->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
        endPos = y;
    }
    // One step past the last dot, so a wrapped dot keeps the spacing. With startPos 0, offset 20
    // and three dots at 0, -20 and -40, the end is -60.
    endPos -= offset;
}

void DrawLine::SetColor(engine::Color color)
{
    // Colouring may come before any set-up, so the dots are collected on demand.
    if (pointImage.empty())
        Init();
    for (const auto& h : pointImage)
        if (engine::Image* image = h.Get())
            image->SetColor(color);
}

void DrawLine::SetMulColor()
{
    if (pointImage.empty())
        Init();
    NormalResCtrl* res = NormalResCtrl::InstanceIfAny();
    if (!res || res->boxColorList.empty())
        return;
    // The palette repeats along the line: with three colours, the fourth dot takes the first
    // again.
    for (std::size_t i = 0; i < pointImage.size(); ++i)
        if (engine::Image* image = pointImage[i].Get())
            image->SetColor(res->boxColorList[i % res->boxColorList.size()]);
}

void DrawLine::Update(float)
{
    const auto* rect = dynamic_cast<const engine::RectTransform*>(&GetTransform());
    const float h = rect ? rect->SizeDelta().y : 0.0f;
    // Nothing moves until Init has filled the list, as Update does not call it.
    for (const auto& handle : pointImage)
    {
        engine::Image* image = handle.Get();
        if (!image)
            continue;
        engine::Transform& t = image->GetTransform();
        // A fixed distance per frame along the dot's own down axis (world units).
        t.Translate(t.TransformDirection({0.0f, -1.0f, 0.0f}) * speed);
        engine::Color c = image->GetColor();
        engine::Vec3 p = t.LocalPosition();
        float alpha = c.a;
        if (p.y < endPos)
        {
            // The local copy is changed too, because the fade test below must see the new place.
            p.y = startPos;
            t.SetLocalPosition(p);
            alpha = 1.0f;
        }
        // With a height of 600, dots below -540 are drawn at half alpha. They stay so until they
        // wrap, since alpha starts from the current colour.
        if (p.y < 60.0f - h)
            alpha = 0.5f;
        image->SetColor({c.r, c.g, c.b, alpha});
    }
}

void DrawLine::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(root);
    for (auto& h : pointImage)
        map.Remap(h);
}

void GuideLineFollower::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(line);
}

// Runs in the late step, so the line follows where the fruit stands after this frame's updates.
void GuideLineFollower::LateUpdate(float)
{
    DrawLine* drawLine = line.Get();
    if (!drawLine)
        return;
    GameCtrl* ctrl = GameCtrl::InstanceIfAny();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    BoxObj* next = level ? level->CurrentThrowBoxObj() : nullptr;
    engine::SceneObject& obj = drawLine->GetObject();
    const engine::Camera* camera = engine::Camera::Main();
    // With no fruit waiting there is nothing to aim, so the line is hidden until one appears.
    if (!next || !camera)
    {
        obj.SetActive(false);
        return;
    }
    obj.SetActive(true);
    auto* rect = dynamic_cast<engine::RectTransform*>(&obj.GetTransform());
    engine::RectTransform* parent = rect ? rect->ParentRect() : nullptr;
    if (!parent)
        return;
    // The fruit lives in the world and the line in the canvas, so the place goes through screen
    // coordinates into the parent's space, which the local position is measured in.
    const engine::Vec3 screen = camera->WorldToScreenPoint(next->GetTransform().Position());
    engine::Vec2 local;
    if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, {screen.x, screen.y},
                                                                         nullptr, local))
    {
        // Under the launcher, whatever the screen's shape: its top just below the fruit.
        const engine::Vec3 p = rect->LocalPosition();
        rect->SetLocalPosition({local.x, local.y - gapBelowFruit, p.z});
    }
}

} // namespace game
