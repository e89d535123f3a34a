/** @file
 * `TrailRenderer`: a ribbon that follows its object through the world and fades behind it.
 *
 * While emitting, the trail adds a point at the object's world position whenever it has moved
 * at least `MinVertexDistance` world units from the last point; a point lives `Time` seconds
 * of game time. The ribbon runs from the object (age 0: start width and colour) to the oldest
 * point (age `Time`: end width and colour), interpolated linearly by age, and is drawn as a
 * triangle strip, optionally textured. Points are kept in the Late phase, after animators.
 *
 * Disabling the trail (or its object) clears its points, so a trail that is shown again starts
 * afresh where its object is.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/renderer.h"

#include <memory>
#include <vector>

namespace engine
{

class Texture;

class TrailRenderer : public Renderer
{
public:
    TrailRenderer() = default;
    TrailRenderer(const TrailRenderer&) = default;

    /// Seconds of game time a point lives.
    float Time() const { return m_time; }
    void SetTime(float seconds) { m_time = seconds > 0.0f ? seconds : 0.0f; }
    /// World units across at the object (start) and at the oldest point (end).
    float StartWidth() const { return m_startWidth; }
    void SetStartWidth(float width) { m_startWidth = width; }
    float EndWidth() const { return m_endWidth; }
    void SetEndWidth(float width) { m_endWidth = width; }
    Color StartColor() const { return m_startColor; }
    void SetStartColor(Color color) { m_startColor = color; }
    Color EndColor() const { return m_endColor; }
    void SetEndColor(Color color) { m_endColor = color; }
    /// World units the object must move before a new point is added.
    float MinVertexDistance() const { return m_minVertexDistance; }
    void SetMinVertexDistance(float distance) { m_minVertexDistance = distance; }
    /// While false, no points are added (old ones still age and vanish).
    bool Emitting() const { return m_emitting; }
    void SetEmitting(bool emitting) { m_emitting = emitting; }
    /// Stretched along the trail (u from the object to the end); none = plain colour.
    const std::shared_ptr<Texture>& GetTexture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture> texture) { m_texture = std::move(texture); }

    /// Removes every point.
    void Clear() { _points.clear(); }
    int PositionCount() const { return static_cast<int>(_points.size()); }
    /// Point `index` (0 = oldest), world position.
    Vec3 GetPosition(int index) const { return _points[static_cast<std::size_t>(index)].position; }

    /// Ages the points by `dt` game seconds and adds one if the object has moved far enough
    /// (the Late-phase system calls this).
    void Simulate(float dt);

    Rect Bounds() const override;
    void Draw(RenderContext& context, const Camera& camera) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Point
    {
        Vec3 position;
        float age = 0.0f;
    };

    float m_time = 1.0f;
    float m_startWidth = 1.0f;
    float m_endWidth = 0.0f;
    Color m_startColor = Color::White();
    Color m_endColor = {1.0f, 1.0f, 1.0f, 0.0f};
    float m_minVertexDistance = 0.1f;
    bool m_emitting = true;
    std::shared_ptr<Texture> m_texture;
    std::vector<Point> _points; ///< oldest first
};

} // namespace engine
