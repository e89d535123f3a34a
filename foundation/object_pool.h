/** @file
 * `ObjectPool<T>`: an intrusive free list of reusable objects, linked through the objects
 * themselves (`IPoolable<T>`), with a manager that makes, prepares and cleans them.
 *
 * Elements are shared: the pool keeps the idle ones alive; an acquired one belongs to whoever
 * holds it until it is released. Releasing an element that is already idle in the pool is
 * ignored (it would otherwise sit in the list twice and be handed out to two owners).
 */
#pragma once

#include "engine/core/debug_log.h"

#include <memory>
#include <string>

namespace foundation
{

template <class T>
class IPoolable
{
public:
    virtual ~IPoolable() = default;
    virtual void SetNextPoolable(std::shared_ptr<T> next) = 0;
    virtual const std::shared_ptr<T>& GetNextPoolable() const = 0;
};

template <class T>
class IPoolableManager
{
public:
    virtual ~IPoolableManager() = default;
    virtual std::shared_ptr<T> NewInstance() = 0;
    virtual void OnAcquired(T& element) = 0;
    virtual void OnReleased(T& element) = 0;
};

template <class T>
class ObjectPool
{
public:
    /// `limit`: most idle elements kept; 0 or less keeps every one.
    ObjectPool(std::string name, IPoolableManager<T>* manager, int limit)
        : mName(std::move(name)), mManager(manager), mLimit(limit)
    {
    }
    ~ObjectPool()
    {
        // Unlink iteratively: a long chain of shared links would recurse on destruction.
        while (mRoot)
            mRoot = Unlink(*mRoot);
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    std::shared_ptr<T> Acquire()
    {
        std::shared_ptr<T> element;
        if (mRoot)
        {
            element = mRoot;
            mRoot = Unlink(*element);
            --mPoolCount;
        }
        else
        {
            element = mManager->NewInstance();
            ++mNewCount;
        }
        element->SetNextPoolable(nullptr);
        mManager->OnAcquired(*element);
        ++mAcquireCount;
        return element;
    }

    void Release(const std::shared_ptr<T>& element)
    {
        if (!element || Contains(*element))
            return;
        mManager->OnReleased(*element);
        if (mLimit <= 0 || mPoolCount < mLimit)
        {
            element->SetNextPoolable(mRoot);
            mRoot = element;
            ++mPoolCount;
        }
        else
        {
            element->SetNextPoolable(nullptr);
        }
        ++mReleaseCount;
    }

    /// Whether `element` is idle in this pool.
    bool Contains(const T& element) const
    {
        for (const T* e = mRoot.get(); e; e = e->GetNextPoolable().get())
            if (e == &element)
                return true;
        return false;
    }

    void Log() const
    {
        engine::DebugLog::Log("ObjectPool[" + mName + "] | newCount=" + std::to_string(mNewCount) +
                              " poolCount=" + std::to_string(mPoolCount) +
                              " | acquireCount=" + std::to_string(mAcquireCount) +
                              " releaseCount=" + std::to_string(mReleaseCount));
    }

    const std::string& Name() const { return mName; }
    int PoolCount() const { return mPoolCount; }
    int NewCount() const { return mNewCount; }
    int AcquireCount() const { return mAcquireCount; }
    int ReleaseCount() const { return mReleaseCount; }

private:
    static std::shared_ptr<T> Unlink(T& element)
    {
        std::shared_ptr<T> next = element.GetNextPoolable();
        element.SetNextPoolable(nullptr);
        return next;
    }

    std::string mName;
    IPoolableManager<T>* mManager;
    int mLimit;
    std::shared_ptr<T> mRoot;
    int mPoolCount = 0;
    int mNewCount = 0;
    int mAcquireCount = 0;
    int mReleaseCount = 0;
};

} // namespace foundation
