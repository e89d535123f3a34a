/** @file
 * The texture cache: `TextureManager`, named and reference-counted textures keyed by text with
 * a clean-up pass on the next frame, and `TextureItem`, one cached texture (optionally packed
 * into a compact pair by `TexturePacker`), which a routine can wait on until it is ready.
 *
 *     auto item = cache.GetTexture(key);   // none, or the shared entry
 *     item->Retain(); ... cache.ReleaseTexture(key);   // at 0 it goes on the next frame
 *
 * Main thread only.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace foundation
{
class Material;
} // namespace foundation

namespace net
{

} // namespace net
namespace engine
{
class Texture;
}

namespace net
{

class TextureItem
{
public:
    static constexpr const char* SHADER_DEFAULT = "UI/Default";
    static constexpr const char* SHADER_DEFAULT_GREYSCALE = "UI/GreyScale";

    /// Throws std::invalid_argument "Invalid key." / "Invalid texture".
    TextureItem(std::string key, std::shared_ptr<engine::Texture> texture, bool compress, bool forceOpaque,
                bool fromResource);
    ~TextureItem();
    TextureItem(const TextureItem&) = delete;
    TextureItem& operator=(const TextureItem&) = delete;

    const std::shared_ptr<engine::Texture>& mainTexture() const { return mMainTexture; }
    const std::shared_ptr<engine::Texture>& secondTexture() const { return mSecondTexture; }
    const std::string& key() const { return mKey; }
    const std::string& shaderName() const { return mShaderName; }
    int retainCount() const { return mRetainCount; }
    bool compressing() const { return !mCompressed; }
    /// A routine waits on the item while this is true: `WaitWhile([item] { return item->keepWaiting(); })`.
    bool keepWaiting() const { return !mCompressed; }
    bool IsCleared() const { return mRetainCount < 0; }

    void Retain() { ++mRetainCount; }
    /// Lowers a positive count without clearing (the cache clears in its pass).
    void Unretain()
    {
        if (mRetainCount > 0)
            --mRetainCount;
    }
    /// Lowers a positive count; at 0 (also when it already was 0) the item is cleared.
    void Release();
    /// Nothing while retained or once cleared; otherwise gives the textures up.
    void Clear();
    /// A new material of the item's shader ("UI/GreyScale" for greyscale default ones) drawing
    /// its texture; for a packed item, with the second texture and the greyscale switch.
    void UpdateMaterial(std::shared_ptr<foundation::Material>& material, bool greyscale) const;

    /// Items made and not cleared yet.
    static int ItemCount() { return sItemCount; }

private:
    std::shared_ptr<engine::Texture> mMainTexture;
    std::shared_ptr<engine::Texture> mSecondTexture;
    std::string mKey;
    std::string mShaderName = SHADER_DEFAULT;
    int mRetainCount = 0;
    bool mCompressed = false;
    bool mCanDestroy = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    static inline int sItemCount = 0;
};

class TextureManager
{
public:
    static inline bool sDbg = false;

    explicit TextureManager(const std::string& name);
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    std::shared_ptr<TextureItem> GetTexture(const std::string& key) const;
    /// Adds the item under its key (false). When the key is taken by another item: with
    /// `canReplace` the item replaces it (false); otherwise the given item is released, `item`
    /// becomes the cached one and the answer is true.
    bool SetTexture(std::shared_ptr<TextureItem>& item, bool canReplace);
    /// Lowers the entry's count; at 0 it is removed (and cleared) on the next frame's pass.
    void ReleaseTexture(const std::string& key);
    void ReplaceTexture(const std::string& key, std::shared_ptr<TextureItem> item);
    /// Clears and removes the listed entries whose count is 0 or less.
    void GC();

    const std::string& ToString() const { return mName; }
    std::size_t Count() const { return mTextures.size(); }
    bool IsGcScheduled() const { return mGcScheduled; }

private:
    std::vector<std::pair<std::string, std::shared_ptr<TextureItem>>>::iterator Find(const std::string& key);

    std::vector<std::pair<std::string, std::shared_ptr<TextureItem>>> mTextures;
    std::vector<std::string> mTextureToRemove;
    std::string mName;
    bool mGcScheduled = false;
    std::shared_ptr<TextureManager*> mSelf;
};

} // namespace net
