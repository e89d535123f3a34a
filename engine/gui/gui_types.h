/** @file
 * Small shared types of the UI toolkit: text anchors (also used as child alignment), padding,
 * and the event list that buttons and scroll views raise.
 */
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine
{

/// Where content sits in its rectangle: rows from the top, columns from the left.
enum class TextAnchor
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

/// Fraction of the free space before the content along x (0 left, 0.5 centre, 1 right).
constexpr float HorizontalFraction(TextAnchor a)
{
    return static_cast<int>(a) % 3 * 0.5f;
}
/// Fraction of the free space above the content along y (0 upper, 0.5 middle, 1 lower).
constexpr float VerticalFraction(TextAnchor a)
{
    return static_cast<int>(a) / 3 * 0.5f;
}

/// Padding inside a rectangle, in local units.
struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    constexpr int Horizontal() const { return left + right; }
    constexpr int Vertical() const { return top + bottom; }
    constexpr bool operator==(const RectOffset&) const = default;
};

/// An ordered list of listeners. `Invoke` calls them in the order they were added; listeners
/// added or removed during a call take effect from the next one. A copy (a cloned component)
/// starts with no listeners: listeners are code wired at run time and may capture the
/// original's objects.
template <class... Args>
class UIEvent
{
public:
    using Listener = std::function<void(Args...)>;

    UIEvent() = default;
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    /// Returns an id for `RemoveListener`.
    int AddListener(Listener fn)
    {
        _listeners.emplace_back(++_lastId, std::move(fn));
        return _lastId;
    }
    void RemoveListener(int id)
    {
        std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { _listeners.clear(); }
    int ListenerCount() const { return static_cast<int>(_listeners.size()); }

    void Invoke(Args... args) const
    {
        const auto copy = _listeners;
        for (const auto& entry : copy)
            entry.second(args...);
    }

private:
    std::vector<std::pair<int, Listener>> _listeners;
    int _lastId = 0;
};

} // namespace engine
