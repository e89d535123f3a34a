/*
 * Maps layer indices to names and back through one shared table, created on first use with index 0
 * named "Default".
 */
#include "engine/core/layers.h"

#include <array>

namespace engine
{
namespace
{
std::array<std::string, Layers::COUNT>& Names()
{
    static std::array<std::string, Layers::COUNT> names = []
    {
        std::array<std::string, Layers::COUNT> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
} // namespace

void Layers::Define(int index, std::string_view name)
{
    if (index >= 0 && index < COUNT)
        Names()[static_cast<std::size_t>(index)] = std::string(name);
}

int Layers::NameToLayer(std::string_view name)
{
    // Undefined layers hold empty names, so an empty search would otherwise match the first of
    // them.
    if (name.empty())
        return -1;
    const auto& names = Names();
    // When two layers share a name, the lowest index wins.
    for (int i = 0; i < COUNT; ++i)
        if (names[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

std::string Layers::LayerToName(int index)
{
    if (index < 0 || index >= COUNT)
        return {};
    return Names()[static_cast<std::size_t>(index)];
}

void Layers::Reset()
{
    Names() = {};
    Names()[0] = "Default";
}

} // namespace engine
