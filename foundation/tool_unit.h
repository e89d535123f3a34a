/** @file
 * Weighted and uniform random picks over lists (drawing from `RandomGenerator::Shared()`).
 */
#pragma once

#include "foundation/math_util.h"

#include <span>
#include <stdexcept>
#include <vector>

namespace foundation
{

class ToolUnit
{
public:
    /// As `MathUtil::RandomIndex`.
    static int RandomIndex(std::span<const int> probabilities, int lengthLimit = 0)
    {
        return MathUtil::RandomIndex(probabilities, lengthLimit);
    }
    /// The first index whose running total of weights exceeds a draw from [0, sum); 0 if none.
    static int GetRandomIndex(std::span<const int> list);

    /// A uniformly chosen element; throws std::out_of_range for an empty list.
    template <class T>
    static const T& GetRandomInList(const std::vector<T>& list)
    {
        if (list.empty())
            throw std::out_of_range("GetRandomInList of an empty list");
        return list[static_cast<std::size_t>(MathUtil::RandomRange(0, static_cast<int>(list.size())))];
    }
};

} // namespace foundation
