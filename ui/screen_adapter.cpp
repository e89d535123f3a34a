/*
 * Copy fills entries of m_Infos from the live rectangle, and hasValue marks the ones that count.
 * Adapt gathers the filled entries of the screen's orientation into the shared scratch list
 * sActiveInfos, picks one or two and hands them to LerpedAdapt, which writes the rectangle. Apply
 * goes through the same writer with a single entry, whatever the screen.
 */
#include "ui/screen_adapter.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/rect_transform.h"
#include "engine/render/screen.h"

#include <cmath>

namespace ui
{

using namespace engine;

namespace
{
/// Layouts that take part in one adaptation (scratch, reused).
std::vector<RectInfo> sActiveInfos;
} // namespace

bool ScreenAdapter::ValidIndex(int index, const char* operation)
{
    if (index >= 0 && index < N)
        return true;
    DebugLog::LogWarning(std::string("ScreenAdapter.") + operation + ": index " + std::to_string(index) +
                         " is outside 0.." + std::to_string(N - 1));
    return false;
}

void ScreenAdapter::Adapt()
{
    if (mAdapted)
        return;
    // Set before the checks below, so a call that returns early still uses up the one run.
    mAdapted = true;
    if (static_cast<int>(m_Infos.size()) != N || !GetRectTransform(GetObject()))
        return;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    if (width <= 0.0f || height <= 0.0f)
        return;
    // A square screen counts as landscape and uses entries 0 to 4.
    const bool portrait = width < height;
    sActiveInfos.clear();
    for (int i = portrait ? 5 : 0; i < (portrait ? N : 5); ++i)
        if (m_Infos[static_cast<std::size_t>(i)].hasValue)
        {
            RectInfo info = m_Infos[static_cast<std::size_t>(i)];
            // The ratio comes from the table, because Copy does not record one in the entry.
            info.ratio = Ratios[static_cast<std::size_t>(i)];
            sActiveInfos.push_back(info);
        }
    if (sActiveInfos.empty())
        return;
    const float d = width / height;
    std::size_t chosen = 0;
    // The strict comparison keeps the earlier entry on a tie.
    for (std::size_t i = 1; i < sActiveInfos.size(); ++i)
        if (std::fabs(sActiveInfos[i].ratio - d) < std::fabs(sActiveInfos[chosen].ratio - d))
            chosen = i;
    const float e = sActiveInfos[chosen].ratio;
    // Landscape entries ascend, portrait ones descend: the neighbour on the far side of d.
    const bool next = portrait ? e > d : e <= d;
    const std::ptrdiff_t neighbour = static_cast<std::ptrdiff_t>(chosen) + (next ? 1 : -1);
    if (neighbour >= 0 && neighbour < static_cast<std::ptrdiff_t>(sActiveInfos.size()))
    {
        const RectInfo& other = sActiveInfos[static_cast<std::size_t>(neighbour)];
        // For a 1600x1000 screen with all landscape entries filled, d is 1.6, the closest is 3:2
        // and the neighbour 16:9, so t = 0.1 / 0.278 = 0.36. As the first layout is the closest, t
        // stays within 0 to 0.5.
        LerpedAdapt(sActiveInfos[chosen], other, (d - e) / (other.ratio - e));
    }
    else
    {
        // Beyond the outermost filled entry, or with a single one, there is nothing to blend with,
        // so that layout is used as it is.
        LerpedAdapt(sActiveInfos[chosen], sActiveInfos[chosen], 0.0f);
    }
}

// Callers must have checked that the object has a rectangle. Smooth-step turns t = 0.36 into s =
// 0.295; 0 and 0.5 map to themselves, so the layout does not jump where the closest entry changes.
void ScreenAdapter::LerpedAdapt(const RectInfo& a, const RectInfo& b, float t)
{
    RectTransform& rect = *GetRectTransform(GetObject());
    const float s = 3 * t * t - 2 * t * t * t;
    auto lerp = [s](Vec2 x, Vec2 y) { return Vec2::Lerp(x, y, s); };
    rect.SetPivot(lerp(a.pivot, b.pivot));
    // Scale x and y blend; z keeps its value (a z of 0 would flatten the object's subtree).
    const Vec2 scale = lerp(a.localScale, b.localScale);
    rect.SetLocalScale({scale.x, scale.y, rect.LocalScale().z});
    rect.SetAnchorMax(lerp(a.anchorMax, b.anchorMax));
    rect.SetAnchorMin(lerp(a.anchorMin, b.anchorMin));
    rect.SetOffsetMax(lerp(a.offsetMax, b.offsetMax));
    rect.SetOffsetMin(lerp(a.offsetMin, b.offsetMin));
    rect.SetSizeDelta(lerp(a.sizeDelta, b.sizeDelta));
    rect.SetAnchoredPosition(lerp(a.anchoredPosition, b.anchoredPosition));
}

void ScreenAdapter::Copy(int index)
{
    if (!ValidIndex(index, "Copy"))
        return;
    const RectTransform* rect = GetRectTransform(GetObject());
    if (!rect)
        return;
    // Growing to N entries also meets the size check in Adapt; the added ones stay without a
    // value.
    if (m_Infos.size() < N)
        m_Infos.resize(N);
    RectInfo& info = m_Infos[static_cast<std::size_t>(index)];
    info.pivot = rect->Pivot();
    info.anchoredPosition = rect->AnchoredPosition();
    info.localScale = rect->LocalScale().xy();
    info.sizeDelta = rect->SizeDelta();
    info.anchorMin = rect->AnchorMin();
    info.anchorMax = rect->AnchorMax();
    info.offsetMin = rect->OffsetMin();
    info.offsetMax = rect->OffsetMax();
    info.hasValue = true;
}

void ScreenAdapter::Apply(int index)
{
    if (!ValidIndex(index, "Apply") || !GetRectTransform(GetObject()))
        return;
    // A list shorter than N is accepted here, and a missing entry is treated like an empty one.
    if (index >= static_cast<int>(m_Infos.size()) || !m_Infos[static_cast<std::size_t>(index)].hasValue)
    {
        DebugLog::Log(std::string("No Value for ") + RatioStrings[static_cast<std::size_t>(index)] + " in " +
                      GetObject().Name());
        return;
    }
    const RectInfo& info = m_Infos[static_cast<std::size_t>(index)];
    LerpedAdapt(info, info, 0.0f);
}

// Drops just the flag: the old numbers stay in the entry but Adapt and Apply pass over it until
// Copy fills it again.
void ScreenAdapter::Clear(int index)
{
    if (!ValidIndex(index, "Clear"))
        return;
    if (index < static_cast<int>(m_Infos.size()))
        m_Infos[static_cast<std::size_t>(index)].hasValue = false;
}

} // namespace ui
