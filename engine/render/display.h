/** @file
 * `Display`: the window (or the offscreen target when headless) and the frame's drawing.
 *
 * The game renders at a fixed render size (1080 × 1920 by default, `--size WxH`), in pixels
 * with the origin at the bottom-left. Windowed, a resizable window of 9:16 shows the picture
 * scaled with letterboxing (SDL's logical size); drawing uses SDL's GPU renderer when there is
 * one, and otherwise the engine's software rasterizer into a picture in memory that is shown in
 * the window. Headless (`--headless`, tests, CI), no window and no video device are used: the
 * frame is drawn by the software rasterizer into a surface in memory.
 *
 * Each frame, in the engine's Render phase: clear to black, draw every enabled camera by depth
 * (its background, then its renderers sorted by sorting layer, order in layer and depth), then
 * the overlays (the UI toolkit's canvases) by their order, then present.
 *
 * `Screenshot` writes the last frame as PNG. Headless this is the picture in memory; windowed,
 * the display keeps a copy of every frame when `RenderSettings::keepLastFrame` is set (the
 * `--screenshot` option), and otherwise draws the scene once more to read it.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math_types.h"
#include "engine/render/render_context.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine
{

class Camera;

struct RenderSettings
{
    /// No window, no video device: draw offscreen with the software renderer.
    bool headless = false;
    /// Render size in pixels (what the game draws at and what screenshots contain).
    int width = 1080;
    int height = 1920;
    /// Window size in screen pixels; 0 × 0: the render size, made smaller (keeping its aspect)
    /// when it does not fit into 90 % of the desktop (`Display::WindowSizeFor`).
    int windowWidth = 0;
    int windowHeight = 0;
    std::string title = "Kelvaro";
    /// Use the software renderer even with a window (slow machines, driver trouble).
    bool forceSoftware = false;
    /// Wait for the display's refresh when presenting (GPU renderers).
    bool vsync = true;
    /// Keep a CPU copy of every presented frame so `Screenshot` shows exactly the last one.
    bool keepLastFrame = false;
    /// Draw at the screen's own pixels where the window's size is in larger units (the
    /// browser's CSS pixels times its device pixel ratio).
    bool highDpi = false;

    /// Parses "WxH" (e.g. "720x1280"); false (and no change) for anything else or sizes
    /// outside 16..8192.
    bool ParseSize(const std::string& text);
};

/// A frame read back from the target, rows from the BOTTOM (At(0, 0) is the lower-left pixel).
struct FramePixels
{
    int width = 0;
    int height = 0;
    /// RGBA bytes, 4 per pixel, row 0 = the bottom row.
    std::vector<std::uint8_t> rgba;

    bool IsEmpty() const { return rgba.empty(); }
    Color At(int x, int y) const;
    /// The four bytes of pixel (x, y) as 0xRRGGBBAA.
    std::uint32_t RawAt(int x, int y) const;
};

class Display : public EngineService
{
public:
    using OverlayFn = std::function<void(RenderContext&)>;

    /// Creates the display of `engine` and registers its Render-phase system. Throws
    /// std::runtime_error when neither a window with a renderer nor the offscreen target
    /// can be made, or std::logic_error when the engine has a display already.
    static Display& Install(Engine& engine, RenderSettings settings = {});
    /// The running engine's display, or nullptr.
    static Display* Instance();
    /// The window for a render size on a desktop (pixels): the render size itself when it fits
    /// into 90 % of the desktop's width and height, else the largest size of its aspect that
    /// does. A window is never bigger than what the game draws (a 540 × 960 run is 540 × 960).
    static std::pair<int, int> WindowSizeFor(int renderWidth, int renderHeight, int desktopWidth,
                                             int desktopHeight);

    explicit Display(RenderSettings settings);
    ~Display() override;

    int Width() const { return _settings.width; }
    int Height() const { return _settings.height; }
    Vec2 Size() const { return {static_cast<float>(Width()), static_cast<float>(Height())}; }
    bool IsHeadless() const { return _settings.headless; }
    bool IsSoftware() const { return _software; }
    /// SDL's name of the renderer in use ("software", "opengl", ...).
    const std::string& RendererName() const { return _rendererName; }
    const RenderSettings& Settings() const { return _settings; }

    RenderContext& Context() { return *_context; }
    SDL_Window* Window() const { return _window; }
    SDL_Renderer* NativeRenderer() const { return _renderer; }

    /// Adds a drawing step run after the cameras, lower `order` first (UI canvases use their
    /// sorting order). Returns an id for `RemoveOverlay`.
    int AddOverlay(int order, OverlayFn fn);
    void RemoveOverlay(int id);

    /// Draws one frame (the Render-phase system calls this): cameras, overlays, present.
    void RenderFrame();
    /// Draws the cameras and overlays without presenting (tests, windowed screenshots).
    void DrawScene();
    /// Draw calls and texture switches of the last frame drawn.
    const RenderContext::Stats& LastFrameStats() const { return _lastStats; }
    /// Frames drawn so far.
    std::int64_t FrameCount() const { return _frames; }

    /// Writes the last frame to `path` as PNG; false (logged) when it cannot be written.
    bool Screenshot(const std::filesystem::path& path);
    /// The last frame's pixels.
    FramePixels ReadPixels();

private:
    void CreateHeadless();
    void CreateWindowed();
    /// Frees the window, renderer and pictures (the destructor, or a failed construction).
    void Release();
    /// Windowed: draws the scene into a texture of the render size and reads it into `_lastFrame`.
    bool CaptureFrame();
    void DrawCamera(Camera& camera);

    struct Overlay
    {
        int id;
        int order;
        OverlayFn fn;
    };

    RenderSettings _settings;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _target = nullptr;         ///< software drawing: the picture in memory
    SDL_Texture* _presentTexture = nullptr; ///< windowed software drawing: the picture shown
    SDL_Surface* _lastFrame = nullptr;      ///< windowed: the last frame read back
    SDL_Texture* _captureTexture = nullptr; ///< windowed: render-size target for read-back
    std::unique_ptr<RenderContext> _context;
    RenderContext::Stats _lastStats;
    std::vector<Overlay> _overlays;
    std::string _rendererName;
    std::uint64_t _serial = 0;
    std::int64_t _frames = 0;
    int _nextOverlayId = 1;
    int _systemId = 0;
    bool _software = false;
    bool _videoInitialised = false;
    Engine* _engine = nullptr;
};

} // namespace engine
