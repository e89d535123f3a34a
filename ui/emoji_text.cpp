/*
 * Shows texts with pictures, faces, buttons and links inside the line. SetText replaces each tag
 * by markup that leaves a gap or colours the words, and remembers the tag under its position in
 * the displayed text. When the layout is built the gaps and link areas are matched back to the
 * tags, and the next LateUpdate puts pooled objects over them. The pools are shared by all texts:
 * objects go back before each placing, are taken again as needed, and the leftovers are parked
 * under an inactive root.
 */
#include "ui/emoji_text.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/render/sprite.h"
#include "foundation/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <unordered_map>

using namespace foundation;

namespace ui
{

using namespace engine;

namespace
{
/// The shared pools: idle and used objects of every text, by kind; faces by id.
struct Pools
{
    std::vector<std::shared_ptr<EmojiText::CacheItem>> images;
    std::vector<std::shared_ptr<EmojiText::CacheItem>> buttons;
    std::vector<std::shared_ptr<EmojiText::CacheItem>> dummyImages;
    // Faces are kept apart by id because each id has its own template, so one face cannot stand in
    // for another; icons and buttons just get a new sprite.
    std::map<int, std::vector<std::shared_ptr<EmojiText::CacheItem>>> emojis;
    // Templates by path, both the registered ones and the plain ones made on demand.
    std::unordered_map<std::string, Handle<SceneObject>> prefabs;
    std::unordered_map<std::string, Handle<Transform>> holders;
};

Pools& SharedPools()
{
    static Pools pools;
    return pools;
}

// The whole string must be a number: "", "12a", " 1" and values too large for an int all give
// none.
std::optional<int> ParseInt(std::string_view s)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// Empty parts are kept: "1,,2" gives three. Even an empty string gives one part, which is why
// EmojiTagData::Parse can read parts[0] without a check.
std::vector<std::string_view> Split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Six digits for a colour, eight with alpha, without a leading "#".
bool IsHexColour(std::string_view s)
{
    return (s.size() == 6 || s.size() == 8) &&
           std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Writes no trailing zeros: 2.0 becomes "2" and 1.5 stays "1.5".
std::string FormatNumber(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

const char* TypeName(TagType type)
{
    switch (type)
    {
    case TagType::icon:
        return "icon";
    case TagType::emoji:
        return "emoji";
    case TagType::button:
        return "button";
    default:
        return "hyperlink";
    }
}

/// The idle holder at `path`, looked up again once the one found before is gone; made
/// (under an inactive root, so idle objects draw nothing) when the scene has none.
Transform& Holder(const std::string& path)
{
    // The reference stays valid while further holders are added, as an unordered_map does not move
    // its elements.
    Handle<Transform>& cached = SharedPools().holders[path];
    if (Transform* t = cached.Get())
        return *t;
    SceneObject* found = SceneObject::FindByPath("/" + path);
    if (!found)
    {
        // "EmojiTextPool/Image" is split into the root "EmojiTextPool" and the child "Image"; the
        // root is shared by the holders of all kinds.
        const std::size_t slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        SceneObject* root = SceneObject::FindByPath("/" + rootName);
        if (!root)
        {
            root = &CreateUIObject(rootName);
            root->SetActive(false);
        }
        found = &CreateUIObject(path.substr(slash + 1), root);
    }
    cached = &found->GetTransform();
    return found->GetTransform();
}

/// A plain template for a path nobody registered.
SceneObject& DefaultPrefab(const std::string& path)
{
    SceneObject& prefab = SceneObject::CreateTemplate(path.substr(path.rfind('/') + 1));
    prefab.ReplaceTransform<RectTransform>();
    if (path == "Emoji/Prefab/DummyImage")
    {
        // The tap area of a link: it has a button but no picture.
        prefab.AddComponent<DummyImage>();
        prefab.AddComponent<Button>();
    }
    else
    {
        auto& image = prefab.AddComponent<Image>();
        // Only the button template takes taps; icons and faces let them through to what lies
        // behind.
        image.SetRaycastTarget(path == "Emoji/Prefab/Button");
        if (path == "Emoji/Prefab/Button")
        {
            image.SetPreserveAspect(true); // round pictures in a slot twice as wide as high
            prefab.AddComponent<Button>();
        }
        // The prefix is 16 characters long, so "Emoji/Face/Face_3" loads the sprite
        // "Emoji/Face/3".
        if (path.starts_with("Emoji/Face/Face_"))
            image.SetSprite(ResourceManager::LoadSprite<Sprite>("Emoji/Face/" + path.substr(16)));
    }
    return prefab;
}
} // namespace

// [SECTION] Tags

std::optional<EmojiTagData> EmojiTagData::Parse(std::string_view param, int size)
{
    // `param` is what stands between "<t=" and ">". Extra parts are ignored, but a link text
    // cannot hold a comma: in "4,a,b,ff0000" the third part is "b", which is no colour, so the tag
    // is refused.
    const std::vector<std::string_view> parts = Split(param, ',');
    const std::optional<int> type = ParseInt(parts[0]);
    if (!type || *type < 1 || *type > 4)
        return std::nullopt;
    EmojiTagData tag;
    tag.Type = static_cast<TagType>(*type);
    tag.Size = size;
    const float s = static_cast<float>(size);
    if (tag.Type == TagType::hyperlink)
    {
        // The link text must not carry markup of its own, nor the colour anything but hex digits.
        if (parts.size() < 3 || parts[1].empty() || parts[1].find_first_of("<>") != std::string_view::npos ||
            !IsHexColour(parts[2]))
            return std::nullopt;
        // "4,Rules,3366ff" becomes "<color=#3366ff>Rules</color>". A link leaves no gap; its area
        // is found later from the range of this text.
        tag.PopulateText = "<color=#" + std::string(parts[2]) + ">" + std::string(parts[1]) + "</color>";
    }
    else
    {
        const std::optional<int> id = parts.size() >= 2 ? ParseInt(parts[1]) : std::nullopt;
        if (!id)
            return std::nullopt;
        tag.Id = *id;
        // A button's gap is one font size high and BUTTON_SCALE times as wide; icons and faces are
        // square, with both sides scaled by ICON_SCALE.
        if (tag.Type == TagType::button)
        {
            tag.PopulateText =
                "<quad Size=" + std::to_string(size) + ", Width=" + FormatNumber(BUTTON_SCALE) + ">";
            tag.Width = s * BUTTON_SCALE;
            tag.Height = s;
        }
        else
        {
            tag.PopulateText =
                "<quad Size=" + std::to_string(size) + " Width=" + FormatNumber(ICON_SCALE) + ">";
            tag.Width = tag.Height = s * ICON_SCALE;
        }
    }
    // Counts the bytes of the markup, not the visible letters, as the tag's range refers to the
    // text with its markup.
    tag.Length = static_cast<int>(tag.PopulateText.size());
    return tag;
}

std::string EmojiTagData::GetPrefabPath() const
{
    switch (Type)
    {
    case TagType::icon:
        return "Emoji/Prefab/Image";
    case TagType::emoji:
        return "Emoji/Face/Face_" + std::to_string(Id);
    case TagType::button:
        return "Emoji/Prefab/Button";
    default:
        return "Emoji/Prefab/DummyImage";
    }
}

// Just icons and buttons get their sprite by id when placed. A face has its picture in its
// template and a link has none, so both end in the error with an empty path.
std::string EmojiTagData::GetIconPath() const
{
    if (Type == TagType::icon)
        return "Emoji/Currency/" + std::to_string(Id);
    if (Type == TagType::button)
        return "Emoji/Button/" + std::to_string(Id);
    DebugLog::LogError(std::string("找不到类型:") + TypeName(Type));
    return {};
}

// Moves the object down by 2 plus half of what it is higher than the font size, so that taller
// pictures stay centred on the line. With Size 40 and Height 48, y = 100 becomes 100 - (2 + 4) =
// 94.
void EmojiTagData::SetStartPosition(Vec3 p)
{
    StartPosition = {p.x, p.y - (2.0f + (Height - static_cast<float>(Size)) * 0.5f), p.z};
}

// [SECTION] Pool items

void EmojiText::CacheItem::Init(SceneObject& go, Transform& parent)
{
    // A template without an image or button leaves that handle empty, so users check before use.
    // isEmoji has to be set before this call, because InitFromPool reads it.
    Go = &go;
    RectTrans = engine::GetRectTransform(go);
    Image = go.GetComponent<engine::Image>();
    Button = go.GetComponent<engine::Button>();
    InitFromPool(parent);
}

// Moves the object under its new text and resets what an earlier place may have left. With pivot
// and anchors at the lower left, the anchored position is the object's lower left corner. An
// object lost with its scene is skipped.
void EmojiText::CacheItem::InitFromPool(Transform& parent)
{
    RectTransform* rect = RectTrans.Get();
    if (!rect)
        return;
    rect->GetObject().SetParent(&parent.GetObject(), false);
    rect->SetLocalScale({1, 1, 1});
    rect->SetLocalRotation({});
    rect->SetPivot({0, 0});
    rect->SetAnchors({0, 0}, {0, 0});
    if (isEmoji)
        SetActive(true);
}

// Hiding moves the object to its idle holder, whose root is inactive, so the new parent is enough
// to stop it being drawn. Faces are switched off themselves as well, and InitFromPool switches
// them on again.
void EmojiText::CacheItem::SetActive(bool active)
{
    RectTransform* rect = RectTrans.Get();
    if (!rect)
        return;
    if (!active)
    {
        rect->GetObject().SetParent(&Holder(poolPath).GetObject(), false);
        rect->SetAnchoredPosition({0, 0});
    }
    if (isEmoji)
        rect->GetObject().SetActive(active);
}

// [SECTION] Text

EmojiText::EmojiText(const EmojiText& other)
    : Text(other), onTagClick(other.onTagClick), _lastText(other._lastText)
{
    // A copy (a layer made from its template) finds its tags again; its objects are its own.
    if (other._lastSize != -1)
    {
        // The tags are parsed anew from the source text and not copied, and the lists of shown
        // objects start empty, so no two texts hold the same object. A last size of -1 means that
        // no text was ever set.
        Parse(_lastText, m_FontSize, &_tagDict);
        _lastSize = m_FontSize;
    }
    m_frameCalls = true;
}

EmojiText::~EmojiText() = default;

// Comes into play when Take has to make a new object. Objects already in the pools keep the look
// of the template they were made from.
void EmojiText::RegisterPrefab(const std::string& path, SceneObject& prefab)
{
    SharedPools().prefabs[path] = &prefab;
}

// Forgets the registered templates and the holders too, so templates must be registered again.
// Items that a text is showing stay in its own lists.
void EmojiText::ClearPools()
{
    Pools& pools = SharedPools();
    pools = Pools{};
}

// Shown objects are not counted, as Take removes an item from its pool.
std::size_t EmojiText::PooledCount()
{
    const Pools& pools = SharedPools();
    std::size_t n = pools.images.size() + pools.buttons.size() + pools.dummyImages.size();
    for (const auto& [key, list] : pools.emojis)
        n += list.size();
    return n;
}

// Builds the displayed text. `done` marks how far the source has been copied and `search` where to
// look for the next tag; a refused tag moves just `search`, so its characters are copied later as
// plain text. In "Hi <t=1,5>!" the tag opens at 3 and gets the key 3; a tag after it is keyed by
// its place behind the longer markup. `tags` may be null when the text alone is wanted.
std::string EmojiText::Parse(std::string_view source, int size, std::map<int, EmojiTagData>* tags)
{
    if (tags)
        tags->clear();
    std::string out;
    std::size_t done = 0;
    std::size_t search = 0;
    for (;;)
    {
        // "<t=(.+?)>": the parameters hold at least one character, up to the next ">".
        const std::size_t open = source.find("<t=", search);
        if (open == std::string_view::npos || open + 4 >= source.size())
            break;
        const std::size_t close = source.find('>', open + 4);
        if (close == std::string_view::npos)
            break;
        search = close + 1;
        std::optional<EmojiTagData> tag =
            EmojiTagData::Parse(source.substr(open + 3, close - open - 3), size);
        if (!tag)
            continue; // shown as the literal text it is
        out.append(source.substr(done, open - done));
        // Read before the markup is added: the key is the byte position where the markup begins,
        // the same position the layout reports for a quad.
        tag->SetStartIndex(static_cast<int>(out.size()));
        out += tag->PopulateText;
        if (tags)
            tags->emplace(tag->StartIndex(), std::move(*tag));
        done = close + 1;
    }
    out.append(source.substr(done));
    return out;
}

void EmojiText::SetText(std::string text)
{
    // The size used for parsing is noted so that LateUpdate can notice a change. Places found for
    // the old text no longer count, so the flag is dropped until the next layout.
    _lastSize = m_FontSize;
    _dirty = false;
    std::string displayed = Parse(text, m_FontSize, &_tagDict);
    // The source with its tags is kept, not the displayed text, since a new size needs the tags to
    // be parsed again.
    _lastText = std::move(text);
    Text::SetText(std::move(displayed));
}

void EmojiText::OnLayoutBuilt(const TextLayout& layout)
{
    // Everything from the previous layout is dropped first. A tag whose gap is missing from the
    // new layout stays invalid and gets no object.
    for (auto& [index, tag] : _tagDict)
    {
        tag.SetValid(false);
        tag.ClearBound();
    }
    // Quads are matched by their start in the text; one that belongs to no tag is passed over.
    for (const TextLayout::Quad& quad : layout.Quads())
    {
        auto it = _tagDict.find(static_cast<int>(quad.sourceIndex));
        if (it == _tagDict.end() || !it->second.UseQuad())
            continue;
        it->second.SetValid(true);
        it->second.SetStartPosition({quad.rect.x, quad.rect.y, 0});
    }
    for (auto& [index, tag] : _tagDict)
    {
        if (tag.UseQuad())
            continue;
        // A link can have several rectangles, for example when it wraps to a second line. Each
        // becomes a tap area of its own.
        for (const Rect& r : layout.RangeRects(static_cast<std::size_t>(tag.StartIndex()),
                                               static_cast<std::size_t>(tag.GetEndIndex())))
            tag.AddBound({r.xMin(), r.yMin(), r.xMax(), r.yMax()});
        tag.SetValid(!tag.boundList().empty());
    }
    // Just notes that places have changed; the objects are moved in LateUpdate.
    _dirty = true;
}

// The order matters: a changed font size first needs new tags, then the layout refreshes their
// places, and objects are placed last. After a size change the placing waits for the next call.
void EmojiText::LateUpdate(float /*dt*/)
{
    if (_lastSize != -1 && _lastSize != m_FontSize)
    {
        SetText(_lastText); // the tags are made again for the new size
        return;
    }
    Layout(); // lays the text out when something changed, which notes where the tags went
    if (_dirty)
    {
        // Cleared before placing, so that a layout built during it sets the flag again and is
        // handled on the next call.
        _dirty = false;
        PlaceObjects();
    }
}

// Puts the shown items back into the shared pools without hiding or moving them. They stay under
// this text, so PlaceObjects can take the same ones again and hides whatever is left over.
void EmojiText::ReturnShown()
{
    Pools& pools = SharedPools();
    const auto giveBack =
        [](std::vector<std::shared_ptr<CacheItem>>& shown, std::vector<std::shared_ptr<CacheItem>>& pool)
    {
        for (auto& item : shown)
        {
            item->Used = false;
            pool.push_back(std::move(item));
        }
        shown.clear();
    };
    giveBack(_showImageList, pools.images);
    giveBack(_showButtonList, pools.buttons);
    giveBack(_showDummyImageList, pools.dummyImages);
    for (auto& item : _showEmojiList)
    {
        item->Used = false;
        pools.emojis[item->Key].push_back(std::move(item));
    }
    _showEmojiList.clear();
}

std::shared_ptr<EmojiText::CacheItem> EmojiText::Take(const EmojiTagData& tag,
                                                      std::vector<std::shared_ptr<CacheItem>>& pool)
{
    // Items whose object went with a scene are dropped.
    std::erase_if(pool, [](const auto& item) { return !item->Alive(); });
    // Searched from the end, so the items given back last are used first.
    for (auto it = pool.rbegin(); it != pool.rend(); ++it)
        if (!(*it)->Used)
        {
            std::shared_ptr<CacheItem> item = *it;
            // Turns the reverse iterator into the forward one for the same element. The erase ends
            // the use of the iterators, which is why the function returns from inside the loop.
            pool.erase(std::next(it).base());
            item->Used = true;
            item->InitFromPool(GetTransform());
            return item;
        }
    const std::string path = tag.GetPrefabPath();
    Handle<SceneObject>& prefab = SharedPools().prefabs[path];
    // The plain template is stored in the map through the reference, so it is made once for each
    // path.
    if (!prefab.Get())
        prefab = &DefaultPrefab(path);
    auto item = std::make_shared<CacheItem>();
    // Kind and holder path are set before Init and SetActive, which both depend on them.
    item->isEmoji = tag.Type == TagType::emoji;
    item->poolPath = tag.Type == TagType::icon     ? "EmojiTextPool/Image"
                     : tag.Type == TagType::button ? "EmojiTextPool/Button"
                     : tag.Type == TagType::emoji  ? "EmojiTextPool/Emoji"
                                                   : "EmojiTextPool/DummyImage";
    item->Init(Instantiate(*prefab, nullptr), GetTransform());
    item->Used = true;
    item->SetActive(true);
    return item;
}

void EmojiText::Wire(CacheItem& item, const EmojiTagData& tag)
{
    Button* button = item.Button.Get();
    if (!button)
        return;
    // A pooled button may have served another tag or text, whose listener would otherwise still
    // fire.
    button->onClick.RemoveAllListeners();
    // The listener keeps a handle and the tag's key, not the tag: the text may be gone at the time
    // of the click and the tags are replaced with every new text. If nothing is found under the
    // key, the click is just logged.
    const Handle<EmojiText> self(this);
    const bool link = tag.Type == TagType::hyperlink;
    const int start = tag.StartIndex();
    const std::string line =
        link ? "OnHyperlinkClick:" + tag.PopulateText : "OnClick:" + std::to_string(tag.Id);
    button->onClick.AddListener(
        [self, start, line]
        {
            DebugLog::Log(line);
            EmojiText* text = self.Get();
            if (!text || !text->onTagClick)
                return;
            if (auto it = text->_tagDict.find(start); it != text->_tagDict.end())
                text->onTagClick(it->second);
        });
}

// Gives every visible tag its object: all items go back, each valid tag takes what it needs, and
// the rest is hidden. A link takes one tap area per rectangle, the other kinds one object each.
void EmojiText::PlaceObjects()
{
    ReturnShown();
    Pools& pools = SharedPools();
    const auto place = [](CacheItem& item, Vec2 size, Vec3 position)
    {
        if (RectTransform* rect = item.RectTrans.Get())
        {
            rect->SetSizeDelta(size);
            rect->SetAnchoredPosition({position.x, position.y});
        }
    };
    for (const auto& [index, tag] : _tagDict)
    {
        if (!tag.Valid)
            continue;
        switch (tag.Type)
        {
        case TagType::icon:
        case TagType::button:
        {
            const bool isButton = tag.Type == TagType::button;
            auto item = Take(tag, isButton ? pools.buttons : pools.images);
            if (isButton)
                Wire(*item, tag);
            // Set on every placing, because a reused item still carries the sprite of its last
            // tag.
            if (engine::Image* image = item->Image.Get())
                image->SetSprite(ResourceManager::LoadSprite<Sprite>(tag.GetIconPath()));
            place(*item, {tag.Width, tag.Height}, tag.StartPosition);
            (isButton ? _showButtonList : _showImageList).push_back(std::move(item));
            break;
        }
        case TagType::emoji:
        {
            auto item = Take(tag, pools.emojis[tag.Id]);
            // ReturnShown uses the key to put the face back into the pool of its id.
            item->Key = tag.Id;
            place(*item, {tag.Width, tag.Height}, tag.StartPosition);
            _showEmojiList.push_back(std::move(item));
            break;
        }
        case TagType::hyperlink:
            for (const EmojiTagData::Bound& b : tag.boundList())
            {
                auto item = Take(tag, pools.dummyImages);
                Wire(*item, tag);
                // A rectangle from (10, 4) to (70, 44) gives an area of 60 by 40 at (10, 4).
                place(*item, {b.maxX - b.minX, b.maxY - b.minY}, {b.minX, b.minY, 0});
                _showDummyImageList.push_back(std::move(item));
            }
            break;
        }
    }
    // Runs after all tags are served, so an object that is used again does not travel to the idle
    // holder and back. Items whose object no longer exists are dropped on the way.
    const auto hideIdle = [](std::vector<std::shared_ptr<CacheItem>>& pool)
    {
        std::erase_if(pool, [](const auto& item) { return !item->Alive(); });
        for (auto& item : pool)
            if (!item->Used)
                item->SetActive(false);
    };
    hideIdle(pools.images);
    hideIdle(pools.buttons);
    hideIdle(pools.dummyImages);
    for (auto& [key, list] : pools.emojis)
        hideIdle(list);
}

void EmojiText::OnDestroy()
{
    // The shown objects are children of this text: back to the idle holders, so that they
    // outlive it.
    std::vector<std::shared_ptr<CacheItem>> shown;
    // Gathered before ReturnShown, which empties these four lists; SetActive(false) then moves
    // each object out from under this text.
    for (auto* list : {&_showImageList, &_showButtonList, &_showDummyImageList, &_showEmojiList})
        shown.insert(shown.end(), list->begin(), list->end());
    ReturnShown();
    for (auto& item : shown)
        item->SetActive(false);
    // The base class comes last, once no pooled object is left among the children.
    Text::OnDestroy();
}

} // namespace ui
