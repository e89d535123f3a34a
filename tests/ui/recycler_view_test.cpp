// The recycler view and its layout managers on a real canvas: views kept only around the
// viewport and reused, item naming, the pools' guard, the grid's placement order, the linear
// list's animated move and the refused both-way scroll. Frames are fixed steps.

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/grid_layout_group.h"
#include "engine/gui/horizontal_or_vertical_layout_group.h"
#include "engine/gui/image.h"
#include "engine/gui/layout_element.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/layout_utility.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"
#include "engine/input/input.h"
#include "tests/ui/ui_fixture.h"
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
    void Convert(GeneralViewHolder& /*holder*/, const int& /*data*/, int /*position*/,
                 bool /*layouting*/) override
    {
        ++binds;
    }
};

// Builds templates, an adapter and a scrolling list with round numbers: rows 100 high in a
// viewport 1000 high, so row n spans n × 100 to n × 100 + 100 and ten rows fill the view. Tests
// that need a grid, a sideways list or a scroll before the adapter is set build their own view
// from the same members.
class RecyclerViewTest : public UiFixture
{
protected:
    /// A template "Row" of `height` units (the list does not control the height).
    SceneObject& MakeRow(const std::string& name, float height)
    {
        SceneObject& row = SceneObject::CreateTemplate(name);
        // The plain transform is replaced before the size is set, because the size delta exists
        // only on a RectTransform. With the list not controlling heights, this size decides how
        // much room a row takes.
        RectTransform& rect = row.ReplaceTransform<RectTransform>();
        rect.SetSizeDelta({200, height});
        row.AddComponent<Image>();
        // The index in this vector is the view type: the first template a test makes is type 0,
        // the second type 1. The order of the MakeRow calls therefore matters.
        _prefabs.emplace_back(&row);
        return row;
    }

    /// A vertical list of `count` rows 100 high in a viewport 1000 high.
    RecyclerSetup MakeList(int count, float ratio = 1.0f, bool sortByName = false,
                           std::vector<int> types = {})
    {
        canvas_ = &CreateCanvas("Canvas");
        RecyclerSetup setup = CreateRecyclerScroll(*canvas_, "List", {1080, 1000}, true,
                                                   &AddLayoutManager<LinearLayoutManager>);
        auto* lm = static_cast<LinearLayoutManager*>(setup.layoutManager);
        // Without height control a row keeps its template's height, and without forced expansion a
        // short list does not stretch its rows. Five rows thus measure 500 instead of sharing out
        // the 1000 of the viewport.
        lm->SetChildControlHeight(false);
        lm->SetChildForceExpandHeight(false);
        // The ratio is held both by the view and by its recycler. Both are set before the adapter
        // arrives, so they agree from the first layout on.
        setup.view->m_ExtentItemCountRatio = ratio;
        setup.view->GetRecycler().extentItemCountRatio = ratio;
        setup.view->m_SortItemsByName = sortByName;
        // A test that needs other templates makes them before calling MakeList; the default row is
        // added only when there are none, so it cannot shift their view types.
        if (_prefabs.empty())
            MakeRow("Row", 100);
        adapter_ = std::make_shared<RowAdapter>();
        adapter_->SetPrefabs(&_prefabs);
        // The values are all zero and do not matter; the adapter just needs the right number of
        // items.
        adapter_->SetDatas(std::vector<int>(static_cast<std::size_t>(count)));
        adapter_->SetItemTypes(std::move(types));
        setup.view->SetAdapter(adapter_);
        // Layout and refresh do not finish in one frame: a data change leads to a layout, which
        // asks for a refresh one frame later. Callers can read positions and active views straight
        // after this.
        Step(3);
        return setup;
    }

    /// The view's top edge below the content's top.
    static float Top(const RectTransform& view)
    {
        // The anchored position is that of the pivot, measured upward from the anchor at the
        // content's top. Adding the part of the height above the pivot gives the top edge, and the
        // sign turns it into a distance downward. A row 100 high with its pivot at 0.5 and y =
        // -150 gives -(-150 + 50) = 100.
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
    // The adapter is given a pointer to this vector, so it is a member that lasts as long as the
    // test, not a local of MakeList.
    std::vector<Handle<SceneObject>> _prefabs;
};

// Scrolls a list of 100 rows from top to bottom and checks at every stop that the number of views
// stays bounded and that each shown row sits where the layout put it. The edge cases are rows that
// just touch the viewport's border.
TEST_F(RecyclerViewTest, KeepsViewsOnlyAroundTheViewportHoweverFarItScrolls)
{
    RecyclerSetup list = MakeList(100);
    EXPECT_FLOAT_EQ(list.content->Size().y, 10000.0f);
    // The refreshed range is half open: rows 0 to 9 are in it, and the end, 10, is the first row
    // outside.
    EXPECT_EQ(list.view->refreshedPositionStart, 0);
    EXPECT_EQ(list.view->refreshedPositionEnd, 10);
    // Row 10 (1000..1100) starts on the viewport's lower edge: partly, not fully, below it.
    EXPECT_TRUE(list.view->IsItemBelowViewport(10, false));
    EXPECT_FALSE(list.view->IsItemBelowViewport(10, true));
    EXPECT_TRUE(list.view->IsItemBelowViewport(11, true));
    // Row 9 ends exactly on the lower edge at 1000 and still counts as inside. Index 100 is one
    // past the last row and answers false instead of being treated as far below.
    EXPECT_FALSE(list.view->IsItemBelowViewport(9, false));
    EXPECT_FALSE(list.view->IsItemBelowViewport(100, false));
    std::size_t most = 0;
    int children = 0;
    // The content can travel 10000 - 1000 = 9000, so one step moves it by 333 units. That is not a
    // multiple of the row height, so the stops cut through rows at changing places.
    for (float p = 1.0f; p >= 0.0f; p -= 0.037f)
    {
        list.scroll->SetVerticalNormalizedPosition(p);
        Step();
        // The active count covers the bound views, the child count also those waiting in the pool.
        // Watching both shows that views are reused and do not pile up hidden under the content.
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
    // As below the viewport, an index past the last row answers false.
    EXPECT_FALSE(list.view->IsItemAboveViewport(100, true));
}

// Combines a jump far into a long list with a drag, using two templates of different heights. Each
// view type has its own views, so reuse must keep the types apart while the total stays flat.
TEST_F(RecyclerViewTest, TenThousandRowsOfTwoTypesKeepTheViewCountFlatWhileDraggedByPointer)
{
    // Made before MakeList so that "Row" becomes type 0 and "Title" type 1, the values written
    // into the type list below.
    MakeRow("Row", 100);
    MakeRow("Title", 150);
    std::vector<int> types(10000);
    // Rows 0, 7, 14 and so on become titles; the rest keep the zero the vector was filled with.
    for (std::size_t i = 0; i < types.size(); i += 7)
        types[i] = 1;
    RecyclerSetup list = MakeList(10000, 1.0f, false, types);
    // The number of views after the first layout is the baseline for the limit checked at the end.
    const int created = list.content->GetObject().ChildCount();
    list.view->ScrollToItem(5000, false);
    Step(2);
    EXPECT_LE(list.view->refreshedPositionStart, 5000);
    EXPECT_GT(list.view->refreshedPositionEnd, 5000);
    // A drag upward through the real pointer path scrolls on toward the end.
    const int before = list.view->refreshedPositionStart;
    input_->InjectPointer(0, {540, 600}, true);
    Step();
    // The pointer rises 30 units a frame for 20 frames, from 600 to 1200. Moving in small steps
    // with a frame after each lets the input system see a drag, not a single jump.
    for (int i = 1; i <= 20; ++i)
    {
        input_->InjectPointer(0, {540, 600.0f + 30.0f * i}, true);
        Step();
    }
    // Released where the last move ended, so the release adds no distance of its own.
    input_->InjectPointer(0, {540, 1200}, false);
    Step(30);
    EXPECT_GT(list.view->refreshedPositionStart, before);
    // The drag may show a different mix of rows and titles than the start did, which can take a
    // few more views of either type; eight is the allowance, however long the list is.
    EXPECT_LE(list.content->GetObject().ChildCount(), created + 8);
    // A view taken from the wrong pool would be bound to a row of another type and fail here.
    for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
        EXPECT_EQ(holder->GetItemViewType(), types[static_cast<std::size_t>(position)]);
}

// With sorting by name on, a bound view is renamed after its template and position, and the active
// children must lie in item order under the content.
TEST_F(RecyclerViewTest, NamesBoundViewsByPositionAndKeepsChildrenInItemOrder)
{
    RecyclerSetup list = MakeList(20000, 1.0f, true);
    ASSERT_NE(list.view->GetActiveView(7), nullptr);
    // The position is padded with zeros to four digits, while 12345 below keeps its five.
    EXPECT_EQ(list.view->GetActiveView(7)->GetGameObject()->Name(), "Row#0007");
    list.view->ScrollToItem(12345, false);
    Step(2);
    ASSERT_NE(list.view->GetActiveView(12345), nullptr);
    EXPECT_EQ(list.view->GetActiveView(12345)->GetGameObject()->Name(), "Row#12345");
    const SceneObject& content = list.content->GetObject();
    // Names are compared as text, which agrees with item order because the rows around 12345 all
    // have five digits. Hidden children are skipped, since pooled views keep no place in the
    // order.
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
    // This frame carries out the layout for 20 rows and leaves the delayed refresh waiting;
    // switching the view off next hits exactly that gap.
    Step();
    list.view->GetObject().SetActive(false);
    Step(2);
    list.view->GetObject().SetActive(true);
    Step(3);
    // A second change of data proves that refreshes still work: 30 rows × 100 = 3000, with the ten
    // rows of the viewport active. A request stuck from before would leave the old state standing.
    adapter_->SetDatas(std::vector<int>(30));
    list.view->SetAdapterDataChanged(true);
    Step(3);
    EXPECT_FLOAT_EQ(list.content->Size().y, 3000.0f);
    EXPECT_EQ(list.view->GetRecycler().ActiveCount(), 10u);
}

// A holder stored twice could later be handed out for two rows at once. The pool must refuse the
// second return and stay as it was.
TEST_F(RecyclerViewTest, RecyclingAHolderTwiceThrowsAndLeavesThePoolAlone)
{
    RecyclerSetup list = MakeList(30);
    Recycler& recycler = list.view->GetRecycler();
    // Row 25 lies far below the ten rows on show, so taking its holder and returning it does not
    // disturb an active view.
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
    // The refused call has not removed the holder either: it is still there to be taken.
    EXPECT_EQ(recycler.GetRecycledView(0), holder);
}

// The adapter is used without a view here, so its own checks answer, and the texts are compared
// because they name the view type at fault.
TEST_F(RecyclerViewTest, AdapterErrorsNameTheFault)
{
    RowAdapter adapter;
    EXPECT_THROW(adapter.SetPrefabs(nullptr), std::invalid_argument);
    // Two entries, of which just the second is filled: type 0 exists but is empty, type 1 is
    // usable and type 2 is the first past the end.
    std::vector<Handle<SceneObject>> prefabs(2);
    prefabs[1] = &MakeRow("Row", 100);
    adapter.SetPrefabs(&prefabs);
    SceneObject& parent = CreateUIObject("Parent");
    // Returns the text of the exception, or an empty string when nothing was thrown, so a creation
    // that wrongly succeeds fails the comparison as well.
    const auto message = [&](int type)
    {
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
    // Zero is a real override that hides all three items; -1 switches the override off, and the
    // count comes from the data again.
    adapter.SetOverrideItemCount(0);
    EXPECT_EQ(adapter.GetItemCount(), 0);
    adapter.SetOverrideItemCount(-1);
    EXPECT_EQ(adapter.GetItemCount(), 3);
    // This adapter binds GeneralViewHolder objects; a holder of the base type is refused with an
    // exception before Convert could receive it.
    ViewHolder plain(parent);
    EXPECT_THROW(adapter.OnBindViewHolder(plain, 0, false), std::logic_error);
}

// The row and its child both carry an Image, so a lookup that went to the wrong object would still
// find a component; the checks therefore compare the owner, not just the result.
TEST_F(RecyclerViewTest, AHolderFindsComponentsByChildNameAndItsOwnForAnEmptyName)
{
    SceneObject& row = MakeRow("Row", 100);
    SceneObject& icon = CreateUIObject("Icon", &row);
    icon.AddComponent<Image>();
    SceneObject& parent = CreateUIObject("Parent");
    // The holder wraps a view made from the template under the given parent, which is why the
    // results are compared with the holder's own object and not with `row`.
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
    // The list already scrolls vertically, so switching the other direction on creates the
    // unsupported combination.
    list.scroll->SetHorizontal(true);
    try
    {
        // Called directly, so the exception reaches this test instead of being raised inside a
        // frame.
        list.view->Refresh(false);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Scroll both vertically and horizontally is not supported now.");
    }
}

// A scroll request may come before there is anything to scroll. The view keeps it and carries it
// out after the first layout, and the same centring rule then holds for a smooth scroll.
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
    // Item 10 spans 1000 to 1100, so its centre is at 1050; less half the viewport, 500, the
    // content ends at 550.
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
    // No frame is stepped before the check, so switching the object off must itself end the
    // scroll. Code that waits for the scroll to finish would otherwise wait on a view that no
    // longer updates.
    list.view->GetObject().SetActive(false);
    EXPECT_FALSE(list.view->IsSmoothScrolling());
}

// Compares the cell rectangles with hand-made lists, once filled row by row and once column by
// column. With zig-zag every second line runs backwards, so neighbouring items stay next to each
// other across a line break.
TEST_F(RecyclerViewTest, GridPlacementFollowsCornerAxisAndZigZag)
{
    canvas_ = &CreateCanvas("Canvas");
    RecyclerSetup grid =
        CreateRecyclerScroll(*canvas_, "Grid", {300, 1000}, true, &AddLayoutManager<GridLayoutManager>);
    auto* lm = static_cast<GridLayoutManager*>(grid.layoutManager);
    // A vertical scroll needs a fixed column count with the horizontal start axis, which this grid
    // keeps from its defaults.
    lm->SetConstraint(GridLayoutManager::Constraint::FixedColumnCount);
    lm->SetConstraintCount(3);
    lm->SetZigZag(true);
    MakeRow("Cell", 100);
    adapter_ = std::make_shared<RowAdapter>();
    adapter_->SetPrefabs(&_prefabs);
    adapter_->SetDatas(std::vector<int>(7));
    grid.view->SetAdapter(adapter_);
    Step(3);
    // Three columns: items 0 to 2 run right, 3 to 5 run back left starting under item 2, and item
    // 6 begins the third row on the left again. The y values grow downward.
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

    // Filled column by column (3 rows), zig-zag: down, up, down.
    RecyclerSetup columns =
        CreateRecyclerScroll(*canvas_, "Columns", {1000, 300}, false, &AddLayoutManager<GridLayoutManager>);
    auto* byColumn = static_cast<GridLayoutManager*>(columns.layoutManager);
    // The mirror image of the first grid: for sideways scrolling, the columns are filled first and
    // the row count is fixed.
    byColumn->SetStartAxis(GridLayoutManager::Axis::Vertical);
    byColumn->SetConstraint(GridLayoutManager::Constraint::FixedRowCount);
    byColumn->SetConstraintCount(3);
    byColumn->SetZigZag(true);
    // The same adapter serves a second view, so both grids place the same seven items.
    columns.view->SetAdapter(adapter_);
    Step(3);
    const std::vector<Vec2> down{{0, 0}, {0, 100}, {0, 200}, {100, 200}, {100, 100}, {100, 0}, {200, 0}};
    const auto& placed = columns.view->GetRecycler().GetChildrenRects();
    ASSERT_EQ(placed.size(), down.size());
    for (std::size_t i = 0; i < down.size(); ++i)
        EXPECT_EQ(Vec2(placed[i].x, placed[i].y), down[i]) << "item " << i;
    // The corner alone decides the inversion; the answer changes at once, without a new layout.
    lm->SetStartCorner(GridLayoutManager::Corner::LowerLeft);
    EXPECT_TRUE(lm->InversedY());

    // A vertical grid asked to scroll horizontally warns and shows nothing.
    std::vector<std::string> warnings;
    // The sink keeps a reference to the local list, so the previous one is put back before the
    // assertions, which could leave the test early.
    DebugLog::Sink previous =
        DebugLog::SetSink([&](LogChannel, std::string_view m) { warnings.emplace_back(m); });
    RecyclerSetup sideways =
        CreateRecyclerScroll(*canvas_, "Sideways", {300, 1000}, false, &AddLayoutManager<GridLayoutManager>);
    // The start axis stays horizontal and the columns are fixed, so both settings contradict a
    // sideways scroll, and the warning names both.
    static_cast<GridLayoutManager*>(sideways.layoutManager)
        ->SetConstraint(GridLayoutManager::Constraint::FixedColumnCount);
    sideways.view->SetAdapter(adapter_);
    Step(3);
    DebugLog::SetSink(previous);
    EXPECT_EQ(sideways.view->GetRecycler().ActiveCount(), 0u);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(),
              "GridLayoutManager.CanScroll: vertical=False startAxis=Horizontal(Should be Vertical) "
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
    // Item 0 is in the lowest of the 20 rows, whose top is at 2000 - 100 = 1900, because y is
    // measured from the top.
    EXPECT_FLOAT_EQ(grid.view->GetRecycler().GetChildrenRects()[0].y, 1900.0f);
    grid.scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    // Halfway, the offset is (2000 - 1000) / 2 = 500 and rows 5 to 14 from the top are visible.
    // Counted from the bottom these are again rows 5 to 14, because 19 - 14 = 5 and 19 - 5 = 14.
    // At three cells a row the range is 5 × 3 = 15 up to 15 × 3 = 45.
    EXPECT_EQ(grid.view->refreshedPositionStart, 15);
    EXPECT_EQ(grid.view->refreshedPositionEnd, 45);
    EXPECT_NE(grid.view->GetActiveView(15), nullptr);
    EXPECT_NE(grid.view->GetActiveView(44), nullptr);
    EXPECT_EQ(grid.view->GetActiveView(0), nullptr);
    // Laying out 60 cells measured them with one pooled view: views exist only for the 30 cells
    // shown and the 15 kept around them (the extent), and the one that measured.
    EXPECT_LE(grid.content->GetObject().ChildCount(), 46);
}

/// The same children under two parents of the same size: one laid out by a layout manager
/// without a recycler, one by the engine's own layout group, which lays out alike.
class LayoutTwins
{
public:
    LayoutTwins(engine::SceneObject& canvas, engine::Vec2 size, const std::string& tag) : _canvas(canvas)
    {
        // Index 0 is the parent for the layout manager, index 1 the one for the engine's group.
        // The constructor adds neither component; the test attaches them through Manager() and
        // Group() before comparing.
        for (int k = 0; k < 2; ++k)
        {
            SceneObject& parent = CreateUIObject(tag + (k ? "Group" : "Manager"), &_canvas);
            parent.GetComponent<RectTransform>()->SetSizeDelta(size);
            _parents[k] = &parent;
        }
    }
    SceneObject& Manager() const { return *_parents[0]; }
    SceneObject& Group() const { return *_parents[1]; }
    /// A child of `size` in both, with a layout element when `element` is set (min, preferred, flexible per
    /// axis).
    void AddChild(engine::Vec2 size, const float* element = nullptr, bool active = true)
    {
        // Each child is added to both parents with the same settings, which keeps the two child
        // lists equal in length and order. The comparison by index depends on that.
        for (SceneObject* parent : _parents)
        {
            SceneObject& child = CreateUIObject("Child" + std::to_string(parent->ChildCount()), parent);
            child.GetComponent<RectTransform>()->SetSizeDelta(size);
            // When given, the array must hold six values, the three for the width first and then
            // the three for the height.
            if (element)
            {
                auto& e = child.AddComponent<LayoutElement>();
                e.SetMinWidth(element[0]);
                e.SetPreferredWidth(element[1]);
                e.SetFlexibleWidth(element[2]);
                e.SetMinHeight(element[3]);
                e.SetPreferredHeight(element[4]);
                e.SetFlexibleHeight(element[5]);
            }
            // Switched off after it is fully set up, so an inactive child differs from an active
            // one in this flag alone.
            child.SetActive(active);
        }
    }
    /// Lays both out and compares every child's rectangle and the parents' layout input.
    void ExpectAlike() const
    {
        // Both are laid out at once, so the comparison needs no frame steps.
        for (SceneObject* parent : _parents)
            LayoutRebuilder::ForceRebuildLayoutImmediate(*parent->GetComponent<RectTransform>());
        const auto* a = _parents[0]->GetComponent<RectTransform>();
        const auto* b = _parents[1]->GetComponent<RectTransform>();
        // Axis 0 is the width and axis 1 the height. These totals are what an outer layout would
        // read, so they must agree even where the children's places happen to match.
        for (int axis = 0; axis < 2; ++axis)
        {
            EXPECT_NEAR(LayoutUtility::GetMinSize(*a, axis), LayoutUtility::GetMinSize(*b, axis), 1e-3f)
                << "axis " << axis;
            EXPECT_NEAR(LayoutUtility::GetPreferredSize(*a, axis), LayoutUtility::GetPreferredSize(*b, axis),
                        1e-3f)
                << "axis " << axis;
            EXPECT_NEAR(LayoutUtility::GetFlexibleSize(*a, axis), LayoutUtility::GetFlexibleSize(*b, axis),
                        1e-3f)
                << "axis " << axis;
        }
        // Inactive children are compared too: both sides must leave them out and so leave their
        // rectangles as they were.
        for (int i = 0; i < _parents[0]->ChildCount(); ++i)
        {
            const auto* ca = _parents[0]->Child(i)->GetComponent<RectTransform>();
            const auto* cb = _parents[1]->Child(i)->GetComponent<RectTransform>();
            EXPECT_TRUE(ca->AnchoredPosition() == cb->AnchoredPosition())
                << "child " << i << ": " << ca->AnchoredPosition().x << "," << ca->AnchoredPosition().y
                << " vs " << cb->AnchoredPosition().x << "," << cb->AnchoredPosition().y;
            EXPECT_TRUE(ca->SizeDelta() == cb->SizeDelta()) << "child " << i;
            // Anchors are part of the comparison because the same anchored position means another
            // place when the anchors differ.
            EXPECT_TRUE(ca->AnchorMin() == cb->AnchorMin()) << "child " << i;
        }
    }

private:
    SceneObject& _canvas;
    SceneObject* _parents[2] = {};
};

// Runs 2 directions × 3 alignments × 16 flag sets × 2 sizes = 192 cases. Each builds a fresh pair,
// so no setting carries over from the case before.
TEST_F(RecyclerViewTest, ALinearManagerWithoutARecyclerLaysOutAsTheEnginesGroups)
{
    canvas_ = &CreateCanvas("Canvas");
    const float sized[6] = {40, 120, 0, 30, 90, 2}; // min, preferred, flexible: width, then height
    const float rigid[6] = {60, 60, 0, 50, 70, 0};
    const TextAnchor alignments[] = {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight};
    int cases = 0;
    for (const bool vertical : {true, false})
        for (const TextAnchor alignment : alignments)
            for (int flags = 0; flags < 16; ++flags)
                for (const engine::Vec2 size : {engine::Vec2{600, 700}, engine::Vec2{150, 120}})
                {
                    // One bit per flag: 5, binary 0101, means that the width is both controlled
                    // and expanded while the height is neither.
                    const bool controlW = flags & 1, controlH = flags & 2, expandW = flags & 4,
                               expandH = flags & 8;
                    // The trace prints the whole combination, since a failed comparison inside the
                    // helper would not tell which case it belongs to.
                    SCOPED_TRACE(std::string(vertical ? "vertical" : "horizontal") + " alignment " +
                                 std::to_string(static_cast<int>(alignment)) + " flags " +
                                 std::to_string(flags) + " size " + std::to_string(size.x));
                    LayoutTwins twins(*canvas_, size, "Case" + std::to_string(cases++));
                    auto& lm = twins.Manager().AddComponent<LinearLayoutManager>();
                    HorizontalOrVerticalLayoutGroup* group = nullptr;
                    if (vertical)
                        group = &twins.Group().AddComponent<VerticalLayoutGroup>();
                    else
                        group = &twins.Group().AddComponent<HorizontalLayoutGroup>();
                    // The manager serves both directions through this switch, where the engine has
                    // one class for each; hence the branch for the group above.
                    lm.SetVertical(vertical);
                    // Four different values, so that two swapped sides would move the children.
                    // Together with children of 40, 35 and 60 and two gaps of 5, an uncontrolled
                    // column needs 30 + 135 + 10 = 175, more than the smaller parent's height of
                    // 120.
                    const RectOffset padding{7, 11, 13, 17};
                    // Padding and alignment belong to the shared base class and can be set in one
                    // loop; the settings below are declared by each type and must be written
                    // twice.
                    for (LayoutGroup* g : {static_cast<LayoutGroup*>(&lm), static_cast<LayoutGroup*>(group)})
                    {
                        g->SetPadding(padding);
                        g->SetChildAlignment(alignment);
                    }
                    lm.SetSpacing(5);
                    group->SetSpacing(5);
                    lm.SetChildControlWidth(controlW);
                    group->SetChildControlWidth(controlW);
                    lm.SetChildControlHeight(controlH);
                    group->SetChildControlHeight(controlH);
                    lm.SetChildForceExpandWidth(expandW);
                    group->SetChildForceExpandWidth(expandW);
                    lm.SetChildForceExpandHeight(expandH);
                    group->SetChildForceExpandHeight(expandH);
                    // The three active children cover a flexible one, one without a layout element
                    // and one with a fixed width.
                    twins.AddChild({80, 40}, sized);
                    twins.AddChild({25, 35});
                    twins.AddChild({90, 20}, nullptr, false); // inactive: left out
                    twins.AddChild({50, 60}, rigid);
                    twins.ExpectAlike();
                }
}

TEST_F(RecyclerViewTest, ALinearManagerWithNoneOneOrAnOversizedChildLaysOutAsTheEnginesGroup)
{
    // No child: the padding alone; one child: no spacing to take off; a child whose minimum
    // exceeds its preferred size: the preferred total is raised to the minimum.
    canvas_ = &CreateCanvas("Canvas");
    // The minimum is above the preferred size on both axes: 90 against 30 and 80 against 20.
    const float oversized[6] = {90, 30, 0, 80, 20, 0};
    for (int children = 0; children < 3; ++children)
        for (const float height : {400.0f, 60.0f}) // room to spare, and less than the minimum
        {
            SCOPED_TRACE(std::to_string(children) + " children, height " + std::to_string(height));
            LayoutTwins twins(*canvas_, {300, height},
                              "Few" + std::to_string(children) + "_" + std::to_string(height));
            // The control and expand flags are left alone on both sides, so the defaults of the
            // two types are compared along with the arithmetic.
            auto& lm = twins.Manager().AddComponent<LinearLayoutManager>();
            auto& group = twins.Group().AddComponent<VerticalLayoutGroup>();
            for (LayoutGroup* g : {static_cast<LayoutGroup*>(&lm), static_cast<LayoutGroup*>(&group)})
                g->SetPadding(RectOffset{4, 6, 8, 10});
            lm.SetSpacing(9);
            group.SetSpacing(9);
            // The conditions add up: a count of 2 gives the plain child first and the oversized
            // one after it.
            if (children >= 1)
                twins.AddChild({40, 50});
            if (children >= 2)
                twins.AddChild({40, 50}, oversized);
            twins.ExpectAlike();
            // Two equally wrong results would pass the comparison, so the empty case is also
            // checked against a number: top 8 + bottom 10 = 18. Counting one gap fewer than the
            // children would wrongly take the spacing off and give 18 - 9 = 9.
            if (children == 0 && height > 100)
            {
                const auto& rect = *twins.Manager().GetComponent<RectTransform>();
                EXPECT_FLOAT_EQ(LayoutUtility::GetMinSize(rect, 1), 18.0f);
                EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 1), 18.0f);
                EXPECT_FLOAT_EQ(LayoutUtility::GetFlexibleSize(rect, 1), 0.0f);
            }
        }
}

// Runs 4 corners × 2 axes × 3 constraints × 3 alignments × 2 counts × 2 line counts × 2 sizes =
// 576 cases. Four or seven items in three lines leave a line unfinished, and a parent of 50 by 40
// is smaller than a single cell.
TEST_F(RecyclerViewTest, AGridManagerWithoutARecyclerLaysOutAsTheEnginesGrid)
{
    canvas_ = &CreateCanvas("Canvas");
    int cases = 0;
    for (int corner = 0; corner < 4; ++corner)
        for (int axis = 0; axis < 2; ++axis)
            for (int constraint = 0; constraint < 3; ++constraint)
                for (const TextAnchor alignment :
                     {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight})
                    for (const int count : {4, 7})
                        for (const int lines : {1, 3})
                            for (const engine::Vec2 size : {engine::Vec2{330, 260}, engine::Vec2{50, 40}})
                            {
                                SCOPED_TRACE("corner " + std::to_string(corner) + " axis " +
                                             std::to_string(axis) + " constraint " +
                                             std::to_string(constraint) + " alignment " +
                                             std::to_string(static_cast<int>(alignment)) + " items " +
                                             std::to_string(count) + " lines " + std::to_string(lines) +
                                             " width " + std::to_string(size.x));
                                LayoutTwins twins(*canvas_, size, "Grid" + std::to_string(cases++));
                                auto& lm = twins.Manager().AddComponent<GridLayoutManager>();
                                auto& group = twins.Group().AddComponent<GridLayoutGroup>();
                                for (LayoutGroup* g :
                                     {static_cast<LayoutGroup*>(&lm), static_cast<LayoutGroup*>(&group)})
                                {
                                    g->SetPadding(RectOffset{9, 3, 6, 12});
                                    g->SetChildAlignment(alignment);
                                }
                                // One loop number is cast to the enums of both types, which
                                // compares like with like as long as both list their values in the
                                // same order. The same holds for the axis and the constraint
                                // below.
                                lm.SetStartCorner(static_cast<GridLayoutManager::Corner>(corner));
                                group.SetStartCorner(static_cast<GridLayoutGroup::Corner>(corner));
                                lm.SetStartAxis(static_cast<GridLayoutManager::Axis>(axis));
                                group.SetStartAxis(static_cast<GridLayoutGroup::Axis>(axis));
                                lm.SetConstraint(static_cast<GridLayoutManager::Constraint>(constraint));
                                group.SetConstraint(static_cast<GridLayoutGroup::Constraint>(constraint));
                                lm.SetConstraintCount(lines);
                                group.SetConstraintCount(lines);
                                // Cells that are not square and gaps that differ per axis reveal a
                                // mix-up of width and height. The children's own size of 10 by 10
                                // must give way to the cell size.
                                lm.SetCellSize({70, 50});
                                group.SetCellSize({70, 50});
                                lm.SetSpacing({8, 4});
                                group.SetSpacing({8, 4});
                                for (int i = 0; i < count; ++i)
                                    twins.AddChild({10, 10});
                                twins.ExpectAlike();
                            }
}

TEST_F(RecyclerViewTest, SidewaysListsAndRightToLeftGridsShowTheColumnsOfTheirViewport)
{
    canvas_ = &CreateCanvas("Canvas");
    // 30 columns 200 wide; the viewport (1000 wide) starts exactly on column 12's left edge.
    RecyclerSetup row =
        CreateRecyclerScroll(*canvas_, "Row", {1000, 300}, false, &AddLayoutManager<LinearLayoutManager>);
    auto* linear = static_cast<LinearLayoutManager*>(row.layoutManager);
    // Turned to the horizontal direction, the list uses the template's width, 200, as the length
    // of an item; 30 of them give the 6000 checked below.
    linear->SetVertical(false);
    linear->SetChildControlWidth(false);
    linear->SetChildForceExpandWidth(false);
    MakeRow("Column", 100);
    adapter_ = std::make_shared<RowAdapter>();
    adapter_->SetPrefabs(&_prefabs);
    adapter_->SetDatas(std::vector<int>(30));
    row.view->SetAdapter(adapter_);
    Step(3);
    ASSERT_FLOAT_EQ(row.content->Size().x, 6000.0f);
    // The content can travel 6000 - 1000 = 5000. An offset of 2400 is 12 × 200, so column 11 just
    // touches the left edge and is left out, and five columns fit: 12 to 16.
    row.scroll->SetHorizontalNormalizedPosition(2400.0f / 5000.0f);
    Step();
    EXPECT_EQ(row.view->refreshedPositionStart, 12);
    EXPECT_EQ(row.view->refreshedPositionEnd, 17);
    EXPECT_NE(row.view->GetActiveView(16), nullptr);

    // 60 cells in 3 rows, columns filled from the right: 20 columns 100 wide, item 0 in the
    // rightmost; the viewport over the middle shows columns 5..14 from the right.
    RecyclerSetup grid =
        CreateRecyclerScroll(*canvas_, "Grid", {1000, 300}, false, &AddLayoutManager<GridLayoutManager>);
    auto* lm = static_cast<GridLayoutManager*>(grid.layoutManager);
    lm->SetStartCorner(GridLayoutManager::Corner::UpperRight);
    lm->SetStartAxis(GridLayoutManager::Axis::Vertical);
    lm->SetConstraint(GridLayoutManager::Constraint::FixedRowCount);
    lm->SetConstraintCount(3);
    // This grid has its own adapter, because giving the shared one 60 items would change the list
    // above as well.
    auto cells = std::make_shared<RowAdapter>();
    cells->SetPrefabs(&_prefabs);
    cells->SetDatas(std::vector<int>(60));
    grid.view->SetAdapter(cells);
    Step(3);
    ASSERT_FLOAT_EQ(grid.content->Size().x, 2000.0f);
    EXPECT_TRUE(lm->InversedX());
    // Counted from the right, item 0 lies in the last column on the left scale: 2000 - 100 = 1900.
    EXPECT_FLOAT_EQ(grid.view->GetRecycler().GetChildrenRects()[0].x, 1900.0f);
    grid.scroll->SetHorizontalNormalizedPosition(0.5f);
    Step();
    // The offset is 500, which shows ten of the 20 columns. The five hidden columns on the right
    // hold items 0 to 14, so the range starts at 5 × 3 = 15 and ends at 15 × 3 = 45.
    EXPECT_EQ(grid.view->refreshedPositionStart, 15);
    EXPECT_EQ(grid.view->refreshedPositionEnd, 45);
}

TEST_F(RecyclerViewTest, AGridScrollsOnlyAlongItsLines)
{
    // Vertically: rows filled first with a fixed column count; sideways: columns filled first
    // with a fixed row count. Every other set-up warns and refuses.
    canvas_ = &CreateCanvas("Canvas");
    SceneObject& holder = CreateUIObject("Holder", canvas_);
    // The manager is asked directly, with neither recycler nor adapter, since the answer depends
    // on its settings alone.
    auto& lm = holder.AddComponent<GridLayoutManager>();
    LogCapture log;
    for (const bool vertical : {true, false})
        for (const auto axis : {GridLayoutManager::Axis::Horizontal, GridLayoutManager::Axis::Vertical})
            for (const auto constraint :
                 {GridLayoutManager::Constraint::Flexible, GridLayoutManager::Constraint::FixedColumnCount,
                  GridLayoutManager::Constraint::FixedRowCount})
            {
                lm.SetStartAxis(axis);
                lm.SetConstraint(constraint);
                // Of the 2 × 2 × 3 = 12 combinations just two may scroll, one for each direction.
                const bool expected = vertical
                                          ? axis == GridLayoutManager::Axis::Horizontal &&
                                                constraint == GridLayoutManager::Constraint::FixedColumnCount
                                          : axis == GridLayoutManager::Axis::Vertical &&
                                                constraint == GridLayoutManager::Constraint::FixedRowCount;
                // Counted anew before each call, so each refusal must add exactly one warning and
                // an allowed set-up none.
                const int warnings = log.Count(LogChannel::Warning);
                EXPECT_EQ(lm.CanScroll(vertical), expected)
                    << vertical << " " << static_cast<int>(axis) << " " << static_cast<int>(constraint);
                EXPECT_EQ(log.Count(LogChannel::Warning), warnings + (expected ? 0 : 1));
            }
}

// Tests the calculation alone: it takes the laid-out rectangles, the two places and a progress
// from 0 to 1, returns the rectangle of the moving item and writes the places of the others to
// `out`.
TEST_F(RecyclerViewTest, LinearMoveShiftsTheItemsBetween)
{
    LinearLayoutManager lm;
    // Rows of 100 and a gap of 10 put the items 110 apart, the step used to build the rectangles
    // below.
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
    // Items outside the stretch between the two places stay where they are.
    EXPECT_FLOAT_EQ(out[1].y, rects[1].y);
    EXPECT_FLOAT_EQ(out[6].y, rects[6].y);
    // Halfway, everything is halfway; at the end all are at their laid-out places.
    moving = lm.UpdateMovingItemRects(2, 5, 0.5f, rects, out);
    // Between 220 and 550 the middle is 385. Item 4 moves from 330 to 440 and is then at 440 - 55
    // = 385 as well.
    EXPECT_FLOAT_EQ(moving.y, (rects[2].y + rects[5].y) / 2);
    EXPECT_FLOAT_EQ(out[4].y, rects[4].y - 55.0f);
    moving = lm.UpdateMovingItemRects(2, 5, 1.0f, rects, out);
    EXPECT_EQ(moving, rects[2]);
    EXPECT_EQ(out, rects);
    // Equal places leave nothing to move, so the zero rectangle is returned; callers can take it
    // as "no move".
    EXPECT_EQ(lm.UpdateMovingItemRects(3, 3, 0.5f, rects, out), Rect{});
    // Indices outside the list give the zero rectangle; the last item is inside it.
    for (const auto& [src, dst] : {std::pair{2, 8}, {8, 2}, {-1, 3}, {3, -1}})
        EXPECT_EQ(lm.UpdateMovingItemRects(src, dst, 0.5f, rects, out), Rect{}) << src << " to " << dst;
    // The longest moves in both directions start at the opposite end: item 0 at 770, item 7 at 0.
    EXPECT_FLOAT_EQ(lm.UpdateMovingItemRects(0, 7, 0.0f, rects, out).y, rects[7].y);
    EXPECT_FLOAT_EQ(lm.UpdateMovingItemRects(7, 0, 0.0f, rects, out).y, rects[0].y);
    // Both indices are valid here, so it is the negative progress that causes the refusal.
    EXPECT_EQ(lm.UpdateMovingItemRects(3, 1, -1.0f, rects, out), Rect{});
}

TEST_F(RecyclerViewTest, AnimatedMoveEndsWithEveryItemInPlaceAndTheEffectHidden)
{
    RecyclerSetup list = MakeList(40);
    // The effect is placed beside the content, not in it, so it is not counted among the list's
    // own children.
    SceneObject& effect = CreateUIObject("Effect", list.content->GetObject().Parent());
    effect.SetActive(false);
    list.view->m_MovingItemEffect = &effect;
    list.view->MoveItem(2, 5, 0.0f, 1.0f, 0.3f, 1.0f);
    EXPECT_TRUE(list.view->IsMoving());
    Step(2);
    // The view reports a move as soon as it is asked for; the recycler does so once frames have
    // advanced it.
    EXPECT_TRUE(list.view->GetRecycler().isMovingItem());
    bool effectShown = false;
    const int frames = StepUntil(
        [&]
        {
            // The effect is hidden before and after the move, so it is sampled in each frame and
            // remembered once seen.
            effectShown = effectShown || effect.ActiveSelf();
            return !list.view->IsMoving();
        });
    EXPECT_LE(frames, 70);
    EXPECT_TRUE(effectShown);
    EXPECT_FALSE(effect.ActiveSelf());
    EXPECT_FALSE(list.view->GetRecycler().isMovingItem());
    for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
    {
        // All rows are back on multiples of 100, and the enlargement during the move has been
        // undone.
        EXPECT_FLOAT_EQ(Top(*holder->GetView()), 100.0f * static_cast<float>(position));
        EXPECT_EQ(holder->GetView()->LocalScale().x, 1.0f);
    }
    // A grid cannot move items: a plain scroll instead.
    list.view->MoveItem(30, 30, 0, 1, 0.3f, 1);
    EXPECT_FALSE(list.view->IsMoving());
}

TEST_F(RecyclerViewTest, AMoveStoppedHalfwayPutsEveryItemBackAndForgetsTheMovingItem)
{
    RecyclerSetup list = MakeList(40);
    SceneObject& effect = CreateUIObject("Effect", list.content->GetObject().Parent());
    effect.SetActive(false);
    list.view->m_MovingItemEffect = &effect;
    list.view->MoveItem(2, 5, 0.0f, 1.0f, 0.5f, 1.0f);
    // At the start item 2 is drawn where item 5 was, and items 3 to 5 one slot higher.
    Step(2);
    ASSERT_NE(list.view->GetActiveView(2), nullptr);
    EXPECT_FLOAT_EQ(Top(*list.view->GetActiveView(2)->GetView()), 500.0f);
    for (int j = 3; j <= 5; ++j)
        EXPECT_FLOAT_EQ(Top(*list.view->GetActiveView(j)->GetView()), 100.0f * static_cast<float>(j - 1))
            << j;
    // Waits until the effect appears instead of counting on a fixed frame, and then goes on a few
    // frames so that the stop comes in the middle of the move.
    ASSERT_TRUE(StepUntil([&] { return effect.ActiveSelf(); }, 30) <= 30)
        << "the effect shows during the move";
    Step(5);
    // The effect follows the moving item, drawn in front of the others and just behind it.
    const RectTransform& moving = *list.view->GetActiveView(2)->GetView();
    EXPECT_TRUE(effect.GetTransform().LocalPosition() == moving.LocalPosition());
    EXPECT_TRUE(effect.GetTransform().LocalScale() == moving.LocalScale());
    EXPECT_GT(moving.LocalScale().x, 1.0f) << "the moving item is drawn larger";
    ASSERT_TRUE(list.view->GetRecycler().isMovingItem());
    // The checks follow without a frame in between: the stop itself must restore places and
    // scales, hide the effect and clear the recycler's mark.
    list.view->StopMovingItem(false);
    EXPECT_FALSE(list.view->IsMoving());
    EXPECT_FALSE(list.view->GetRecycler().isMovingItem());
    EXPECT_FALSE(effect.ActiveSelf());
    for (const auto& [position, holder] : list.view->GetRecycler().ActiveViewHolders())
    {
        EXPECT_FLOAT_EQ(Top(*holder->GetView()), 100.0f * static_cast<float>(position)) << position;
        EXPECT_TRUE(holder->GetView()->LocalScale() == Vec3(1, 1, 1)) << position;
    }
    // The item that moved is an item like the others: scrolled far away, its view is recycled.
    // (The move's last position change asked to swallow the next scroll notice: two scrolls.)
    list.scroll->SetVerticalNormalizedPosition(0.05f);
    Step();
    list.scroll->SetVerticalNormalizedPosition(0.0f);
    Step(2);
    // Row 2 is thousands of units above the viewport now. A recycler that still took it for the
    // moving item could hold on to its view.
    EXPECT_EQ(list.view->GetActiveView(2), nullptr);
    EXPECT_FALSE(effect.ActiveSelf());

    // The recycler's own step: indices outside the list or a progress below 0 start nothing.
    Recycler& recycler = list.view->GetRecycler();
    // The list has 40 rows, so 40 is the first index past the end; each pair has one bad index, on
    // either side.
    for (const auto& [src, dst] : {std::pair{-1, 3}, {3, -1}, {40, 3}, {3, 40}})
    {
        EXPECT_EQ(recycler.UpdateMovingItemRects(src, dst, 0.5f, 0.5f, {1, 1, 1}), Rect{})
            << src << " to " << dst;
        EXPECT_FALSE(recycler.isMovingItem());
    }
    EXPECT_EQ(recycler.UpdateMovingItemRects(2, 5, -0.1f, 0.0f, {1, 1, 1}), Rect{});
    EXPECT_FALSE(recycler.isMovingItem());
    // Halfway between row 2 at 200 and row 5 at 500 is 350.
    const Rect half = recycler.UpdateMovingItemRects(2, 5, 0.5f, 0.5f, {1.1f, 1.1f, 1});
    EXPECT_TRUE(recycler.isMovingItem());
    EXPECT_FLOAT_EQ(half.y, 350.0f);
    recycler.StopMovingItem();
    EXPECT_FALSE(recycler.isMovingItem());
}

// Collects inputs that could lead to a negative scroll offset, a division by a zero duration or a
// division by a zero cell size.
TEST_F(RecyclerViewTest, ShortListsZeroDurationsAndEmptyGridsStayWellBehaved)
{
    // Five rows in a 1000 high viewport: centring any of them keeps the list at its start.
    RecyclerSetup list = MakeList(5);
    // Centring row 4 would ask for 450 - 500 = -50; the offset is held at 0, the start of the
    // list.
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
    // This adapter is given templates but no data, so the first layout runs with zero items.
    empty->SetPrefabs(&_prefabs);
    grid.view->SetAdapter(empty);
    Step(3);
    EXPECT_TRUE(grid.view->GetRecycler().GetChildrenRects().empty());
    EXPECT_EQ(grid.view->GetRecycler().ActiveCount(), 0u);
    empty->SetDatas(std::vector<int>(3));
    grid.view->SetAdapterDataChanged(true);
    Step(3);
    // Cells without size still count: each of the three items gets its rectangle, so lookups by
    // position stay within the list.
    EXPECT_EQ(grid.view->GetRecycler().GetChildrenRects().size(), 3u);
}

} // namespace
} // namespace ui_test
