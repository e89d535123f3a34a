/** @file
 * The game's data sheets as text resources: "Kelvaro_DegreeColor", "fruitData" and
 * "fruitSkin" ("JsonFile/<name>.json" in a resources folder of this target's own). Each input
 * is the three sheets split at NULs; `LogicCtrl::InitJsonData` builds the three tables from
 * them, then every lookup runs.
 *
 * The sheets ship with the build, so a broken sheet is a fault of the shipped data: the
 * documented answer is std::logic_error with a plain message, and any other exception or a
 * crash is a finding. Rules: a table that loads has one row per array element, the rows equal
 * those built from the same tokens by `FruitData::FromToken` and `FruitSkin::FromToken`, and
 * every lookup wraps into the table.
 */
#include "engine/resources/resources.h"
#include "fuzz/fuzz_support.h"
#include "game/data_mgr.h"
#include "game/fruit_tables.h"
#include "game/logic_ctrl.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

using game::DataMgr;
using game::LogicCtrl;
using Json = nlohmann::ordered_json;

namespace
{
const char* const SHEETS[] = {LogicCtrl::SHEET_DEGREE_COLOR, LogicCtrl::SHEET_FRUIT_DATA,
                              LogicCtrl::SHEET_FRUIT_SKIN};

std::filesystem::path SheetFile(const char* sheet)
{
    return fuzz::ScratchDir() / "resources" / DataMgr::JSON_DIR / (std::string(sheet) + ".json");
}

void Setup()
{
    std::filesystem::create_directories(SheetFile(SHEETS[0]).parent_path());
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(fuzz::ScratchDir() / "resources");
}

fuzz::Seeds MakeSeeds()
{
    Json colours = Json::array();
    Json fruits = Json::array();
    for (int level = 0; level < 11; ++level)
    {
        colours.push_back({{"id", level}, {"colorType", level % 5 + 1}, {"score", 10 * level}});
        // Cells as numbers and as strings holding numbers, as the sheets may write them.
        if (level % 3 == 0)
            fruits.push_back({{"id", std::to_string(level)},
                              {"radius", std::to_string(200 + 80 * level)},
                              {"value", " " + std::to_string(level + 1)}});
        else
            fruits.push_back({{"id", level}, {"radius", 200 + 80 * level}, {"value", level * level + 1}});
    }
    Json skins = Json::array();
    for (int step = 0; step < 4; ++step)
        skins.push_back({{"id", step}, {"price", step == 0 ? "0" : std::to_string(500 * step)}});

    fuzz::Seeds seeds;
    seeds.emplace_back("full", fuzz::JoinParts({colours.dump(2), fruits.dump(2), skins.dump(2)}));
    seeds.emplace_back("one-row-each",
                       fuzz::JoinParts({Json::array({colours[0]}).dump(), Json::array({fruits[1]}).dump(),
                                        Json::array({skins[3]}).dump()}));
    seeds.emplace_back("empty-tables", fuzz::JoinParts({"[]", "[]", "[]"}));
    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = fuzz::SplitParts(data, size, 3);
    for (std::size_t i = 0; i < 3; ++i)
        fuzz::WriteFile(SheetFile(SHEETS[i]), parts[i]);

    LogicCtrl tables;
    try
    {
        tables.InitJsonData();
    }
    catch (const std::logic_error&)
    {
        return 0; // the documented answer to a broken sheet
    }

    const Json colours = DataMgr::LoadTableJsonData(LogicCtrl::SHEET_DEGREE_COLOR);
    const Json fruits = DataMgr::LoadTableJsonData(LogicCtrl::SHEET_FRUIT_DATA);
    const Json skins = DataMgr::LoadTableJsonData(LogicCtrl::SHEET_FRUIT_SKIN);
    fuzz::Check(tables.DegreeDataList().size() == colours.size(), "one colour row per sheet row");
    fuzz::Check(tables.FruitDataList().size() == fruits.size(), "one fruit row per sheet row");
    fuzz::Check(tables.FruitSkinList().size() == skins.size(), "one skin row per sheet row");
    for (std::size_t i = 0; i < fruits.size(); ++i)
    {
        const auto row = game::FruitData::FromToken(fruits[i]);
        fuzz::Check(row == tables.FruitDataList()[i], "a fruit row reads as its token does");
        (void)row.ToString();
        (void)game::JTokenEx::ToFloat(fruits[i].at("radius"));
    }
    for (std::size_t i = 0; i < skins.size(); ++i)
    {
        const auto row = game::FruitSkin::FromToken(skins[i]);
        fuzz::Check(row == tables.FruitSkinList()[i], "a skin row reads as its token does");
        (void)row.ToString();
    }

    // Lookups wrap, also below zero; an empty table is a plain error.
    for (int level : {-12, -1, 0, 3, 10, 11, 1000003})
    {
        auto lookup = [&](auto&& f, std::size_t rows)
        {
            try
            {
                f(level);
                fuzz::Check(rows > 0, "a lookup in an empty table is refused");
            }
            catch (const std::logic_error&)
            {
                fuzz::Check(rows == 0, "a lookup in a table with rows answers");
            }
        };
        lookup([&](int l) { (void)tables.GetFruitScale(l); }, fruits.size());
        lookup([&](int l) { (void)tables.GetFruitScore(l); }, fruits.size());
        lookup([&](int l) { (void)tables.GetColorType(l); }, colours.size());
        lookup([&](int l) { (void)tables.GetSkinPrice(l); }, skins.size());
    }
    return 0;
}
