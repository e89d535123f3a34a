#include "engine/core/debug_log.h"
#include "foundation/resource_manager.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace foundation;

namespace fs = std::filesystem;

namespace
{
// The temporary folder is the only root during a test. The cache is cleared as well, since a
// result kept from an earlier test would hide the files put here.
class ResourceManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(root.Path());
        ResourceManager::Clear();
    }
    void TearDown() override
    {
        ResourceManager::Clear();
        engine::Resources::ClearRoots();
    }

    // Makes the parent folders too and replaces an existing file, which lets a test change a
    // resource after it was loaded.
    void Put(const std::string& relative, const std::string& text) const
    {
        const fs::path file = root.Path() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    testing_support::TempDir root;
};

TEST_F(ResourceManagerTest, CachedLoadsKeepTheirObjectUntilClear)
{
    Put("Texts/hello.txt", "one");
    const auto first = ResourceManager::LoadResource<engine::TextAsset>("Texts/hello", true, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "one");
    Put("Texts/hello.txt", "two");
    // The file now says "two", but the cached load returns the very same object; only the uncached
    // load reads the file again.
    EXPECT_EQ(ResourceManager::LoadResource<engine::TextAsset>("Texts/hello", true, true), first);
    EXPECT_EQ(ResourceManager::LoadResource<engine::TextAsset>("Texts/hello", false, true)->text, "two");
    ResourceManager::Clear();
    EXPECT_EQ(ResourceManager::LoadResource<engine::TextAsset>("Texts/hello", true, true)->text, "two");
}

TEST_F(ResourceManagerTest, MissResultsAreCachedToo)
{
    EXPECT_EQ(ResourceManager::LoadResource<engine::TextAsset>("Texts/late", true, false), nullptr);
    Put("Texts/late.json", "{}");
    // The file exists by now, yet the cached null is returned. A resource that appears later is
    // therefore seen only by an uncached load or after Clear().
    EXPECT_EQ(ResourceManager::LoadResource<engine::TextAsset>("Texts/late", true, false), nullptr);
    EXPECT_NE(ResourceManager::LoadResource<engine::TextAsset>("Texts/late", false, false), nullptr);
}

TEST_F(ResourceManagerTest, MissingResourceMessages)
{
    // A missing path with an extension gives a plain logic error that points at the likely
    // mistake, not ResourceNotFoundError. FAIL() returns from the test and throws nothing, so the
    // handlers below do not see it.
    try
    {
        ResourceManager::LoadResource<engine::TextAsset>("Texts/none.png", true, true);
        FAIL() << "no error for a missing resource";
    }
    catch (const ResourceNotFoundError&)
    {
        FAIL() << "a path with an extension is reported as such";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "path=\"Texts/none.png\" contains file extension.");
    }
    try
    {
        ResourceManager::LoadResource<engine::TextAsset>("Texts/none", true, true);
        FAIL() << "no error for a missing resource";
    }
    catch (const ResourceNotFoundError& error)
    {
        // Nothing follows "res=" because the load gave no object.
        EXPECT_STREQ(error.what(), "path=Texts/none expectedType=TextAsset res=");
    }
    // Short paths cannot carry an extension.
    EXPECT_THROW(ResourceManager::LoadResource<engine::TextAsset>("a.b", true, true), ResourceNotFoundError);
}

TEST_F(ResourceManagerTest, SpriteFallsBackToTheDefaultWithAWarning)
{
    // Any loadable type stands in for the sprite type here.
    Put("UIRes/default.txt", "default art");
    Put("UIRes/star.txt", "star art");
    EXPECT_EQ(ResourceManager::LoadSprite<engine::TextAsset>("UIRes/star")->text, "star art");
    // Capturing starts after the successful load, so the one expected line belongs to the
    // fallback.
    engine::LogCapture capture;
    const auto fallback = ResourceManager::LoadSprite<engine::TextAsset>("UIRes/missing");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->text, "default art");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].channel, engine::LogChannel::Warning);
    EXPECT_EQ(capture.Lines()[0].text,
              "Cannot load sprite in \"UIRes/missing\", use default sprite instead.");
}

TEST_F(ResourceManagerTest, FolderLoadersUseTheirPrefixes)
{
    Put("Font/main.txt", "font");
    Put("Audio/btnClick.txt", "click");
    EXPECT_EQ(ResourceManager::LoadFont<engine::TextAsset>("main")->text, "font");
    EXPECT_EQ(ResourceManager::LoadAudioClip<engine::TextAsset>(ResourceDef::AUDIO_CLICK)->text, "click");
    EXPECT_EQ(ResourceManager::LoadAudioClip<engine::TextAsset>("none", false), nullptr);
    // A new name is used so that a miss cached by the call above cannot decide this result.
    EXPECT_THROW(ResourceManager::LoadAudioClip<engine::TextAsset>("none2"), ResourceNotFoundError);
}

TEST_F(ResourceManagerTest, SheetsAndAnimations)
{
    Put("Excel2Json/fruitData.json", R"({"excel":[{"id":1,"score":2},{"id":2,"score":3}]})");
    Put("Excel2Json/broken.json", R"({"rows":[]})");
    Put("Animation/button_click.json", R"({"duration":0.2,"keys":[]})");
    // LoadSheet returns the array under "excel", not the whole document. A file without that
    // member is a logic error, while an absent file is reported as not found.
    const auto rows = ResourceManager::LoadSheet("fruitData");
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["score"], 3);
    EXPECT_EQ(rows[0].begin().key(), "id"); // member order kept
    EXPECT_THROW(ResourceManager::LoadSheet("broken"), std::logic_error);
    EXPECT_THROW(ResourceManager::LoadSheet("absent"), ResourceNotFoundError);
    EXPECT_EQ(ResourceManager::LoadAnim(ResourceDef::ANIM_BUTTON_CLICK)["duration"], 0.2);
}

TEST(ResourceManagerNames, TypeNamesDropNamespaces)
{
    // The text from typeid differs between compilers, so TypeName has to bring it to the bare type
    // name that the error messages show.
    EXPECT_EQ(ResourceManager::TypeName(typeid(engine::TextAsset).name()), "TextAsset");
    EXPECT_EQ(ResourceManager::TypeName(typeid(int).name()), "int");
}
} // namespace
