/*
 * Drives UI animations frame by frame and holds the alpha, rotation and scale arithmetic they
 * share. StartAnimation lists an animation, resets it and makes a step of zero seconds; Update
 * then steps it until it finishes, is stopped or loses its target. UIAnimationInitState keeps an
 * object's base position, scale, angle and alpha, with the pivot offsets derived from its
 * rectangle's size. Callbacks may start or stop animations during Update, so the list is compacted
 * only after the loop.
 */
#include "anim/ui_animation.h"

#include "anim/key_frame_animation.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/image.h"
#include "engine/gui/raw_image.h"
#include "engine/gui/rect_transform.h"
#include "ui/layer_manager.h"

#include <algorithm>
#include <cmath>

using namespace ui;

namespace anim
{

using namespace engine;

// UIAnimation ------------------------------------------------------------------------------

bool UIAnimation::IsTargetEnabled() const
{
    return go.IsAlive();
}

// An image with children is faded through a canvas group instead of its own colour. Both handles
// can come back set; ApplyAlphaToComponent then prefers the graphic.
void UIAnimation::GetAlphaComponent(Transform& tr, Handle<Graphic>& graphic, Handle<CanvasGroup>& canvasGroup)
{
    SceneObject& object = tr.GetObject();
    graphic.Reset();
    if (object.ChildCount() == 0)
    {
        if (Image* image = object.GetComponent<Image>())
            graphic = Handle<Graphic>(image);
        else if (RawImage* raw = object.GetComponent<RawImage>())
            graphic = Handle<Graphic>(raw);
    }
    canvasGroup = Handle<CanvasGroup>(object.GetComponent<CanvasGroup>());
    if (!graphic && !canvasGroup)
        canvasGroup = Handle<CanvasGroup>(&object.AddComponent<CanvasGroup>());
}

// Reads without adding anything: the canvas group's alpha comes first, then the graphic's, and an
// object with neither counts as fully opaque.
float UIAnimation::GetAlphaFromComponent(const Transform& tr)
{
    const SceneObject& object = tr.GetObject();
    if (const CanvasGroup* group = object.GetComponent<CanvasGroup>())
        return group->Alpha();
    if (const Graphic* graphic = object.GetComponent<Graphic>())
        return graphic->GetColor().a;
    return 1.0f;
}

void UIAnimation::ApplyAlphaToComponent(Graphic* graphic, CanvasGroup* canvasGroup, float a)
{
    if (graphic)
    {
        Color color = graphic->GetColor();
        color.a = a;
        graphic->SetColor(color);
    }
    else if (canvasGroup)
    {
        canvasGroup->SetAlpha(a);
    }
}

// Turning (1, 0) by 90 degrees gives about (0, 1). With center the answer is about (1, -1), which
// added to the turned point gives (1, 0) again.
void UIAnimation::Rotate(float degrees, float& x, float& y, bool center)
{
    if (degrees != 0.0f)
    {
        const float r = degrees * 0.017453292f;
        // Both results are computed before x or y is written, since each needs the two old values.
        const float rx = std::cos(r) * x - std::sin(r) * y;
        const float ry = std::cos(r) * y + std::sin(r) * x;
        if (center)
        {
            x -= rx;
            y -= ry;
        }
        else
        {
            x = rx;
            y = ry;
        }
    }
    else if (center)
    {
        x = 0;
        y = 0;
    }
}

void UIAnimation::Scale(float sx, float sy, float& x, float& y, bool center)
{
    if (center)
    {
        // With sx = 2 and x = 10 the scaled point lies at 20, and the shift (1 - 2) * 10 = -10
        // brings it back to 10.
        x = (1 - sx) * x;
        y = (1 - sy) * y;
    }
    else
    {
        x = sx * x;
        y = sy * y;
    }
}

// UIAnimationInitState ---------------------------------------------------------------------

void UIAnimationInitState::Init(float rotate_px, float rotate_py, float scale_px, float scale_py,
                                bool layoutDirty)
{
    Transform& tr = GetTransform();
    const Vec3 position = tr.LocalPosition();
    x0 = position.x;
    y0 = position.y;
    // A position written earlier belongs to the old base, so FollowLayout must not measure against
    // it.
    _hasWritten = false;
    // With a dirty layout the scale, angle and alpha from an earlier Init stay in force, or the
    // defaults if there was none.
    if (!layoutDirty)
    {
        const Vec3 scale = tr.LocalScale();
        sx0 = scale.x;
        sy0 = scale.y;
        r0 = tr.LocalEulerAngles().z;
        a0 = UIAnimation::GetAlphaFromComponent(tr);
    }
    RefreshCenters(rotate_px, rotate_py, scale_px, scale_py);
}

void UIAnimationInitState::Written(Vec2 position)
{
    _written = position;
    _hasWritten = true;
}

// Call this before Written stores a new position, which replaces the reference the shift is
// measured from.
void UIAnimationInitState::FollowLayout()
{
    if (!_hasWritten)
        return;
    const Vec3 now = GetTransform().LocalPosition();
    // If 50 was written and the object now stands at 70, the base moves by 20.
    x0 += now.x - _written.x;
    y0 += now.y - _written.y;
    // Without this new reference the next call would add the same shift again.
    _written = now.xy();
}

void UIAnimationInitState::RefreshCenters(float rotate_px, float rotate_py, float scale_px, float scale_py)
{
    const RectTransform* rect = GetRectTransform(GetObject());
    if (!rect)
        return;
    const Vec2 pivot = rect->Pivot();
    const Vec2 size = rect->SizeDelta();
    // SizeChanged compares with this size, so storing it marks the offsets as up to date.
    _size = size;
    // NaN means that no pivot is given for this axis, and leaves its centre untouched. With
    // pivot.x 0.5, width 200 and rotate_px 1, the centre lies (1 - 0.5) * 200 = 100 from the
    // pivot.
    if (!std::isnan(rotate_px))
    {
        rotateCenter.x = (rotate_px - pivot.x) * size.x;
        offsetRotate = true;
    }
    if (!std::isnan(rotate_py))
    {
        rotateCenter.y = (rotate_py - pivot.y) * size.y;
        offsetRotate = true;
    }
    if (!std::isnan(scale_px))
    {
        scaleCenter.x = (scale_px - pivot.x) * size.x;
        offsetScale = true;
    }
    if (!std::isnan(scale_py))
    {
        scaleCenter.y = (scale_py - pivot.y) * size.y;
        offsetScale = true;
    }
}

bool UIAnimationInitState::SizeChanged() const
{
    const RectTransform* rect = GetRectTransform(GetObject());
    return rect && !(rect->SizeDelta() == _size);
}

// UIAnimationManager -----------------------------------------------------------------------

UIAnimationManager* UIAnimationManager::Find()
{
    // Only looks: unlike StartAnimation, it adds no manager.
    SceneObject* main = SceneObject::FindByPath(LayerManager::MAIN);
    return main ? main->GetComponent<UIAnimationManager>() : nullptr;
}

void UIAnimationManager::StartAnimation(const std::shared_ptr<UIAnimation>& anim)
{
    if (!anim)
        return;
    SceneObject& main = LayerManager::MainObject();
    UIAnimationManager* manager = main.GetComponent<UIAnimationManager>();
    if (!manager)
        manager = &main.AddComponent<UIAnimationManager>();
    auto& list = manager->mAnimations;
    // A restart of a running animation resets it in place: one entry, one step per frame.
    if (std::find(list.begin(), list.end(), anim) == list.end())
        list.push_back(anim);
    // The raised serial lets a running Update notice the restart even if the interrupted step then
    // reports the end.
    ++anim->_startSerial;
    anim->stopped = false;
    anim->Reset();
    // The result is ignored: an animation that already ends here stays listed until a later Update
    // drops it.
    anim->Animate(0.0f);
}

std::shared_ptr<KeyFrameAnimation> UIAnimationManager::StartAnimation(const std::string& resPath,
                                                                      Transform& root)
{
    auto anim = KeyFrameAnimation::Load(resPath, root);
    StartAnimation(std::static_pointer_cast<UIAnimation>(anim));
    return anim;
}

std::shared_ptr<KeyFrameAnimation> UIAnimationManager::StartAnimation(const TextAsset& text, Transform& root)
{
    auto anim = KeyFrameAnimation::Load(text, root);
    StartAnimation(std::static_pointer_cast<UIAnimation>(anim));
    return anim;
}

bool UIAnimationManager::IsAnimating(const Transform& root)
{
    const auto* state = root.GetObject().GetComponent<UIAnimationInitState>();
    return state && state->animating;
}

bool UIAnimationManager::IsAnimatingClick(const Transform& root)
{
    const auto* state = root.GetObject().GetComponent<UIAnimationInitState>();
    return state && state->animating && state->isClickAnimation;
}

void UIAnimationManager::Update(float dt)
{
    if (mAnimations.empty())
        return;
    // Fixing the count leaves animations appended by callbacks for the next frame. Access by index
    // survives the reallocation such an append may cause.
    const std::size_t n = mAnimations.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Held by value: a callback may restart, append or stop animations meanwhile.
        std::shared_ptr<UIAnimation> anim = mAnimations[i];
        if (!anim)
            continue;
        const unsigned serial = anim->_startSerial;
        bool drop = !anim->IsTargetEnabled() || anim->stopped;
        if (!drop)
            drop = anim->Animate(dt) && anim->_startSerial == serial;
        // Emptied, not erased, so the indices of the other entries hold during the loop.
        if (drop)
            mAnimations[i].reset();
    }
    // Going from the back, an erase shifts only entries already checked or appended during the
    // loop.
    for (std::size_t i = n; i-- > 0;)
        if (!mAnimations[i])
            mAnimations.erase(mAnimations.begin() + static_cast<std::ptrdiff_t>(i));
}

} // namespace anim
