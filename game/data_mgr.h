/** @file
 * `DataMgr`: loads the data sheets that ship with the game ("JsonFile/<name>" in the
 * resources folder: a JSON array of row objects) and reads their cells.
 *
 * A cell is read through its text, so a JSON number and a JSON string holding the number
 * read alike. The sheets are part of the build: a missing or malformed sheet, a missing
 * column or a cell that does not hold the expected number is a fault of the shipped data and
 * throws std::logic_error with a plain message.
 *
 * The reward-pool sheet and its list belong to the economy and join this class with it.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace game
{

class DataMgr
{
public:
    using Json = nlohmann::ordered_json;

    /// Folder of the data sheets in the resources folder.
    static constexpr const char* JSON_DIR = "JsonFile/";

    /// The sheet "JsonFile/" + name, parsed.
    static Json LoadTableJsonData(std::string_view name);

    /// A cell's text: a string as it is, any other value in its JSON form.
    static std::string GetString(const Json& d);
    /// The cell's text as a 32-bit decimal integer (surrounding blanks and a sign allowed).
    static int GetInt(const Json& d);
    static std::int64_t GetLong(const Json& d);
    /// The cell's text as a decimal fraction with "." as the decimal point.
    static float GetFloat(const Json& d);

    /// The member `column` of the row object `row`; throws when the row has none.
    static const Json& Cell(const Json& row, std::string_view column);
};

} // namespace game
