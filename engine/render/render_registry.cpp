/*
 * Steps the enabled animators, then trails, then particle systems in the engine's Late phase,
 * through two systems that the registry adds on construction and removes on destruction. Get
 * creates the registry when it is absent, whereas Find only looks it up. The live renderer's
 * serial sits outside the registry in a file-level variable, so it can be read and set without an
 * engine.
 */
#include "engine/render/render_registry.h"

#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"

namespace engine
{
namespace
{
std::uint64_t g_liveSerial = 0;
}

std::uint64_t LiveRendererSerial()
{
    return g_liveSerial;
}
void SetLiveRendererSerial(std::uint64_t serial)
{
    g_liveSerial = serial;
}

RenderRegistry* RenderRegistry::Get()
{
    Engine* engine = Engine::Instance();
    if (!engine)
        return nullptr;
    if (auto* registry = engine->GetService<RenderRegistry>())
        return registry;
    return &engine->AddService<RenderRegistry>(*engine);
}

RenderRegistry* RenderRegistry::Find()
{
    Engine* engine = Engine::Instance();
    return engine ? engine->GetService<RenderRegistry>() : nullptr;
}

RenderRegistry::RenderRegistry(Engine& engine) : _engine(engine)
{
    _animatorSystem = engine.AddSystem(
        FramePhase::Late, "animators", [this](float dt) { StepAnimators(dt); }, ANIMATOR_ORDER);
    _effectsSystem = engine.AddSystem(
        FramePhase::Late, "trails and particles", [this](float dt) { StepEffects(dt); }, EFFECTS_ORDER);
}

RenderRegistry::~RenderRegistry()
{
    // Both callbacks capture `this`, so they must not outlive the registry.
    _engine.RemoveSystem(_animatorSystem);
    _engine.RemoveSystem(_effectsSystem);
}

void RenderRegistry::StepAnimators(float dt)
{
    // Compacting shifts indices, so it happens before the loop and not inside it.
    animators.Compact();
    // By index: an animator's step may enable another one (appended) or disable one (cleared).
    for (std::size_t i = 0; i < animators.Size(); ++i)
        if (Animator* animator = animators.At(i))
            animator->Step(dt);
}

void RenderRegistry::StepEffects(float dt)
{
    trails.Compact();
    for (std::size_t i = 0; i < trails.Size(); ++i)
        if (TrailRenderer* trail = trails.At(i))
            trail->Simulate(dt);
    // Compacted after the trail pass, so entries cleared during that pass are dropped too.
    particles.Compact();
    for (std::size_t i = 0; i < particles.Size(); ++i)
        if (ParticleSystem* system = particles.At(i))
            system->Simulate(dt);
}

} // namespace engine
