/*
 * Connects one layer with the stack that shows it. Button clicks of its subtree come in through a
 * handler wired at creation and reach `OnClick` only when the manager agrees; requests to push,
 * pop or go back go out to the manager. That is the one given by `SetLayerManager`: requests fall
 * back to the scene's manager when none was given, clicks do not.
 */
#include "ui/layer_main.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gui/rect_transform.h"
#include "foundation/game_data.h"
#include "ui/layer_manager.h"
#include "ui/scene_util.h"

#include <stdexcept>

using namespace foundation;

namespace ui
{

using namespace engine;

LayerManager* LayerMain::layerManager() const
{
    return _layerManager.Get();
}

void LayerMain::SetLayerManager(LayerManager* manager)
{
    _layerManager = Handle<LayerManager>(manager);
}

GameData& LayerMain::gd()
{
    return GameData::Instance();
}

// The fallback throws std::logic_error when the scene has no manager, so callers need no null
// test.
LayerManager& LayerMain::RequireManager() const
{
    LayerManager* manager = _layerManager.Get();
    return manager ? *manager : LayerManager::Instance();
}

void LayerMain::Awake()
{
    SceneUtil::RemoveEditorOnlyObjects(GetObject());
    // The click handler holds a handle, not `this`: it finds nothing once the layer is destroyed.
    const Handle<LayerMain> self(this);
    SceneUtil::AttachUIButtonsInViewTree(GetObject(),
                                         [self](SceneObject& go)
                                         {
                                             if (LayerMain* layer = self.Get())
                                                 layer->OnClickChecked(go);
                                         });
    // Replaces any value set before this step, so a layer that wants the back key sets it after
    // this `Awake` has run.
    canEscape = false;
}

bool LayerMain::CanClick()
{
    LayerManager* manager = _layerManager.Get();
    return manager && manager->CanClick(*this);
}

void LayerMain::OnClickChecked(SceneObject& go)
{
    if (CanClick())
        OnClick(go);
}

void LayerMain::OnBackPressed()
{
    LayerManager& manager = RequireManager();
    if (manager.GetVisibleLayersCount() > 1)
    {
        // During a transition the press is used up without effect, as `PopLayer` then does
        // nothing.
        manager.PopLayer(true);
        return;
    }
    // The last layer: the desktop quits. (A phone build sends its activity to the background
    // instead, through the host's "moveTaskToBack"; this build has no phone back-end.)
    if (Engine* engine = Engine::Instance())
        engine->RequestQuit();
}

bool LayerMain::OnBannerChange(int bannerHeight)
{
    // False leaves the placing to the manager, which moves the bottom edge. An offset of 120 puts
    // the layer at y 120 for a banner of any positive height and at 0 without one.
    if (m_OffsetYOnBanner == 0)
        return false;
    Transform& tr = GetTransform();
    const Vec3 p = tr.LocalPosition();
    tr.SetLocalPosition({p.x, bannerHeight > 0 ? static_cast<float>(m_OffsetYOnBanner) : 0.0f, p.z});
    return true;
}

LayerMain* LayerMain::PushLayer(const std::string& layer)
{
    return RequireManager().PushLayer(layer, true, nullptr);
}

LayerMain* LayerMain::PushLayer(const std::string& layer, MessagePtr msg)
{
    return RequireManager().PushLayer(layer, true, std::move(msg));
}

LayerMain* LayerMain::PushLayer(const std::string& layer, bool animate)
{
    return RequireManager().PushLayer(layer, animate, nullptr);
}

LayerMain* LayerMain::PushLayer(const std::string& layer, bool animate, MessagePtr msg)
{
    return RequireManager().PushLayer(layer, animate, std::move(msg));
}

LayerMain* LayerMain::PopLayer()
{
    return RequireManager().PopLayer(true);
}

LayerMain* LayerMain::PopToLayer(const std::string& layer)
{
    return RequireManager().PopToLayer(layer);
}

bool LayerMain::IsAppPausing() const
{
    return RequireManager().IsAppPausing();
}

bool LayerMain::IsVisible() const
{
    return GetObject().ActiveInHierarchy();
}

void LayerMain::RemapReferences(ReferenceMap& map)
{
    map.Remap(_layerManager);
}

} // namespace ui
