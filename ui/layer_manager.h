/** @file
 * `LayerManager`: the layer stack of a scene, a component on the scene's root object "Main".
 * It pushes and pops layers with their enter and exit key-frame animations, defers pushes
 * that arrive while an animation runs (and refuses pops meanwhile), decides which layer takes
 * clicks and the back key, fans the app's pause and resume out, keeps the current layer clear
 * of a banner at the bottom of the screen, and hands messages to layers by name.
 *
 * Sorting: a layer pushed on another gets its order + 100; an opaque layer returns to
 * `m_BasicSortingOrder` once its enter animation ended. The first layer never animates in.
 * Everything runs on the main thread; end listeners run from the animation manager's step,
 * or inside `PushLayer`/`PopLayer` when nothing animates.
 */
#pragma once

#include "anim/tween_animation.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas.h"
#include "ui/layer_main.h"

#include <memory>
#include <string>
#include <vector>

namespace engine
{
class Canvas;
class RectTransform;
class SceneObject;
class Transform;
struct TextAsset;
} // namespace engine

namespace ui
{

class LayerManager : public engine::Component
{
public:
    static constexpr const char* MAIN = "/Main";
    static constexpr int SORTING_ORDER_DELTA = 100;

    /// Moves the current layer's bottom edge over a banner (0.35 s per 100 local units of growth).
    class BannerLayoutAnimation : public anim::TweenAnimation
    {
    public:
        BannerLayoutAnimation() { interpolator = "ease-in-out 2"; }
        void Start(float start, float end, LayerMain& layer);
        void OnInit(engine::SceneObject* target, bool damping) override;
        void DoAnimation(float t) override;

        float mStart = 0.0f;
        float mEnd = 0.0f;
        engine::Handle<LayerMain> mLayer;
        engine::Handle<engine::Transform> tr;
    };

    /// The registered stack; throws std::logic_error when the scene has no "/Main" with one.
    static LayerManager& Instance();
    /// The registered stack, or none.
    static LayerManager* InstanceIfAny();
    /// The root object "Main"; made empty when the scene has none.
    static engine::SceneObject& MainObject();

    engine::Canvas* canvas() const { return m_Canvas.Get(); }
    engine::Transform* container() const { return m_Container.Get(); }
    foundation::GameData& gd();

    void InitLayers();
    LayerMain* PushLayer(const std::string& layer) { return PushLayer(layer, true, nullptr); }
    LayerMain* PushLayer(const std::string& layer, MessagePtr msg)
    {
        return PushLayer(layer, true, std::move(msg));
    }
    LayerMain* PushLayer(const std::string& layer, bool animate)
    {
        return PushLayer(layer, animate, nullptr);
    }
    /// Pushes the named layer; answers it, the current layer (already on top), or none when
    /// deferred. An unknown name throws std::logic_error("Can not find layer " + name) and
    /// changes nothing.
    LayerMain* PushLayer(const std::string& layer, bool animate, MessagePtr msg);
    LayerMain* PopLayer() { return PopLayer(true); }
    /// Pops the top layer; none while an animation runs or with an empty stack.
    LayerMain* PopLayer(bool animEnable);
    /// Brings a lower layer back to the top and drops what was above it once it has entered.
    LayerMain* PopToLayer(const std::string& layer);
    /// Pops, without animation, every dialog on top of the stack.
    void DismissDialogs();
    /// Instantiates a layer template under the container, registers and pushes it; none (and
    /// the copy destroyed) when a layer of that name is registered already.
    LayerMain* AddLayer(const engine::SceneObject& layerTemplate, bool anim);
    /// Removes a layer from the stack at once and destroys it; throws std::logic_error for a
    /// layer that is not on the stack (nothing changes then).
    void OnForceClose(LayerMain& layer);
    /// Hands `msg` to the named layer (if it is a scene object) and recycles it.
    void DispatchMessage(const std::string& layer, const MessagePtr& msg);
    LayerMain* GetCurrentLayer() const { return mCurrentLayer.Get(); }
    bool IsCurrentLayer(const std::string& layer) const;
    int GetVisibleLayersCount() const { return static_cast<int>(mLayerStack.size()); }
    bool CanClick(const LayerMain& layer) const;
    void SetLayerSortingOrder(LayerMain& layer, int order);
    /// Adapts the current layer to a banner `bannerHeight` local units high (0 = none).
    void SetBannerHeightInLocal(int bannerHeight);
    int BannerHeight() const { return mBannerHeight; }
    void OnAppPause();
    void OnAppResume(float pauseDuration);
    bool IsAppPausing() const { return mIsAppPausing; }
    bool IsLayerAnimating() const { return mLayerAnimating; }
    void LogStack(const std::string& info) const;
    /// Forgets the static registration if it is this instance.
    virtual void Destroy();

    /// The layers of the stack, bottom first.
    std::vector<LayerMain*> Stack() const;
    /// The layers known to the stack (templates until their first push).
    std::vector<LayerMain*> Layers() const;
    std::vector<std::string> DeferredLayerNames() const { return mDeferredAddingLayerNames; }

    // Set by the scene.
    engine::Handle<engine::Canvas> m_Canvas;
    engine::Handle<engine::Transform> m_Container;
    LayerMain::TextResource m_LayerDefaultEnterAnimation;
    LayerMain::TextResource m_LayerDefaultExitAnimation;
    LayerMain::TextResource m_DialogDefaultEnterAnimation;
    LayerMain::TextResource m_DialogDefaultExitAnimation;
    std::vector<engine::Handle<LayerMain>> m_Layers;
    int m_BasicSortingOrder = 0;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void OnDestroy() override { Destroy(); }

private:
    void CheckPrefabs();
    LayerMain* FindLayer(const std::string& name) const;
    void OnEnterAnimationEnd();
    void OnExitAnimationEnd(LayerMain& leaving);
    void Continue();
    void RemoveFromDisappearing(const LayerMain& layer);

    std::vector<engine::Handle<LayerMain>> mLayerStack;
    std::vector<std::string> mDeferredAddingLayerNames;
    std::vector<bool> mDeferredAddingLayerAnimates;
    std::vector<MessagePtr> mDeferredAddingLayerMessages;
    std::vector<engine::Handle<LayerMain>> mDisappearingLayers;
    std::vector<bool> mDisappearingLayersAnimates;
    engine::Handle<LayerMain> mCurrentLayer;
    bool mLayerAnimating = false;
    int mLayerToRemoveBegin = 0;
    int mLayerToRemoveEnd = 0;
    bool mIsAppPausing = false;
    bool mIsPrefabChecked = false;
    int mBannerHeight = 0;
    std::shared_ptr<BannerLayoutAnimation> mBannerLayoutAnimation;

    static inline engine::Handle<LayerManager> sInstance;
    static inline engine::Handle<engine::SceneObject> sMainObject;
};

} // namespace ui
