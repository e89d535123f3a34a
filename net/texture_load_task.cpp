/*
 * Turns the bytes of a loaded image file into a TextureItem and hands it to the task's callback,
 * then to those of the tasks joined to it. The pixel size is read from the raw header first, so
 * the decoder is entered only for a size within bounds. A compressed item may still be packing on
 * a worker after that, and the task waits for it before calling back.
 */
#include "net/texture_load_task.h"

#include "engine/core/debug_log.h"
#include "engine/render/texture.h"
#include "net/texture_manager.h"

#include <SDL.h>
#include <SDL_image.h>
#include <climits>
#include <stdexcept>

namespace net
{

namespace
{
std::string UrlOf(const std::string& key, const std::string& filePath)
{
    if (key.empty())
        throw std::invalid_argument("Invalid key.");
    return !filePath.empty() && filePath[0] == '/' ? "file://" + filePath : filePath;
}

// The caller must have checked that `at + width` lies within `b`. The bytes 01 02 give 0x0102 =
// 258.
std::uint32_t Big(const std::vector<std::uint8_t>& b, std::size_t at, int width)
{
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Walks from the last byte down, so the first one ends up lowest: 40 01 gives 0x0140 = 320. The
// caller checks the bounds here too.
std::uint32_t Little(const std::vector<std::uint8_t>& b, std::size_t at, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Null stands for a refused size, a failed decode and a texture that could not be made alike.
std::shared_ptr<engine::Texture> Decode(const std::vector<std::uint8_t>& bytes)
{
    const auto size = TextureLoadTask::ReadImageSize(bytes);
    if (!size || size->width <= 0 || size->height <= 0 || size->width > TextureLoadTask::MAX_IMAGE_SIDE ||
        size->height > TextureLoadTask::MAX_IMAGE_SIDE)
        return nullptr;
    // The stream reads `bytes` in place, without a copy. The 1 given to IMG_Load_RW closes it even
    // when decoding fails, so only the surface is left to free.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface)
        return nullptr;
    std::shared_ptr<engine::Texture> texture;
    // Catching here lets the surface below be freed on the failing path too; `texture` then stays
    // null.
    try
    {
        texture = engine::Texture::FromSurface(*surface);
    }
    catch (const std::exception& e)
    {
        engine::DebugLog::LogWarning(std::string("TextureLoadTask: ") + e.what());
    }
    SDL_FreeSurface(surface);
    return texture;
}
} // namespace

std::optional<TextureLoadTask::ImageSize> TextureLoadTask::ReadImageSize(const std::vector<std::uint8_t>& b)
{
    const auto starts = [&b](std::initializer_list<int> magic)
    {
        std::size_t i = 0;
        for (int m : magic)
            if (i >= b.size() || b[i++] != m)
                return false;
        return true;
    };
    // A value above INT_MAX would turn negative in the int fields, so it gives no size.
    auto size = [](std::uint32_t w, std::uint32_t h) -> std::optional<ImageSize>
    {
        if (w > 0x7fffffff || h > 0x7fffffff)
            return std::nullopt;
        return ImageSize{static_cast<int>(w), static_cast<int>(h)};
    };
    // PNG: the signature, then the IHDR chunk with width and height (big-endian).
    if (starts({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}) && b.size() >= 24 &&
        Big(b, 12, 4) == 0x49484452)
        return size(Big(b, 16, 4), Big(b, 20, 4));
    // GIF: the logical screen's size (little-endian); every frame lies within it.
    if ((starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) && b.size() >= 10)
        return size(Little(b, 6, 2), Little(b, 8, 2));
    // BMP: width and height of the info header (a negative height is a top-down picture).
    if (starts({'B', 'M'}) && b.size() >= 26)
    {
        const auto height = static_cast<std::int32_t>(Little(b, 22, 4));
        const auto width = static_cast<std::int32_t>(Little(b, 18, 4));
        // INT32_MIN has no positive counterpart in 32 bits and must be refused before the negation
        // below, which turns -480 into 480.
        if (width <= 0 || height == INT32_MIN)
            return std::nullopt;
        return size(static_cast<std::uint32_t>(width),
                    static_cast<std::uint32_t>(height < 0 ? -height : height));
    }
    // JPEG: the segments up to the first start of frame (SOF0..SOF15 but DHT, JPG and DAC).
    if (starts({0xff, 0xd8}))
    {
        std::size_t at = 2;
        // Four bytes cover the marker pair and the two-byte length that follows it.
        while (at + 4 <= b.size())
        {
            if (b[at] != 0xff)
                return std::nullopt;
            const std::uint8_t marker = b[at + 1];
            if (marker == 0xff)
            {
                ++at; // fill byte
                continue;
            }
            const std::uint32_t length = Big(b, at + 2, 2);
            const bool frame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            // In a frame header the height is at +5 and the width at +7, so nine bytes must be
            // present.
            if (frame && at + 9 <= b.size())
                return size(Big(b, at + 7, 2), Big(b, at + 5, 2));
            if (marker == 0xd9 || marker == 0xda || length < 2)
                return std::nullopt; // the end, or the image data, before any frame
            // The length counts its own two bytes but not the marker's: from 2, a length of 16
            // leads to 20.
            at += 2 + length;
        }
    }
    return std::nullopt;
}

TextureLoadTask::TextureLoadTask(std::string key, const std::string& filePath, bool compress,
                                 bool forceOpaque, bool readableIfNoCompress, OnLoadAction onLoadAction)
    : WWWAsyncTask(UrlOf(key, filePath)), mOnLoadAction(std::move(onLoadAction)), mKey(std::move(key)),
      mCompress(compress), mForceOpaque(forceOpaque), mReadableIfNoCompress(readableIfNoCompress)
{
    // Has to be set before the start, because DoTask passes the limit on when it creates the
    // loader.
    maxBytes = MAX_IMAGE_BYTES;
}

engine::Routine TextureLoadTask::OnWWWDone(WebLoader& loader, std::string error)
{
    auto self = shared_from_this();
    if (!error.empty())
        co_return;
    // Engine textures keep their pixels either way; readability is the callers' intent.
    std::shared_ptr<engine::Texture> loaded = Decode(loader.Bytes());
    if (!loaded)
    {
        engine::DebugLog::LogWarning("TextureLoadTask: not an image of at most " +
                                     std::to_string(MAX_IMAGE_SIDE) + " pixels a side: " + url());
        co_return;
    }
    auto item = std::make_shared<TextureItem>(mKey, loaded, mCompress, mForceOpaque, false);
    if (mCompress)
    {
        // The wait ends once the item holds its final textures, so the comparison below sees what
        // it really kept.
        auto ready = engine::WaitWhile([item] { return item->keepWaiting(); });
        co_await ready;
        // The loaded texture goes unless the item kept it as its own (too small to pack).
        if (item->mainTexture() != loaded)
            loaded->ReleasePixels();
    }
    // A cancel can arrive while the item is packing, after DoTask made its own check.
    if (mCanceled)
        co_return;
    if (mOnLoadAction)
        mOnLoadAction(item, false);
    // Follows the chain of joined tasks; the first one of another type ends the walk.
    for (auto t = duplicatedTask(); t; t = t->duplicatedTask())
    {
        auto* joined = dynamic_cast<TextureLoadTask*>(t.get());
        if (!joined)
            break;
        if (joined->mOnLoadAction)
            joined->mOnLoadAction(item, true);
    }
}

} // namespace net
