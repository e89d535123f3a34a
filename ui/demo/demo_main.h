/** @file
 * The framework demo scene "FrameworkDemo" (`kelvaro --scene demo`): a layer stack on the
 * root object "Main" with a home layer, a second layer and a message dialog with a mask, their
 * key-frame animations, the back key (Escape) popping them, a banner from the simulated ad
 * network that lifts the current layer's bottom edge, a progress bar, a panel adapted to the
 * screen's aspect, and a layer of lists (a 10,000-row recycler list, a grid, emoji texts).
 *
 * `DemoMain` is the scene's controller: the framework's game-scene controller (the stack, the
 * entrance layer, the back key, the banner's height in the container's units, pause and
 * resume) plus the banner of the simulated ad network.
 */
#pragma once

#include "engine/core/handle.h"
#include "ui/dialog.h"
#include "ui/game_main_base.h"

#include <memory>
#include <string>
#include <vector>

namespace ui
{
class MaskProgressBar;
class RecyclerView;
class EmojiText;
} // namespace ui

namespace engine
{
class Sprite;
class Text;
} // namespace engine

namespace framework_demo
{

/// The scene's name, and its layers.
inline constexpr const char* SCENE = "FrameworkDemo";
inline constexpr const char* HOME = "Home";
inline constexpr const char* SECOND = "Second";
inline constexpr const char* LISTS = "Lists";
inline constexpr const char* DIALOG_TEMPLATE = "UIRes/Dialogs/DemoDialog";
/// The banner's ad unit on the simulated network.
inline constexpr const char* BANNER_UNIT = "demo_banner";

/// Registers the scene builder (once per engine is enough; again is harmless).
void RegisterFrameworkDemoScene();

class DemoMain : public ui::GameMainBase
{
public:
    /// Asks the ad network for the banner, or hides it.
    void SetBannerWanted(bool wanted);
    bool BannerWanted() const { return _bannerWanted; }
    /// Shows the demo's message dialog.
    ui::Dialog* ShowDialog(const std::string& message);
    void AddHomeProgress(int delta);

protected:
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    int _adListener = 0;
    bool _bannerWanted = true;
    bool _bannerCreated = false;
    bool _bannerLoaded = false;
    engine::Handle<ui::LayerMain> _loggedLayer;
};

/// The home layer: buttons that open the second layer, the dialog and the banner, and the
/// progress bar with its +/− buttons.
class DemoHomeLayer : public ui::LayerMain
{
public:
    void OnClick(engine::SceneObject& go) override;
    void AddProgress(int delta);
    void RemapReferences(engine::ReferenceMap& map) override;

    engine::Handle<ui::MaskProgressBar> progressBar;
    engine::Handle<engine::Text> progressText;

protected:
    void Awake() override;
};

/// The second layer: a grid of fruits, back and dialog buttons; the back key pops it.
class DemoSecondLayer : public ui::LayerMain
{
public:
    void OnClick(engine::SceneObject& go) override;

protected:
    void Awake() override;
};

/// The lists layer: a recycler list of 10,000 rows of two view types (a row every nine is a
/// section title), a sideways grid of fruit icons, rows of emoji text with inline pictures, a
/// face, a link and a picture button, and buttons that scroll smoothly to row 5000 (centred)
/// and animate moving row 3 to place 8.
class DemoListsLayer : public ui::LayerMain
{
public:
    static constexpr int ROW_COUNT = 10000;
    static constexpr int CELL_COUNT = 44;

    void OnClick(engine::SceneObject& go) override;
    void RemapReferences(engine::ReferenceMap& map) override;

    engine::Handle<ui::RecyclerView> list;
    engine::Handle<ui::RecyclerView> grid;
    std::vector<engine::Handle<engine::SceneObject>> rowPrefabs; ///< row, section
    std::vector<engine::Handle<engine::SceneObject>> cellPrefabs;
    std::vector<engine::Handle<ui::EmojiText>> emojiTexts;
    /// Fruit pictures the rows and cells show, by level.
    std::vector<std::shared_ptr<engine::Sprite>> fruitSprites;
    /// What the last tap on an emoji text's link or button was ("link Rules", "button 1").
    std::string lastTagClick;

protected:
    void Awake() override;
    void Start() override;
};

/// The message dialog: the screen dimmed around its panel; the back key dismisses it.
class DemoDialog : public ui::GeneralDialog
{
public:
    void OnBackPressed() override { Dismiss(); }

protected:
    void Awake() override;
};

} // namespace framework_demo
