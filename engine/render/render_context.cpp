/*
 * Turns drawing given in pixels from the bottom-left into work for one of two back ends: the
 * software rasterizer when `_raster` is set, otherwise SDL's renderer. Textured drawing ends in
 * `DrawTriangles`, where consecutive triangles with the same root texture join one batch. For SDL
 * the batch waits in the scratch arrays until `FlushBatch`, so whatever changes the state it
 * depends on, such as the clip or the end of a texture, has to flush it first. A frame runs from
 * `BeginFrame`, which resets the statistics, to `EndFrame`, and clip pushes and pops must pair up
 * between them.
 */
#include "engine/render/render_context.h"

#include "engine/core/debug_log.h"
#include "engine/render/software_rasterizer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine
{
namespace
{
SDL_Color ToSdl(Color c)
{
    return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
}

// Rectangles that do not overlap give a zero size, not a negative one: 0 to 10 and 20 to 30 give
// start 20 and width 0.
Rect Intersect(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.xMin(), b.xMin());
    const float y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax());
    const float y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Lets the static `TextureGone` reach open batches. Constructors add their context and the
// destructor removes it, so no dangling pointer stays behind.
std::vector<RenderContext*>& LiveContexts()
{
    static std::vector<RenderContext*> contexts;
    return contexts;
}
} // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, std::uint64_t serial, int width, int height)
    : _renderer(renderer), _serial(serial), _width(width), _height(height)
{
    LiveContexts().push_back(this);
}

RenderContext::RenderContext(SDL_Surface* target, std::uint64_t serial)
    : _raster(std::make_unique<SoftwareRasterizer>(target)), _serial(serial), _width(target->w),
      _height(target->h)
{
    LiveContexts().push_back(this);
}

RenderContext::~RenderContext()
{
    std::erase(LiveContexts(), this);
}

// Batches are keyed by root texture, so that is what the pointer is compared with. It has to run
// while the native texture still exists, since the flush draws from it; closing the batch also
// keeps a new texture at the same address from joining it.
void RenderContext::TextureGone(const Texture* texture)
{
    // A batch must not outlive the native texture it draws from.
    for (RenderContext* context : LiveContexts())
        if (context->_batchOpen && context->_batchTexture == texture)
        {
            context->FlushBatch();
            context->_batchOpen = false;
        }
}

void RenderContext::BeginFrame()
{
    if (!_clips.empty())
    {
        _clips.clear();
        ApplyClip();
    }
    CloseBatch();
    _stats = {};
    _lastTexture = nullptr;
}

void RenderContext::EndFrame()
{
    if (!_clips.empty())
    {
        DebugLog::LogWarning("render: " + std::to_string(_clips.size()) +
                             " clip rectangle(s) still pushed at the end of the frame");
        _clips.clear();
        ApplyClip();
    }
    Flush();
    CloseBatch();
}

// Submits what is queued but leaves the batch open, so more drawing with the same texture does not
// count as another draw call. In software mode `FlushBatch` finds nothing, since the scratch
// arrays are filled only for SDL.
void RenderContext::Flush()
{
    FlushBatch();
    if (_raster)
    {
        _raster->Flush();
        _stats.redrawnPixels += _raster->RedrawnPixels();
    }
}

// `_batchOpen` tells a plain-colour batch, whose texture is null, from no batch at all. At the
// start of a frame, drawing texture A, a plain colour and A again counts three draw calls but one
// texture switch, because plain colour leaves `_lastTexture` alone.
void RenderContext::UseBatch(const Texture* texture, SDL_Texture* native)
{
    if (_batchOpen && texture == _batchTexture)
        return;
    // Must come before the new native texture is stored: the queued triangles are drawn with the
    // old `_batchNative`.
    FlushBatch();
    _batchOpen = true;
    _batchTexture = texture;
    _batchNative = native;
    ++_stats.drawCalls;
    if (texture && texture != _lastTexture)
        ++_stats.textureSwitches;
    if (texture)
        _lastTexture = texture;
}

void RenderContext::CloseBatch()
{
    FlushBatch();
    _batchOpen = false;
}

void RenderContext::FlushBatch()
{
    if (_scratchIndices.empty())
        return;
    // Untextured geometry uses the renderer's draw blend mode, which a replacing `FillRect` leaves
    // at none, so blending is set again here.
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
    _scratchXY.clear();
    _scratchUV.clear();
    _scratchColor.clear();
    _scratchIndices.clear();
}

void RenderContext::Clear(Color color)
{
    // Earlier drawing is submitted first; otherwise it would appear on top of the cleared picture.
    CloseBatch();
    ++_stats.drawCalls;
    if (_raster)
    {
        _raster->Clear(color);
        return;
    }
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_renderer);
}

void RenderContext::FillRect(const Rect& rect, Color color, bool blend)
{
    if (rect.width <= 0.0f || rect.height <= 0.0f || ClippedAway())
        return;
    // Only blended fills can skip zero alpha: a replacing fill still has to write its transparent
    // pixels.
    if (blend && color.a <= 0.0f)
        return;
    if (blend)
    {
        // Blended: a plain-colour quad, batched with other plain-colour drawing.
        const Vertex vertices[4] = {{{rect.xMin(), rect.yMin()}, color, {}},
                                    {{rect.xMax(), rect.yMin()}, color, {}},
                                    {{rect.xMax(), rect.yMax()}, color, {}},
                                    {{rect.xMin(), rect.yMax()}, color, {}}};
        if (_raster)
        {
            UseBatch(nullptr, nullptr);
            _stats.triangles += 2;
            _raster->FillRect(rect.xMin(), FlipY(rect.yMax()), rect.xMax(), FlipY(rect.yMin()), color, true);
            return;
        }
        static constexpr int INDICES[6] = {0, 1, 2, 0, 2, 3};
        DrawTriangles(nullptr, vertices, INDICES);
        return;
    }
    // Replacing the pixels is a blending of its own: a call of its own.
    CloseBatch();
    ++_stats.drawCalls;
    _stats.triangles += 2;
    if (_raster)
    {
        _raster->FillRect(rect.xMin(), FlipY(rect.yMax()), rect.xMax(), FlipY(rect.yMin()), color, false);
        return;
    }
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    const SDL_FRect r{rect.x, FlipY(rect.yMax()), rect.width, rect.height};
    SDL_RenderFillRectF(_renderer, &r);
}

// `q` runs lower-left, lower-right, upper-right, upper-left as seen in the texture, and `uv` is
// paired in that order from its own lower-left corner.
void RenderContext::DrawQuad(const Texture* texture, const std::array<Vec2, 4>& q, const Rect& uv,
                             Color color)
{
    if (color.a <= 0.0f || ClippedAway())
        return;
    const Vertex vertices[4] = {
        {q[0], color, {uv.x, uv.y}},
        {q[1], color, {uv.x + uv.width, uv.y}},
        {q[2], color, {uv.x + uv.width, uv.y + uv.height}},
        {q[3], color, {uv.x, uv.y + uv.height}},
    };
    static constexpr int INDICES[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, vertices, INDICES);
}

void RenderContext::DrawTexture(const Texture* texture, const Rect& dest, const Rect& uv, Color color,
                                bool flipX, bool flipY)
{
    Vec2 bl{dest.xMin(), dest.yMin()}, br{dest.xMax(), dest.yMin()}, tr{dest.xMax(), dest.yMax()},
        tl{dest.xMin(), dest.yMax()};
    // Mirrors by swapping corner positions while `uv` stays as it is; both flips together turn the
    // picture by 180°.
    if (flipX)
    {
        std::swap(bl, br);
        std::swap(tl, tr);
    }
    if (flipY)
    {
        std::swap(bl, tl);
        std::swap(br, tr);
    }
    DrawQuad(texture, {bl, br, tr, tl}, uv, color);
}

void RenderContext::DrawSprite(const Sprite& sprite, const Rect& dest, Color color, const Affine2& transform)
{
    const std::array<Vec2, 4> corners{
        transform.Apply({dest.xMin(), dest.yMin()}), transform.Apply({dest.xMax(), dest.yMin()}),
        transform.Apply({dest.xMax(), dest.yMax()}), transform.Apply({dest.xMin(), dest.yMax()})};
    DrawQuad(sprite.GetTexture().get(), corners, sprite.UvRect(), color);
}

// Splits the sprite into a 3 × 3 grid: corners keep the scaled border size, edges stretch along
// one axis and the centre along both. `borderScale` turns the sprite's border pixels into units of
// `dest`.
void RenderContext::DrawSliced(const Sprite& sprite, const Rect& dest, Color color, float borderScale,
                               const Affine2& transform, bool fillCenter)
{
    if (!sprite.HasBorder())
    {
        DrawSprite(sprite, dest, color, transform);
        return;
    }
    const Texture* texture = sprite.GetTexture().get();
    if (!texture || dest.width <= 0.0f || dest.height <= 0.0f || color.a <= 0.0f)
        return;
    const SpriteBorder& b = sprite.Border();
    float left = b.left * borderScale, right = b.right * borderScale;
    float bottom = b.bottom * borderScale, top = b.top * borderScale;
    // Borders wider than the rectangle shrink together, keeping their proportion.
    if (left + right > dest.width)
    {
        // Borders of 30 and 10 in a width of 20 get k = 0.5 and become 15 and 5, leaving the
        // middle column no width.
        const float k = dest.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > dest.height)
    {
        const float k = dest.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float tw = static_cast<float>(texture->Width());
    const float th = static_cast<float>(texture->Height());
    const Rect& r = sprite.PixelRect();
    const float xs[4] = {dest.xMin(), dest.xMin() + left, dest.xMax() - right, dest.xMax()};
    const float ys[4] = {dest.yMin(), dest.yMin() + bottom, dest.yMax() - top, dest.yMax()};
    // Uses the unscaled borders, so a shrunken border still shows its whole part of the texture. A
    // 64-pixel sprite at x = 0 of a 128-pixel texture with borders of 16 gives 0, 0.125, 0.375 and
    // 0.5.
    const float us[4] = {r.x / tw, (r.x + b.left) / tw, (r.xMax() - b.right) / tw, r.xMax() / tw};
    const float vs[4] = {r.y / th, (r.y + b.bottom) / th, (r.yMax() - b.top) / th, r.yMax() / th};
    // Cell by cell, all nine in the sprite's batch.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            if (i == 1 && j == 1 && !fillCenter)
                continue;
            // Drops the cells of a missing border or a squeezed-out middle.
            if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f)
                continue;
            const std::array<Vec2, 4> corners{
                transform.Apply({xs[i], ys[j]}), transform.Apply({xs[i + 1], ys[j]}),
                transform.Apply({xs[i + 1], ys[j + 1]}), transform.Apply({xs[i], ys[j + 1]})};
            DrawQuad(texture, corners, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, color);
        }
}

// Without indices the vertices are taken in order, three per triangle. A texture that has no
// surface or native texture for the active back end draws nothing, rather than a plain-colour
// shape.
void RenderContext::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                  std::span<const int> indices)
{
    if (vertices.empty() || ClippedAway())
        return;
    std::size_t count = indices.empty() ? vertices.size() : indices.size();
    // Leaves out an incomplete last triangle: 8 indices draw 6.
    count -= count % 3;
    if (count == 0)
        return;
    // Out-of-range indices land on the last vertex: with 4 vertices, 9 becomes 3, and so does -1,
    // which turns into a huge unsigned number. The early return on empty vertices keeps size() - 1
    // from wrapping.
    auto index = [&](std::size_t i)
    { return std::min(indices.empty() ? i : static_cast<std::size_t>(indices[i]), vertices.size() - 1); };

    if (_raster)
    {
        const SDL_Surface* surface = texture ? texture->Surface() : nullptr;
        if (texture && !surface)
            return;
        const Texture* root = texture ? texture->Root() : nullptr;
        // An atlas view's pixels are the atlas's: the atlas must outlive the flush too.
        const SDL_Surface* owner = root && root != texture ? root->Surface() : nullptr;
        UseBatch(root, nullptr);
        _stats.triangles += static_cast<int>(count / 3);
        const float tw = surface ? static_cast<float>(surface->w) : 0.0f;
        const float th = surface ? static_cast<float>(surface->h) : 0.0f;
        auto at = [&](std::size_t i)
        {
            // The rasterizer gets texels counted from the top row, so v is flipped: 0.25 on a
            // surface 64 high becomes 48. Here uv refers to the texture's own surface, even for an
            // atlas view.
            const Vertex& v = vertices[index(i)];
            return RasterVertex{v.position.x, FlipY(v.position.y), std::clamp(v.uv.x, 0.0f, 1.0f) * tw,
                                (1.0f - std::clamp(v.uv.y, 0.0f, 1.0f)) * th, v.color};
        };
        for (std::size_t t = 0; t < count; t += 3)
            _raster->DrawTriangle(surface, at(t), at(t + 1), at(t + 2), owner);
        return;
    }

    SDL_Texture* native = texture ? texture->NativeFor(_renderer, _serial) : nullptr;
    if (texture && !native)
        return;
    UseBatch(texture ? texture->Root() : nullptr, native);
    _stats.triangles += static_cast<int>(count / 3);
    // Read after `UseBatch`, which may have emptied the arrays. The caller's indices start at 0,
    // so with 8 vertices already queued index 2 becomes 10.
    const int base = static_cast<int>(_scratchXY.size() / 2);
    for (const Vertex& v : vertices)
        AppendVertex(v, texture);
    for (std::size_t i = 0; i < count; ++i)
        _scratchIndices.push_back(base + static_cast<int>(index(i)));
}

void RenderContext::AppendVertex(const Vertex& v, const Texture* texture)
{
    _scratchXY.push_back(v.position.x);
    _scratchXY.push_back(FlipY(v.position.y));
    const Vec2 uv = texture ? texture->RootUv(v.uv)
                            : Vec2{std::clamp(v.uv.x, 0.0f, 1.0f), std::clamp(1.0f - v.uv.y, 0.0f, 1.0f)};
    _scratchUV.push_back(uv.x);
    _scratchUV.push_back(uv.y);
    const SDL_Color c = ToSdl(v.color);
    std::uint32_t packed;
    // Copies the bytes in memory order, so `FlushBatch` can read them back as SDL_Color whatever
    // the machine's byte order.
    std::memcpy(&packed, &c, sizeof packed);
    _scratchColor.push_back(packed);
}

void RenderContext::PushClip(const Rect& rect)
{
    // Storing the intersection keeps a nested clip inside its parent, and popping restores the
    // parent without recomputing it.
    _clips.push_back(_clips.empty() ? Intersect(rect, Bounds()) : Intersect(rect, _clips.back()));
    ApplyClip();
}

void RenderContext::PopClip()
{
    if (_clips.empty())
    {
        DebugLog::LogWarning("render: PopClip without a matching PushClip");
        return;
    }
    _clips.pop_back();
    ApplyClip();
}

std::optional<Rect> RenderContext::CurrentClip() const
{
    if (_clips.empty())
        return std::nullopt;
    return _clips.back();
}

void RenderContext::ApplyClip()
{
    // Queued drawing belongs to the old clip, so it is submitted before the clip changes.
    CloseBatch();
    if (_clips.empty())
    {
        if (_raster)
            _raster->ResetClip();
        else
            SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const Rect& c = _clips.back();
    // Rounds outwards to keep partly covered pixels: 10.3 to 20.2 becomes 10 to 21. Vertically the
    // flip makes yMax the top edge, so that is the one rounded down.
    const int x0 = static_cast<int>(std::floor(c.xMin()));
    const int x1 = static_cast<int>(std::ceil(c.xMax()));
    const int top = static_cast<int>(std::floor(FlipY(c.yMax())));
    const int bottom = static_cast<int>(std::ceil(FlipY(c.yMin())));
    if (_raster)
    {
        _raster->SetClip({x0, top, x1, bottom});
        return;
    }
    const SDL_Rect r{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(_renderer, &r);
}

std::shared_ptr<Texture> RenderContext::CreateTexture(const SDL_Surface& surface) const
{
    return Texture::FromSurface(surface);
}

} // namespace engine
