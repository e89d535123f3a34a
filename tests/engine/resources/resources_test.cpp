/** @file
 * Locating and loading resources across roots, and the app's folders.
 */
#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"
#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
using engine::AppPaths;
using engine::LogCapture;
using engine::LogChannel;
using engine::Resources;
using engine::TextAsset;
namespace fs = std::filesystem;

// Creates the missing parent folders, then writes the bytes unchanged: binary mode keeps line ends
// as given. The stream closes on return, so the file can be read straight away.
void WriteFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnv
{
public:
    // The old value is copied before the change, because setenv may invalidate the pointer that
    // getenv gave. A null value removes the variable for the object's life.
    ScopedEnv(const char* name, const char* value) : _name(name)
    {
        if (const char* old = std::getenv(name))
            _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (_old)
            setenv(_name.c_str(), _old->c_str(), 1);
        else
            unsetenv(_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name;
    // Holds nothing when the variable was not set, which differs from being set to an empty text:
    // only the first is restored with unsetenv.
    std::optional<std::string> _old;
};

/// Two roots, "first" searched before "second".
class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Resources::ClearRoots();
        fs::create_directories(first);
        fs::create_directories(second);
        Resources::AddRoot(first);
        Resources::AddRoot(second);
    }
    void TearDown() override { Resources::ClearRoots(); }

    // Must stay declared before first and second, whose initialisers use it; members are
    // initialised in order of declaration.
    testing_support::TempDir dir;
    fs::path first = dir / "first";
    fs::path second = dir / "second";
    LogCapture log;
};

TEST_F(ResourcesTest, LocateTriesTheExtensionsInTheirOrder)
{
    WriteFile(first / "a.txt", "t");
    WriteFile(first / "a.json", "j");
    EXPECT_EQ(Resources::Locate("a", {".json", ".txt"}), first / "a.json");
    EXPECT_EQ(Resources::Locate("a", {".txt", ".json"}), first / "a.txt");
    EXPECT_EQ(Resources::Locate("a", {".bytes", ".txt"}), first / "a.txt");
    // A path that already carries one of the extensions is taken as given.
    EXPECT_EQ(Resources::Locate("a.txt", {".json", ".txt"}), first / "a.txt");
    // A folder is not a resource.
    fs::create_directories(first / "b.json");
    EXPECT_EQ(Resources::Locate("b", {".json"}), std::nullopt);
}

TEST_F(ResourcesTest, RootsAreSearchedInTheOrderTheyWereAdded)
{
    WriteFile(first / "JsonFile/both.json", "first");
    WriteFile(second / "JsonFile/both.json", "second");
    WriteFile(second / "JsonFile/only_second.json", "second");
    // The first root wins even with a less preferred extension: an override folder
    // replaces a resource whatever its format.
    WriteFile(first / "mixed.txt", "first");
    WriteFile(second / "mixed.json", "second");

    EXPECT_EQ(Resources::Locate("JsonFile/both", {".json"}), first / "JsonFile/both.json");
    EXPECT_EQ(Resources::Locate("JsonFile/only_second", {".json"}), second / "JsonFile/only_second.json");
    EXPECT_EQ(Resources::Locate("mixed", {".json", ".txt"}), first / "mixed.txt");

    // Adding a root twice does not change the order.
    Resources::AddRoot(second);
    // Spelled differently but the same folder, so it must be recognised as a repeat.
    Resources::AddRoot(first / ".");
    EXPECT_EQ(Resources::Roots().size(), 2u);
}

TEST_F(ResourcesTest, AMissAnswersNone)
{
    WriteFile(first / "present.json", "{}");
    EXPECT_EQ(Resources::Locate("absent", {".json", ".txt"}), std::nullopt);
    EXPECT_EQ(Resources::Locate("present", {".txt"}), std::nullopt);
    EXPECT_EQ(Resources::Locate("Present", {".json"}), std::nullopt) << "names are case-sensitive";
    EXPECT_EQ(Resources::Locate("PRESENT", {".JSON"}), std::nullopt);
    EXPECT_EQ(Resources::Load<TextAsset>("absent"), nullptr);
    EXPECT_EQ(Resources::LoadText("absent"), std::nullopt);
    EXPECT_EQ(log.Count(LogChannel::Warning), 0);

    Resources::ClearRoots();
    EXPECT_EQ(Resources::Locate("present", {".json"}), std::nullopt);
}

TEST_F(ResourcesTest, PathsThatLeaveTheRootAreRefused)
{
    // "second/inner" is the root; the files beside it must stay out of reach.
    Resources::ClearRoots();
    const fs::path inner = second / "inner";
    fs::create_directories(inner);
    Resources::AddRoot(inner);
    // This file really exists just outside the root, so a path that got through would find it
    // instead of passing the test by a plain miss.
    WriteFile(second / "secret.txt", "s");
    WriteFile(inner / "ok.txt", "o");

    // Besides climbing out with "..", the list holds an absolute path and strings with a zero byte
    // inside. Those are built with an explicit length, since a plain literal would end at the zero
    // byte and leave "ok", which is a valid name here. "sub/../../secret" goes one folder down and
    // two up, so it ends beside the root.
    const std::string refused[] = {
        "../secret",
        "sub/../../secret",
        "..",
        "../",
        (second / "secret").string(),
        "/etc/hostname",
        std::string("ok\0/../../secret", 16),
        std::string("ok\0", 3),
        "",
    };
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        // Cleared for each path, so the count of exactly one warning belongs to this path alone.
        log.Clear();
        EXPECT_EQ(Resources::Locate(path, {".txt"}), std::nullopt);
        EXPECT_EQ(log.Count(LogChannel::Warning), 1);
    }
    // Names that merely contain dots are ordinary names.
    WriteFile(inner / "..hidden.txt", "h");
    WriteFile(inner / "a..b.txt", "h");
    EXPECT_EQ(Resources::Locate("..hidden", {".txt"}), inner / "..hidden.txt");
    EXPECT_EQ(Resources::Locate("a..b", {".txt"}), inner / "a..b.txt");
    // The path comes back as joined, with the dot kept. Comparing fs::path values goes part by
    // part and does not resolve the dot, so the expected value needs it too.
    EXPECT_EQ(Resources::Locate("./ok", {".txt"}), inner / "./ok.txt");
}

TEST_F(ResourcesTest, TextAssetsLoadJsonTextBytesAndCsvByStem)
{
    // The length is given because the first byte is zero and would otherwise end the string. The
    // other bytes would reveal a text conversion or a changed line end.
    const std::string binary("\x00\x01\xff\r\n", 5);
    WriteFile(first / "Data/sheet.csv", "a,b\n1,2\n");
    WriteFile(first / "Data/blob.bytes", binary);
    WriteFile(first / "Data/pick.txt", "text");
    WriteFile(first / "Data/pick.json", "{\"json\":1}");
    WriteFile(first / "Data/pick.csv", "csv");

    const auto blob = Resources::Load<TextAsset>("Data/blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->name, "blob");
    EXPECT_EQ(blob->bytes(), binary) << "bytes are read unchanged";

    const auto pick = Resources::Load<TextAsset>("Data/pick");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->name, "pick");
    EXPECT_EQ(pick->text, "{\"json\":1}");
    // Removing the winner uncovers the next choice: .json, then .txt, then .csv. The asset loaded
    // above is still held, yet LoadText answers with the file now on disk.
    fs::remove(first / "Data/pick.json");
    EXPECT_EQ(Resources::LoadText("Data/pick"), "text");
    fs::remove(first / "Data/pick.txt");
    EXPECT_EQ(Resources::LoadText("Data/pick"), "csv");
    EXPECT_EQ(Resources::LoadText("Data/sheet"), "a,b\n1,2\n");

    WriteFile(first / "empty.txt", "");
    // An empty file is a hit with empty text, not a miss, which would be nullopt.
    EXPECT_EQ(Resources::LoadText("empty"), "");
}

TEST_F(ResourcesTest, DefaultRootsStartWithTheFolderNamedByTheEnvironment)
{
    Resources::ClearRoots();
    {
        // The variable is restored at the end of this block, but the roots added under it stay and
        // are searched below.
        ScopedEnv env("KELVARO_DATA", first.c_str());
        EXPECT_TRUE(Resources::AddDefaultRoots());
        ASSERT_FALSE(Resources::Roots().empty());
        EXPECT_EQ(Resources::Roots().front(), first);
    }
    // The source tree's data folder is always among the defaults of a development build.
    const fs::path sourceData = testing_support::SourceDir() / "data";
    if (fs::is_directory(sourceData))
    {
        bool found = false;
        // Compares the folders themselves, not their spelling, so a root written another way still
        // counts.
        for (const fs::path& root : Resources::Roots())
            found = found || fs::equivalent(root, sourceData);
        EXPECT_TRUE(found);
    }

    Resources::ClearRoots();
    ScopedEnv missing("KELVARO_DATA", (dir / "nowhere").c_str());
    Resources::AddDefaultRoots();
    EXPECT_TRUE(log.Contains("KELVARO_DATA"));
    for (const fs::path& root : Resources::Roots())
        EXPECT_NE(root, dir / "nowhere");
}

TEST(AppPaths, DefaultDataDirFollowsXdgThenHome)
{
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(AppPaths::DefaultDataDir(), fs::path("/xdg/data/kelvaro"));
    }
    // Unset, empty and relative values all fall back to HOME. The cast gives the list one element
    // type, which could not be deduced from a bare nullptr beside string literals.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/dir"})
    {
        SCOPED_TRACE(xdgValue ? xdgValue : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(AppPaths::DefaultDataDir(), fs::path("/home/player/.local/share/kelvaro"));
    }
}

TEST(AppPaths, FoldersHaveDefaultsAndCanBeSet)
{
    Resources::ClearRoots();
    testing_support::TempDir dir;
    Resources::AddRoot(dir.Path());
    // Derived from the root just added; nothing here creates the folder, so the answer does not
    // depend on its existence.
    EXPECT_EQ(AppPaths::StreamingAssetsPath(), dir / "StreamingAssets");
    EXPECT_NE(AppPaths::TemporaryCachePath().filename().string().find("kelvaro-cache-"), std::string::npos);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(AppPaths::PersistentDataPath(), fs::path("/xdg/data/kelvaro"));
    }

    // From here on the set paths replace the defaults, so the defaults have to be checked first.
    AppPaths::SetPersistentDataPath(dir / "data");
    AppPaths::SetTemporaryCachePath(dir / "cache");
    AppPaths::SetStreamingAssetsPath(dir / "streaming");
    EXPECT_EQ(AppPaths::PersistentDataPath(), dir / "data");
    EXPECT_EQ(AppPaths::TemporaryCachePath(), dir / "cache");
    EXPECT_EQ(AppPaths::StreamingAssetsPath(), dir / "streaming");
    // No fixture clears the roots for this test, so it does so itself.
    Resources::ClearRoots();
}

} // namespace
