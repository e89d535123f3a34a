#include "engine/runtime/runtime.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/gui/event_system.h"
#include "engine/input/input.h"
#include "engine/net/web_request.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/store/prefs.h"

namespace engine
{

Runtime InstallRuntime(Engine& engine, const RuntimeSettings& settings)
{
    Runtime runtime;
    if (settings.draw)
    {
        RenderSettings render;
        render.headless = settings.headless;
        render.width = settings.width;
        render.height = settings.height;
        render.keepLastFrame = settings.keepLastFrame;
        render.highDpi = settings.highDpi;
        runtime.display = &Display::Install(engine, render);
    }
    else
    {
        Screen::SetSize(settings.width, settings.height);
    }
    runtime.input = &Input::Install(engine, settings.draw);
    AudioSettings audio;
    audio.headless = settings.headless || !settings.draw;
    runtime.audio = &AudioSystem::Install(engine, audio);
    runtime.physics = &PhysicsWorld::Install(engine);
    runtime.events = &EventSystem::Install(engine);
    // A full-screen ad covers the game: its presses (the close button over a HUD button
    // too) are the ad's alone.
    runtime.events->SetPointerBlocker(
        [] { return Platform::IsShowingFullScreenAd() || Platform::TookPressThisFrame(); });
    Platform::AttachTo(engine);

    engine.AddSystem(FramePhase::Poll, "web", [](float) { WebRequest::PollAll(); });
    // Last of the frame: whatever the frame wrote is in SQLite before the next one starts.
    engine.AddSystem(
        FramePhase::EndOfFrame, "prefs", [](float) { Prefs::CommitFrame(); }, 1000);
    engine.AddLifecycleListener(
        [](LifecycleEvent event)
        {
            if (event == LifecycleEvent::Paused || event == LifecycleEvent::Quitting)
                Prefs::Save();
        });
    return runtime;
}

} // namespace engine
