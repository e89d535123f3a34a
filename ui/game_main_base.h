/** @file
 * `GameMainBase`: the framework's scene controller for scenes built on the layer stack. At
 * its creation step it logs the app's paths, asks for the network time early, prepares the
 * layers, tells the task scheduler the app is launching and applies the stored music and
 * sound mutes; at its start step it hides the host's splash screen after a short delay, plays
 * the background music and pushes the entrance layer. Each frame it hands the back key
 * (Escape on the desktop) to the current layer; it converts a banner's height from screen
 * pixels into the container's units, and fans pause and resume out to the layers and the
 * event dispatcher ("app_pause", "app_resume" with the pause's length in seconds).
 */
#pragma once

#include "engine/core/handle.h"
#include "ui/layer_manager.h"

#include <memory>

namespace engine
{
class AudioClip;
}

namespace ui
{

class GameMainBase : public LayerManager
{
public:
    /// Screen pixels of the banner that `m_TestBannerLayout` lays the screens out for.
    static constexpr int DEFAULT_BANNER_HEIGHT = 156;

    /// The stack's instance if it is a `GameMainBase`, else none.
    static GameMainBase* InstanceIfAny();

    void OnBannerShow(int heightInScreenPixel);
    void OnBannerHide();
    /// Tells the host to hide its splash screen.
    void HideSplashImage();
    virtual void PreloadResources() {}

    /// The layer pushed first (without animation).
    engine::Handle<LayerMain> m_EntranceLayer;
    std::shared_ptr<engine::AudioClip> m_BGM;
    /// Lay the screens out as if a banner showed (and show the canvas's "banner_ad_for_test").
    bool m_TestBannerLayout = false;
    /// Seconds before the host's splash screen goes.
    float mHideSplashDelay = 0.25f;
    /// Real seconds since start-up at the last resume and the last pause (0 before the first).
    float mResumeTime = 0.0f;
    float mPauseTime = 0.0f;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    GameMainBase();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
};

} // namespace ui
