/** @file
 * `Input`: pointers (mouse and touch alike), keys, and the window's events, fed by SDL.
 *
 * The input service owns SDL's event pump: once per frame, at the start of the Poll phase, it
 * clears last frame's "this frame" flags, applies queued injections, reads every pending SDL
 * event and updates its state. Window events go to the engine: closing the window (or SDL's
 * quit) asks the engine to quit, focus changes call `Engine::SetFocus`, minimising pauses and
 * restoring resumes (so do Android's background and foreground events).
 *
 * Pointers: the left mouse button is pointer -1, touches are pointers 0, 1, ... in order of
 * contact (an id is reused once its touch has ended). Positions are pixels of the render
 * target with the origin at the BOTTOM-left, y up, whatever the window's size (the window's
 * letterboxing is undone). A touch pointer exists from its press to the frame of its release;
 * the mouse pointer exists while the mouse is over the window, pressed or not (it hovers).
 * A press and a release in the same frame give one frame with both flags set and `isDown`
 * false, so no tap is lost.
 *
 * Injection (tests, replays of recorded input): `InjectPointer(id, position, down)` queues a
 * pointer sample applied at the start of the next frame, exactly as if it had come from SDL.
 * Every sample applied (from SDL or injected) is announced to the sample listeners, which is
 * how `InputRecorder` writes it down.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

union SDL_Event;

namespace engine
{

enum class Key
{
    Unknown,
    Escape, ///< also the phone's back key
    Return,
    Space,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count,
};

struct Pointer
{
    static constexpr int MOUSE_ID = -1;

    int id = MOUSE_ID;
    /// Render-target pixels, bottom-left origin.
    Vec2 position;
    /// Movement this frame, pixels.
    Vec2 delta;
    /// Where the current (or last) press began.
    Vec2 pressPosition;
    /// Held at the end of this frame.
    bool isDown = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;

    bool IsMouse() const { return id == MOUSE_ID; }
};

/// One pointer change as applied: the unit of recording and replay.
struct PointerSample
{
    std::int64_t frame = 0; ///< Time::FrameCount() of the frame it was applied in
    int id = Pointer::MOUSE_ID;
    Vec2 position;
    bool down = false;
    /// A replayed key change instead of a pointer sample (`InputPlayer` only; not recorded).
    Key key = Key::Unknown;
};

class Input : public EngineService
{
public:
    using SampleFn = std::function<void(const PointerSample&)>;
    using EventFn = std::function<void(const SDL_Event&)>;

    /// Creates the input service of `engine` and registers its pump (Poll phase, first but
    /// for replays). With `readSdlEvents` false (headless runs) SDL is not asked for events;
    /// injections still work.
    static Input& Install(Engine& engine, bool readSdlEvents = true);
    /// The running engine's input service, or nullptr.
    static Input* Instance();

    Input(Engine& engine, bool readSdlEvents);
    ~Input() override;

    /// Pointers present this frame (see the file comment), mouse first, then touches by id.
    const std::vector<Pointer>& Pointers() const { return _pointers; }
    /// The pointer with `id`, or nullptr.
    const Pointer* GetPointer(int id) const;
    /// Pointers down at the end of this frame.
    int PressedCount() const;

    /// The key is held.
    bool GetKey(Key key) const { return _keys[Index(key)].held; }
    /// The key went down this frame.
    bool GetKeyDown(Key key) const { return _keys[Index(key)].down; }
    /// The key was released this frame.
    bool GetKeyUp(Key key) const { return _keys[Index(key)].up; }
    /// The back key (Escape, or the phone's back key) was released this frame.
    bool BackReleased() const { return GetKeyUp(Key::Escape); }

    /// Queues a pointer sample for the start of the next frame (render pixels, bottom-left).
    void InjectPointer(int id, Vec2 position, bool down);
    /// Queues a key change for the start of the next frame.
    void InjectKey(Key key, bool down);
    /// Applies one SDL event now (the pump calls this; tests may feed made-up events).
    void ProcessEvent(const SDL_Event& event);
    /// Starts a frame: clears the "this frame" flags and drops released touches, then applies
    /// the queued injections and, when enabled, SDL's pending events (the Poll system).
    void BeginFrame();

    int AddSampleListener(SampleFn fn);
    void RemoveSampleListener(int id);
    /// Sees every SDL event the pump reads, after the input service has (an ad overlay's clicks).
    int AddEventListener(EventFn fn);
    void RemoveEventListener(int id);

    /// Render size for SDL coordinates of events without a window and renderer to convert
    /// them (made-up events in tests); default 1080 × 1920.
    void SetFallbackSize(int width, int height);

    /// Maps a key code of SDL to ours (Key::Unknown for keys we do not name).
    static Key FromSdlKey(std::int32_t keycode);

private:
    struct KeyState
    {
        bool held = false;
        bool down = false;
        bool up = false;
    };
    struct Injection
    {
        bool isKey = false;
        Key key = Key::Unknown;
        PointerSample sample;
    };

    static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }
    void ApplySample(PointerSample sample);
    void ApplyKey(Key key, bool down);
    void MouseLeft();
    Pointer& PointerFor(int id);
    int TouchIdFor(std::int64_t finger, bool create);
    /// SDL window coordinates (top-left, window pixels) to render pixels (bottom-left).
    Vec2 WindowToRender(std::uint32_t windowId, float x, float y, bool normalized) const;

    Engine& _engine;
    bool _readSdl;
    std::vector<Pointer> _pointers;
    std::array<KeyState, static_cast<std::size_t>(Key::Count)> _keys{};
    std::vector<Injection> _queue;
    std::vector<std::pair<std::int64_t, int>> _fingers; ///< SDL finger id → our touch id
    std::vector<std::pair<int, SampleFn>> _sampleListeners;
    std::vector<std::pair<int, EventFn>> _eventListeners;
    int _nextListenerId = 1;
    int _fallbackWidth = 1080;
    int _fallbackHeight = 1920;
    int _systemId = 0;
};

} // namespace engine
