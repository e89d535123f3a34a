/*
 * Stores typed values in engine::Prefs under string keys, with 64-bit integers kept as decimal
 * text and JSON as dumped text. Scalars go straight through to Prefs. JSON is parsed on first use
 * into mJson and handed out by reference, so edits made through GetJson or GetArray reach Prefs
 * only when SaveJson is called; the array setters call it themselves. An array is held as the
 * "value" member of an object, which lets objects and arrays share one cache and one loading path.
 */
#include "foundation/game_data.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/store/prefs.h"

#include <charconv>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace foundation
{

namespace
{
constexpr const char* EMPTY_OBJECT = "{}";
constexpr const char* EMPTY_ARRAY_HOLDER = R"({"value":[]})";
constexpr const char* ARRAY_MEMBER = "value";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/// A decimal 64-bit integer with optional surrounding white space and sign.
bool ParseLong(std::string_view text, std::int64_t& out)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    // The parser below accepts a minus sign but not a plus, so the plus is dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow shows up in ec, and the end check refuses trailing characters, as in "12a".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}

std::string Dump(const GameData::Json& json)
{
    // Writes compact text; the replace handler substitutes invalid UTF-8, where the default
    // handler would throw.
    return json.dump(-1, ' ', false, GameData::Json::error_handler_t::replace);
}
} // namespace

GameData& GameData::Instance()
{
    static GameData sInstance;
    return sInstance;
}

bool GameData::HasKey(std::string_view key) const
{
    return engine::Prefs::HasKey(key);
}

void GameData::DeleteKey(std::string_view key)
{
    engine::Prefs::DeleteKey(key);
    // The cached copy must go too, or a later GetJson would still return it and SaveJson would
    // write the key back.
    mJson.erase(std::string(key));
}

std::string GameData::GetString(std::string_view key, std::string_view defaultValue) const
{
    return engine::Prefs::GetString(key, defaultValue);
}

void GameData::SetString(std::string_view key, std::string_view value)
{
    engine::Prefs::SetString(key, value);
}

bool GameData::GetBool(std::string_view key, bool defaultValue) const
{
    return engine::Prefs::GetInt(key, defaultValue ? 1 : 0) != 0;
}

void GameData::SetBool(std::string_view key, bool value)
{
    engine::Prefs::SetInt(key, value ? 1 : 0);
}

int GameData::GetInt(std::string_view key, int defaultValue) const
{
    return engine::Prefs::GetInt(key, defaultValue);
}

void GameData::SetInt(std::string_view key, int value)
{
    engine::Prefs::SetInt(key, value);
}

void GameData::MaxInt(std::string_view key, int value)
{
    // A missing key counts as 0, so a negative value is not stored for it.
    if (GetInt(key, 0) < value)
        SetInt(key, value);
}

int GameData::AddInt(std::string_view key, int add)
{
    const int value = GetInt(key, 0) + add;
    SetInt(key, value);
    return value;
}

std::int64_t GameData::GetLong(std::string_view key, std::int64_t defaultValue) const
{
    const auto stored = engine::Prefs::Get(key);
    if (!stored)
        return defaultValue;
    // SetLong stores text, so a value of another type under this key is logged and answered with
    // the default, just like text that does not parse.
    const std::string* text = std::get_if<std::string>(&*stored);
    std::int64_t value = 0;
    if (!text || !ParseLong(*text, value))
    {
        engine::DebugLog::LogError("GameData: \"" + std::string(key) + "\" does not hold a 64-bit integer");
        return defaultValue;
    }
    return value;
}

void GameData::SetLong(std::string_view key, std::int64_t value)
{
    SetString(key, std::to_string(value));
}

float GameData::GetFloat(std::string_view key, float defaultValue) const
{
    return engine::Prefs::GetFloat(key, defaultValue);
}

void GameData::SetFloat(std::string_view key, float value)
{
    engine::Prefs::SetFloat(key, value);
}

GameData::Json& GameData::Cached(std::string_view key, const char* fallback)
{
    const std::string name(key);
    // Once cached, an entry is returned without consulting Prefs again until DeleteKey drops it.
    if (auto it = mJson.find(name); it != mJson.end())
        return *it;
    const std::string text = GetString(key, fallback);
    Json parsed = engine::ParseReceivedJson<Json>(text);
    if (parsed.is_discarded() || !parsed.is_object())
    {
        engine::DebugLog::LogError("GameData: \"" + name + "\" does not hold a JSON object");
        // The empty object replaces unusable text in the cache only; Prefs keeps the old text
        // until the key is written again.
        parsed = Json::object();
    }
    return mJson[name] = std::move(parsed);
}

GameData::Json& GameData::GetJson(std::string_view key)
{
    return Cached(key, EMPTY_OBJECT);
}

void GameData::SaveJson(std::string_view key)
{
    // A key that was never loaded has no cached copy, so its stored text is left alone.
    if (auto it = mJson.find(std::string(key)); it != mJson.end())
        SetString(key, Dump(*it));
}

GameData::Json& GameData::GetArray(std::string_view key)
{
    Json& holder = Cached(key, EMPTY_ARRAY_HOLDER);
    auto member = holder.find(ARRAY_MEMBER);
    if (member == holder.end() || !member->is_array())
    {
        engine::DebugLog::LogError("GameData: \"" + std::string(key) + "\" holds no \"value\" array");
        // Only this member is replaced; other members of the holder survive and are written back
        // by the next SaveJson.
        holder[ARRAY_MEMBER] = Json::array();
        return holder[ARRAY_MEMBER];
    }
    return *member;
}

template <class T>
T GameData::GetInArray(std::string_view key, int index, T defaultValue)
{
    const Json& array = GetArray(key);
    if (index < 0 || static_cast<std::size_t>(index) >= array.size())
        return defaultValue;
    const Json& element = array[static_cast<std::size_t>(index)];
    if constexpr (std::is_same_v<T, std::string>)
        return element.is_string() ? element.get<std::string>() : defaultValue;
    else
        return element.is_number() ? element.get<T>() : defaultValue;
}

int GameData::GetIntInArray(std::string_view key, int index)
{
    return GetInArray<int>(key, index, 0);
}

float GameData::GetFloatInArray(std::string_view key, int index)
{
    return GetInArray<float>(key, index, 0.0f);
}

bool GameData::GetBoolInArray(std::string_view key, int index)
{
    const Json& array = GetArray(key);
    // JSON true and false are accepted here, because the numeric getter below would turn them down
    // and answer 0. SetBoolInArray itself writes 1 or 0.
    if (index >= 0 && static_cast<std::size_t>(index) < array.size() &&
        array[static_cast<std::size_t>(index)].is_boolean())
        return array[static_cast<std::size_t>(index)].get<bool>();
    return GetInArray<int>(key, index, 0) != 0;
}

std::string GameData::GetStringInArray(std::string_view key, int index)
{
    return GetInArray<std::string>(key, index, std::string());
}

template <class T>
void GameData::SetInArray(std::string_view key, int index, const T& value, const T& current, const T& padding)
{
    if (index < 0)
        throw std::out_of_range("GameData: negative array index for \"" + std::string(key) + "\"");
    // `current` is the element as its getter reads it, so an element past the end (or of
    // another type) counts as the default: setting the default there writes nothing.
    if (current == value)
        return;
    Json& array = GetArray(key);
    const auto at = static_cast<std::size_t>(index);
    // With two elements and index 4, padding fills places 2 and 3, and the value is then appended
    // as the fifth element.
    while (array.size() < at)
        array.push_back(padding);
    if (at == array.size())
        array.push_back(value);
    else
        array[at] = value;
    // The whole holder object is dumped again for each changed element, so many changes to one
    // array cost less through GetArray and a single SaveJson.
    SaveJson(key);
}

void GameData::SetIntInArray(std::string_view key, int index, int value)
{
    SetInArray<int>(key, index, value, GetIntInArray(key, index), 0);
}

void GameData::SetFloatInArray(std::string_view key, int index, float value)
{
    SetInArray<float>(key, index, value, GetFloatInArray(key, index), 0.0f);
}

void GameData::SetBoolInArray(std::string_view key, int index, bool value)
{
    SetInArray<int>(key, index, value ? 1 : 0, GetBoolInArray(key, index) ? 1 : 0, 0);
}

void GameData::SetStringInArray(std::string_view key, int index, std::string_view value)
{
    SetInArray<std::string>(key, index, std::string(value), GetStringInArray(key, index), std::string());
}

GameData::Json* GameData::GetSubJsonInArray(Json& obj, std::string_view key, int index)
{
    if (!obj.is_object() || index < 0)
        return nullptr;
    auto member = obj.find(std::string(key));
    if (member == obj.end() || !member->is_array() || static_cast<std::size_t>(index) >= member->size())
        return nullptr;
    // The result points into obj, so it must not be used after that array changes or obj is gone.
    Json& element = (*member)[static_cast<std::size_t>(index)];
    return element.is_object() ? &element : nullptr;
}

void GameData::Save()
{
    // The JSON cache is not consulted here: edits made through a reference need SaveJson first, or
    // they are not part of what Prefs holds.
    engine::Prefs::Save();
}

} // namespace foundation
