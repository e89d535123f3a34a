/** @file
 * `Handle<T>`: a weak, generation-checked reference to a scene object or a component.
 * Everything that outlives a frame holds one of these, never a raw pointer.
 */
#pragma once

#include "engine/core/object.h"

#include <cassert>
#include <type_traits>

namespace engine
{

template <class T>
class Handle
{
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : _id(object ? object->Id() : ObjectId{}) {}
    Handle(T& object) : _id(object.Id()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : _id(other.Id()) {}

    /// The object, or nullptr once it is destroyed.
    T* Get() const { return static_cast<T*>(ObjectRegistry::Resolve(_id)); }
    T* operator->() const
    {
        T* object = Get();
        assert(object && "handle to a destroyed object");
        return object;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }

    ObjectId Id() const { return _id; }
    void Reset() { _id = {}; }

    bool operator==(const Handle& o) const { return _id == o._id; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    /// A handle naming the object with `id` (no check of its dynamic type).
    static Handle FromId(ObjectId id)
    {
        Handle h;
        h._id = id;
        return h;
    }

private:
    ObjectId _id;
};

/// Casts a handle's object with a dynamic check; an empty handle when it is not a U.
template <class U, class T>
Handle<U> HandleCast(const Handle<T>& h)
{
    return Handle<U>(dynamic_cast<U*>(h.Get()));
}

} // namespace engine
