/** @file
 * Bundles and level resources: manifests, the read offset, bundles written by the packer and
 * read back, joined loads and retain counts, and the level-resource walk against a loopback
 * configuration server and bundle host (missing bundles fetched, a wrong MD5 retried four
 * times 5 s apart, "[tmp]" replacements moved into place at the next start, hostile names
 * refused with nothing written outside).
 */
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/resources/resources.h"
#include "engine/sched/time.h"
#include "foundation/file_utils.h"
#include "net/asset_bundle.h"
#include "net/bundle_manager.h"
#include "net/bundle_manifest_loader.h"
#include "net/level_resource_downloader.h"
#include "net/server_config_manager.h"
#include "tests/net/net_test_world.h"
#include "tools/bundlepack/bundle_packer.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace foundation;
using namespace net;

namespace
{
using net_test::LoopbackServer;
using net_test::NetWorld;
using Assets = std::map<std::string, std::vector<std::uint8_t>>;

// The bytes are copied one for one and no terminator is added, so "hello" gives five bytes.
std::vector<std::uint8_t> B(const std::string& s)
{
    return {s.begin(), s.end()};
}

// The table drives the text parser alone. The second half goes through files and packed manifests,
// where a disagreement also costs the file itself.
TEST(BundleManifestTest, OnlyLinesAfterAssetsCountAndADisagreeingDigestEmptiesTheList)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string fileMD5;
        std::vector<std::string> files;
        // The expected out-flag. It tells a list emptied by a disagreeing digest from a manifest
        // that simply lists nothing.
        bool unmatched;
    };
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    // The matching digest carries two trailing spaces, so blanks after the value must not count as
    // a difference. A list line needs "- " at its very start: "-x" lacks the space and " -y" is
    // indented, so "- z" alone survives. The MD5 line is honoured on either side of "Assets:",
    // since the case with the digest after the list is emptied too.
    const Case cases[] = {
        {"list lines before Assets",
         "- early\nAssets:\n- a/b.json\n- c.json\n",
         "",
         {"a/b.json", "c.json"},
         false},
        {"matching digest", "MD5: " + md5 + "  \nAssets:\n- x\n", md5, {"x"}, false},
        {"other digest", "MD5: " + md5 + "\nAssets:\n- x\n", std::string(32, 'f'), {}, true},
        {"digest after the list", "Assets:\n- x\nMD5: " + md5 + "\n", std::string(32, 'f'), {}, true},
        {"no file digest", "MD5: " + md5 + "\nAssets:\n- x", "", {"x"}, false},
        {"not a list line", "Assets:\n-x\n -y\n- z\n", "", {"z"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool unmatched = false;
        EXPECT_EQ(BundleManifestLoader::ParseManifest("n", c.text, c.fileMD5, unmatched), c.files);
        EXPECT_EQ(unmatched, c.unmatched);
    }

    testing_support::TempDir dir;
    const auto path = dir / "a.manifest";
    net_test::WriteFile(path, "MD5: " + md5 + "\nAssets:\n- levels/one.json\n");
    EXPECT_FALSE(BundleManifestLoader::LoadBundleManifestFormFile("a", path.string(), std::string(32, '0')));
    EXPECT_FALSE(std::filesystem::exists(path)); // a disagreeing manifest is deleted
    // With the file deleted by the call before, a load that gives no digest to compare finds
    // nothing either.
    EXPECT_FALSE(BundleManifestLoader::LoadBundleManifestFormFile("a", path.string(), ""));

    // Packed manifests come as pairs of file name and text, with no file digest to compare. The
    // bundle's name is what stands before ".bundle.manifest".
    auto packed = BundleManifestLoader::LoadBundleManifests(
        {{"levels.bundle.manifest", "Assets:\n- l/one.json\n- l/two.png\n"}});
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].name, "levels");
    // Filtering fills two parallel lists and leaves `files` alone. "l/one.json" matches and is
    // kept as the full path and as the bare name "one", while "l/two.png" fails the pattern and
    // appears in neither.
    BundleManifestLoader::FilterFiles(packed, "\\.json$", "");
    EXPECT_EQ(packed[0].filteredFiles, std::vector<std::string>{"l/one.json"});
    EXPECT_EQ(packed[0].filteredFileNames, std::vector<std::string>{"one"});
}

// The offset must depend on the plain name alone, because a replacement is stored as
// "[tmp]alpha.bundleaz" and later renamed to "alpha.bundleaz". If the tag or type changed the
// offset, the renamed file could no longer be read.
TEST(BundleManagerTest, ReadOffsetIgnoresTypeTagAndCaseAndBadNamesHaveNoPath)
{
    const auto offset = BundleManager::CalBundleOffset("level1");
    EXPECT_EQ(BundleManager::CalBundleOffset("[tmp]level1"), offset);
    EXPECT_EQ(BundleManager::CalBundleOffset("Level1.bundleaz"), offset);
    // The offset lies in the half-open range from one prime up to two, also for an empty or
    // non-ASCII name, so bundle data does not start at byte 0.
    for (const char* name : {"", "a", "level1", "日本語", "[tmp]x"})
    {
        const auto o = BundleManager::CalBundleOffset(name);
        EXPECT_GE(o, BundleManager::OFFSET_PRIME);
        EXPECT_LT(o, 2 * BundleManager::OFFSET_PRIME);
    }
    EXPECT_EQ(BundleManager::RemoveBundleType("a.bundleaz"), "a");
    // A name becomes one file name inside the bundle folder, so separators, a drive colon, ".."
    // and an empty name yield an empty path instead of one that leads elsewhere.
    for (const char* bad : {"", "../x", "a/b", "a\\b", "c:x", "/abs", ".."})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(BundleManager::GetRemoteBundlePath(bad), "");
    }
    // A name without a type gets ".bundleaz"; one that already has a bundle type, such as
    // ".bundlewz", keeps it.
    EXPECT_EQ(std::filesystem::path(BundleManager::GetRemoteBundlePath("a")).filename(), "a.bundleaz");
    EXPECT_EQ(std::filesystem::path(BundleManager::GetRemoteBundlePath("a.bundlewz")).filename(),
              "a.bundlewz");
}

// The members exist before `SetUp` runs, so the world has set its own folders by the time the
// streaming folder is pointed at a temporary one. The bundle manager is shared by the whole
// process and is reset on both sides, so that retained bundles do not leak from one test into the
// next.
struct BundleTest : ::testing::Test
{
    NetWorld world;
    testing_support::TempDir streaming;

    void SetUp() override
    {
        engine::AppPaths::SetStreamingAssetsPath(streaming.Path());
        BundleManager::ResetForNewRun();
    }
    void TearDown() override { BundleManager::ResetForNewRun(); }
};

TEST_F(BundleTest, PackedBundlesReadBackByNameAndJoinedLoadsShareOneRead)
{
    const Assets assets = {{"levels/one.json", B("{\"n\":1}")},
                           {"art/two.png", B(std::string(3000, '\x89'))}};
    // Placed in the platform folder under streaming assets, the bundle can be loaded by name with
    // no download.
    const auto dir = streaming.Path() / BundleManager::TargetDirAndroid;
    const auto packed = bundlepack::PackAssets(assets, "pack", dir);
    EXPECT_EQ(packed.bundleFile.filename(), "pack.bundleaz");
    EXPECT_EQ(packed.md5, FileUtils::GetFileMD5(packed.bundleFile.string()));
    // `Assets` is a `std::map`, so the packer receives the names sorted. "art/two.png" comes first
    // although it was written second above.
    EXPECT_EQ(net_test::ReadFile(packed.manifestFile),
              "MD5: " + packed.md5 + "\nAssets:\n- art/two.png\n- levels/one.json\n");

    auto bundle = BundleManager::LoadBundle("pack", nullptr, nullptr, 0);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"art/two.png", "levels/one.json"}));
    EXPECT_EQ(bundle->LoadText("levels/one.json"), "{\"n\":1}");
    EXPECT_FALSE(bundle->LoadAsset("missing"));
    // Each synchronous load of "pack" adds a retain and returns the same object: the count goes 1,
    // 2, then back to 1 after the first unload, where the bundle must stay usable. The second
    // unload brings it to 0, which unloads the bundle and drops the manager's item.
    EXPECT_EQ(BundleManager::Instance().Item("pack")->retainCount, 1);
    EXPECT_EQ(BundleManager::LoadBundle("pack", nullptr, nullptr, 0), bundle);
    EXPECT_EQ(BundleManager::Instance().Item("pack")->retainCount, 2);
    BundleManager::UnloadBundle("pack", false);
    EXPECT_FALSE(bundle->IsUnloaded());
    BundleManager::UnloadBundle("pack", false);
    EXPECT_TRUE(bundle->IsUnloaded());
    EXPECT_EQ(BundleManager::Instance().Item("pack"), nullptr);

    // Two asynchronous loads in one frame: one read, one bundle, one retain.
    const int reads = BundleManager::Instance().LoadCount();
    std::vector<BundleManager::BundlePtr> got;
    for (int i = 0; i < 2; ++i)
        BundleManager::LoadBundleAsync(
            "pack", nullptr, [&](const auto& b) { got.push_back(b); }, 0);
    // The callbacks do not run inside `LoadBundleAsync`, not even for a file that is already on
    // disk; they come while frames are stepped.
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(world.FramesUntil([&] { return got.size() == 2; }));
    // Two failed loads would both deliver null and compare equal below, so a real bundle is
    // demanded first.
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(BundleManager::Instance().LoadCount(), reads + 1);
    // Unlike the two synchronous loads above, the joined pair holds a single retain.
    EXPECT_EQ(BundleManager::Instance().Item("pack")->retainCount, 1);

    // The same bytes under another name have another read offset: not a bundle there.
    std::filesystem::copy_file(packed.bundleFile, dir / "other.bundleaz");
    // Guards the premise: had the two names the same offset, the copy would load and the next
    // expectation would fail for an unrelated reason.
    ASSERT_NE(BundleManager::CalBundleOffset("other"), BundleManager::CalBundleOffset("pack"));
    EXPECT_FALSE(BundleManager::LoadBundle("other", nullptr, nullptr, 0));
}

// The packer packs only folders and regular files of the folder it is given, under their
// plain relative names: a link (to a secret, or one whose target's path would become the
// name "../../etc/..."), a FIFO (which never ends), a name the manifest cannot hold, and a
// bundle name the downloader refuses (".bundle" leaves no name) are refused, and nothing is
// written.
TEST(BundlePackerTest, LinksFifosAndNamesTheDownloaderRefusesAreNotPacked)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::filesystem::path& in, const std::filesystem::path& outside)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [](const auto& in, const auto& outside)
         { std::filesystem::create_symlink(outside / "secret.txt", in / "levels" / "secret.txt"); },
         "a symbolic link: "},
        {"a link to a folder outside",
         [](const auto& in, const auto& outside)
         { std::filesystem::create_directory_symlink(outside, in / "etc"); },
         "a symbolic link: "},
        {"a FIFO", [](const auto& in, const auto&) { ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0644), 0); },
         "not a regular file: "},
        {"a line break in a name",
         [](const auto& in, const auto&) { std::ofstream(in / "two\nlines.json") << "{}"; },
         "asset name cannot be stored: "},
        {"a backslash in a name",
         [](const auto& in, const auto&) { std::ofstream(in / "a\\b.json") << "{}"; },
         "asset name cannot be stored: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testing_support::TempDir tmp;
        const auto in = tmp / "assets";
        const auto outside = tmp / "outside";
        std::filesystem::create_directories(in / "levels");
        std::filesystem::create_directories(outside);
        std::ofstream(in / "levels" / "one.json") << "{\"n\":1}";
        std::ofstream(outside / "secret.txt") << "secret";
        c.make(in, outside);
        try
        {
            bundlepack::Pack(in, "pack", tmp / "out");
            ADD_FAILURE() << "packed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(tmp / "out" / "pack.bundleaz"));
    }

    testing_support::TempDir tmp;
    const Assets assets = {{"levels/one.json", B("{}")}};
    for (const char* name : {".bundle", ".bundleaz", "..", "../x", "a/b", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_THROW(bundlepack::PackAssets(assets, name, tmp.Path()), std::runtime_error);
    }
    for (const char* asset : {"../x.json", "/x.json", "a//b.json", "a/./b.json", "levels/"})
    {
        SCOPED_TRACE(asset);
        EXPECT_THROW(bundlepack::PackAssets({{asset, B("{}")}}, "pack", tmp.Path()), std::runtime_error);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    // A plain folder packs under its relative names, through the downloader's name rule.
    const auto packed = bundlepack::PackAssets({{"levels/one.json", B("{}")}, {"art/b.png", B("x")}},
                                               "level_2.bundleaz", tmp.Path());
    EXPECT_EQ(packed.assetNames, (std::vector<std::string>{"art/b.png", "levels/one.json"}));
    EXPECT_EQ(packed.manifestFile.filename(), "level_2.manifest");
}

TEST(AssetBundleTest, DamagedBundlesAreRefusedWhole)
{
    const auto good = AssetBundle::Encode({{"a", B("hello")}, {"b", B("world")}}, 10);
    ASSERT_TRUE(AssetBundle::LoadFromMemory(good, 10));
    struct Case
    {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* error;
    };
    // Offset 10: magic 10..17, count 18..21, "a": length 22..23, name 24, offset 25..32,
    // size 33..40; "b": length 41..42, name 43, offset 44..51, size 52..59.
    const Case cases[] = {
        {"magic", [](auto& b) { b[10] = 'X'; }, "not a bundle"},
        {"count too large", [](auto& b) { b[21] = 0x7f; }, "too many assets"},
        {"cut table", [](auto& b) { b.resize(30); }, "asset name length"},
        {"data cut", [](auto& b) { b.pop_back(); }, "outside the data"},
        {"empty name", [](auto& b) { b[22] = 0; }, "asset name length"},
        {"overlapping assets", [](auto& b) { b[44] = 1; }, "overlap"},
        // A name with a line break would write a line of its own into the saved manifest.
        {"line feed in a name", [](auto& b) { b[24] = '\n'; }, "bad or repeated asset name"},
        {"carriage return in a name", [](auto& b) { b[24] = '\r'; }, "bad or repeated asset name"},
        {"NUL in a name", [](auto& b) { b[24] = '\0'; }, "bad or repeated asset name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, 10, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_FALSE(AssetBundle::LoadFromMemory(good, 9));
}

/// A level-resource subclass that records what it is handed.
class TestLevels : public LevelResourceDownloader
{
public:
    // Entries have the form "name:file count", so "alpha:2" shows both which bundle arrived and
    // which manifest it was read from.
    std::vector<std::string> added;
    // The answer given when the downloader asks to remove a bundle's levels. It stays false in
    // these tests, and with that a changed bundle waits for the next start.
    bool removable = false;

protected:
    void AddLevelItems(std::vector<BundleManifestItem> items) override
    {
        for (auto& item : items)
            added.push_back(item.name + ":" + std::to_string(item.files.size()));
    }
    bool RemoveLevels(const std::string&) override { return removable; }
};

struct LevelHost
{
    std::string document;
    // Last, so it stops (and its serving thread with it) before the answers it serves go.
    LoopbackServer server;

    LevelHost()
    {
        server.Get("/api/v1/configurations", [this](const httplib::Request&, httplib::Response& res)
                   { res.set_content(document, "application/json"); });
        ServerConfigManager::API = server.BaseUrl() + "/api/v1/configurations?";
    }
    std::string Url(const std::string& file) const { return server.BaseUrl() + "/bundles/" + file; }
    /// Serves the packed bundle `name` and answers its config entry (with `md5` or its own).
    nlohmann::ordered_json Host(const std::string& name, const Assets& assets,
                                const testing_support::TempDir& dir,
                                const std::optional<std::string>& md5 = std::nullopt)
    {
        // The file is read into memory for serving, and the digest belongs to that same file.
        // Unless `md5` overrides it, the entry therefore matches what the client downloads.
        const auto packed = bundlepack::PackAssets(assets, name, dir.Path());
        server.Serve("/bundles/" + name, net_test::ReadFile(packed.bundleFile));
        return {{"name", name + ".bundleaz"}, {"url", Url(name)}, {"md5", md5.value_or(packed.md5)}};
    }
};

TEST_F(BundleTest, LevelWalkFetchesMissingBundlesRetriesAWrongDigestAndRefusesHostileNames)
{
    LevelHost host;
    testing_support::TempDir packDir;
    auto alpha = host.Host("alpha", {{"l/1.json", B("1")}, {"l/2.json", B("2")}}, packDir);
    auto beta = host.Host("beta", {{"l/3.json", B("3")}}, packDir, std::string(32, 'e'));
    host.server.Serve("/bundles/evil", "payload");
    nlohmann::ordered_json evil = {{"name", "../../evil"}, {"url", host.Url("evil")}, {"md5", ""}};
    host.document = nlohmann::ordered_json{{"value", {{"bundles", {evil, alpha, beta}}}}}.dump();

    auto& levels = engine::SceneObject::Create("levels").AddComponent<TestLevels>();
    levels.FetchServerConfig("levels");
    ASSERT_TRUE(world.FramesUntil([&] { return !levels.added.empty(); }));
    EXPECT_EQ(levels.added, std::vector<std::string>{"alpha:2"});
    const auto data = world.DataDir();
    EXPECT_TRUE(std::filesystem::exists(data / "Bundles_Android" / "alpha.bundleaz"));
    EXPECT_EQ(net_test::ReadFile(data / "Manifests_Android" / "alpha.manifest"),
              "MD5: " + alpha["md5"].get<std::string>() + "\nAssets:\n- l/1.json\n- l/2.json\n");

    // The wrong digest: four attempts, 5 s apart, then the walk goes on without it.
    std::vector<double> attempts;
    int seen = 0;
    world.FramesUntil(
        [&]
        {
            if (host.server.Hits("/bundles/beta") > seen)
            {
                seen = host.server.Hits("/bundles/beta");
                attempts.push_back(engine::Time::GameTime());
            }
            return seen >= 4 && engine::Time::GameTime() > attempts.back() + 12.0;
        },
        3000);
    EXPECT_EQ(host.server.Hits("/bundles/beta"), 4);
    ASSERT_EQ(attempts.size(), 4u);
    for (std::size_t i = 1; i < attempts.size(); ++i)
        EXPECT_NEAR(attempts[i] - attempts[i - 1], 5.0, 0.2);
    EXPECT_FALSE(std::filesystem::exists(data / "Bundles_Android" / "beta.bundleaz"));
    EXPECT_EQ(levels.added, std::vector<std::string>{"alpha:2"});
    // With a configuration in hand the minute's retry stays quiet: no second walk tries beta again.
    const double since = engine::Time::GameTime();
    world.FramesUntil([&] { return engine::Time::GameTime() > since + 61.0; }, 5000);
    EXPECT_EQ(host.server.Hits("/bundles/beta"), 4);

    // Nothing of the hostile entry was fetched or written anywhere.
    EXPECT_EQ(host.server.Hits("/bundles/evil"), 0);
    // Inside the data folder, and beside it where "../../evil" would lead (the temporary folder
    // is shared with other tests running at the same time: only its top level is looked at).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(data.parent_path(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        EXPECT_NE(it->path().filename().string().rfind("evil", 0), 0u) << it->path();
}

TEST_F(BundleTest, AChangedBundleWaitsUnderTmpAndMovesIntoPlaceAtTheNextStart)
{
    LevelHost host;
    testing_support::TempDir packDir;
    const auto data = world.DataDir();
    // The installed version 1 with its manifest.
    const auto v1 = bundlepack::PackAssets({{"l/1.json", B("old")}}, "alpha", data / "Bundles_Android");
    net_test::WriteFile(data / "Manifests_Android" / "alpha.manifest", net_test::ReadFile(v1.manifestFile));
    std::filesystem::remove(v1.manifestFile);
    auto v2 = host.Host("alpha", {{"l/1.json", B("new")}, {"l/2.json", B("more")}}, packDir);
    host.document = nlohmann::ordered_json{{"value", {{"bundles", {v2}}}}}.dump();

    {
        auto& levels = engine::SceneObject::Create("levels").AddComponent<TestLevels>();
        levels.FetchServerConfig("levels");
        ASSERT_TRUE(world.FramesUntil(
            [&] { return std::filesystem::exists(data / "Manifests_Android" / "[tmp]alpha.manifest"); }));
        world.Frames(5);
        EXPECT_TRUE(std::filesystem::exists(data / "Bundles_Android" / "[tmp]alpha.bundleaz"));
        EXPECT_EQ(FileUtils::GetFileMD5((data / "Bundles_Android" / "alpha.bundleaz").string()), v1.md5);
        EXPECT_TRUE(levels.added.empty()); // the old levels stay; the new ones wait
    }

    world.Restart();
    BundleManager::ResetForNewRun();
    auto& levels = engine::SceneObject::Create("levels").AddComponent<TestLevels>();
    const int hits = host.server.Hits("/bundles/alpha");
    levels.FetchServerConfig("levels");
    ASSERT_TRUE(world.FramesUntil([&] { return !levels.added.empty(); }));
    EXPECT_EQ(levels.added, std::vector<std::string>{"alpha:2"});
    EXPECT_EQ(FileUtils::GetFileMD5((data / "Bundles_Android" / "alpha.bundleaz").string()), v2["md5"]);
    EXPECT_FALSE(std::filesystem::exists(data / "Bundles_Android" / "[tmp]alpha.bundleaz"));
    EXPECT_FALSE(std::filesystem::exists(data / "Manifests_Android" / "[tmp]alpha.manifest"));
    world.Frames(10);
    EXPECT_EQ(host.server.Hits("/bundles/alpha"), hits); // current now: not fetched again
}

TEST_F(BundleTest, ABundleLongerThanItsEntrySaysIsCutAndNeverKept)
{
    LevelHost host;
    testing_support::TempDir packDir;
    auto alpha = host.Host("alpha", {{"l/1.json", B("1")}, {"l/2.json", B("2")}}, packDir);
    auto beta = host.Host("beta", {{"l/3.json", B(std::string(5000, 'b'))}}, packDir);
    const auto betaSize =
        std::filesystem::file_size(packDir / (std::string("beta") + BundleManager::BundleFileTypeAndroid));
    alpha["size"] =
        std::filesystem::file_size(packDir / (std::string("alpha") + BundleManager::BundleFileTypeAndroid));
    beta["size"] = betaSize - 1; // the server sends one byte more than the entry allows
    host.document = nlohmann::ordered_json{{"value", {{"bundles", {alpha, beta}}}}}.dump();

    auto& levels = engine::SceneObject::Create("levels").AddComponent<TestLevels>();
    levels.FetchServerConfig("levels");
    ASSERT_TRUE(world.FramesUntil([&] { return !levels.added.empty(); }));
    EXPECT_EQ(levels.added, std::vector<std::string>{"alpha:2"}) << "the size it says is its size";
    // Four attempts at beta, each cut at the size told; none leaves a file.
    ASSERT_TRUE(world.FramesUntil([&] { return host.server.Hits("/bundles/beta") >= 4; }, 3000));
    world.Frames(30);
    const auto data = world.DataDir();
    EXPECT_FALSE(std::filesystem::exists(data / "Bundles_Android" / "beta.bundleaz"));
    EXPECT_EQ(levels.added, std::vector<std::string>{"alpha:2"});
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find("beta"), std::string::npos) << entry.path();
}

TEST(AssetBundleTest, ABundleFileIsNotReadWhole)
{
    // A 3 GiB bundle (sparse: it costs the disk nothing) whose one asset sits at the very end,
    // read while the process may not map more than another 1 GiB.
    testing_support::TempDir dir;
    const auto file = dir / "huge.bundleaz";
    constexpr std::uint64_t OFFSET = 5;
    constexpr std::uint64_t GAP = 3ull * 1024 * 1024 * 1024;
    std::uint64_t expectedSize = 0;
    {
        auto head = AssetBundle::Encode({{"big", B(std::string(16, 'g'))}, {"tail", B("end!")}}, OFFSET);
        // The table puts "big" at 0 and "tail" at 16: move "tail" past a gap of 3 GiB by
        // rewriting the table's numbers, then write the file with a hole.
        const std::size_t tableEnd = head.size() - 20;
        auto put = [&head](std::size_t at, std::uint64_t v)
        {
            for (int i = 0; i < 8; ++i)
                head[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        // Table layout after 8 magic bytes and the u32 count: per asset u16 length, name, u64 offset, u64
        // size.
        const std::size_t bigSize = OFFSET + 8 + 4 + 2 + 3 + 8;
        put(bigSize, GAP); // "big" is GAP bytes long, of the hole's zeros
        const std::size_t tailOffset = bigSize + 8 + 2 + 4;
        put(tailOffset, GAP);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(tableEnd));
        out.seekp(static_cast<std::streamoff>(tableEnd + GAP));
        out.write("end!", 4);
        expectedSize = tableEnd + GAP + 4;
    }
    ASSERT_EQ(std::filesystem::file_size(file), expectedSize);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    std::uint64_t mapped = 0;
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                mapped = std::stoull(line.substr(7)) * 1024;
    }
    rlimit bounded = old;
    bounded.rlim_cur = mapped + (1ull << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
    std::string error;
    std::shared_ptr<AssetBundle> bundle;
    try
    {
        bundle = AssetBundle::LoadFromFile(file, OFFSET, &error);
    }
    catch (const std::bad_alloc&)
    {
        error = "the whole file was read into memory";
    }
    const auto tail = bundle ? bundle->LoadText("tail") : std::nullopt;
    const auto big = bundle ? bundle->LoadAsset("big") : std::nullopt;
    setrlimit(RLIMIT_AS, &old);

    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(tail, "end!");
    EXPECT_FALSE(big) << "an asset past the asset limit is not handed out";
}
} // namespace
