#include "engine/core/object.h"

#include <cassert>

namespace engine
{

Object::Object() : _id(ObjectRegistry::Register(this)) {}

Object::~Object() { ReleaseId(); }

void Object::ReleaseId()
{
    if (_released)
        return;
    _released = true;
    ObjectRegistry::Release(_id);
}

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots()
{
    static std::vector<Slot> slots(1); // slot 0 stays empty
    return slots;
}

std::vector<std::uint32_t>& ObjectRegistry::FreeSlots()
{
    static std::vector<std::uint32_t> free;
    return free;
}

ObjectId ObjectRegistry::Register(Object* object)
{
    auto& slots = Slots();
    auto& free = FreeSlots();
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
    auto& slots = Slots();
    assert(id.index > 0 && id.index < slots.size());
    Slot& slot = slots[id.index];
    if (slot.generation != id.generation)
        return;
    slot.object = nullptr;
    ++slot.generation;
    FreeSlots().push_back(id.index);
}

Object* ObjectRegistry::Resolve(ObjectId id)
{
    const auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size())
        return nullptr;
    const Slot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

std::size_t ObjectRegistry::LiveCount() { return Slots().size() - 1 - FreeSlots().size(); }

} // namespace engine
