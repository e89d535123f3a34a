/*
 * Builds the name of a pooled clone by replacing the first "{0...}" placeholder with a number,
 * which ComponentPool::Acquire takes from its growing counter.
 */
#include "foundation/component_pool.h"

#include <charconv>

namespace foundation
{

std::string FormatPoolName(const std::string& nameFormat, int id)
{
    const auto open = nameFormat.find("{0");
    const auto close = open == std::string::npos ? std::string::npos : nameFormat.find('}', open);
    // Without a complete placeholder the number is appended, so clones still get distinct names.
    if (close == std::string::npos)
        return nameFormat + std::to_string(id);
    const std::string format = nameFormat.substr(open + 2, close - open - 2);
    std::string number = std::to_string(id < 0 ? -id : id);
    if (format.size() > 2 && format[0] == ':' && (format[1] == 'D' || format[1] == 'd'))
    {
        // The width stays 0 when no digits can be read, which means no padding; ":D2" turns 7 into
        // "07" and leaves 100 as it is.
        int width = 0;
        std::from_chars(format.data() + 2, format.data() + format.size(), width);
        if (static_cast<int>(number.size()) < width)
            number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
    }
    if (id < 0)
        number.insert(0, 1, '-');
    return nameFormat.substr(0, open) + number + nameFormat.substr(close + 1);
}

} // namespace foundation
