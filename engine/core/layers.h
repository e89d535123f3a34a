/** @file
 * Named physics layers (0..31). Layer 0 is "Default"; a game names the others at start-up.
 */
#pragma once

#include <string>
#include <string_view>

namespace engine
{

class Layers
{
public:
    static constexpr int COUNT = 32;

    /// Names layer `index`; an empty name frees it.
    static void Define(int index, std::string_view name);
    /// The index of a named layer, or -1.
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int index);
    /// Every layer name back to the defaults ("Default" only).
    static void Reset();
};

} // namespace engine
