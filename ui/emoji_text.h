/** @file
 * `EmojiText`: a UI text that understands one extra tag, "<t=type,params>", for inline
 * pictures, faces, small picture buttons and coloured hyperlinks:
 *
 *   <t=1,5>            currency picture 5 ("Emoji/Currency/5"), 1.5 × the font size square
 *   <t=2,3>            face 3 (its own template "Emoji/Face/Face_3")
 *   <t=3,7>            picture button 7 ("Emoji/Button/7"), 2 × the font size wide
 *   <t=4,Rules,ff0000> the word Rules in red, with click areas over it (one per line)
 *
 * The tag is replaced by the text's own markup (a `<quad>` placeholder, or a colour span);
 * after each layout the component notes where each placeholder landed and, on the next
 * frame, places a pooled object there. A tag whose parameters are missing or do not parse,
 * whose type is not 1 to 4, or whose link colour is not 6 or 8 hex digits (or whose link text
 * holds markup) is shown as the literal text it is.
 *
 * The objects come from pools shared by all texts; idle ones wait under the holders
 * "EmojiTextPool/Image", "/Button", "/DummyImage" and "/Emoji" (made, inactive, when the scene
 * has none). Templates are registered with `RegisterPrefab`; a missing one is made plainly.
 * Main thread only.
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math_types.h"
#include "engine/gui/graphic.h"
#include "engine/gui/text.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
class Button;
class Image;
class RectTransform;
class SceneObject;
class Transform;
} // namespace engine

namespace ui
{

enum class TagType
{
    icon = 1,
    emoji = 2,
    button = 3,
    hyperlink = 4,
};

/// One parsed tag.
class EmojiTagData
{
public:
    static constexpr float ICON_SCALE = 1.5f;
    static constexpr float EMOJI_SCALE = 1.5f;
    static constexpr float BUTTON_SCALE = 2.0f;

    struct Bound
    {
        float minX = 0;
        float minY = 0;
        float maxX = 0;
        float maxY = 0;
    };

    /// The tag of `param` ("1,5") at font size `size`, or none when it is not a well-formed tag.
    static std::optional<EmojiTagData> Parse(std::string_view param, int size);

    TagType Type = TagType::icon;
    int Id = 0;
    int Length = 0;
    std::string PopulateText;
    engine::Vec3 StartPosition;
    float Width = 0;
    float Height = 0;
    int Size = 0;
    bool Valid = false;

    void SetStartIndex(int index) { _startIndex = index; }
    int StartIndex() const { return _startIndex; }
    int GetEndIndex() const { return _startIndex + Length; }
    std::string GetPrefabPath() const;
    std::string GetIconPath() const;
    /// Stores `p` moved down so that the picture's middle sits on the placeholder's.
    void SetStartPosition(engine::Vec3 p);
    bool UseQuad() const { return Type != TagType::hyperlink; }
    void SetValid(bool valid) { Valid = valid; }
    void AddBound(Bound b) { _boundList.push_back(b); }
    void ClearBound() { _boundList.clear(); }
    const std::vector<Bound>& boundList() const { return _boundList; }

private:
    int _startIndex = 0;
    std::vector<Bound> _boundList;
};

/// Draws nothing but takes pointer hits (the click areas of hyperlinks).
class DummyImage : public engine::Graphic
{
public:
    void Draw(const engine::GraphicDraw& /*draw*/) override {}
};

class EmojiText : public engine::Text
{
public:
    /// One pooled object.
    struct CacheItem
    {
        virtual ~CacheItem() = default;
        bool Used = false;
        engine::Handle<engine::SceneObject> Go;
        engine::Handle<engine::RectTransform> RectTrans;
        engine::Handle<engine::Image> Image;
        engine::Handle<engine::Button> Button;
        int Key = 0; ///< faces: the face id
        bool isEmoji = false;
        std::string poolPath;

        void Init(engine::SceneObject& go, engine::Transform& parent);
        void InitFromPool(engine::Transform& parent);
        void SetActive(bool active);
        bool Alive() const { return Go.Get() != nullptr; }
    };

    EmojiText() { m_frameCalls = true; } // places its objects each frame
    EmojiText(const EmojiText& other);
    ~EmojiText() override;

    void SetText(std::string text) override;
    /// The text as set, tags included.
    const std::string& SourceText() const { return _lastText; }
    const std::map<int, EmojiTagData>& Tags() const { return _tagDict; }
    /// The displayed text of `source` (tags replaced) and its tags, at font size `size`.
    static std::string Parse(std::string_view source, int size, std::map<int, EmojiTagData>* tags);

    /// Objects this text shows now.
    const std::vector<std::shared_ptr<CacheItem>>& ShownImages() const { return _showImageList; }
    const std::vector<std::shared_ptr<CacheItem>>& ShownButtons() const { return _showButtonList; }
    const std::vector<std::shared_ptr<CacheItem>>& ShownLinkAreas() const { return _showDummyImageList; }
    const std::vector<std::shared_ptr<CacheItem>>& ShownFaces() const { return _showEmojiList; }

    /// Called after the debug line of a button or hyperlink click (the action is the game's).
    std::function<void(const EmojiTagData&)> onTagClick;

    /// The template for a prefab path ("Emoji/Prefab/Image", "Emoji/Face/Face_3", ...).
    static void RegisterPrefab(const std::string& path, engine::SceneObject& prefab);
    /// Forgets every pool and template (tests, a fresh program state).
    static void ClearPools();
    /// Idle and used objects of all pools.
    static std::size_t PooledCount();

protected:
    void OnLayoutBuilt(const engine::TextLayout& layout) override;
    void LateUpdate(float dt) override;
    void OnDestroy() override;

private:
    void PlaceObjects();
    void ReturnShown();
    std::shared_ptr<CacheItem> Take(const EmojiTagData& tag, std::vector<std::shared_ptr<CacheItem>>& pool);
    void Wire(CacheItem& item, const EmojiTagData& tag);

    std::vector<std::shared_ptr<CacheItem>> _showImageList;
    std::vector<std::shared_ptr<CacheItem>> _showButtonList;
    std::vector<std::shared_ptr<CacheItem>> _showDummyImageList;
    std::vector<std::shared_ptr<CacheItem>> _showEmojiList;
    std::map<int, EmojiTagData> _tagDict;
    bool _dirty = false;
    std::string _lastText;
    int _lastSize = -1;
};

} // namespace ui
