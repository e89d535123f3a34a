/*
 * Builds, links, searches and copies the tree of scene objects. A parent owns its children through
 * unique_ptr, and the World owns the roots in one list per RootKind, so moving an object means
 * moving its owning pointer between lists. Parent pointers and search results are plain and own
 * nothing. After a change to links or to the active flag, World::UpdateActivity is called to bring
 * the affected subtree in line. Destruction and cloning are handed on to the World.
 */
#include "engine/core/scene_object.h"

#include "engine/core/debug_log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

#include <algorithm>
#include <functional>

namespace engine
{

SceneObject::SceneObject(std::string name, RootKind kind) : _name(std::move(name)), _rootKind(kind)
{
}

SceneObject::~SceneObject() = default;

SceneObject& SceneObject::Create(std::string name, SceneObject* parent)
{
    World& world = World::Current();
    std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name), RootKind::Scene));
    SceneObject& object = *owned;
    // The Transform is wired up by hand rather than through Attach, so OnAttached isn't called for
    // it here. It becomes component 0, and _transform is a plain pointer into that list.
    auto transform = std::make_unique<Transform>();
    transform->_object = &object;
    transform->_cloner = [](const Component& c) -> std::unique_ptr<Component>
    { return std::make_unique<Transform>(static_cast<const Transform&>(c)); };
    object._transform = transform.get();
    object._components.push_back(std::move(transform));
    if (parent)
    {
        object._parent = parent;
        // A child takes its parent's root kind and layer at creation; a later layer change on the
        // parent reaches it through SetLayerRecursively.
        object._rootKind = parent->_rootKind;
        parent->_children.push_back(std::move(owned));
        object._layer = parent->_layer;
    }
    else
    {
        world.Roots(RootKind::Scene).push_back(std::move(owned));
    }
    // Comes after linking, since whether the object is active in the hierarchy depends on its
    // parents.
    world.UpdateActivity(object);
    return object;
}

SceneObject& SceneObject::CreateTemplate(std::string name)
{
    SceneObject& object = Create(std::move(name));
    // Create makes a Scene root, so the object is moved to the template list and its activity
    // worked out again under the new kind.
    World::Current().Reattach(object, nullptr, RootKind::Template);
    World::Current().UpdateActivity(object);
    return object;
}

void SceneObject::SetLayerRecursively(int layer)
{
    _layer = layer;
    for (auto& child : _children)
        child->SetLayerRecursively(layer);
}

std::string SceneObject::Path() const
{
    std::string path;
    // Walks upwards and puts each name in front: C under B under A gives "/A/B/C", a form
    // FindByPath accepts as absolute.
    for (const SceneObject* o = this; o; o = o->_parent)
        path.insert(0, "/" + o->_name);
    return path;
}

void SceneObject::SetActive(bool active)
{
    // Compares the object's own flag, not its state in the hierarchy: an object under an inactive
    // parent can be switched on, and this is remembered.
    if (_activeSelf == active)
        return;
    _activeSelf = active;
    World::Current().UpdateActivity(*this);
}

bool SceneObject::IsTemplate() const
{
    // The kind is read from the root, since it is the root's place in the World's lists that
    // decides for the whole tree.
    const SceneObject* o = this;
    while (o->_parent)
        o = o->_parent;
    return o->_rootKind == RootKind::Template;
}

bool SceneObject::IsKeptAcrossLoads() const
{
    const SceneObject* o = this;
    while (o->_parent)
        o = o->_parent;
    return o->_rootKind == RootKind::Kept;
}

SceneObject& SceneObject::Root()
{
    SceneObject* o = this;
    while (o->_parent)
        o = o->_parent;
    return *o;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays)
{
    if (parent == _parent)
        return;
    // Without this check the object would end up owned by its own descendant, cutting the subtree
    // off from the roots and making upward walks endless.
    if (parent && (parent == this || parent->IsChildOf(*this)))
    {
        DebugLog::LogError("cannot make \"" + _name + "\" a child of its own subtree");
        return;
    }
    // World values must be read before the move; afterwards they would be computed through the new
    // parent.
    const Vec3 position = _transform->Position();
    const Quat rotation = _transform->Rotation();
    const Vec3 scale = _transform->LossyScale();

    SceneObject& root = Root();
    // Remembered so that an object detached to the top stays in the same kind of root list: a
    // child of a kept tree becomes a kept root.
    const RootKind kind = root._rootKind;
    World::Current().Reattach(*this, parent, kind);
    // Under a new parent, the kind of the tree it joins applies instead.
    if (parent)
        _rootKind = parent->Root()._rootKind;

    if (worldPositionStays)
    {
        _transform->SetPosition(position);
        _transform->SetRotation(rotation);
        const Vec3 parentScale = parent ? parent->GetTransform().LossyScale() : Vec3::One();
        // Local scale is world scale divided by the parent's: 6 under a parent of 2 gives 3. Where
        // the parent's scale is 0, no local value could restore it, and the world value is used as
        // it is.
        auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
        _transform->SetLocalScale(
            {div(scale.x, parentScale.x), div(scale.y, parentScale.y), div(scale.z, parentScale.z)});
    }
    // The new parent may be active where the old one was not, or the reverse.
    World::Current().UpdateActivity(*this);
}

SceneObject* SceneObject::Child(int index) const
{
    if (index < 0 || index >= ChildCount())
        return nullptr;
    return _children[static_cast<std::size_t>(index)].get();
}

int SceneObject::SiblingIndex() const
{
    // A root has no parent list, so its position is counted among the World's roots of its kind.
    const auto& list = _parent ? _parent->_children : World::Current().Roots(_rootKind);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

void SceneObject::SetSiblingIndex(int index)
{
    auto& list = _parent ? _parent->_children : World::Current().Roots(_rootKind);
    const int from = SiblingIndex();
    if (from < 0)
        return;
    // Out-of-range positions go to the nearest end. The index counts after removal: in A, B, C,
    // moving A to 2 gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    // The pointer is moved out first, because erasing the entry while it still owned the object
    // would delete it.
    auto owned = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, std::move(owned));
}

void SceneObject::SetAsLastSibling()
{
    const auto& list = _parent ? _parent->_children : World::Current().Roots(_rootKind);
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const
{
    for (const SceneObject* o = _parent; o; o = o->_parent)
        if (o == &ancestor)
            return true;
    return false;
}

// Follows the path one name at a time. An empty path gives this object, empty parts and "." are
// skipped, and ".." above a root gives nullptr. Inactive children are found too. Each step takes
// the first child of that name and doesn't go back: with two children "A", "A/B" is looked for
// under the first alone.
SceneObject* SceneObject::Find(std::string_view relativePath) const
{
    const SceneObject* current = this;
    while (!relativePath.empty() && current)
    {
        const auto slash = relativePath.find('/');
        const std::string_view part = relativePath.substr(0, slash);
        relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            current = current->_parent;
            continue;
        }
        const SceneObject* next = nullptr;
        for (const auto& child : current->_children)
            if (!child->_destroyPending && child->_name == part)
            {
                next = child.get();
                break;
            }
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

// Depth first, starting with this object. One awaiting destruction isn't returned, but its
// children are still searched.
SceneObject* SceneObject::FindDeep(std::string_view name)
{
    if (_name == name && !_destroyPending)
        return this;
    for (auto& child : _children)
        if (SceneObject* found = child->FindDeep(name))
            return found;
    return nullptr;
}

// Searches Scene roots, then Kept ones; templates are left out. A leading slash ties the first
// name to a root and also finds inactive objects. Without it, the first name may match at any
// depth, but both the start and the result must be active.
SceneObject* SceneObject::FindByPath(std::string_view path)
{
    World& world = World::Current();
    const bool absolute = !path.empty() && path.front() == '/';
    if (absolute)
        path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);

    for (auto kind : {RootKind::Scene, RootKind::Kept})
        for (auto& root : world.Roots(kind))
        {
            if (root->_destroyPending)
                continue;
            if (absolute)
            {
                // If the rest of the path fails under this root, the next root of the same name is
                // tried.
                if (root->_name == first)
                    if (SceneObject* found = root->Find(rest))
                        return found;
                continue;
            }
            // A relative path may start at any active object.
            SceneObject* found = nullptr;
            // A std::function, because the lambda has to call itself by name.
            std::function<void(SceneObject&)> visit = [&](SceneObject& o)
            {
                if (found || !o._activeInHierarchy)
                    return;
                if (o._name == first)
                    if (SceneObject* hit = o.Find(rest); hit && hit->_activeInHierarchy)
                    {
                        found = hit;
                        return;
                    }
                for (auto& child : o._children)
                    visit(*child);
            };
            visit(*root);
            if (found)
                return found;
        }
    return nullptr;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag)
{
    // Walks the whole active tree even though one result is enough; the first in FindAllWithTag's
    // order wins.
    auto all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> SceneObject::FindAllWithTag(std::string_view tag)
{
    std::vector<SceneObject*> out;
    std::function<void(SceneObject&)> visit = [&](SceneObject& o)
    {
        // An inactive object hides its whole subtree, which is therefore not walked.
        if (!o._activeInHierarchy)
            return;
        if (o._tag == tag)
            out.push_back(&o);
        for (auto& child : o._children)
            visit(*child);
    };
    World& world = World::Current();
    for (auto kind : {RootKind::Scene, RootKind::Kept})
        for (auto& root : world.Roots(kind))
            visit(*root);
    return out;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, Component::CloneFn cloner)
{
    Component& ref = *component;
    // Owner and cloner are set before OnAttached is told of the component. The reference stays
    // valid when the list grows, as the component itself lives on the heap.
    ref._object = this;
    ref._cloner = cloner;
    _components.push_back(std::move(component));
    World::Current().OnAttached(ref);
    return ref;
}

int SceneObject::SendMessage(std::string_view method, const std::string& argument)
{
    int called = 0;
    // Indexed rather than by iterator, because a handler may attach a component and make the
    // vector reallocate. One added this way is reached in the same loop.
    for (std::size_t i = 0; i < _components.size(); ++i)
    {
        Component& c = *_components[i];
        if (!c._destroyPending && c.CallMessage(method, argument))
            ++called;
    }
    return called;
}

// Free functions ----------------------------------------------------------------------------

void Destroy(SceneObject* object, float delay)
{
    if (!object || object->IsDestroyed())
        return;
    // A delayed destroy passes the id, not the pointer, as the object may be gone before the time
    // is up; the generation in the id tells the two cases apart.
    if (delay > 0.0f)
        World::Current().DestroyAfter(object->Id(), false, delay);
    else
        World::Current().ScheduleDestroy(*object);
}

void Destroy(Component* component, float delay)
{
    if (!component || !component->IsAlive())
        return;
    if (delay > 0.0f)
        World::Current().DestroyAfter(component->Id(), true, delay);
    else
        World::Current().ScheduleDestroy(*component);
}

void DestroyImmediate(SceneObject* object)
{
    if (object)
        World::Current().DestroyNow(*object);
}

void DestroyImmediate(Component* component)
{
    if (component)
        World::Current().DestroyNow(*component);
}

void KeepAcrossLoads(SceneObject& object)
{
    // Applied to the root, so keeping a child keeps the whole tree it belongs to.
    World::Current().Keep(object.Root());
}

// Clones the tree while the World is deferring, so that the copy is placed and its activity
// settled before EndDefer. The reference returned is not an owner.
SceneObject& Instantiate(const SceneObject& original, SceneObject* parent, bool worldPositionStays)
{
    World& world = World::Current();
    world.BeginDefer();
    SceneObject* copy = nullptr;
    try
    {
        copy = &world.CloneTree(original, parent);
        // Position and rotation are matched to the original in world space, but scale isn't, so a
        // scaled parent can still change the copy's size.
        if (worldPositionStays && parent)
        {
            const Transform& from = original.GetTransform();
            copy->GetTransform().SetPosition(from.Position());
            copy->GetTransform().SetRotation(from.Rotation());
        }
        world.UpdateActivity(*copy);
    }
    catch (...)
    {
        // Closes the deferral before passing the exception on; left open, it would outlast this
        // call.
        world.EndDefer();
        throw;
    }
    world.EndDefer();
    return *copy;
}

ObjectId ReferenceMap::Map(ObjectId id) const
{
    auto it = _pairs.find(id.Key());
    // An id without a pair comes back unchanged, so a reference to something outside the map keeps
    // its target.
    return it == _pairs.end() ? id : it->second;
}

} // namespace engine
