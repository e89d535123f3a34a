/*
 * Runs a scene's life on top of the layer stack. Awake prepares the layers and the sound state, so
 * that Start can lay out a test banner, begin the music and push the entrance layer. From then on
 * Update offers the back key to the current layer, the banner calls feed a converted height to the
 * layer base, and a pause leaves its time in `mPauseTime` for the next resume to measure from.
 * OnDestroy clears the shared managers first and runs the base class's teardown last.
 */
#include "ui/game_main_base.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "foundation/event_dispatcher.h"
#include "foundation/log.h"
#include "foundation/name_defs.h"
#include "foundation/resource_manager.h"
#include "host/app_utils.h"
#include "net/async_task_scheduler.h"
#include "net/date_time_manager.h"
#include "ui/audio_manager.h"

#include <cmath>
#include <string>

using namespace foundation;
using namespace net;

namespace ui
{

using namespace engine;

GameMainBase::GameMainBase()
{
    // Start passes this same name to `Invoke`, so the two strings must change together.
    RegisterMethod("HideSplashImage", &GameMainBase::HideSplashImage);
}

GameMainBase* GameMainBase::InstanceIfAny()
{
    // The cast gives null both when no instance exists and when the instance is another kind of
    // `LayerManager`.
    return dynamic_cast<GameMainBase*>(LayerManager::InstanceIfAny());
}

void GameMainBase::Awake()
{
    LayerManager::Awake();
    Time::SetTargetFrameRate(60);
    const auto& roots = Resources::Roots();
    Log::I(TypeName(), ".Awake()\n", "dataPath=", roots.empty() ? std::string() : roots.front().string(),
           "\n", "streamingAssetsPath=", AppPaths::StreamingAssetsPath().string(), "\n",
           "persistentDataPath=", AppPaths::PersistentDataPath().string(), "\n",
           "temporaryCachePath=", AppPaths::TemporaryCachePath().string(), "\n", "productName=Kelvaro\n",
           "runtimePlatform=Linux\n", "qualityLevel=0\n");
    // Asked now so that the network time is fetched early; the answer is not needed yet.
    (void)DateTimeManager::Instance().GetUtcSeconds();
    InitLayers();
    AsyncTaskScheduler::NotifyApplicationIsLaunching();
    // With nothing stored the default 0 means not muted; any other number than 0 mutes.
    AudioManager::Instance().SetBackgroundMusicMute(Prefs::GetInt(KeyDef::BGM_MUTE, 0) != 0);
    AudioManager::Instance().SetSoundMute(Prefs::GetInt(KeyDef::SOUND_MUTE, 0) != 0);
    PreloadResources();
}

void GameMainBase::Start()
{
    if (AppUtils::HasHost())
    {
        AppUtils::ReadyToHideSplashScreen(mHideSplashDelay);
        Invoke("HideSplashImage", mHideSplashDelay);
    }
    if (m_TestBannerLayout)
    {
        // The test height takes the same pixel conversion as a real banner, and is set before the
        // entrance layer is pushed below.
        OnBannerShow(DEFAULT_BANNER_HEIGHT);
        if (Canvas* c = canvas())
            if (SceneObject* banner = c->GetObject().Find("banner_ad_for_test"))
                banner->SetActive(true);
    }
    if (m_BGM)
        AudioManager::Instance().PlayBackgroundMusic(m_BGM, true);
    if (LayerMain* entrance = m_EntranceLayer.Get())
        PushLayer(entrance->GetObject().Name(), false);
}

void GameMainBase::HideSplashImage()
{
    AppUtils::HideSplashScreen();
}

void GameMainBase::Update(float /*dt*/)
{
    const Input* input = Input::Instance();
    LayerMain* current = GetCurrentLayer();
    // Input and the current layer may both be null, so they are tested before the layer's own
    // conditions. The key acts on release, not on press.
    if (input && input->BackReleased() && current && current->canEscape && CanClick(*current))
        current->OnBackPressed();
}

void GameMainBase::OnBannerShow(int heightInScreenPixel)
{
    Transform* parent = container();
    Canvas* c = canvas();
    RectTransform* rect = parent ? GetRectTransform(parent->GetObject()) : nullptr;
    if (!rect || !c)
    {
        Log::W("GameMainBase.OnBannerShow: no canvas or container; the banner is ignored");
        return;
    }
    // Two screen points are converted and subtracted, so the rectangle's origin cancels out and
    // only the scale remains.
    Vec2 bottom{}, top{};
    const Camera* camera = c->EventCamera();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {0, 0}, camera, bottom);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *rect, {0, static_cast<float>(heightInScreenPixel)}, camera, top);
    // If screen heights 0 and 156 land at local y -640 and -536, the banner is 104 units high. The
    // cast drops any fraction.
    SetBannerHeightInLocal(static_cast<int>(std::fabs(top.y - bottom.y)));
}

void GameMainBase::OnBannerHide()
{
    SetBannerHeightInLocal(0);
}

void GameMainBase::OnApplicationPause(bool paused)
{
    const float now = static_cast<float>(Time::RealTime());
    if (paused)
    {
        mPauseTime = now;
        OnAppPause();
        EventDispatcher<>::Trigger(EventDef::APP_PAUSE);
        return;
    }
    mResumeTime = now;
    // A pause at 12.5 s and a resume at 20 s give 7.5. A resume with no pause recorded before it
    // gives 0.
    const float duration = mPauseTime > 0.0f && now > mPauseTime ? now - mPauseTime : 0.0f;
    OnAppResume(duration);
    EventDispatcher<float>::Trigger(EventDef::APP_RESUME, duration);
}

void GameMainBase::OnDestroy()
{
    AsyncTaskScheduler::NotifyApplicationIsQuitting();
    AudioManager::Clear();
    ResourceManager::Clear();
    EventDispatcher<>::Clear();
    LayerManager::OnDestroy();
}

void GameMainBase::RemapReferences(ReferenceMap& map)
{
    LayerManager::RemapReferences(map);
    map.Remap(m_EntranceLayer);
}

} // namespace ui
