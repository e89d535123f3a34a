/** @file
 * `ScreenAdapter`: one layout of a rectangle per screen aspect (five landscape, five
 * portrait), applied at the start step; a screen between two aspects gets a smooth-step blend
 * of the closest layout and its neighbour on the far side.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <array>
#include <string>
#include <vector>

namespace ui
{

struct RectInfo
{
    bool hasValue = false;
    engine::Vec2 offsetMin, offsetMax, anchoredPosition, sizeDelta, anchorMin, anchorMax, pivot;
    engine::Vec2 localScale{1, 1};
    float ratio = 0.0f;
};

class ScreenAdapter : public engine::Component
{
public:
    static constexpr int N = 10;
    /// Width ÷ height of each aspect: the first five landscape, the last five portrait.
    static constexpr std::array<float, N> Ratios{4.0f / 3, 3.0f / 2, 16.0f / 9, 2.0f,     19.0f / 9,
                                                 3.0f / 4, 2.0f / 3, 9.0f / 16, 1.0f / 2, 9.0f / 19};
    static constexpr std::array<const char*, N> RatioStrings{"4:3\t", "3:2\t", "16:9\t", "2:1\t", "19:9\t",
                                                             "3:4\t", "2:3\t", "9:16\t", "1:2\t", "9:19\t"};

    /// Once: picks or blends the layouts for the screen (needs exactly N entries).
    void Adapt();
    /// Records the current layout as entry `index`.
    void Copy(int index);
    void Apply(int index);
    void Clear(int index);

    std::vector<RectInfo> m_Infos;
    bool mAdapted = false;

protected:
    void Start() override { Adapt(); }

private:
    void LerpedAdapt(const RectInfo& a, const RectInfo& b, float t);
    static bool ValidIndex(int index, const char* operation);
};

} // namespace ui
