/*
 * Gives each object a table slot when it is constructed and takes the slot back on release,
 * reusing the most recently freed slot first.
 */
#include "engine/core/object.h"

#include <cassert>

namespace engine
{

Object::Object() : _id(ObjectRegistry::Register(this))
{
}

Object::~Object()
{
    ReleaseId();
}

void Object::ReleaseId()
{
    if (_released)
        return;
    _released = true;
    ObjectRegistry::Release(_id);
}

ObjectId ObjectRegistry::Register(Object* object)
{
    auto& slots = s_slots;
    auto& free = s_freeSlots;
    std::uint32_t index;
    if (!free.empty())
    {
        index = free.back();
        free.pop_back();
    }
    else
    {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ObjectRegistry::Release(ObjectId id)
{
    auto& slots = s_slots;
    assert(id.index > 0 && id.index < slots.size());
    detail::ObjectSlot& slot = slots[id.index];
    if (slot.generation != id.generation)
        return;
    slot.object = nullptr;
    // Ids handed out earlier stop matching, even after the slot is reused: {5, 1} fails once slot
    // 5 is at generation 2.
    ++slot.generation;
    s_freeSlots.push_back(id.index);
}

std::size_t ObjectRegistry::LiveCount()
{
    // Slot 0 is in the size but holds no object: 10 slots with 3 free mean 6 live.
    return s_slots.size() - 1 - s_freeSlots.size();
}

} // namespace engine
