#include "net/texture_load_task.h"

#include "engine/core/debug_log.h"
#include "engine/render/texture.h"
#include "net/texture_manager.h"

#include <SDL.h>
#include <SDL_image.h>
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

std::shared_ptr<engine::Texture> Decode(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface)
        return nullptr;
    std::shared_ptr<engine::Texture> texture;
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

TextureLoadTask::TextureLoadTask(std::string key, const std::string& filePath, bool compress,
                                 bool forceOpaque, bool readableIfNoCompress, OnLoadAction onLoadAction)
    : WWWAsyncTask(UrlOf(key, filePath)), mOnLoadAction(std::move(onLoadAction)), mKey(std::move(key)),
      mCompress(compress), mForceOpaque(forceOpaque), mReadableIfNoCompress(readableIfNoCompress)
{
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
        engine::DebugLog::LogWarning("TextureLoadTask: not an image: " + url());
        co_return;
    }
    auto item = std::make_shared<TextureItem>(mKey, loaded, mCompress, mForceOpaque, false);
    if (mCompress)
    {
        auto ready = engine::WaitWhile([item] { return item->keepWaiting(); });
        co_await ready;
        // The loaded texture goes unless the item kept it as its own (too small to pack).
        if (item->mainTexture() != loaded)
            loaded->ReleasePixels();
    }
    if (mCanceled)
        co_return;
    if (mOnLoadAction)
        mOnLoadAction(item, false);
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
