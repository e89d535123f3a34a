/** @file
 * The running game's session: one at a time, registered while it lives.
 */
#include "game/game_session.h"

#include "economy/local_bonanza.h"
#include "game/logic_ctrl.h"

#include <stdexcept>
#include <string>

namespace game
{
namespace
{
GameSession* g_running = nullptr;
} // namespace

GameSession::GameSession()
{
    if (g_running)
        throw std::logic_error("a game session is already running");
    g_running = this;
}

GameSession::~GameSession()
{
    if (g_running == this)
        g_running = nullptr;
}

GameSession* GameSession::InstanceIfAny()
{
    return g_running;
}

GameSession& GameSession::Require(const char* who)
{
    if (!g_running)
        throw std::logic_error(std::string(who) + ": no game is running (no game session)");
    return *g_running;
}

} // namespace game
