/*
 * Opens the picture the game is drawn into, draws a frame per Render step and reads frames back as
 * pixels or PNG. When `_target` is set, drawing goes into that picture in memory, and
 * `_presentTexture` carries it to the window if there is one; otherwise the SDL renderer is drawn
 * to directly. RenderFrame and CaptureFrame share DrawScene, so a read-back contains the same
 * cameras and overlays as a shown frame. The target or renderer has to exist before the context,
 * which is built on it, and the context goes first on teardown.
 */
#include "engine/render/display.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sorting_layers.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace engine
{
namespace
{
/// The PNG bytes of `surface`, encoded in memory so that the file write can be checked whole
/// (the image library does not report every failed write of its own file).
std::optional<std::string> EncodePng(SDL_Surface* surface)
{
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        return std::nullopt;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream only points at `bytes`, so it must be closed before this function returns; the 1
    // passed to IMG_SavePNG_RW makes the library do that.
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops* self) -> Sint64
    { return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size()); };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64
    {
        // Append only: the encoder may ask where it is, never move.
        const auto size = static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
        return offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END) ? size : -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t
    {
        static_cast<std::string*>(self->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        // SDL counts whole items here, not bytes: a result below `count` would read as a failed
        // write.
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int
    {
        SDL_FreeRW(self);
        return 0;
    };
    if (IMG_SavePNG_RW(surface, rw, 1) != 0)
        return std::nullopt;
    return bytes;
}

// Starts at 1 because Release uses serial 0 for "no live renderer".
std::uint64_t g_nextSerial = 1;

/// A copy of `surface` in RGBA byte order with rows from the bottom.
FramePixels ToPixels(SDL_Surface* surface)
{
    FramePixels out;
    if (!surface)
        return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
    for (int y = 0; y < out.height; ++y)
    {
        // SDL's rows start at the top, so with a height of 4 output row 0 comes from source row 3.
        // Rows are copied one by one because `pitch` may include padding that the packed output
        // lacks.
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) + (rgba->h - 1 - y) * rgba->pitch;
        std::copy(src, src + rowBytes, out.rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * y));
    }
    SDL_FreeSurface(rgba);
    return out;
}

struct DrawItem
{
    int layer;
    int order;
    float z;
    std::uint64_t sequence;
    Renderer* renderer;
};
} // namespace

// Works on local values and writes the members only after the last check, so a rejected text
// leaves the old size.
bool RenderSettings::ParseSize(const std::string& text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    int w = 0, h = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (i == x)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return false;
        int& v = i < x ? w : h;
        v = v * 10 + (text[i] - '0');
        // Checked after each digit so that `v` cannot overflow: it is at most 100000 before the
        // next digit, which makes at most 1000009.
        if (v > 100000)
            return false;
    }
    if (w < 16 || h < 16 || w > 8192 || h > 8192)
        return false;
    width = w;
    height = h;
    return true;
}

Color FramePixels::At(int x, int y) const
{
    const std::uint32_t raw = RawAt(x, y);
    return Color::FromBytes(static_cast<std::uint8_t>(raw >> 24), static_cast<std::uint8_t>(raw >> 16),
                            static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw));
}

std::uint32_t FramePixels::RawAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return (std::uint32_t{rgba[i]} << 24) | (std::uint32_t{rgba[i + 1]} << 16) |
           (std::uint32_t{rgba[i + 2]} << 8) | std::uint32_t{rgba[i + 3]};
}

// `_engine` and `_systemId` are filled in here, not in the constructor, so a Display built
// directly has no system to remove. The system's lambda keeps a reference to the display, which is
// why the destructor must take the system out.
Display& Display::Install(Engine& engine, RenderSettings settings)
{
    if (engine.GetService<Display>())
        throw std::logic_error("the engine has a display already");
    Display& display = engine.AddService<Display>(std::move(settings));
    display._engine = &engine;
    display._systemId =
        engine.AddSystem(FramePhase::Render, "display", [&display](float) { display.RenderFrame(); });
    return display;
}

Display* Display::Instance()
{
    Engine* engine = Engine::Instance();
    return engine ? engine->GetService<Display>() : nullptr;
}

std::pair<int, int> Display::WindowSizeFor(int renderWidth, int renderHeight, int desktopWidth,
                                           int desktopHeight)
{
    const double room = 0.9;
    // The smaller ratio wins so that both sides fit, and 1.0 stops enlarging. For 1080 × 1920 on a
    // 1920 × 1080 desktop the ratios are 1.6 and 0.50625, giving 546 × 972 after truncation.
    const double scale =
        std::min({1.0, desktopWidth * room / renderWidth, desktopHeight * room / renderHeight});
    return {std::max(1, static_cast<int>(renderWidth * scale)),
            std::max(1, static_cast<int>(renderHeight * scale))};
}

Display::Display(RenderSettings settings) : _settings(std::move(settings))
{
    if (_settings.width < 1 || _settings.height < 1)
        throw std::logic_error("render size must be positive");
    _serial = g_nextSerial++;
    // A constructor that throws gets no destructor call, so whatever was already made has to be
    // freed here.
    try
    {
        if (_settings.headless)
            CreateHeadless();
        else
            CreateWindowed();
    }
    catch (...)
    {
        Release();
        throw;
    }
    // `_target` is tested first because a windowed software display has a renderer too, yet must
    // draw into the picture.
    if (_target)
        _context = std::make_unique<RenderContext>(_target, _serial);
    else
        _context = std::make_unique<RenderContext>(_renderer, _serial, _settings.width, _settings.height);
    // Marked live only after creation succeeded, so a failed construction leaves an earlier
    // display's mark alone.
    SetLiveRendererSerial(_serial);
    Screen::SetSize(_settings.width, _settings.height);
    DebugLog::Log("display: " + std::to_string(_settings.width) + "x" + std::to_string(_settings.height) +
                  ", " + (_settings.headless ? "headless, " : "") + "renderer " + _rendererName);
}

void Display::CreateHeadless()
{
    _target =
        SDL_CreateRGBSurfaceWithFormat(0, _settings.width, _settings.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!_target)
        throw std::runtime_error(std::string("cannot make the offscreen picture: ") + SDL_GetError());
    _software = true;
    _rendererName = "software";
}

void Display::CreateWindowed()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("cannot start video: ") + SDL_GetError());
    // Set right after the start so that Release pairs it with one quit, even if a later step
    // throws.
    _videoInitialised = true;

    int ww = _settings.windowWidth;
    int wh = _settings.windowHeight;
    if (ww <= 0 || wh <= 0)
    {
        SDL_DisplayMode mode{};
        int desktopW = 1280, desktopH = 800;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
            desktopW = mode.w, desktopH = mode.h;
        std::tie(ww, wh) = WindowSizeFor(_settings.width, _settings.height, desktopW, desktopH);
    }
    _window = SDL_CreateWindow(_settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww,
                               wh, SDL_WINDOW_RESIZABLE | (_settings.highDpi ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    if (!_window)
        throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    // SDL reads this hint when a texture is created, so it must be set before the textures are
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (!_settings.forceSoftware)
    {
        Uint32 flags = SDL_RENDERER_ACCELERATED;
        if (_settings.vsync)
            flags |= SDL_RENDERER_PRESENTVSYNC;
        _renderer = SDL_CreateRenderer(_window, -1, flags);
        if (!_renderer)
            DebugLog::LogWarning(std::string("display: no GPU renderer (") + SDL_GetError() +
                                 "), using software");
    }
    if (!_renderer)
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer)
        throw std::runtime_error(std::string("cannot make a renderer: ") + SDL_GetError());
    // SDL scales the render size into the window with letterboxing, and maps mouse
    // coordinates back into the render size.
    SDL_RenderSetLogicalSize(_renderer, _settings.width, _settings.height);

    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(_renderer, &info) == 0 && info.name)
        _rendererName = info.name;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || _rendererName == "software")
    {
        // No GPU: draw on the CPU into a picture and show it through one streamed texture.
        _software = true;
        _target = SDL_CreateRGBSurfaceWithFormat(0, _settings.width, _settings.height, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        _presentTexture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            _settings.width, _settings.height);
        if (!_target || !_presentTexture)
            throw std::runtime_error(std::string("cannot make the software picture: ") + SDL_GetError());
    }
}

Display::~Display()
{
    // The system goes first so that no further RenderFrame call can reach freed resources.
    if (_engine && _systemId)
        _engine->RemoveSystem(_systemId);
    _context.reset();
    Release();
}

// Tests each handle because a failed construction may have made only some of them, and nulls them
// at the end so that a second call frees nothing twice.
void Display::Release()
{
    // Destroying an SDL renderer also frees its textures, so the textures have to go before it.
    if (_captureTexture)
        SDL_DestroyTexture(_captureTexture);
    if (_presentTexture)
        SDL_DestroyTexture(_presentTexture);
    if (_renderer)
        SDL_DestroyRenderer(_renderer);
    // A newer display may have put its own serial there; that one must stay.
    if (LiveRendererSerial() == _serial)
        SetLiveRendererSerial(0);
    if (_target)
        SDL_FreeSurface(_target);
    if (_lastFrame)
        SDL_FreeSurface(_lastFrame);
    if (_window)
        SDL_DestroyWindow(_window);
    if (_videoInitialised)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _captureTexture = _presentTexture = nullptr;
    _renderer = nullptr;
    _target = _lastFrame = nullptr;
    _window = nullptr;
    _videoInitialised = false;
}

int Display::AddOverlay(int order, OverlayFn fn)
{
    const int id = _nextOverlayId++;
    Overlay overlay{id, order, std::move(fn)};
    // upper_bound places the new overlay after those of equal order, so equals run in the order
    // they were added: with orders 0, 5, 5, a new 5 goes last and a 3 goes after the 0.
    auto at = std::upper_bound(_overlays.begin(), _overlays.end(), overlay,
                               [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    _overlays.insert(at, std::move(overlay));
    return id;
}

void Display::RemoveOverlay(int id)
{
    std::erase_if(_overlays, [id](const Overlay& o) { return o.id == id; });
}

// Draws to whatever target is current, which lets CaptureFrame redirect the same drawing into its
// texture. The stats are read after EndFrame so that they cover the whole frame.
void Display::DrawScene()
{
    _context->BeginFrame();
    _context->Clear(Color::Black());
    for (Camera* camera : Camera::AllCameras())
        DrawCamera(*camera);
    // Copy: an overlay may add or remove overlays.
    const auto overlays = _overlays;
    for (const Overlay& overlay : overlays)
        overlay.fn(*_context);
    _context->EndFrame();
    _lastStats = _context->FrameStats();
}

void Display::DrawCamera(Camera& camera)
{
    const Rect pixels = camera.PixelRect();
    // The false overwrites instead of blending. With other clear flags the earlier cameras'
    // picture stays underneath.
    if (camera.GetClearFlags() == Camera::ClearFlags::SolidColor)
        _context->FillRect(pixels, camera.BackgroundColor(), false);
    auto* registry = RenderRegistry::Find();
    if (!registry)
        return;
    registry->renderers.Compact();

    const Rect view = camera.WorldView();
    static thread_local std::vector<DrawItem> items;
    items.clear();
    for (std::size_t i = 0; i < registry->renderers.Size(); ++i)
    {
        Renderer* r = registry->renderers.At(i);
        if (!r || !r->IsActiveAndEnabled() || camera.Culls(r->GetObject().Layer()))
            continue;
        const Rect b = r->Bounds();
        // The comparisons are strict, so bounds that only touch the view's edge are still drawn.
        if (b.xMax() < view.xMin() || b.xMin() > view.xMax() || b.yMax() < view.yMin() ||
            b.yMin() > view.yMax())
            continue;
        items.push_back({SortingLayers::OrderOf(r->SortingLayerName()), r->SortingOrder(),
                         r->GetTransform().Position().z, r->EnableSequence(), r});
    }
    // std::sort does not keep the order of equal items, so the enable sequence breaks the ties;
    // otherwise overlapping renderers with equal keys could swap from frame to frame.
    std::sort(items.begin(), items.end(),
              [](const DrawItem& a, const DrawItem& b)
              {
                  if (a.layer != b.layer)
                      return a.layer < b.layer;
                  if (a.order != b.order)
                      return a.order < b.order;
                  if (a.z != b.z)
                      return a.z > b.z; // further from the camera first
                  return a.sequence < b.sequence;
              });

    // A camera covering the whole picture needs no clip. A smaller one does, since renderers
    // crossing its edge would otherwise paint over the neighbouring area.
    const bool partial =
        pixels.x > 0.0f || pixels.y > 0.0f || pixels.width < Width() || pixels.height < Height();
    if (partial)
        _context->PushClip(pixels);
    for (const DrawItem& item : items)
        item.renderer->Draw(*_context, camera);
    if (partial)
        _context->PopClip();
}

// A failed capture falls through to the last branch, which draws the scene again straight to the
// window, so the frame is still shown.
void Display::RenderFrame()
{
    if (_target)
    {
        DrawScene();
        if (_presentTexture)
        {
            SDL_UpdateTexture(_presentTexture, nullptr, _target->pixels, _target->pitch);
            SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
            // Clears the letterbox bars too, which the copy below does not cover.
            SDL_RenderClear(_renderer);
            SDL_RenderCopy(_renderer, _presentTexture, nullptr, nullptr);
            SDL_RenderPresent(_renderer);
        }
    }
    else if (_settings.keepLastFrame && CaptureFrame())
    {
        // The frame is in the capture texture: show it scaled into the window.
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        SDL_RenderCopy(_renderer, _captureTexture, nullptr, nullptr);
        SDL_RenderPresent(_renderer);
    }
    else
    {
        DrawScene();
        SDL_RenderPresent(_renderer);
    }
    ++_frames;
}

bool Display::CaptureFrame()
{
    if (!_lastFrame)
        _lastFrame = SDL_CreateRGBSurfaceWithFormat(0, Width(), Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!_captureTexture && SDL_RenderTargetSupported(_renderer))
        _captureTexture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                            Width(), Height());
    if (!_lastFrame || !_captureTexture)
    {
        DebugLog::LogWarning(std::string("display: cannot capture frames: ") + SDL_GetError());
        return false;
    }
    SDL_SetRenderTarget(_renderer, _captureTexture);
    DrawScene();
    // Must run while the texture is still the target, since SDL reads from the current one.
    const bool read = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, _lastFrame->pixels,
                                           _lastFrame->pitch) == 0;
    if (!read)
        DebugLog::LogWarning(std::string("display: cannot read the frame back: ") + SDL_GetError());
    // Done whether or not the read worked: later drawing must go to the window again.
    SDL_SetRenderTarget(_renderer, nullptr);
    return read;
}

FramePixels Display::ReadPixels()
{
    if (_target)
    {
        // Triangles still waiting in the context's open batch have to reach the picture before it
        // is copied.
        _context->Flush();
        return ToPixels(_target);
    }
    // Without keepLastFrame an existing `_lastFrame` may be from an older capture, so the scene is
    // drawn again.
    if (!_settings.keepLastFrame || !_lastFrame)
        CaptureFrame();
    return ToPixels(_lastFrame);
}

bool Display::Screenshot(const std::filesystem::path& path)
{
    SDL_Surface* surface = nullptr;
    if (_target)
    {
        _context->Flush();
        surface = _target;
    }
    else
    {
        if (!_settings.keepLastFrame || !_lastFrame)
            CaptureFrame();
        surface = _lastFrame;
    }
    if (!surface)
    {
        DebugLog::LogError("screenshot: no frame to write");
        return false;
    }
    // Taking `ec` keeps create_directories from throwing on a file system error; its value is not
    // looked at, so the write below decides the outcome.
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // Encoded in full before the file is touched, so an encoding error leaves an existing file as
    // it was.
    const auto png = EncodePng(surface);
    if (!png)
    {
        DebugLog::LogError("screenshot: cannot encode " + path.string() + ": " + IMG_GetError());
        return false;
    }
    std::string error;
    if (!WriteFileChecked(path, *png, error))
    {
        DebugLog::LogError("screenshot: cannot write " + path.string() + ": " + error);
        return false;
    }
    return true;
}

} // namespace engine
