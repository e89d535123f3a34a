/** @file
 * Localisation: `LanguageCtrl` chooses the game's language (the player's stored choice, else
 * the device's system language) and answers its words by integer key from the word sheet
 * "Tycora_Language" ("JsonFile/Tycora_Language": rows of "index" and "language1" ..
 * "language6", one column per `GameLanguage` in order). `LanguageText` shows a word by key in
 * a UI text; `LanguageImage` swaps a picture per language. A language change refreshes every
 * registered text and image.
 *
 * Texts register themselves at their start step, so every `LanguageText` of a scene follows
 * `ChangeLanguage` (a text that is never started keeps what the scene gave it).
 */
#pragma once

#include "engine/core/component.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
class Sprite;
}

namespace ui
{

enum class GameLanguage
{
    English = 0,
    German = 1,
    French = 2,
    Spanish = 3,
    Portuguese = 4,
    Thai = 5,
};

class LanguageCtrl
{
public:
    static constexpr const char* SHEET = "JsonFile/Tycora_Language";
    /// Stored choice: the `GameLanguage` value; -1 = not chosen yet.
    static constexpr const char* KEY_PLAYER_LANGUAGE = "player_language";
    static constexpr int LANGUAGE_COUNT = 6;

    GameLanguage curLanguage = GameLanguage::English;
    std::map<int, std::string> wordDict;

    /// Creates the singleton, chooses the language and loads its words. Throws
    /// std::logic_error when the word sheet is missing or not well formed.
    static void Init();
    /// The singleton made by `Init`, or nullptr.
    static LanguageCtrl* InstanceIfAny() { return sInstance.get(); }
    /// Drops the singleton (a new start of the game; the next `Init` starts anew).
    static void Reset() { sInstance.reset(); }
    /// The current language (English before `Init`).
    static int GetCurLanguage();
    /// `GetWord` on the singleton; "" before `Init`.
    static std::string GetWordByKey(int key);
    /// The language of a device language code ("pt", "pt_BR", "th"); English for the rest.
    static GameLanguage LanguageOfCode(std::string_view code);
    /// The two-letter code of a language ("en", "de", "fr", "es", "pt", "th").
    static const char* CodeOf(GameLanguage language);

    /// The word, or "" with the error log line key + "language error".
    std::string GetWord(int key) const;
    /// The language that fits the device (its system language).
    GameLanguage GetDefultLanguage() const;
    /// Reloads `wordDict` from the sheet for the current language.
    void UpdateLanguageData();
    /// Switches the language at run time: stored, words reloaded, texts and images refreshed.
    void ChangeLanguage(GameLanguage newLanguage);

private:
    static inline std::unique_ptr<LanguageCtrl> sInstance;
    void InitLanguage();
};

/// A UI text that shows the word of `key` in the current language.
class LanguageText : public engine::Component
{
public:
    static inline std::vector<engine::Handle<LanguageText>> textObjList;

    int key = 0;
    /// The word shown last.
    std::string content;

    /// Shows the word of `key` (error log line name + "has ERROR" without a text).
    void ResetText();
    /// Refreshes every registered text (destroyed ones are dropped).
    static void ResetAllText();

protected:
    /// Shows the word at once, so a panel drawn in the frame it opens has its words.
    void Awake() override;
    void Start() override;
};

/// A UI image whose picture follows the language: one sprite per `GameLanguage`.
class LanguageImage : public engine::Component
{
public:
    static inline std::vector<engine::Handle<LanguageImage>> imageObjList;

    std::vector<std::shared_ptr<engine::Sprite>> sprArray;

    /// Shows the current language's sprite at its native size, at most 1000 units wide (a
    /// shorter array keeps the current sprite).
    void ResetImage();
    static void ResetAll();

protected:
    void Start() override;
};

} // namespace ui
