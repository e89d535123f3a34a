/** @file
 * Binary searches over sorted random-access collections, with C-style comparers that answer
 * below 0, 0 or above 0 for (element, value), and a listing of elements for diagnostics.
 */
#pragma once

#include <cstddef>
#include <sstream>
#include <string>

namespace foundation
{

class ArrayUtil
{
public:
    /// The comparer used when none is given: `<` both ways.
    struct DefaultComparer
    {
        template <class A, class B>
        int operator()(const A& a, const B& b) const
        {
            return a < b ? -1 : (b < a ? 1 : 0);
        }
    };

    /// The first index in [start, end) whose element is not less than `value`; `end` when all are.
    template <class List, class Value, class Comparer>
    static int LowerBound(const List& list, const Value& value, Comparer comparer, int start, int end)
    {
        return Bound(list, value, comparer, start, end, [](int c) { return c >= 0; });
    }
    template <class List, class Value, class Comparer>
    static int LowerBound(const List& list, const Value& value, Comparer comparer)
    {
        return LowerBound(list, value, comparer, 0, static_cast<int>(std::size(list)));
    }
    template <class List, class Value>
    static int LowerBound(const List& list, const Value& value)
    {
        return LowerBound(list, value, DefaultComparer{});
    }

    /// The first index in [start, end) whose element is greater than `value`; `end` when none is.
    template <class List, class Value, class Comparer>
    static int UpperBound(const List& list, const Value& value, Comparer comparer, int start, int end)
    {
        return Bound(list, value, comparer, start, end, [](int c) { return c > 0; });
    }
    template <class List, class Value, class Comparer>
    static int UpperBound(const List& list, const Value& value, Comparer comparer)
    {
        return UpperBound(list, value, comparer, 0, static_cast<int>(std::size(list)));
    }
    template <class List, class Value>
    static int UpperBound(const List& list, const Value& value)
    {
        return UpperBound(list, value, DefaultComparer{});
    }

    /// "i=0 first\ni=1 second\n..." (one line per element).
    template <class List>
    static std::string ToString(const List& list)
    {
        std::ostringstream out;
        int index = 0;
        for (const auto& element : list)
            out << "i=" << index++ << " " << element << "\n";
        return out.str();
    }

private:
    template <class List, class Value, class Comparer, class Past>
    static int Bound(const List& list, const Value& value, Comparer& comparer, int start, int end, Past past)
    {
        int low = start;
        int high = end;
        while (low < high)
        {
            const int mid = low + (high - low) / 2;
            if (past(comparer(list[static_cast<std::size_t>(mid)], value)))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }
};

} // namespace foundation
