/** @file
 * `RenderContext`: the low-level drawing API over the SDL renderer, used by the world renderers
 * (sprites, trails, particles) and by the UI toolkit.
 *
 * Conventions (the same everywhere in the engine):
 *  - positions are pixels of the render target (the game's render size, 1080 × 1920 unless
 *    `--size` says otherwise), origin at the BOTTOM-left, y up; the window scales the target;
 *  - texture coordinates are 0..1 with the origin at the bottom-left of the texture;
 *  - colours are straight (not premultiplied) RGBA 0..1 and multiply the texture; drawing
 *    blends with the target by alpha ("source over");
 *  - a null texture draws in plain colour.
 *
 * Clipping: `PushClip` narrows drawing to a rectangle (intersected with the clip already in
 * force, so nested masks work) until the matching `PopClip`. The stack is empty at the start of
 * every frame; a frame that leaves clips pushed gets a warning and the stack is cleared.
 *
 * Text: the UI toolkit renders text with SDL2_ttf into an SDL surface and makes a texture of it
 * with `CreateTexture`; the texture is then drawn like any other.
 *
 * A context exists only inside a `Display` (Display::Context()); drawing calls are valid during
 * the display's frame (cameras and overlays) and from tests after `BeginFrame`.
 *
 * Two back-ends behind the same calls, one a file behind `RenderBackend`: a GPU renderer of
 * SDL (gpu_render_backend.cpp), and, headless or without a GPU, the engine's own software
 * rasterizer drawing into a surface in memory (software_render_backend.cpp; nearest-texel
 * sampling; texture filters apply to GPU renderers only).
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/render_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine
{

class Texture;
class Sprite;
class RenderBackend;

class RenderContext
{
public:
    /// What the frame cost the renderer since it began (the frame-rate display and
    /// benchmarks show it). A draw call is one batch: consecutive drawing with the same texture,
    /// clip and blending goes to the renderer as one call of SDL's geometry API. Both back-ends
    /// count the same batches, so a headless run counts what a GPU would be given.
    struct Stats
    {
        int drawCalls = 0;
        /// Batches whose texture differs from the batch before (the first textured batch of the
        /// frame counts as one).
        int textureSwitches = 0;
        int triangles = 0;
        /// Software drawing: the pixels drawn again (those that changed may show elsewhere).
        std::size_t redrawnPixels = 0;
    };

    /// Draws through an SDL renderer (GPU) whose output is `width` × `height` pixels.
    RenderContext(SDL_Renderer* renderer, std::uint64_t serial, int width, int height);
    /// Draws on the CPU into `target` (ARGB8888, kept by the caller).
    RenderContext(SDL_Surface* target, std::uint64_t serial);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    /// Size of the render target in pixels.
    int Width() const { return _width; }
    int Height() const { return _height; }
    Rect Bounds() const { return {0.0f, 0.0f, static_cast<float>(_width), static_cast<float>(_height)}; }
    /// The SDL renderer, or nullptr when drawing on the CPU.
    SDL_Renderer* Native() const;
    /// Drawing happens on the CPU (headless, or no GPU).
    bool IsSoftware() const;

    /// Starts a frame: clears the clip stack and the statistics (the display calls this).
    void BeginFrame();
    /// Ends a frame: warns about unbalanced clips, and finishes the queued drawing.
    void EndFrame();
    /// Finishes queued drawing (the software back-end draws in batches); the picture in memory
    /// is complete afterwards.
    void Flush();
    const Stats& FrameStats() const { return _stats; }
    /// A texture is being destroyed: a batch drawing from it is sent first (Texture calls this).
    static void TextureGone(const Texture* texture);

    // --- Plain shapes -------------------------------------------------------------------

    /// Fills the whole target with `color`, replacing what was there (the clip is ignored).
    void Clear(Color color);
    /// Fills `rect` with `color`, blended by its alpha (or replacing the pixels when `blend` is
    /// false, as a camera's background does).
    void FillRect(const Rect& rect, Color color, bool blend = true);

    // --- Textures -----------------------------------------------------------------------

    /// A textured quad with corners in this order: bottom-left, bottom-right, top-right,
    /// top-left of the picture (any shape: rotated, sheared, mirrored). `uv` is the part of the
    /// texture mapped onto it: its lower-left corner goes to corners[0]. A quad whose corners
    /// form an upright rectangle takes a faster path.
    void DrawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, const Rect& uv, Color color);
    /// `uv` of `texture` stretched into the upright rectangle `dest`, optionally mirrored.
    void DrawTexture(const Texture* texture, const Rect& dest, const Rect& uv, Color color,
                     bool flipX = false, bool flipY = false);
    /// The whole sprite stretched into `dest`, after `transform` (local rect → screen pixels).
    void DrawSprite(const Sprite& sprite, const Rect& dest, Color color,
                    const Affine2& transform = Affine2::Identity());
    /// A 9-sliced sprite filling `dest`: corners keep their size (border pixels ×
    /// `borderScale` screen pixels each), edges stretch along one axis, the centre along both.
    /// Borders larger than `dest` shrink in proportion. Without a border this is DrawSprite.
    /// `fillCenter` false leaves the middle empty (frames).
    void DrawSliced(const Sprite& sprite, const Rect& dest, Color color, float borderScale = 1.0f,
                    const Affine2& transform = Affine2::Identity(), bool fillCenter = true);
    /// Arbitrary textured triangles (radial and linear fills, trails, particle batches):
    /// every three indices (or, without indices, every three vertices) make a triangle.
    /// Texture coordinates are clamped to 0..1 (no wrapping).
    void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                       std::span<const int> indices = {});

    // --- Clipping -----------------------------------------------------------------------

    /// Clips drawing to `rect` ∩ the current clip (pixel-aligned: edges round outwards).
    void PushClip(const Rect& rect);
    void PopClip();
    /// The clip in force, or none (the whole target).
    std::optional<Rect> CurrentClip() const;
    int ClipDepth() const { return static_cast<int>(_clips.size()); }

    // --- Resources ----------------------------------------------------------------------

    /// A texture holding a copy of `surface` (text rendered by SDL2_ttf, generated pictures).
    std::shared_ptr<Texture> CreateTexture(const SDL_Surface& surface) const;

    /// Serial of the display this context draws for (textures keep one native copy per display).
    std::uint64_t Serial() const { return _serial; }

private:
    void ApplyClip();
    /// True while the clip in force is empty: nothing may be drawn.
    bool ClippedAway() const
    {
        return !_clips.empty() && (_clips.back().width <= 0.0f || _clips.back().height <= 0.0f);
    }
    /// SDL's y (top-left origin) of a bottom-left y.
    float FlipY(float y) const { return static_cast<float>(_height) - y; }

    /// Sends the open batch to the renderer (nothing to send in software).
    void FlushBatch();
    /// Starts a batch for `texture` (nullptr: plain colour; the one the back-end prepared)
    /// unless the open one uses it.
    void UseBatch(const Texture* texture);
    /// Ends the open batch: the next drawing starts a new one (clip or blending changes).
    void CloseBatch();

    std::unique_ptr<RenderBackend> _backend;
    std::uint64_t _serial;
    int _width;
    int _height;
    std::vector<Rect> _clips;
    Stats _stats;
    // The open batch and its texture (the back-end holds what it has not sent yet).
    bool _batchOpen = false;
    const Texture* _batchTexture = nullptr;
    const Texture* _lastTexture = nullptr; ///< of the last textured batch
};

} // namespace engine
