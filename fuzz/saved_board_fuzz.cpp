/** @file
 * The saved board as stored settings hold it. Each input is read two ways: as the stream
 * itself (MS-NRBF bytes, straight into `BoardCodec::Decode`) and as the stored text (Base64
 * under "save_all_box_data", read back by `SaveManager::LoadSavedBoxData`).
 *
 * Rules: a stream that decodes encodes and decodes again to the same bytes; a refused stream
 * names its reason; the load hands over exactly the records that have an id, in order, keeps
 * a value that is not Base64 and deletes one that does not decode.
 */
#include "engine/store/prefs.h"
#include "fuzz/fuzz_support.h"
#include "game/board_codec.h"
#include "game/save_manager.h"
#include "gamesdk/cipher.h"

#include <cmath>
#include <limits>
#include <memory>

using game::BoardCodec;
using game::BoxData;
using game::BoxRecords;
using game::SaveManager;
using GameSdk::Cipher;

namespace
{
void Setup()
{
    if (!engine::Prefs::Open(fuzz::ScratchDir()))
        fuzz::Fail("cannot open stored settings in the scratch folder");
}

BoxData Box(const std::string& id, int level, float x, float y, float turn)
{
    BoxData b;
    b.id = id;
    b.level = level;
    b.posX = x;
    b.posY = y;
    b.rotZ = std::sin(turn / 2);
    b.rotW = std::cos(turn / 2);
    return b;
}

fuzz::Seeds MakeSeeds()
{
    const std::string a = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string b = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    const std::string c = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
    std::vector<std::pair<std::string, BoxRecords>> boards;
    boards.push_back({"empty", {}});
    boards.push_back({"one", {{a, Box(a, 3, 1.25f, -4.5f, 0.4f)}}});
    BoxRecords three;
    three.emplace_back(a, Box(a, 0, -2.0f, 1.0f, 0.0f));
    three.emplace_back(b, Box(b, 10, -2.0f, 1.0f, 3.1f)); // same place, other id
    three.emplace_back(c, Box("", 7, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0f));
    boards.push_back({"three", three});
    BoxRecords many;
    for (int i = 0; i < 40; ++i)
    {
        const std::string id = "00000000-0000-4000-8000-" + std::string(10, '0') + std::to_string(10 + i);
        many.emplace_back(id, Box(id, i % 11, 0.1f * i, -0.2f * i, 0.05f * i));
    }
    boards.push_back({"forty", many});

    fuzz::Seeds seeds;
    for (const auto& [name, records] : boards)
    {
        const auto bytes = BoardCodec::Encode(records);
        seeds.emplace_back("stream-" + name, std::string(bytes.begin(), bytes.end()));
        seeds.emplace_back("stored-" + name, Cipher::BytesToBase64String(bytes));
    }
    return seeds;
}

void CheckStream(const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    const auto records = BoardCodec::Decode(bytes, &error);
    if (!records)
    {
        fuzz::Check(!error.empty(), "a refused stream names its reason");
        return;
    }
    const auto again = BoardCodec::Encode(*records);
    const auto redecoded = BoardCodec::Decode(again, &error);
    fuzz::Check(redecoded.has_value(), "a decoded board encodes into a stream that decodes");
    fuzz::Check(redecoded->size() == records->size(), "a decoded board keeps its records");
    fuzz::Check(BoardCodec::Encode(*redecoded) == again, "a decoded board keeps every bit");
}

void CheckLoad(const std::string& text)
{
    using engine::Prefs;
    Prefs::SetString(SaveManager::SAVE_NAME, text);

    // What the load must do, from the decoder's own answer.
    const auto bytes = Cipher::TryBytesFromBase64String(text);
    const auto decoded = bytes ? BoardCodec::Decode(*bytes) : std::nullopt;
    std::vector<std::string> ids;
    if (decoded)
        for (const auto& [key, record] : *decoded)
            if (!key.empty())
                ids.push_back(key);

    SaveManager store;
    std::vector<std::shared_ptr<BoxData>> handed;
    const bool any = store.LoadSavedBoxData(
        [&](const std::shared_ptr<BoxData>& r)
        {
            handed.push_back(r);
            return true;
        });

    fuzz::Check(any == !ids.empty(), "the load answers whether it handed over a record");
    fuzz::Check(handed.size() == ids.size(), "every record with an id is handed over, once");
    fuzz::Check(store.SavedBoxDict.Count() == ids.size(), "the map holds exactly the records with an id");
    for (std::size_t i = 0; i < handed.size(); ++i)
    {
        fuzz::Check(handed[i] && handed[i]->id == ids[i], "records come in stored order, under their key");
        fuzz::Check(store.SavedBoxDict.Find(ids[i]) == handed[i], "the map shares the handed-over record");
    }
    if (text.empty() || !bytes || decoded)
        fuzz::Check(Prefs::GetString(SaveManager::SAVE_NAME, "<absent>") == text,
                    "a readable or non-Base64 value is kept as it was");
    else
        fuzz::Check(!Prefs::HasKey(SaveManager::SAVE_NAME), "a value that does not decode is deleted");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckStream(std::vector<std::uint8_t>(data, data + size));
    CheckLoad(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
