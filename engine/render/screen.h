/** @file
 * `Screen`: the size of the render target in pixels, for code that adapts to it (fruit sizes,
 * camera fitting, canvas scaling). The display sets it; without a display it is the reference
 * size 1080 × 1920.
 */
#pragma once

namespace engine
{

class Screen
{
public:
    static constexpr int REFERENCE_WIDTH = 1080;
    static constexpr int REFERENCE_HEIGHT = 1920;

    static int Width() { return s_width; }
    static int Height() { return s_height; }
    /// Set by the display when it is made (and by tests).
    static void SetSize(int width, int height);
    /// Back to the reference size.
    static void Reset() { SetSize(REFERENCE_WIDTH, REFERENCE_HEIGHT); }

private:
    static inline int s_width = REFERENCE_WIDTH;
    static inline int s_height = REFERENCE_HEIGHT;
};

} // namespace engine
