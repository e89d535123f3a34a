/** @file
 * The framework's typed front over stored settings: booleans, 64-bit integers, integer
 * arithmetic, and JSON values kept under one key, with arrays of values addressed by index.
 *
 * Parsed JSON values are cached by key for the life of the instance; the JSON and array
 * getters answer the cached value, which callers may change and then store with `SaveJson`.
 * Stored text that does not parse (or an array holder without its "value" array) reads as an
 * empty value with a logged error; the stored text is left alone until the next write.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace foundation
{

class GameData
{
public:
    using Json = nlohmann::ordered_json;

    /// The single instance, created on first use and never replaced.
    static GameData& Instance();
    static GameData& GetInstance() { return Instance(); }

    /// A separate front with its own JSON cache (tests; the game uses `Instance`).
    GameData() = default;
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    bool HasKey(std::string_view key) const;
    /// Removes the key from the store and drops its cached JSON.
    void DeleteKey(std::string_view key);

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);

    /// Stored as the integer 1 or 0; any non-zero integer reads as true.
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    void SetBool(std::string_view key, bool value);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    /// Stores `value` only when the stored integer (0 when absent) is smaller.
    void MaxInt(std::string_view key, int value);
    /// Stores and returns the stored integer (0 when absent) plus `add`.
    int AddInt(std::string_view key, int add);

    /// Stored as the decimal text of the value; text that is not a number reads as the
    /// default (with a logged error).
    std::int64_t GetLong(std::string_view key, std::int64_t defaultValue = 0) const;
    void SetLong(std::string_view key, std::int64_t value);

    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view key, float value);

    /// The cached JSON object of `key`, parsed from the stored text ("{}" when absent).
    Json& GetJson(std::string_view key);
    /// Stores the cached value's JSON text under `key`, if cached.
    void SaveJson(std::string_view key);

    /// The "value" array of the cached array holder of `key` (empty when absent).
    Json& GetArray(std::string_view key);
    /// Element `index` of the array; the type's default when out of range or of another type.
    int GetIntInArray(std::string_view key, int index);
    float GetFloatInArray(std::string_view key, int index);
    bool GetBoolInArray(std::string_view key, int index);
    std::string GetStringInArray(std::string_view key, int index);
    /// Sets element `index` and stores the holder, unless the element already holds `value`.
    /// Past the end, the array is padded with the type's default value.
    void SetIntInArray(std::string_view key, int index, int value);
    void SetFloatInArray(std::string_view key, int index, float value);
    void SetBoolInArray(std::string_view key, int index, bool value);
    void SetStringInArray(std::string_view key, int index, std::string_view value);

    /// Element `index` of the array member `key` of `obj` when it is an object, else none.
    static Json* GetSubJsonInArray(Json& obj, std::string_view key, int index);

    /// Asks the store to flush to disk.
    void Save();

private:
    template <class T>
    T GetInArray(std::string_view key, int index, T defaultValue);
    template <class T>
    void SetInArray(std::string_view key, int index, const T& value, const T& current, const T& padding);
    /// The cache entry of `key`, parsed from the stored text (or `fallback` when absent).
    Json& Cached(std::string_view key, const char* fallback);

    Json mJson = Json::object();
};

} // namespace foundation
