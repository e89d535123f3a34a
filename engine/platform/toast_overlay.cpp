/*
 * Stacks the host's toasts as strips, upwards from 16% of the screen's height, and paints them.
 * Draw takes the text size from TextSize, asks the OverlayText for a texture and passes that
 * texture's size to Strip, so strip and text agree. No layout is kept between calls.
 */
#include "engine/platform/toast_overlay.h"

#include "engine/platform/ad_placeholder.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/overlay_text.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

namespace engine
{

int ToastOverlay::TextSize(int width, int height)
{
    return std::max(8, static_cast<int>(std::lround(14 * AdPlaceholderLayout::Unit(width, height))));
}

Rect ToastOverlay::Strip(int width, int height, int index, float textWidth, float textHeight)
{
    const float u = AdPlaceholderLayout::Unit(width, height);
    const float padX = 16 * u;
    const float padY = 8 * u;
    const float w = std::min(textWidth + 2 * padX, static_cast<float>(width) - 2 * padX);
    const float h = textHeight + 2 * padY;
    const float baseY = static_cast<float>(height) * 0.16f;
    // With a unit of 1, a height of 1920 and text 20 high, strips are 36 high and start at 307 and
    // 349.
    return {std::round((static_cast<float>(width) - w) / 2), std::round(baseY + index * (h + 6 * u)), w, h};
}

void ToastOverlay::Draw(RenderContext& context, OverlayText& text, const DesktopHostApplication& host)
{
    const int width = context.Width();
    const int height = context.Height();
    const int size = TextSize(width, height);
    int index = 0;
    for (const auto& toast : host.Toasts())
    {
        const auto texture = text.Get(toast.text, size);
        // Without a texture the size is estimated, so the strip still appears, just empty.
        const float tw = texture ? static_cast<float>(texture->Width()) : size * 0.6f * toast.text.size();
        const float th = texture ? static_cast<float>(texture->Height()) : static_cast<float>(size);
        const Rect strip = Strip(width, height, index++, tw, th);
        context.FillRect(strip, STRIP);
        if (texture)
        {
            // A text wider than the screen is squeezed into the strip rather than cut.
            const float w = std::min(tw, strip.width - 2 * (strip.height - th) / 2);
            // The text's side margin is the vertical padding: with a unit of 1 and a width of
            // 1080, the strip stops at 1048 and the text at 1032.
            context.DrawTexture(texture.get(),
                                {std::round(strip.x + (strip.width - w) / 2),
                                 std::round(strip.y + (strip.height - th) / 2), w, th},
                                {0, 0, 1, 1}, Color::White());
        }
    }
}

} // namespace engine
