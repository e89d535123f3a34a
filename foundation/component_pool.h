/** @file
 * `ComponentPool<T>`: reuses clones of a template object. `Acquire` hands out an idle clone
 * (or makes one under the container, named by number: 00, 01, ..., 99, 100), `Recycle`
 * deactivates a clone and keeps it for the next `Acquire`. Idle entries whose object has been
 * destroyed meanwhile are skipped.
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace foundation
{

/// Formats `id` with a name format of the form "text{0}text" or "text{0:Dn}text" (at least n
/// decimal digits, leading zeros).
std::string FormatPoolName(const std::string& nameFormat, int id);

template <class T>
class ComponentPool
{
public:
    static constexpr const char* DEFAULT_NAME_FORMAT = "{0:D2}";

    explicit ComponentPool(const engine::SceneObject* prefab, std::string nameFormat = DEFAULT_NAME_FORMAT)
        : mNameFormat(nameFormat.empty() ? DEFAULT_NAME_FORMAT : std::move(nameFormat)),
          mPrefab(engine::Handle<engine::SceneObject>::FromId(prefab ? prefab->Id() : engine::ObjectId{}))
    {
        if (!prefab)
            throw std::invalid_argument("prefab is null.");
    }

    T* Acquire(engine::SceneObject* container)
    {
        T* comp = nullptr;
        while (!mPool.empty() && !comp)
        {
            comp = mPool.back().Get();
            mPool.pop_back();
            if (comp && comp->GetObject().IsDestroyed())
                comp = nullptr;
        }
        if (!comp)
        {
            const engine::SceneObject* prefab = mPrefab.Get();
            if (!prefab)
                throw std::logic_error("prefab is null.");
            engine::SceneObject& copy = engine::Instantiate(*prefab, container);
            copy.SetName(FormatPoolName(mNameFormat, mId++));
            comp = copy.GetComponent<T>();
            if (!comp)
                throw std::logic_error("prefab has no component of the pool's type.");
        }
        comp->GetObject().SetActive(true);
        return comp;
    }

    /// False for a component already idle: with `checkStrictly`, one in the pool; otherwise
    /// one whose object is inactive.
    bool Recycle(T* comp, bool checkStrictly)
    {
        if (!comp)
            return false;
        if (checkStrictly)
        {
            if (std::any_of(mPool.begin(), mPool.end(),
                            [comp](const engine::Handle<T>& h) { return h.Get() == comp; }))
                return false;
        }
        else if (!comp->GetObject().ActiveSelf())
        {
            return false;
        }
        mPool.push_back(engine::Handle<T>(comp));
        comp->GetObject().SetActive(false);
        return true;
    }

    /// Destroys the objects of all idle components at once.
    void ClearPool()
    {
        for (auto& h : mPool)
            if (T* comp = h.Get())
                engine::DestroyImmediate(&comp->GetObject());
        mPool.clear();
    }

    int IdleCount() const { return static_cast<int>(mPool.size()); }

private:
    int mId = 0;
    std::string mNameFormat;
    std::vector<engine::Handle<T>> mPool;
    engine::Handle<engine::SceneObject> mPrefab;
};

} // namespace foundation
