/*
 * Sets the screen size; a non-positive dimension falls back to its reference.
 */
#include "engine/render/screen.h"

namespace engine
{

void Screen::SetSize(int width, int height)
{
    s_width = width > 0 ? width : REFERENCE_WIDTH;
    s_height = height > 0 ? height : REFERENCE_HEIGHT;
}

} // namespace engine
