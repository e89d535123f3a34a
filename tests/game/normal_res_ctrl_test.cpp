/** @file
 * The scene's resource holder: skin pictures and colours by skin and level, level colours
 * through the colour sheet, fruit templates, and the faults of empty lists.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"
#include "tests/game/game_test_env.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using engine::Color;
using engine::Sprite;
using game::LogicCtrl;
using game::NormalResCtrl;

constexpr int LEVELS = 11;

// Each picture's name carries its skin and level, such as "skin1_4", so a test can tell exactly
// which list and which entry answered.
std::vector<std::shared_ptr<Sprite>> SkinPictures(int skin)
{
    std::vector<std::shared_ptr<Sprite>> list;
    for (int level = 0; level < LEVELS; ++level)
        list.push_back(Sprite::Create(engine::Texture::Solid(4, 4, Color::White()), {}, {0.5f, 0.5f},
                                      Sprite::DEFAULT_PIXELS_PER_UNIT, {},
                                      "skin" + std::to_string(skin) + "_" + std::to_string(level)));
    return list;
}

// Red steps by 0.25 per skin and green by 0.05 per level, so no two entries are alike. Blue stays
// at 0.5, so none of them can be mistaken for the white given for an unknown skin.
std::vector<Color> SkinColors(int skin)
{
    std::vector<Color> list;
    for (int level = 0; level < LEVELS; ++level)
        list.push_back(Color{skin * 0.25f, level * 0.05f, 0.5f, 1.0f});
    return list;
}

// A missing picture becomes the text "none", so a failed lookup shows up as a readable mismatch
// instead of a null dereference.
std::string NameOf(const std::shared_ptr<Sprite>& sprite)
{
    return sprite ? sprite->Name() : "none";
}

struct NormalResCtrlTest : ::testing::Test
{
    // Declared before the engine, so it is built first and destroyed last, and the engine never
    // outlives the environment it runs in.
    game_test::GameTestEnv env;
    engine::Engine engine;
    // Not owned: the component belongs to its scene object, and the pointer is valid only as long
    // as that object lives.
    NormalResCtrl* res = nullptr;

    void SetUp() override
    {
        env.WriteResource("JsonFile/fruitData.json", R"([{"id": 0, "radius": 200, "value": 1}])");
        env.WriteResource("JsonFile/fruitSkin.json", R"([{"id": 0, "price": 500}])");
        // Colour types: in range, the first, beyond the list of three, zero and negative.
        env.WriteResource("JsonFile/Kelvaro_DegreeColor.json", R"([
            {"id": 0, "colorType": 2, "score": 1}, {"id": 1, "colorType": 1, "score": 2},
            {"id": 2, "colorType": 3, "score": 3}, {"id": 3, "colorType": 4, "score": 4},
            {"id": 4, "colorType": 0, "score": 5}, {"id": 5, "colorType": -2, "score": 6}])");
        LogicCtrl::Init();

        engine::SceneObject& obj = engine::SceneObject::Create("NormalResCtrl");
        obj.SetActive(false); // filled before its creation step, as the scene builder does
        res = &obj.AddComponent<NormalResCtrl>();
        res->skinSprites1 = SkinPictures(0);
        res->skinSprites2 = SkinPictures(1);
        res->skinSprites3 = SkinPictures(2);
        res->skinSprites4 = SkinPictures(3);
        res->skinColors1 = SkinColors(0);
        res->skinColors2 = SkinColors(1);
        res->skinColors3 = SkinColors(2);
        res->skinColors4 = SkinColors(3);
        // Colour types in the sheet count from 1, so type 1 is red, type 2 green and type 3 blue,
        // at indices 0, 1 and 2.
        res->boxColorList = {Color::Red(), Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
        obj.SetActive(true);
    }
};

TEST_F(NormalResCtrlTest, SkinPicturesAndColoursByLevelWrapRoundTheirLists)
{
    ASSERT_EQ(NormalResCtrl::InstanceIfAny(), res);
    struct Case
    {
        int skin;
        int level;
        const char* picture;
        int colorLevel;
    };
    // Each list has 11 entries. Level 23 leaves 1 after two rounds, and -12 becomes 10 after
    // adding 11 twice.
    for (const Case c : {Case{0, 0, "skin0_0", 0},
                         {1, 4, "skin1_4", 4},
                         {2, 10, "skin2_10", 10},
                         {3, 11, "skin3_0", 0},
                         {3, 23, "skin3_1", 1},
                         {0, -1, "skin0_10", 10},
                         {1, -12, "skin1_10", 10}})
    {
        SCOPED_TRACE(std::to_string(c.skin) + "/" + std::to_string(c.level));
        EXPECT_EQ(NameOf(res->GetSkinSprite(c.skin, c.level)), c.picture);
        EXPECT_EQ(res->GetSkinColor(c.skin, c.level),
                  SkinColors(c.skin)[static_cast<std::size_t>(c.colorLevel)]);
    }
}

TEST_F(NormalResCtrlTest, AnUnknownSkinHasNoPictureAndIsWhite)
{
    for (const int skin : {4, -1, 100})
    {
        SCOPED_TRACE(skin);
        // A new capture for each skin keeps the count at one line per failed picture lookup. The
        // colour lookup comes after the log checks, so whatever it might log cannot disturb them.
        engine::LogCapture log;
        EXPECT_EQ(res->GetSkinSprite(skin, 0), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].channel, engine::LogChannel::Error);
        EXPECT_EQ(log.Lines()[0].text, "GetEquippedSkinSprite == null : " + std::to_string(skin));
        EXPECT_EQ(res->GetSkinColor(skin, 3), Color::White());
    }
}

TEST_F(NormalResCtrlTest, TheEquippedSkinsPictureFollowsTheSetting)
{
    EXPECT_EQ(NameOf(res->GetEquippedSkinSprite(5)), "skin0_5");
    // Nothing is refreshed between the setting and the lookup, so the equipped skin has to be read
    // anew on each call.
    LogicCtrl::Instance().SetEquippedSkin(2);
    EXPECT_EQ(NameOf(res->GetEquippedSkinSprite(5)), "skin2_5");
    LogicCtrl::Instance().SetEquippedSkin(9); // clamped to the last skin
    EXPECT_EQ(NameOf(res->GetEquippedSkinSprite(12)), "skin3_1");
}

TEST_F(NormalResCtrlTest, DegreeColoursGoThroughTheColourSheet)
{
    const Color first = Color::Red();
    struct Case
    {
        int degree;
        Color color;
    };
    // Two steps are at work: the degree wraps over the six sheet rows, then the row's type minus
    // one picks the colour. Degree 0 has type 2 and gives green. Types outside 1 to 3 fall back to
    // the first colour and do not wrap: type 0 would otherwise reach the last entry, blue.
    for (const Case c : {Case{0, Color{0, 1, 0, 1}},
                         {1, first},
                         {2, Color{0, 0, 1, 1}},
                         {3, first} /*beyond*/,
                         {4, first} /*zero*/,
                         {5, first} /*negative*/,
                         {6, Color{0, 1, 0, 1}} /*wraps*/})
    {
        SCOPED_TRACE(c.degree);
        EXPECT_EQ(res->GetDegreeColor(c.degree), c.color);
    }
    // This lookup skips the sheet and indexes the colour list directly from 0, wrapping over its
    // three entries: 3 gives the first and -1 the last.
    EXPECT_EQ(res->GetBoxObjColor(1), (Color{0, 1, 0, 1}));
    EXPECT_EQ(res->GetBoxObjColor(3), first);
    EXPECT_EQ(res->GetBoxObjColor(-1), (Color{0, 0, 1, 1}));
}

TEST_F(NormalResCtrlTest, FruitTemplatesByLevel)
{
    std::vector<engine::SceneObject*> templates;
    for (int level = 0; level < LEVELS; ++level)
    {
        templates.push_back(&engine::SceneObject::CreateTemplate("box_" + std::to_string(level)));
        res->block3DList.emplace_back(templates.back());
    }
    EXPECT_EQ(res->GetBoxTemplate(3), templates[3]);
    EXPECT_EQ(res->GetBoxTemplate(11), templates[0]);
    EXPECT_EQ(res->GetBoxTemplate(-1), templates[10]);
    // The template is destroyed at once, with no frame in between, while the list still has its
    // entry. The lookup must then answer null, not a pointer to the dead object.
    engine::DestroyImmediate(templates[4]);
    EXPECT_EQ(res->GetBoxTemplate(4), nullptr) << "a template that is gone answers none";
}

TEST_F(NormalResCtrlTest, AnEmptyListIsAPlainError)
{
    // The lists are numbered from 1 and the skins from 0, so skinSprites3 serves skin 2 and
    // skinColors2 serves skin 1.
    res->skinSprites3.clear();
    res->skinColors2.clear();
    res->boxColorList.clear();
    struct Case
    {
        const char* list;
        std::function<void()> lookup;
    };
    // GetDegreeColor fails on boxColorList too, since it ends in the same list after reading the
    // sheet. block3DList needs no clearing because SetUp never fills it.
    for (const Case& c : {Case{"skinSprites3", [&] { res->GetSkinSprite(2, 0); }},
                          Case{"skinColors2", [&] { res->GetSkinColor(1, 0); }},
                          Case{"boxColorList", [&] { res->GetBoxObjColor(0); }},
                          Case{"boxColorList", [&] { res->GetDegreeColor(0); }},
                          Case{"block3DList", [&] { res->GetBoxTemplate(0); }}})
    {
        SCOPED_TRACE(c.list);
        try
        {
            c.lookup();
            FAIL() << "an empty list answered";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.list), std::string::npos) << e.what();
        }
    }
}

TEST_F(NormalResCtrlTest, TheInstanceGoesWithItsObject)
{
    // The instance must be gone as soon as Destroy returns, and still be gone after a frame has
    // run. The fixture's res pointer must not be used from here on.
    engine::Destroy(&res->GetObject());
    EXPECT_EQ(NormalResCtrl::InstanceIfAny(), nullptr);
    engine.StepFrames(1);
    EXPECT_EQ(NormalResCtrl::InstanceIfAny(), nullptr);
}
} // namespace
