/*
 * Helpers that wire buttons to click sounds and animations, search object trees, fill texts and
 * images, fit backgrounds and switch scenes behind a coloured mask. Downward searches visit the
 * given object first, then its children depth first, and setters that go through Require throw
 * when the component is absent. The button helpers end in AttachUIButton, where the object's tag
 * picks the click animation. Scene switching keeps static state: GotoScene stores the target, its
 * arguments and the mask flag before loading, and HandleSceneEntered must run after the load to
 * fade the mask and restore the default colour.
 */
#include "ui/scene_util.h"

#include "anim/key_frame_animation.h"
#include "anim/ui_animation.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/raw_image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/gui/text.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/sched/time.h"
#include "ui/audio_manager.h"
#include "ui/ui_components.h"

#include <cmath>
#include <stdexcept>

using namespace anim;

namespace ui
{

using namespace engine;

namespace
{
// Turns an absent component into a std::logic_error that names the object, so callers can use the
// reference without a null check.
template <class T>
T& Require(SceneObject& go, const char* what)
{
    T* component = go.GetComponent<T>();
    if (!component)
        throw std::logic_error(std::string("No ") + what + " on " + go.Name());
    return *component;
}

/// Depth first, `root` first, children in order.
template <class Fn>
void Walk(SceneObject& root, Fn&& fn)
{
    // The child count is read again on each turn, so fn may add components to the visited object
    // but should not add, remove or reorder children during the walk.
    fn(root);
    for (int i = 0; i < root.ChildCount(); ++i)
        Walk(*root.Child(i), fn);
}

// Returns the first match in depth-first order, so a deep match under the first child wins over a
// direct second child of the same name. The root itself can match.
SceneObject* FindDepthFirst(SceneObject& root, std::string_view name)
{
    if (root.Name() == name)
        return &root;
    for (int i = 0; i < root.ChildCount(); ++i)
        if (SceneObject* found = FindDepthFirst(*root.Child(i), name))
            return found;
    return nullptr;
}

// Null means that the tag has no click animation; the click callback then runs at once.
const char* ClickAnimationOfTag(const std::string& tag)
{
    if (tag == SceneUtil::TAG_UI_BUTTON)
        return "button_click";
    if (tag == SceneUtil::TAG_UI_BUTTON_ALIGNED)
        return "button_aligned_click";
    return nullptr;
}
} // namespace

// Buttons -------------------------------------------------------------------------------------

Button* SceneUtil::AttachUIButton(SceneObject* go, OnClick onClick, bool removeOldListeners)
{
    // A null object is accepted and gives a null button, so the result of a failed search can be
    // passed straight in.
    if (!go)
        return nullptr;
    // The tag is read once, here. Changing it later does not change the animation of a listener
    // that is already attached.
    const char* animation = ClickAnimationOfTag(go->Tag());
    Button* button = go->GetComponent<Button>();
    if (!button)
        button = &go->AddComponent<Button>();
    // Without this removal listeners add up: attaching twice to one object plays the sound twice
    // and handles the click twice.
    if (removeOldListeners)
        button->onClick.RemoveAllListeners();
    // The listener holds a handle rather than the raw pointer, because the object may be destroyed
    // before a click or while its animation runs.
    const Handle<SceneObject> target(go);
    const std::string file = animation ? animation : "";
    button->onClick.AddListener(
        [target, file, onClick = std::move(onClick)]()
        {
            SceneObject* object = target.Get();
            if (!object)
                return;
            // The sound comes before the animation check, so a click that is then ignored is still
            // heard.
            AudioManager::Instance().PlaySound(BUTTON_SOUND, 0, 0, true);
            if (file.empty())
            {
                if (onClick)
                    onClick(*object);
                return;
            }
            // Drops clicks made while a click animation is running on this object, so that one
            // press cannot queue the callback several times.
            if (UIAnimationManager::IsAnimatingClick(object->GetTransform()))
                return;
            auto anim = KeyFrameAnimation::Load(file, object->GetTransform());
            anim->isClickAnimation = true;
            if (auto* state = object->GetComponent<UIAnimationInitState>())
                state->isClickAnimation = true;
            // The callback waits for the end of the animation. The handle is resolved again here,
            // since the object that was alive at the click may be gone by now; in that case the
            // callback is skipped.
            anim->endListener = [target, onClick](UIAnimation&)
            {
                if (SceneObject* clicked = target.Get())
                    if (onClick)
                        onClick(*clicked);
            };
            UIAnimationManager::StartAnimation(anim);
        });
    return button;
}

void SceneUtil::AttachUIButtonsByTag(const OnClick& onClick, bool removeOldListeners)
{
    for (const char* tag : {TAG_UI_BUTTON, TAG_UI_BUTTON_ALIGNED, TAG_UI_BUTTON_NO_ANIM})
        AttachUIButtonsByTag(tag, onClick, removeOldListeners);
}

void SceneUtil::AttachUIButtonsByTag(std::string_view tag, const OnClick& onClick, bool removeOldListeners)
{
    for (SceneObject* go : SceneObject::FindAllWithTag(tag))
        AttachUIButton(go, onClick, removeOldListeners);
}

// Matches by substring: every tag containing "Button" counts, the root's included, and the case of
// the letters matters. A matching tag that has no entry in ClickAnimationOfTag gets a button with
// sound but no animation.
void SceneUtil::AttachUIButtonsInViewTree(SceneObject& root, const OnClick& onClick, bool removeOldListeners)
{
    Walk(root,
         [&](SceneObject& go)
         {
             if (go.Tag().find("Button") != std::string::npos)
                 AttachUIButton(&go, onClick, removeOldListeners);
         });
}

void SceneUtil::SetButtonEnabled(SceneObject& go, bool enabled)
{
    Button* button = go.GetComponent<Button>();
    // When the button already has the wanted state the sprite group is not touched either, so a
    // group changed on its own is not brought back in line by this call.
    if (!button || button->Interactable() == enabled)
        return;
    button->SetInteractable(enabled);
    if (SpriteGroup* group = go.GetComponent<SpriteGroup>())
        group->SetStateEnabled(enabled);
}

void SceneUtil::SwitchSpriteState(SceneObject& go)
{
    SpriteGroup& group = Require<SpriteGroup>(go, "SpriteGroup");
    // Swaps the states 0 and 1: 1 - 0 = 1 and 1 - 1 = 0.
    group.SetState(1 - group.State());
}

// Objects and templates -------------------------------------------------------------------------

void SceneUtil::DestroyChildren(SceneObject& go)
{
    // Runs from the last child to the first, because immediate destruction shortens the child list
    // and would shift the indexes still to be visited.
    for (int i = go.ChildCount(); i-- > 0;)
        DestroyImmediate(go.Child(i));
}

void SceneUtil::DestroyChildrenByTag(SceneObject& go, std::string_view tag)
{
    // Backward for the same reason as in DestroyChildren; going forward would skip the sibling
    // after each destroyed child.
    for (int i = go.ChildCount(); i-- > 0;)
        if (go.Child(i)->CompareTag(tag))
            DestroyImmediate(go.Child(i));
}

void SceneUtil::ResetTransformOnAttachToCanvas(SceneObject& go, bool fillParent)
{
    Transform& tr = go.GetTransform();
    tr.SetLocalPosition({0, 0, 0});
    tr.SetLocalScale({1, 1, 1});
    // Only size delta and anchored position are zeroed. The anchors stay as they are, so the
    // object covers its parent only if they already stretch across it.
    if (fillParent)
        if (RectTransform* rect = GetRectTransform(go))
        {
            rect->SetSizeDelta({0, 0});
            rect->SetAnchoredPosition({0, 0});
        }
}

std::string SceneUtil::RemovePostfixCloneOfName(SceneObject& go)
{
    static constexpr std::string_view CLONE = "(Clone)";
    std::string name = go.Name();
    // The length test comes first so that the subtraction cannot wrap below zero for short names.
    // One suffix is removed per call: "Item(Clone)" becomes "Item", and "Item(Clone)(Clone)"
    // becomes "Item(Clone)".
    if (name.size() >= CLONE.size() && name.compare(name.size() - CLONE.size(), CLONE.size(), CLONE) == 0)
        name.erase(name.size() - CLONE.size());
    go.SetName(name);
    return name;
}

bool SceneUtil::IsPrefab(const SceneObject& go)
{
    return go.IsTemplate();
}

std::string SceneUtil::GetPathInScene(const SceneObject& go)
{
    return go.Path();
}

void SceneUtil::SetLayerInViewTree(Transform& transform, int layer)
{
    transform.GetObject().SetLayerRecursively(layer);
}

// Search ------------------------------------------------------------------------------------

Transform* SceneUtil::FindChildTransform(Transform& root, std::string_view name)
{
    // An empty name stands for the root itself. FindChild has no such rule and compares the empty
    // name like any other.
    if (name.empty())
        return &root;
    SceneObject* found = FindDepthFirst(root.GetObject(), name);
    return found ? &found->GetTransform() : nullptr;
}

RectTransform* SceneUtil::FindChildRectTransform(Component& comp, std::string_view name)
{
    Transform* found = FindChildTransform(comp.GetTransform(), name);
    // Also null when the named object exists but its transform is not a RectTransform.
    return found ? dynamic_cast<RectTransform*>(found) : nullptr;
}

SceneObject* SceneUtil::FindChild(SceneObject& root, std::string_view name)
{
    return FindDepthFirst(root, name);
}

std::vector<SceneObject*> SceneUtil::FindObjectsWithTag(SceneObject* root, std::string_view tag)
{
    // Without a root the search covers what FindAllWithTag finds; with one it covers that object
    // and everything below it, whether active or not.
    if (!root)
        return SceneObject::FindAllWithTag(tag);
    std::vector<SceneObject*> out;
    Walk(*root,
         [&](SceneObject& go)
         {
             if (go.CompareTag(tag))
                 out.push_back(&go);
         });
    return out;
}

Canvas* SceneUtil::FindRootCanvas(Transform& transform)
{
    // Starts at the parent, so a canvas on the object itself is not considered, and stops at the
    // nearest canvas above, which may itself lie inside another canvas.
    for (SceneObject* o = transform.GetObject().Parent(); o; o = o->Parent())
        if (Canvas* canvas = o->GetComponent<Canvas>())
            return canvas;
    return nullptr;
}

// Texts and images ------------------------------------------------------------------------------

void SceneUtil::SetText(SceneObject& go, const std::string& text)
{
    Require<Text>(go, "Text").SetText(text);
    // The adapter must run after the text is set, as it is meant to work on the new text.
    if (TextSizeAdapter* adapter = go.GetComponent<TextSizeAdapter>())
        adapter->UpdateTextSize();
}

void SceneUtil::SetText(SceneObject& go, const std::string& argName, const std::string& arg)
{
    Text& text = Require<Text>(go, "Text");
    const std::string key = "${" + argName + "}";
    std::string value = text.GetText();
    // The search resumes behind the inserted text, so an argument that contains the placeholder
    // itself is not expanded again and the loop ends. With argName "n" and arg "12", "${n}/${n}"
    // becomes "12/12".
    for (std::size_t at = value.find(key); at != std::string::npos; at = value.find(key, at + arg.size()))
        value.replace(at, key.size(), arg);
    SetText(go, value);
}

void SceneUtil::SetChildText(SceneObject& go, std::string_view childName, const std::string& text)
{
    // A missing child is ignored, but a child that is found without a Text component makes SetText
    // throw.
    if (SceneObject* child = FindDepthFirst(go, childName))
        SetText(*child, text);
}

void SceneUtil::SetColor(SceneObject& go, Color color)
{
    Require<Text>(go, "Text").SetColor(color);
}

void SceneUtil::SetTitle(SceneObject& go, const std::string& title)
{
    // Unlike SetText, this does nothing when the component is missing.
    if (TextHolder* holder = go.GetComponent<TextHolder>())
        holder->SetText(title);
}

void SceneUtil::SetImage(SceneObject& go, std::shared_ptr<Sprite> sprite)
{
    Require<Image>(go, "Image").SetOverrideSprite(std::move(sprite));
}

void SceneUtil::SetRawImage(SceneObject& go, std::shared_ptr<Texture> texture)
{
    Require<RawImage>(go, "RawImage").SetTexture(std::move(texture));
}

void SceneUtil::SetUIPosition(SceneObject& go, float x, float y)
{
    RectTransform* rect = GetRectTransform(go);
    if (!rect)
        throw std::logic_error("No RectTransform on " + go.Name());
    rect->SetAnchoredPosition({x, y});
}

void SceneUtil::ApplyTextWidth(Text& text, RectTransform* rt)
{
    // Without an explicit rectangle the text's own one is resized; passing another lets, for
    // example, a surrounding frame follow the text.
    RectTransform& rect = rt ? *rt : RequireRectTransform(text);
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, text.PreferredWidth());
}

void SceneUtil::ApplyTextHeight(Text& text, RectTransform* rt)
{
    RectTransform& rect = rt ? *rt : RequireRectTransform(text);
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, text.PreferredHeight());
}

// Tag data --------------------------------------------------------------------------------------

void SceneUtil::SetTagData(SceneObject& go, int data)
{
    Require<TagData>(go, "TagData").data = data;
}

int SceneUtil::GetTagData(SceneObject& go)
{
    return Require<TagData>(go, "TagData").data;
}

void SceneUtil::SetTagObject(SceneObject& go, std::any obj)
{
    Require<TagData>(go, "TagData").obj = std::move(obj);
}

std::any SceneUtil::GetTagObject(SceneObject& go)
{
    // Returns a copy of the stored std::any; assigning to the result leaves the component's value
    // alone.
    return Require<TagData>(go, "TagData").obj;
}

// Screens and canvases ----------------------------------------------------------------------------

Vec2 SceneUtil::ScreenToLocal(Component& comp, Canvas& canvas, Vec2 screenPos)
{
    Vec2 local{};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(RequireRectTransform(comp), screenPos,
                                                             canvas.EventCamera(), local);
    return local;
}

float SceneUtil::CaculateCanvasScaleFactor(Vec2 designSize, Vec2 screenSize, float matchWidthOrHeight)
{
    // The logarithms below need positive ratios; for other sizes the scale stays neutral.
    if (designSize.x <= 0 || designSize.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
        return 1.0f;
    const float w = std::log2(screenSize.x / designSize.x);
    const float h = std::log2(screenSize.y / designSize.y);
    // Blends the two ratios as logarithms, so that doubling on one axis and halving on the other
    // cancel out. A 1000x1000 design on a 2000x500 screen gives w = 1 and h = -1; match 0 yields
    // 2, match 1 yields 0.5, and match 0.5 yields 1. The match value is not clamped.
    return std::exp2(w + (h - w) * matchWidthOrHeight);
}

void SceneUtil::SetFullScreenBackground(Transform& bgTransform, const Camera& camera)
{
    const SpriteRenderer* renderer = bgTransform.GetObject().GetComponent<SpriteRenderer>();
    const Sprite* sprite = renderer ? renderer->GetSprite().get() : nullptr;
    const Texture* texture = sprite ? sprite->GetTexture().get() : nullptr;
    const float screenW = static_cast<float>(Screen::Width());
    const float screenH = static_cast<float>(Screen::Height());
    // Both divisions below depend on this check: by the screen height and by the texture width.
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0 || screenW <= 0 || screenH <= 0)
    {
        DebugLog::LogWarning("SetFullScreenBackground: " + bgTransform.GetObject().Name() +
                             " has no textured sprite, or the screen has no size");
        return;
    }
    const float s = camera.OrthographicSize();
    // The orthographic size is half the view height, so 2 * s / screenH is world units per pixel.
    // The width covers the screen plus two pixels. With s = 5 and a 998x500 screen that is 0.02 *
    // 1000 = 20.
    const float worldWidth = 2 * s / screenH * (screenW + 2);
    const float worldHeight =
        static_cast<float>(texture->Height()) / static_cast<float>(texture->Width()) * worldWidth;
    const Vec3 position = bgTransform.LocalPosition();
    // Lines up the top edges, given a centred sprite of one unit and a camera at height 0: for s =
    // 5 and worldHeight = 20, y is -5 and the top edge lies at -5 + 10 = 5. Any excess height
    // hangs out below. The depth is kept.
    bgTransform.SetLocalPosition({0, (2 * s - worldHeight) * 0.5f, position.z});
    bgTransform.SetLocalScale({worldWidth, worldHeight, 1});
}

// Overwrites the whole colour, alpha included, on the object and all its descendants; components
// other than sprite renderers and particle systems are left alone.
void SceneUtil::ChangeColor(Transform& tr, Color color)
{
    Walk(tr.GetObject(),
         [&](SceneObject& go)
         {
             for (int i = go.ComponentCount(); i-- > 0;)
             {
                 Component& c = go.ComponentAt(i);
                 if (auto* sprite = dynamic_cast<SpriteRenderer*>(&c))
                     sprite->SetColor(color);
                 else if (auto* particles = dynamic_cast<ParticleSystem*>(&c))
                     particles->SetStartColor(color);
             }
         });
}

// Scene switch ----------------------------------------------------------------------------------

SceneObject& SceneUtil::SceneSwitcher()
{
    // The path must match the name given to the canvas below, otherwise each call would build
    // another switcher.
    if (SceneObject* existing = SceneObject::FindByPath(std::string("/") + SCENE_SWITCHER + "(Clone)"))
        return *existing;
    // The switcher: a kept top-most canvas with one full-screen "mask" image.
    SceneObject& switcher = CreateCanvas(std::string(SCENE_SWITCHER) + "(Clone)");
    switcher.GetComponent<Canvas>()->SetSortingOrder(30000);
    SceneObject& mask = CreateUIObject("mask", &switcher);
    RectTransform& rect = *GetRectTransform(mask);
    // Anchors at opposite corners with a zero size delta make the mask follow the size of the
    // canvas.
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    mask.AddComponent<Image>();
    // The switcher has to outlive the scene load, since the mask shown by GotoScene is animated
    // away by HandleSceneEntered in the new scene.
    KeepAcrossLoads(switcher);
    return switcher;
}

void SceneUtil::GotoScene(const std::string& name)
{
    GotoScene(name, "", 0, {});
}

void SceneUtil::GotoScene(const std::string& name, const std::string& fromName, int arg, std::any data)
{
    // Stored before the load starts, so the new scene can read its name, origin and arguments.
    sceneName = name;
    fromSceneName = fromName;
    sceneArg = arg;
    sceneData = std::move(data);
    sSceneMaskOn = false;
    // A fully transparent mask colour switches without a mask; the flag then stays false and
    // HandleSceneEntered only resets the colour.
    if (sSceneMaskColor.a > 0)
    {
        SceneObject& switcher = SceneSwitcher();
        switcher.SetActive(true);
        if (SceneObject* mask = switcher.Find("mask"))
            if (Image* image = mask->GetComponent<Image>())
                image->SetColor(sSceneMaskColor);
        sSceneMaskOn = true;
        UIAnimationManager::StartAnimation("scene_exit", switcher.GetTransform());
    }
    // Taken right before the load, so the logged time leaves out the mask setup. The load does not
    // wait for the exit animation to end.
    sSceneLoadTime = Time::RealTime();
    SceneManager::LoadScene(name);
}

void SceneUtil::HandleSceneEntered()
{
    if (!sSceneMaskOn)
    {
        // A colour set for one switch applies to that switch alone, so it is reset on this path
        // too.
        sSceneMaskColor = sDefaultMaskColor;
        return;
    }
    sSceneMaskOn = false;
    if (DBG_SCENE_SWITCH_TIME)
        DebugLog::Log("Load Scene: " + sceneName + " time=" +
                      std::to_string(static_cast<long long>((Time::RealTime() - sSceneLoadTime) * 1000.0)));
    SceneObject& switcher = SceneSwitcher();
    switcher.SetActive(true);
    if (SceneObject* mask = switcher.Find("mask"))
        if (Image* image = mask->GetComponent<Image>())
            image->SetColor(sSceneMaskColor);
    // Reset only after the mask has taken the colour, so leaving and entering use the same one.
    sSceneMaskColor = sDefaultMaskColor;
    sSceneMaskOn = true;
    const Handle<SceneObject> handle(&switcher);
    auto anim = UIAnimationManager::StartAnimation("scene_enter", switcher.GetTransform());
    anim->endListener = [handle](UIAnimation&)
    {
        // Hides the switcher once the enter animation ends, so the full-screen mask no longer
        // covers the scene. The flag stays true until then.
        if (SceneObject* s = handle.Get())
            s->SetActive(false);
        sSceneMaskOn = false;
    };
}

} // namespace ui
