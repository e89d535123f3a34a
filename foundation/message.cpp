/*
 * Hands out messages from one process-wide pool and takes them back, with the in-use flag deciding
 * whether a recycle has any effect. Messages read from JSON bypass the pool and are not marked in
 * use, so recycling one does nothing.
 */
#include "foundation/message.h"

#include "engine/core/received_json.h"
#include "foundation/log.h"

#include <nlohmann/json.hpp>

namespace foundation
{

class MessagePoolManager : public IPoolableManager<Message>
{
public:
    std::shared_ptr<Message> NewInstance() override { return std::make_shared<Message>(); }
    void OnAcquired(Message& /*element*/) override {}
    // Dropping `obj` keeps an idle message from holding on to its payload. `extra` must be cleared
    // here because the pooled `Obtain` does not set it, while the numbers are overwritten there.
    void OnReleased(Message& element) override
    {
        element.obj.reset();
        element.extra.clear();
        element.mInUse = false;
    }
};

ObjectPool<Message>& Message::sPool()
{
    // Declared before the pool, which keeps a raw pointer to it, so that it is destroyed after the
    // pool.
    static MessagePoolManager manager;
    static ObjectPool<Message> pool("MessagePool", &manager, POOL_LIMIT);
    return pool;
}

std::shared_ptr<Message> Message::Obtain(std::int32_t what, std::int32_t arg1, std::int32_t arg2,
                                         std::any obj)
{
    auto msg = sPool().Acquire();
    msg->what = what;
    msg->arg1 = arg1;
    msg->arg2 = arg2;
    msg->obj = std::move(obj);
    msg->mInUse = true;
    return msg;
}

std::shared_ptr<Message> Message::Obtain(const std::string& msgString)
{
    auto msg = std::make_shared<Message>();
    const auto json = engine::ParseReceivedJson<nlohmann::json>(msgString);
    if (!json.is_object())
    {
        Log::E("Message.Obtain: not a JSON object: ", msgString);
        return msg;
    }
    // A field that is missing or not an integer, such as 3.5 or "3", reads as 0.
    auto readInt = [&json](const char* name) -> std::int32_t
    {
        auto it = json.find(name);
        return it != json.end() && it->is_number_integer() ? it->get<std::int32_t>() : 0;
    };
    msg->what = readInt("what");
    msg->arg1 = readInt("arg1");
    msg->arg2 = readInt("arg2");
    if (auto it = json.find("extra"); it != json.end() && it->is_string())
        msg->extra = it->get<std::string>();
    return msg;
}

void Message::Recycle()
{
    if (mInUse)
        sPool().Release(shared_from_this());
}

} // namespace foundation
