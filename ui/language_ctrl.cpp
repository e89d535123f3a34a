/*
 * Chooses the game's language, loads that language's column of the word sheet into a map from key
 * to word, and keeps text and image components in step with it. `Init` has to run before words can
 * be found; until then the static getters answer with language 0 and empty strings. Components add
 * themselves to shared lists in their start step and read through those getters. `ChangeLanguage`
 * reloads the map before it walks the lists, so the refreshed components see the new words. A
 * malformed sheet throws instead of loading in part.
 */
#include "ui/language_ctrl.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/core/scene_object.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/render/sprite.h"
#include "engine/resources/resources.h"
#include "engine/store/prefs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ui
{

namespace
{
using Json = nlohmann::json;

// Being `[[noreturn]]`, it lets callers use the checked value straight after the test, without an
// else branch.
[[noreturn]] void SheetError(const std::string& what)
{
    throw std::logic_error(std::string("word sheet \"") + LanguageCtrl::SHEET + "\": " + what);
}

/// A cell's text: a string as it is, a number in its JSON form.
std::string CellText(const Json& cell)
{
    return cell.is_string() ? cell.get<std::string>() : cell.dump();
}

// The index may be a JSON number or a string: 12 and "12" both give key 12.
int KeyOf(const Json& row, std::size_t index)
{
    const auto it = row.find("index");
    if (it == row.end())
        SheetError("row " + std::to_string(index) + " has no \"index\"");
    const std::string text = CellText(*it);
    int key = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
    // The parse must consume the whole text, so "12a", "12.0" and an empty string are refused, as
    // is a number too large for int.
    if (ec != std::errc{} || ptr != text.data() + text.size())
        SheetError("row " + std::to_string(index) + ": the index \"" + text + "\" is not an integer");
    return key;
}
} // namespace

// [SECTION] LanguageCtrl

void LanguageCtrl::Init()
{
    sInstance = std::make_unique<LanguageCtrl>();
    // The language comes first because it decides which column the next call loads.
    sInstance->InitLanguage();
    sInstance->UpdateLanguageData();
}

void LanguageCtrl::InitLanguage()
{
    // The default -1 lies outside the valid range, so a first start takes the device's language.
    const int stored = engine::Prefs::GetInt(KEY_PLAYER_LANGUAGE, -1);
    // A stored value outside the six languages counts as never chosen.
    const bool chosen = stored >= 0 && stored < LANGUAGE_COUNT;
    curLanguage = chosen ? static_cast<GameLanguage>(stored) : GetDefultLanguage();
    // Stored back, so the first start fixes the language whatever the device says later.
    engine::Prefs::SetInt(KEY_PLAYER_LANGUAGE, static_cast<int>(curLanguage));
}

int LanguageCtrl::GetCurLanguage()
{
    return sInstance ? static_cast<int>(sInstance->curLanguage) : 0;
}

std::string LanguageCtrl::GetWordByKey(int key)
{
    return sInstance ? sInstance->GetWord(key) : std::string();
}

// Only the part before the first separator counts, in lower case: "pt_BR.UTF-8" becomes "pt" and
// "DE" becomes "de". An empty or unlisted code falls back to English.
GameLanguage LanguageCtrl::LanguageOfCode(std::string_view code)
{
    std::string lang;
    // The cast to unsigned char is needed because `tolower` is undefined for negative values other
    // than EOF.
    for (char c : code.substr(0, code.find_first_of("_-.@")))
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lang == "fr")
        return GameLanguage::French;
    if (lang == "de")
        return GameLanguage::German;
    if (lang == "pt")
        return GameLanguage::Portuguese;
    if (lang == "es")
        return GameLanguage::Spanish;
    if (lang == "th")
        return GameLanguage::Thai;
    return GameLanguage::English;
}

const char* LanguageCtrl::CodeOf(GameLanguage language)
{
    // Indexed by the enum's value, so the order here must follow `GameLanguage`.
    static constexpr const char* CODES[LANGUAGE_COUNT] = {"en", "de", "fr", "es", "pt", "th"};
    const int i = static_cast<int>(language);
    return i >= 0 && i < LANGUAGE_COUNT ? CODES[i] : CODES[0];
}

GameLanguage LanguageCtrl::GetDefultLanguage() const
{
    return LanguageOfCode(engine::Platform::Host().Device().language);
}

std::string LanguageCtrl::GetWord(int key) const
{
    if (auto it = wordDict.find(key); it != wordDict.end())
        return it->second;
    // An unknown key is logged and yields an empty string, so the caller's text goes blank.
    engine::DebugLog::LogError(std::to_string(key) + "language error");
    return {};
}

void LanguageCtrl::UpdateLanguageData()
{
    const auto text = engine::Resources::LoadText(SHEET);
    if (!text)
        SheetError("not in the resources folder");
    std::string why;
    const Json sheet = engine::ParseReceivedJson<Json>(*text, &why);
    if (sheet.is_discarded())
        SheetError("not JSON: " + why);
    if (!sheet.is_array())
        SheetError("not an array of rows");
    const int language = static_cast<int>(curLanguage);
    // Columns count from 1 while the enum counts from 0: value 0 reads "language1" and value 5
    // reads "language6". A value past the last language reads "language1".
    const std::string column = "language" + std::to_string(language < LANGUAGE_COUNT ? language + 1 : 1);
    // Rows gather in a local map that replaces `wordDict` only after the last one passes, so an
    // error midway leaves the earlier words in place.
    std::map<int, std::string> words;
    for (std::size_t i = 0; i < sheet.size(); ++i)
    {
        const Json& row = sheet[i];
        if (!row.is_object())
            SheetError("row " + std::to_string(i) + " is not an object");
        const int key = KeyOf(row, i);
        const auto cell = row.find(column);
        if (cell == row.end())
            SheetError("row " + std::to_string(i) + " has no \"" + column + "\"");
        // `emplace` does not overwrite; its false result is what reveals a repeated index.
        if (!words.emplace(key, CellText(*cell)).second)
            SheetError("the index " + std::to_string(key) + " is repeated");
    }
    wordDict = std::move(words);
    // The simulated ad network's own words follow the game's language, as a real network's
    // follow the language it is told.
    engine::Platform::SetOverlayLanguage(CodeOf(curLanguage));
}

void LanguageCtrl::ChangeLanguage(GameLanguage newLanguage)
{
    // Must be set before the reload, which reads it to pick the column.
    curLanguage = newLanguage;
    engine::Prefs::SetInt(KEY_PLAYER_LANGUAGE, static_cast<int>(newLanguage));
    UpdateLanguageData();
    LanguageText::ResetAllText();
    LanguageImage::ResetAll();
}

// [SECTION] LanguageText

void LanguageText::Awake()
{
    // The scene is built before the word sheet is read, and the start step comes a frame
    // after the activation: without this a panel's first frame would show no words.
    ResetText();
}

void LanguageText::Start()
{
    // The list holds handles, so an entry whose component is gone reads as null and is dropped at
    // the next `ResetAllText`.
    textObjList.emplace_back(this);
    ResetText();
}

void LanguageText::ResetText()
{
    content = LanguageCtrl::GetWordByKey(key);
    if (engine::Text* text = GetComponent<engine::Text>())
        text->SetText(content);
    else
        engine::DebugLog::LogError(GetObject().Name() + "has ERROR");
}

void LanguageText::ResetAllText()
{
    // Dead entries go first; the rest are refreshed from the last registered to the first.
    std::erase_if(textObjList, [](const engine::Handle<LanguageText>& h) { return !h.Get(); });
    for (auto it = textObjList.rbegin(); it != textObjList.rend(); ++it)
        if (LanguageText* text = it->Get())
            text->ResetText();
}

// [SECTION] LanguageImage

void LanguageImage::Start()
{
    imageObjList.emplace_back(this);
    ResetImage();
}

void LanguageImage::ResetImage()
{
    engine::Image* image = GetComponent<engine::Image>();
    const auto language = static_cast<std::size_t>(LanguageCtrl::GetCurLanguage());
    // The language value is the index into `sprArray`. With no image component, a short array or
    // an empty slot, the current picture stays as it is.
    if (!image || language >= sprArray.size() || !sprArray[language])
        return;
    image->SetSprite(sprArray[language]);
    // Restoring the native size first means the limit below works from the new sprite's own size,
    // not from one scaled for the previous language.
    image->SetNativeSize();
    auto& rect = image->GetRectTransform();
    const engine::Vec2 size = rect.SizeDelta();
    // Width is capped at 1000 with the proportions kept: 1600 × 400 becomes 1000 × 250.
    if (size.x > 1000.0f)
        rect.SetSizeDelta({1000.0f, size.y * 1000.0f / size.x});
}

void LanguageImage::ResetAll()
{
    std::erase_if(imageObjList, [](const engine::Handle<LanguageImage>& h) { return !h.Get(); });
    for (const auto& h : imageObjList)
        if (LanguageImage* image = h.Get())
            image->ResetImage();
}

} // namespace ui
