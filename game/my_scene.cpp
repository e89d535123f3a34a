#include "game/my_scene.h"

#include "economy/bonanza_helper.h"
#include "economy/local_bonanza.h"
#include "economy/money_panel.h"
#include "economy/money_text.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/debug_log.h"
#include "engine/core/layers.h"
#include "engine/core/received_json.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_scaler.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/circle_collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/render/animation_clip.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/resources.h"
#include "game/audio_mgr.h"
#include "game/boom_effect.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/collect_box.h"
#include "game/data_mgr.h"
#include "game/draw_line.h"
#include "game/fruit_tables.h"
#include "game/game_ctrl.h"
#include "game/game_main.h"
#include "game/level_ctrl.h"
#include "game/level_events.h"
#include "game/logic_ctrl.h"
#include "game/merge_effects.h"
#include "game/move_config.h"
#include "game/normal_res_ctrl.h"
#include "game/play_reports.h"
#include "game/save_manager.h"
#include "game/scene_layout.h"
#include "game/scene_ui.h"
#include "game/score_keeper.h"
#include "game/ui_effect_ctrl.h"
#include "screens/gold_counter.h"
#include "screens/main_menu.h"
#include "screens/panel_buttons.h"
#include "screens/panels_scene.h"
#include "screens/screen_adapt.h"
#include "screens/word_keys.h"
#include "ui/language_ctrl.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

using namespace ui;

namespace game
{
namespace
{
using namespace engine;
using scene_ui::LoadSprite;
using scene_ui::MakeIconButton;
using scene_ui::MakeUI;

// Has to agree with `LogicCtrl::SKIN_COUNT` and with the four sprite lists and four colour lists
// that `BuildResources` collects; a larger number alone would index past the end of those arrays.
constexpr int SKIN_COUNT = 4;
// Levels count from 0, so the highest level is itself a valid index into lists of this length.
constexpr int LEVEL_COUNT = MAX_LEVEL + 1;
/// Pixels of the fruit pictures.
constexpr float FRUIT_PIXELS = 256.0f;

/// The main colour of each fruit picture of every skin, from the generator's colour list
/// (white if absent), read once for all the skins.
std::array<std::vector<Color>, SKIN_COUNT> FruitColors()
{
    std::array<std::vector<Color>, SKIN_COUNT> skins;
    skins.fill(std::vector<Color>(LEVEL_COUNT, Color::White()));
    const auto text = Resources::LoadText("Fruits/fruit_colors");
    if (!text)
        return skins;
    const auto j = engine::ParseReceivedJson<nlohmann::json>(*text);
    if (!j.is_object())
        return skins;
    for (int skin = 0; skin < SKIN_COUNT; ++skin)
    {
        const std::string key = "skin" + std::to_string(skin);
        if (!j.contains(key) || !j[key].is_array())
            continue;
        std::vector<Color>& colors = skins[static_cast<std::size_t>(skin)];
        for (int level = 0; level < LEVEL_COUNT && level < static_cast<int>(j[key].size()); ++level)
        {
            const auto& c = j[key][static_cast<std::size_t>(level)];
            if (c.is_string() && c.get<std::string>().size() == 7)
            {
                const unsigned v =
                    static_cast<unsigned>(std::stoul(c.get<std::string>().substr(1), nullptr, 16));
                colors[static_cast<std::size_t>(level)] =
                    Color::FromBytes(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v));
            }
        }
    }
    return skins;
}

SceneObject& MakeSprite(const std::string& name, SceneObject* parent, std::shared_ptr<Sprite> sprite,
                        Vec3 position, Vec2 size, int order)
{
    SceneObject& obj = SceneObject::Create(name, parent);
    obj.GetTransform().SetLocalPosition(position);
    auto& renderer = obj.AddComponent<SpriteRenderer>();
    renderer.SetSprite(std::move(sprite));
    renderer.SetDrawMode(SpriteRenderer::DrawMode::Sliced);
    renderer.SetSize(size);
    renderer.SetSortingOrder(order);
    return obj;
}

void BuildPlayField(const SceneLayout& l, float viewHalfWidth)
{
    SceneObject& field = SceneObject::Create("PlayField");
    const float innerHeight = l.wallTopY - l.floorY;
    // The background covers the whole view, also where screen fitting made it taller or wider.
    const float viewHalfHeight = CameraAdapt::OrthographicSizeFor(l.cameraHalfHeight, viewHalfWidth);
    const float aspect = Screen::Height() > 0
                             ? static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height())
                             : 0.5625f;
    MakeSprite(
        "Background", &field, LoadSprite("Field/background", 50.0f), {0, 0, 5},
        {std::max(l.cameraHalfHeight * 9.0f / 8.0f, 2.0f * viewHalfHeight * aspect), viewHalfHeight * 2.0f},
        -20);
    MakeSprite("BoxBack", &field, LoadSprite("Field/box_back", 100.0f, {56, 56, 56, 56}),
               {0, l.floorY + innerHeight * 0.5f, 4}, {l.boxHalfWidth * 2.0f, innerHeight}, -10);

    auto wall = [&](const char* name, float x)
    {
        SceneObject& w =
            MakeSprite(name, &field, LoadSprite("Field/wall", 100.0f, {0, 24, 0, 24}),
                       {x, l.floorY + innerHeight * 0.5f, 0}, {l.wallThickness, innerHeight}, 10);
        w.SetLayer(LAYER_WALL);
        auto& body = w.AddComponent<RigidBody2D>();
        body.SetBodyType(RigidBodyType2D::Static);
        auto& box = w.AddComponent<BoxCollider2D>();
        box.SetSize({l.wallThickness, innerHeight + 20.0f}); // tall: nothing jumps over the wall
        box.SetOffset({0, 10.0f});
        box.SetFriction(0.2f);
    };
    wall("LeftWall", -l.boxHalfWidth - l.wallThickness * 0.5f);
    wall("RightWall", l.boxHalfWidth + l.wallThickness * 0.5f);

    SceneObject& floor =
        MakeSprite("Floor", &field, LoadSprite("Field/floor", 100.0f, {32, 0, 32, 0}),
                   {0, l.floorY - 0.4f, 0}, {l.boxHalfWidth * 2.0f + l.wallThickness * 2.0f, 0.8f}, 10);
    floor.SetLayer(LAYER_WALL);
    floor.AddComponent<RigidBody2D>().SetBodyType(RigidBodyType2D::Static);
    auto& floorBox = floor.AddComponent<BoxCollider2D>();
    floorBox.SetSize({l.boxHalfWidth * 2.0f + l.wallThickness * 2.0f, 0.8f});
    floorBox.SetFriction(0.5f);

    // The launcher's travel limits: the inner faces of the walls.
    SceneObject::Create("LeftPoint", &field)
        .GetTransform()
        .SetLocalPosition({-l.boxHalfWidth, l.launcherY, 0});
    SceneObject::Create("RightPoint", &field)
        .GetTransform()
        .SetLocalPosition({l.boxHalfWidth, l.launcherY, 0});
}

std::shared_ptr<AnimationClip> AppearClip()
{
    auto clip = std::make_shared<AnimationClip>("Appear");
    // The picture grows from half size to 1.1 within 0.12 s and settles at 1 by 0.22 s. The last
    // key must stay at 1, because the clip does not loop and ends there.
    clip->Scale("", {{0.0f, {0.5f, 0.5f, 1}}, {0.12f, {1.1f, 1.1f, 1}}, {0.22f, {1, 1, 1}}});
    clip->SetLoop(false);
    return clip;
}

/// Each level's radius in metres, as the fruit sheet's scale makes it (0 for a level the
/// sheet lacks or cannot give: that fruit keeps its centre of mass in the middle).
std::vector<float> FruitRadii(const SceneLayout& l)
{
    std::vector<float> radii(LEVEL_COUNT, 0.0f);
    try
    {
        const DataMgr::Json rows = DataMgr::LoadTableJsonData(LogicCtrl::SHEET_FRUIT_DATA);
        for (std::size_t i = 0; i < radii.size() && rows.is_array() && i < rows.size(); ++i)
            radii[i] = l.fruitTemplateSize * 0.5f *
                       (static_cast<float>(FruitData::FromToken(rows[i]).radius) / 1000.0f / 15.0f);
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string("fruit sheet: ") + e.what() + "; fruits keep their centre of mass");
        radii.assign(LEVEL_COUNT, 0.0f);
    }
    return radii;
}

/// One fruit template: body on the root (tag "Box"), picture on the model child, collider on
/// its own child, a falling trail.
SceneObject& BuildFruitTemplate(int level, float radius, const SceneLayout& l,
                                const std::shared_ptr<AnimationClip>& appear)
{
    SceneObject& root = SceneObject::CreateTemplate("Fruit_" + std::to_string(level));
    Handle<SceneObject> centerOfMass;
    root.SetTag("Box");
    root.SetLayer(LAYER_BOX);
    auto& body = root.AddComponent<RigidBody2D>();
    body.SetLinearDamping(l.fruitLinearDamping);
    body.SetAngularDamping(l.fruitAngularDamping);

    SceneObject& model = SceneObject::Create("Model", &root);
    auto& sprite = model.AddComponent<SpriteRenderer>();
    sprite.SetSortingOrder(level);
    auto& animator = model.AddComponent<Animator>();
    animator.AddState("Appear", appear);
    animator.SetDefaultState("Appear");
    animator.SetEnabled(false); // the launcher switches it on (CreateBox); merged fruits pop instead

    SceneObject& colliderObj = SceneObject::Create("Collider", &root);
    auto& circle = colliderObj.AddComponent<CircleCollider2D>();
    circle.SetRadius(l.fruitTemplateSize * 0.5f * 0.97f); // the picture's outline is soft
    circle.SetDensity(l.fruitDensity);
    circle.SetFriction(l.fruitFriction);
    circle.SetBounciness(l.fruitBounciness);

    // The body's centre of mass, off the middle by shares of the radius this level gives the
    // fruit (in the body's own units, metres), to the right on even levels and to the left on
    // odd ones, so that the pile has no side it leans to.
    if (radius > 0.0f && (l.fruitCenterOfMassX != 0.0f || l.fruitCenterOfMassY != 0.0f))
    {
        SceneObject& com = SceneObject::Create("CenterOfMass", &root);
        const float side = level % 2 == 0 ? 1.0f : -1.0f;
        com.GetTransform().SetLocalPosition(
            {side * l.fruitCenterOfMassX * radius, l.fruitCenterOfMassY * radius, 0});
        centerOfMass = com;
    }

    SceneObject& trailObj = SceneObject::Create("Trail", &root);
    auto& trail = trailObj.AddComponent<TrailRenderer>();
    trail.SetTime(0.25f);
    trail.SetSortingOrder(-1);
    trail.SetTexture(Resources::Load<Texture>("Effects/particle"));
    trailObj.SetActive(false);

    auto& box = root.AddComponent<BoxObj>();
    box.centerOfMassTrans = centerOfMass;
    box.modelObj = model;
    box.colliderObj = colliderObj;
    box.appearAni = animator;
    box.trailObj = trail;
    return root;
}

/// The merge effect; its droplets live inside the play field (between the walls, above the
/// floor, up to the top of the view) and vanish where they would cross its edge.
BoomEffect& BuildBoomEffect(const SceneLayout& l, float viewHalfHeight)
{
    const Rect field{-l.boxHalfWidth, l.floorY, l.boxHalfWidth * 2.0f, viewHalfHeight - l.floorY};
    SceneObject& root = SceneObject::CreateTemplate("FruitBoomEffect");
    auto& effect = root.AddComponent<BoomEffect>();

    auto burst =
        [&](const char* name, const char* picture, int count, MinMax speed, MinMax size, float lifetime)
    {
        SceneObject& obj = SceneObject::Create(name, &root);
        auto& ps = obj.AddComponent<ParticleSystem>();
        ps.SetSprite(LoadSprite(picture));
        ps.SetDuration(0.5f);
        ps.SetLoop(false);
        ps.SetStartLifetime({lifetime * 0.7f, lifetime});
        ps.SetStartSpeed(speed);
        ps.SetStartSize(size);
        ps.SetRateOverTime(0.0f);
        ps.AddBurst({0.0f, count, 1, 0.01f});
        ps.SetShape(ParticleShape::Circle);
        ps.SetShapeRadius(0.2f);
        ps.SetGravityModifier(0.4f);
        ps.SetSortingOrder(30);
        ps.SetPlayOnAwake(true);
        ps.SetKillBounds(field);
        effect.scaleList.emplace_back(&ps);
        effect.colorList.emplace_back(&ps);
    };
    burst("Juice", "Effects/droplet", 14, {3.0f, 7.0f}, {0.25f, 0.55f}, 0.6f);
    burst("Sparkles", "Effects/sparkle", 6, {1.0f, 3.0f}, {0.4f, 0.8f}, 0.45f);
    return effect;
}

NormalResCtrl& BuildResources(const SceneLayout& l, float viewHalfHeight)
{
    SceneObject& obj = SceneObject::Create("NormalResCtrl");
    auto& res = obj.AddComponent<NormalResCtrl>();
    const float ppu = FRUIT_PIXELS / l.fruitTemplateSize;
    std::vector<std::shared_ptr<Sprite>>* sprites[] = {&res.skinSprites1, &res.skinSprites2,
                                                       &res.skinSprites3, &res.skinSprites4};
    std::vector<Color>* colors[] = {&res.skinColors1, &res.skinColors2, &res.skinColors3, &res.skinColors4};
    const auto fruitColors = FruitColors();
    for (int skin = 0; skin < SKIN_COUNT; ++skin)
    {
        for (int level = 0; level < LEVEL_COUNT; ++level)
            sprites[skin]->push_back(
                LoadSprite("Fruits/skin" + std::to_string(skin) + "/fruit_" + std::to_string(level), ppu));
        *colors[skin] = fruitColors[static_cast<std::size_t>(skin)];
    }
    res.boxColorList = fruitColors[0];
    const auto appear = AppearClip();
    const std::vector<float> radii = FruitRadii(l);
    for (int level = 0; level < LEVEL_COUNT; ++level)
        res.block3DList.emplace_back(
            BuildFruitTemplate(level, radii[static_cast<std::size_t>(level)], l, appear));
    res.fruitBoomEffect = BuildBoomEffect(l, viewHalfHeight);
    return res;
}

LevelCtrl& BuildLevelTemplate(const SceneLayout& l, BoxClickArea& clickArea)
{
    SceneObject& levelObj = SceneObject::Create("Level");
    levelObj.SetActive(false); // the template; the game runs a clone of it
    auto& level = levelObj.AddComponent<LevelCtrl>();

    SceneObject& boxRoot = SceneObject::Create("BoxRoot", &levelObj);
    SceneObject& startPos = SceneObject::Create("StartPos", &levelObj);
    startPos.GetTransform().SetLocalPosition({0, l.launcherY, 0});

    SceneObject& failObj = SceneObject::Create("CheckFail", &levelObj);
    failObj.GetTransform().SetLocalPosition({0, l.failLineY, 0});
    auto& fail = failObj.AddComponent<CheckFail>();
    // The fail line gets a link back to its level. Both lie inside the template, so a clone has to
    // end up with this link pointing to the clone.
    fail.myLevelCtrl = level;

    SceneObject& collector = SceneObject::Create("CollectBox", &levelObj);
    collector.SetLayer(LAYER_COLLECTOR);
    collector.GetTransform().SetLocalPosition({0, l.collectorY, 0});
    collector.AddComponent<RigidBody2D>().SetBodyType(RigidBodyType2D::Static);
    auto& zone = collector.AddComponent<BoxCollider2D>();
    // Much wider than the view, which is about 10.8 units at 1080 reference pixels and 100 pixels
    // per metre, so fruits that end up far to the side are still over the zone. As a trigger it
    // reports contacts without pushing anything back.
    zone.SetSize({60.0f, 4.0f});
    zone.SetTrigger(true);
    collector.AddComponent<CollectBox>();

    // Three of these handles lead to objects inside the template, of which a clone needs its own;
    // `clickArea` lies in the HUD, outside the template, and stays the same object for each clone.
    level.boxRoot = boxRoot;
    level.startPos = startPos;
    level.clickArea = clickArea;
    level.checkFailCtrl = fail;
    return level;
}

std::shared_ptr<AnimationClip> DeadlineClip()
{
    auto clip = std::make_shared<AnimationClip>("Deadline");
    // Alpha falls from 1 to 0.25 and is back at 1 after 0.8 s. The first and last keys are equal,
    // so the loop has no visible jump.
    clip->ColorTrack("", {{0.0f, {1, 1, 1, 1}}, {0.4f, {1, 1, 1, 0.25f}}, {0.8f, {1, 1, 1, 1}}});
    clip->SetLoop(true);
    return clip;
}

/// The coin and cash buttons in the top row beside the score, with their fly-in templates.
/// The coin pill shows the player's gold and opens the skin shop, where gold is spent.
void BuildMoneyPanel(SceneObject& parent, MainMenu& menu)
{
    SceneObject& panelObj = MakeUI("MoneyPanel", &parent, {0, 1}, {0, 1}, {0, 0}, {0, 0});
    auto& panel = panelObj.AddComponent<MoneyPanel>();
    const LocalBonanza* ledger = LocalBonanza::InstanceIfAny();

    // The pills' place: between the score and the round buttons, clear of the launcher's lane.
    const Vec2 slotPosition{427, -110};
    const Vec2 slotSize{245, 130};
    auto pill = [&](const char* name, const char* icon, Color tint, const std::string& amount,
                    Handle<Text>& textOut) -> Button&
    {
        SceneObject& obj = MakeUI(name, &panelObj, {0, 1}, {0, 1}, slotPosition, slotSize);
        auto& back = obj.AddComponent<Image>();
        back.SetSprite(LoadSprite("UIRes/Panels/panel", 100.0f, {80, 80, 80, 80}));
        back.SetType(Image::Type::Sliced);
        back.SetColor(tint);
        auto& button = obj.AddComponent<Button>();
        button.SetTargetGraphic(&back);
        // The icon keeps its shape as the pill gets lower (two pills share the place).
        SceneObject& iconObj = MakeUI("Icon", &obj, {0, 0.12f}, {0, 0.88f}, {58, 2}, {88, 0});
        auto& iconImage = iconObj.AddComponent<Image>();
        iconImage.SetSprite(LoadSprite(std::string("UIRes/Icons/icon_") + icon));
        iconImage.SetPreserveAspect(true);
        iconImage.SetRaycastTarget(false);
        // Between the icon and the pill's rim.
        SceneObject& textObj = MakeUI("Amount", &obj, {0, 0}, {1, 1}, {34, 0}, {-136, -16});
        auto& text = textObj.AddComponent<Text>();
        text.SetText(amount);
        text.SetFontSize(54);
        // One line that shrinks to fit: 10000 coins and more are as wide as "12.50k".
        text.SetHorizontalOverflow(Text::HorizontalWrapMode::Overflow);
        text.SetResizeTextForBestFit(true, 24);
        text.SetFontStyle(FontStyle::Bold);
        text.SetAlignment(TextAnchor::MiddleCenter);
        text.SetColor(Color::FromBytes(120, 70, 40));
        text.SetRaycastTarget(false);
        textOut = text;
        Handle<MoneyPanel> owner(panel);
        button.onClick.AddListener(
            [owner]
            {
                if (MoneyPanel* p = owner.Get())
                    p->OnOpenBonanza();
            });
        return button;
    };
    // The cash text shows the ledger's balance as the scene loads; the panel itself does not
    // rewrite it. The coin text is the player's gold, written by the gold counter from its
    // start step on (the player's progress is read after the scene is built).
    panel.coinBtn = pill("CoinBtn", "coin", Color::FromBytes(255, 246, 214), "", panel.coinText);
    panel.cashBtn = pill("CashBtn", "cash", Color::FromBytes(226, 250, 214),
                         BonanzaHelper::GetMoneyFlag() + MoneyText::Fixed2(ledger ? ledger->GetCash() : 0.0f),
                         panel.cashText);
    auto& counter = panel.coinBtn->GetObject().AddComponent<GoldCounter>();
    counter.goldText = panel.coinText;
    counter.coinPill = static_cast<RectTransform&>(panel.coinBtn->GetTransform());
    counter.cashPill = static_cast<RectTransform&>(panel.cashBtn->GetTransform());
    counter.slotPosition = slotPosition;
    counter.slotSize = slotSize;
    OnClick(panel.coinBtn.Get(), menu, &MainMenu::OpenSkinPanel, &AudioMgr::NormalButtonClick);
    panel.coinBtnPos = panel.coinBtn->GetObject().Child(0);
    panel.cashBtnPos = panel.cashBtn->GetObject().Child(0);

    // Fly-ins start mid-screen (where rewards are handed out) and land on the icons.
    panel.startTrans = MakeUI("FlyStart", &parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {10, 10});
    auto flyer = [&](const char* name, const char* icon) -> SceneObject&
    {
        SceneObject& obj = MakeUI(name, &parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {96, 96});
        auto& image = obj.AddComponent<Image>();
        image.SetSprite(LoadSprite(std::string("UIRes/Icons/icon_") + icon));
        image.SetRaycastTarget(false);
        SceneObject& glow = MakeUI("Glow", &obj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 150});
        auto& glowImage = glow.AddComponent<Image>();
        glowImage.SetSprite(LoadSprite("Effects/glow"));
        glowImage.SetColor({1, 0.9f, 0.5f, 0.6f});
        glowImage.SetRaycastTarget(false);
        glow.GetTransform().SetLocalPosition({0, 0, 0});
        return obj;
    };
    panel.flyCloneEffect = flyer("FlyCoin", "coin");
    panel.flyCloneEffect2 = flyer("FlyCash", "cash");
}

void BuildHud(Camera& camera, const SceneLayout& l, LevelEvents& events, BoxClickArea*& clickAreaOut)
{
    // An overlay canvas with its graphic raycaster: without one, pointers hit nothing on it.
    SceneObject& canvasObj = CreateCanvas("Canvas");
    auto& scaler = *canvasObj.GetComponent<CanvasScaler>();
    scaler.SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler.SetReferenceResolution({1080, 1920});
    // The whole 1080 × 1920 layout stays on screen; taller or wider screens get more canvas
    // (the camera keeps the box's width the same way), so a metre is 100 units everywhere.
    scaler.SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);

    // The input surface covers the screen below the HUD buttons.
    SceneObject& area = MakeUI("ClickArea", &canvasObj, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& areaImage = area.AddComponent<Image>();
    areaImage.SetColor(Color::Clear());
    auto& clickArea = area.AddComponent<BoxClickArea>();
    clickArea.leftPoint = SceneObject::FindByPath("/PlayField/LeftPoint");
    clickArea.rightPoint = SceneObject::FindByPath("/PlayField/RightPoint");
    clickAreaOut = &clickArea;

    SceneObject& menuObj = MakeUI("MainMenu", &canvasObj, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& menu = menuObj.AddComponent<MainMenu>();
    menu.uiCamera = camera;
    menu.levelEvents = events;

    // The warning line sits at the fail line's height (placed by the fail line at its start).
    SceneObject& dead = MakeUI("DeadLine", &menuObj, {0, 0.5f}, {1, 0.5f}, {0, 0},
                               {-(1080.0f - l.boxHalfWidth * 200.0f), 24});
    auto& deadImage = dead.AddComponent<Image>();
    deadImage.SetSprite(LoadSprite("Field/warning_line"));
    deadImage.SetRaycastTarget(false);
    auto& deadAnimator = dead.AddComponent<Animator>();
    deadAnimator.AddState("Deadline", DeadlineClip());
    menu.deadLine = deadAnimator;

    // Score panel, top left.
    SceneObject& scorePanel = MakeUI("ScorePanel", &menuObj, {0, 1}, {0, 1}, {160, -110}, {260, 130});
    auto& panelImage = scorePanel.AddComponent<Image>();
    panelImage.SetSprite(LoadSprite("UIRes/Panels/panel", 100.0f, {80, 80, 80, 80}));
    panelImage.SetType(Image::Type::Sliced);
    panelImage.SetRaycastTarget(false);
    SceneObject& scoreObj = MakeUI("Score", &scorePanel, {0, 0}, {1, 1}, {0, 0}, {-20, -10});
    auto& score = scoreObj.AddComponent<Text>();
    score.SetFontSize(72);
    score.SetHorizontalOverflow(Text::HorizontalWrapMode::Overflow);
    score.SetResizeTextForBestFit(true, 36);
    score.SetFontStyle(FontStyle::Bold);
    score.SetAlignment(TextAnchor::MiddleCenter);
    score.SetColor(Color::FromBytes(120, 70, 40));
    score.SetRaycastTarget(false);
    menu.scoreText = score;

    // The drop guide under the launcher fruit, down to the floor (pixels of the 1080 × 1920
    // reference; the camera shows 100 of them per metre).
    const float pixelsPerMetre = 960.0f / l.cameraHalfHeight;
    const float guideTop = (l.cameraHalfHeight - l.launcherY) * pixelsPerMetre + 70.0f;
    const float guideHeight = (l.launcherY - l.floorY) * pixelsPerMetre - 70.0f;
    SceneObject& guide =
        MakeUI("GuideLine", &menuObj, {0.5f, 1}, {0.5f, 1}, {0, -guideTop}, {16, guideHeight});
    static_cast<RectTransform&>(guide.GetTransform()).SetPivot({0.5f, 1});
    auto& drawLine = guide.AddComponent<DrawLine>();
    drawLine.root = guide;
    const auto dot = LoadSprite("Field/guide_dot");
    for (int i = 0; i * 48.0f < guideHeight; ++i)
    {
        SceneObject& d = MakeUI("Dot", &guide, {0.5f, 1}, {0.5f, 1}, {0, 0}, {14, 14});
        auto& dotImage = d.AddComponent<Image>();
        dotImage.SetSprite(dot);
        dotImage.SetColor({1, 1, 1, 0.85f});
        dotImage.SetRaycastTarget(false);
    }
    menuObj.AddComponent<GuideLineFollower>().line = drawLine;

    // Combo words in the middle of the screen.
    SceneObject& effects = MakeUI("UIEffectCtrl", &menuObj, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& effectCtrl = effects.AddComponent<UIEffectCtrl>();
    auto wordClip = std::make_shared<AnimationClip>("Word");
    wordClip->Scale(
        "", {{0.0f, {0.3f, 0.3f, 1}}, {0.15f, {1.15f, 1.15f, 1}}, {0.3f, {1, 1, 1}}, {1.6f, {1, 1, 1}}});
    wordClip->SetLoop(false);
    const std::pair<const char*, int> comboWords[] = {{"Good", words::GOOD},
                                                      {"Great", words::GREAT},
                                                      {"Super", words::SUPER},
                                                      {"Amazing", words::AMAZING},
                                                      {"Incredible", words::INCREDIBLE}};
    for (const auto& [word, key] : comboWords)
    {
        SceneObject& w = MakeUI(word, &effects, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {900, 200});
        auto& text = w.AddComponent<Text>();
        text.SetText(LanguageCtrl::GetWordByKey(key));
        text.SetHorizontalOverflow(Text::HorizontalWrapMode::Overflow);
        text.SetResizeTextForBestFit(true, 50);
        w.AddComponent<LanguageText>().key = key;
        text.SetFontSize(110);
        text.SetFontStyle(FontStyle::Bold);
        text.SetAlignment(TextAnchor::MiddleCenter);
        text.SetColor(Color::FromBytes(255, 140, 40));
        text.SetRaycastTarget(false);
        auto& animator = w.AddComponent<Animator>();
        animator.AddState("Word", wordClip);
        effectCtrl.comboTextEffectList.emplace_back(&animator);
    }

    menu.settingBtn = MakeIconButton("SettingBtn", &menuObj, {-100, -110}, "settings", "blue");
    menu.skinBtn = MakeIconButton("SkinBtn", &menuObj, {-270, -110}, "skin", "purple");
    menu.priceInfoBtn = MakeIconButton("PriceInfoBtn", &menuObj, {-440, -110}, "list", "orange");

    // The panels lie above the whole HUD.
    BuildPanels(canvasObj, menu);

    BuildMoneyPanel(menuObj, menu);
}

void BuildScene(GameSession& session)
{
    const SceneLayout layout = SceneLayout::Load();
    if (PhysicsWorld* physics = PhysicsWorld::Instance())
        physics->SetGravity({0.0f, layout.gravity});

    SceneObject& main = SceneObject::Create("GameMain");
    main.AddComponent<GameMain>();

    SceneObject& cameraObj = SceneObject::Create("Main Camera");
    cameraObj.SetTag("MainCamera");
    cameraObj.GetTransform().SetLocalPosition({0, 0, -10});
    auto& camera = cameraObj.AddComponent<Camera>();
    camera.SetOrthographicSize(layout.cameraHalfHeight);
    // Taller screens see more of the sky above the box, never less of its width.
    const float viewHalfWidth = layout.cameraHalfHeight * 1080.0f / 1920.0f;
    cameraObj.AddComponent<CameraAdapt>().halfViewWidth = viewHalfWidth;
    camera.SetBackgroundColor(Color::FromBytes(255, 236, 200));

    BuildPlayField(layout, viewHalfWidth);

    SceneObject& config = SceneObject::Create("MoveConfig");
    auto& move = config.AddComponent<MoveConfig>();
    move.rotationT = layout.rotationT;
    move.boomForce = layout.boomForce;
    move.boomRadiu = layout.boomRadiu;

    SceneObject& audioObj = SceneObject::Create("AudioMgr");
    auto& effects = audioObj.AddComponent<AudioSource>();
    auto& music = audioObj.AddComponent<AudioSource>();
    music.SetLoop(true);
    music.SetVolume(0.5f);
    auto& audio = audioObj.AddComponent<AudioMgr>();
    audio.soundAudioSources = effects;
    audio.bgmSources = music;
    audio.audioSources = {Handle<AudioSource>(effects)};

    NormalResCtrl& res =
        BuildResources(layout, CameraAdapt::OrthographicSizeFor(layout.cameraHalfHeight, viewHalfWidth));

    SceneObject& saveObj = SceneObject::Create("SaveManager");
    auto& save = saveObj.AddComponent<SaveManager>();

    // What the level announces, and the listeners of the game's own folder; the HUD listens too.
    SceneObject& eventsObj = SceneObject::Create("LevelEvents");
    auto& events = eventsObj.AddComponent<LevelEvents>();
    eventsObj.AddComponent<MergeEffects>().levelEvents = events;
    eventsObj.AddComponent<PlayReports>().levelEvents = events;
    eventsObj.AddComponent<ScoreKeeper>().levelEvents = events;

    BoxClickArea* clickArea = nullptr;
    BuildHud(camera, layout, events, clickArea);

    LevelCtrl& level = BuildLevelTemplate(layout, *clickArea);
    level.levelEvents = events;
    level.resCtrl = res;
    level.moveConfig = move;
    level.audioMgr = audio;
    level.saveManager = save;
    SceneObject& ctrlObj = SceneObject::Create("GameCtrl");
    auto& ctrl = ctrlObj.AddComponent<GameCtrl>();
    ctrl.cloneLevelObj = level;
    ctrl.saveManager = save;
    ctrl.levelEvents = events;
    ctrl.SetSession(session);
}
} // namespace

void RegisterMyScene(GameSession& session)
{
    Layers::Define(LAYER_BOX, "BoxLayer");
    Layers::Define(LAYER_THROW, "Throw");
    Layers::Define(LAYER_WALL, "Wall");
    Layers::Define(LAYER_COLLECTOR, "Collector");
    if (PhysicsWorld* physics = PhysicsWorld::Instance())
    {
        // The launcher fruit touches nothing; fruits touch fruits, walls and the collector.
        for (int layer = 0; layer < Layers::COUNT; ++layer)
            physics->SetLayerCollision(LAYER_THROW, layer, false);
        physics->SetLayerCollision(LAYER_WALL, LAYER_COLLECTOR, false);
    }
    SceneManager::Register(GameCtrl::SCENE_NAME, [&session] { BuildScene(session); });
}

} // namespace game
