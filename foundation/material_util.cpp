/*
 * Maps rendering modes to material settings, copies and releases textures, encodes them as JPEG,
 * and draws byte data as coloured cells. A mode is first looked up as a plain settings value and
 * then written to the material, so the table can be read without a material. JPEG encoding runs
 * through a small SDL stream whose callbacks grow a byte vector in memory; the save routine
 * encodes first and then waits for a file saver to write the result.
 */
#include "foundation/material_util.h"

#include "engine/core/debug_log.h"
#include "engine/render/texture.h"
#include "foundation/async_file_saver.h"
#include "foundation/bitwise_util.h"
#include "foundation/material.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace foundation
{

// Each mode lists the keywords of the other modes as off, so switching a material from one mode to
// another leaves no stale keyword behind. A value outside the enum gets the struct's defaults,
// which blend like Opaque but touch no keyword.
RenderingModeSettings MaterialUtil::GetRenderingModeSettings(RenderingMode renderingMode)
{
    switch (renderingMode)
    {
    case RenderingMode::Opaque:
        return {-1,
                BlendFactor::One,
                BlendFactor::Zero,
                true,
                "",
                {ALPHATEST_ON, ALPHABLEND_ON, ALPHAPREMULTIPLY_ON}};
    case RenderingMode::Cutout:
        return {2450, BlendFactor::One, BlendFactor::Zero,
                true, ALPHATEST_ON,     {ALPHABLEND_ON, ALPHAPREMULTIPLY_ON}};
    case RenderingMode::Fade:
        // Source alpha scales the source colour here: at alpha 0.5 the result is half source and
        // half destination. Depth is not written, so what lies behind can still be drawn later.
        return {3000,  BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
                false, ALPHABLEND_ON,         {ALPHATEST_ON, ALPHAPREMULTIPLY_ON}};
    case RenderingMode::Transparent:
        // The source factor is one, so the colour must already be multiplied by its alpha; alpha
        // only dims the destination.
        return {3000,  BlendFactor::One,    BlendFactor::OneMinusSrcAlpha,
                false, ALPHAPREMULTIPLY_ON, {ALPHATEST_ON, ALPHABLEND_ON}};
    }
    return {};
}

void MaterialUtil::SetMaterialRenderingMode(Material& material, RenderingMode renderingMode)
{
    const RenderingModeSettings settings = GetRenderingModeSettings(renderingMode);
    auto blendValue = [](BlendFactor f)
    {
        // The engine's blend factor numbering: zero 0, one 1, source alpha 5, one minus it 10.
        switch (f)
        {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return 1;
        case BlendFactor::SrcAlpha:
            return 5;
        case BlendFactor::OneMinusSrcAlpha:
            return 10;
        }
        return 1;
    };
    material.SetInt(SRC_BLEND, blendValue(settings.srcBlend));
    material.SetInt(DST_BLEND, blendValue(settings.dstBlend));
    material.SetInt(Z_WRITE, settings.zWrite ? 1 : 0);
    // Unused entries are empty strings and are skipped.
    for (std::string_view off : settings.keywordsOff)
        if (!off.empty())
            material.DisableKeyword(off);
    if (!settings.keywordOn.empty())
        material.EnableKeyword(settings.keywordOn);
    material.renderQueue = settings.renderQueue;
}

void MaterialUtil::DestroyTexture(std::shared_ptr<engine::Texture>& texture, bool readable)
{
    // Either side above 1 is enough, so a 1 x 64 strip is released too. This must come before the
    // reset, which drops only this caller's reference while other holders keep the object.
    if (texture && readable && (texture->Width() > 1 || texture->Height() > 1))
        texture->ReleasePixels();
    texture.reset();
}

std::shared_ptr<engine::Texture> MaterialUtil::CopyTexture(const engine::Texture& texture,
                                                           bool /*dstReadable*/)
{
    // A texture without a surface has nothing to copy, so callers must expect null. The filter is
    // carried over separately after the surface is copied.
    if (!texture.Surface())
        return nullptr;
    auto copy = engine::Texture::FromSurface(*texture.Surface(), texture.Name());
    copy->SetFilter(texture.Filter());
    return copy;
}

std::shared_ptr<engine::Texture> MaterialUtil::CopyNonReadableTexture(const engine::Texture& texture,
                                                                      bool hasAlpha, bool dstReadable)
{
    auto copy = CopyTexture(texture, dstReadable);
    if (!copy || hasAlpha)
        return copy;
    SDL_Surface* s = copy->Surface();
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
    {
        // Rows are stepped by pitch, in bytes, because a row may be padded beyond its pixels. Each
        // pixel is treated as one 32-bit word, so the surface needs a 4-byte format; setting the
        // alpha mask bits turns alpha 0x80 into 0xFF and leaves the colour alone.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            row[x] |= s->format->Amask;
    }
    SDL_UnlockSurface(s);
    return copy;
}

namespace
{
// The stream callbacks share two pointers: data1 is the byte vector and data2 the current
// position. Both belong to EncodeToJPG and must outlive the stream.
Sint64 SDLCALL GrowSize(SDL_RWops* rw)
{
    return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1)->size());
}
Sint64 SDLCALL GrowSeek(SDL_RWops* rw, Sint64 offset, int whence)
{
    auto* pos = static_cast<Sint64*>(rw->hidden.unknown.data2);
    const Sint64 size = GrowSize(rw);
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? *pos : size;
    // A seek before the start fails and leaves the position unchanged. Seeking past the end is
    // allowed; the next write then fills the gap with zeros through resize.
    if (base + offset < 0)
        return -1;
    *pos = base + offset;
    return *pos;
}
size_t SDLCALL GrowRead(SDL_RWops*, void*, size_t, size_t)
{
    // The stream is write-only, so a read reports no items.
    return 0;
}
size_t SDLCALL GrowWrite(SDL_RWops* rw, const void* data, size_t size, size_t count)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
    auto* pos = static_cast<Sint64*>(rw->hidden.unknown.data2);
    const std::size_t n = size * count;
    const auto end = static_cast<std::size_t>(*pos) + n;
    // Grows only when the write passes the end, so bytes already there are overwritten after a
    // seek back. With 10 bytes and position 8, writing 4 grows the vector to 12 and replaces bytes
    // 8 to 11.
    if (bytes->size() < end)
        bytes->resize(end);
    std::memcpy(bytes->data() + *pos, data, n);
    *pos = static_cast<Sint64>(end);
    return count;
}
int SDLCALL GrowClose(SDL_RWops* rw)
{
    // Frees only the stream structure; the vector is still needed for the result.
    SDL_FreeRW(rw);
    return 0;
}
} // namespace

std::optional<std::vector<std::uint8_t>> MaterialUtil::EncodeToJPG(const engine::Texture& texture,
                                                                   int quality)
{
    if (!texture.Surface())
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    Sint64 pos = 0;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        return std::nullopt;
    rw->size = GrowSize;
    rw->seek = GrowSeek;
    rw->read = GrowRead;
    rw->write = GrowWrite;
    rw->close = GrowClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->hidden.unknown.data2 = &pos;
    // The 1 hands the stream to SDL_image, which closes it through GrowClose, so rw must not be
    // used or freed afterwards. A quality of 0 becomes 1 and 150 becomes 100.
    const int result = IMG_SaveJPG_RW(texture.Surface(), rw, 1, std::clamp(quality, 1, 100));
    if (result != 0 || bytes.empty())
        return std::nullopt;
    return bytes;
}

// The texture and path are taken by value so that they live in the coroutine frame across the
// wait. Encoding runs in one go before the first suspension; a null texture or failed encoding
// logs a warning and ends the routine.
engine::Routine MaterialUtil::SaveTextureToJPG(std::shared_ptr<engine::Texture> texture, std::string savePath,
                                               int quality)
{
    auto bytes = texture ? EncodeToJPG(*texture, quality) : std::nullopt;
    if (!bytes)
    {
        engine::DebugLog::LogWarning("SaveTextureToJPG: cannot encode " + savePath);
        co_return;
    }
    auto saver = std::make_shared<AsyncFileSaver>(savePath, std::move(*bytes));
    // The lambda holds its own reference to the saver, keeping it alive while the condition is
    // polled.
    auto done = engine::WaitUntil([saver] { return !saver->keepWaiting(); });
    co_await done;
}

std::uint32_t DataToColorVisualizer::ColorOf(std::uint8_t value)
{
    if (value == 0)
        return 0xFF000000u;
    // 15 hues for the low four bits (0 stays black), brightness from the high four.
    static constexpr std::uint32_t HUES[16] = {0x000000, 0xE6194B, 0x3CB44B, 0xFFE119, 0x4363D8, 0xF58231,
                                               0x911EB4, 0x46F0F0, 0xF032E6, 0xBCF60C, 0xFABEBE, 0x008080,
                                               0xE6BEFF, 0x9A6324, 0xFFFAC8, 0x800000};
    const int low = value & 0x0F;
    // Black is reserved for the value 0, so a non-zero byte whose low bits are 0, such as 0x10,
    // takes entry 15 instead.
    const std::uint32_t hue = HUES[low == 0 ? 15 : low];
    // Brightness follows the number of set high bits, not their value: 0x10 and 0x80 are equally
    // bright.
    const int level = BitwiseUtil::BitCount(static_cast<std::uint32_t>(value >> 4)); // 0..4
    auto channel = [&](int shift)
    {
        const int c = static_cast<int>((hue >> shift) & 0xFF);
        // Scales from half brightness at level 0 to full at level 4. For 0x31 the hue is E6194B
        // and the level 2, so each channel is multiplied by 6/8, giving 0xFFAC1238.
        return static_cast<std::uint32_t>(c * (4 + level) / 8) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

std::shared_ptr<engine::Texture> DataToColorVisualizer::Render(const std::vector<std::uint8_t>& data,
                                                               int columns, int cellSize)
{
    // Checked first because both values are divisors below.
    if (columns < 1 || cellSize < 1)
        throw std::invalid_argument("DataToColorVisualizer: columns and cellSize must be at least 1");
    // Rounds up to whole rows: 10 values in 4 columns give 3. Empty data still gets one black row,
    // so the texture never has zero height.
    const int rows = std::max(1, static_cast<int>((data.size() + columns - 1) / columns));
    const int w = columns * cellSize, h = rows * cellSize;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Maps a pixel back to its value: with 4 columns and 8-pixel cells, x 17 and y 9 fall
            // in column 2 of row 1, index 6. Cells past the last value are drawn as 0.
            const std::size_t i = static_cast<std::size_t>(y / cellSize) * columns + x / cellSize;
            const std::uint32_t c = ColorOf(i < data.size() ? data[i] : 0);
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // ColorOf packs alpha in the top byte, then red, green and blue, while the buffer
            // wants red first and alpha last.
            px[0] = static_cast<std::uint8_t>(c >> 16);
            px[1] = static_cast<std::uint8_t>(c >> 8);
            px[2] = static_cast<std::uint8_t>(c);
            px[3] = static_cast<std::uint8_t>(c >> 24);
        }
    return engine::Texture::FromRgba(w, h, rgba.data(), "DataToColorVisualizer");
}

} // namespace foundation
