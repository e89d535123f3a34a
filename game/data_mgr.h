/** @file
 * `DataMgr`: loads the data sheets that ship with the game ("JsonFile/<name>" in the
 * resources folder: a JSON array of row objects) and reads their cells.
 *
 * A cell is read through its text, so a JSON number and a JSON string holding the number
 * read alike. The sheets are part of the build: a missing or malformed sheet, a missing
 * column or a cell that does not hold the expected number is a fault of the shipped data and
 * throws std::logic_error with a plain message.
 *
 * `Init` loads the reward-pool sheet "Tycora_Bonanza" into `s_RewardPoolList`.
 */
#pragma once

#include "economy/reward_pool.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace game
{

class DataMgr
{
public:
    using Json = nlohmann::ordered_json;

    /// Folder of the data sheets in the resources folder.
    static constexpr const char* JSON_DIR = "JsonFile/";
    static constexpr const char* SHEET_REWARD_POOL = "Tycora_Bonanza";

    /// The running game's reward pools (`s_RewardPoolList`, held by the game session), in
    /// sheet order (row p holds pool id p); throws std::logic_error outside a started game.
    static std::vector<CRewardPool>& RewardPools();

    /// Start-up: the reward pools.
    static void Init() { InitRewardPool(); }
    /// Reloads the reward pools from the sheet. Throws std::logic_error when the sheet is
    /// not an array of rows with ids 1, 2, 3, ... in order, at most 110 of them.
    static void InitRewardPool();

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
