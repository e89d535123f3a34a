/** @file
 * One whole headless frame of the game's busiest board: 150 fruit sprites (soft-edged discs of
 * 11 sizes, turned at random angles as rolling fruits are) over a background, at the reference
 * render size of 1080 × 1920 with SDL's software renderer. Each iteration is one engine frame:
 * the frame's phases, sorting, drawing and the flush of SDL's command queue.
 *
 * Variants: all sprites upright, and all turned. Every frame each fruit moves a little (a degree
 * of turn, or a pixel to the side), so that only the background and the box are the same two
 * frames running, as on a board in play.
 * Target: at most 6 ms median for the turned board on the development machine.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace engine;

constexpr int SPRITES = 150;
constexpr int LEVELS = 11;

/// A disc of `size` pixels with a soft edge and a darker rim, like the generated fruit art.
std::shared_ptr<Sprite> FruitSprite(int size, Color color)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float alpha = std::clamp((1.0f - d) * size * 0.5f, 0.0f, 1.0f);
            const float shade = d > 0.85f ? 0.6f : 1.0f - 0.3f * d;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = Color::ToByte(color.r * shade);
            p[1] = Color::ToByte(color.g * shade);
            p[2] = Color::ToByte(color.b * shade);
            p[3] = Color::ToByte(alpha);
        }
    return Sprite::Create(Texture::FromRgba(size, size, rgba.data()), {}, {0.5f, 0.5f}, 100.0f);
}

class Board
{
public:
    explicit Board(bool turned)
    {
        RenderSettings settings;
        settings.headless = true;
        display_ = &Display::Install(engine_, settings);

        SceneObject& cameraObject = SceneObject::Create("Main Camera");
        cameraObject.SetTag(Camera::MAIN_CAMERA_TAG);
        cameraObject.GetTransform().SetPosition({0, 0, -10});
        Camera& camera = cameraObject.AddComponent<Camera>();
        camera.SetOrthographicSize(9.6f);
        camera.SetBackgroundColor(Color::FromBytes(250, 226, 180));

        // The box: a 9-sliced panel behind the fruits.
        auto panel = Sprite::Create(Texture::Solid(64, 64, Color::FromBytes(120, 80, 50)), {}, {0.5f, 0.5f},
                                    100.0f, {16, 16, 16, 16});
        SceneObject& box = SceneObject::Create("box");
        SpriteRenderer& boxRenderer = box.AddComponent<SpriteRenderer>();
        boxRenderer.SetSprite(panel);
        boxRenderer.SetDrawMode(SpriteRenderer::DrawMode::Sliced);
        boxRenderer.SetSize({9.0f, 13.0f});
        boxRenderer.SetSortingOrder(-1);

        std::vector<std::shared_ptr<Sprite>> fruits;
        for (int level = 0; level < LEVELS; ++level)
            fruits.push_back(
                FruitSprite(60 + level * 26, Color::FromBytes(static_cast<std::uint8_t>(40 + level * 20), 180,
                                                              static_cast<std::uint8_t>(220 - level * 18))));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(-4.2f, 4.2f), y(-6.0f, 5.0f), angle(0.0f, 360.0f);
        std::discrete_distribution<int> level(
            {30, 25, 20, 15, 10, 8, 6, 4, 3, 2, 1}); // small fruits are common
        for (int i = 0; i < SPRITES; ++i)
        {
            SceneObject& fruit = SceneObject::Create("fruit");
            fruit.GetTransform().SetPosition({x(random), y(random), 0});
            if (turned)
                fruit.GetTransform().SetRotation(Quat::FromZDegrees(angle(random)));
            SpriteRenderer& renderer = fruit.AddComponent<SpriteRenderer>();
            renderer.SetSprite(fruits[static_cast<std::size_t>(level(random))]);
            fruits_.emplace_back(fruit);
        }
        turned_ = turned;
        engine_.StepFrames(2); // textures uploaded, starts done
    }
    ~Board() { Screen::Reset(); }

    void Frame()
    {
        step_ = -step_;
        for (const Handle<SceneObject>& fruit : fruits_)
            if (SceneObject* obj = fruit.Get())
            {
                Transform& transform = obj->GetTransform();
                if (turned_)
                    transform.SetRotation(transform.Rotation() * Quat::FromZDegrees(1.0f));
                else
                    transform.SetPosition(transform.Position() + Vec3{step_, 0, 0});
            }
        engine_.Frame(1.0f / 60.0f);
    }
    const Display& GetDisplay() const { return *display_; }

private:
    Engine engine_;
    Display* display_ = nullptr;
    std::vector<Handle<SceneObject>> fruits_;
    bool turned_ = false;
    float step_ = 0.01f; ///< world units: one pixel at this camera
};

void BM_HeadlessFrame(benchmark::State& state)
{
    Board board(state.range(0) != 0);
    for (auto _ : state)
        board.Frame();
    state.SetLabel(state.range(0) ? "150 turned sprites" : "150 upright sprites");
}
BENCHMARK(BM_HeadlessFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime() // the frame is drawn by several threads: wall time is what a player waits
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
