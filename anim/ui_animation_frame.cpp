/*
 * Samples one animation channel from a flat array of keys, each a time followed by its values.
 * Init stores the keys and finds the last and the greatest key time; Interpolate uses these to
 * loop or clamp the time, then blends the two keys around it. Before Init has run, Interpolate
 * answers null.
 */
#include "anim/ui_animation_frame.h"

#include "anim/interpolator.h"
#include "engine/core/debug_log.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace anim
{

void UIAnimationFrame::Init(std::string type_, int component_, std::vector<float> frames_,
                            float /*timeLimit*/, std::shared_ptr<Interpolator> interpolator_)
{
    type = std::move(type_);
    component = component_;
    frames = std::move(frames_);
    interpolator = std::move(interpolator_);
    wrapFrame = 0.0f;
    lastFrame = 0.0f;
    if (component >= 2 && !frames.empty())
        for (std::size_t i = 0; i + static_cast<std::size_t>(component) <= frames.size();
             i += static_cast<std::size_t>(component))
        {
            // Each key overwrites this, so the last key's time remains. Keys at 0, 40 and 10 give
            // wrapFrame 10 and lastFrame 40.
            wrapFrame = frames[i];
            lastFrame = std::max(lastFrame, frames[i]);
        }
}

const float* UIAnimationFrame::Interpolate(float time) const
{
    if (frames.empty() || component <= 1)
        return nullptr;
    const int n = static_cast<int>(frames.size()) / component;
    if (n == 0)
        return nullptr;
    time = std::max(time, 0.0f);
    float f;
    // With wrapFrame 10 and lastFrame 40, time 50 gives 10 + fmod(40, 30) = 20, so frames 10 to 40
    // repeat.
    if (wrapFrame >= 0.0f && wrapFrame < lastFrame)
        f = wrapFrame + std::fmod(time - wrapFrame, lastFrame - wrapFrame);
    else
        f = std::min(time, lastFrame);
    auto keyTime = [&](int key) { return frames[static_cast<std::size_t>(key * component)]; };
    // If no key lies after f, hi becomes the last key; a lone key serves as both ends.
    int i = n < 2 ? 1 : n;
    for (int k = 1; k < n; ++k)
        if (keyTime(k) > f)
        {
            i = k;
            break;
        }
    const int hi = std::min(i, n - 1);
    const int lo = std::max(hi - 1, 0);
    const float tLo = keyTime(lo);
    const float tHi = keyTime(hi);
    // Keys sharing a time give 0 here instead of a division by zero.
    float p = tHi > tLo ? (f - tLo) / (tHi - tLo) : 0.0f;
    p = std::clamp(p, 0.0f, 1.0f);
    // Easing applies within each pair of keys, not over the whole channel, and its result is not
    // clamped again.
    if (interpolator)
        p = interpolator->Interpolate(p);
    // Values beyond the size of sResult are dropped.
    const int values = std::min(component - 1, static_cast<int>(sResult.size()));
    for (int j = 0; j < values; ++j)
    {
        const float a = frames[static_cast<std::size_t>(lo * component + 1 + j)];
        const float b = frames[static_cast<std::size_t>(hi * component + 1 + j)];
        sResult[static_cast<std::size_t>(j)] = a + p * (b - a);
    }
    return sResult.data();
}

void UIAnimationFrame::Print() const
{
    std::ostringstream out;
    out << type << " ";
    if (!frames.empty())
    {
        out << "frames: [";
        for (std::size_t i = 0; i < frames.size(); ++i)
            out << (i ? ", " : "") << frames[i];
        out << "]";
    }
    engine::DebugLog::Log(out.str());
}

} // namespace anim
