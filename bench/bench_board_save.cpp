/** @file
 * One write of the saved board with 100 fruits: the binary stream, its Base64 text and the
 * stored setting (in memory), and the same followed by the end-of-frame commit to SQLite.
 * Target: at most 1 ms for the write.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/store/prefs.h"
#include "game/save_manager.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace
{

std::filesystem::path MakeTempDir()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("kelvaro-bench-board-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

/// A GUID-shaped id (the form the fruits get), distinct per index.
std::string Id(int i)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-a%03x-%012x", 0x1000 + i, i, i % 4096, (i * 7) % 4096,
                  i * 7919);
    return text;
}

/// Runs `body` on a board store holding 100 fruits spread over the box.
template <class Body>
void WithBoard(benchmark::State& state, Body body)
{
    const auto dir = MakeTempDir();
    if (!engine::Prefs::Open(dir))
    {
        state.SkipWithError("cannot open the store");
        return;
    }
    {
        engine::Engine engine;
        auto& store = engine::SceneObject::Create("SaveManager").AddComponent<game::SaveManager>();
        std::vector<std::shared_ptr<game::BoxData>> records;
        for (int i = 0; i < 100; ++i)
        {
            auto r = std::make_shared<game::BoxData>();
            r->id = Id(i);
            r->level = i % 11;
            r->posX = static_cast<float>(i % 10) * 0.7f - 3.0f;
            r->posY = static_cast<float>(i / 10) * 0.7f - 4.0f;
            r->rotZ = 0.1f * static_cast<float>(i % 7);
            r->rotW = 0.99f;
            store.SavedBoxDict.Add(r->id, r);
            records.push_back(r);
        }
        int frame = 0;
        for (auto _ : state)
        {
            records[static_cast<std::size_t>(frame++ % 100)]->posY += 0.001f; // the fruits move
            body(store);
        }
    }
    engine::Prefs::Close();
    std::filesystem::remove_all(dir);
}

void BM_SaveBoardOf100Fruits(benchmark::State& state)
{
    WithBoard(state, [](game::SaveManager& store) { store.SaveBoxData(); });
}
BENCHMARK(BM_SaveBoardOf100Fruits)->Unit(benchmark::kMicrosecond);

void BM_SaveBoardOf100FruitsAndCommit(benchmark::State& state)
{
    WithBoard(state,
              [](game::SaveManager& store)
              {
                  store.SaveBoxData();
                  engine::Prefs::CommitFrame();
              });
}
BENCHMARK(BM_SaveBoardOf100FruitsAndCommit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
