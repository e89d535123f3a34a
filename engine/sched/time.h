/** @file
 * Frame time: game time (scaled, stops while paused), real time since start-up, frame count,
 * and the fixed physics step. The engine loop advances it once per frame.
 */
#pragma once

#include <cstdint>

namespace engine
{

class Time
{
public:
    /// Seconds of physics per fixed step.
    static constexpr float FIXED_DELTA_TIME = 1.0f / 60.0f;

    /// Game seconds since start-up (scaled; stops while paused or at a scale of 0).
    static double GameTime() { return s_gameTime; }
    /// Real seconds since start-up, whatever the scale or pause.
    static double RealTime() { return s_realTime; }
    /// Game seconds of the current frame.
    static float DeltaTime() { return s_deltaTime; }
    /// Real seconds of the current frame.
    static float UnscaledDeltaTime() { return s_unscaledDeltaTime; }
    static std::int64_t FrameCount() { return s_frameCount; }

    static float TimeScale() { return s_timeScale; }
    static void SetTimeScale(float scale) { s_timeScale = scale < 0.0f ? 0.0f : scale; }
    /// The app is paused (sent to the background): game time stands still.
    static bool IsPaused() { return s_paused; }

    /// Frame rate the loop aims at (frames per second; 0 = as fast as possible).
    static int TargetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }

    /// Advances the clocks by one frame of `realDt` real seconds (the engine loop).
    static void Advance(float realDt);
    static void SetPaused(bool paused) { s_paused = paused; }
    /// Back to start-up values (a new engine instance, tests).
    static void Reset();

private:
    static inline double s_gameTime = 0.0;
    static inline double s_realTime = 0.0;
    static inline float s_deltaTime = 0.0f;
    static inline float s_unscaledDeltaTime = 0.0f;
    static inline std::int64_t s_frameCount = 0;
    static inline float s_timeScale = 1.0f;
    static inline bool s_paused = false;
    static inline int s_targetFrameRate = 60;
};

} // namespace engine
