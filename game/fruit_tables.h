/** @file
 * Rows of the game's data sheets: `FruitData` (one per fruit level), `FruitSkin` (one per
 * skin purchase step) and `CDegreeData` (the level colour of each fruit level), and
 * `JTokenEx`, which reads a JSON token's text as a number for building rows from tokens.
 *
 * A cell is read through its text: a JSON number or a JSON string holding the number both
 * work ("12" and 12 read alike). A missing cell or a text that is not such a number is a
 * fault of the shipped data and throws std::logic_error naming the column.
 */
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace game
{

/// The position that a lookup by `level` (or count) takes in a table of `length` rows: the
/// non-negative remainder, so that every level wraps round the table. Throws
/// std::logic_error naming `table` when the table is empty.
std::size_t WrapLevel(int level, std::size_t length, std::string_view table);

/// Parses a token's text as a number (a JSON number, or a JSON string holding one).
class JTokenEx
{
public:
    /// The decimal integer the token holds; throws std::logic_error when it holds none.
    static int ToInt(const nlohmann::ordered_json& token);
    /// The decimal fraction the token holds ("." as the decimal point); throws
    /// std::logic_error when it holds none.
    static float ToFloat(const nlohmann::ordered_json& token);
};

/// One fruit level of the sheet "fruitData".
struct FruitData
{
    int id = 0;
    /// Size in thousandths: the fruit's scale factor is radius / 1000.
    int radius = 0;
    /// Coins one fruit of this level is worth when a game ends.
    int value = 0;

    /// A row from an object with the members "id", "radius" and "value".
    static FruitData FromToken(const nlohmann::ordered_json& token);
    /// "id: {0}. radius: {1}. value: {2}."
    std::string ToString() const;

    bool operator==(const FruitData&) const = default;
};

/// One skin purchase step of the sheet "fruitSkin".
struct FruitSkin
{
    int id = 0;
    /// Coin price of the next skin when `id` skins are unlocked.
    int price = 0;

    /// A row from an object with the members "id" and "price".
    static FruitSkin FromToken(const nlohmann::ordered_json& token);
    /// "id: {0}. price: {1}."
    std::string ToString() const;

    bool operator==(const FruitSkin&) const = default;
};

/// One fruit level of the sheet "Kelvaro_DegreeColor".
class CDegreeData
{
public:
    int id = 0;
    /// 1-based position in the level colour list of `NormalResCtrl`.
    int colorType = 0;
    /// Kept from the sheet; the game does not use it.
    int score = 0;
};

} // namespace game
