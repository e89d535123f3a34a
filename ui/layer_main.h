/** @file
 * `LayerMain`: the component on the root of a layer, a screen of the layer stack. It wires
 * every button of its subtree at its creation step (clicks reach `OnClick` only when the stack
 * lets this layer take input), and hears the stack: shown, hidden, translucent show and hide,
 * the ends of its animations, the app's pause and resume, messages, the back key and the
 * banner. Every hook does nothing by default.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "foundation/name_defs.h" // LayerDef::HOME

#include <memory>
#include <string>

namespace engine
{
struct TextAsset;
}

namespace foundation
{
class GameData;
class Message;
} // namespace foundation

namespace ui
{

class LayerManager;
/// The pooled messages the stack hands to layers by name; the stack owns every one passed to
/// it and recycles it once the layer had it, or when it is dropped.
using MessagePtr = std::shared_ptr<foundation::Message>;

class LayerMain : public engine::Component
{
public:
    using TextResource = std::shared_ptr<engine::TextAsset>;

    /// This layer's own animation files; none = the stack's defaults.
    TextResource m_EnterAnimation;
    TextResource m_ExitAnimation;
    /// Played after the enter animation (chained as its next file); none = nothing.
    TextResource m_NormalAnimation;
    bool m_DestroyOnClose = false;
    /// The stack keeps this layer clear of a banner at the bottom of the screen.
    bool m_BannerLayoutEnable = true;
    /// Not 0: the layer moves to this local height while a banner shows instead of shrinking.
    int m_OffsetYOnBanner = 0;

    LayerManager* layerManager() const;
    void SetLayerManager(LayerManager* manager);
    bool isPrefab = false;
    bool sourceDataChanged = false;
    /// The back key reaches this layer.
    bool canEscape = true;
    int sortingOrder = 0;
    foundation::GameData& gd();

    virtual void OnShow() {}
    virtual void OnTranslucentShow() {}
    virtual void OnEnterAnimationEnd() {}
    virtual void OnExitAnimationStart() {}
    virtual void OnHide() {}
    virtual void OnTranslucentHide() {}
    virtual void OnAppResume(float /*pauseDuration*/) {}
    virtual void OnAppPause() {}
    /// Whether the stack lets this layer take input now.
    virtual bool CanClick();
    virtual void OnClick(engine::SceneObject& /*go*/) {}
    virtual bool HandleMessage(const MessagePtr& /*msg*/) { return false; }
    virtual bool IsOpaque() const { return true; }
    virtual bool IsDialog() const { return false; }
    /// Pops this layer when more are below; the last layer quits the app (the phone sends
    /// it to the background instead).
    virtual void OnBackPressed();
    /// Default: moves the layer to `m_OffsetYOnBanner` (true) when that is set; false otherwise.
    virtual bool OnBannerChange(int bannerHeight);

    /// A wired button was clicked: `OnClick` if the layer may take input.
    void OnClickChecked(engine::SceneObject& go);

    LayerMain* PushLayer(const std::string& layer);
    LayerMain* PushLayer(const std::string& layer, MessagePtr msg);
    LayerMain* PushLayer(const std::string& layer, bool animate);
    LayerMain* PushLayer(const std::string& layer, bool animate, MessagePtr msg);
    LayerMain* PopLayer();
    LayerMain* PopToLayer(const std::string& layer);
    bool IsAppPausing() const;
    bool IsVisible() const;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;

private:
    LayerManager& RequireManager() const;

    engine::Handle<LayerManager> _layerManager;
};

} // namespace ui
