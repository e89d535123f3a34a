/** @file
 * `SceneObject`: a named node of the scene tree with a transform, components, a tag, a
 * physics layer, an active flag and ordered children.
 *
 * Objects are created in the loaded scene (or under a parent), in a template (outside every
 * scene, never updated), or kept across scene loads. `Destroy` makes every handle to the
 * object and its subtree answer "gone" at once and runs the destroy steps at the end of the
 * frame; `DestroyImmediate` runs them now.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine
{

class Transform;

class SceneObject : public Object
{
public:
    enum class RootKind
    {
        Scene,    ///< belongs to the loaded scene; destroyed by the next scene load
        Kept,     ///< kept across scene loads
        Template, ///< outside every scene: a source for Instantiate
    };

    /// A new active object with a plain transform, under `parent` or at the root of the loaded scene.
    static SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    /// A new root of a template (outside every scene).
    static SceneObject& CreateTemplate(std::string name);
    ~SceneObject() override;

    // Identity
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    /// Physics layer index (see `Layers`).
    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    /// Sets the layer of this object and its whole subtree.
    void SetLayerRecursively(int layer);
    /// "/Main/Canvas/Panel".
    std::string Path() const;

    // Activity
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool IsTemplate() const;
    bool IsKeptAcrossLoads() const;
    /// False from the moment it is destroyed (its memory lasts to the end of the frame).
    bool IsDestroyed() const { return _destroyPending; }

    // Hierarchy
    SceneObject* Parent() const { return _parent; }
    /// Moves the object under `parent` (nullptr: a root of the scene or template it is in).
    /// With `worldPositionStays` the world position, rotation and scale are kept.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(_children.size()); }
    SceneObject* Child(int index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const SceneObject& ancestor) const;
    SceneObject& Root();

    /// A descendant by relative path ("Canvas/Panel"), inactive ones included; nullptr if none.
    SceneObject* Find(std::string_view relativePath) const;
    /// The first object named `name` in this subtree, depth-first, this object included.
    SceneObject* FindDeep(std::string_view name);
    /// "/Main/Canvas": a path from a root of the loaded or kept objects. Without the leading
    /// slash, the first active object anywhere whose path ends with the given one.
    static SceneObject* FindByPath(std::string_view path);
    static SceneObject* FindWithTag(std::string_view tag);
    static std::vector<SceneObject*> FindAllWithTag(std::string_view tag);

    // Components
    Transform& GetTransform() const { return *_transform; }
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    /// Replaces the plain transform by another kind (a UI rect transform); before any child.
    template <class T, class... Args>
    T& ReplaceTransform(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    int ComponentCount() const { return static_cast<int>(_components.size()); }
    Component& ComponentAt(int index) const { return *_components[static_cast<std::size_t>(index)]; }

    /// Calls the message handler `method` of every component that registered one.
    /// Returns the number of handlers called.
    int SendMessage(std::string_view method, const std::string& argument = {});

private:
    friend class World;
    friend class Component;

    SceneObject(std::string name, RootKind kind);
    Component& Attach(std::unique_ptr<Component> component, Component::CloneFn cloner);
    void RefreshActive(bool parentActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyPending = false;
    RootKind _rootKind;
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Transform* _transform = nullptr;
};

// Destruction and cloning -------------------------------------------------------------------

/// Destroys at the end of the frame (handles answer "gone" at once), or after `delay` game seconds.
void Destroy(SceneObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
/// Runs the destroy steps now; memory is freed at the end of the frame.
void DestroyImmediate(SceneObject* object);
void DestroyImmediate(Component* component);
/// Keeps a root object (or the root of the given one) across scene loads.
void KeepAcrossLoads(SceneObject& object);

/// Deep-copies `original` with its components under `parent` (nullptr: a root of the loaded
/// scene). Handles inside the copy that named objects of the original tree name their copies;
/// the copy is named original + "(Clone)" and keeps the original's active flag.
SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr,
                         bool worldPositionStays = false);
/// The same, answering the copy's counterpart of `component`.
template <class T>
T& Instantiate(const T& component, SceneObject* parent = nullptr) requires std::is_base_of_v<Component, T>;

/// Maps ids of an original tree to its copy, for `Component::RemapReferences`.
class ReferenceMap
{
public:
    void Add(ObjectId from, ObjectId to) { _pairs[from.Key()] = to; }
    ObjectId Map(ObjectId id) const;

    template <class T>
    void Remap(Handle<T>& handle) const
    {
        handle = Handle<T>::FromId(Map(handle.Id()));
    }

private:
    std::unordered_map<std::uint64_t, ObjectId> _pairs;
};

// Template definitions -----------------------------------------------------------------------

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args)
{
    static_assert(std::is_base_of_v<Component, T>);
    Component::CloneFn cloner = nullptr;
    if constexpr (std::is_copy_constructible_v<T>)
        cloner = [](const Component& c) -> std::unique_ptr<Component>
        { return std::make_unique<T>(static_cast<const T&>(c)); };
    return static_cast<T&>(Attach(std::make_unique<T>(std::forward<Args>(args)...), cloner));
}

template <class T, class... Args>
T& SceneObject::ReplaceTransform(Args&&... args)
{
    static_assert(std::is_base_of_v<Transform, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Component& base = ref;
    base._object = this;
    if constexpr (std::is_copy_constructible_v<T>)
        base._cloner = [](const Component& c) -> std::unique_ptr<Component>
        { return std::make_unique<T>(static_cast<const T&>(c)); };
    _components.front() = std::move(component);
    _transform = &ref;
    return ref;
}

template <class T>
T* SceneObject::GetComponent() const
{
    for (const auto& c : _components)
        if (!c->_destroyPending)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const
{
    std::vector<T*> out;
    for (const auto& c : _components)
        if (!c->_destroyPending)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
    return out;
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const
{
    if (!includeInactive && !_activeInHierarchy && !IsTemplate())
        return;
    for (const auto& c : _components)
        if (!c->_destroyPending)
            if (auto* t = dynamic_cast<T*>(c.get()))
            {
                out.push_back(t);
                if (firstOnly)
                    return;
            }
    for (const auto& child : _children)
    {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty())
            return;
    }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const
{
    for (const SceneObject* o = this; o; o = o->_parent)
        if (T* t = o->GetComponent<T>())
            return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const
{
    return _object->GetComponent<T>();
}

template <class T, class... Args>
T& Component::AddComponent(Args&&... args)
{
    return _object->AddComponent<T>(std::forward<Args>(args)...);
}

template <class T>
T& Instantiate(const T& component, SceneObject* parent) requires std::is_base_of_v<Component, T>
{
    const SceneObject& original = component.GetObject();
    int index = 0;
    while (&original.ComponentAt(index) != &component)
        ++index;
    SceneObject& copy = Instantiate(original, parent);
    return static_cast<T&>(copy.ComponentAt(index));
}

} // namespace engine
