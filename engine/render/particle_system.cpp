/*
 * Emits, moves and draws particles as textured quads. Play resets the clock, Simulate moves the
 * live particles and then asks EmitBetween for the emissions that fall into the step, and Draw
 * turns what is alive into one triangle list. Positions are stored relative to the object in local
 * space and absolute in world space, so Bounds, Draw and the kill test add an origin that is zero
 * in world space. Ending emission does not end movement: live particles left in place keep ageing
 * in Simulate.
 */
#include "engine/render/particle_system.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine
{
namespace
{
// The multiplier is odd, so the wrapping product gives a different seed for each call until
// `sequence` itself wraps. The sequence is fixed, so systems created in the same order get the
// same seeds on each run.
std::uint32_t NextSeed()
{
    static std::uint32_t sequence = 0;
    return 0x9E3779B9u * ++sequence + 12345u;
}

/// A soft white disc, the look of a particle without a sprite.
const std::shared_ptr<Sprite>& DefaultSprite()
{
    static const std::shared_ptr<Sprite> sprite = []
    {
        constexpr int SIZE = 32;
        std::vector<std::uint8_t> rgba(SIZE * SIZE * 4);
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
            {
                const float dx = (x + 0.5f) / SIZE * 2.0f - 1.0f;
                const float dy = (y + 0.5f) / SIZE * 2.0f - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Opaque up to two thirds of the radius, then fading to 0 at the rim: a distance
                // of 5/6 gives 0.5. The corners lie beyond 1 and clamp to 0.
                const float alpha = std::clamp((1.0f - d) * 3.0f, 0.0f, 1.0f);
                std::uint8_t* p = &rgba[static_cast<std::size_t>((y * SIZE + x) * 4)];
                p[0] = p[1] = p[2] = 255;
                p[3] = Color::ToByte(alpha);
            }
        return Sprite::Create(Texture::FromRgba(SIZE, SIZE, rgba.data(), "particle"), {}, {0.5f, 0.5f},
                              static_cast<float>(SIZE));
    }();
    return sprite;
}

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
} // namespace

ParticleSystem::ParticleSystem() : _random(NextSeed())
{
}

// Copies the settings only: live particles and the playing state are left out, and a fresh seed
// keeps the copy from repeating the original's pattern. A new setting has to be added to this list
// by hand.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Renderer(other), m_duration(other.m_duration), m_loop(other.m_loop), m_startDelay(other.m_startDelay),
      m_startLifetime(other.m_startLifetime), m_startSpeed(other.m_startSpeed),
      m_startSize(other.m_startSize), m_startRotation(other.m_startRotation),
      m_angularVelocity(other.m_angularVelocity), m_startColor(other.m_startColor),
      m_startColor2(other.m_startColor2), m_gravityModifier(other.m_gravityModifier),
      m_simulationSpace(other.m_simulationSpace), m_maxParticles(other.m_maxParticles),
      m_playOnAwake(other.m_playOnAwake), m_rateOverTime(other.m_rateOverTime), m_bursts(other.m_bursts),
      m_shape(other.m_shape), m_shapeRadius(other.m_shapeRadius), m_shapeAngle(other.m_shapeAngle),
      m_colorOverLifetime(other.m_colorOverLifetime), m_colorStart(other.m_colorStart),
      m_colorEnd(other.m_colorEnd), m_sizeOverLifetime(other.m_sizeOverLifetime),
      m_sizeStart(other.m_sizeStart), m_sizeEnd(other.m_sizeEnd), m_sprite(other.m_sprite),
      m_killBounds(other.m_killBounds), _random(NextSeed())
{
}

void ParticleSystem::SetColorOverLifetime(Color start, Color end)
{
    m_colorOverLifetime = true;
    m_colorStart = start;
    m_colorEnd = end;
}

void ParticleSystem::SetSizeOverLifetime(float start, float end)
{
    m_sizeOverLifetime = true;
    m_sizeStart = start;
    m_sizeEnd = end;
}

void ParticleSystem::OnEnable()
{
    Renderer::OnEnable();
    if (auto* registry = RenderRegistry::Get())
        registry->particles.Add(*this);
    if (m_playOnAwake)
    {
        Clear();
        Play();
    }
}

void ParticleSystem::OnDisable()
{
    Renderer::OnDisable();
    if (auto* registry = RenderRegistry::Find())
        registry->particles.Remove(*this);
    Clear();
    _playing = false;
}

// Restarts the cycle without removing live particles. `_firstStep` makes bursts at time 0 count in
// the first step.
void ParticleSystem::Play()
{
    _playing = true;
    _time = 0.0f;
    _delayLeft = std::max(0.0f, m_startDelay);
    _emitCarry = 0.0f;
    _firstStep = true;
}

void ParticleSystem::Stop(bool clear)
{
    _playing = false;
    if (clear)
        Clear();
}

void ParticleSystem::Emit(int count)
{
    for (int i = 0; i < count; ++i)
        EmitOne();
}

// Ends may come in either order, as they are sorted for the distribution, which requires the lower
// first. Equal ends return without using up a random number.
float ParticleSystem::Pick(MinMax range)
{
    if (range.min == range.max)
        return range.min;
    std::uniform_real_distribution<float> pick(std::min(range.min, range.max),
                                               std::max(range.min, range.max));
    return pick(_random);
}

// Only x counts, and its sign is dropped so that a mirrored object does not get negative sizes.
float ParticleSystem::Scale() const
{
    return std::fabs(GetTransform().LossyScale().x);
}

void ParticleSystem::EmitOne()
{
    if (static_cast<int>(_particles.size()) >= m_maxParticles)
        return;
    const float scale = Scale();
    const float zRotation = GetTransform().Rotation().ZDegrees();
    Vec2 offset;
    Vec2 direction;
    switch (m_shape)
    {
    case ParticleShape::Circle:
    {
        const float angle = Pick({0.0f, 360.0f}) * DEG;
        // The square root spreads particles evenly over the area: a pick of 0.25 gives half the
        // radius, so a quarter of them land in the inner disc, which is a quarter of the area.
        const float radius = m_shapeRadius * std::sqrt(Pick({0.0f, 1.0f}));
        direction = {std::cos(angle), std::sin(angle)};
        offset = direction * radius;
        break;
    }
    case ParticleShape::Cone:
    {
        const float spread = Pick({-m_shapeAngle, m_shapeAngle});
        // 90 degrees is straight up for an unrotated object; the offset below runs along the base,
        // at right angles to that axis.
        const float angle = (90.0f + spread + zRotation) * DEG;
        direction = {std::cos(angle), std::sin(angle)};
        const float along = Pick({-m_shapeRadius, m_shapeRadius});
        const float base = zRotation * DEG;
        offset = Vec2{std::cos(base), std::sin(base)} * along;
        break;
    }
    case ParticleShape::Point:
    {
        const float angle = Pick({0.0f, 360.0f}) * DEG;
        direction = {std::cos(angle), std::sin(angle)};
        break;
    }
    }
    Particle p;
    p.position = offset * scale;
    if (m_simulationSpace == SimulationSpace::World)
        p.position += GetTransform().Position().xy();
    p.velocity = direction * (Pick(m_startSpeed) * scale);
    // Draw divides by the lifetime, so it must not be 0.
    p.lifetime = std::max(1e-3f, Pick(m_startLifetime));
    p.size = Pick(m_startSize) * scale;
    p.rotation = Pick(m_startRotation);
    p.angularVelocity = Pick(m_angularVelocity);
    p.color = m_startColor == m_startColor2 ? m_startColor
                                            : Color::Lerp(m_startColor, m_startColor2, Pick({0.0f, 1.0f}));
    if (IsOutside(p, Origin()))
        return; // born past a wall: never seen
    _particles.push_back(p);
}

void ParticleSystem::EmitBetween(float from, float to)
{
    // `from` is exclusive except on the first step of a cycle, whose time-0 bursts are due.
    const bool includeFrom = _firstStep;
    _firstStep = false;
    // Keeps the fraction for the next step: at rate 10 and steps of 0.25 the first yields 2.5,
    // emits 2 and carries 0.5, and the second emits 3.
    _emitCarry += m_rateOverTime * (to - from);
    const int byRate = static_cast<int>(_emitCarry);
    _emitCarry -= static_cast<float>(byRate);
    Emit(byRate);
    for (const ParticleBurst& burst : m_bursts)
        for (int c = 0; c < std::max(1, burst.cycles); ++c)
        {
            const float t = burst.time + static_cast<float>(c) * burst.interval;
            // An exclusive start keeps a burst on the border of two steps from firing twice.
            if ((includeFrom ? t >= from : t > from) && t <= to)
                Emit(burst.count);
        }
}

void ParticleSystem::Simulate(float dt)
{
    if (dt < 0.0f)
        dt = 0.0f;
    // Age and move the live particles.
    const float gravity = m_gravityModifier * GRAVITY;
    for (Particle& p : _particles)
    {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
    }
    const Vec2 origin = Origin();
    // Runs before emission, so that expired particles make room under `m_maxParticles`.
    std::erase_if(_particles, [&](const Particle& p) { return p.age >= p.lifetime || IsOutside(p, origin); });

    if (!_playing)
        return;
    if (_delayLeft > 0.0f)
    {
        _delayLeft -= dt;
        if (_delayLeft > 0.0f)
            return;
        // The delay ended within this step, so only the rest is simulated: a delay of 0.1 and a
        // step of 0.25 leave 0.15.
        dt = -_delayLeft;
        _delayLeft = 0.0f;
    }
    float from = _time;
    float to = _time + dt;
    // Splits a step that passes the end of a cycle. Looping with duration 1, time 0.9 and step
    // 0.3, it emits for 0.9 to 1, then for 0 to 0.2 of the next cycle.
    while (to > m_duration)
    {
        EmitBetween(from, m_duration);
        if (!m_loop)
        {
            _time = m_duration;
            _playing = false;
            return;
        }
        to -= m_duration;
        from = 0.0f;
        _firstStep = true; // the next cycle's time-0 bursts
    }
    EmitBetween(from, to);
    _time = to;
}

Vec2 ParticleSystem::Origin() const
{
    return m_simulationSpace == SimulationSpace::Local ? GetTransform().Position().xy() : Vec2{};
}

// A particle counts as outside as soon as its unrotated square of base size crosses an edge;
// touching is still inside.
bool ParticleSystem::IsOutside(const Particle& p, Vec2 origin) const
{
    if (!m_killBounds)
        return false;
    const Rect& r = *m_killBounds;
    const Vec2 c = origin + p.position;
    const float half = std::fabs(p.size) * 0.5f;
    return c.x - half < r.xMin() || c.x + half > r.xMax() || c.y - half < r.yMin() || c.y + half > r.yMax();
}

Rect ParticleSystem::Bounds() const
{
    const Vec2 origin = m_simulationSpace == SimulationSpace::Local ? GetTransform().Position().xy() : Vec2{};
    if (_particles.empty())
        return {origin.x, origin.y, 0.0f, 0.0f};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    float maxSize = 0.0f;
    for (const Particle& p : _particles)
    {
        x0 = std::min(x0, p.position.x);
        x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y);
        y1 = std::max(y1, p.position.y);
        maxSize = std::max(maxSize, p.size);
    }
    // A centred square turned by 45 degrees reaches about 0.707 of its size from the middle, so
    // 0.75 covers it; the larger end size covers growth over the lifetime.
    const float pad = maxSize * std::max({1.0f, m_sizeStart, m_sizeEnd}) * 0.75f;
    return {origin.x + x0 - pad, origin.y + y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

void ParticleSystem::Draw(RenderContext& context, const Camera& camera)
{
    if (_particles.empty())
        return;
    const Sprite& sprite = m_sprite && m_sprite->GetTexture() ? *m_sprite : *DefaultSprite();
    const Rect uv = sprite.UvRect();
    const Vec2 pivot = sprite.Pivot();
    // The sprite's longer side gets the particle's size: a 64 × 32 sprite has aspect 1 by 0.5.
    const Vec2 aspect =
        sprite.PixelRect().width >= sprite.PixelRect().height
            ? Vec2{1.0f, sprite.PixelRect().height / std::max(1.0f, sprite.PixelRect().width)}
            : Vec2{sprite.PixelRect().width / std::max(1.0f, sprite.PixelRect().height), 1.0f};
    const Vec2 origin = m_simulationSpace == SimulationSpace::Local ? GetTransform().Position().xy() : Vec2{};
    const float upp = camera.UnitsPerPixel();

    static thread_local std::vector<Vertex> vertices;
    static thread_local std::vector<int> indices;
    vertices.clear();
    indices.clear();
    for (const Particle& p : _particles)
    {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        Color color = p.color;
        if (m_colorOverLifetime)
            color = color * Color::Lerp(m_colorStart, m_colorEnd, t);
        float size = p.size;
        if (m_sizeOverLifetime)
            size *= m_sizeStart + (m_sizeEnd - m_sizeStart) * t;
        if (size <= 0.0f || color.a <= 0.0f)
            continue;
        const Vec2 centre = camera.WorldToScreenPoint(origin + p.position).xy();
        // World size divided by units per pixel gives pixels: size 0.5 at 0.01 units per pixel is
        // 50.
        const Vec2 extent{size * aspect.x / upp, size * aspect.y / upp};
        const Affine2 m = Affine2::TRS(centre, p.rotation, {1.0f, 1.0f});
        const float x0 = -pivot.x * extent.x, x1 = (1.0f - pivot.x) * extent.x;
        const float y0 = -pivot.y * extent.y, y1 = (1.0f - pivot.y) * extent.y;
        // Taken from the list, not from the particle's index, because skipped particles add no
        // vertices.
        const int v = static_cast<int>(vertices.size());
        vertices.push_back({m.Apply({x0, y0}), color, {uv.x, uv.y}});
        vertices.push_back({m.Apply({x1, y0}), color, {uv.xMax(), uv.y}});
        vertices.push_back({m.Apply({x1, y1}), color, {uv.xMax(), uv.yMax()}});
        vertices.push_back({m.Apply({x0, y1}), color, {uv.x, uv.yMax()}});
        for (int k : {v, v + 1, v + 2, v, v + 2, v + 3})
            indices.push_back(k);
    }
    context.DrawTriangles(sprite.GetTexture().get(), vertices, indices);
}

} // namespace engine
