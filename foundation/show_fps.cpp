/*
 * Averages the frame rate over windows of slightly more than `UpdateInterval`. `Start` opens the
 * first window, `Update` passes the clock to `UpdateAt`, and the text methods only format the
 * figures stored last.
 */
#include "foundation/show_fps.h"

#include "engine/render/display.h"
#include "engine/sched/time.h"

#include <charconv>
#include <cstdio>

namespace foundation
{

void ShowFPS::Start()
{
    _lastInterval = engine::Time::RealTime();
    _frames = 0;
}

void ShowFPS::Update()
{
    UpdateAt(engine::Time::RealTime());
}

void ShowFPS::UpdateAt(double realTime)
{
    ++_frames;
    // Without a display the earlier figures stay as they are.
    if (const engine::Display* display = engine::Display::Instance())
    {
        _drawCalls = display->LastFrameStats().drawCalls;
        _textureSwitches = display->LastFrameStats().textureSwitches;
    }
    if (realTime > _lastInterval + UpdateInterval)
    {
        // Divides by the time really elapsed, not the nominal interval: 30 frames in 0.6 s give
        // 50.
        _fps = static_cast<float>(_frames / (realTime - _lastInterval));
        _frames = 0;
        _lastInterval = realTime;
    }
}

std::string ShowFPS::Text() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "FPS:%.2f", static_cast<double>(_fps));
    return buffer;
}

std::string ShowFPS::LabelText() const
{
    char buffer[32];
    // `to_chars` writes no terminating zero, so `result.ptr` marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, _fps);
    return "FPS: " + std::string(buffer, result.ptr);
}

std::string ShowFPS::StatsText() const
{
    return "draw calls: " + std::to_string(_drawCalls) +
           ", texture switches: " + std::to_string(_textureSwitches);
}

} // namespace foundation
