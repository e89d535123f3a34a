/** @file
 * `RenderContext`: the drawing calls of the engine, their clip stack, batches and statistics,
 * over one of the back-ends of `render_backend.h`.
 */
#include "engine/render/render_context.h"

#include "engine/core/debug_log.h"
#include "engine/render/gpu_render_backend.h"
#include "engine/render/software_render_backend.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
Rect Intersect(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.xMin(), b.xMin());
    const float y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax());
    const float y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Contexts enter in their constructors and leave in their destructor; the pointers own nothing.
// Being a local static, the list exists by the time the first context registers.
std::vector<RenderContext*>& LiveContexts()
{
    static std::vector<RenderContext*> contexts;
    return contexts;
}
} // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, std::uint64_t serial, int width, int height)
    : _backend(std::make_unique<GpuRenderBackend>(renderer, serial, height)), _serial(serial), _width(width),
      _height(height)
{
    LiveContexts().push_back(this);
}

RenderContext::RenderContext(SDL_Surface* target, std::uint64_t serial)
    : _backend(std::make_unique<SoftwareRenderBackend>(target)), _serial(serial), _width(target->w),
      _height(target->h)
{
    LiveContexts().push_back(this);
}

RenderContext::~RenderContext()
{
    // `TextureGone` follows every pointer in the list, so a destroyed context must not stay in it.
    std::erase(LiveContexts(), this);
}

SDL_Renderer* RenderContext::Native() const
{
    return _backend->Native();
}

bool RenderContext::IsSoftware() const
{
    return _backend->IsSoftware();
}

// Matches by pointer against `_batchTexture`, which `DrawTriangles` sets to a texture's `Root()`,
// so only a root texture finds its batch.
void RenderContext::TextureGone(const Texture* texture)
{
    // A batch must not outlive the native texture it draws from.
    for (RenderContext* context : LiveContexts())
        if (context->_batchOpen && context->_batchTexture == texture)
        {
            context->FlushBatch();
            // Closed as well as sent: a new texture allocated at the same address would otherwise
            // seem to continue this batch.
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
    // Forgetting the last texture makes the first textured batch of each frame count as a switch.
    _lastTexture = nullptr;
}

void RenderContext::EndFrame()
{
    if (!_clips.empty())
    {
        DebugLog::LogWarning("render: " + std::to_string(_clips.size()) +
                             " clip rectangle(s) still pushed at the end of the frame");
        // Dropped here so that a forgotten `PopClip` cannot restrict the next frame.
        _clips.clear();
        ApplyClip();
    }
    Flush();
    CloseBatch();
}

// Sends and finishes what is queued but leaves the batch open: later drawing with the same texture
// joins it without counting another draw call.
void RenderContext::Flush()
{
    FlushBatch();
    _stats.redrawnPixels += _backend->Finish();
}

// Continues the open batch if the texture is the same, else sends it and starts another. Call it
// after `Prepare`, since `StartBatch` takes the texture last prepared.
void RenderContext::UseBatch(const Texture* texture)
{
    if (_batchOpen && texture == _batchTexture)
        return;
    FlushBatch();
    _batchOpen = true;
    _batchTexture = texture;
    _backend->StartBatch();
    ++_stats.drawCalls;
    if (texture && texture != _lastTexture)
        ++_stats.textureSwitches;
    // Plain colour leaves the last texture alone: drawing A, A, plain, A makes three draw calls
    // but one texture switch.
    if (texture)
        _lastTexture = texture;
}

// Unlike `FlushBatch`, this forces the next drawing to start a new batch, even with the same
// texture.
void RenderContext::CloseBatch()
{
    FlushBatch();
    _batchOpen = false;
}

void RenderContext::FlushBatch()
{
    // Also reached with no batch open, as in the first `BeginFrame`, so back-ends must accept
    // that.
    _backend->SendBatch();
}

void RenderContext::Clear(Color color)
{
    // Sent first, or triangles queued before the clear would land on top of it.
    CloseBatch();
    ++_stats.drawCalls;
    _backend->Clear(color);
}

void RenderContext::FillRect(const Rect& rect, Color color, bool blend)
{
    if (rect.width <= 0.0f || rect.height <= 0.0f || ClippedAway())
        return;
    // Only a blended fill can be skipped when transparent; a replacing one still overwrites the
    // pixels.
    if (blend && color.a <= 0.0f)
        return;
    if (blend)
    {
        // Blended: plain colour, batched with other plain-colour drawing.
        _backend->Prepare(nullptr);
        UseBatch(nullptr);
        _stats.triangles += 2;
        _backend->FillRect(rect, color, true);
        return;
    }
    // Replacing the pixels is a blending of its own: a call of its own.
    CloseBatch();
    ++_stats.drawCalls;
    _stats.triangles += 2;
    _backend->FillRect(rect, color, false);
}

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
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    static constexpr int INDICES[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, vertices, INDICES);
}

// Flips by swapping the destination corners while `uv` stays as given; both flips together turn
// the picture by 180°.
void RenderContext::DrawTexture(const Texture* texture, const Rect& dest, const Rect& uv, Color color,
                                bool flipX, bool flipY)
{
    Vec2 bl{dest.xMin(), dest.yMin()}, br{dest.xMax(), dest.yMin()}, tr{dest.xMax(), dest.yMax()},
        tl{dest.xMin(), dest.yMax()};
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

// Cuts the sprite into a 3×3 grid: corners keep their scaled border size, edges stretch along one
// axis and the centre along both.
void RenderContext::DrawSliced(const Sprite& sprite, const Rect& dest, Color color, float borderScale,
                               const Affine2& transform, bool fillCenter)
{
    if (!sprite.HasBorder())
    {
        DrawSprite(sprite, dest, color, transform);
        return;
    }
    const Texture* texture = sprite.GetTexture().get();
    // The texture is required here because its size divides the pixel positions below.
    if (!texture || dest.width <= 0.0f || dest.height <= 0.0f || color.a <= 0.0f)
        return;
    const SpriteBorder& b = sprite.Border();
    float left = b.left * borderScale, right = b.right * borderScale;
    float bottom = b.bottom * borderScale, top = b.top * borderScale;
    // Borders wider than the rectangle shrink together, keeping their proportion.
    if (left + right > dest.width)
    {
        // Borders of 30 and 10 on a width of 20 give k = 0.5, so 15 and 5; the middle column is
        // then empty and skipped below.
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
    // Texture coordinates use the unscaled borders, so a scaled or shrunk border squeezes its
    // picture instead of cropping it. With a texture 100 wide, r.x = 20 and a left border of 5,
    // the first column spans 0.20 to 0.25.
    const float us[4] = {r.x / tw, (r.x + b.left) / tw, (r.xMax() - b.right) / tw, r.xMax() / tw};
    const float vs[4] = {r.y / th, (r.y + b.bottom) / th, (r.yMax() - b.top) / th, r.yMax() / th};
    // Cell by cell, all nine in the sprite's batch.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            if (i == 1 && j == 1 && !fillCenter)
                continue;
            if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f)
                continue;
            const std::array<Vec2, 4> corners{
                transform.Apply({xs[i], ys[j]}), transform.Apply({xs[i + 1], ys[j]}),
                transform.Apply({xs[i + 1], ys[j + 1]}), transform.Apply({xs[i], ys[j + 1]})};
            DrawQuad(texture, corners, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, color);
        }
}

void RenderContext::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                  std::span<const int> indices)
{
    // `TriangleList` clamps bad indices to the last vertex, which needs at least one vertex to
    // exist.
    if (vertices.empty() || ClippedAway())
        return;
    std::size_t count = indices.empty() ? vertices.size() : indices.size();
    // An incomplete last triangle is dropped: 8 corners become 6.
    count -= count % 3;
    if (count == 0 || !_backend->Prepare(texture))
        return;
    // Keyed by the root, so textures sharing one also share a batch.
    UseBatch(texture ? texture->Root() : nullptr);
    _stats.triangles += static_cast<int>(count / 3);
    _backend->DrawTriangles(texture, {vertices, indices, count});
}

void RenderContext::PushClip(const Rect& rect)
{
    // Each entry is already cut to the one below it, so nested clips only narrow and `PopClip`
    // just returns to the previous entry.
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
    // Queued triangles belong to the old clip and must be sent before it changes.
    CloseBatch();
    if (_clips.empty())
    {
        _backend->SetClip(nullptr);
        return;
    }
    const Rect& c = _clips.back();
    // Rounds outwards so partly covered pixels stay drawable: 10.3 to 20.2 becomes [10, 21).
    // Vertically the axis flips, so `yMax` gives the top.
    const int x0 = static_cast<int>(std::floor(c.xMin()));
    const int x1 = static_cast<int>(std::ceil(c.xMax()));
    const int top = static_cast<int>(std::floor(FlipY(c.yMax())));
    const int bottom = static_cast<int>(std::ceil(FlipY(c.yMin())));
    const PixelClip clip{x0, top, x1, bottom};
    // Points to a local, so a back-end must not keep the pointer after the call.
    _backend->SetClip(&clip);
}

std::shared_ptr<Texture> RenderContext::CreateTexture(const SDL_Surface& surface) const
{
    return Texture::FromSurface(surface);
}

} // namespace engine
