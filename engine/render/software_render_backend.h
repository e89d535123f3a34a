/** @file
 * `SoftwareRenderBackend` (internal to the renderer): drawing on the CPU into a surface in
 * memory with the engine's own rasterizer (headless runs, machines without a GPU). Textures
 * are sampled nearest-texel from their surfaces in memory; texture filters do not apply.
 */
#pragma once

#include "engine/render/render_backend.h"

#include <memory>

struct SDL_Surface;

namespace engine
{

class SoftwareRasterizer;

class SoftwareRenderBackend final : public RenderBackend
{
public:
    /// Draws into `target` (ARGB8888, kept by the caller).
    explicit SoftwareRenderBackend(SDL_Surface* target);
    ~SoftwareRenderBackend() override;

    bool IsSoftware() const override { return true; }
    void Clear(Color color) override;
    void FillRect(const Rect& rect, Color color, bool blend) override;
    bool Prepare(const Texture* texture) override;
    void StartBatch() override {}
    void DrawTriangles(const Texture* texture, const TriangleList& triangles) override;
    void SendBatch() override {}
    void SetClip(const PixelClip* clip) override;
    std::size_t Finish() override;

private:
    float FlipY(float y) const { return static_cast<float>(_height) - y; }

    std::unique_ptr<SoftwareRasterizer> _raster;
    int _height;
    // The texture last prepared: its pixels, and the atlas whose pixels a view borrows.
    const SDL_Surface* _surface = nullptr;
    const SDL_Surface* _owner = nullptr;
};

} // namespace engine
