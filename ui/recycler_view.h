/** @file
 * `RecyclerView`: a list or grid on a scroll view that keeps views only for the items in the
 * viewport and a margin around it. Views that leave that range go back to a pool per view type
 * (last in, first out) and are bound again to other items.
 *
 *   - `Adapter` supplies the item count and view types and creates and binds views;
 *     `GeneralAdapter<T>` is the ready-made one over a list of data with one template per type.
 *   - `ViewHolder` is one item view; `GeneralViewHolder` caches named child components.
 *   - `Recycler` keeps the pools, the shown holders, every item's rectangle and the move state.
 *   - `LayoutManager` computes every item's rectangle in the toolkit's layout pass, measuring
 *     items with pooled views (its two forms are in recycler_layout_managers.h).
 *
 * Item rectangles live in the content's layout space: x from the content's left edge to the
 * right, y from its top edge downward. The layout manager sits on an object of its own (not
 * the content); the content copies the manager's laid-out size at the first refresh after each
 * layout pass, so the manager's object needs something that sizes it (a content size fitter).
 *
 * Main thread only. Errors are std::logic_error (programming faults) with fixed messages.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"
#include "engine/core/owned_routine.h"
#include "engine/core/scene_object.h"
#include "engine/gui/layout_group.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{
class RectTransform;
class ScrollRect;
class SceneObject;
} // namespace engine

namespace ui
{

class RecyclerView;
class Recycler;
class Adapter;

// [SECTION] Holders

class ViewHolder
{
public:
    explicit ViewHolder(engine::SceneObject& go);
    virtual ~ViewHolder() = default;

    int GetItemViewType() const { return mItemViewType; }
    /// The view's rectangle, or none once the object is gone.
    engine::RectTransform* GetView() const { return mView.Get(); }
    engine::SceneObject* GetGameObject() const { return mGameObject.Get(); }
    int Position() const { return mPosition; }
    virtual std::string ToString() const;

private:
    friend class Adapter;
    friend class Recycler;

    int mItemViewType = 0;
    engine::Handle<engine::SceneObject> mGameObject;
    engine::Handle<engine::RectTransform> mView;
    int mPosition = -1;
};

class GeneralViewHolder : public ViewHolder
{
public:
    using ViewHolder::ViewHolder;

    /// A copy of `prefab` made under `parent`, wrapped.
    static std::shared_ptr<GeneralViewHolder> Get(engine::SceneObject& parent,
                                                  const engine::SceneObject& prefab);

    /// The component of type T on the child named `name` (the object itself for an empty
    /// name), cached under `optionalKey`, else `name`, else "/".
    template <class T>
    T* GetComponet(const std::string& name, const std::string& optionalKey = {})
    {
        return dynamic_cast<T*>(FindCached(name, optionalKey,
                                           [](engine::SceneObject& o) -> engine::Component*
                                           { return o.template GetComponent<T>(); }));
    }

private:
    engine::Component* FindCached(const std::string& name, const std::string& optionalKey,
                                  const std::function<engine::Component*(engine::SceneObject&)>& get);

    std::unordered_map<std::string, engine::Handle<engine::Component>> mComponents;
};

// [SECTION] Adapters

class Adapter
{
public:
    virtual ~Adapter() = default;

    bool replaceItemName = false;

    /// Creates a holder for `viewType` and records the type (algorithm of the pools).
    std::shared_ptr<ViewHolder> CreateViewHolder(engine::SceneObject& parent, int viewType);
    /// Names the view by position (with `replaceItemName`), binds and shows it.
    void BindViewHolder(ViewHolder& holder, int position, bool layouting);

    virtual std::shared_ptr<ViewHolder> OnCreateViewHolder(engine::SceneObject& parent, int viewType) = 0;
    virtual void OnBindViewHolder(ViewHolder& holder, int position, bool layouting) = 0;
    virtual int GetItemCount() const { return 0; }
    virtual int GetItemViewType(int /*position*/) const { return 0; }
};

/// The adapter over a list of data, one template per view type; `Convert` binds one datum.
template <class T>
class GeneralAdapter : public Adapter
{
public:
    const std::vector<T>& datas() const { return mDatas; }
    void SetDatas(std::vector<T> datas) { mDatas = std::move(datas); }
    const std::vector<int>& itemTypes() const { return mItemTypes; }
    void SetItemTypes(std::vector<int> types) { mItemTypes = std::move(types); }
    int overrideItemCount() const { return mOverrideItemCount; }
    void SetOverrideItemCount(int count) { mOverrideItemCount = count; }

    /// Templates by view type; an empty handle leaves that type without one.
    void SetPrefabs(const std::vector<engine::Handle<engine::SceneObject>>* prefabs)
    {
        if (!prefabs)
            throw std::invalid_argument("prefabs is null.");
        mPrefabs = *prefabs;
    }

    int GetItemCount() const override
    {
        const int c = static_cast<int>(mDatas.size());
        return mOverrideItemCount < 0 ? c : std::min(c, mOverrideItemCount);
    }
    int GetItemViewType(int position) const override
    {
        return position >= 0 && position < static_cast<int>(mItemTypes.size())
                   ? mItemTypes[static_cast<std::size_t>(position)]
                   : 0;
    }
    std::shared_ptr<ViewHolder> OnCreateViewHolder(engine::SceneObject& parent, int viewType) override
    {
        const int count = static_cast<int>(mPrefabs.size());
        if (viewType >= count)
            throw std::out_of_range("viewType=" + std::to_string(viewType) +
                                    " >= mPrefabs.Length=" + std::to_string(count));
        const engine::SceneObject* prefab =
            viewType >= 0 ? mPrefabs[static_cast<std::size_t>(viewType)].Get() : nullptr;
        if (!prefab)
            throw std::logic_error("no prefab for viewType=" + std::to_string(viewType));
        return GeneralViewHolder::Get(parent, *prefab);
    }
    void OnBindViewHolder(ViewHolder& holder, int position, bool layouting) override
    {
        if (mDatas.empty())
            return;
        auto* general = dynamic_cast<GeneralViewHolder*>(&holder);
        if (!general)
            throw std::logic_error(holder.ToString() + " is not an instance of GeneralViewHolder.");
        Convert(*general, mDatas[static_cast<std::size_t>(position)], position, layouting);
    }

    virtual void Convert(GeneralViewHolder& holder, const T& data, int position, bool layouting) = 0;

protected:
    std::vector<T> mDatas;
    std::vector<int> mItemTypes;
    std::vector<engine::Handle<engine::SceneObject>> mPrefabs;
    int mOverrideItemCount = -1;
};

// [SECTION] Layout manager base

class LayoutManager : public engine::LayoutGroup
{
public:
    LayoutManager() = default;
    /// A copy (of a template's) is attached to nothing until its view takes it.
    LayoutManager(const LayoutManager& other) : LayoutGroup(other) {}

    static inline bool sLog = false;

    Adapter* adapter() const { return _adapter.get(); }
    void SetAdapterRef(std::shared_ptr<Adapter> adapter) { _adapter = std::move(adapter); }
    Recycler* recycler() const { return _recycler; }
    void SetRecycler(Recycler* recycler) { _recycler = recycler; }

    engine::RectTransform& GetRect() const { return GetRectTransform(); }
    /// Marks the layout for the next pass.
    void RequestLayout() { SetDirty(); }

    virtual bool InversedX() const { return false; }
    virtual bool InversedY() const { return false; }
    virtual bool CanScroll(bool /*vertical*/) const { return true; }
    virtual bool MovingItemSupported() const { return false; }
    virtual engine::Rect UpdateMovingItemRects(int /*srcIndex*/, int /*dstIndex*/, float /*movingProgress*/,
                                               const std::vector<engine::Rect>& /*rects*/,
                                               std::vector<engine::Rect>& /*outRects*/) const
    {
        return {};
    }

    /// Stores one axis of item `index`'s rectangle; a negative size takes the view's own.
    static void SaveChildRect(std::vector<engine::Rect>& rects, int index, int axis, float pos, float size,
                              const engine::RectTransform& childRect);
    static void SetViewRect(engine::RectTransform& view, const engine::Rect& rect);
    static void SetViewPosition(engine::RectTransform& view, engine::Vec2 pos);
    virtual std::string ToString() const;

protected:
    /// The number of items walked: the adapter's count, or the active children without one.
    int ItemCount() const;
    /// The view of item `i` for one measuring or placing step; give it back with `EndItem`.
    struct ItemView
    {
        std::shared_ptr<ViewHolder> holder;
        engine::RectTransform* rect = nullptr;
    };
    ItemView BeginItem(int i);
    void EndItem(ItemView& item);
    /// Writes one axis of item `i` when a recycler listens.
    void Save(int i, int axis, float pos, float size, const engine::RectTransform& child);
    /// Every layout pass ends here (end of the vertical set step).
    void OnLayoutEnd();

private:
    std::shared_ptr<Adapter> _adapter;
    Recycler* _recycler = nullptr;
};

// [SECTION] Recycler

class Recycler
{
public:
    RecyclerView* recyclerView = nullptr;
    std::shared_ptr<Adapter> adapter;
    LayoutManager* layoutManager = nullptr;
    engine::Handle<engine::RectTransform> content;
    bool adapterDataChanged = false;
    float extentItemCountRatio = 1.0f;
    engine::Handle<engine::SceneObject> movingItemEffect;

    bool isMovingItem() const { return mMovingProgress >= 0.0f; }

    std::shared_ptr<ViewHolder> GetViewForPosition(int position, bool layouting);
    void PutRecycledView(const std::shared_ptr<ViewHolder>& holder, bool layouting);
    std::shared_ptr<ViewHolder> GetRecycledView(int viewType);
    ViewHolder* GetActiveViewHolder(int position) const;
    std::vector<engine::Rect>& GetChildrenRects();
    void HideLayoutingHolders(bool delayed);
    void RefreshItemIfActive(int index);
    void StopMovingItem();
    engine::Rect UpdateMovingItemRects(int srcIndex, int dstIndex, float movingProgress,
                                       float interpolatedMovingProgress, engine::Vec3 movingSrcScale);
    void FillItems(const engine::Rect& viewport, bool vertical);
    void CheckRecyclingInactiveItems(int startIndex, int endIndex, int movingIndex);
    engine::RectTransform* ShowItem(int position, const engine::Rect& rect, bool movingItems);
    [[noreturn]] void FillItems2D(const engine::Rect& rect);

    // Counts for tests and the demo: pooled holders of a type, shown holders.
    std::size_t PoolSize(int viewType) const;
    std::size_t ActiveCount() const { return mActiveViewHolders.size(); }
    const std::map<int, std::shared_ptr<ViewHolder>>& ActiveViewHolders() const { return mActiveViewHolders; }

private:
    std::vector<engine::Rect> mChildrenRects;
    std::unordered_map<int, std::vector<std::shared_ptr<ViewHolder>>> mPool;
    std::vector<std::shared_ptr<ViewHolder>> mViewHoldersToHide;
    std::map<int, std::shared_ptr<ViewHolder>> mActiveViewHolders;
    std::vector<std::shared_ptr<ViewHolder>> mViewHolderToDeactive;
    float mMovingProgress = -1.0f;
    int mMovingSrcIndex = -1;
    engine::Rect mMovingSrcRect;
    engine::Vec3 mMovingSrcScale{1, 1, 1};
    std::vector<engine::Rect> mChildrenMovingRects;
};

// [SECTION] The view

class RecyclerView : public engine::Component
{
public:
    using RefreshCallback = std::function<void(RecyclerView&)>;

    static inline bool sDbg = false;
    /// Key pairs (time, value) of the move's progress and of the moving item's scale.
    static constexpr float MovingProgressFrames[8] = {0, 0, 25, 0, 75, 1, 105, 1};
    static constexpr float MovingScaleFrames[10] = {0, 1, 25, 1.15f, 75, 1.15f, 90, 0.97f, 105, 1};

    RecyclerView();
    RecyclerView(const RecyclerView& other);
    ~RecyclerView() override;

    engine::Handle<engine::ScrollRect> m_ScrollRect;
    engine::Handle<LayoutManager> m_DefaultLayoutManager;
    float m_ExtentItemCountRatio = 1.0f;
    bool m_SortItemsByName = false;
    engine::Handle<engine::SceneObject> m_MovingItemEffect;

    RefreshCallback onRefreshStarted;
    RefreshCallback onRefreshed;
    int refreshedPositionStart = 0;
    int refreshedPositionEnd = 0;

    void SetLayoutManager(LayoutManager* layoutManager);
    LayoutManager* GetLayoutManager() const { return mLayoutManager.Get(); }
    void SetAdapter(std::shared_ptr<Adapter> adapter);
    Adapter* GetAdapter() const { return mAdapter.get(); }
    Recycler& GetRecycler() { return *mRecycler; }
    void SetAdapterDataChanged(bool layoutDirty);
    void SetAdapterDataItemChanged(int index, bool layoutDirty);
    void RequestLayout();
    void Refresh(bool delayed);
    void ScrollToItem(int index, bool animate);
    ViewHolder* GetActiveView(int position) const { return mRecycler->GetActiveViewHolder(position); }
    bool IsItemAboveViewport(int index, bool fully) const;
    bool IsItemBelowViewport(int index, bool fully) const;
    bool MovingItemSupported() const;
    void MoveItem(int index, int offsetIndex, float delay, float durationScale, float minDuration,
                  float maxDuration);
    void StopMovingItem(bool scrollTo);
    bool IsMoving() const { return mMovingIndex >= 0; }
    bool IsSmoothScrolling() const { return mScrollRoutine.IsRunning(); }
    void SortItemsByName();
    void OnLayoutEnd();
    /// The normalised position that centres `r` in the viewport, and the per-axis tolerance.
    std::pair<engine::Vec2, float> GetScrollPosition(const engine::Rect& r) const;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void OnDisable() override;
    virtual void OnMoveItemStart(int index, int offsetIndex);

private:
    void OnScrollChanged(engine::Vec2 normalizedPosition);
    engine::Rect Viewport() const;
    /// Waits a frame, then refreshes `view` (if it still exists) unless a refresh came between.
    static engine::Routine IDelayedRefresh(engine::Handle<RecyclerView> view, int requestId);
    engine::Routine ISmoothScroll(engine::Vec2 src, engine::Vec2 dst, float epsilon);
    engine::Routine IMoveItem(int index, int offsetIndex, float delay, float durationScale, float minDuration,
                              float maxDuration);

    engine::Handle<engine::RectTransform> mViewRect;
    engine::Handle<engine::RectTransform> mContent;
    std::shared_ptr<Adapter> mAdapter;
    std::unique_ptr<Recycler> mRecycler;
    engine::Handle<LayoutManager> mLayoutManager;
    bool mLayoutDirty = false;
    bool mOnLayoutEnd = false;
    bool mRefreshScheduled = false;
    int mRefreshRequestId = 0;
    bool mDoNotRefreshWhenNextOnScrollChanged = false;
    engine::OwnedRoutine mScrollRoutine;
    engine::Vec2 mScrollVelocity;
    int mToScrollIndex = -1;
    bool mToScrollAnimate = false;
    engine::OwnedRoutine mMoveRoutine;
    int mMovingIndex = -1;
    int mMovingOffsetIndex = -1;
    int mScrollListener = 0;
};

} // namespace ui
