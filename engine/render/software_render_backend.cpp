/** @file
 * `SoftwareRenderBackend`: the render context's calls as commands of the software rasterizer,
 * carried out at `Finish`.
 */
#include "engine/render/software_render_backend.h"

#include "engine/render/software_rasterizer.h"
#include "engine/render/texture.h"

#include <SDL.h>
#include <algorithm>

namespace engine
{

// The target's height is read once, for FlipY to turn the engine's bottom-up y into the surface's
// top-down rows. The target is dereferenced here, so it must not be null.
SoftwareRenderBackend::SoftwareRenderBackend(SDL_Surface* target)
    : _raster(std::make_unique<SoftwareRasterizer>(target)), _height(target->h)
{
}

// Defaulted here because the unique_ptr needs the complete SoftwareRasterizer to delete it, and
// the header only declares that class.
SoftwareRenderBackend::~SoftwareRenderBackend() = default;

void SoftwareRenderBackend::Clear(Color color)
{
    _raster->Clear(color);
}

void SoftwareRenderBackend::FillRect(const Rect& rect, Color color, bool blend)
{
    // The flip swaps the vertical edges, so yMax is passed first: at height 100, y from 10 to 30
    // becomes rows 70 to 90.
    _raster->FillRect(rect.xMin(), FlipY(rect.yMax()), rect.xMax(), FlipY(rect.yMin()), color, blend);
}

bool SoftwareRenderBackend::Prepare(const Texture* texture)
{
    // Kept for DrawTriangles, which ignores its own texture argument, so Prepare must come before
    // it. A null texture succeeds and draws without a surface; a texture whose pixels cannot be
    // had answers false.
    _surface = texture ? texture->Surface() : nullptr;
    // An atlas view's pixels are the atlas's: the atlas must outlive the flush too.
    const Texture* root = texture ? texture->Root() : nullptr;
    _owner = root && root != texture ? root->Surface() : nullptr;
    return !texture || _surface;
}

void SoftwareRenderBackend::DrawTriangles(const Texture* /*texture*/, const TriangleList& triangles)
{
    const SDL_Surface* surface = _surface;
    const SDL_Surface* owner = _owner;
    const float tw = surface ? static_cast<float>(surface->w) : 0.0f;
    const float th = surface ? static_cast<float>(surface->h) : 0.0f;
    auto at = [&](std::size_t i)
    {
        const Vertex& v = triangles.At(i);
        // Texture coordinates become texel positions counted from the top: with a height of 64, v
        // = 0.25 gives 48.
        return RasterVertex{v.position.x, FlipY(v.position.y), std::clamp(v.uv.x, 0.0f, 1.0f) * tw,
                            (1.0f - std::clamp(v.uv.y, 0.0f, 1.0f)) * th, v.color};
    };
    // Vertices are taken three at a time, so the count must be a multiple of three.
    for (std::size_t t = 0; t < triangles.count; t += 3)
        _raster->DrawTriangle(surface, at(t), at(t + 1), at(t + 2), owner);
}

void SoftwareRenderBackend::SetClip(const PixelClip* clip)
{
    if (clip)
        _raster->SetClip({clip->x0, clip->top, clip->x1, clip->bottom});
    else
        _raster->ResetClip();
}

std::size_t SoftwareRenderBackend::Finish()
{
    _raster->Flush();
    return _raster->RedrawnPixels();
}

} // namespace engine
