/*
 * Collects the layout roots that need work and rebuilds them in rounds. Size changes arrive in
 * OnRectTransformChanged, which marks the topmost root above them in a shared list; RebuildDirty
 * empties that list and runs ForceRebuildLayoutImmediate on each live, active root. That pass
 * alternates Calculate, which gathers sizes bottom-up, with Control, which applies them top-down.
 * A shared depth counter is raised meanwhile, so size changes reported during the pass are
 * ignored.
 */
#include "engine/gui/layout_rebuilder.h"

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/gui/layout_interfaces.h"
#include "engine/gui/rect_transform.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace engine
{
namespace
{
// Handles, not pointers: a marked object may be destroyed before the pass runs.
std::vector<Handle<RectTransform>>& Dirty()
{
    static std::vector<Handle<RectTransform>> s_dirty;
    return s_dirty;
}
// A counter, not a flag, so a rebuild forced from inside another one does not end the outer one's
// IsRebuilding state.
int s_rebuildDepth = 0;

template <class T>
bool HasActive(const SceneObject& object)
{
    for (Component* c : object.GetComponents<Component>())
        if (dynamic_cast<T*>(c) && c->IsActiveAndEnabled())
            return true;
    return false;
}

template <class T>
std::vector<T*> ActiveOf(const SceneObject& object)
{
    std::vector<T*> out;
    for (Component* c : object.GetComponents<Component>())
        if (auto* t = dynamic_cast<T*>(c); t && c->IsActiveAndEnabled())
            out.push_back(t);
    return out;
}

// An object's own step runs after those of its children, so a group can add up child sizes that
// are already current.
void Calculate(RectTransform& rect, const std::function<void(ILayoutElement&)>& step)
{
    const SceneObject& object = rect.GetObject();
    const auto elements = ActiveOf<ILayoutElement>(object);
    // Without layout components here, the subtree is left alone: deeper controllers are roots
    // of their own.
    if (elements.empty() && !HasActive<ILayoutGroup>(object))
        return;
    for (int i = 0; i < object.ChildCount(); ++i)
        if (RectTransform* child = GetRectTransform(*object.Child(i)))
            Calculate(*child, step);
    for (ILayoutElement* e : elements)
        step(*e);
}

// Descent stops at the first object without an active controller. Self-controllers go first
// because they may resize this object; the others then place children inside the new size.
void Control(RectTransform& rect, const std::function<void(ILayoutController&)>& step)
{
    const SceneObject& object = rect.GetObject();
    const auto controllers = ActiveOf<ILayoutController>(object);
    if (controllers.empty())
        return;
    for (ILayoutController* c : controllers)
        if (dynamic_cast<ILayoutSelfController*>(c))
            step(*c);
    for (ILayoutController* c : controllers)
        if (!dynamic_cast<ILayoutSelfController*>(c))
            step(*c);
    for (int i = 0; i < object.ChildCount(); ++i)
        if (RectTransform* child = GetRectTransform(*object.Child(i)))
            Control(*child, step);
}
} // namespace

bool LayoutRebuilder::IsRebuilding()
{
    return s_rebuildDepth > 0;
}

// Climbs while the parent has an active group. For a text in an inner group, itself in an outer
// group under a plain panel, the root is the outer group.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect)
{
    RectTransform* root = &rect;
    while (RectTransform* parent = root->ParentRect())
    {
        if (!HasActive<ILayoutGroup>(parent->GetObject()))
            break;
        root = parent;
    }
    // No group above and no controller here means there is no layout to apply.
    if (root == &rect && !HasActive<ILayoutController>(rect.GetObject()))
        return;
    for (const auto& h : Dirty())
        if (h.Get() == root)
            return;
    Dirty().emplace_back(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect)
{
    ++s_rebuildDepth;
    rect.Refresh();
    Calculate(rect, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    Control(rect, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    // Widths are already applied here, so heights that depend on them, such as wrapped text, can
    // be measured.
    Calculate(rect, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    Control(rect, [](ILayoutController& c) { c.SetLayoutVertical(); });
    --s_rebuildDepth;
}

void LayoutRebuilder::RebuildDirty()
{
    if (IsRebuilding())
        return;
    // A rebuild may mark more roots (a text that changed inside a handler): a few rounds.
    for (int round = 0; round < 4 && !Dirty().empty(); ++round)
    {
        std::vector<Handle<RectTransform>> pending;
        // Marks made during this round land in the emptied list and wait for the next round, or
        // for the next call after the fourth.
        pending.swap(Dirty());
        // Outer roots first, so an inner root sees its final size.
        auto depth = [](const RectTransform& r)
        {
            int d = 0;
            for (const SceneObject* o = r.GetObject().Parent(); o; o = o->Parent())
                ++d;
            return d;
        };
        std::vector<RectTransform*> roots;
        // Destroyed and inactive roots drop out here, and their marks are not kept.
        for (const auto& h : pending)
            if (RectTransform* r = h.Get(); r && r->GetObject().ActiveInHierarchy())
                roots.push_back(r);
        std::stable_sort(roots.begin(), roots.end(),
                         [&](const RectTransform* a, const RectTransform* b)
                         { return depth(*a) < depth(*b); });
        for (RectTransform* r : roots)
            ForceRebuildLayoutImmediate(*r);
    }
}

bool LayoutRebuilder::HasDirty()
{
    for (const auto& h : Dirty())
        if (h.Get())
            return true;
    return false;
}

void LayoutRebuilder::OnRectTransformChanged(RectTransform& rect, bool sizeChanged)
{
    // A pure move changes no size that a layout reads, so it marks nothing.
    if (!sizeChanged || IsRebuilding() || !rect.GetObject().ActiveInHierarchy())
        return;
    MarkLayoutForRebuild(rect);
}

void LayoutRebuilder::Clear()
{
    Dirty().clear();
}

} // namespace engine
