/** @file
 * The frame-rate counter of the FPS display: counts frames and, each time more than
 * `UpdateInterval` seconds of real time have passed, takes frames / elapsed as the rate.
 * Showing it in a text or a label follows the GUI layer; `Text()` and `LabelText()` are the
 * two display forms. Each frame it also takes the renderer's figures of the last frame drawn
 * (draw calls and texture switches, see `RenderContext::Stats`), shown under the rate by
 * `StatsText()`, so that a batch broken by a new picture shows on the device.
 */
#pragma once

#include <string>

namespace foundation
{

class ShowFPS
{
public:
    /// Seconds of real time between two measurements.
    static constexpr double UpdateInterval = 0.5;

    /// Starts counting at the engine's current real time.
    void Start();
    /// One frame (reads the engine's real time).
    void Update();
    /// One frame at `realTime` seconds since start-up.
    void UpdateAt(double realTime);

    float Fps() const { return _fps; }
    /// The last frame's draw calls and texture switches (0 without a display).
    int DrawCalls() const { return _drawCalls; }
    int TextureSwitches() const { return _textureSwitches; }
    /// "FPS:59.94", for a text element.
    std::string Text() const;
    /// "FPS: 59.94006", for the fallback label (200 x 200 at (100, 100)).
    std::string LabelText() const;
    /// "draw calls: 7, texture switches: 5", the line under the rate.
    std::string StatsText() const;

private:
    double _lastInterval = 0.0;
    int _frames = 0;
    float _fps = 0.0f;
    int _drawCalls = 0;
    int _textureSwitches = 0;
};

} // namespace foundation
