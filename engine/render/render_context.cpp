#include "engine/render/render_context.h"

#include "engine/core/debug_log.h"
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

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}

Rect Intersect(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.xMin(), b.xMin());
    const float y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax());
    const float y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
} // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, std::uint64_t serial, int width, int height)
    : _renderer(renderer), _serial(serial), _width(width), _height(height)
{
}

void RenderContext::BeginFrame()
{
    if (!_clips.empty())
    {
        _clips.clear();
        ApplyClip();
    }
    _stats = {};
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
}

void RenderContext::Clear(Color color)
{
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_renderer);
    ++_stats.drawCalls;
}

void RenderContext::FillRect(const Rect& rect, Color color, bool blend)
{
    if (rect.width <= 0.0f || rect.height <= 0.0f || ClippedAway())
        return;
    if (blend && color.a <= 0.0f)
        return;
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(_renderer, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    const SDL_FRect r{rect.x, FlipY(rect.yMax()), rect.width, rect.height};
    SDL_RenderFillRectF(_renderer, &r);
    ++_stats.drawCalls;
    _stats.triangles += 2;
}

void RenderContext::DrawQuad(const Texture* texture, const std::array<Vec2, 4>& q, const Rect& uv,
                             Color color)
{
    if (color.a <= 0.0f || ClippedAway())
        return;
    const bool upright =
        Near(q[0].y, q[1].y) && Near(q[2].y, q[3].y) && Near(q[0].x, q[3].x) && Near(q[1].x, q[2].x);
    SDL_Texture* native = texture ? texture->NativeFor(_renderer, _serial) : nullptr;
    if (texture && !native)
        return;

    if (upright)
    {
        const float x0 = std::min(q[0].x, q[1].x);
        const float x1 = std::max(q[0].x, q[1].x);
        const float y0 = std::min(q[0].y, q[3].y);
        const float y1 = std::max(q[0].y, q[3].y);
        if (x1 - x0 <= 0.0f || y1 - y0 <= 0.0f)
            return;
        if (!native)
        {
            FillRect({x0, y0, x1 - x0, y1 - y0}, color);
            return;
        }
        // Mirrored when the picture's left edge (corner 0) lies right of corner 1, or its
        // bottom above its top; a uv rectangle of negative size mirrors too.
        bool flipX = q[1].x < q[0].x;
        bool flipY = q[3].y < q[0].y;
        float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
        if (u1 < u0)
        {
            std::swap(u0, u1);
            flipX = !flipX;
        }
        if (v1 < v0)
        {
            std::swap(v0, v1);
            flipY = !flipY;
        }
        const float tw = static_cast<float>(texture->Width());
        const float th = static_cast<float>(texture->Height());
        SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround((1.0f - v1) * th)),
                     0, 0};
        src.w = static_cast<int>(std::lround(u1 * tw)) - src.x;
        src.h = static_cast<int>(std::lround((1.0f - v0) * th)) - src.y;
        if (src.w <= 0 || src.h <= 0)
            return;
        const SDL_Color c = ToSdl(color);
        SDL_SetTextureColorMod(native, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(native, c.a);
        const SDL_FRect dst{x0, FlipY(y1), x1 - x0, y1 - y0};
        const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0)
            SDL_RenderCopyF(_renderer, native, &src, &dst);
        else
            SDL_RenderCopyExF(_renderer, native, &src, &dst, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        ++_stats.drawCalls;
        _stats.triangles += 2;
        return;
    }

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
    const float us[4] = {r.x / tw, (r.x + b.left) / tw, (r.xMax() - b.right) / tw, r.xMax() / tw};
    const float vs[4] = {r.y / th, (r.y + b.bottom) / th, (r.yMax() - b.top) / th, r.yMax() / th};

    Vertex vertices[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            vertices[j * 4 + i] = {transform.Apply({xs[i], ys[j]}), color, {us[i], vs[j]}};
    int indices[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            if (i == 1 && j == 1 && !fillCenter)
                continue;
            if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f)
                continue;
            const int v = j * 4 + i;
            const int quad[6] = {v, v + 1, v + 5, v, v + 5, v + 4};
            std::copy(quad, quad + 6, indices + n);
            n += 6;
        }
    DrawTriangles(texture, vertices, std::span<const int>(indices, static_cast<std::size_t>(n)));
}

void RenderContext::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                  std::span<const int> indices)
{
    if (vertices.empty() || ClippedAway())
        return;
    SDL_Texture* native = texture ? texture->NativeFor(_renderer, _serial) : nullptr;
    if (texture && !native)
        return;
    const std::size_t n = vertices.size();
    _scratchXY.resize(n * 2);
    _scratchUV.resize(n * 2);
    _scratchColor.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vertex& v = vertices[i];
        _scratchXY[i * 2] = v.position.x;
        _scratchXY[i * 2 + 1] = FlipY(v.position.y);
        _scratchUV[i * 2] = v.uv.x;
        _scratchUV[i * 2 + 1] = 1.0f - v.uv.y;
        const SDL_Color c = ToSdl(v.color);
        std::memcpy(&_scratchColor[i], &c, sizeof c);
    }
    if (native)
    {
        SDL_SetTextureColorMod(native, 255, 255, 255);
        SDL_SetTextureAlphaMod(native, 255);
    }
    else
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    const int count = indices.empty() ? static_cast<int>(n) : static_cast<int>(indices.size());
    SDL_RenderGeometryRaw(_renderer, native, _scratchXY.data(), sizeof(float) * 2,
                          reinterpret_cast<const SDL_Color*>(_scratchColor.data()), sizeof(std::uint32_t),
                          _scratchUV.data(), sizeof(float) * 2, static_cast<int>(n),
                          indices.empty() ? nullptr : indices.data(), indices.empty() ? 0 : count,
                          indices.empty() ? 0 : static_cast<int>(sizeof(int)));
    ++_stats.drawCalls;
    _stats.triangles += count / 3;
}

void RenderContext::PushClip(const Rect& rect)
{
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
    if (_clips.empty())
    {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const Rect& c = _clips.back();
    const int x0 = static_cast<int>(std::floor(c.xMin()));
    const int x1 = static_cast<int>(std::ceil(c.xMax()));
    const int top = static_cast<int>(std::floor(FlipY(c.yMax())));
    const int bottom = static_cast<int>(std::ceil(FlipY(c.yMin())));
    const SDL_Rect r{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(_renderer, &r);
}

std::shared_ptr<Texture> RenderContext::CreateTexture(const SDL_Surface& surface) const
{
    return Texture::FromSurface(surface);
}

} // namespace engine
