/*
 * Steps the shared static clocks once per frame, clamping negative steps so that neither clock
 * runs backwards.
 */
#include "engine/sched/time.h"

namespace engine
{

void Time::Advance(float realDt)
{
    if (realDt < 0.0f)
        realDt = 0.0f;
    s_unscaledDeltaTime = realDt;
    s_realTime += realDt;
    // Pausing keeps the scale; at scale 0.5, a 0.02 s frame adds 0.01 s of game time.
    s_deltaTime = s_paused ? 0.0f : realDt * s_timeScale;
    s_gameTime += s_deltaTime;
    ++s_frameCount;
}

void Time::Reset()
{
    s_gameTime = 0.0;
    s_realTime = 0.0;
    s_deltaTime = 0.0f;
    s_unscaledDeltaTime = 0.0f;
    s_frameCount = 0;
    s_timeScale = 1.0f;
    s_paused = false;
    s_targetFrameRate = 60;
}

} // namespace engine
