/** @file
 * Named sorting layers, drawn in the order they are defined ("Default" unless a game says
 * otherwise). A renderer names its layer; within a layer, the order in layer decides.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine
{

class SortingLayers
{
public:
    static constexpr const char* DEFAULT = "Default";

    /// Replaces the list (back to front). "Default" is added at the front when missing.
    static void Define(std::vector<std::string> backToFront);
    static const std::vector<std::string>& Names();
    /// Position of the named layer in the drawing order; unknown names draw with "Default".
    static int OrderOf(std::string_view name);
    /// Back to "Default" only.
    static void Reset();
};

} // namespace engine
