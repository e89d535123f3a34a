/** @file
 * `GpuRenderBackend`: batches of triangles through `SDL_RenderGeometryRaw`, plain fills and
 * clipping through the SDL renderer.
 */
#include "engine/render/gpu_render_backend.h"

#include "engine/render/texture.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace engine
{
namespace
{
SDL_Color ToSdl(Color c)
{
    return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
}

// Copies the bytes instead of shifting them, so memory holds r, g, b, a in that order on any
// machine and SendBatch can pass the array off as SDL_Color.
std::uint32_t Packed(Color color)
{
    const SDL_Color c = ToSdl(color);
    std::uint32_t packed;
    std::memcpy(&packed, &c, sizeof packed);
    return packed;
}
} // namespace

GpuRenderBackend::GpuRenderBackend(SDL_Renderer* renderer, std::uint64_t serial, int height)
    : _renderer(renderer), _serial(serial), _height(height)
{
}

void GpuRenderBackend::Clear(Color color)
{
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_renderer);
}

// A blended fill joins the open batch; an unblended one is drawn at once, so triangles gathered
// earlier must have been sent before it or they end up on top.
void GpuRenderBackend::FillRect(const Rect& rect, Color color, bool blend)
{
    if (blend)
    {
        // A plain-colour quad of the open batch: bottom-left, bottom-right, top-right, top-left.
        const Vertex vertices[4] = {{{rect.xMin(), rect.yMin()}, color, {}},
                                    {{rect.xMax(), rect.yMin()}, color, {}},
                                    {{rect.xMax(), rect.yMax()}, color, {}},
                                    {{rect.xMin(), rect.yMax()}, color, {}}};
        static constexpr int INDICES[6] = {0, 1, 2, 0, 2, 3};
        DrawTriangles(nullptr, {vertices, INDICES, 6});
        return;
    }
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    // SDL's y runs down from the top: with a height of 1920, a rectangle at y 100 and 50 high
    // starts at 1920 - 150 = 1770.
    const SDL_FRect r{rect.x, FlipY(rect.yMax()), rect.width, rect.height};
    SDL_RenderFillRectF(_renderer, &r);
}

// Keeps the result apart from `_batchNative` until StartBatch, so the open batch can still be sent
// with its own texture. No texture counts as success; false means that a given one has no native
// copy.
bool GpuRenderBackend::Prepare(const Texture* texture)
{
    _preparedNative = texture ? texture->NativeFor(_renderer, _serial) : nullptr;
    return !texture || _preparedNative;
}

void GpuRenderBackend::DrawTriangles(const Texture* texture, const TriangleList& triangles)
{
    // Indices in `triangles` count from its own first vertex. Taken before appending, the base
    // shifts them: after one quad it is 4, and 0, 1, 2 become 4, 5, 6.
    const int base = static_cast<int>(_scratchXY.size() / 2);
    for (const Vertex& v : triangles.vertices)
        AppendVertex(v, texture);
    for (std::size_t i = 0; i < triangles.count; ++i)
        _scratchIndices.push_back(base + static_cast<int>(triangles.Index(i)));
}

void GpuRenderBackend::AppendVertex(const Vertex& v, const Texture* texture)
{
    _scratchXY.push_back(v.position.x);
    _scratchXY.push_back(FlipY(v.position.y));
    const Vec2 uv = texture ? texture->RootUv(v.uv)
                            : Vec2{std::clamp(v.uv.x, 0.0f, 1.0f), std::clamp(1.0f - v.uv.y, 0.0f, 1.0f)};
    _scratchUV.push_back(uv.x);
    _scratchUV.push_back(uv.y);
    _scratchColor.push_back(Packed(v.color));
}

void GpuRenderBackend::SendBatch()
{
    if (_scratchIndices.empty())
        return;
    if (_batchNative)
    {
        SDL_SetTextureColorMod(_batchNative, 255, 255, 255);
        SDL_SetTextureAlphaMod(_batchNative, 255);
    }
    else
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometryRaw(_renderer, _batchNative, _scratchXY.data(), sizeof(float) * 2,
                          reinterpret_cast<const SDL_Color*>(_scratchColor.data()), sizeof(std::uint32_t),
                          _scratchUV.data(), sizeof(float) * 2, static_cast<int>(_scratchXY.size() / 2),
                          _scratchIndices.data(), static_cast<int>(_scratchIndices.size()), sizeof(int));
    // Cleared together, since DrawTriangles takes its base from `_scratchXY` and an old index
    // would point at a wrong vertex.
    _scratchXY.clear();
    _scratchUV.clear();
    _scratchColor.clear();
    _scratchIndices.clear();
}

void GpuRenderBackend::SetClip(const PixelClip* clip)
{
    if (!clip)
    {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    // Top and bottom already count downwards, so nothing is flipped; crossed edges give size 0,
    // not a negative one.
    const SDL_Rect r{clip->x0, clip->top, std::max(0, clip->x1 - clip->x0),
                     std::max(0, clip->bottom - clip->top)};
    SDL_RenderSetClipRect(_renderer, &r);
}

} // namespace engine
