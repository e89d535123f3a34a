/*
 * Runs the demo scene: a controller that ties the banner's life to the layer stack, and the layers
 * and dialog that turn button presses into calls on it. A click reaches a layer's `OnClick`, which
 * picks the action by the object's name and pushes or pops a layer, changes the progress or asks
 * `DemoMain` for a dialog or the banner. The banner depends on three flags, wanted, created and
 * loaded, which `Start`, `Update` and `SetBannerWanted` share, as its events may come before or
 * after the user's choice. The lists layer fills its two recycler views through one adapter class.
 */
#include "ui/demo/demo_main.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/gui/text.h"
#include "engine/input/input.h"
#include "engine/platform/ad_network.h"
#include "engine/platform/ad_placeholder.h"
#include "engine/platform/platform.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/sched/time.h"
#include "ui/emoji_text.h"
#include "ui/mask_progress_bar.h"
#include "ui/recycler_view.h"
#include "ui/scene_util.h"

#include <cmath>

using namespace ui;

using namespace engine;

namespace framework_demo
{

// DemoMain ------------------------------------------------------------------------------------

void DemoMain::Start()
{
    GameMainBase::Start();
    AdNetwork& ads = Platform::Ads();
    // The callback holds a handle and not `this`, so an event that arrives after the controller is
    // gone finds nothing and returns.
    const Handle<DemoMain> self(this);
    // Added before `Initialize`, so that no event of the start-up can be missed.
    _adListener = ads.AddListener(
        [self](const AdEvent& event)
        {
            DemoMain* main = self.Get();
            if (!main || event.format != AdFormat::Banner || event.adUnitId != BANNER_UNIT)
                return;
            if (event.type == AdEventType::LoadFailed)
                DebugLog::Log("demo: no banner this time (" + std::to_string(event.errorCode) +
                              "); the network tries again");
            if (event.type == AdEventType::Loaded)
            {
                // Remembered even when the banner isn't wanted: `SetBannerWanted(true)` then lifts
                // the layer at once, without waiting for another load event.
                main->_bannerLoaded = true;
                if (main->_bannerWanted)
                    main->OnBannerShow(
                        static_cast<int>(AdPlaceholderLayout::Banner(Screen::Width(), Screen::Height(),
                                                                     BannerPosition::BottomCenter)
                                             .height));
            }
        });
    // The network may already be running from an earlier visit to the scene; then only the
    // listener is new.
    if (!ads.IsInitialized())
    {
        ads.SetSdkKey("framework-demo");
        ads.Initialize();
    }
}

void DemoMain::OnDestroy()
{
    Platform::Ads().RemoveListener(_adListener);
    GameMainBase::OnDestroy();
}

void DemoMain::Update(float dt)
{
    GameMainBase::Update(dt);
    // The stack in the debug log (--verbose) whenever it settles on another layer.
    const LayerMain* current = GetCurrentLayer();
    // Waiting for the animation to end gives one log per push or pop. The handle also reads as
    // none once the logged layer is destroyed, so no stale pointer is compared.
    if (!IsLayerAnimating() && current != _loggedLayer.Get())
    {
        _loggedLayer = Handle<LayerMain>(const_cast<LayerMain*>(current));
        LogStack("demo");
    }
    AdNetwork& ads = Platform::Ads();
    // Creation waits here, frame by frame, until the network is initialized, and happens once per
    // controller. A banner switched off in the meantime is created but not shown.
    if (!_bannerCreated && ads.IsInitialized())
    {
        _bannerCreated = true;
        ads.CreateBanner(BANNER_UNIT, BannerPosition::BottomCenter);
        if (_bannerWanted)
            ads.ShowBanner(BANNER_UNIT);
    }
}

void DemoMain::SetBannerWanted(bool wanted)
{
    _bannerWanted = wanted;
    // Before creation only the wish is stored; `Update` acts on it when it creates the banner.
    if (!_bannerCreated)
        return;
    if (wanted)
    {
        Platform::Ads().ShowBanner(BANNER_UNIT);
        // The layer's bottom edge is lifted only for a banner that has loaded. Otherwise the
        // listener does it on the `Loaded` event, so no empty gap shows while loading.
        if (_bannerLoaded)
            OnBannerShow(static_cast<int>(
                AdPlaceholderLayout::Banner(Screen::Width(), Screen::Height(), BannerPosition::BottomCenter)
                    .height));
    }
    else
    {
        Platform::Ads().HideBanner(BANNER_UNIT);
        OnBannerHide();
    }
}

Dialog* DemoMain::ShowDialog(const std::string& message)
{
    DemoDialog* dialog = Dialog::Show<DemoDialog>(
        std::string(DIALOG_TEMPLATE),
        [](Dialog& d, SceneObject& go)
        {
            // Only the positive button adds progress, but each button that reaches this callback
            // dismisses the dialog.
            if (go.Name() == GeneralDialog::BUTTON_POSITIVE)
                if (auto* main = dynamic_cast<DemoMain*>(d.layerManager()))
                    main->AddHomeProgress(10);
            d.Dismiss();
        },
        true);
    if (dialog)
        dialog->SetContentText(message);
    return dialog;
}

void DemoMain::AddHomeProgress(int delta)
{
    // The whole stack is searched, because the home layer may lie under others when the dialog is
    // answered. Prefab copies are passed over, so only live layers change.
    for (LayerMain* layer : Layers())
        if (auto* home = dynamic_cast<DemoHomeLayer*>(layer); home && !home->isPrefab)
            home->AddProgress(delta);
}

// Layers --------------------------------------------------------------------------------------

void DemoHomeLayer::Awake()
{
    LayerMain::Awake();
    canEscape = true; // the back key on the home layer quits, as on a phone's last screen
}

void DemoHomeLayer::AddProgress(int delta)
{
    MaskProgressBar* bar = progressBar.Get();
    if (!bar)
        return;
    // The label and the log read the value back from the bar, so they show what the bar holds and
    // not the sum that was asked for.
    bar->SetProgress(static_cast<float>(bar->Progress() + delta));
    if (Text* text = progressText.Get())
        text->SetText("Progress " + std::to_string(bar->Progress()) + "%");
    DebugLog::Log("demo: progress " + std::to_string(bar->Progress()));
}

// A new handle field that points into the layer needs its own line here, next to these two.
void DemoHomeLayer::RemapReferences(ReferenceMap& map)
{
    LayerMain::RemapReferences(map);
    map.Remap(progressBar);
    map.Remap(progressText);
}

void DemoHomeLayer::OnClick(SceneObject& go)
{
    auto* main = dynamic_cast<DemoMain*>(layerManager());
    // The names must match those of the scene's button objects; a click on any other name does
    // nothing.
    const std::string& name = go.Name();
    if (name == "OpenLayer")
        PushLayer(SECOND);
    else if (name == "OpenLists")
        PushLayer(LISTS);
    else if (name == "ShowDialog" && main)
        main->ShowDialog("Dialogs sit on top of the current layer.\\nThe screen around them is dimmed.");
    else if (name == "Banner" && main)
        main->SetBannerWanted(!main->BannerWanted());
    else if (name == "Plus")
        AddProgress(10);
    else if (name == "Minus")
        AddProgress(-10);
}

void DemoSecondLayer::Awake()
{
    LayerMain::Awake();
    canEscape = true;
}

void DemoSecondLayer::OnClick(SceneObject& go)
{
    if (go.Name() == "Back")
        PopLayer();
    else if (go.Name() == "ShowDialog")
        if (auto* main = dynamic_cast<DemoMain*>(layerManager()))
            main->ShowDialog("A dialog over the second layer.\\nEscape or a button closes it.");
}

void DemoDialog::Awake()
{
    m_BanEscape = false;
    GeneralDialog::Awake();
    // The full screen stays under the dialog, banner or not.
    m_BannerLayoutEnable = false;
    if (SceneObject* panel = SceneUtil::FindChild(GetObject(), "panel"))
        if (RectTransform* rect = GetRectTransform(*panel))
        {
            rect->SyncChain();
            // The masks lie behind the card; their hole sits 40 units inside its rectangle,
            // within its rounded corners (a soft edge of 16, then the curve), so no square
            // corner of the undimmed hole shows past the card.
            AddMaskAround(*rect, {-40, -40});
        }
}

} // namespace framework_demo

namespace framework_demo
{
namespace
{
/// Rows: a section title every nine rows, else a fruit and the row's number.
class DemoRowAdapter : public GeneralAdapter<int>
{
public:
    // Takes its own copy of the list, sharing the sprites, so it doesn't depend on the layer's
    // vector.
    explicit DemoRowAdapter(std::vector<std::shared_ptr<Sprite>> sprites) : _sprites(std::move(sprites)) {}

    void Convert(GeneralViewHolder& holder, const int& data, int position, bool layouting) override
    {
        if (layouting)
            return; // rows keep their size whatever they show
        // The title comes from the item's number, not its position: item 18 of type 1 gives 18 / 9
        // + 1, "Section 3", and item 20 of type 0 gives "Row 20". A view without a "Title" or
        // "Icon" skips that part.
        if (Text* title = holder.GetComponet<Text>("Title"))
            title->SetText(GetItemViewType(position) == 1 ? "Section " + std::to_string(data / 9 + 1)
                                                          : "Row " + std::to_string(data));
        // The remainder repeats the pictures in turn: with 11 sprites, item 25 shows sprite 3. The
        // check for an empty list also prevents a division by zero.
        if (Image* icon = holder.GetComponet<Image>("Icon"); icon && !_sprites.empty())
            icon->SetSprite(_sprites[static_cast<std::size_t>(data) % _sprites.size()]);
    }

private:
    std::vector<std::shared_ptr<Sprite>> _sprites;
};
} // namespace

void DemoListsLayer::Awake()
{
    LayerMain::Awake();
    canEscape = true;
}

void DemoListsLayer::RemapReferences(ReferenceMap& map)
{
    LayerMain::RemapReferences(map);
    map.Remap(list);
    map.Remap(grid);
    for (auto& text : emojiTexts)
        map.Remap(text);
}

void DemoListsLayer::Start()
{
    if (RecyclerView* view = list.Get())
    {
        auto rows = std::make_shared<DemoRowAdapter>(fruitSprites);
        std::vector<int> data(ROW_COUNT);
        std::vector<int> types(ROW_COUNT);
        for (int i = 0; i < ROW_COUNT; ++i)
        {
            data[static_cast<std::size_t>(i)] = i;
            // Rows 0, 9, 18 and so on are titles. As 9999 is a multiple of 9, the last row is one
            // too, "Section 1112".
            types[static_cast<std::size_t>(i)] = i % 9 == 0 ? 1 : 0;
        }
        rows->SetPrefabs(&rowPrefabs);
        rows->SetDatas(std::move(data));
        rows->SetItemTypes(std::move(types));
        // Set last, when the adapter already has its prefabs, data and types.
        view->SetAdapter(rows);
    }
    if (RecyclerView* view = grid.Get())
    {
        auto cells = std::make_shared<DemoRowAdapter>(fruitSprites);
        std::vector<int> data(CELL_COUNT);
        for (int i = 0; i < CELL_COUNT; ++i)
            data[static_cast<std::size_t>(i)] = i;
        cells->SetPrefabs(&cellPrefabs);
        cells->SetDatas(std::move(data));
        view->SetAdapter(cells);
    }
    const Handle<DemoListsLayer> self(this);
    for (auto& handle : emojiTexts)
        if (EmojiText* text = handle.Get())
            text->onTagClick = [self](const EmojiTagData& tag)
            {
                DemoListsLayer* layer = self.Get();
                if (!layer)
                    return;
                if (tag.Type == TagType::hyperlink)
                {
                    // Keeps what lies between the first '>' and the last eight characters. With
                    // `start` at 20 and a size of 33, that is 33 - 20 - 8 = 5 characters, as in
                    // "Rules". The text must hold at least eight characters after that '>'.
                    const std::size_t start = tag.PopulateText.find('>') + 1;
                    layer->lastTagClick =
                        "link " + tag.PopulateText.substr(start, tag.PopulateText.size() - start - 8);
                }
                else
                    layer->lastTagClick = "button " + std::to_string(tag.Id);
                if (auto* main = dynamic_cast<DemoMain*>(layer->layerManager()))
                    main->ShowDialog("You tapped the " + layer->lastTagClick + ".");
            };
}

void DemoListsLayer::OnClick(SceneObject& go)
{
    // Both actions rely on `ROW_COUNT` being above their row numbers. Places 3 to 8 lie between
    // the titles at 0 and 9, so in the list's first order the move shifts plain rows only.
    RecyclerView* view = list.Get();
    if (go.Name() == "Back")
        PopLayer();
    else if (go.Name() == "Jump" && view)
        view->ScrollToItem(5000, true);
    else if (go.Name() == "Move" && view)
        view->MoveItem(3, 8, 0.1f, 1.0f, 0.6f, 1.2f);
}

} // namespace framework_demo
