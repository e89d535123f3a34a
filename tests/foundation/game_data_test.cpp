/*
 * Tests typed access to saved values on top of engine::Prefs. Plain values go straight to the
 * store, while arrays and JSON objects are parsed once into a cache held by the GameData object
 * and written back as text by the array setters or SaveJson. The tests therefore read Prefs
 * directly to see what was stored, and change it behind the cache to prove that a call wrote
 * nothing. Prefs is shared by the whole process, so it has to be open before GameData is used.
 */
#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "foundation/game_data.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace foundation;

namespace
{
using Json = GameData::Json;

// Each test gets an empty folder and a GameData with an empty cache. The store is closed in
// TearDown, before the folder member is destroyed.
class GameDataTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine::Prefs::Open(dir.Path())); }
    void TearDown() override { engine::Prefs::Close(); }

    // Reads past the cache of gd, so it shows what was really written. It throws if the stored
    // text is not JSON.
    static Json Stored(const char* key) { return Json::parse(engine::Prefs::GetString(key)); }

    testing_support::TempDir dir;
    GameData gd;
};

TEST_F(GameDataTest, AddIntOnAbsentKeyStoresTheAddend)
{
    // An absent key counts as 0 and the new total is returned: 0 + 5 = 5, then 5 - 7 = -2.
    EXPECT_EQ(gd.AddInt("coins", 5), 5);
    EXPECT_EQ(engine::Prefs::GetInt("coins"), 5);
    EXPECT_EQ(gd.AddInt("coins", -7), -2);
}

TEST_F(GameDataTest, MaxIntStoresOnlyALargerValue)
{
    struct Case
    {
        int stored;
        int expected;
    };
    // One stored value above 5, one below and one equal; only the 3 is raised.
    for (const Case& c : {Case{7, 7}, {3, 5}, {5, 5}})
    {
        SCOPED_TRACE(c.stored);
        gd.SetInt("k", c.stored);
        gd.MaxInt("k", 5);
        EXPECT_EQ(gd.GetInt("k"), c.expected);
    }
    gd.MaxInt("absent", -1); // absent counts as 0, which is not smaller
    EXPECT_FALSE(gd.HasKey("absent"));
}

TEST_F(GameDataTest, BoolsAreStoredAsIntegers)
{
    gd.SetBool("b", true);
    EXPECT_EQ(engine::Prefs::GetInt("b"), 1);
    gd.SetBool("b", false);
    EXPECT_EQ(engine::Prefs::GetInt("b"), 0);
    // Any number other than 0 reads as true, not just the 1 that SetBool writes.
    engine::Prefs::SetInt("b", -3);
    EXPECT_TRUE(gd.GetBool("b"));
    EXPECT_TRUE(gd.GetBool("absent", true));
    EXPECT_FALSE(gd.GetBool("absent"));
}

TEST_F(GameDataTest, LongsAreStoredAsDecimalText)
{
    // The two limits show that neither digits nor the sign are lost on the way through text.
    for (std::int64_t value : {std::int64_t{0}, std::numeric_limits<std::int64_t>::max(),
                               std::numeric_limits<std::int64_t>::min(), std::int64_t{638400000000000000}})
    {
        gd.SetLong("t", value);
        EXPECT_EQ(engine::Prefs::GetString("t"), std::to_string(value));
        EXPECT_EQ(gd.GetLong("t"), value);
    }
    EXPECT_EQ(gd.GetLong("absent", 42), 42);
}

TEST_F(GameDataTest, LongThatIsNotANumberReadsAsDefault)
{
    // The whole text must be a number that fits 64 bits, so "12x" fails on its tail and the twenty
    // nines on their size. Spaces around a number are accepted, as the " -12 " case below shows.
    for (const char* text : {"abc", "", "12x", "99999999999999999999", "1.5"})
    {
        SCOPED_TRACE(text);
        engine::Prefs::SetString("t", text);
        // Created anew for each text, so exactly one error is expected per read.
        engine::LogCapture capture;
        EXPECT_EQ(gd.GetLong("t", 9), 9);
        EXPECT_EQ(capture.Count(engine::LogChannel::Error), 1);
        EXPECT_EQ(engine::Prefs::GetString("t"), text); // left alone
    }
    engine::Prefs::SetString("t", " -12 ");
    EXPECT_EQ(gd.GetLong("t"), -12);
}

TEST_F(GameDataTest, StringsAndFloatsPassThrough)
{
    gd.SetString("s", "text");
    gd.SetFloat("f", 2.5f);
    EXPECT_EQ(gd.GetString("s"), "text");
    EXPECT_EQ(gd.GetString("absent", "def"), "def");
    EXPECT_EQ(gd.GetFloat("f"), 2.5f);
    EXPECT_EQ(gd.GetFloat("absent", 1.5f), 1.5f);
}

TEST_F(GameDataTest, SetIntInArrayOnFreshKeyStoresTheHolderAndRepeatsWriteNothing)
{
    // Writing index 2 of an empty array grows it to three elements. The array is stored in an
    // object under the member "value".
    gd.SetIntInArray("arr", 2, 7);
    EXPECT_EQ(Stored("arr"), Json::parse(R"({"value":[0,0,7]})")); // padded with the default
    EXPECT_EQ(gd.GetIntInArray("arr", 2), 7);

    // Change the stored text behind the cache: an equal value must not write it back.
    engine::Prefs::SetString("arr", "untouched");
    gd.SetIntInArray("arr", 2, 7);
    EXPECT_EQ(engine::Prefs::GetString("arr"), "untouched");
    gd.SetIntInArray("arr", 0, 0); // an element that holds 0 already
    EXPECT_EQ(engine::Prefs::GetString("arr"), "untouched");
    // A changed value writes the whole cached array, which replaces the text put there behind the
    // cache.
    gd.SetIntInArray("arr", 2, 8);
    EXPECT_EQ(Stored("arr"), Json::parse(R"({"value":[0,0,8]})"));
}

TEST_F(GameDataTest, SettingTheDefaultOfAnAbsentElementWritesNothing)
{
    // An element past the end reads as its type's default, so it already "holds" it.
    gd.SetIntInArray("i", 3, 0);
    gd.SetFloatInArray("f", 1, 0.0f);
    gd.SetBoolInArray("b", 2, false);
    gd.SetStringInArray("s", 0, "");
    for (const char* key : {"i", "f", "b", "s"})
    {
        SCOPED_TRACE(key);
        EXPECT_FALSE(gd.HasKey(key));
        EXPECT_TRUE(gd.GetArray(key).empty());
    }

    // Past the end of a stored array too: the stored text stays as it is.
    gd.SetIntInArray("i", 0, 4);
    engine::Prefs::SetString("i", "untouched");
    gd.SetIntInArray("i", 5, 0);
    EXPECT_EQ(engine::Prefs::GetString("i"), "untouched");
    EXPECT_EQ(gd.GetArray("i"), Json::parse("[4]"));
    // The index is checked before the value is compared, so -1 throws even though 0 is the
    // default. The getters return the default for -1 instead.
    EXPECT_THROW(gd.SetIntInArray("i", -1, 0), std::out_of_range);
}

TEST_F(GameDataTest, ArraysOfEveryTypePadWithTheirDefault)
{
    gd.SetStringInArray("s", 1, "b");
    gd.SetFloatInArray("f", 1, 0.5f);
    gd.SetBoolInArray("b", 2, true);
    EXPECT_EQ(Stored("s"), Json::parse(R"({"value":["","b"]})"));
    EXPECT_EQ(Stored("f"), Json::parse(R"({"value":[0.0,0.5]})"));
    // Bools in arrays are stored as the numbers 0 and 1, as single bools are.
    EXPECT_EQ(Stored("b"), Json::parse(R"({"value":[0,0,1]})"));
    EXPECT_EQ(gd.GetStringInArray("s", 1), "b");
    EXPECT_EQ(gd.GetFloatInArray("f", 1), 0.5f);
    EXPECT_TRUE(gd.GetBoolInArray("b", 2));
    EXPECT_FALSE(gd.GetBoolInArray("b", 0));
    // Out of range and of another type read as the default.
    EXPECT_EQ(gd.GetIntInArray("s", 9), 0);
    EXPECT_EQ(gd.GetIntInArray("s", -1), 0);
    EXPECT_EQ(gd.GetIntInArray("s", 1), 0);
    EXPECT_EQ(gd.GetStringInArray("f", 1), "");
}

TEST_F(GameDataTest, ArraysSurviveANewInstance)
{
    gd.SetIntInArray("arr", 0, 3);
    gd.SetIntInArray("arr", 1, 4);
    // A second object has a cache of its own, so it can know the array only from the store. The
    // array setters need no extra save call for that.
    GameData other;
    EXPECT_EQ(other.GetArray("arr"), Json::parse("[3,4]"));
}

TEST_F(GameDataTest, InvalidStoredJsonReadsEmptyAndIsLeftUntilTheNextWrite)
{
    // Three kinds of bad content: text that is not JSON, an object without a "value" array, and an
    // array where an object is expected. Each read logs one error.
    engine::Prefs::SetString("j", "{not json");
    engine::Prefs::SetString("a", R"({"other":[1]})");
    engine::Prefs::SetString("n", "[1,2]");
    {
        engine::LogCapture capture;
        EXPECT_EQ(gd.GetJson("j"), Json::object());
        EXPECT_TRUE(gd.GetArray("a").empty());
        EXPECT_EQ(gd.GetJson("n"), Json::object()); // valid JSON, but not an object
        EXPECT_EQ(capture.Count(engine::LogChannel::Error), 3);
    }
    EXPECT_EQ(engine::Prefs::GetString("j"), "{not json");
    EXPECT_EQ(engine::Prefs::GetString("a"), R"({"other":[1]})");

    // GetJson returns a reference to the cached object, empty here because the text was invalid.
    // Saving it replaces the bad text.
    gd.GetJson("j")["x"] = 1;
    gd.SaveJson("j");
    EXPECT_EQ(Stored("j"), Json::parse(R"({"x":1})"));
    // Only "value" is added; the rest of the stored object was cached along with it and survives
    // the write.
    gd.SetIntInArray("a", 0, 5);
    EXPECT_EQ(Stored("a"), Json::parse(R"({"other":[1],"value":[5]})"));
}

TEST_F(GameDataTest, JsonIsCachedChangedAndSaved)
{
    Json& json = gd.GetJson("cfg");
    EXPECT_EQ(json, Json::object());
    json["b"] = 2;
    json["a"] = "x";
    EXPECT_FALSE(gd.HasKey("cfg")); // nothing stored before SaveJson
    EXPECT_EQ(gd.GetJson("cfg")["b"], 2);
    gd.SaveJson("cfg");
    EXPECT_EQ(engine::Prefs::GetString("cfg"), R"({"b":2,"a":"x"})"); // member order kept
    // Saving a key that was never read or set through the cache does nothing, so no empty entry is
    // created.
    gd.SaveJson("never-cached");
    EXPECT_FALSE(gd.HasKey("never-cached"));
}

TEST_F(GameDataTest, DeleteKeyDropsTheCachedJson)
{
    gd.SetIntInArray("arr", 0, 9);
    // The cached copy has to go together with the stored text, or the next read would still return
    // 9.
    gd.DeleteKey("arr");
    EXPECT_FALSE(gd.HasKey("arr"));
    EXPECT_EQ(gd.GetIntInArray("arr", 0), 0);
    EXPECT_TRUE(gd.GetArray("arr").empty());
}

TEST_F(GameDataTest, SubJsonInArray)
{
    Json obj = Json::parse(R"({"list":[{"id":1},2]})");
    ASSERT_NE(GameData::GetSubJsonInArray(obj, "list", 0), nullptr);
    EXPECT_EQ((*GameData::GetSubJsonInArray(obj, "list", 0))["id"], 1);
    // Null covers three cases: an element that is not an object, an index past the end and a
    // missing list.
    EXPECT_EQ(GameData::GetSubJsonInArray(obj, "list", 1), nullptr);
    EXPECT_EQ(GameData::GetSubJsonInArray(obj, "list", 5), nullptr);
    EXPECT_EQ(GameData::GetSubJsonInArray(obj, "none", 0), nullptr);
}

TEST_F(GameDataTest, SaveCommitsTheStore)
{
    gd.SetInt("k", 1);
    gd.Save();
    EXPECT_FALSE(engine::Prefs::HasPendingWrites());
    EXPECT_EQ(&GameData::Instance(), &GameData::GetInstance());
}
} // namespace
