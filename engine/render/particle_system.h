/** @file
 * `ParticleSystem`: CPU particles for effects (merge bursts, sparkles, fly-in coins).
 *
 * A system runs for `Duration` seconds of game time (then again when looping), emits
 * `RateOverTime` particles per second plus the bursts due at their times in each cycle, and
 * keeps at most `MaxParticles`. A particle starts at a point of the emission shape with the
 * start lifetime, speed, size, rotation and colour (each picked between its two values), falls
 * with `GravityModifier` × 9.81 world units/s², and may change colour and size over its
 * lifetime (linear from the start multiplier to the end multiplier). Particles are drawn as
 * quads of the system's sprite (a soft white disc when none is set).
 *
 * With `PlayOnAwake`, the system plays from the start each time it becomes enabled (its
 * object shown); disabling it clears its particles. It is simulated in the Late phase, after
 * animators; a new system emits its first burst in the Late phase of the frame it started in.
 *
 * In local simulation space the particles move with the object, and the object's world scale
 * (x) scales their positions, speeds and sizes; in world space they stay where they were born.
 * A system may be given a world rectangle to live in (`SetKillBounds`): a particle whose
 * picture would reach past it is gone, as a droplet that meets the floor or a wall.
 * Random numbers come from the system's own generator, seeded from a process-wide sequence, so
 * a run is repeatable; `SetRandomSeed` fixes it.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/renderer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace engine
{

class Sprite;

/// A value picked uniformly between `min` and `max` (equal for a constant).
struct MinMax
{
    float min = 0.0f;
    float max = 0.0f;

    constexpr MinMax() = default;
    constexpr MinMax(float value) : min(value), max(value) {}
    constexpr MinMax(float lo, float hi) : min(lo), max(hi) {}
    constexpr bool operator==(const MinMax&) const = default;
};

/// `count` particles `time` seconds into each cycle (repeated `cycles` times, `interval` apart).
struct ParticleBurst
{
    float time = 0.0f;
    int count = 10;
    int cycles = 1;
    float interval = 0.01f;
};

enum class ParticleShape
{
    Circle, ///< from a point inside a circle of `ShapeRadius`, outwards (radially)
    Cone,   ///< from a point on a base line of `ShapeRadius`, upwards (local +y) within ±`ShapeAngle`°
    Point,  ///< from the centre, in a random direction
};

enum class SimulationSpace
{
    Local,
    World,
};

class ParticleSystem : public Renderer
{
public:
    static constexpr float GRAVITY = 9.81f; ///< world units per s² at a modifier of 1

    struct Particle
    {
        Vec2 position; ///< world (World space) or local to the object (Local space)
        Vec2 velocity; ///< units per second in the same space
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        float rotation = 0.0f;        ///< degrees
        float angularVelocity = 0.0f; ///< degrees per second
        Color color;
    };

    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);

    // --- Main ---------------------------------------------------------------------------
    float Duration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds > 0.01f ? seconds : 0.01f; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    float StartDelay() const { return m_startDelay; }
    void SetStartDelay(float seconds) { m_startDelay = seconds; }
    MinMax StartLifetime() const { return m_startLifetime; }
    void SetStartLifetime(MinMax seconds) { m_startLifetime = seconds; }
    MinMax StartSpeed() const { return m_startSpeed; }
    void SetStartSpeed(MinMax unitsPerSecond) { m_startSpeed = unitsPerSecond; }
    MinMax StartSize() const { return m_startSize; }
    void SetStartSize(MinMax worldUnits) { m_startSize = worldUnits; }
    MinMax StartRotation() const { return m_startRotation; }
    void SetStartRotation(MinMax degrees) { m_startRotation = degrees; }
    MinMax AngularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(MinMax degreesPerSecond) { m_angularVelocity = degreesPerSecond; }
    /// The start colour; with a second colour, each particle picks between the two.
    Color StartColor() const { return m_startColor; }
    void SetStartColor(Color color) { m_startColor = m_startColor2 = color; }
    void SetStartColor(Color a, Color b) { m_startColor = a, m_startColor2 = b; }
    Color StartColor2() const { return m_startColor2; }
    float GravityModifier() const { return m_gravityModifier; }
    void SetGravityModifier(float modifier) { m_gravityModifier = modifier; }
    SimulationSpace GetSimulationSpace() const { return m_simulationSpace; }
    void SetSimulationSpace(SimulationSpace space) { m_simulationSpace = space; }
    int MaxParticles() const { return m_maxParticles; }
    void SetMaxParticles(int count) { m_maxParticles = count > 0 ? count : 0; }
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }

    // --- Emission -----------------------------------------------------------------------
    /// Particles per second.
    float RateOverTime() const { return m_rateOverTime; }
    void SetRateOverTime(float rate) { m_rateOverTime = rate > 0.0f ? rate : 0.0f; }
    const std::vector<ParticleBurst>& Bursts() const { return m_bursts; }
    void SetBursts(std::vector<ParticleBurst> bursts) { m_bursts = std::move(bursts); }
    void AddBurst(ParticleBurst burst) { m_bursts.push_back(burst); }

    // --- Shape --------------------------------------------------------------------------
    ParticleShape Shape() const { return m_shape; }
    void SetShape(ParticleShape shape) { m_shape = shape; }
    float ShapeRadius() const { return m_shapeRadius; }
    void SetShapeRadius(float radius) { m_shapeRadius = radius; }
    /// Half-angle of the cone, degrees from its axis.
    float ShapeAngle() const { return m_shapeAngle; }
    void SetShapeAngle(float degrees) { m_shapeAngle = degrees; }

    // --- Over lifetime ------------------------------------------------------------------
    /// Multiplies the particle's colour, from `start` at birth to `end` at death.
    void SetColorOverLifetime(Color start, Color end);
    void DisableColorOverLifetime() { m_colorOverLifetime = false; }
    bool HasColorOverLifetime() const { return m_colorOverLifetime; }
    /// Multiplies the particle's size, from `start` at birth to `end` at death.
    void SetSizeOverLifetime(float start, float end);
    void DisableSizeOverLifetime() { m_sizeOverLifetime = false; }

    // --- Bounds -------------------------------------------------------------------------
    /// The world rectangle the particles live in: one whose picture (half its size round its
    /// centre) would reach past it is removed when born or moved there. None: no limit.
    void SetKillBounds(std::optional<Rect> worldRect) { m_killBounds = worldRect; }
    const std::optional<Rect>& KillBounds() const { return m_killBounds; }

    // --- Look ---------------------------------------------------------------------------
    const std::shared_ptr<Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { m_sprite = std::move(sprite); }

    // --- Control ------------------------------------------------------------------------
    /// Starts (or restarts) from the beginning of the first cycle, keeping live particles.
    void Play();
    /// Stops emitting; with `clear`, the live particles vanish too.
    void Stop(bool clear = false);
    /// Removes every live particle.
    void Clear() { _particles.clear(); }
    /// Emits `count` particles now, playing or not.
    void Emit(int count);
    /// Emitting (or waiting for its start delay).
    bool IsPlaying() const { return _playing; }
    /// Playing or still showing particles.
    bool IsAlive() const { return _playing || !_particles.empty(); }
    int ParticleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& Particles() const { return _particles; }
    /// Seconds into the current cycle.
    float CycleTime() const { return _time; }
    void SetRandomSeed(std::uint32_t seed) { _random.seed(seed); }

    /// Advances by `dt` game seconds (the Late-phase system calls this).
    void Simulate(float dt);

    Rect Bounds() const override;
    void Draw(RenderContext& context, const Camera& camera) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float Pick(MinMax range);
    void EmitOne();
    /// Emissions due between cycle times `from` and `to` (one cycle).
    void EmitBetween(float from, float to);
    float Scale() const;
    /// The particle's picture reaches past the kill bounds (false without bounds).
    bool IsOutside(const Particle& p, Vec2 origin) const;
    Vec2 Origin() const;

    float m_duration = 5.0f;
    bool m_loop = true;
    float m_startDelay = 0.0f;
    MinMax m_startLifetime{5.0f};
    MinMax m_startSpeed{5.0f};
    MinMax m_startSize{1.0f};
    MinMax m_startRotation{0.0f};
    MinMax m_angularVelocity{0.0f};
    Color m_startColor = Color::White();
    Color m_startColor2 = Color::White();
    float m_gravityModifier = 0.0f;
    SimulationSpace m_simulationSpace = SimulationSpace::Local;
    int m_maxParticles = 1000;
    bool m_playOnAwake = true;
    float m_rateOverTime = 10.0f;
    std::vector<ParticleBurst> m_bursts;
    ParticleShape m_shape = ParticleShape::Cone;
    float m_shapeRadius = 1.0f;
    float m_shapeAngle = 25.0f;
    bool m_colorOverLifetime = false;
    Color m_colorStart = Color::White();
    Color m_colorEnd = Color::White();
    bool m_sizeOverLifetime = false;
    float m_sizeStart = 1.0f;
    float m_sizeEnd = 1.0f;
    std::shared_ptr<Sprite> m_sprite;
    std::optional<Rect> m_killBounds;

    std::vector<Particle> _particles;
    std::mt19937 _random;
    float _time = 0.0f;      ///< seconds into the current cycle
    float _delayLeft = 0.0f; ///< start delay still to wait
    float _emitCarry = 0.0f; ///< fraction of a particle owed by the rate
    bool _playing = false;
    bool _firstStep = false; ///< the next step emits what is due at time 0
};

} // namespace engine
