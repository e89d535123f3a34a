/** @file
 * `NetErrorPanel`: tells the player that something needs a connection (a grant made offline,
 * an ad that is not there). For now the message goes out as the host's toast ("Network
 * unavailable, please try again later"); the panel with its own art replaces this body.
 * A hook lets a scene put up its own panel instead.
 */
#pragma once

#include <functional>
#include <string>

namespace game
{

class NetErrorPanel
{
public:
    static constexpr const char* MESSAGE = "Network unavailable, please try again later";

    static void ShowPanel();
    /// How often the panel was asked for in this run.
    static int ShownCount() { return s_shownCount; }
    /// Replaces the toast with a panel of the scene's; empty goes back to the toast.
    static void SetShowHook(std::function<void()> hook) { s_showHook = std::move(hook); }
    static void Reset()
    {
        s_shownCount = 0;
        s_showHook = nullptr;
    }

private:
    static inline int s_shownCount = 0;
    static inline std::function<void()> s_showHook;
};

} // namespace game
