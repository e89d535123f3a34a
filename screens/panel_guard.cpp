#include "screens/panel_guard.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/sched/time.h"

namespace game
{

void PanelGuard::OnEnable()
{
    _openedAt = engine::Time::RealTime();
    // In front of every panel open already: the panels are the canvas's children (a notice
    // sits in a holder of its own, which moves with it).
    engine::SceneObject* top = &GetObject();
    while (top->Parent() && top->Parent()->Parent())
        top = top->Parent();
    top->SetAsLastSibling();
    if (engine::SceneObject* cover = shield.Get())
    {
        cover->SetAsLastSibling();
        cover->SetActive(true);
    }
}

void PanelGuard::Update(float /*dt*/)
{
    if (engine::SceneObject* cover = shield.Get(); cover && cover->ActiveSelf() && !IsGuarding())
        cover->SetActive(false);
}

bool PanelGuard::IsGuarding() const
{
    return engine::Time::RealTime() - _openedAt < GUARD_SECONDS;
}

void PanelGuard::OnBackPressed()
{
    if (engine::Button* button = backButton.Get())
        button->Click(); // nothing unless it shows and is interactable
}

PanelGuard* PanelGuard::Topmost(engine::SceneObject& root)
{
    // Drawn last is on top: the children in reverse, each one's descendants before itself.
    for (int i = root.ChildCount() - 1; i >= 0; --i)
    {
        engine::SceneObject* child = root.Child(i);
        if (!child || !child->ActiveInHierarchy())
            continue;
        if (PanelGuard* inner = Topmost(*child))
            return inner;
        if (auto* guard = child->GetComponent<PanelGuard>(); guard && guard->IsActiveAndEnabled())
            return guard;
    }
    return nullptr;
}

void PanelGuard::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(shield);
    map.Remap(backButton);
}

} // namespace game
