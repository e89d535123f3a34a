/*
 * Runs a stack of screen layers, one transition at a time. Layers are registered in `m_Layers`,
 * where a prefab waits until its first push puts a live copy in its place; the open ones lie in
 * `mLayerStack`, top last. A push or pop sets `mLayerAnimating`, calls the layers' hooks and plays
 * an animation or skips it. Its end step clears the flag and calls `Continue`, which takes up
 * queued dialog closings first and queued pushes after them. The banner height is kept here and
 * applied to the current layer.
 */
#include "ui/layer_manager.h"

#include "anim/key_frame_animation.h"
#include "anim/ui_animation.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas.h"
#include "engine/gui/graphic_raycaster.h"
#include "engine/gui/rect_transform.h"
#include "engine/resources/resources.h"
#include "foundation/game_data.h"
#include "foundation/message.h"
#include "ui/scene_util.h"
#include "ui/ui_components.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace anim;
using namespace foundation;

namespace ui
{

using namespace engine;

// Registration ------------------------------------------------------------------------------

LayerManager& LayerManager::Instance()
{
    if (LayerManager* manager = sInstance.Get())
        return *manager;
    SceneObject* main = SceneObject::FindByPath(MAIN);
    if (!main)
        throw std::logic_error("No \"/Main\" object found in scene.");
    LayerManager* manager = main->GetComponent<LayerManager>();
    if (!manager)
        throw std::logic_error("No \"/Main\" object with LayerManager found in scene.");
    sInstance = Handle<LayerManager>(manager);
    sMainObject = Handle<SceneObject>(main);
    return *manager;
}

LayerManager* LayerManager::InstanceIfAny()
{
    if (LayerManager* manager = sInstance.Get())
        return manager;
    SceneObject* main = SceneObject::FindByPath(MAIN);
    return main ? main->GetComponent<LayerManager>() : nullptr;
}

// An object created here carries no LayerManager, so `Instance` does not find one on it.
SceneObject& LayerManager::MainObject()
{
    if (SceneObject* main = sMainObject.Get())
        return *main;
    SceneObject* main = SceneObject::FindByPath(MAIN);
    // Named "Main" (not "/Main"), so that the path "/Main" finds it afterwards.
    if (!main)
        main = &SceneObject::Create("Main");
    sMainObject = Handle<SceneObject>(main);
    return *main;
}

void LayerManager::Awake()
{
    sInstance = Handle<LayerManager>(this);
    sMainObject = Handle<SceneObject>(&GetObject());
}

void LayerManager::Destroy()
{
    // Only the registered manager clears the handles: when a newer one has taken over in its
    // `Awake`, the end of the old one must not unregister it.
    if (sInstance.Get() == this)
    {
        sInstance.Reset();
        sMainObject.Reset();
    }
}

GameData& LayerManager::gd()
{
    return GameData::Instance();
}

// Layers ------------------------------------------------------------------------------------

void LayerManager::CheckPrefabs()
{
    if (mIsPrefabChecked)
        return;
    for (const Handle<LayerMain>& entry : m_Layers)
        if (!entry)
            throw std::logic_error("Null LayerMains.");
    mIsPrefabChecked = true;
    for (Handle<LayerMain>& entry : m_Layers)
    {
        LayerMain& layer = *entry;
        layer.isPrefab = SceneUtil::IsPrefab(layer.GetObject());
        if (!layer.isPrefab)
            continue;
        Transform* parent = m_Container.Get();
        if (!parent)
            continue;
        SceneObject& container = parent->GetObject();
        // A prefab entry is exchanged for a child of the container with the same name and a
        // LayerMain, if there is one. Otherwise it stays marked as a prefab, and `PushLayer` makes
        // the copy.
        for (int i = 0; i < container.ChildCount(); ++i)
        {
            SceneObject* child = container.Child(i);
            if (child->Name() != layer.GetObject().Name())
                continue;
            if (LayerMain* instance = child->GetComponent<LayerMain>())
            {
                instance->isPrefab = false;
                entry = Handle<LayerMain>(instance);
                break;
            }
        }
    }
}

void LayerManager::InitLayers()
{
    CheckPrefabs();
    for (const Handle<LayerMain>& entry : m_Layers)
    {
        entry->SetLayerManager(this);
        entry->GetObject().SetActive(false);
    }
}

// Searches the registered layers, open or not. Of two layers with one name the first registered
// wins, so names have to be unique.
LayerMain* LayerManager::FindLayer(const std::string& name) const
{
    for (const Handle<LayerMain>& entry : m_Layers)
        if (LayerMain* layer = entry.Get(); layer && layer->GetObject().Name() == name)
            return layer;
    return nullptr;
}

bool LayerManager::IsCurrentLayer(const std::string& layer) const
{
    const LayerMain* current = mCurrentLayer.Get();
    return current && current->GetObject().Name() == layer;
}

std::vector<LayerMain*> LayerManager::Stack() const
{
    std::vector<LayerMain*> out;
    for (const auto& h : mLayerStack)
        out.push_back(h.Get());
    return out;
}

std::vector<LayerMain*> LayerManager::Layers() const
{
    std::vector<LayerMain*> out;
    for (const auto& h : m_Layers)
        out.push_back(h.Get());
    return out;
}

// Push --------------------------------------------------------------------------------------

LayerMain* LayerManager::PushLayer(const std::string& layer, bool animate, MessagePtr msg)
{
    if (IsCurrentLayer(layer))
    {
        if (msg)
            DispatchMessage(layer, msg);
        return mCurrentLayer.Get();
    }
    // The push waits in three parallel lists, which must keep the same length and order, until
    // `Continue` replays it. The caller gets nullptr, so a result cannot be counted on.
    if (mLayerAnimating)
    {
        if (std::find(mDeferredAddingLayerNames.begin(), mDeferredAddingLayerNames.end(), layer) !=
            mDeferredAddingLayerNames.end())
        {
            // A dropped push never took the message: it stays with its sender, who may
            // still read or resend it, so it must not go back to the pool.
            return nullptr;
        }
        mDeferredAddingLayerNames.push_back(layer);
        mDeferredAddingLayerAnimates.push_back(animate);
        mDeferredAddingLayerMessages.push_back(std::move(msg));
        return nullptr;
    }
    // Looked up before the stack turns busy: an unknown name leaves it working.
    CheckPrefabs();
    LayerMain* target = FindLayer(layer);
    if (!target)
        throw std::logic_error("Can not find layer " + layer);

    // Set before the hooks below run, so that a push made inside `OnShow` is queued and a pop
    // refused instead of changing the stack halfway.
    mLayerAnimating = true;
    // A layer lies on the stack once. Pushing B on A, B, C takes B out first, which gives A, C
    // and, after the push, A, C, B.
    for (std::size_t i = 0; i + 1 < mLayerStack.size(); ++i)
        if (LayerMain* entry = mLayerStack[i].Get(); entry && entry->GetObject().Name() == layer)
        {
            mLayerStack.erase(mLayerStack.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }

    // First push of a prefab: the copy gets the plain name back, since lookups go by name, and
    // takes the prefab's place in `m_Layers`, so that later pushes find this copy.
    if (target->isPrefab)
    {
        SceneObject* parent = m_Container ? &m_Container->GetObject() : nullptr;
        SceneObject& copy = Instantiate(target->GetObject(), parent);
        SceneUtil::RemovePostfixCloneOfName(copy);
        LayerMain* instance = copy.GetComponent<LayerMain>();
        SceneUtil::ResetTransformOnAttachToCanvas(copy, true);
        for (Handle<LayerMain>& entry : m_Layers)
            if (entry.Get() == target)
                entry = Handle<LayerMain>(instance);
        instance->isPrefab = false;
        instance->SetLayerManager(this);
        target = instance;
    }

    if (target != mCurrentLayer.Get())
    {
        LayerMain* current = mCurrentLayer.Get();
        // Puts the new layer over the old top while it comes in. If the step were 10, a top at 20
        // would give 30, and an empty stack 10.
        const int order = current ? current->sortingOrder + SORTING_ORDER_DELTA : SORTING_ORDER_DELTA;
        mCurrentLayer = Handle<LayerMain>(target);
        mLayerStack.emplace_back(target);
        target->GetObject().SetAsLastSibling();
        target->GetObject().SetActive(true);
        SetLayerSortingOrder(*target, order);
        target->OnShow();
        SetBannerHeightInLocal(mBannerHeight);
    }

    const LayerMain::TextResource& file = target->m_EnterAnimation ? target->m_EnterAnimation
                                          : target->IsDialog()     ? m_DialogDefaultEnterAnimation
                                                                   : m_LayerDefaultEnterAnimation;
    // The first layer on the stack appears without animation, as does one pushed with `animate`
    // false or without a file. The end step then runs inside this call and may already start the
    // next queued push.
    if (animate && file && mLayerStack.size() > 1)
    {
        auto anim = KeyFrameAnimation::Load(*file, target->GetTransform());
        const Handle<LayerManager> self(this);
        anim->endListener = [self](UIAnimation&)
        {
            if (LayerManager* manager = self.Get())
                manager->OnEnterAnimationEnd();
        };
        anim->nextAnimation = target->m_NormalAnimation;
        UIAnimationManager::StartAnimation(anim);
    }
    else
    {
        OnEnterAnimationEnd();
    }
    if (msg)
        DispatchMessage(layer, msg);
    return target;
}

void LayerManager::OnEnterAnimationEnd()
{
    if (LayerMain* current = mCurrentLayer.Get())
    {
        if (current->IsOpaque())
        {
            for (std::size_t i = 0; i + 1 < mLayerStack.size(); ++i)
                if (LayerMain* below = mLayerStack[i].Get(); below && below->GetObject().ActiveSelf())
                    below->OnHide();
        }
        else if (mLayerStack.size() >= 2)
        {
            if (LayerMain* below = mLayerStack[mLayerStack.size() - 2].Get())
                below->OnTranslucentHide();
        }
        // Once in place, an opaque layer goes back to the basic order, so orders do not climb with
        // each screen. With a basic order of 0 and a step of 10, a screen pushed over another
        // comes in at 10 and drops to 0; dialogs on it then get 10 and 20.
        if (current->IsOpaque())
            SetLayerSortingOrder(*current, m_BasicSortingOrder);
        current->OnEnterAnimationEnd();
    }
    // The range left by `PopToLayer`, cut to the present size because the stack may have shrunk
    // meanwhile. It is removed only now, so the layers being left stay on the stack until the new
    // top is in place.
    if (mLayerToRemoveBegin < mLayerToRemoveEnd)
    {
        const auto end =
            std::min<std::size_t>(static_cast<std::size_t>(mLayerToRemoveEnd), mLayerStack.size());
        const auto begin = std::min<std::size_t>(static_cast<std::size_t>(mLayerToRemoveBegin), end);
        mLayerStack.erase(mLayerStack.begin() + static_cast<std::ptrdiff_t>(begin),
                          mLayerStack.begin() + static_cast<std::ptrdiff_t>(end));
        mLayerToRemoveBegin = mLayerToRemoveEnd = 0;
    }
    // Cleared before `Continue`: while the flag is set, the pushes it starts would be queued again
    // and its pops refused.
    mLayerAnimating = false;
    Continue();
}

void LayerManager::Continue()
{
    // Queued pushes wait until the list of closings is empty. One push is taken per call; a push
    // that changes the stack comes back here from `OnEnterAnimationEnd`.
    if (mDisappearingLayers.empty())
    {
        if (mDeferredAddingLayerNames.empty())
            return;
        // Copied out first, because a reference to the front would not survive the erase, and
        // `PushLayer` can add to the same lists.
        const std::string name = mDeferredAddingLayerNames.front();
        const bool animate = mDeferredAddingLayerAnimates.front();
        MessagePtr msg = mDeferredAddingLayerMessages.front();
        mDeferredAddingLayerNames.erase(mDeferredAddingLayerNames.begin());
        mDeferredAddingLayerAnimates.erase(mDeferredAddingLayerAnimates.begin());
        mDeferredAddingLayerMessages.erase(mDeferredAddingLayerMessages.begin());
        PushLayer(name, animate, std::move(msg));
        return;
    }
    const LayerMain* first = mDisappearingLayers.front().Get();
    if (first && IsCurrentLayer(first->GetObject().Name()))
        PopLayer(mDisappearingLayersAnimates.front());
}

// Pop ---------------------------------------------------------------------------------------

LayerMain* LayerManager::PopLayer(bool animEnable)
{
    // Unlike a push, a pop during a transition is not queued: the caller gets nullptr and nothing
    // happens.
    if (mLayerAnimating || mLayerStack.empty())
        return nullptr;
    mLayerAnimating = true;
    LayerMain* leaving = mLayerStack.back().Get();
    if (!leaving)
    {
        // A layer destroyed from outside: forget it and go on with the one below.
        mLayerStack.pop_back();
        mCurrentLayer = mLayerStack.empty() ? Handle<LayerMain>() : mLayerStack.back();
        mLayerAnimating = false;
        return nullptr;
    }
    if (mLayerStack.size() > 1)
    {
        LayerMain* below = mLayerStack[mLayerStack.size() - 2].Get();
        // The layer below becomes current at once, while the leaving one remains on the stack
        // until `OnExitAnimationEnd`. During the animation `mCurrentLayer` and the back of the
        // stack therefore differ.
        mCurrentLayer = Handle<LayerMain>(below);
        if (below)
        {
            if (leaving->IsOpaque())
                below->OnShow();
            else
                below->OnTranslucentShow();
            SetBannerHeightInLocal(mBannerHeight);
            below->GetObject().SetAsLastSibling();
            below->GetObject().SetActive(true);
        }
    }
    else
    {
        mCurrentLayer.Reset();
    }
    // Done after the same call for the layer below, so that the leaving layer stays in front while
    // it moves out.
    leaving->GetObject().SetAsLastSibling();

    const LayerMain::TextResource& file = leaving->m_ExitAnimation ? leaving->m_ExitAnimation
                                          : leaving->IsDialog()    ? m_DialogDefaultExitAnimation
                                                                   : m_LayerDefaultExitAnimation;
    if (file && animEnable)
    {
        auto anim = KeyFrameAnimation::Load(*file, leaving->GetTransform());
        const Handle<LayerManager> self(this);
        const Handle<LayerMain> leavingHandle(leaving);
        anim->endListener = [self, leavingHandle](UIAnimation&)
        {
            LayerManager* manager = self.Get();
            LayerMain* layer = leavingHandle.Get();
            if (manager && layer)
                manager->OnExitAnimationEnd(*layer);
        };
        UIAnimationManager::StartAnimation(anim);
        leaving->OnExitAnimationStart();
    }
    else
    {
        leaving->OnExitAnimationStart();
        // With `m_DestroyOnClose` the layer has been handed to `Destroy` when this returns, so a
        // caller should take the result only as a sign that a pop took place.
        OnExitAnimationEnd(*leaving);
    }
    return leaving;
}

void LayerManager::OnExitAnimationEnd(LayerMain& leaving)
{
    leaving.OnHide();
    leaving.GetObject().SetActive(false);
    for (std::size_t i = mLayerStack.size(); i-- > 0;)
        if (mLayerStack[i].Get() == &leaving)
        {
            mLayerStack.erase(mLayerStack.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // Must come before `Continue`, which would otherwise find this closed layer still at the head
    // of the list and keep the queued pushes waiting.
    RemoveFromDisappearing(leaving);
    if (leaving.m_DestroyOnClose)
    {
        // Unregistered as well, so the name cannot be pushed again until `AddLayer` brings it
        // back. A layer without the flag stays registered, and the next push shows the same
        // object.
        std::erase_if(m_Layers, [&](const Handle<LayerMain>& h) { return h.Get() == &leaving; });
        engine::Destroy(&leaving.GetObject());
    }
    mLayerAnimating = false;
    Continue();
}

void LayerManager::RemoveFromDisappearing(const LayerMain& layer)
{
    for (std::size_t i = 0; i < mDisappearingLayers.size(); ++i)
        if (mDisappearingLayers[i].Get() == &layer)
        {
            mDisappearingLayers.erase(mDisappearingLayers.begin() + static_cast<std::ptrdiff_t>(i));
            mDisappearingLayersAnimates.erase(mDisappearingLayersAnimates.begin() +
                                              static_cast<std::ptrdiff_t>(i));
            return;
        }
}

LayerMain* LayerManager::PopToLayer(const std::string& layer)
{
    if (mLayerAnimating || mLayerStack.empty())
        return nullptr;
    if (IsCurrentLayer(layer))
        return mCurrentLayer.Get();
    // The target is taken out here and pushed again on top. From A, B, C, D, going to B leaves A,
    // C, D, marks 1 to 3 and pushes B; the end step erases C and D, which gives A, B. A layer that
    // is not on the stack takes the place of the top: going from A, B, C to X marks 2 to 3 and
    // ends as A, B, X.
    int index = static_cast<int>(mLayerStack.size()) - 1;
    for (std::size_t i = 0; i + 1 < mLayerStack.size(); ++i)
        if (LayerMain* entry = mLayerStack[i].Get(); entry && entry->GetObject().Name() == layer)
        {
            mLayerStack.erase(mLayerStack.begin() + static_cast<std::ptrdiff_t>(i));
            index = static_cast<int>(i);
            break;
        }
    mLayerToRemoveBegin = index;
    mLayerToRemoveEnd = static_cast<int>(mLayerStack.size());
    return PushLayer(layer, true, nullptr);
}

void LayerManager::DismissDialogs()
{
    bool sawDialog = false;
    // Walks down and stops at the first layer that is not a dialog, so the list runs top first,
    // the order in which `Continue` can pop it. A layer already queued is not entered twice.
    for (std::size_t i = mLayerStack.size(); i-- > 0;)
    {
        LayerMain* entry = mLayerStack[i].Get();
        if (!entry || !entry->IsDialog())
            break;
        sawDialog = true;
        const bool pending = std::any_of(mDisappearingLayers.begin(), mDisappearingLayers.end(),
                                         [&](const Handle<LayerMain>& h) { return h.Get() == entry; });
        if (!pending)
        {
            mDisappearingLayers.emplace_back(entry);
            mDisappearingLayersAnimates.push_back(false);
        }
    }
    if (!sawDialog)
        return;
    // Closes the first; its end step leads through `Continue` to the next. On Home, D1, D2 this
    // pops D2, then D1, and stops at Home. If a transition is running, this call does nothing and
    // the list is taken up when that ends.
    PopLayer(false);
}

LayerMain* LayerManager::AddLayer(const SceneObject& layerTemplate, bool anim)
{
    CheckPrefabs();
    SceneObject* parent = m_Container ? &m_Container->GetObject() : nullptr;
    SceneObject& copy = Instantiate(layerTemplate, parent);
    const std::string name = SceneUtil::RemovePostfixCloneOfName(copy);
    LayerMain* layer = copy.GetComponent<LayerMain>();
    if (!layer)
    {
        engine::Destroy(&copy);
        throw std::logic_error("No LayerMain on " + name);
    }
    if (FindLayer(name))
    {
        engine::Destroy(&copy);
        DebugLog::LogWarning("This Layer " + name + " is already added!");
        return nullptr;
    }
    SceneUtil::ResetTransformOnAttachToCanvas(copy, true);
    copy.SetActive(false);
    // Registered before the push, which finds layers by name, and inactive until then, as the push
    // may be queued.
    m_Layers.emplace_back(layer);
    layer->SetLayerManager(this);
    PushLayer(name, anim, nullptr);
    return layer;
}

// Closes a layer anywhere on the stack without animation, and destroys it whatever
// `m_DestroyOnClose` says. Throws std::logic_error when it is not on the stack.
void LayerManager::OnForceClose(LayerMain& layer)
{
    const auto onStack = std::find_if(mLayerStack.begin(), mLayerStack.end(),
                                      [&](const Handle<LayerMain>& h) { return h.Get() == &layer; });
    if (onStack == mLayerStack.end())
        throw std::logic_error("OnForceClose: layer " + layer.GetObject().Name() + " is not on the stack");
    layer.OnHide();
    layer.GetObject().SetActive(false);
    mLayerStack.erase(onStack);
    RemoveFromDisappearing(layer);
    std::erase_if(m_Layers, [&](const Handle<LayerMain>& h) { return h.Get() == &layer; });
    engine::Destroy(&layer.GetObject());
    if (mLayerStack.empty())
    {
        mCurrentLayer.Reset();
        return;
    }
    mCurrentLayer = mLayerStack.back();
    SetBannerHeightInLocal(mBannerHeight);
    if (LayerMain* current = mCurrentLayer.Get())
    {
        current->GetObject().SetAsLastSibling();
        current->GetObject().SetActive(true);
    }
}

void LayerManager::DispatchMessage(const std::string& layer, const MessagePtr& msg)
{
    CheckPrefabs();
    if (LayerMain* target = FindLayer(layer); target && !target->isPrefab)
        target->HandleMessage(msg);
    // Recycled whether or not the layer handled it, so `HandleMessage` must copy what it needs
    // later and not keep the message.
    if (msg)
        msg->Recycle();
}

bool LayerManager::CanClick(const LayerMain& layer) const
{
    if (mLayerAnimating)
        return false;
    if (mCurrentLayer.Get() == &layer)
        return true;
    // The layer right below a translucent top stays clickable. One further down does not, even
    // when both above it are translucent.
    if (mLayerStack.size() < 2 || mLayerStack[mLayerStack.size() - 2].Get() != &layer)
        return false;
    const LayerMain* top = mLayerStack.back().Get();
    return top && !top->IsOpaque();
}

void LayerManager::SetLayerSortingOrder(LayerMain& layer, int order)
{
    SceneObject& object = layer.GetObject();
    Canvas* canvas = object.GetComponent<Canvas>();
    if (!canvas)
    {
        canvas = &object.AddComponent<Canvas>();
        if (!object.GetComponent<GraphicRaycaster>())
            object.AddComponent<GraphicRaycaster>();
    }
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(order);
    // Kept on the layer because the next `PushLayer` adds its step to this value.
    layer.sortingOrder = order;
    UIDepth::ApplySortingOrderInViewTree(layer.GetTransform(), order);
}

// Pause, resume and log -----------------------------------------------------------------------

void LayerManager::OnAppPause()
{
    mIsAppPausing = true;
    CheckPrefabs();
    // Reaches live registered layers whether or not they are on the stack. A hook must not add or
    // remove layers, since that would invalidate this loop.
    for (const Handle<LayerMain>& entry : m_Layers)
        if (LayerMain* layer = entry.Get(); layer && !layer->isPrefab)
            layer->OnAppPause();
}

void LayerManager::OnAppResume(float pauseDuration)
{
    mIsAppPausing = false;
    CheckPrefabs();
    for (const Handle<LayerMain>& entry : m_Layers)
        if (LayerMain* layer = entry.Get(); layer && !layer->isPrefab)
            layer->OnAppResume(pauseDuration);
}

void LayerManager::LogStack(const std::string& info) const
{
    std::string text = info + " | layers=";
    for (const auto& h : mLayerStack)
        if (const LayerMain* layer = h.Get())
            text += layer->GetObject().Name() + ", ";
    DebugLog::Log(text);
}

void LayerManager::RemapReferences(ReferenceMap& map)
{
    map.Remap(m_Canvas);
    map.Remap(m_Container);
    for (auto& h : m_Layers)
        map.Remap(h);
}

// Banner ------------------------------------------------------------------------------------

void LayerManager::SetBannerHeightInLocal(int bannerHeight)
{
    // Decides between two ways below: a new height is animated, a repeated one, as sent by push
    // and pop, is applied at once.
    const int previous = mBannerHeight;
    mBannerHeight = bannerHeight;
    LayerMain* current = mCurrentLayer.Get();
    // A layer whose `OnBannerChange` returns true has placed itself, so its edge is left alone.
    if (!current || !current->m_BannerLayoutEnable || current->OnBannerChange(bannerHeight))
        return;
    RectTransform* rect = GetRectTransform(current->GetObject());
    if (!rect)
    {
        DebugLog::LogWarning("Layer " + current->GetObject().Name() +
                             " has no rect transform; the banner is ignored");
        return;
    }
    const float y = rect->OffsetMin().y;
    if (y == static_cast<float>(bannerHeight))
        return;
    if (bannerHeight != previous)
    {
        if (!mBannerLayoutAnimation)
            mBannerLayoutAnimation = std::make_shared<BannerLayoutAnimation>();
        // Starts from where the edge is now, so a height that changes during the animation goes on
        // from there without a jump.
        mBannerLayoutAnimation->Start(y, static_cast<float>(bannerHeight), *current);
    }
    else
    {
        // Only the bottom edge: the horizontal offset is a slide's while one runs.
        rect->SetOffsetMin({rect->OffsetMin().x, static_cast<float>(bannerHeight)});
        current->OnBannerChange(bannerHeight);
    }
}

void LayerManager::BannerLayoutAnimation::Start(float start, float end, LayerMain& layer)
{
    mStart = start;
    mEnd = end;
    mLayer = Handle<LayerMain>(&layer);
    tr = Handle<Transform>(&layer.GetTransform());
    // The time grows with the distance: 50 units up take half of `DURATION_DEFAULT`, 100 the
    // whole. A move down counts as 0.
    durationSeconds = std::max(0.0f, end - start) / 100.0f * DURATION_DEFAULT;
    TweenAnimation::Start(&layer.GetObject());
}

void LayerManager::BannerLayoutAnimation::OnInit(SceneObject* target, bool /*damping*/)
{
    if (target)
        tr = Handle<Transform>(&target->GetTransform());
}

void LayerManager::BannerLayoutAnimation::DoAnimation(float t)
{
    LayerMain* layer = mLayer.Get();
    RectTransform* rect = layer ? GetRectTransform(layer->GetObject()) : nullptr;
    if (!rect)
        return;
    // From 0 to 90, t = 0.5 gives 45. The clamp keeps the edge between its two ends.
    const float value = mStart + (mEnd - mStart) * std::clamp(t, 0.0f, 1.0f);
    // Only the bottom edge moves: a layer sliding in keeps its horizontal offset (and width).
    rect->SetOffsetMin({rect->OffsetMin().x, value});
    layer->OnBannerChange(static_cast<int>(value));
}

} // namespace ui
