/*
 * Picks an index with a chance proportional to its weight.
 */
#include "foundation/tool_unit.h"

#include <algorithm>

namespace foundation
{

int ToolUnit::GetRandomIndex(std::span<const int> list)
{
    int sum = 0;
    for (int weight : list)
        sum += weight;
    const int r = MathUtil::RandomRange(0, std::max(sum, 0));
    int total = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        total += list[i];
        // With weights {1, 3}, draw 0 picks index 0 and draws 1 to 3 pick index 1.
        if (total > r)
            return static_cast<int>(i);
    }
    return 0;
}

} // namespace foundation
