/** @file
 * `InstallRuntime`: the one place that assembles a running engine. The app, the test worlds,
 * the benchmarks and the lab all call it, so a test world is the game's world: the same
 * services, in the same order, with the same per-frame drivers.
 *
 * Installed, in order: the display (a window, or an offscreen target when headless) or, when
 * nothing is drawn, just the screen's size; the input service; the audio system (no device when
 * headless); the 2D physics world; the UI event system (and its canvas system); the platform
 * stand-ins' per-frame hooks; the per-frame web-request pump (Poll phase); the end-of-frame
 * commit of stored settings; and a save of stored settings when the app pauses or quits.
 *
 * The platform stand-ins themselves are process-wide and chosen before (`Platform::
 * InstallDesktop`, or a test's own `Platform::SetHost` ...); a test may swap a back-end, not
 * skip a service.
 */
#pragma once

namespace engine
{

class AudioSystem;
class Display;
class Engine;
class EventSystem;
class Input;
class PhysicsWorld;

struct RuntimeSettings
{
    /// Draw frames (into a window, or offscreen when headless). Without drawing the screen
    /// keeps `width` × `height` for the code that adapts to it, and no window events are read.
    bool draw = true;
    /// No window and no audio device.
    bool headless = true;
    /// Render size in pixels.
    int width = 1080;
    int height = 1920;
    /// Keep a CPU copy of the last presented frame (screenshots of exactly that frame).
    bool keepLastFrame = false;
    /// Draw at the screen's own pixels (see `RenderSettings::highDpi`).
    bool highDpi = false;
};

/// The services `InstallRuntime` installed (owned by the engine).
struct Runtime
{
    Display* display = nullptr; ///< none when nothing is drawn
    Input* input = nullptr;
    AudioSystem* audio = nullptr;
    PhysicsWorld* physics = nullptr;
    EventSystem* events = nullptr;
};

/// Installs every service of a running engine into `engine` (see the file comment). Call it
/// once, on a fresh engine, after stored settings are open.
Runtime InstallRuntime(Engine& engine, const RuntimeSettings& settings);

} // namespace engine
