/*
 * Keeps textures shared by key and frees them once nobody retains them. A TextureItem owns its
 * textures and a count, where -1 marks it as cleared; with compression it may go on packing after
 * construction, and the packer's callback then swaps in the pair. The manager lowers counts
 * through ReleaseTexture, which only lists the key and posts one GC, so an entry retained again
 * before that pass survives.
 */
#include "net/texture_manager.h"

#include "engine/core/debug_log.h"
#include "engine/render/texture.h"
#include "foundation/material.h"
#include "foundation/material_util.h"
#include "net/async_task_scheduler.h"
#include "net/texture_packer.h"

#include <algorithm>
#include <stdexcept>

using namespace foundation;

namespace net
{

// Both checks come before the item is counted: a throwing constructor runs no destructor, so
// nothing would take the count back.
TextureItem::TextureItem(std::string key, std::shared_ptr<engine::Texture> texture, bool compress,
                         [[maybe_unused]] bool forceOpaque, bool fromResource)
{
    if (key.empty())
        throw std::invalid_argument("Invalid key.");
    if (!texture)
        throw std::invalid_argument("Invalid texture");
    ++sItemCount;
    texture->SetName(key);
    mKey = std::move(key);
    mMainTexture = texture;

    const bool packable = texture->Width() >= 2 && texture->Height() >= 2;
    // A resource texture may be destroyed only where compression puts a copy or a packed pair in
    // its place. A 1 x 64 resource is too small for that and is left alone; a 64 x 64 one with
    // `compress` is not.
    mCanDestroy = !fromResource || (packable && compress);
    if (packable && compress)
    {
        // Only a texture without alpha is packed: the pair keeps no alpha, so `forceOpaque`
        // cannot make a texture with it packable (it would come out opaque).
        if (TexturePacker::IsOpaque(*texture))
        {
            mShaderName = TexturePacker::OPAQUE_SHADER;
            std::weak_ptr<bool> alive = mAlive;
            TexturePacker::PackAsync(texture,
                                     [this, alive](auto main, auto second)
                                     {
                                         // The item may have been destroyed or cleared while the
                                         // worker ran. `alive` is tested first, because
                                         // IsCleared() already reads `this`.
                                         if (alive.expired() || IsCleared())
                                             return;
                                         mMainTexture = std::move(main);
                                         mSecondTexture = std::move(second);
                                         mCompressed = true;
                                     });
            // `mCompressed` is still false here, so keepWaiting() holds until the callback above
            // sets it.
            return;
        }
        // With a copy the item no longer shares the given texture, and the loading task can
        // release that one's pixels.
        mMainTexture = MaterialUtil::CopyTexture(*texture, false);
    }
    mCompressed = true;
}

// A cleared item was already taken off the count by Clear(), which left -1 behind.
TextureItem::~TextureItem()
{
    if (mRetainCount >= 0)
        --sItemCount;
}

// From 2 the count drops to 1 and the textures stay; the next call reaches 0 and clears. At -1
// neither test holds, so a further call does nothing.
void TextureItem::Release()
{
    if (mRetainCount > 0)
        --mRetainCount;
    if (mRetainCount == 0)
        Clear();
}

void TextureItem::Clear()
{
    if (mRetainCount != 0)
        return;
    --sItemCount;
    if (mCanDestroy)
        MaterialUtil::DestroyTexture(mMainTexture, true);
    mMainTexture.reset();
    // The second texture only ever comes from the packer, so it goes whatever `mCanDestroy` says.
    MaterialUtil::DestroyTexture(mSecondTexture, true);
    mRetainCount = -1;
}

// Once the item is cleared, `material` is left as it was. Greyscale is a shader of its own for
// default items, but a property of the same shader for packed ones.
void TextureItem::UpdateMaterial(std::shared_ptr<Material>& material, bool greyscale) const
{
    if (!mMainTexture)
        return;
    std::string shader = mShaderName;
    if (greyscale && shader == SHADER_DEFAULT)
        shader = SHADER_DEFAULT_GREYSCALE;
    material = std::make_shared<Material>(shader);
    material->mainTexture = mMainTexture;
    if (shader == TexturePacker::OPAQUE_SHADER)
    {
        material->SetFloat(TexturePacker::GREYSCALE_PROPERTY, greyscale ? 1.0f : 0.0f);
        material->SetTexture(TexturePacker::SECOND_TEXTURE_PROPERTY, mSecondTexture);
    }
}

// `mSelf` is the manager's life sign: a posted GC holds it weakly and does nothing once the
// manager is gone.
TextureManager::TextureManager(const std::string& name)
    : mName("TextureManager[" + name + "]"), mSelf(std::make_shared<TextureManager*>(this))
{
}

TextureManager::~TextureManager() = default;

std::vector<std::pair<std::string, std::shared_ptr<TextureItem>>>::iterator
TextureManager::Find(const std::string& key)
{
    return std::find_if(mTextures.begin(), mTextures.end(), [&key](const auto& e) { return e.first == key; });
}

// The count is not raised; a caller who keeps the item has to retain it.
std::shared_ptr<TextureItem> TextureManager::GetTexture(const std::string& key) const
{
    for (const auto& [k, item] : mTextures)
        if (k == key)
            return item;
    return nullptr;
}

bool TextureManager::SetTexture(std::shared_ptr<TextureItem>& item, bool canReplace)
{
    if (!item)
        return false;
    auto it = Find(item->key());
    if (it == mTextures.end())
    {
        mTextures.emplace_back(item->key(), item);
        return false;
    }
    if (it->second == item)
        return false;
    if (canReplace)
    {
        // The replaced item is neither released nor cleared here, so its other holders can go on
        // using it.
        it->second = item;
        return false;
    }
    // Must happen before `item` is overwritten. An unretained item is cleared by this at once. The
    // cached item's count stays as it is.
    item->Release();
    item = it->second;
    return true;
}

void TextureManager::ReleaseTexture(const std::string& key)
{
    if (key.empty())
        return;
    auto it = Find(key);
    if (it == mTextures.end())
        return;
    TextureItem& item = *it->second;
    // Unretain() rather than Release(), so the textures stay usable until the pass.
    item.Unretain();
    if (item.retainCount() > 0)
        return;
    // A key released, retained and released again within one frame is listed twice; GC copes with
    // that.
    mTextureToRemove.push_back(key);
    if (mGcScheduled)
        return;
    mGcScheduled = true;
    std::weak_ptr<TextureManager*> self = mSelf;
    AsyncTaskScheduler::PostDelayed(
        [self]
        {
            if (auto manager = self.lock())
                (*manager)->GC();
        },
        0.0f);
}

// Unlike SetTexture, this files the item under the given key, whatever its own key is, and leaves
// the old item's count alone.
void TextureManager::ReplaceTexture(const std::string& key, std::shared_ptr<TextureItem> item)
{
    if (key.empty())
        return;
    if (auto it = Find(key); it != mTextures.end())
        it->second = std::move(item);
    else
        mTextures.emplace_back(key, std::move(item));
}

void TextureManager::GC()
{
    int removed = 0;
    for (auto key = mTextureToRemove.rbegin(); key != mTextureToRemove.rend(); ++key)
    {
        auto it = Find(*key);
        // Skips a key already erased through an earlier listing, and an entry retained again since
        // it was listed. For a key listed twice, `removed` therefore rises by one.
        if (it == mTextures.end() || (it->second && it->second->retainCount() > 0))
            continue;
        if (it->second)
            it->second->Clear();
        mTextures.erase(it);
        ++removed;
    }
    mTextureToRemove.clear();
    // From here on the next release to reach 0 posts a new pass.
    mGcScheduled = false;
    if (sDbg)
        engine::DebugLog::Log(mName + ".GC: removed=" + std::to_string(removed) +
                              " left=" + std::to_string(mTextures.size()));
}

} // namespace net
