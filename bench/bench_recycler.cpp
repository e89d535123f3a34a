/** @file
 * The recycler view: one frame of a 10,000-row list of two view types (rows 100 and 150 high
 * in a 1000 high viewport) scrolled by 37 units a frame, down to the end and back. The list's
 * own work (recycling and binding the rows that came into view) is measured alone, and with
 * the rest of a headless frame (the scroll view, the layout check, the canvas's pointer work).
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"
#include "engine/render/screen.h"
#include "ui/recycler_layout_managers.h"

#include <algorithm>
#include <benchmark/benchmark.h>

using namespace ui;

using namespace engine;

namespace
{
class RowAdapter : public GeneralAdapter<int>
{
public:
    void Convert(GeneralViewHolder& holder, const int& data, int /*position*/, bool /*layouting*/) override
    {
        if (auto* image = holder.GetComponet<Image>(""))
            image->SetColor(data % 2 ? Color::White() : Color::Black());
    }
};

struct List
{
    Engine engine;
    RecyclerSetup setup;
    std::shared_ptr<RowAdapter> adapter = std::make_shared<RowAdapter>();
    std::vector<Handle<SceneObject>> prefabs;
    float position = 0.0f;
    float step = 37.0f;

    List()
    {
        Screen::SetSize(1080, 1920);
        CanvasSystem::Install(engine);
        SceneObject& canvas = CreateCanvas("Canvas");
        setup =
            CreateRecyclerScroll(canvas, "List", {1080, 1000}, true, &AddLayoutManager<LinearLayoutManager>);
        auto* lm = static_cast<LinearLayoutManager*>(setup.layoutManager);
        lm->SetChildControlHeight(false);
        lm->SetChildForceExpandHeight(false);
        for (float height : {100.0f, 150.0f})
        {
            SceneObject& row = SceneObject::CreateTemplate("Row");
            row.ReplaceTransform<RectTransform>().SetSizeDelta({1080, height});
            row.AddComponent<Image>();
            prefabs.emplace_back(&row);
        }
        std::vector<int> types(10000);
        std::vector<int> data(10000);
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            types[i] = i % 7 == 0 ? 1 : 0;
            data[i] = static_cast<int>(i);
        }
        adapter->SetPrefabs(&prefabs);
        adapter->SetDatas(std::move(data));
        adapter->SetItemTypes(std::move(types));
        setup.view->SetAdapter(adapter);
        engine.StepFrames(3, 1.0f / 60.0f);
    }

    /// Moves the content on by one step, turning at either end.
    void Scroll()
    {
        const float end = setup.content->Size().y - 1000.0f;
        position += step;
        if (position > end || position < 0)
        {
            step = -step;
            position += 2 * step;
        }
        setup.content->SetAnchoredPosition({0, position});
    }
};
} // namespace

static void BM_RecyclerScrollRefresh(benchmark::State& state)
{
    List list;
    int furthest = 0;
    for (auto _ : state)
    {
        list.Scroll();
        list.setup.view->Refresh(false);
        furthest = std::max(furthest, list.setup.view->refreshedPositionEnd);
    }
    state.counters["furthest_row"] = furthest;
    state.counters["views"] = static_cast<double>(list.setup.content->GetObject().ChildCount());
}
BENCHMARK(BM_RecyclerScrollRefresh)->Unit(benchmark::kMicrosecond);

static void BM_RecyclerScrollFrame(benchmark::State& state)
{
    List list;
    int furthest = 0;
    for (auto _ : state)
    {
        list.Scroll();
        list.engine.StepFrames(1, 1.0f / 60.0f);
        furthest = std::max(furthest, list.setup.view->refreshedPositionEnd);
    }
    state.counters["furthest_row"] = furthest;
    state.counters["views"] = static_cast<double>(list.setup.content->GetObject().ChildCount());
}
BENCHMARK(BM_RecyclerScrollFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
