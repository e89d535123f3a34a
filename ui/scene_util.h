/** @file
 * `SceneUtil`: static helpers for scene objects of the framework's UI: button wiring with the
 * click sound and click animation, text and image setters, child search, tag data, depth-first
 * walks, canvas scale arithmetic and the scene switch behind a mask.
 *
 * Setters that name a component (`SetText`, `SetImage`, `SetTagData`, ...) throw
 * std::logic_error when the object lacks it; the child variants do nothing without the child.
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math_types.h"
#include "engine/core/scene_object.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
class Button;
class Camera;
class Canvas;
class Component;
class RectTransform;
class SceneObject;
class Sprite;
class Text;
class Texture;
class Transform;
} // namespace engine

namespace ui
{

class SceneUtil
{
public:
    using OnClick = std::function<void(engine::SceneObject&)>;

    static constexpr const char* TAG_EDITOR_ONLY = "EditorOnly";
    static constexpr const char* TAG_UI_BUTTON = "Button";
    static constexpr const char* TAG_UI_BUTTON_ALIGNED = "ButtonAligned";
    static constexpr const char* TAG_UI_BUTTON_NO_ANIM = "ButtonNoAnim";
    static constexpr const char* SCENE_SWITCHER = "SceneSwitcher";
    /// The framework's button sound ("Audio/btnClick").
    static constexpr const char* BUTTON_SOUND = "btnClick";
    static inline bool DBG_SCENE_SWITCH_TIME = false;

    static inline std::string sceneName;
    static inline std::string fromSceneName;
    static inline int sceneArg = 0;
    static inline std::any sceneData;
    static constexpr engine::Color sDefaultMaskColor{1, 1, 1, 1};
    /// Colour of the mask of the next switch (alpha 0: no mask); one switch only.
    static inline engine::Color sSceneMaskColor = sDefaultMaskColor;
    static inline bool sSceneMaskOn = false;
    static inline double sSceneLoadTime = 0.0;

    // [SECTION] Buttons
    /// Wires one button: sound, the click animation of its tag ("Button" → "button_click",
    /// "ButtonAligned" → "button_aligned_click"), then `onClick` (at the animation's end).
    /// A tap while the click animation runs is ignored. Adds a button when there is none.
    static engine::Button* AttachUIButton(engine::SceneObject* go, OnClick onClick, bool removeOldListeners);
    /// Every object of the scene tagged "Button", "ButtonAligned" or "ButtonNoAnim".
    static void AttachUIButtonsByTag(const OnClick& onClick, bool removeOldListeners = false);
    static void AttachUIButtonsByTag(std::string_view tag, const OnClick& onClick,
                                     bool removeOldListeners = false);
    /// `root` and every descendant whose tag contains "Button", parents before children.
    static void AttachUIButtonsInViewTree(engine::SceneObject& root, const OnClick& onClick,
                                          bool removeOldListeners = false);
    static void SetButtonEnabled(engine::SceneObject& go, bool enabled);
    static void SwitchSpriteState(engine::SceneObject& go);

    // [SECTION] Objects and templates
    static void RemoveEditorOnlyObjects(engine::SceneObject& /*root*/) {}
    /// Destroys the children (with exactly `tag`) at once, last child first.
    static void DestroyChildren(engine::SceneObject& go);
    static void DestroyChildrenByTag(engine::SceneObject& go, std::string_view tag);
    static void ResetTransformOnAttachToCanvas(engine::SceneObject& go, bool fillParent);
    /// The name without a final "(Clone)".
    static std::string RemovePostfixCloneOfName(engine::SceneObject& go);
    /// A template, not part of a loaded scene.
    static bool IsPrefab(const engine::SceneObject& go);
    static std::string GetPathInScene(const engine::SceneObject& go);
    static void SetLayerInViewTree(engine::Transform& transform, int layer);

    // [SECTION] Search
    /// `root` itself for an empty name or its own; else the first match, depth first.
    static engine::Transform* FindChildTransform(engine::Transform& root, std::string_view name);
    static engine::RectTransform* FindChildRectTransform(engine::Component& comp, std::string_view name);
    static engine::SceneObject* FindChild(engine::SceneObject& root, std::string_view name);
    template <class T>
    static T* FindChildComponent(engine::SceneObject& root, std::string_view name)
    {
        engine::SceneObject* child = FindChild(root, name);
        return child ? child->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* GetComponentInViewTree(engine::SceneObject& root)
    {
        return root.GetComponentInChildren<T>(true);
    }
    /// The enabled flag of `go`'s component of type T; false when it has none.
    template <class T>
    static bool IsComponentEnabled(engine::SceneObject& go)
    {
        T* comp = go.GetComponent<T>();
        return comp && comp->IsEnabled();
    }
    /// Enables or disables `go`'s component of type T, when it has one.
    template <class T>
    static void SetComponentEnabled(engine::SceneObject& go, bool enabled)
    {
        if (T* comp = go.GetComponent<T>())
            comp->SetEnabled(enabled);
    }
    /// With no root, the scene's objects with `tag`; else the subtree's, depth first.
    static std::vector<engine::SceneObject*> FindObjectsWithTag(engine::SceneObject* root,
                                                                std::string_view tag);
    /// The first canvas on an ancestor (not the object itself), or none.
    static engine::Canvas* FindRootCanvas(engine::Transform& transform);

    // [SECTION] Texts and images
    static void SetText(engine::SceneObject& go, const std::string& text);
    /// Replaces every "${argName}" in the current text by `arg`.
    static void SetText(engine::SceneObject& go, const std::string& argName, const std::string& arg);
    static void SetChildText(engine::SceneObject& go, std::string_view childName, const std::string& text);
    static void SetColor(engine::SceneObject& go, engine::Color color);
    static void SetTitle(engine::SceneObject& go, const std::string& title);
    static void SetImage(engine::SceneObject& go, std::shared_ptr<engine::Sprite> sprite);
    static void SetRawImage(engine::SceneObject& go, std::shared_ptr<engine::Texture> texture);
    static void SetUIPosition(engine::SceneObject& go, float x, float y);
    /// Width (height) of `rt`, or of the text's own rectangle, := the text's preferred width (height).
    static void ApplyTextWidth(engine::Text& text, engine::RectTransform* rt);
    static void ApplyTextHeight(engine::Text& text, engine::RectTransform* rt);

    // [SECTION] Tag data
    static void SetTagData(engine::SceneObject& go, int data);
    static int GetTagData(engine::SceneObject& go);
    static void SetTagObject(engine::SceneObject& go, std::any obj);
    static std::any GetTagObject(engine::SceneObject& go);

    // [SECTION] Screens and canvases
    /// The screen point in `comp`'s rectangle, through the canvas's camera.
    static engine::Vec2 ScreenToLocal(engine::Component& comp, engine::Canvas& canvas,
                                      engine::Vec2 screenPos);
    /// 2^lerp(log2(screen w / design w), log2(screen h / design h), match); 1 when a size is 0.
    static float CaculateCanvasScaleFactor(engine::Vec2 designSize, engine::Vec2 screenSize,
                                           float matchWidthOrHeight = 0.5f);
    /// Scales a sprite background to cover the screen width (one spare pixel each side),
    /// keeping its texture's aspect, aligned to the top of the camera's view.
    static void SetFullScreenBackground(engine::Transform& bgTransform, const engine::Camera& camera);
    /// The colour of every sprite and image, and the start colour of every particle system, in the subtree.
    static void ChangeColor(engine::Transform& tr, engine::Color color);

    // [SECTION] Scene switch
    static void GotoScene(const std::string& name);
    static void GotoScene(const std::string& name, const std::string& fromName, int arg, std::any data);
    /// Called by the entered scene: fades the switch mask out.
    static void HandleSceneEntered();

private:
    static engine::SceneObject& SceneSwitcher();
};

} // namespace ui
