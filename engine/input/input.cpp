/*
 * Turns SDL events and queued injections into per-frame pointer and key state. BeginFrame, run as
 * a Poll system, resets the one-frame flags, applies the queue and then drains SDL through
 * ProcessEvent. Both sources meet in ApplySample and ApplyKey, which detect presses and releases
 * by comparing the new state with the stored one. A touch from SDL lives in two lists, the
 * pointers and the finger-to-id map, and its id becomes free when both have dropped it.
 */
#include "engine/input/input.h"

#include "engine/core/debug_log.h"
#include "engine/sched/time.h"

#include <SDL.h>
#include <algorithm>
#include <stdexcept>

namespace engine
{

Input& Input::Install(Engine& engine, bool readSdlEvents)
{
    if (engine.GetService<Input>())
        throw std::logic_error("the engine has an input service already");
    return engine.AddService<Input>(engine, readSdlEvents);
}

Input* Input::Instance()
{
    Engine* engine = Engine::Instance();
    return engine ? engine->GetService<Input>() : nullptr;
}

Input::Input(Engine& engine, bool readSdlEvents) : _engine(engine), _readSdl(readSdlEvents)
{
    // A failed start leaves the service working on injections alone. Clearing the flag also keeps
    // the destructor from quitting a subsystem that never started.
    if (_readSdl && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    {
        DebugLog::LogWarning(std::string("input: cannot start SDL events: ") + SDL_GetError());
        _readSdl = false;
    }
    // The replay system registers at -950, ahead of this -900, so what it queues is applied in the
    // same frame.
    _systemId = engine.AddSystem(
        FramePhase::Poll, "input", [this](float) { BeginFrame(); }, -900);
}

Input::~Input()
{
    // The system's callback holds this object's address, so it must be gone before the members
    // are.
    _engine.RemoveSystem(_systemId);
    if (_readSdl)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

const Pointer* Input::GetPointer(int id) const
{
    // The result points into the vector, so it is good only until a pointer is added or removed.
    for (const Pointer& p : _pointers)
        if (p.id == id)
            return &p;
    return nullptr;
}

int Input::PressedCount() const
{
    return static_cast<int>(
        std::count_if(_pointers.begin(), _pointers.end(), [](const Pointer& p) { return p.isDown; }));
}

void Input::SetFallbackSize(int width, int height)
{
    // Each side falls back on its own: 0 by 720 gives 1080 by 720.
    _fallbackWidth = width > 0 ? width : 1080;
    _fallbackHeight = height > 0 ? height : 1920;
}

void Input::InjectPointer(int id, Vec2 position, bool down)
{
    Injection injection;
    // The frame number 0 is a placeholder; ApplySample stamps the real one when the sample is
    // applied.
    injection.sample = {0, id, position, down};
    _queue.push_back(injection);
}

void Input::InjectKey(Key key, bool down)
{
    Injection injection;
    injection.isKey = true;
    injection.key = key;
    injection.sample.down = down;
    _queue.push_back(injection);
}

void Input::BeginFrame()
{
    // Touches released last frame are gone; their SDL fingers may now take the id again.
    for (const Pointer& p : _pointers)
        if (p.releasedThisFrame && !p.IsMouse())
            std::erase_if(_fingers, [&p](const auto& f) { return f.second == p.id; });
    // The finger entries had to go first, because the ids to free are read from the pointers
    // deleted here. The mouse stays, since it can hover after a release.
    std::erase_if(_pointers, [](const Pointer& p) { return p.releasedThisFrame && !p.IsMouse(); });
    for (Pointer& p : _pointers)
    {
        p.pressedThisFrame = false;
        p.releasedThisFrame = false;
        p.delta = {};
    }
    for (KeyState& k : _keys)
        k.down = k.up = false;

    // The queue is emptied before the loop, so anything a sample listener injects while it runs
    // waits for the next frame instead of growing the list being walked.
    const auto queue = std::move(_queue);
    _queue.clear();
    for (const Injection& injection : queue)
    {
        if (injection.isKey)
            ApplyKey(injection.key, injection.sample.down);
        else
            ApplySample(injection.sample);
    }

    if (_readSdl)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            ProcessEvent(event);
            // Walking a copy lets a listener add or remove listeners from inside its call. The
            // change counts from the next event; one removed midway still sees this event.
            const auto listeners = _eventListeners;
            for (const auto& [id, fn] : listeners)
                fn(event);
        }
    }
}

Pointer& Input::PointerFor(int id)
{
    for (Pointer& p : _pointers)
        if (p.id == id)
            return p;
    // Inserting before the first larger id keeps the list sorted: with -1, 0 and 2 present, id 1
    // lands before 2. The returned reference lasts until the list next changes.
    Pointer p;
    p.id = id;
    // Mouse first, then touches by id.
    auto at = std::find_if(_pointers.begin(), _pointers.end(), [id](const Pointer& q) { return q.id > id; });
    return *_pointers.insert(at, p);
}

void Input::ApplySample(PointerSample sample)
{
    sample.frame = Time::FrameCount();
    const bool existed = GetPointer(sample.id) != nullptr;
    Pointer& p = PointerFor(sample.id);
    // Moves within a frame add up: x going from 10 to 14 and then 20 gives a delta of 10. A new
    // pointer has no earlier position, so its delta stays zero.
    if (existed)
        p.delta += sample.position - p.position;
    else
        p.pressPosition = sample.position;
    p.position = sample.position;
    // The flags are set on a change of state only, so repeated down samples just move the pointer.
    // A later release in the same frame leaves the press flag standing.
    if (sample.down && !p.isDown)
    {
        p.isDown = true;
        p.pressedThisFrame = true;
        p.pressPosition = sample.position;
    }
    else if (!sample.down && p.isDown)
    {
        p.isDown = false;
        p.releasedThisFrame = true;
    }
    else if (!sample.down && !p.IsMouse() && !p.releasedThisFrame)
    {
        // A touch that is not down does not exist: an "up" for an unknown touch is dropped.
        std::erase_if(_pointers, [&sample](const Pointer& q) { return q.id == sample.id; });
    }
    // The erase above may have left `p` dangling, so nothing from here on may use it. Listeners
    // hear of the sample even when its pointer was dropped, and a copied list lets them
    // unsubscribe during the call.
    const auto listeners = _sampleListeners;
    for (const auto& [id, fn] : listeners)
        fn(sample);
}

void Input::ApplyKey(Key key, bool down)
{
    // Count is the size of the key array, so using it as an index would run past the end.
    if (key == Key::Unknown || key == Key::Count)
        return;
    // As with pointers, a press and release in one frame leave both flags set and the key not
    // held.
    KeyState& k = _keys[Index(key)];
    if (down && !k.held)
        k.down = true;
    if (!down && k.held)
        k.up = true;
    k.held = down;
}

void Input::MouseLeft()
{
    // A pressed mouse is kept so that a drag may leave the window, and one released this frame is
    // kept so that its release can still be seen.
    std::erase_if(_pointers,
                  [](const Pointer& p) { return p.IsMouse() && !p.isDown && !p.releasedThisFrame; });
}

int Input::TouchIdFor(std::int64_t finger, bool create)
{
    for (const auto& [f, id] : _fingers)
        if (f == finger)
            return id;
    // The value -2 can't be mistaken for the mouse's -1. The caller ignores negative ids, so
    // motion or release of a finger whose press was not seen has no effect.
    if (!create)
        return -2;
    // The lowest id not taken by a present touch.
    int id = 0;
    // Both lists are checked because an injected touch has a pointer but no finger entry. With 0
    // and 1 in use, the next touch gets 2; once 0 has been dropped, it gets 0.
    while (GetPointer(id) ||
           std::any_of(_fingers.begin(), _fingers.end(), [id](const auto& f) { return f.second == id; }))
        ++id;
    _fingers.emplace_back(finger, id);
    return id;
}

Vec2 Input::WindowToRender(std::uint32_t windowId, float x, float y, bool normalized) const
{
    // With a renderer's logical size, SDL has already mapped mouse coordinates into it and
    // normalised finger coordinates to it; only the y axis is left to turn over.
    float width = static_cast<float>(_fallbackWidth);
    float height = static_cast<float>(_fallbackHeight);
    if (SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr)
    {
        int w = 0, h = 0;
        SDL_Renderer* renderer = SDL_GetRenderer(window);
        // The sizes are tried in order: logical size, renderer output, window. SDL reports a
        // logical size of 0 by 0 when none is set, which leads on to the next one. If none is
        // usable, the fallback size stands.
        if (renderer)
            SDL_RenderGetLogicalSize(renderer, &w, &h);
        if ((w <= 0 || h <= 0) && renderer)
            SDL_GetRendererOutputSize(renderer, &w, &h);
        if (w <= 0 || h <= 0)
            SDL_GetWindowSize(window, &w, &h);
        if (w > 0 && h > 0)
            width = static_cast<float>(w), height = static_cast<float>(h);
    }
    // With a height of 1920, a finger at y 0.25 maps to 1440, while a mouse at row 0 maps to
    // 1919.5 below.
    if (normalized)
        return {x * width, height - y * height};
    // Whole pixels: the centre of the pixel.
    return {x + 0.5f, height - (y + 0.5f)};
}

void Input::ProcessEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        _engine.RequestQuit();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        _engine.SetPaused(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        _engine.SetPaused(false);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            _engine.RequestQuit();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            _engine.SetFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            _engine.SetFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            _engine.SetPaused(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            _engine.SetPaused(false);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            MouseLeft();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) // touches come as finger events
            ApplySample({0, Pointer::MOUSE_ID,
                         WindowToRender(event.motion.windowID, static_cast<float>(event.motion.x),
                                        static_cast<float>(event.motion.y), false),
                         (event.motion.state & SDL_BUTTON_LMASK) != 0});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            ApplySample({0, Pointer::MOUSE_ID,
                         WindowToRender(event.button.windowID, static_cast<float>(event.button.x),
                                        static_cast<float>(event.button.y), false),
                         event.type == SDL_MOUSEBUTTONDOWN});
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) // made up by SDL from the mouse
            break;
        const bool down = event.type != SDL_FINGERUP;
        // Only a finger-down may claim a new id; motion and release must find an existing one.
        const int id = TouchIdFor(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
        if (id < 0)
            break;
        ApplySample(
            {0, id, WindowToRender(event.tfinger.windowID, event.tfinger.x, event.tfinger.y, true), down});
        break;
    }
    case SDL_KEYDOWN:
        if (!event.key.repeat)
            ApplyKey(FromSdlKey(event.key.keysym.sym), true);
        break;
    case SDL_KEYUP:
        ApplyKey(FromSdlKey(event.key.keysym.sym), false);
        break;
    default:
        break;
    }
}

int Input::AddSampleListener(SampleFn fn)
{
    // Both kinds of listener draw from one counter, so an id is unique across the two lists and
    // must go back to the matching remove method.
    const int id = _nextListenerId++;
    _sampleListeners.emplace_back(id, std::move(fn));
    return id;
}

void Input::RemoveSampleListener(int id)
{
    std::erase_if(_sampleListeners, [id](const auto& l) { return l.first == id; });
}

int Input::AddEventListener(EventFn fn)
{
    const int id = _nextListenerId++;
    _eventListeners.emplace_back(id, std::move(fn));
    return id;
}

void Input::RemoveEventListener(int id)
{
    std::erase_if(_eventListeners, [id](const auto& l) { return l.first == id; });
}

Key Input::FromSdlKey(std::int32_t keycode)
{
    // This relies on letters being consecutive both in SDL's key codes and in `Key`: SDLK_c is 2
    // past SDLK_a and gives Key::C. Reordering the enum would break it, and likewise the digits
    // and F-keys below.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (keycode - SDLK_0));
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
    switch (keycode)
    {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    default:
        return Key::Unknown;
    }
}

} // namespace engine
