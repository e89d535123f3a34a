/** @file
 * The base of everything a handle can name (scene objects and components), and the slot
 * table that gives each a generation-checked id.
 *
 * A destroyed object's slot is released at once, so every handle to it answers "gone" from
 * that moment; its memory lives on until the end of the frame, so code already holding a
 * reference on the stack finishes safely.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace engine
{

struct ObjectId
{
    std::uint32_t index = 0;      ///< slot; 0 is never used
    std::uint32_t generation = 0; ///< bumped each time the slot is released

    constexpr bool operator==(const ObjectId&) const = default;
    constexpr bool IsNone() const { return index == 0; }
    /// One number for maps and owner keys.
    constexpr std::uint64_t Key() const { return (static_cast<std::uint64_t>(generation) << 32) | index; }
};

class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return _id; }
    /// False from the moment the object is destroyed.
    bool IsAlive() const { return !_released; }

protected:
    /// Releases the slot: handles answer "gone" from now on. Idempotent.
    void ReleaseId();

private:
    ObjectId _id;
    bool _released = false;
};

namespace detail
{
struct ObjectSlot
{
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
} // namespace detail

/// The slot table behind handles. Single-threaded: objects live on the main thread.
class ObjectRegistry
{
public:
    static ObjectId Register(Object* object);
    static void Release(ObjectId id);
    /// The live object of `id`, or nullptr (inline: every handle access comes through here).
    static Object* Resolve(ObjectId id)
    {
        if (id.index == 0 || id.index >= s_slots.size())
            return nullptr;
        const detail::ObjectSlot& slot = s_slots[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    /// Number of live objects.
    static std::size_t LiveCount();

private:
    static inline std::vector<detail::ObjectSlot> s_slots =
        std::vector<detail::ObjectSlot>(1); // 0 stays empty
    static inline std::vector<std::uint32_t> s_freeSlots;
};

} // namespace engine
