/*
 * Records where a moving object has been and draws those places as a ribbon that changes width and
 * colour with age. `Simulate` ages, drops and adds points; `Bounds` and `Draw` read the same list
 * and add the object's current position, so the ribbon reaches the object between recorded points.
 * Enabling enters the trail in the registry's list, and disabling removes it and empties the
 * points.
 */
#include "engine/render/trail_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/render_registry.h"
#include "engine/render/texture.h"

#include <algorithm>

namespace engine
{

void TrailRenderer::OnEnable()
{
    Renderer::OnEnable();
    if (auto* registry = RenderRegistry::Get())
        registry->trails.Add(*this);
}

void TrailRenderer::OnDisable()
{
    Renderer::OnDisable();
    if (auto* registry = RenderRegistry::Find())
        registry->trails.Remove(*this);
    Clear();
}

void TrailRenderer::Simulate(float dt)
{
    for (Point& p : _points)
        p.age += dt;
    // Points are appended at age 0 and age together, so the list runs from oldest to newest and
    // the first one young enough ends the expired part. If none is, `find_if` gives the end and
    // all are erased.
    const auto expired =
        std::find_if(_points.begin(), _points.end(), [this](const Point& p) { return p.age <= m_time; });
    _points.erase(_points.begin(), expired);
    if (!m_emitting || m_time <= 0.0f)
        return;
    const Vec3 here = GetTransform().Position();
    if (_points.empty() || Vec3::Distance(_points.back().position, here) >= m_minVertexDistance)
        _points.push_back({here, 0.0f});
}

Rect TrailRenderer::Bounds() const
{
    // Starting from the object's position gives a valid rectangle even without points.
    const Vec3 here = GetTransform().Position();
    float x0 = here.x, x1 = here.x, y0 = here.y, y1 = here.y;
    for (const Point& p : _points)
    {
        x0 = std::min(x0, p.position.x);
        x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y);
        y1 = std::max(y1, p.position.y);
    }
    // The ribbon reaches half its width to each side of the spine, so the wider end sets the
    // margin.
    const float pad = std::max(m_startWidth, m_endWidth) * 0.5f;
    return {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

void TrailRenderer::Draw(RenderContext& context, const Camera& camera)
{
    if (_points.empty() || m_time <= 0.0f)
        return;
    // The ribbon's spine: the points from the oldest, then the object itself (age 0).
    struct Node
    {
        Vec2 position;
        float age;
    };
    std::vector<Node> spine;
    spine.reserve(_points.size() + 1);
    for (const Point& p : _points)
        spine.push_back({p.position.xy(), p.age});
    const Vec2 here = GetTransform().Position().xy();
    // Skipped when the object stands on its newest point, which would add a segment without length
    // or direction.
    if (Vec2::Distance(spine.back().position, here) > 1e-5f)
        spine.push_back({here, 0.0f});
    if (spine.size() < 2)
        return;

    std::vector<Vertex> vertices;
    vertices.reserve(spine.size() * 2);
    const std::size_t n = spine.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // The direction at a node runs from its previous to its next neighbour, which smooths
        // corners; the first and last node use themselves for the missing one.
        const Vec2 prev = spine[i > 0 ? i - 1 : i].position;
        const Vec2 next = spine[i + 1 < n ? i + 1 : i].position;
        Vec2 dir = (next - prev).Normalized();
        // Neighbours at the same place give no direction; without a fallback both edges would meet
        // in one point.
        if (dir.SqrLength() == 0.0f)
            dir = {0.0f, 1.0f};
        const Vec2 normal{-dir.y, dir.x};
        // `m_time` is above 0 here thanks to the check at the top. With time 1, widths 1 to 0 and
        // age 0.25, t is 0.25 and the half width 0.375.
        const float t = std::clamp(spine[i].age / m_time, 0.0f, 1.0f);
        const float half = (m_startWidth + (m_endWidth - m_startWidth) * t) * 0.5f;
        const Color color = Color::Lerp(m_startColor, m_endColor, t);
        const Vec2 a = camera.WorldToScreenPoint(spine[i].position + normal * half).xy();
        const Vec2 b = camera.WorldToScreenPoint(spine[i].position - normal * half).xy();
        vertices.push_back({a, color, {t, 1.0f}});
        vertices.push_back({b, color, {t, 0.0f}});
    }
    std::vector<int> indices;
    indices.reserve((n - 1) * 6);
    for (int i = 0; i + 1 < static_cast<int>(n); ++i)
    {
        const int v = i * 2;
        // Each pair of neighbouring nodes makes a quad of two triangles: for v = 0 these are 0, 1,
        // 3 and 0, 3, 2, where even vertices lie on one edge and odd ones on the other.
        for (int k : {v, v + 1, v + 3, v, v + 3, v + 2})
            indices.push_back(k);
    }
    context.DrawTriangles(m_texture.get(), vertices, indices);
}

} // namespace engine
