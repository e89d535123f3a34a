/*
 * Shows a long adapter list inside a scroll view with only as many item objects as the viewport
 * needs, moving holders between an active map and pools keyed by view type. A layout manager
 * measures items through borrowed holders and stores one rect per position. When layout ends, the
 * view schedules a refresh for the next frame, which copies the layout's size to the content,
 * replays a pending scroll and fills the viewport from those rects. Scroll events and data changes
 * lead to the same refresh. Animated scrolling and item moving run as routines that change the
 * scroll position or a second set of rects and let the refresh draw the result.
 */
#include "ui/recycler_view.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"
#include "engine/sched/routine.h"
#include "engine/sched/time.h"
#include "foundation/array_util.h"
#include "foundation/math_util.h"
#include "net/async_task_scheduler.h"
#include "ui/scene_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

using namespace foundation;
using namespace net;

namespace ui
{

using namespace engine;

namespace
{
/// Nearest integer, halves to even (the default rounding mode).
int RoundEven(float v)
{
    return static_cast<int>(std::nearbyint(v));
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

/// A key curve with flat tangents through (time, value) pairs, times scaled to 0..1.
float SampleFlatCurve(const float* frames, int count, float t)
{
    // `frames` holds time and value in turn, so `count` is the number of floats, twice the number
    // of keys. At least one key is needed, and the last time must not be zero because every time
    // is divided by it.
    const int keys = count / 2;
    const float last = frames[(keys - 1) * 2];
    if (t <= frames[0] / last)
        return frames[1];
    for (int k = 1; k < keys; ++k)
    {
        const float t1 = frames[k * 2] / last;
        if (t <= t1)
        {
            const float t0 = frames[(k - 1) * 2] / last;
            const float v0 = frames[(k - 1) * 2 + 1];
            const float v1 = frames[k * 2 + 1];
            // Two keys at the same time would divide by zero, so that segment counts as finished
            // and yields its end value.
            const float s = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
            // The cubic has zero slope at both ends of a segment. A quarter of the way in, s =
            // 0.25 gives 3 * 0.0625 - 2 * 0.015625 = 0.156 of the value change, while halfway
            // gives exactly half.
            return v0 + (v1 - v0) * (3 * s * s - 2 * s * s * s);
        }
    }
    // Times past the last key hold the final value, so a caller may pass t above 1.
    return frames[count - 1];
}

/// One critically damped smoothing step toward `target` (smooth time and speed limit in
/// position units per second), never passing it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // The speed limit is applied by shortening the distance: beyond maxSpeed * smoothTime, the
    // step heads for the nearer `aim` instead of the real target.
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float aim = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = aim + (change + temp) * decay;
    // True when the step went past the target from either side, and also when current already
    // equals target and the result is not above it. The position then snaps and the velocity
    // becomes zero. The division needs a dt other than zero, which the caller provides.
    if ((target - current > 0.0f) == (result > target))
    {
        result = target;
        velocity = (result - target) / dt;
    }
    return result;
}

std::string BoolText(bool b)
{
    return b ? "True" : "False";
}

std::string FloatText(float v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}
} // namespace

// [SECTION] Holders

ViewHolder::ViewHolder(SceneObject& go) : mGameObject(&go), mView(engine::GetRectTransform(go))
{
}

std::string ViewHolder::ToString() const
{
    const SceneObject* go = mGameObject.Get();
    return "ViewHolder(" + (go ? go->Name() : std::string("null")) + ")";
}

std::shared_ptr<GeneralViewHolder> GeneralViewHolder::Get(SceneObject& parent, const SceneObject& prefab)
{
    SceneObject& copy = Instantiate(prefab, &parent);
    return std::make_shared<GeneralViewHolder>(copy);
}

// Looks up a component below the holder once and then serves it from the cache. The key does not
// record which component `get` looks for, so two different lookups on the same name need different
// optional keys.
Component* GeneralViewHolder::FindCached(const std::string& name, const std::string& optionalKey,
                                         const std::function<Component*(SceneObject&)>& get)
{
    const std::string key = !optionalKey.empty() ? optionalKey : (!name.empty() ? name : std::string("/"));
    // A cached handle whose component is gone yields null here, and the search below then replaces
    // the entry.
    if (auto it = mComponents.find(key); it != mComponents.end())
        if (Component* c = it->second.Get())
            return c;
    SceneObject* go = GetGameObject();
    if (!go)
        return nullptr;
    // An empty name asks for the holder's own object (the search itself has no such rule).
    SceneObject* child = name.empty() ? go : SceneUtil::FindChild(*go, name);
    Component* found = child ? get(*child) : nullptr;
    // Only hits are stored, so a child that is added later can still be found by a later call.
    if (found)
        mComponents[key] = Handle<Component>(found);
    return found;
}

// [SECTION] Adapter

std::shared_ptr<ViewHolder> Adapter::CreateViewHolder(SceneObject& parent, int viewType)
{
    std::shared_ptr<ViewHolder> holder = OnCreateViewHolder(parent, viewType);
    if (holder)
    {
        // The type is stamped on the holder because PutRecycledView uses it to choose the pool.
        holder->mItemViewType = viewType;
        if (replaceItemName)
            if (SceneObject* go = holder->GetGameObject())
                SceneUtil::RemovePostfixCloneOfName(*go);
    }
    return holder;
}

// Prepares a holder for a position, whether it is new or comes from a pool. OnBindViewHolder runs
// before the object is activated and before mPosition is updated, so code there must use the
// `position` argument: a recycled holder still reports -1.
void Adapter::BindViewHolder(ViewHolder& holder, int position, bool layouting)
{
    SceneObject* go = holder.GetGameObject();
    if (replaceItemName && go)
    {
        // The suffix of the previous binding is cut at the last '#', so names do not grow with
        // each reuse. Position 7 turns "Item#0123" into "Item#0007". The zero padding makes text
        // order match number order up to 9999, which SortItemsByName relies on.
        std::string name = go->Name();
        if (const auto hash = name.rfind('#'); hash != std::string::npos)
            name.erase(hash);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", position);
        go->SetName(name + "#" + digits);
    }
    OnBindViewHolder(holder, position, layouting);
    if (go)
        go->SetActive(true);
    holder.mPosition = position;
}

// [SECTION] Layout manager base

void LayoutManager::SaveChildRect(std::vector<Rect>& rects, int index, int axis, float pos, float size,
                                  const RectTransform& childRect)
{
    // An index outside the current item count is ignored, so no rect is written past the end.
    if (index < 0 || index >= static_cast<int>(rects.size()))
        return;
    Rect& r = rects[static_cast<std::size_t>(index)];
    const Vec2 own = childRect.Size();
    // One call fills only one axis, so a complete rect takes two calls, one with axis 0 and one
    // with another value. A negative size means that the child's own size is used.
    if (axis == 0)
    {
        r.x = pos;
        r.width = size < 0 ? own.x : size;
    }
    else
    {
        r.y = pos;
        r.height = size < 0 ? own.y : size;
    }
}

void LayoutManager::SetViewRect(RectTransform& view, const Rect& rect)
{
    // The old size is kept when it differs from the wanted one by no more than half a unit: a view
    // 100.4 wide stays so for a rect of 100. This avoids resizing for rounding noise. Size is read
    // once, before the first call changes the view.
    const Vec2 size = view.Size();
    view.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, rect.x,
                                       RoundEven(size.x - rect.width) == 0 ? size.x : rect.width);
    view.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, rect.y,
                                       RoundEven(size.y - rect.height) == 0 ? size.y : rect.height);
}

void LayoutManager::SetViewPosition(RectTransform& view, Vec2 pos)
{
    const Vec2 size = view.Size();
    view.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, pos.x, size.x);
    view.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, pos.y, size.y);
}

std::string LayoutManager::ToString() const
{
    return GetObject().Name() + " (" + TypeName() + ")";
}

int LayoutManager::ItemCount() const
{
    // With a recycler and an adapter the count comes from the data, otherwise from the real
    // children, so the same layout code works in both cases.
    if (_recycler && _adapter)
        return _adapter->GetItemCount();
    return static_cast<int>(RectChildren().size());
}

// Lends the layout a bound view to measure. EndItem must follow before the next BeginItem for
// reuse to work: the holder goes back to its pool and the next item of that type takes it again,
// so measuring 1000 items of one type can be done with one holder.
LayoutManager::ItemView LayoutManager::BeginItem(int i)
{
    ItemView item;
    if (_recycler && _adapter)
    {
        item.holder = _recycler->GetViewForPosition(i, true);
        item.rect = item.holder ? item.holder->GetView() : nullptr;
    }
    else if (i < static_cast<int>(RectChildren().size()))
        item.rect = RectChildren()[static_cast<std::size_t>(i)];
    return item;
}

void LayoutManager::EndItem(ItemView& item)
{
    if (item.holder && _recycler)
        _recycler->PutRecycledView(item.holder, true);
    item = {};
}

void LayoutManager::Save(int i, int axis, float pos, float size, const RectTransform& child)
{
    if (_recycler)
        SaveChildRect(_recycler->GetChildrenRects(), i, axis, pos, size, child);
}

void LayoutManager::OnLayoutEnd()
{
    if (!_recycler)
        return;
    // Measuring leaves its holders active, so they have to be put out of sight before the view is
    // told that layout is finished.
    _recycler->HideLayoutingHolders(true);
    if (sLog)
    {
        const auto& rects = _recycler->GetChildrenRects();
        std::string message = ToString() + " LogLayout: children rect count=" + std::to_string(rects.size());
        for (std::size_t i = 0; i < rects.size(); ++i)
            message += "\ni=" + std::to_string(i) + " pos=" + FloatText(rects[i].x) + " " +
                       FloatText(rects[i].y) + " size=(" + FloatText(rects[i].width) + ", " +
                       FloatText(rects[i].height) + ")";
        DebugLog::Log(message);
    }
    if (_recycler->recyclerView)
        _recycler->recyclerView->OnLayoutEnd();
}

// [SECTION] Recycler: holders and pools

std::shared_ptr<ViewHolder> Recycler::GetViewForPosition(int position, bool layouting)
{
    // Takes a pooled holder of the right type, or creates one under the scroll content if the pool
    // is empty, and binds it in both cases. The result belongs to no pool and is not yet in the
    // active map; the caller must register it or put it back.
    const int type = adapter->GetItemViewType(position);
    std::shared_ptr<ViewHolder> holder = GetRecycledView(type);
    if (!holder)
    {
        RectTransform* parent = content.Get();
        if (!parent)
            throw std::logic_error("RecyclerView: the scroll view's content is gone");
        holder = adapter->CreateViewHolder(parent->GetObject(), type);
        if (!holder)
            throw std::logic_error("no prefab for viewType=" + std::to_string(type));
    }
    adapter->BindViewHolder(*holder, position, layouting);
    return holder;
}

void Recycler::PutRecycledView(const std::shared_ptr<ViewHolder>& holder, bool layouting)
{
    if (!holder)
        return;
    auto& pool = mPool[holder->GetItemViewType()];
    // A holder that sat in a pool twice could be handed out for two positions at once, so a second
    // return is treated as a programming error.
    if (std::find(pool.begin(), pool.end(), holder) != pool.end())
        throw std::logic_error("this view holder already exist");
    // Callers that still need the position, such as the removal from mActiveViewHolders, must read
    // it before this point.
    holder->mPosition = -1;
    // A holder returned during layout stays active, since the next measured item may take it at
    // once; it is queued for hiding instead. Others are switched off here, and their scale is
    // reset in case they were the moving item.
    if (!layouting)
        if (SceneObject* go = holder->GetGameObject())
        {
            go->GetTransform().SetLocalScale({1, 1, 1});
            go->SetActive(false);
        }
    pool.push_back(holder);
    if (layouting)
        mViewHoldersToHide.push_back(holder);
}

std::shared_ptr<ViewHolder> Recycler::GetRecycledView(int viewType)
{
    auto it = mPool.find(viewType);
    if (it == mPool.end() || it->second.empty())
        return nullptr;
    std::shared_ptr<ViewHolder> holder = std::move(it->second.back());
    it->second.pop_back();
    // A holder taken back into use must leave the hide queue, or the routine started by
    // HideLayoutingHolders would deactivate it while it shows an item.
    std::erase(mViewHoldersToHide, holder);
    return holder;
}

ViewHolder* Recycler::GetActiveViewHolder(int position) const
{
    auto it = mActiveViewHolders.find(position);
    return it == mActiveViewHolders.end() ? nullptr : it->second.get();
}

std::size_t Recycler::PoolSize(int viewType) const
{
    auto it = mPool.find(viewType);
    return it == mPool.end() ? 0 : it->second.size();
}

std::vector<Rect>& Recycler::GetChildrenRects()
{
    // Each access matches the vector to the adapter's item count, so indexes are valid for the
    // current data. New entries hold no measured rect until the layout saves one, and a reference
    // to an element should not be kept across a change of count.
    mChildrenRects.resize(adapter ? static_cast<std::size_t>(std::max(0, adapter->GetItemCount())) : 0);
    return mChildrenRects;
}

void Recycler::HideLayoutingHolders(bool delayed)
{
    if (mViewHoldersToHide.empty())
        return;
    // The delayed form moves the views far out of sight and leaves the queue filled. One frame
    // later the direct form deactivates whatever is still queued, which excludes holders reused in
    // between. A second request in the same frame does no harm, as the later routine finds the
    // queue empty.
    if (delayed)
    {
        for (const auto& holder : mViewHoldersToHide)
            if (RectTransform* view = holder->GetView())
                view->SetAnchoredPosition({-10000000.0f, -10000000.0f});
        if (recyclerView && recyclerView->GetObject().ActiveInHierarchy())
            recyclerView->StartRoutine(
                [](Recycler* self) -> Routine
                {
                    // The lambda takes the recycler as a parameter, not as a capture: parameters
                    // are copied into the coroutine frame, while captures would vanish with the
                    // temporary lambda before the wait is over.
                    co_await WaitFrames(1);
                    self->HideLayoutingHolders(false);
                }(this));
        return;
    }
    for (const auto& holder : mViewHoldersToHide)
        if (SceneObject* go = holder->GetGameObject())
            go->SetActive(false);
    mViewHoldersToHide.clear();
}

void Recycler::RefreshItemIfActive(int index)
{
    // An item without an active holder needs no work, because it is bound when it next comes into
    // view.
    if (ViewHolder* holder = GetActiveViewHolder(index); holder && adapter)
        adapter->BindViewHolder(*holder, index, false);
}

// [SECTION] Recycler: moving

void Recycler::StopMovingItem()
{
    mMovingProgress = -1.0f;
    mMovingSrcIndex = -1;
    if (SceneObject* effect = movingItemEffect.Get())
        effect->SetActive(false);
    movingItemEffect = {};
    const int n = static_cast<int>(mChildrenRects.size());
    // Views may sit at in-between positions when a move is cut short, so every active one goes
    // back to its layout rect and to normal scale. Positions without a stored rect only get their
    // scale reset.
    for (const auto& [position, holder] : mActiveViewHolders)
    {
        RectTransform* view = holder->GetView();
        if (!view)
            continue;
        if (position >= 0 && position < n)
        {
            const Rect& r = mChildrenRects[static_cast<std::size_t>(position)];
            LayoutManager::SetViewPosition(*view, {r.x, r.y});
        }
        view->SetLocalScale({1, 1, 1});
    }
}

Rect Recycler::UpdateMovingItemRects(int srcIndex, int dstIndex, float movingProgress,
                                     float interpolatedMovingProgress, Vec3 movingSrcScale)
{
    // The old move state is cleared first, so refused arguments leave the recycler in the "not
    // moving" state and return an empty rect, which the caller can tell by its zero size.
    mMovingProgress = -1.0f;
    mMovingSrcIndex = -1;
    mMovingSrcScale = {1, 1, 1};
    const auto& rects = GetChildrenRects();
    const int n = static_cast<int>(rects.size());
    if (!layoutManager || !layoutManager->MovingItemSupported() || movingProgress < 0 || srcIndex < 0 ||
        dstIndex < 0 || srcIndex >= n || dstIndex >= n)
        return {};
    mChildrenMovingRects.resize(rects.size());
    mMovingSrcIndex = srcIndex;
    // The plain progress decides when FillItems ends the move, while the eased value is only
    // passed on to the layout manager for placing the rects.
    mMovingProgress = Clamp01(movingProgress);
    const Rect r = layoutManager->UpdateMovingItemRects(srcIndex, dstIndex, interpolatedMovingProgress, rects,
                                                        mChildrenMovingRects);
    mMovingSrcRect = r;
    mMovingSrcScale = movingSrcScale;
    return r;
}

// [SECTION] Recycler: fill

void Recycler::FillItems(const Rect& viewport, bool vertical)
{
    if (!adapter || !layoutManager || !layoutManager->CanScroll(vertical))
        return;
    const std::vector<Rect>* rects = &GetChildrenRects();
    const int n = static_cast<int>(rects->size());
    // The moving rects are used only if their number matches the current item count; after a
    // change of data they would describe other items.
    const bool moving =
        mMovingProgress >= 0 && mMovingSrcIndex >= 0 && static_cast<int>(mChildrenMovingRects.size()) == n;
    if (moving)
        rects = &mChildrenMovingRects;

    // An item whose far edge only touches the viewport counts as before it: with the strict test
    // of the intersection below, a viewport starting exactly on an item boundary would show nothing.
    int start = 0;
    // The comparison never reports equality, so the search yields the first rect that is not
    // wholly before the viewport. It needs the rects ordered along the axis, and inversed layouts
    // run from high to low coordinates, hence the mirrored tests.
    const auto before = [](bool wholly) { return wholly ? -1 : 1; };
    if (vertical && layoutManager->InversedY())
        start = ArrayUtil::LowerBound(
            *rects, viewport, [&](const Rect& r, const Rect& v) { return before(r.yMin() >= v.yMax()); });
    else if (vertical)
        start = ArrayUtil::LowerBound(
            *rects, viewport, [&](const Rect& r, const Rect& v) { return before(r.yMax() <= v.yMin()); });
    else if (layoutManager->InversedX())
        start = ArrayUtil::LowerBound(
            *rects, viewport, [&](const Rect& r, const Rect& v) { return before(r.xMin() >= v.xMax()); });
    else
        start = ArrayUtil::LowerBound(
            *rects, viewport, [&](const Rect& r, const Rect& v) { return before(r.xMax() <= v.xMin()); });
    // With items 100 high and a viewport from 200 to 500, item 1 ends at 200 and counts as before,
    // so start is 2. Items 2, 3 and 4 intersect and end becomes 5. The scan stops at the first
    // rect that does not intersect.
    int end = start;
    while (end < n && MathUtil::RectIntersect((*rects)[static_cast<std::size_t>(end)], viewport))
        ++end;

    // Recycling comes before showing, so the holders that leave the screen can serve the items
    // that enter it. It also has to read adapterDataChanged before the next line clears it.
    CheckRecyclingInactiveItems(start, end, mMovingSrcIndex);
    adapterDataChanged = false;
    if (recyclerView)
    {
        recyclerView->refreshedPositionStart = start;
        recyclerView->refreshedPositionEnd = end;
    }
    for (int i = start; i < end; ++i)
        ShowItem(i, (*rects)[static_cast<std::size_t>(i)], moving);
    if (!moving)
        return;

    // The effect is brought to the front first and the moving item after it, so the item is drawn
    // over the effect and both are over the other items.
    SceneObject* effect = movingItemEffect.Get();
    if (effect)
        effect->SetAsLastSibling();
    // Shown apart from the loop above because the moving item may lie outside the start to end
    // range.
    RectTransform* item = ShowItem(mMovingSrcIndex, mMovingSrcRect, true);
    if (item)
    {
        item->GetObject().SetAsLastSibling();
        item->SetLocalScale(mMovingSrcScale);
    }
    // This is the last frame of the move. The state is reset so that the next fill uses the layout
    // rects again, and all active views, including those in the margin that the loop did not
    // touch, are set to their final positions.
    if (mMovingProgress >= 1.0f)
    {
        mMovingProgress = -1.0f;
        mMovingSrcIndex = -1;
        mMovingSrcScale = {1, 1, 1};
        if (item)
            item->SetLocalScale({1, 1, 1});
        for (const auto& [position, holder] : mActiveViewHolders)
            if (RectTransform* view = holder->GetView(); view && position < n)
            {
                const Rect& r = mChildrenMovingRects[static_cast<std::size_t>(position)];
                LayoutManager::SetViewPosition(*view, {r.x, r.y});
            }
    }
    if (effect)
    {
        if (item)
        {
            effect->GetTransform().SetLocalPosition(item->LocalPosition());
            effect->GetTransform().SetLocalScale(item->LocalScale());
        }
        // After the final frame the progress has just been set to -1, so this same line also
        // switches the effect off.
        effect->SetActive(mMovingProgress >= 0);
    }
}

void Recycler::CheckRecyclingInactiveItems(int startIndex, int endIndex, int movingIndex)
{
    // The margin applies to each side: a ratio of 1 with 10 visible items keeps 5 before and 5
    // after. It only lets active items stay; FillItems does not create items for it.
    const int extent =
        std::max(0, RoundEven(extentItemCountRatio * static_cast<float>(endIndex - startIndex) * 0.5f));
    // Holders are collected first and removed afterwards, because erasing from the map inside this
    // loop would invalidate the iteration. A change of data drops them all, so that every visible
    // item is bound anew.
    for (const auto& [position, holder] : mActiveViewHolders)
    {
        const bool inRange =
            position == movingIndex || (position >= startIndex - extent && position < endIndex + extent);
        if (adapterDataChanged || !inRange || adapter->GetItemViewType(position) != holder->GetItemViewType())
            mViewHolderToDeactive.push_back(holder);
    }
    for (const auto& holder : mViewHolderToDeactive)
    {
        // The erase must come first, as PutRecycledView resets the position used as the key. The
        // list's own shared pointer keeps the holder alive in between.
        mActiveViewHolders.erase(holder->Position());
        PutRecycledView(holder, false);
    }
    mViewHolderToDeactive.clear();
}

// Returns the view for a position and activates one if needed. A newly taken holder gets the full
// rect, while one that is already active keeps its size and is repositioned only during a move.
RectTransform* Recycler::ShowItem(int position, const Rect& rect, bool movingItems)
{
    auto it = mActiveViewHolders.find(position);
    if (it == mActiveViewHolders.end())
    {
        std::shared_ptr<ViewHolder> holder = GetViewForPosition(position, false);
        it = mActiveViewHolders.emplace(position, holder).first;
        if (RectTransform* view = holder->GetView())
            LayoutManager::SetViewRect(*view, rect);
    }
    RectTransform* view = it->second->GetView();
    if (movingItems && view)
        LayoutManager::SetViewPosition(*view, {rect.x, rect.y});
    return view;
}

void Recycler::FillItems2D(const Rect& /*rect*/)
{
    throw std::logic_error("Scroll both vertically and horizontally is not supported now.");
}

// [SECTION] The view: set-up and data

RecyclerView::RecyclerView() : mRecycler(std::make_unique<Recycler>())
{
}

// Copies the settings but creates a new recycler, so the copy shares no holders or pools with its
// source. The adapter and the scroll listener are not copied either; Awake registers a listener
// for the copy.
RecyclerView::RecyclerView(const RecyclerView& other)
    : Component(other), m_ScrollRect(other.m_ScrollRect),
      m_DefaultLayoutManager(other.m_DefaultLayoutManager),
      m_ExtentItemCountRatio(other.m_ExtentItemCountRatio), m_SortItemsByName(other.m_SortItemsByName),
      m_MovingItemEffect(other.m_MovingItemEffect), mRecycler(std::make_unique<Recycler>())
{
}

RecyclerView::~RecyclerView()
{
    // The listener captures `this`, so it must not outlive the view.
    if (ScrollRect* scroll = m_ScrollRect.Get(); scroll && mScrollListener)
        scroll->onValueChanged.RemoveListener(mScrollListener);
    // The layout manager may have been given another recycler since, and only a pointer to this
    // one is cleared.
    if (LayoutManager* lm = mLayoutManager.Get(); lm && lm->recycler() == mRecycler.get())
        lm->SetRecycler(nullptr);
}

void RecyclerView::RemapReferences(ReferenceMap& map)
{
    map.Remap(m_ScrollRect);
    map.Remap(m_DefaultLayoutManager);
    map.Remap(m_MovingItemEffect);
}

void RecyclerView::Awake()
{
    ScrollRect* scroll = m_ScrollRect.Get();
    if (!scroll)
        throw std::logic_error("RecyclerView: the scroll view (m_ScrollRect) is null");
    mViewRect = &scroll->ViewRect();
    mContent = scroll->Content();
    RectTransform* content = mContent.Get();
    if (!content)
        throw std::logic_error("RecyclerView: the scroll view has no content");
    if (content->GetObject().GetComponent<LayoutGroup>())
        throw std::logic_error("RecyclerView: the scroll view's content does not need a layout group");
    // The recycler needs its view and content before any layout starts, so these are set before
    // SetLayoutManager, which can request one. A layout manager chosen earlier takes precedence
    // over the default.
    mRecycler->recyclerView = this;
    mRecycler->content = content;
    mRecycler->extentItemCountRatio = m_ExtentItemCountRatio;
    mScrollListener = scroll->onValueChanged.AddListener([this](Vec2 p) { OnScrollChanged(p); });
    if (!mLayoutManager.Get() && m_DefaultLayoutManager.Get())
        SetLayoutManager(m_DefaultLayoutManager.Get());
}

void RecyclerView::OnDisable()
{
    StopMovingItem(true);
}

void RecyclerView::SetLayoutManager(LayoutManager* layoutManager)
{
    if (!layoutManager)
        return;
    RectTransform* content = mContent.Get();
    if (content && &layoutManager->GetObject() == &content->GetObject())
        throw std::logic_error(
            "RecyclerView: the layout manager must not be attached to the scroll view's content");
    mLayoutManager = layoutManager;
    if (content)
    {
        // Refresh later copies offsets and size delta from the layout manager to the content.
        // Those values are relative to anchors and pivot, so both rects must share them to end up
        // with the same shape.
        RectTransform& rect = layoutManager->GetRect();
        rect.SetAnchorMin(content->AnchorMin());
        rect.SetAnchorMax(content->AnchorMax());
        rect.SetPivot(content->Pivot());
    }
    layoutManager->SetRecycler(mRecycler.get());
    mRecycler->layoutManager = layoutManager;
    mLayoutDirty = true;
    // The adapter is handed over before the layout is requested, so that the layout counts the
    // adapter's items and not its own children.
    if (mAdapter)
        layoutManager->SetAdapterRef(mAdapter);
    RequestLayout();
}

void RecyclerView::SetAdapter(std::shared_ptr<Adapter> adapter)
{
    mAdapter = std::move(adapter);
    // Set before any holder is bound, because the binding decides by this flag whether names carry
    // the position suffix.
    if (mAdapter)
        mAdapter->replaceItemName = m_SortItemsByName;
    mRecycler->adapter = mAdapter;
    if (LayoutManager* lm = mLayoutManager.Get())
        lm->SetAdapterRef(mAdapter);
    SetAdapterDataChanged(true);
}

void RecyclerView::SetAdapterDataChanged(bool layoutDirty)
{
    // Raised before any refresh below, so that the next fill recycles every active holder. A
    // running move is dropped without scrolling, since its indexes refer to the old data.
    mRecycler->adapterDataChanged = true;
    StopMovingItem(false);
    if (layoutDirty)
    {
        mLayoutDirty = true;
        RequestLayout();
    }
    // While a layout is pending the rects are out of date, so the refresh is left to OnLayoutEnd.
    if (!mLayoutDirty)
        Refresh(false);
}

void RecyclerView::SetAdapterDataItemChanged(int index, bool layoutDirty)
{
    if (layoutDirty)
    {
        mLayoutDirty = true;
        RequestLayout();
    }
    if (!mLayoutDirty)
        mRecycler->RefreshItemIfActive(index);
}

void RecyclerView::RequestLayout()
{
    // If the adapter or the layout manager is still missing, the dirty mark simply stays set.
    // Supplying the missing one asks again, so the two can be set in either order.
    if (mLayoutDirty && mAdapter)
        if (LayoutManager* lm = mLayoutManager.Get())
            lm->RequestLayout();
}

void RecyclerView::OnLayoutEnd()
{
    if (sDbg)
        DebugLog::Log("RecyclerView.OnLayoutEnd------------------");
    mLayoutDirty = false;
    // Tells the next direct refresh to take over the new content size and to replay a stored
    // scroll target.
    mOnLayoutEnd = true;
    mRecycler->HideLayoutingHolders(true);
    Refresh(true);
}

// [SECTION] The view: refresh

void RecyclerView::OnScrollChanged(Vec2 /*normalizedPosition*/)
{
    // IMoveItem sets this mark before it changes the scroll position, as it refreshes by itself
    // and would otherwise fill twice per frame. One event uses the mark up.
    if (mDoNotRefreshWhenNextOnScrollChanged)
    {
        mDoNotRefreshWhenNextOnScrollChanged = false;
        return;
    }
    Refresh(false);
}

Routine RecyclerView::IDelayedRefresh(Handle<RecyclerView> view, int requestId)
{
    co_await WaitFrames(1);
    RecyclerView* self = view.Get();
    // A direct refresh raises the id and thereby cancels the waiting one. If this was started with
    // id 4 and a direct refresh made it 5, the late call does nothing. The handle covers a view
    // destroyed during the wait.
    if (self && requestId == self->mRefreshRequestId)
        self->Refresh(false);
}

Rect RecyclerView::Viewport() const
{
    const RectTransform* content = mContent.Get();
    const RectTransform* view = mViewRect.Get();
    if (!content || !view)
        return {};
    // Gives the visible part in the coordinates of the item rects, measured from the content's
    // left and top edges. Content moved to x = -200 shows from x = 200, and content moved up by
    // 300 shows from y = 300.
    const Vec2 pos = content->AnchoredPosition();
    const Vec2 size = view->Size();
    return {-pos.x, pos.y, size.x, size.y};
}

void RecyclerView::Refresh(bool delayed)
{
    if (delayed)
    {
        if (mRefreshScheduled)
            return;
        mRefreshScheduled = true;
        // On the task scheduler, not on the view: a view hidden before the frame ends would
        // stop the routine and leave the mark set, and every later delayed refresh dropped.
        AsyncTaskScheduler::StartCoroutineStatic(
            IDelayedRefresh(Handle<RecyclerView>(this), mRefreshRequestId));
        return;
    }
    // Clearing the mark and raising the id together lets a new delayed refresh be scheduled even
    // while an outdated one is still waiting.
    mRefreshScheduled = false;
    ++mRefreshRequestId;
    ScrollRect* scroll = m_ScrollRect.Get();
    if (!scroll || GetObject().IsDestroyed())
        return;
    // The content must have its new size before the scroll target is worked out, and both must be
    // settled before Viewport is read below.
    if (mOnLayoutEnd)
    {
        if (RectTransform* content = mContent.Get(); content && mLayoutManager.Get())
        {
            const RectTransform& lm = mLayoutManager->GetRect();
            content->SetOffsetMin(lm.OffsetMin());
            content->SetOffsetMax(lm.OffsetMax());
            content->SetSizeDelta(lm.SizeDelta());
        }
        if (mToScrollIndex >= 0)
            ScrollToItem(mToScrollIndex, mToScrollAnimate);
        mOnLayoutEnd = false;
    }
    const Rect viewport = Viewport();
    if (onRefreshStarted)
        onRefreshStarted(*this);
    if (scroll->Horizontal() && scroll->Vertical())
        mRecycler->FillItems2D(viewport);
    mRecycler->FillItems(viewport, scroll->Vertical());
    if (m_SortItemsByName)
        SortItemsByName();
    if (onRefreshed)
        onRefreshed(*this);
}

// [SECTION] The view: scrolling

std::pair<Vec2, float> RecyclerView::GetScrollPosition(const Rect& r) const
{
    const ScrollRect* scroll = m_ScrollRect.Get();
    const RectTransform* content = mContent.Get();
    const RectTransform* view = mViewRect.Get();
    if (!scroll || !content || !view)
        return {{0, 1}, 0.000001f};
    const Vec2 cs = content->Size();
    const Vec2 vs = view->Size();
    const Vec2 c = r.Center();
    Vec2 pos = scroll->NormalizedPosition();
    float epsilon = 0.000001f;
    // Content not larger than the viewport: the start position on that axis.
    if (scroll->Horizontal())
    {
        if (cs.x - vs.x > 0)
        {
            // Puts the item's centre in the middle of the viewport, limited to the ends of the
            // content. Vertically 1 is the top: with content 1000 high, a viewport of 200 and a
            // centre at 500, the result is 1 - 400 / 800 = 0.5.
            pos.x = Clamp01((c.x - vs.x / 2) / (cs.x - vs.x));
            epsilon = std::max(epsilon, 1 / (cs.x - vs.x));
        }
        else
            pos.x = 0;
    }
    if (scroll->Vertical())
    {
        if (cs.y - vs.y > 0)
        {
            pos.y = Clamp01(1 - (c.y - vs.y / 2) / (cs.y - vs.y));
            // One unit of distance in normalised terms, 1 / 800 in that example. With two
            // scrolling axes the larger value serves both.
            epsilon = std::max(epsilon, 1 / (cs.y - vs.y));
        }
        else
            pos.y = 1;
    }
    return {pos, epsilon};
}

void RecyclerView::ScrollToItem(int index, bool animate)
{
    if (sDbg)
        DebugLog::Log("RecyclerView.ScrollToItem: index=" + std::to_string(index) +
                      " animate=" + BoolText(animate));
    // The request is stored before the readiness check, so that Refresh can repeat it once the
    // layout has ended. The index is stored as given and limited to the item range only when used.
    mToScrollAnimate = animate;
    mToScrollIndex = index;
    const RectTransform* content = mContent.Get();
    const auto& rects = mRecycler->GetChildrenRects();
    ScrollRect* scroll = m_ScrollRect.Get();
    const bool ready = (!mLayoutDirty || mOnLayoutEnd) && content &&
                       (content->Size().x > 0 || content->Size().y > 0) && !rects.empty() && scroll;
    if (!ready)
    {
        if (sDbg)
            DebugLog::Log("ScrollToItem delayed");
        return;
    }
    // A new target replaces any running scroll, which would otherwise keep pulling towards the old
    // one.
    mScrollRoutine.Stop();
    const int i = std::clamp(index, 0, static_cast<int>(rects.size()) - 1);
    const auto [target, epsilon] = GetScrollPosition(rects[static_cast<std::size_t>(i)]);
    if (animate && GetObject().ActiveInHierarchy())
        mScrollRoutine.Start(*this, ISmoothScroll(scroll->NormalizedPosition(), target, epsilon));
    else
    {
        scroll->SetNormalizedPosition(target);
        Refresh(true);
    }
}

Routine RecyclerView::ISmoothScroll(Vec2 src, Vec2 dst, float epsilon)
{
    constexpr float SMOOTH_TIME = 0.5f; // seconds
    constexpr float MAX_SPEED = 50.0f;  // normalised units per second
    // The aim lies 5 percent beyond the target, because damping slows down near its goal and would
    // creep over the last stretch. From 1 to 0.2 the aim is 0.16, so the target is crossed while
    // still in motion.
    Vec2 aim = dst + (dst - src) * 0.05f;
    mScrollVelocity = {};
    bool done[2] = {false, false};
    for (;;)
    {
        ScrollRect* scroll = m_ScrollRect.Get();
        if (!scroll)
            break;
        // SmoothDamp divides by the time step, so a frame of zero length must not reach it.
        const float dt = std::max(Time::DeltaTime(), 1e-6f);
        Vec2 p = scroll->NormalizedPosition();
        const float* srcAxis[2] = {&src.x, &src.y};
        const float* dstAxis[2] = {&dst.x, &dst.y};
        float* aimAxis[2] = {&aim.x, &aim.y};
        float* pAxis[2] = {&p.x, &p.y};
        float* velAxis[2] = {&mScrollVelocity.x, &mScrollVelocity.y};
        for (int a = 0; a < 2; ++a)
        {
            if (!done[a])
                *pAxis[a] = SmoothDamp(*pAxis[a], *aimAxis[a], *velAxis[a], SMOOTH_TIME, MAX_SPEED, dt);
            const float remaining = *dstAxis[a] - *pAxis[a];
            const float total = *dstAxis[a] - *srcAxis[a];
            // An axis is finished when it is within epsilon or when the remaining distance has
            // changed sign, meaning the target was passed. It is then held exactly on the target
            // while the other axis continues. An axis with no distance to cover finishes in the
            // first step.
            if (done[a] || std::fabs(remaining) < epsilon || remaining * total < 0)
            {
                done[a] = true;
                *pAxis[a] = *dstAxis[a];
                *aimAxis[a] = *dstAxis[a];
                *velAxis[a] = 0;
            }
        }
        scroll->SetNormalizedPosition(p);
        if (done[0] && done[1])
        {
            // Cleared only on arrival. If the routine is stopped on the way, the index stays
            // stored and the next layout end scrolls to it again.
            mToScrollIndex = -1;
            break;
        }
        co_await WaitFrames(1);
    }
}

bool RecyclerView::IsItemAboveViewport(int index, bool fully) const
{
    const auto& rects = mRecycler->GetChildrenRects();
    const RectTransform* content = mContent.Get();
    if (index < 0 || index >= static_cast<int>(rects.size()) || !content)
        return false;
    const Rect& r = rects[static_cast<std::size_t>(index)];
    // Half a unit of tolerance hides rounding errors. With the viewport top at 300, an item ending
    // at 299.7 is not yet above, one ending at 299 is. With `fully` false it is enough that the
    // top edge lies above.
    return (fully ? r.yMax() : r.yMin()) < content->AnchoredPosition().y - 0.5f;
}

bool RecyclerView::IsItemBelowViewport(int index, bool fully) const
{
    const auto& rects = mRecycler->GetChildrenRects();
    const RectTransform* content = mContent.Get();
    if (index < 0 || index >= static_cast<int>(rects.size()) || !content)
        return false;
    const Rect& r = rects[static_cast<std::size_t>(index)];
    // The same tolerance at the bottom edge: for a viewport from 300 to 500, an item must start
    // beyond 500.5 to be fully below.
    return Viewport().height + content->AnchoredPosition().y + 0.5f < (fully ? r.yMin() : r.yMax());
}

// [SECTION] The view: moving an item

bool RecyclerView::MovingItemSupported() const
{
    const LayoutManager* lm = mLayoutManager.Get();
    return lm && lm->MovingItemSupported();
}

void RecyclerView::MoveItem(int index, int offsetIndex, float delay, float durationScale, float minDuration,
                            float maxDuration)
{
    if (sDbg)
        DebugLog::Log("RecyclerView.MoveItem: index=" + std::to_string(index) +
                      " offsetIndex=" + std::to_string(offsetIndex));
    mRecycler->movingItemEffect = {};
    if (SceneObject* effect = m_MovingItemEffect.Get())
        effect->SetActive(false);
    const int n = static_cast<int>(mRecycler->GetChildrenRects().size());
    // Only the upper end is limited. In an empty list n - 1 is -1, so the index turns negative and
    // the call returns without moving anything.
    index = std::min(index, n - 1);
    offsetIndex = std::min(offsetIndex, n - 1);
    if (index < 0)
        return;
    // When no animation is possible the view jumps to the item, so the caller still ends up at the
    // right place.
    if (offsetIndex < 0 || offsetIndex == index || !MovingItemSupported() || !GetObject().ActiveInHierarchy())
    {
        ScrollToItem(index, false);
        return;
    }
    mMoveRoutine.Stop();
    mMovingIndex = index;
    mMovingOffsetIndex = offsetIndex;
    if (sDbg)
        DebugLog::Log("MoveItem started");
    // The animation begins with the item near `offsetIndex` and ends at its own position `index`,
    // so the view first goes to where the motion starts.
    ScrollToItem(offsetIndex, false);
    mMoveRoutine.Start(*this, IMoveItem(index, offsetIndex, delay, durationScale, minDuration, maxDuration));
}

Routine RecyclerView::IMoveItem(int index, int offsetIndex, float delay, float durationScale,
                                float minDuration, float maxDuration)
{
    // Progress 0 gives the rect from which the item departs; its stored layout rect is the
    // destination.
    const Rect start = mRecycler->UpdateMovingItemRects(index, offsetIndex, 0, 0, {1, 1, 1});
    const Rect target = mRecycler->GetChildrenRects()[static_cast<std::size_t>(index)];
    const Vec2 d{target.x - start.x, target.y - start.y};
    const Rect viewport = Viewport();
    float ratio = 0;
    if (viewport.width > 0)
        ratio = std::max(ratio, std::fabs(d.x) / viewport.width);
    if (viewport.height > 0)
        ratio = std::max(ratio, std::fabs(d.y) / viewport.height);
    // The time grows with the distance counted in viewports: 600 units in a viewport 400 high is a
    // ratio of 1.5, and a scale of 0.3 gives 0.45 seconds before the limits apply. minDuration
    // must not exceed maxDuration.
    const float duration = std::clamp(ratio * durationScale, minDuration, maxDuration);
    co_await WaitFrames(1);
    float time = 0;
    bool started = false;
    for (;;)
    {
        // A zero duration ends the move at once.
        const float t =
            duration > 0 ? std::max(time - delay, 0.0f) / duration : (time >= delay ? 1.0f : 0.0f);
        // During the delay t stays 0, so the item rests at its starting rect and the start hook
        // waits for the first real motion.
        if (t > 0 && !started)
        {
            started = true;
            OnMoveItemStart(index, offsetIndex);
        }
        const float p = SampleFlatCurve(MovingProgressFrames, 8, t);
        const float k = SampleFlatCurve(MovingScaleFrames, 10, t);
        const Rect r = mRecycler->UpdateMovingItemRects(index, offsetIndex, t, p, {k, k, 1});
        if (r.width > 0 || r.height > 0)
        {
            // The scroll position follows the moving item. The mark keeps the resulting scroll
            // event from refreshing as well, and the direct refresh afterwards draws the new
            // rects.
            mDoNotRefreshWhenNextOnScrollChanged = true;
            if (ScrollRect* scroll = m_ScrollRect.Get())
                scroll->SetNormalizedPosition(GetScrollPosition(r).first);
            Refresh(false);
        }
        if (t >= 1)
        {
            mToScrollAnimate = false;
            // Setting an unchanged scroll position may raise no event, so the mark could still be
            // set here and would swallow a later scroll by the user.
            mDoNotRefreshWhenNextOnScrollChanged = false;
            // The item's final index becomes the stored scroll target, so a layout that ends after
            // the move brings the view back to it without animation.
            mToScrollIndex = mMovingIndex;
            mMovingIndex = -1;
            break;
        }
        co_await WaitFrames(1);
        time += Time::DeltaTime();
    }
}

void RecyclerView::OnMoveItemStart(int index, int offsetIndex)
{
    // The effect accompanies only moves towards a lower index. The fill that follows in the same
    // step picks it up from the recycler.
    if (index < offsetIndex)
        mRecycler->movingItemEffect = m_MovingItemEffect;
}

void RecyclerView::StopMovingItem(bool scrollTo)
{
    if (mMovingIndex < 0)
        return;
    mRecycler->StopMovingItem();
    mMoveRoutine.Stop();
    // The scroll needs the moving index, so that is cleared last.
    if (scrollTo)
        ScrollToItem(mMovingIndex, false);
    mMovingIndex = -1;
}

// [SECTION] The view: order of children

void RecyclerView::SortItemsByName()
{
    RectTransform* content = mContent.Get();
    if (!content)
        return;
    SceneObject& parent = content->GetObject();
    int count = parent.ChildCount();
    if (mRecycler->isMovingItem())
        --count; // the moving item stays in front
    for (int i = 1; i < count; ++i)
    {
        SceneObject* child = parent.Child(i);
        int j = i;
        while (j > 0 && parent.Child(j - 1)->Name().compare(child->Name()) > 0)
            --j;
        if (j != i)
            child->SetSiblingIndex(j);
    }
}

} // namespace ui
