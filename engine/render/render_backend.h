/** @file
 * `RenderBackend` (internal to the renderer): what `RenderContext` asks of one way of drawing.
 * The context keeps everything the ways share: the clip stack, batching and the frame's
 * statistics, the checks that skip invisible drawing, and the conversion of rectangles from
 * the clip rectangle in whole pixels. A back-end only draws, and turns the engine's
 * bottom-left origin into SDL's top-left one where it hands positions on.
 *
 * One back-end a file: `GpuRenderBackend` (an SDL renderer, GPU or not) and
 * `SoftwareRenderBackend` (the engine's own rasterizer into a surface in memory).
 *
 * Batches: the context decides when a batch ends (`SendBatch`) and when one starts
 * (`StartBatch`); a back-end that draws at once (software) has nothing to send.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/render_types.h"

#include <cstddef>
#include <span>

struct SDL_Renderer;

namespace engine
{

class Texture;

/// Whole pixels of the target, top-left origin, half-open: [x0, x1) × [top, bottom).
struct PixelClip
{
    int x0, top, x1, bottom;
};

/// Vertex indices of a triangle list: every three make a triangle. `At(i)` is the vertex of
/// the i-th corner, clamped to the vertices given (a bad index draws the last vertex).
struct TriangleList
{
    std::span<const Vertex> vertices;
    std::span<const int> indices; ///< empty: every three vertices in order
    std::size_t count = 0;        ///< corners, a multiple of 3

    std::size_t Index(std::size_t i) const
    {
        const std::size_t k = indices.empty() ? i : static_cast<std::size_t>(indices[i]);
        return k < vertices.size() ? k : vertices.size() - 1;
    }
    const Vertex& At(std::size_t i) const { return vertices[Index(i)]; }
};

class RenderBackend
{
public:
    virtual ~RenderBackend() = default;

    /// Drawing happens on the CPU.
    virtual bool IsSoftware() const = 0;
    /// The SDL renderer, or nullptr when drawing on the CPU.
    virtual SDL_Renderer* Native() const { return nullptr; }

    /// Fills the whole target, whatever the clip.
    virtual void Clear(Color color) = 0;
    /// Fills `rect` (bottom-left origin), blended by alpha inside the open plain-colour batch,
    /// or replacing the pixels.
    virtual void FillRect(const Rect& rect, Color color, bool blend) = 0;

    /// Makes `texture` ready to draw (nullptr: plain colour); false when it cannot be drawn
    /// here (no pixels in memory, no copy for this renderer).
    virtual bool Prepare(const Texture* texture) = 0;
    /// A new batch begins with the texture last prepared.
    virtual void StartBatch() = 0;
    /// Triangles of `texture`, which must be the one last prepared, into the open batch;
    /// positions are the engine's (bottom-left origin).
    virtual void DrawTriangles(const Texture* texture, const TriangleList& triangles) = 0;
    /// Sends the open batch to the renderer.
    virtual void SendBatch() = 0;

    /// Restricts drawing to `clip`, or lifts the restriction (nullptr).
    virtual void SetClip(const PixelClip* clip) = 0;
    /// Finishes the queued drawing; the pixels drawn again (0 where the back-end cannot tell).
    virtual std::size_t Finish() = 0;
};

} // namespace engine
