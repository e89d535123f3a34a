/** @file
 * `ToastOverlay`: the desktop host's toasts drawn in the game window, as the phone shows
 * them: a dark rounded-off strip with the text, low in the middle of the screen, newer ones
 * above older ones. Layout is a plain function of the render size (tests), drawing uses the
 * render context.
 */
#pragma once

#include "engine/core/math_types.h"

#include <string_view>

namespace engine
{

class DesktopHostApplication;
class OverlayText;
class RenderContext;

class ToastOverlay
{
public:
    /// The strip of the `index`-th toast (0 = oldest) for a text `textWidth` × `textHeight`
    /// pixels.
    static Rect Strip(int width, int height, int index, float textWidth, float textHeight);
    /// Pixel height of toast text.
    static int TextSize(int width, int height);
    static void Draw(RenderContext& context, OverlayText& text, const DesktopHostApplication& host);

    static constexpr Color STRIP{0.13f, 0.13f, 0.13f, 0.9f};
};

} // namespace engine
