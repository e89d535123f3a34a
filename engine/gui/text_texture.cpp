/*
 * Draws the runs of a finished TextLayout into one texture and reports the rectangle it covers in
 * the text's units. RenderTextLayout sizes a transparent canvas from the layout's bounds, renders
 * each run with SDL_ttf and lets BlendOver composite it at its baseline. The layout is y up in
 * units while the surface is y down in pixels, so positions are scaled and flipped on the way.
 * Without a font or visible characters the result stays as constructed.
 */
#include "engine/gui/text_texture.h"

#include "engine/core/debug_log.h"
#include "engine/gui/text_layout.h"
#include "engine/render/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
/// Straight-alpha "source over" of `src` onto `dst` at (x, y) (top-left origin), with the
/// source's alpha multiplied by `alpha`. Both ARGB8888.
void BlendOver(const SDL_Surface& src, SDL_Surface& dst, int x, int y, float alpha)
{
    const int a = static_cast<int>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    for (int row = 0; row < src.h; ++row)
    {
        const int dy = y + row;
        if (dy < 0 || dy >= dst.h)
            continue;
        // Rows are stepped in bytes by `pitch`, which may be larger than the width times four.
        const auto* s = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src.pixels) +
                                                               row * src.pitch);
        auto* d = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst.pixels) + dy * dst.pitch);
        for (int col = 0; col < src.w; ++col)
        {
            const int dx = x + col;
            if (dx < 0 || dx >= dst.w)
                continue;
            const std::uint32_t sp = s[col];
            const int sa = static_cast<int>((sp >> 24) * a / 255);
            if (sa == 0)
                continue;
            const std::uint32_t dp = d[dx];
            const int da = static_cast<int>(dp >> 24);
            // An empty destination or an opaque source needs no mixing. Past this point `sa` is
            // above zero, so the division by `oa` below cannot be by zero.
            if (da == 0 || sa == 255)
            {
                d[dx] = (static_cast<std::uint32_t>(sa) << 24) | (sp & 0x00FFFFFFu);
                continue;
            }
            // out = src·sa + dst·da·(1 − sa), divided by the new alpha.
            const int oa = sa + da * (255 - sa) / 255;
            // Half-opaque white over opaque black: sa = 128, da = 255 gives oa = 255, and each
            // channel becomes 255 * 128 / 255 = 128.
            auto mix = [&](int shift)
            {
                const int sc = static_cast<int>((sp >> shift) & 0xFF);
                const int dc = static_cast<int>((dp >> shift) & 0xFF);
                return static_cast<std::uint32_t>((sc * sa + dc * da * (255 - sa) / 255) / oa) & 0xFF;
            };
            d[dx] = (static_cast<std::uint32_t>(oa) << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
        }
    }
}

// An empty string counts as only spaces too.
bool OnlySpaces(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}
} // namespace

TextTexture RenderTextLayout(const TextLayout& layout)
{
    TextTexture out;
    const Font* font = layout.GetFont().get();
    if (!font || layout.Runs().empty())
        return out;
    const float scale = layout.ScaleFactor();
    int maxPx = 1;
    bool visible = false;
    for (const auto& r : layout.Runs())
    {
        maxPx = std::max(maxPx, r.pixelSize);
        visible = visible || !OnlySpaces(r.text);
    }
    if (!visible)
        return out;

    // Room around the line boxes for marks above and below (Thai) and slanted glyphs.
    const int padX = static_cast<int>(std::ceil(maxPx * 0.2f)) + 1;
    // At a largest size of 20 pixels this gives 7 + 1 = 8 pixels above and below, and `padX` is 4
    // + 1 = 5 on each side.
    const int padY = static_cast<int>(std::ceil(maxPx * 0.35f)) + 1;
    const Rect b = layout.Bounds();
    // Edges round outwards so that no part of the bounds is lost: xMin 10.3 at scale 2 is 20.6,
    // floored to 20 before the padding is taken off.
    const int left = static_cast<int>(std::floor(b.xMin() * scale)) - padX;
    const int right = static_cast<int>(std::ceil(b.xMax() * scale)) + padX;
    const int bottom = static_cast<int>(std::floor(b.yMin() * scale)) - padY;
    const int top = static_cast<int>(std::ceil(b.yMax() * scale)) + padY;
    const int width = std::clamp(right - left, 1, 8192);
    const int height = std::clamp(top - bottom, 1, 8192);

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas)
    {
        DebugLog::LogError(std::string("text surface: ") + SDL_GetError());
        return out;
    }
    SDL_FillRect(canvas, nullptr, 0);
    SDL_LockSurface(canvas);
    for (const auto& run : layout.Runs())
    {
        if (OnlySpaces(run.text))
            continue;
        TTF_Font* face = font->Open(run.face, run.pixelSize, run.style);
        if (!face)
            continue;
        // Rendered opaque, because BlendOver applies the run's alpha; passing it here as well
        // would fade the text twice.
        const SDL_Color color{Color::ToByte(run.color.r), Color::ToByte(run.color.g),
                              Color::ToByte(run.color.b), 255};
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(face, run.text.c_str(), color);
        if (!glyphs)
            continue;
        // BlendOver reads 32-bit ARGB pixels, so other formats are converted. A conversion makes a
        // second surface, which is freed separately from `glyphs`.
        SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? glyphs
                                : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb)
        {
            const int x = static_cast<int>(std::lround(run.x * scale)) - left;
            const int baseline = static_cast<int>(std::lround(run.baseline * scale));
            // `top` is canvas row 0 and the glyph surface starts one ascent above the baseline.
            // With top 50, baseline 20 and ascent 18, drawing starts at row 12.
            const int y = top - (baseline + TTF_FontAscent(face));
            SDL_LockSurface(argb);
            BlendOver(*argb, *canvas, x, y, run.color.a);
            SDL_UnlockSurface(argb);
            if (argb != glyphs)
                SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(glyphs);
    }
    SDL_UnlockSurface(canvas);
    // An exception is caught and logged here so that the canvas below is still freed.
    try
    {
        out.texture = Texture::FromSurface(*canvas, "text");
        // The area includes the padding, so placing the texture over it puts the glyphs back at
        // their layout positions.
        out.area = {left / scale, bottom / scale, width / scale, height / scale};
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string("text texture: ") + e.what());
    }
    SDL_FreeSurface(canvas);
    return out;
}

} // namespace engine
