/** @file
 * Data sheets and the cell readers.
 */
#include "game/data_mgr.h"

#include "economy/prop_ctrl.h"
#include "engine/core/received_json.h"
#include "engine/resources/resources.h"
#include "game/game_session.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace game
{

namespace
{
// The result is a view into the caller's text and lives no longer than it. Text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view s)
{
    constexpr std::string_view BLANKS = " \t\r\n";
    const auto first = s.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(BLANKS);
    return s.substr(first, last - first + 1);
}

/// The whole of `text` (after trimming, with an optional sign) as a number of type T.
template <class T>
bool ParseWhole(std::string_view text, T& out)
{
    text = Trim(text);
    // std::from_chars takes a leading minus but no plus, so the plus is removed here. A second
    // sign is refused, or "+-5" would be read as -5.
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return false;
    }
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Both tests are needed: the error code catches overflow and text that is no number, and the
    // end pointer catches leftovers, as in "12a" or "3.5" read as an integer.
    return ec == std::errc() && ptr == end;
}

template <class T>
T ParseCell(const DataMgr::Json& d, const char* what)
{
    // Going through the text makes 5 and "5" equal. A null or a boolean becomes a word such as
    // "null" and fails the parse, so it throws instead of turning into 0.
    const std::string text = DataMgr::GetString(d);
    T value{};
    if (!ParseWhole(text, value))
        throw std::logic_error("data sheet cell \"" + text + "\" is not " + what);
    return value;
}
} // namespace

std::vector<CRewardPool>& DataMgr::RewardPools()
{
    return GameSession::Require("DataMgr").s_RewardPoolList;
}

DataMgr::Json DataMgr::LoadTableJsonData(std::string_view name)
{
    const std::string path = std::string(JSON_DIR) + std::string(name);
    const auto text = engine::Resources::LoadText(path);
    if (!text)
        throw std::logic_error("data sheet \"" + path + "\" is not in the resources folder");
    // Refused: a syntax error, a number out of range, or nesting deeper than a sheet's rows.
    std::string why;
    // The parser reports failure through a discarded value and fills why, which is turned into the
    // exception the other sheet faults use.
    Json sheet = engine::ParseReceivedJson<Json>(*text, &why);
    if (sheet.is_discarded())
        throw std::logic_error("data sheet \"" + path + "\" is not JSON: " + why);
    return sheet;
}

std::string DataMgr::GetString(const Json& d)
{
    // dump would put quotes around a string, and a quoted number would then fail to parse.
    if (d.is_string())
        return d.get<std::string>();
    return d.dump();
}

int DataMgr::GetInt(const Json& d)
{
    return ParseCell<int>(d, "a 32-bit integer");
}

std::int64_t DataMgr::GetLong(const Json& d)
{
    return ParseCell<std::int64_t>(d, "a 64-bit integer");
}

float DataMgr::GetFloat(const Json& d)
{
    return ParseCell<float>(d, "a number");
}

void DataMgr::InitRewardPool()
{
    const Json sheet = LoadTableJsonData(SHEET_REWARD_POOL);
    if (!sheet.is_array())
        throw std::logic_error(std::string("data sheet \"") + SHEET_REWARD_POOL +
                               "\" is not an array of rows");
    if (sheet.size() > static_cast<std::size_t>(PropCtrl::REWARD_MAX_AMOUNT))
        throw std::logic_error(std::string("data sheet \"") + SHEET_REWARD_POOL + "\" has more than " +
                               std::to_string(PropCtrl::REWARD_MAX_AMOUNT) + " rows");
    // Rows are collected in a local list, so a bad row leaves the pools already in use untouched.
    std::vector<CRewardPool> pools;
    for (const Json& row : sheet)
    {
        CRewardPool pool;
        pool.m_ID = GetInt(Cell(row, "id"));
        pool.m_TypeID = GetInt(Cell(row, "pool_id"));
        pool.m_DayLimit = GetInt(Cell(row, "day_limit"));
        pool.m_LifeLimit = GetInt(Cell(row, "life_limit"));
        pool.m_RewardType = GetInt(Cell(row, "reward_type"));
        pool.m_Value = GetFloat(Cell(row, "value"));
        pool.m_ActiveDay = GetInt(Cell(row, "active_day"));
        // Pools are found by position and their counters by id: the two must agree.
        if (pool.m_ID != static_cast<int>(pools.size()) + 1)
            throw std::logic_error(std::string("data sheet \"") + SHEET_REWARD_POOL + "\" row " +
                                   std::to_string(pools.size() + 1) + " has id " + std::to_string(pool.m_ID));
        pools.push_back(pool);
    }
    // Reached only when every row has passed. References to elements of the earlier list no longer
    // hold after this.
    RewardPools() = std::move(pools);
}

// Returns a reference into the row, valid only while the parsed sheet is alive and unchanged. The
// two checks name the faulty row in their messages.
const DataMgr::Json& DataMgr::Cell(const Json& row, std::string_view column)
{
    if (!row.is_object())
        throw std::logic_error("data sheet row " + row.dump() + " is not an object");
    const auto it = row.find(column);
    if (it == row.end())
        throw std::logic_error("data sheet row " + row.dump() + " has no column \"" + std::string(column) +
                               "\"");
    return *it;
}

} // namespace game
