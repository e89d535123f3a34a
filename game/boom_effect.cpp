/*
 * Applies one merge's scale and start colour to two separate lists of particle systems. One
 * overload is given both values; the other works them out from a size and a colour type, using the
 * colour list of NormalResCtrl. Handles that no longer lead to a system are skipped.
 */
#include "game/boom_effect.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "game/normal_res_ctrl.h"

namespace game
{

void BoomEffect::UpdateEffect(float size, engine::Color color)
{
    for (const auto& h : scaleList)
        if (engine::ParticleSystem* ps = h.Get())
            ps->GetTransform().SetLocalScale(engine::Vec3::One() * size);
    for (const auto& h : colorList)
        if (engine::ParticleSystem* ps = h.Get())
        {
            const engine::Color current = ps->StartColor();
            ps->SetStartColor({color.r, color.g, color.b, current.a});
        }
}

void BoomEffect::UpdateEffect(int size, int colorType)
{
    // Size 10 gives 1.0, size 4 gives 0.7, and size 12 grows to 1.1.
    const float scale = 1.0f - 0.05f * static_cast<float>(10 - size);
    for (const auto& h : scaleList)
        if (engine::ParticleSystem* ps = h.Get())
            ps->GetTransform().SetLocalScale(engine::Vec3::One() * scale);
    // White remains when there is no controller or its list is empty. The alpha is replaced here
    // too.
    engine::Color color = engine::Color::White();
    if (NormalResCtrl* res = NormalResCtrl::InstanceIfAny(); res && !res->boxColorList.empty())
    {
        // With five colours, type 5 takes index 4 and type 6 takes index 0.
        const auto count = static_cast<int>(res->boxColorList.size());
        // A colour type beyond the list, or of 0 or less, falls back to the first colour.
        const int index = colorType > count || colorType <= 0 ? 0 : colorType - 1;
        color = res->boxColorList[static_cast<std::size_t>(index)];
    }
    for (const auto& h : colorList)
        if (engine::ParticleSystem* ps = h.Get())
            ps->SetStartColor(color);
}

void BoomEffect::RemapReferences(engine::ReferenceMap& map)
{
    for (auto& h : scaleList)
        map.Remap(h);
    for (auto& h : colorList)
        map.Remap(h);
}

} // namespace game
