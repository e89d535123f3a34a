/** @file
 * `Message`: a small record handed to a layer by name (what, two numbers, an object, a text),
 * taken from and given back to a pool of 50 idle messages ("MessagePool").
 *
 *     auto msg = Message::Obtain(WHAT_SHOW, 3, 0, {});
 *     ...
 *     msg->Recycle(); // a second Recycle does nothing
 */
#pragma once

#include "foundation/object_pool.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>

namespace foundation
{

class Message : public IPoolable<Message>, public std::enable_shared_from_this<Message>
{
public:
    static constexpr int POOL_LIMIT = 50;

    std::int32_t what = 0;
    std::int32_t arg1 = 0;
    std::int32_t arg2 = 0;
    std::any obj;
    std::string extra;

    /// A pooled message marked in use with the four fields set.
    static std::shared_ptr<Message> Obtain(std::int32_t what, std::int32_t arg1, std::int32_t arg2,
                                           std::any obj);
    static std::shared_ptr<Message> Obtain(std::int32_t what, std::any obj)
    {
        return Obtain(what, 0, 0, std::move(obj));
    }
    /// A message read from JSON text by field name ("what", "arg1", "arg2", "extra"); it is not
    /// pooled. Text that is not a JSON object gives an empty message (logged).
    static std::shared_ptr<Message> Obtain(const std::string& msgString);

    /// Gives a message in use back to the pool (which clears `obj` and `extra`); nothing for a
    /// message that is not in use.
    void Recycle();

    /// The pool link; while a pooled message is in use it is the message itself.
    const Message* next() const { return mInUse ? this : mNext.get(); }
    bool InUse() const { return mInUse; }

    void SetNextPoolable(std::shared_ptr<Message> nextMessage) override { mNext = std::move(nextMessage); }
    const std::shared_ptr<Message>& GetNextPoolable() const override { return mNext; }

    static ObjectPool<Message>& sPool();

private:
    friend class MessagePoolManager;

    std::shared_ptr<Message> mNext;
    bool mInUse = false;
};

} // namespace foundation
