/** @file
 * The framework demo scene "FrameworkDemo" (`kelvaro --scene demo`): a layer stack on the
 * root object "Main" with a home layer, a second layer and a message dialog with a mask, their
 * key-frame animations, the back key (Escape) popping them, a banner from the simulated ad
 * network that lifts the current layer's bottom edge, a progress bar, and a panel adapted to
 * the screen's aspect.
 *
 * `DemoMain` is the scene's controller: the framework's game-scene controller (the stack, the
 * entrance layer, the back key, the banner's height in the container's units, pause and
 * resume) plus the banner of the simulated ad network.
 */
#pragma once

#include "engine/core/handle.h"
#include "ui/dialog.h"
#include "ui/game_main_base.h"

#include <string>

class MaskProgressBar;
namespace engine
{
class Text;
}

namespace framework_demo
{

/// The scene's name, and its layers.
inline constexpr const char* SCENE = "FrameworkDemo";
inline constexpr const char* HOME = "Home";
inline constexpr const char* SECOND = "Second";
inline constexpr const char* DIALOG_TEMPLATE = "UIRes/Dialogs/DemoDialog";
/// The banner's ad unit on the simulated network.
inline constexpr const char* BANNER_UNIT = "demo_banner";

/// Registers the scene builder (once per engine is enough; again is harmless).
void RegisterFrameworkDemoScene();

class DemoMain : public GameMainBase
{
public:
    /// Asks the ad network for the banner, or hides it.
    void SetBannerWanted(bool wanted);
    bool BannerWanted() const { return _bannerWanted; }
    /// Shows the demo's message dialog.
    Dialog* ShowDialog(const std::string& message);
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
    engine::Handle<LayerMain> _loggedLayer;
};

/// The home layer: buttons that open the second layer, the dialog and the banner, and the
/// progress bar with its +/− buttons.
class DemoHomeLayer : public LayerMain
{
public:
    void OnClick(engine::SceneObject& go) override;
    void AddProgress(int delta);
    void RemapReferences(engine::ReferenceMap& map) override;

    engine::Handle<MaskProgressBar> progressBar;
    engine::Handle<engine::Text> progressText;

protected:
    void Awake() override;
};

/// The second layer: a grid of fruits, back and dialog buttons; the back key pops it.
class DemoSecondLayer : public LayerMain
{
public:
    void OnClick(engine::SceneObject& go) override;

protected:
    void Awake() override;
};

/// The message dialog: the screen dimmed around its panel; the back key dismisses it.
class DemoDialog : public GeneralDialog
{
public:
    void OnBackPressed() override { Dismiss(); }

protected:
    void Awake() override;
};

} // namespace framework_demo
