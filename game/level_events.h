/** @file
 * `LevelEvents`: what the running level did, told to whoever listens. The level finishes a
 * step of its own (a drop, a merge, game over, a revive) and then hands out what happened in
 * it, the way the physics world gathers contacts during its step and calls back after it: no
 * listener runs in the middle of the level's work, and the level knows none of them.
 *
 * The listeners live beside what they drive: `MergeEffects` (merge sound and effect),
 * `PlayReports` (the "merge_move" report), `ScoreKeeper` (score and run counters) and, in the
 * screens, `MainMenu` (revive offer, congratulation panel, result panel, rating offer, the
 * fail-line warning). The level announces its own steps, its fail line (`CheckFail`) the
 * warning, and `GameCtrl` the start and the end of a game. They hear every event in the order
 * of `ListenerOrder`, whatever order they subscribed in, so the order of reports and stored
 * values does not depend on the order in which the scene was built.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <functional>
#include <vector>

namespace game
{

class BoxObj;

enum class LevelEventKind
{
    Dropped,  ///< the launcher fruit went into play
    Merged,   ///< two fruits made way for a fruit of the next level
    GameOver, ///< the fail line ended the round; the board is set aside
    Revived,  ///< the board came back without its small fruits
    /// The game of this scene load began: `restored` tells whether a saved board came back.
    BoardLoaded,
    /// The round is over (the revive offer was declined or ran out): the result shows `score`.
    /// Heard before the board is cleared and the score goes back to 0.
    RoundEnded,
    /// The fail line's warning should show (`warning`) or go: told when that changes.
    FailWarning,
    /// The fail line took its place: `place` is where it is on the screen (pixels).
    FailLinePlaced,
};

struct LevelEvent
{
    LevelEventKind kind = LevelEventKind::Dropped;
    /// Dropped: the dropped fruit; Merged: the new fruit. None for the others.
    engine::Handle<BoxObj> box;
    /// Dropped: the fruit's level; Merged: the new fruit's level (0..10).
    int level = 0;
    /// Merged: where the new fruit appeared, local under the level's fruit root.
    /// FailLinePlaced: the fail line's screen point.
    engine::Vec3 place;
    /// RoundEnded: the score of the round.
    int score = 0;
    /// BoardLoaded: a saved board came back.
    bool restored = false;
    /// FailWarning: the warning shows.
    bool warning = false;
};

/// Who hears an event first. Within one order, listeners hear it in subscription order.
enum class ListenerOrder
{
    Effects,
    Reports,
    Score,
    Screens,
};

class LevelEvents : public engine::Component
{
public:
    using Listener = std::function<void(const LevelEvent&)>;

    /// A listener's place in the list, owned by the listener: it stops listening when the
    /// subscription goes (or is reset). A copy listens to nothing, as a cloned component
    /// keeps no routines.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(const Subscription&) {}
        Subscription& operator=(const Subscription& other);
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { Reset(); }

        void Reset();
        bool IsListening() const;

    private:
        friend class LevelEvents;
        Subscription(LevelEvents& events, int id);

        engine::Handle<LevelEvents> _events;
        int _id = 0;
    };

    /// A step of the level: events published while one is open wait until the outermost one
    /// closes, then go out in the order they were published.
    class Step
    {
    public:
        explicit Step(LevelEvents* events);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        engine::Handle<LevelEvents> _events;
    };

    LevelEvents() { m_frameCalls = false; }
    /// A copy starts with no listeners and nothing waiting.
    LevelEvents(const LevelEvents& other) : engine::Component(other) { m_frameCalls = false; }

    [[nodiscard]] Subscription Subscribe(ListenerOrder order, Listener listener);
    /// Outside a step the event goes out at once; inside one it waits for the step's end.
    void Publish(const LevelEvent& event);
    int ListenerCount() const { return static_cast<int>(_listeners.size()); }

private:
    struct Entry
    {
        int id;
        ListenerOrder order;
        Listener listener;
    };

    void Unsubscribe(int id);
    void Deliver();

    std::vector<Entry> _listeners;
    std::vector<LevelEvent> _waiting;
    int _nextId = 1;
    int _openSteps = 0;
    bool _delivering = false;
};

} // namespace game
