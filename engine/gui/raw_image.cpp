/*
 * Draws a texture, or part of it, as one quad and can size the object to the pixels shown.
 */
#include "engine/gui/raw_image.h"

#include "engine/gui/rect_transform.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace engine
{

void RawImage::SetNativeSize()
{
    if (!m_Texture)
        return;
    RectTransform& rect = GetRectTransform();
    // With the anchors together, the size delta is the size itself: 256 x 128 pixels at uv width
    // 0.5 and height 1 give 128 x 128.
    rect.SetAnchorMax(rect.AnchorMin());
    rect.SetSizeDelta({m_Texture->Width() * m_UvRect.width, m_Texture->Height() * m_UvRect.height});
}

void RawImage::Draw(const GraphicDraw& draw)
{
    const Rect r = GetRectTransform().GetRect();
    const Affine2& m = draw.localToScreen;
    const std::array<Vec2, 4> corners{m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMax(), r.yMin()}),
                                      m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMin(), r.yMax()})};
    draw.context.DrawQuad(m_Texture ? m_Texture.get() : Texture::White().get(), corners, m_UvRect,
                          DrawColor(draw));
}

} // namespace engine
