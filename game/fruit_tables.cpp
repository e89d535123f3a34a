/** @file
 * Sheet rows and their text forms.
 */
#include "game/fruit_tables.h"

#include "game/data_mgr.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace game
{

// The remainder by zero is undefined, so an empty table has to be refused before any arithmetic.
std::size_t WrapLevel(int level, std::size_t length, std::string_view table)
{
    if (length == 0)
        throw std::logic_error("the table " + std::string(table) + " is empty: no row for level " +
                               std::to_string(level));
    const auto n = static_cast<long long>(length);
    // The C++ remainder takes the sign of the dividend, hence the second pass: level -1 in a table
    // of 11 rows gives -1, then 10, then 10. The signed `n` matters, since an unsigned length
    // would turn a negative level into a huge value first.
    return static_cast<std::size_t>(((level % n) + n) % n);
}

int JTokenEx::ToInt(const nlohmann::ordered_json& token)
{
    return DataMgr::GetInt(token);
}

float JTokenEx::ToFloat(const nlohmann::ordered_json& token)
{
    return DataMgr::GetFloat(token);
}

FruitData FruitData::FromToken(const nlohmann::ordered_json& token)
{
    // The values fill the struct by position, so this order must match the field order; all are
    // ints, and a swap would still compile.
    return {JTokenEx::ToInt(DataMgr::Cell(token, "id")), JTokenEx::ToInt(DataMgr::Cell(token, "radius")),
            JTokenEx::ToInt(DataMgr::Cell(token, "value"))};
}

std::string FruitData::ToString() const
{
    return "id: " + std::to_string(id) + ". radius: " + std::to_string(radius) +
           ". value: " + std::to_string(value) + ".";
}

FruitSkin FruitSkin::FromToken(const nlohmann::ordered_json& token)
{
    return {JTokenEx::ToInt(DataMgr::Cell(token, "id")), JTokenEx::ToInt(DataMgr::Cell(token, "price"))};
}

std::string FruitSkin::ToString() const
{
    return "id: " + std::to_string(id) + ". price: " + std::to_string(price) + ".";
}

} // namespace game
