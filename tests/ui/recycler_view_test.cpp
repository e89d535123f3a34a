// The recycler view and its layout managers on a real canvas: views kept only around the
// viewport and reused, item naming, the pools' guard, the grid's placement order, the linear
// list's animated move and the refused both-way scroll. Frames are fixed steps.

#include "tests/ui/ui_fixture.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"
#include "engine/input/input.h"
#include "ui/recycler_layout_managers.h"

#include <gtest/gtest.h>
#include <set>

using namespace ui;

using namespace engine;

namespace ui_test
{
namespace
{

/// Rows of a fixed height per view type; counts its binds.
class RowAdapter : public GeneralAdapter<int>
{
public:
    int binds = 0;
    void Convert(GeneralViewHolder& /*holder*/, const int& /*data*/, int /*position*/, bool /*layouting*/) override
    {
        ++binds;
    }
};

class RecyclerViewTest : public UiFixture
{
protected:
    /// A template "Row" of `height` units (the list does not control the height).
    SceneObject& MakeRow(const std::string& name, float height)
    {
        SceneObject& row = SceneObject::CreateTemplate(name);
        RectTransform& rect = row.ReplaceTransform<RectTransform>();
        rect.SetSizeDelta({200, height});
        row.AddComponent<Image>();
        _prefabs.emplace_back(&row);
        return row;
    }

    /// A vertical list of `count` rows 100 high in a viewport 1000 high.
    RecyclerSetup MakeList(int count, float ratio = 1.0f, bool sortByName = false, std::vector<int> types = {})
    {
        canvas_ = &CreateCanvas("Canvas");
        RecyclerSetup setup =
            CreateRecyclerScroll(*canvas_, "List", {1080, 1000}, true, &AddLayoutManager<LinearLayoutManager>);
        auto* lm = static_cast<LinearLayoutManager*>(setup.layoutManager);
        lm->SetChildControlHeight(false);
        lm->SetChildForceExpandHeight(false);
        setup.view->m_ExtentItemCountRatio = ratio;
        setup.view->GetRecycler().extentItemCountRatio = ratio;
        setup.view->m_SortItemsByName = sortByName;
        if (_prefabs.empty())
            MakeRow("Row", 100);
        adapter_ = std::make_shared<RowAdapter>();
        adapter_->SetPrefabs(&_prefabs);
        adapter_->SetDatas(std::vector<int>(static_cast<std::size_t>(count)));
        adapter_->SetItemTypes(std::move(types));
        setup.view->SetAdapter(adapter_);
        Step(3);
        return setup;
    }

    /// The view's top edge below the content's top.
    static float Top(const RectTransform& view)
    {
        return -(view.AnchoredPosition().y + view.Size().y * (1.0f - view.Pivot().y));
    }

    static int ActiveChildren(const RectTransform& content)
    {
        int n = 0;
        for (int i = 0; i < content.GetObject().ChildCount(); ++i)
            n += content.GetObject().Child(i)->ActiveSelf();
        return n;
    }

    std::shared_ptr<RowAdapter> adapter_;
    std::vector<Handle<SceneObject>> _prefabs;
};

TEST_F(RecyclerViewTest, KeepsViewsOnlyAroundTheViewportHoweverFarItScrolls)
{
    RecyclerSetup list = MakeList(100);
    EXPECT_FLOAT_EQ(list.content->Size().y, 10000.0f);
    EXPECT_EQ(list.view->refreshedPositionStart, 0);
    EXPECT_EQ(list.view->refreshedPositionEnd, 10);
    // Row 10 (1000..1100) starts on the viewport's lower edge: partly, not fully, below it.
    EXPECT_TRUE(list.view->IsItemBelowViewport(10, false));
    EXPECT_FALSE(list.view->IsItemBelowViewport(10, true));
    EXPECT_TRUE(list.view->IsItemBelowViewport(11, true));
    EXPECT_FALSE(list.view->IsItemBelowViewport(9, false));
    EXPECT_FALSE(list.view->IsItemBelowViewport(100, false));
    std::size_t most = 0;
    int children = 0;
    for (float p = 1.0f; p >= 0.0f; p -= 0.037f)
    {
        list.scroll->SetVerticalNormalizedPosition(p);
        Step();
        most = std::max(most, list.view->GetRecycler().ActiveCount());
        children = std::max(children, list.content->GetObject().ChildCount());
        // Every shown item sits at its laid-out place.
        for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
            EXPECT_FLOAT_EQ(Top(*holder->GetView()), 100.0f * static_cast<float>(position));
    }
    EXPECT_LE(most, 20u);
    EXPECT_LE(children, 22);
    list.scroll->SetVerticalNormalizedPosition(0.0f);
    Step();
    // The viewport starts exactly on a row boundary: the rows below it are shown.
    EXPECT_EQ(list.view->refreshedPositionStart, 90);
    EXPECT_EQ(list.view->refreshedPositionEnd, 100);
    EXPECT_NE(list.view->GetActiveView(99), nullptr);
    EXPECT_EQ(list.view->GetActiveView(0), nullptr);
    EXPECT_TRUE(list.view->IsItemAboveViewport(0, true));
    EXPECT_FALSE(list.view->IsItemAboveViewport(95, true));
    EXPECT_FALSE(list.view->IsItemAboveViewport(100, true));
}

TEST_F(RecyclerViewTest, TenThousandRowsOfTwoTypesKeepTheViewCountFlatWhileDraggedByPointer)
{
    MakeRow("Row", 100);
    MakeRow("Title", 150);
    std::vector<int> types(10000);
    for (std::size_t i = 0; i < types.size(); i += 7)
        types[i] = 1;
    RecyclerSetup list = MakeList(10000, 1.0f, false, types);
    const int created = list.content->GetObject().ChildCount();
    list.view->ScrollToItem(5000, false);
    Step(2);
    EXPECT_LE(list.view->refreshedPositionStart, 5000);
    EXPECT_GT(list.view->refreshedPositionEnd, 5000);
    // A drag upward through the real pointer path scrolls on toward the end.
    const int before = list.view->refreshedPositionStart;
    input_->InjectPointer(0, {540, 600}, true);
    Step();
    for (int i = 1; i <= 20; ++i)
    {
        input_->InjectPointer(0, {540, 600.0f + 30.0f * i}, true);
        Step();
    }
    input_->InjectPointer(0, {540, 1200}, false);
    Step(30);
    EXPECT_GT(list.view->refreshedPositionStart, before);
    EXPECT_LE(list.content->GetObject().ChildCount(), created + 8);
    for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
        EXPECT_EQ(holder->GetItemViewType(), types[static_cast<std::size_t>(position)]);
}

TEST_F(RecyclerViewTest, NamesBoundViewsByPositionAndKeepsChildrenInItemOrder)
{
    RecyclerSetup list = MakeList(20000, 1.0f, true);
    ASSERT_NE(list.view->GetActiveView(7), nullptr);
    EXPECT_EQ(list.view->GetActiveView(7)->GetGameObject()->Name(), "Row#0007");
    list.view->ScrollToItem(12345, false);
    Step(2);
    ASSERT_NE(list.view->GetActiveView(12345), nullptr);
    EXPECT_EQ(list.view->GetActiveView(12345)->GetGameObject()->Name(), "Row#12345");
    const SceneObject& content = list.content->GetObject();
    std::string last;
    for (int i = 0; i < content.ChildCount(); ++i)
        if (content.Child(i)->ActiveSelf())
        {
            EXPECT_LT(last, content.Child(i)->Name());
            last = content.Child(i)->Name();
        }
}

TEST_F(RecyclerViewTest, AViewHiddenWhileItsDelayedRefreshWaitsStillRefreshesLater)
{
    // The layout after a data change asks for a refresh one frame later; hiding the view in
    // that frame must not leave the request stuck, or every later delayed refresh is dropped.
    RecyclerSetup list = MakeList(5);
    EXPECT_FLOAT_EQ(list.content->Size().y, 500.0f);
    adapter_->SetDatas(std::vector<int>(20));
    list.view->SetAdapterDataChanged(true);
    Step();
    list.view->GetObject().SetActive(false);
    Step(2);
    list.view->GetObject().SetActive(true);
    Step(3);
    adapter_->SetDatas(std::vector<int>(30));
    list.view->SetAdapterDataChanged(true);
    Step(3);
    EXPECT_FLOAT_EQ(list.content->Size().y, 3000.0f);
    EXPECT_EQ(list.view->GetRecycler().ActiveCount(), 10u);
}

TEST_F(RecyclerViewTest, RecyclingAHolderTwiceThrowsAndLeavesThePoolAlone)
{
    RecyclerSetup list = MakeList(30);
    Recycler& recycler = list.view->GetRecycler();
    auto holder = recycler.GetViewForPosition(25, false);
    recycler.PutRecycledView(holder, false);
    const std::size_t pooled = recycler.PoolSize(0);
    try
    {
        recycler.PutRecycledView(holder, false);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "this view holder already exist");
    }
    EXPECT_EQ(recycler.PoolSize(0), pooled);
    EXPECT_EQ(recycler.GetRecycledView(0), holder);
}

TEST_F(RecyclerViewTest, AdapterErrorsNameTheFault)
{
    RowAdapter adapter;
    EXPECT_THROW(adapter.SetPrefabs(nullptr), std::invalid_argument);
    std::vector<Handle<SceneObject>> prefabs(2);
    prefabs[1] = &MakeRow("Row", 100);
    adapter.SetPrefabs(&prefabs);
    SceneObject& parent = CreateUIObject("Parent");
    const auto message = [&](int type) {
        try
        {
            adapter.OnCreateViewHolder(parent, type);
        }
        catch (const std::exception& e)
        {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(0), "no prefab for viewType=0");
    EXPECT_EQ(message(-1), "no prefab for viewType=-1");
    EXPECT_EQ(message(2), "viewType=2 >= mPrefabs.Length=2");
    adapter.SetDatas({1, 2, 3});
    adapter.SetOverrideItemCount(0);
    EXPECT_EQ(adapter.GetItemCount(), 0);
    adapter.SetOverrideItemCount(-1);
    EXPECT_EQ(adapter.GetItemCount(), 3);
    ViewHolder plain(parent);
    EXPECT_THROW(adapter.OnBindViewHolder(plain, 0, false), std::logic_error);
}

TEST_F(RecyclerViewTest, AHolderFindsComponentsByChildNameAndItsOwnForAnEmptyName)
{
    SceneObject& row = MakeRow("Row", 100);
    SceneObject& icon = CreateUIObject("Icon", &row);
    icon.AddComponent<Image>();
    SceneObject& parent = CreateUIObject("Parent");
    auto holder = GeneralViewHolder::Get(parent, row);
    Image* own = holder->GetComponet<Image>("");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(&own->GetObject(), holder->GetGameObject());
    Image* child = holder->GetComponet<Image>("Icon");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetObject().Name(), "Icon");
    EXPECT_EQ(holder->GetComponet<Image>("Missing"), nullptr);
    // The cache is keyed by the optional key: the same key answers the first find.
    EXPECT_EQ(holder->GetComponet<Image>("", "Icon"), child);
}

TEST_F(RecyclerViewTest, BothWayScrollingIsRefused)
{
    RecyclerSetup list = MakeList(30);
    list.scroll->SetHorizontal(true);
    try
    {
        list.view->Refresh(false);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Scroll both vertically and horizontally is not supported now.");
    }
}

TEST_F(RecyclerViewTest, ScrollBeforeTheFirstLayoutIsCarriedOutAtItsEndAndSmoothScrollCentres)
{
    canvas_ = &CreateCanvas("Canvas");
    RecyclerSetup list =
        CreateRecyclerScroll(*canvas_, "List", {1080, 1000}, true, &AddLayoutManager<LinearLayoutManager>);
    static_cast<LinearLayoutManager*>(list.layoutManager)->SetChildControlHeight(false);
    list.view->ScrollToItem(50, false); // no adapter, no layout yet: remembered
    MakeRow("Row", 100);
    adapter_ = std::make_shared<RowAdapter>();
    adapter_->SetPrefabs(&_prefabs);
    adapter_->SetDatas(std::vector<int>(100));
    list.view->SetAdapter(adapter_);
    Step(4);
    // Item 50 (5000..5100) centred in a 1000 high viewport: content moved up by 4550.
    EXPECT_NEAR(list.content->AnchoredPosition().y, 4550.0f, 1.0f);
    list.view->ScrollToItem(10, true);
    EXPECT_TRUE(list.view->IsSmoothScrolling());
    const int frames = StepUntil([&] { return !list.view->IsSmoothScrolling(); });
    EXPECT_LT(frames, 300);
    EXPECT_NEAR(list.content->AnchoredPosition().y, 550.0f, 1.0f);
    EXPECT_NE(list.view->GetActiveView(10), nullptr);
}

// A smooth scroll stops when its view is switched off, and says so.
TEST_F(RecyclerViewTest, SmoothScrollStoppedBySwitchingTheViewOffIsOver)
{
    canvas_ = &CreateCanvas("Canvas");
    RecyclerSetup list =
        CreateRecyclerScroll(*canvas_, "List", {1080, 1000}, true, &AddLayoutManager<LinearLayoutManager>);
    static_cast<LinearLayoutManager*>(list.layoutManager)->SetChildControlHeight(false);
    MakeRow("Row", 100);
    adapter_ = std::make_shared<RowAdapter>();
    adapter_->SetPrefabs(&_prefabs);
    adapter_->SetDatas(std::vector<int>(100));
    list.view->SetAdapter(adapter_);
    Step(4);
    list.view->ScrollToItem(60, true);
    ASSERT_TRUE(list.view->IsSmoothScrolling());
    list.view->GetObject().SetActive(false);
    EXPECT_FALSE(list.view->IsSmoothScrolling());
}

TEST_F(RecyclerViewTest, GridPlacementFollowsCornerAxisAndZigZag)
{
    canvas_ = &CreateCanvas("Canvas");
    RecyclerSetup grid =
        CreateRecyclerScroll(*canvas_, "Grid", {300, 1000}, true, &AddLayoutManager<GridLayoutManager>);
    auto* lm = static_cast<GridLayoutManager*>(grid.layoutManager);
    lm->SetConstraint(GridLayoutManager::Constraint::FixedColumnCount);
    lm->SetConstraintCount(3);
    lm->SetZigZag(true);
    MakeRow("Cell", 100);
    adapter_ = std::make_shared<RowAdapter>();
    adapter_->SetPrefabs(&_prefabs);
    adapter_->SetDatas(std::vector<int>(7));
    grid.view->SetAdapter(adapter_);
    Step(3);
    const std::vector<Vec2> expected{{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {0, 100}, {0, 200}};
    const auto& rects = grid.view->GetRecycler().GetChildrenRects();
    ASSERT_EQ(rects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(Vec2(rects[i].x, rects[i].y), expected[i]) << "item " << i;
        EXPECT_EQ(rects[i].Size(), Vec2(100, 100));
    }
    EXPECT_EQ(grid.view->GetRecycler().ActiveCount(), 7u);
    EXPECT_FALSE(lm->InversedY());
    lm->SetStartCorner(GridLayoutManager::Corner::LowerLeft);
    EXPECT_TRUE(lm->InversedY());

    // A vertical grid asked to scroll horizontally warns and shows nothing.
    std::vector<std::string> warnings;
    DebugLog::Sink previous = DebugLog::SetSink([&](LogChannel, std::string_view m) { warnings.emplace_back(m); });
    RecyclerSetup sideways =
        CreateRecyclerScroll(*canvas_, "Sideways", {300, 1000}, false, &AddLayoutManager<GridLayoutManager>);
    static_cast<GridLayoutManager*>(sideways.layoutManager)->SetConstraint(GridLayoutManager::Constraint::FixedColumnCount);
    sideways.view->SetAdapter(adapter_);
    Step(3);
    DebugLog::SetSink(previous);
    EXPECT_EQ(sideways.view->GetRecycler().ActiveCount(), 0u);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "GridLayoutManager.CanScroll: vertical=False startAxis=Horizontal(Should be Vertical) "
                               "constraint=FixedColumnCount(Should be FixedRowCount)");
}

TEST_F(RecyclerViewTest, AGridFromTheLowerLeftShowsTheRowsInTheMiddleOfItsViewport)
{
    // 60 cells in 3 columns: 20 rows of 100, item 0 in the bottom row; the viewport (1000
    // high) scrolled to the middle of the 2000 high content shows rows 5..14 from the top.
    canvas_ = &CreateCanvas("Canvas");
    RecyclerSetup grid =
        CreateRecyclerScroll(*canvas_, "Grid", {300, 1000}, true, &AddLayoutManager<GridLayoutManager>);
    auto* lm = static_cast<GridLayoutManager*>(grid.layoutManager);
    lm->SetConstraint(GridLayoutManager::Constraint::FixedColumnCount);
    lm->SetConstraintCount(3);
    lm->SetStartCorner(GridLayoutManager::Corner::LowerLeft);
    MakeRow("Cell", 100);
    adapter_ = std::make_shared<RowAdapter>();
    adapter_->SetPrefabs(&_prefabs);
    adapter_->SetDatas(std::vector<int>(60));
    grid.view->SetAdapter(adapter_);
    Step(3);
    ASSERT_FLOAT_EQ(grid.content->Size().y, 2000.0f);
    EXPECT_FLOAT_EQ(grid.view->GetRecycler().GetChildrenRects()[0].y, 1900.0f);
    grid.scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    EXPECT_EQ(grid.view->refreshedPositionStart, 15);
    EXPECT_EQ(grid.view->refreshedPositionEnd, 45);
    EXPECT_NE(grid.view->GetActiveView(15), nullptr);
    EXPECT_NE(grid.view->GetActiveView(44), nullptr);
    EXPECT_EQ(grid.view->GetActiveView(0), nullptr);
}

TEST_F(RecyclerViewTest, LinearMoveShiftsTheItemsBetween)
{
    LinearLayoutManager lm;
    lm.m_Spacing = 10;
    std::vector<Rect> rects;
    for (int i = 0; i < 8; ++i)
        rects.push_back({0, 110.0f * i, 200, 100});
    std::vector<Rect> out;
    // Item 2 travels from place 5: at the start it is drawn where item 5 is and 3..5 sit one slot higher.
    Rect moving = lm.UpdateMovingItemRects(2, 5, 0.0f, rects, out);
    EXPECT_FLOAT_EQ(moving.y, rects[5].y);
    for (int j = 3; j <= 5; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(j)].y, rects[static_cast<std::size_t>(j - 1)].y);
    EXPECT_FLOAT_EQ(out[1].y, rects[1].y);
    EXPECT_FLOAT_EQ(out[6].y, rects[6].y);
    // Halfway, everything is halfway; at the end all are at their laid-out places.
    moving = lm.UpdateMovingItemRects(2, 5, 0.5f, rects, out);
    EXPECT_FLOAT_EQ(moving.y, (rects[2].y + rects[5].y) / 2);
    EXPECT_FLOAT_EQ(out[4].y, rects[4].y - 55.0f);
    moving = lm.UpdateMovingItemRects(2, 5, 1.0f, rects, out);
    EXPECT_EQ(moving, rects[2]);
    EXPECT_EQ(out, rects);
    EXPECT_EQ(lm.UpdateMovingItemRects(3, 3, 0.5f, rects, out), Rect{});
    EXPECT_EQ(lm.UpdateMovingItemRects(3, 1, -1.0f, rects, out), Rect{});
}

TEST_F(RecyclerViewTest, AnimatedMoveEndsWithEveryItemInPlaceAndTheEffectHidden)
{
    RecyclerSetup list = MakeList(40);
    SceneObject& effect = CreateUIObject("Effect", list.content->GetObject().Parent());
    effect.SetActive(false);
    list.view->m_MovingItemEffect = &effect;
    list.view->MoveItem(2, 5, 0.0f, 1.0f, 0.3f, 1.0f);
    EXPECT_TRUE(list.view->IsMoving());
    Step(2);
    EXPECT_TRUE(list.view->GetRecycler().isMovingItem());
    bool effectShown = false;
    const int frames = StepUntil([&] {
        effectShown = effectShown || effect.ActiveSelf();
        return !list.view->IsMoving();
    });
    EXPECT_LE(frames, 70);
    EXPECT_TRUE(effectShown);
    EXPECT_FALSE(effect.ActiveSelf());
    EXPECT_FALSE(list.view->GetRecycler().isMovingItem());
    for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
    {
        EXPECT_FLOAT_EQ(Top(*holder->GetView()), 100.0f * static_cast<float>(position));
        EXPECT_EQ(holder->GetView()->LocalScale().x, 1.0f);
    }
    // A grid cannot move items: a plain scroll instead.
    list.view->MoveItem(30, 30, 0, 1, 0.3f, 1);
    EXPECT_FALSE(list.view->IsMoving());
}

TEST_F(RecyclerViewTest, ShortListsZeroDurationsAndEmptyGridsStayWellBehaved)
{
    // Five rows in a 1000 high viewport: centring any of them keeps the list at its start.
    RecyclerSetup list = MakeList(5);
    list.view->ScrollToItem(4, false);
    Step(2);
    EXPECT_FLOAT_EQ(list.content->AnchoredPosition().y, 0.0f);
    EXPECT_EQ(list.view->GetRecycler().ActiveCount(), 5u);

    // A move of no duration ends on the next frame with every row in place.
    list.view->MoveItem(1, 3, 0.0f, 0.0f, 0.0f, 0.0f);
    Step();
    EXPECT_FALSE(list.view->IsMoving());
    EXPECT_FALSE(list.view->GetRecycler().isMovingItem());
    for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
        EXPECT_FLOAT_EQ(Top(*holder->GetView()), 100.0f * static_cast<float>(position));

    // A flexible grid with cells of no size, and with no items, places nothing and does not divide by zero.
    RecyclerSetup grid =
        CreateRecyclerScroll(*canvas_, "Grid", {300, 1000}, true, &AddLayoutManager<GridLayoutManager>);
    auto* lm = static_cast<GridLayoutManager*>(grid.layoutManager);
    lm->SetCellSize({0, 0});
    auto empty = std::make_shared<RowAdapter>();
    empty->SetPrefabs(&_prefabs);
    grid.view->SetAdapter(empty);
    Step(3);
    EXPECT_TRUE(grid.view->GetRecycler().GetChildrenRects().empty());
    EXPECT_EQ(grid.view->GetRecycler().ActiveCount(), 0u);
    empty->SetDatas(std::vector<int>(3));
    grid.view->SetAdapterDataChanged(true);
    Step(3);
    EXPECT_EQ(grid.view->GetRecycler().GetChildrenRects().size(), 3u);
}

} // namespace
} // namespace ui_test
