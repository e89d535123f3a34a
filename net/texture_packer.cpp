/*
 * Splits a texture into half-size colour and full-size brightness, and can join the two again.
 * Both directions build their images through Make, which asks a function for each pixel, and both
 * rely on the same Luma weights. PackAsync runs Pack on a worker inside a coroutine and calls back
 * after it.
 */
#include "net/texture_packer.h"

#include "engine/render/texture.h"
#include "net/async_task_scheduler.h"
#include "net/background_work.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace net
{

namespace
{
// The weights add up to 1, so a grey keeps its value, and scaling a colour by k scales its luma by
// k. Join depends on both.
float Luma(const engine::Color& c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// The clamp matters for Join, whose rescaled channels can exceed 1. 0.5 gives 127.5, which rounds
// to 128.
std::uint8_t Byte(float v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

/// RGBA bytes of a w × h image whose pixel (x, y from the bottom) is `at(x, y)`, rows from the top.
template <class F>
std::shared_ptr<engine::Texture> Make(int w, int h, const std::string& name, F at)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const engine::Color c = at(x, y);
            // Turns the rows over: with h = 4, y = 0 is written to row 3, the last in memory.
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
            p[3] = 255;
        }
    return engine::Texture::FromRgba(w, h, rgba.data(), name);
}
} // namespace

// Stops at the first pixel with any transparency; a fully opaque texture is walked to the end.
bool TexturePacker::IsOpaque(const engine::Texture& texture)
{
    for (int y = 0; y < texture.Height(); ++y)
        for (int x = 0; x < texture.Width(); ++x)
            if (texture.GetPixel(x, y).a < 1.0f)
                return false;
    return true;
}

void TexturePacker::Pack(const engine::Texture& texture, std::shared_ptr<engine::Texture>& main,
                         std::shared_ptr<engine::Texture>& second)
{
    const int w = texture.Width(), h = texture.Height();
    // Rounds up so that an odd last column or row gets a texel of its own: 5 x 3 becomes 3 x 2.
    const int mw = std::max(1, (w + 1) / 2), mh = std::max(1, (h + 1) / 2);
    main = Make(mw, mh, texture.Name() + "_main",
                [&](int x, int y)
                {
                    float r = 0, g = 0, b = 0;
                    int n = 0;
                    // Averages the 2 x 2 block, counting only pixels inside the image. With w = 5,
                    // x = 2 covers column 4 alone. `n` is never 0, since the block's first pixel
                    // always lies inside.
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            if (2 * x + dx < w && 2 * y + dy < h)
                            {
                                const auto c = texture.GetPixel(2 * x + dx, 2 * y + dy);
                                r += c.r, g += c.g, b += c.b, ++n;
                            }
                    return engine::Color{r / n, g / n, b / n, 1.0f};
                });
    second = Make(w, h, texture.Name() + "_second",
                  [&](int x, int y)
                  {
                      // The luma goes into all three channels; Join reads it back from red.
                      const float l = Luma(texture.GetPixel(x, y));
                      return engine::Color{l, l, l, 1.0f};
                  });
}

std::shared_ptr<engine::Texture> TexturePacker::Join(const engine::Texture& main,
                                                     const engine::Texture& second, bool greyscale)
{
    return Make(second.Width(), second.Height(), second.Name() + "_joined",
                [&](int x, int y)
                {
                    const float l = second.GetPixel(x, y).r;
                    if (greyscale)
                        return engine::Color{l, l, l, 1.0f};
                    // The reverse of the halving in Pack: columns 2 and 3 share main texel 1.
                    const engine::Color c = main.GetPixel(x / 2, y / 2);
                    const float base = Luma(c);
                    // A nearly black texel has no usable hue and would make the division below
                    // blow up, so the pixel becomes a plain grey of its luma.
                    if (base < 1e-4f)
                        return engine::Color{l, l, l, 1.0f};
                    // For pure red, `base` is 0.299; with l = 0.598, k is 2 and red becomes 2.0,
                    // which Byte cuts to 255.
                    const float k = l / base;
                    return engine::Color{c.r * k, c.g * k, c.b * k, 1.0f};
                });
}

namespace
{
// The parameters are taken by value, so they live in the coroutine across the wait.
engine::Routine IPack(std::shared_ptr<engine::Texture> texture, TexturePacker::Packed onPacked)
{
    // The pixels are walked on a worker (a frame's time for a large texture); the pair is
    // handed over on the main thread.
    struct Pair
    {
        std::shared_ptr<engine::Texture> main, second;
    };
    // Shared between the worker's function, which fills it, and the coroutine, which reads it only
    // after the wait.
    auto pair = std::make_shared<Pair>();
    std::function<void()> pack = [texture, pair] { TexturePacker::Pack(*texture, pair->main, pair->second); };
    co_await BackgroundWork::IRun(std::move(pack));
    if (onPacked)
        onPacked(pair->main, pair->second);
}
} // namespace

// No handle is returned, so a pack cannot be stopped from here; `onPacked` must check for itself
// that its target still exists, as TextureItem does.
void TexturePacker::PackAsync(std::shared_ptr<engine::Texture> texture, Packed onPacked)
{
    AsyncTaskScheduler::StartCoroutineStatic(IPack(std::move(texture), std::move(onPacked)));
}

} // namespace net
