/** @file
 * What the game's unit tests share: a temporary data folder with its own stored settings, a
 * resources folder of the test's own (sheets and sounds written by the test) in place of the
 * shipped one, and a fresh game session (`GameSession`) for the classes that keep their state
 * there. No engine is started: a test of a whole game uses `TestWorld`, which starts the game
 * through its boot. Everything is put back when the object dies.
 */
#pragma once

#include "engine/resources/resources.h"
#include "engine/store/prefs.h"
#include "foundation/resource_manager.h"
#include "game/game_session.h"
#include "game/logic_ctrl.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace game_test
{

class GameTestEnv
{
public:
    /// Opens stored settings in a fresh folder; with `ownResources`, the only resources root
    /// is a fresh folder too (`WriteResource` fills it).
    explicit GameTestEnv(bool ownResources = true) : _savedRoots(engine::Resources::Roots())
    {
        EXPECT_TRUE(engine::Prefs::Open(_data.Path()));
        if (ownResources)
        {
            engine::Resources::ClearRoots();
            engine::Resources::AddRoot(_resources.Path());
        }
        foundation::ResourceManager::Clear();
        _session.emplace();
    }
    ~GameTestEnv()
    {
        _session.reset();
        foundation::ResourceManager::Clear();
        engine::Prefs::Close();
        engine::Resources::ClearRoots();
        for (const auto& root : _savedRoots)
            engine::Resources::AddRoot(root);
    }
    GameTestEnv(const GameTestEnv&) = delete;
    GameTestEnv& operator=(const GameTestEnv&) = delete;

    const std::filesystem::path& DataDir() const { return _data.Path(); }
    game::GameSession& Session() { return *_session; }
    /// A fresh game session, as a new start of the game has (the stored settings stay).
    void RestartSession()
    {
        _session.reset();
        _session.emplace();
    }
    const std::filesystem::path& ResourcesDir() const { return _resources.Path(); }

    /// Writes `bytes` to `relativePath` (with its extension) below the test's resources root.
    void WriteResource(const std::string& relativePath, const std::string& bytes) const
    {
        const auto file = _resources.Path() / relativePath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

private:
    std::vector<std::filesystem::path> _savedRoots;
    testing_support::TempDir _data;
    testing_support::TempDir _resources;
    std::optional<game::GameSession> _session;
};

} // namespace game_test
