/*
 * One list of layer names, shared by the whole process and ordered back to front, turns a name
 * into its index, which is the drawing order.
 */
#include "engine/render/sorting_layers.h"

#include <algorithm>

namespace engine
{
namespace
{
std::vector<std::string>& List()
{
    static std::vector<std::string> names{SortingLayers::DEFAULT};
    return names;
}
} // namespace

void SortingLayers::Define(std::vector<std::string> backToFront)
{
    if (std::find(backToFront.begin(), backToFront.end(), DEFAULT) == backToFront.end())
        backToFront.insert(backToFront.begin(), DEFAULT);
    List() = std::move(backToFront);
}

// The reference is to the live list, so a later `Define` or `Reset` changes what it shows.
const std::vector<std::string>& SortingLayers::Names()
{
    return List();
}

int SortingLayers::OrderOf(std::string_view name)
{
    const auto& names = List();
    // Found in the same pass: with {"Back", "Default", "UI"}, "UI" gives 2 and an unknown "Fog"
    // gives 1.
    int defaultOrder = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (names[i] == name)
            return static_cast<int>(i);
        if (names[i] == DEFAULT)
            defaultOrder = static_cast<int>(i);
    }
    return defaultOrder;
}

void SortingLayers::Reset()
{
    List() = {DEFAULT};
}

} // namespace engine
