/** @file
 * `CanvasGroup`: alpha, interactivity and raycast blocking for a whole subtree. Alphas of
 * nested groups multiply; a group that ignores parent groups starts afresh.
 */
#pragma once

#include "engine/core/component.h"

namespace engine
{

class SceneObject;

class CanvasGroup : public Component
{
public:
    CanvasGroup() { m_frameCalls = false; }
    CanvasGroup(const CanvasGroup&) = default;

    float Alpha() const { return m_alpha; }
    /// Clamped to 0..1.
    void SetAlpha(float alpha) { m_alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha; }
    /// False: buttons and scroll views below do not react (they still block what is behind).
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    /// False: pointers pass through everything below to what is behind.
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_blocksRaycasts = value; }
    bool IgnoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_ignoreParentGroups = value; }

    /// Product of the alphas of the enabled groups at and above `object`.
    static float AlphaOf(const SceneObject& object);
    /// No enabled group at or above `object` forbids interaction.
    static bool AllowsInteraction(const SceneObject& object);
    /// No enabled group at or above `object` lets pointers through.
    static bool BlocksRaycastsAt(const SceneObject& object);

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

} // namespace engine
