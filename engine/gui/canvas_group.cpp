/*
 * Answers alpha, interaction and raycast questions for an object by visiting the enabled groups
 * from it upwards. Nothing is cached, so a changed group counts at the next query, and an object
 * without groups gets alpha 1 and true for both flags.
 */
#include "engine/gui/canvas_group.h"

#include "engine/core/scene_object.h"

namespace engine
{
namespace
{
/// Walks the enabled groups from `object` up; `visit` returns false to stop.
template <class Fn>
void ForEachGroup(const SceneObject& object, Fn&& visit)
{
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>())
        {
            if (!g->IsEnabled())
                continue;
            // The group is visited before its ignore flag is tested, so it still counts itself and
            // cuts off only what follows.
            if (!visit(*g) || g->IgnoreParentGroups())
                return;
        }
}
} // namespace

float CanvasGroup::AlphaOf(const SceneObject& object)
{
    float alpha = 1.0f;
    ForEachGroup(object,
                 [&](const CanvasGroup& g)
                 {
                     // Groups of 0.5 inside 0.5 give 0.25, or 0.5 if the inner one ignores its
                     // parents.
                     alpha *= g.Alpha();
                     return true;
                 });
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object)
{
    bool allowed = true;
    ForEachGroup(object,
                 [&](const CanvasGroup& g)
                 {
                     // The first group that forbids interaction ends the walk; an allowing group
                     // further up cannot undo it.
                     allowed = g.Interactable();
                     return allowed;
                 });
    return allowed;
}

bool CanvasGroup::BlocksRaycastsAt(const SceneObject& object)
{
    bool blocks = true;
    ForEachGroup(object,
                 [&](const CanvasGroup& g)
                 {
                     blocks = g.BlocksRaycasts();
                     return blocks;
                 });
    return blocks;
}

} // namespace engine
