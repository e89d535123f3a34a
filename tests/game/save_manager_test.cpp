/** @file
 * The saved board against a real stored-settings file in a temporary folder: what is written
 * when, the periodic write, restoring in order after a restart, and damaged stored values.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/store/prefs.h"
#include "game/board_codec.h"
#include "game/save_manager.h"
#include "gamesdk/cipher.h"
#include "tests/game/game_test_env.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using engine::LogChannel;
using engine::Prefs;
using game::BoxData;
using game::SaveManager;

constexpr float DT = 1.0f / 60.0f;
const std::string ID_A = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string ID_B = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string ID_C = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

std::shared_ptr<BoxData> Record(const std::string& id, int level, float x, float y)
{
    auto b = std::make_shared<BoxData>();
    b->id = id;
    b->level = level;
    b->posX = x;
    b->posY = y;
    b->rotZ = 0.38268343f;
    b->rotW = 0.9238795f;
    return b;
}

/// The records of the stored board, or none when the stored value is absent or undecodable.
std::optional<game::BoxRecords> StoredBoard()
{
    if (!Prefs::HasKey(SaveManager::SAVE_NAME))
        return std::nullopt;
    const auto bytes = GameSdk::Cipher::TryBytesFromBase64String(Prefs::GetString(SaveManager::SAVE_NAME));
    if (!bytes)
        return std::nullopt;
    return game::BoardCodec::Decode(*bytes);
}

std::string Stored()
{
    return Prefs::GetString(SaveManager::SAVE_NAME, "<absent>");
}

std::string StoredFormOf(const game::BoxRecords& records)
{
    return GameSdk::Cipher::BytesToBase64String(game::BoardCodec::Encode(records));
}

struct SaveManagerTest : ::testing::Test
{
    game_test::GameTestEnv env;
    engine::Engine engine;

    /// A new scene's board store.
    SaveManager& NewStore() { return engine::SceneObject::Create("SaveManager").AddComponent<SaveManager>(); }

    /// Loads the stored board into `store`, collecting the records handed to the level.
    std::vector<std::shared_ptr<BoxData>> Load(SaveManager& store, bool* result = nullptr)
    {
        std::vector<std::shared_ptr<BoxData>> loaded;
        const bool any = store.LoadSavedBoxData(
            [&](const std::shared_ptr<BoxData>& r)
            {
                loaded.push_back(r);
                return true;
            });
        if (result)
            *result = any;
        return loaded;
    }

    /// Closes the app and starts it again on the same data folder.
    void Restart()
    {
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(env.DataDir()));
    }
};

TEST_F(SaveManagerTest, AFreshInstallRebuildsNothingAndStoresNothing)
{
    SaveManager& store = NewStore();
    bool any = true;
    EXPECT_TRUE(Load(store, &any).empty());
    EXPECT_FALSE(any);
    EXPECT_TRUE(store.SavedBoxDict.Empty());
    EXPECT_FALSE(Prefs::HasKey(SaveManager::SAVE_NAME));
    EXPECT_EQ(SaveManager::InstanceIfAny(), &store);
}

TEST_F(SaveManagerTest, TheBoardComesBackInOrderAfterARestart)
{
    SaveManager& store = NewStore();
    store.AddBoxData(Record(ID_B, 4, 1.5f, -2.0f));
    store.AddBoxData(Record(ID_A, 4, 1.5f, -2.0f)); // the same place, another id: both come back
    store.AddBoxData(Record(ID_C, 10, 0.0f, 3.25f));
    store.RemoveBoxData(Record(ID_C, 0, 0.0f, 0.0f)); // removal goes by id
    Restart();

    engine::Destroy(&store.GetObject());
    engine.StepFrames(1, DT);
    EXPECT_EQ(SaveManager::InstanceIfAny(), nullptr) << "the destroyed store is no longer announced";
    SaveManager& next = NewStore();
    bool any = false;
    const auto loaded = Load(next, &any);
    EXPECT_TRUE(any);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(*loaded[0], *Record(ID_B, 4, 1.5f, -2.0f));
    EXPECT_EQ(*loaded[1], *Record(ID_A, 4, 1.5f, -2.0f));
    EXPECT_EQ(next.SavedBoxDict.Find(ID_B), loaded[0]) << "the map and the rebuilt fruit share the record";
}

TEST_F(SaveManagerTest, IgnoredAddsAndRemovalsWriteNothing)
{
    SaveManager& store = NewStore();
    store.AddBoxData(nullptr);
    store.AddBoxData(Record("", 2, 0, 0)); // dropped less than 0.5 s ago: no id yet
    store.RemoveBoxData(Record("", 2, 0, 0));
    store.RemoveBoxData(nullptr);
    store.RemoveBoxData(Record(ID_A, 2, 0, 0)); // never added
    EXPECT_FALSE(Prefs::HasKey(SaveManager::SAVE_NAME)) << "nothing was written";
    EXPECT_TRUE(store.SavedBoxDict.Empty());

    auto a = Record(ID_A, 1, 0.5f, 0.5f);
    store.AddBoxData(a);
    const std::string afterAdd = Stored();
    a->posX = 9.0f; // the fruit moved; only a write would store it
    store.AddBoxData(a);
    store.AddBoxData(Record(ID_A, 7, 0, 0)); // a second add of the same id
    store.RemoveBoxData(Record(ID_B, 1, 0, 0));
    EXPECT_EQ(Stored(), afterAdd);
    ASSERT_EQ(store.SavedBoxDict.Count(), 1u);
    EXPECT_EQ(store.SavedBoxDict.Find(ID_A), a) << "the first record stays";

    store.RemoveBoxData(a);
    ASSERT_TRUE(StoredBoard());
    EXPECT_TRUE(StoredBoard()->empty()) << "a removal writes at once";
}

TEST_F(SaveManagerTest, ClearingStoresAnEmptyBoard)
{
    SaveManager& store = NewStore();
    store.AddBoxData(Record(ID_A, 3, 0, 0));
    store.ClearAllBoxData();
    ASSERT_TRUE(Prefs::HasKey(SaveManager::SAVE_NAME)) << "an empty map, not an absent key";
    ASSERT_TRUE(StoredBoard());
    EXPECT_TRUE(StoredBoard()->empty());
    Restart();
    bool any = true;
    EXPECT_TRUE(Load(NewStore(), &any).empty());
    EXPECT_FALSE(any) << "after a game over with the app closed, nothing is rebuilt";
}

TEST_F(SaveManagerTest, ACloneSharesTheRecordsButNotTheMap)
{
    SaveManager& store = NewStore();
    auto a = Record(ID_A, 3, 0, 0);
    store.AddBoxData(a);
    store.AddBoxData(Record(ID_B, 5, 1, 1));
    game::BoxDataDict aside = store.CloneBoxData();
    store.ClearAllBoxData();
    EXPECT_EQ(aside.Count(), 2u);
    a->posY = 4.0f;
    EXPECT_EQ(aside.Find(ID_A)->posY, 4.0f) << "the fruits keep refreshing the set-aside records";
    EXPECT_EQ(aside.Find(ID_A), a);
}

TEST_F(SaveManagerTest, TheBoardIsWrittenOneSecondAfterCreationThenEveryFiveSeconds)
{
    SaveManager& store = NewStore();
    auto a = Record(ID_A, 2, 1.0f, 1.0f);
    store.SavedBoxDict.Add(ID_A, a); // into the map without a write
    engine.StepFrames(54, DT);       // 0.9 s
    EXPECT_FALSE(Prefs::HasKey(SaveManager::SAVE_NAME));
    engine.StepFrames(12, DT); // 1.1 s
    ASSERT_TRUE(StoredBoard());
    ASSERT_EQ(StoredBoard()->size(), 1u);
    EXPECT_EQ(StoredBoard()->front().second.posX, 1.0f);

    a->posX = 2.0f;             // the fruit rolls on
    engine.StepFrames(288, DT); // 5.9 s: the next write is due at 6 s
    EXPECT_EQ(StoredBoard()->front().second.posX, 1.0f);
    engine.StepFrames(12, DT); // 6.1 s
    EXPECT_EQ(StoredBoard()->front().second.posX, 2.0f);

    a->posX = 3.0f;
    engine.StepFrames(300, DT); // 11.1 s
    EXPECT_EQ(StoredBoard()->front().second.posX, 3.0f);

    // Closing the app 4 seconds after the last write keeps the positions of that write.
    a->posX = 4.0f;
    engine.StepFrames(240, DT);
    Restart();
    const auto loaded = Load(NewStore());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->posX, 3.0f);
}

TEST_F(SaveManagerTest, AValueThatIsNotBase64IsIgnoredAndKept)
{
    Prefs::SetString(SaveManager::SAVE_NAME, "this is *not* Base64!");
    engine::LogCapture log;
    SaveManager& store = NewStore();
    bool any = true;
    EXPECT_TRUE(Load(store, &any).empty());
    EXPECT_FALSE(any);
    EXPECT_TRUE(store.SavedBoxDict.Empty());
    EXPECT_EQ(Stored(), "this is *not* Base64!") << "left until the next write";
    EXPECT_EQ(log.Count(LogChannel::Warning), 0);
    EXPECT_EQ(log.Count(LogChannel::Error), 1);
    EXPECT_FALSE(log.Contains("Unable to deserialize"));
}

TEST_F(SaveManagerTest, AValueThatDoesNotDecodeIsDeletedWithAWarning)
{
    game::BoxRecords two = {{ID_A, *Record(ID_A, 1, 0, 0)}, {ID_B, *Record(ID_B, 2, 0, 0)}};
    auto stream = game::BoardCodec::Encode(two);
    stream.resize(stream.size() / 2);
    for (const std::string& damaged :
         {std::string("AAECAwQFBgcICQ=="), GameSdk::Cipher::BytesToBase64String(stream)})
    {
        SCOPED_TRACE(damaged);
        Prefs::SetString(SaveManager::SAVE_NAME, damaged);
        engine::LogCapture log;
        SaveManager& store = NewStore();
        bool any = true;
        EXPECT_TRUE(Load(store, &any).empty());
        EXPECT_FALSE(any);
        EXPECT_TRUE(store.SavedBoxDict.Empty());
        EXPECT_FALSE(Prefs::HasKey(SaveManager::SAVE_NAME));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].channel, LogChannel::Warning);
        EXPECT_EQ(log.Lines()[0].text, "Unable to deserialize data for key, deleting: save_all_box_data");
        Restart();
        EXPECT_FALSE(Prefs::HasKey(SaveManager::SAVE_NAME)) << "the deletion reached the file";
    }
}

TEST_F(SaveManagerTest, ARecordIsKeptUnderTheKeyItWasStoredUnder)
{
    // A board from elsewhere whose record ids differ from their keys, or have none: the
    // fruit removes its record by its id, so the id must be the key; a record without any
    // key could never be removed and is left out.
    game::BoxRecords odd = {{ID_A, *Record("something else", 1, 0, 0)},
                            {"", *Record(ID_B, 2, 0, 0)},
                            {ID_C, *Record("", 3, 0, 0)}};
    Prefs::SetString(SaveManager::SAVE_NAME, StoredFormOf(odd));
    SaveManager& store = NewStore();
    const auto loaded = Load(store);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->id, ID_A);
    EXPECT_EQ(loaded[1]->id, ID_C);
    store.RemoveBoxData(loaded[0]);
    store.RemoveBoxData(loaded[1]);
    EXPECT_TRUE(store.SavedBoxDict.Empty());
}

TEST_F(SaveManagerTest, TheRebuildMayChangeTheMapWhileItRuns)
{
    Prefs::SetString(SaveManager::SAVE_NAME,
                     StoredFormOf({{ID_A, *Record(ID_A, 1, 0, 0)}, {ID_B, *Record(ID_B, 2, 0, 0)}}));
    SaveManager& store = NewStore();
    std::vector<std::string> seen;
    EXPECT_TRUE(store.LoadSavedBoxData(
        [&](const std::shared_ptr<BoxData>& r)
        {
            seen.push_back(r->id);
            store.RemoveBoxData(r); // a rebuilt fruit that leaves at once
            store.AddBoxData(Record(ID_C, 0, 0, 0));
            return true;
        }));
    EXPECT_EQ(seen, (std::vector<std::string>{ID_A, ID_B}));
    ASSERT_EQ(store.SavedBoxDict.Count(), 1u);
    EXPECT_TRUE(store.SavedBoxDict.ContainsKey(ID_C));
}

// A record the level cannot rebuild leaves the map and the stored board at once: it is not
// written back every 5 s, not refused again at the next start, and a board of nothing but
// such records rebuilt nothing.
TEST_F(SaveManagerTest, ARecordTheLevelRefusesLeavesTheBoard)
{
    Prefs::SetString(SaveManager::SAVE_NAME, StoredFormOf({{ID_A, *Record(ID_A, 11, 0, 0)},
                                                           {ID_B, *Record(ID_B, 2, 1, 0)},
                                                           {ID_C, *Record(ID_C, -1, 0, 0)}}));
    const auto rebuildValid = [](const std::shared_ptr<BoxData>& r)
    { return r->level >= 0 && r->level <= 10; };
    SaveManager& store = NewStore();
    EXPECT_TRUE(store.LoadSavedBoxData(rebuildValid));
    ASSERT_EQ(store.SavedBoxDict.Count(), 1u);
    EXPECT_TRUE(store.SavedBoxDict.ContainsKey(ID_B));
    ASSERT_TRUE(StoredBoard());
    ASSERT_EQ(StoredBoard()->size(), 1u);
    EXPECT_EQ(StoredBoard()->front().first, ID_B);

    Prefs::SetString(SaveManager::SAVE_NAME, StoredFormOf({{ID_A, *Record(ID_A, 11, 0, 0)}}));
    SaveManager& next = NewStore();
    EXPECT_FALSE(next.LoadSavedBoxData(rebuildValid)) << "nothing was rebuilt";
    EXPECT_TRUE(next.SavedBoxDict.Empty());
    ASSERT_TRUE(StoredBoard());
    EXPECT_TRUE(StoredBoard()->empty());
}

TEST_F(SaveManagerTest, LoadingWithoutTheLevelsRebuildIsAPlainError)
{
    EXPECT_THROW(NewStore().LoadSavedBoxData({}), std::logic_error);
}
} // namespace
