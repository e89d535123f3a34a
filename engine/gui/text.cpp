/*
 * Turns a text's settings into a layout, preferred sizes and a textured quad, working each out on
 * demand and keeping it. Settings() gathers the current fields, the canvas scale and the
 * rectangle, then lets FitSize() shrink the font. Layout(), PreferredWidth() and PreferredHeight()
 * make a Key from that snapshot and recompute when it differs from the stored one. Draw() goes
 * through Layout() and renders a new texture once the layout's key has moved on. Setters therefore
 * clear no cache; they call TextChanged() where the measured size may change.
 */
#include "engine/gui/text.h"

#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/rect_transform.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace engine
{

// The cached results and their keys are left out, so a copy starts with empty keys and builds its
// own on first use.
Text::Text(const Text& other)
    : Graphic(other), ILayoutElement(other), m_Text(other.m_Text), m_FontSize(other.m_FontSize),
      m_Font(other.m_Font), m_FontStyle(other.m_FontStyle), m_Alignment(other.m_Alignment),
      m_HorizontalOverflow(other.m_HorizontalOverflow), m_VerticalOverflow(other.m_VerticalOverflow),
      m_LineSpacing(other.m_LineSpacing), m_RichText(other.m_RichText), m_BestFit(other.m_BestFit),
      m_BestFitMinSize(other.m_BestFitMinSize)
{
}

void Text::SetResizeTextForBestFit(bool value, int minSize)
{
    m_BestFit = value;
    m_BestFitMinSize = minSize < 1 ? 1 : minSize;
    TextChanged();
}

int Text::FitSize(const TextSettings& s) const
{
    // A rectangle without area would fit no size and force the minimum, so the full size is kept
    // instead.
    if (!m_BestFit || m_Text.empty() || s.extents.x <= 0.0f || s.extents.y <= 0.0f ||
        s.fontSize <= m_BestFitMinSize)
        return s.fontSize;
    // The size in this key is still the unfitted one, so the search reruns when the requested size
    // changes.
    Key key = MakeKey(s);
    if (_fitKey == key)
        return _fitSize;
    TextSettings trial = s;
    constexpr float SLACK = 0.5f; // units: rounding of the measured lines
    int size = s.fontSize;
    // The minimum itself is never measured: it is the answer when nothing larger fits. Above 40
    // the step is 2, so a search from 44 tries 44, 42, 40, 39 and so on.
    for (; size > m_BestFitMinSize; size -= size > 40 ? 2 : 1)
    {
        trial.fontSize = size;
        const bool fitsHeight = TextLayout::PreferredHeight(m_Text, trial) <= s.extents.y + SLACK;
        // Wrapped lines break at the rectangle's width, so then the height alone decides.
        const bool fitsWidth = s.wrap || TextLayout::PreferredWidth(m_Text, trial) <= s.extents.x + SLACK;
        if (fitsHeight && fitsWidth)
            break;
    }
    _fitKey = std::move(key);
    // A step of 2 can jump past the minimum: size 42 with minimum 41 drops to 40 and is raised to
    // 41 here.
    _fitSize = size < m_BestFitMinSize ? m_BestFitMinSize : size;
    return _fitSize;
}

int Text::FittedFontSize() const
{
    return Settings().fontSize;
}

void Text::TextChanged()
{
    SetLayoutDirty();
}

void Text::SetText(std::string text)
{
    if (text == m_Text)
        return;
    m_Text = std::move(text);
    TextChanged();
}

void Text::SetFontSize(int size)
{
    size = size < 1 ? 1 : size;
    if (size == m_FontSize)
        return;
    m_FontSize = size;
    TextChanged();
}

const std::shared_ptr<Font>& Text::GetFont() const
{
    if (!m_Font)
    {
        static const std::shared_ptr<Font> s_default = Font::Default();
        return s_default;
    }
    return m_Font;
}

void Text::SetFont(std::shared_ptr<Font> font)
{
    m_Font = std::move(font);
    TextChanged();
}

void Text::SetFontStyle(FontStyle style)
{
    if (style == m_FontStyle)
        return;
    m_FontStyle = style;
    TextChanged();
}

void Text::SetAlignment(TextAnchor alignment)
{
    // Alignment leaves the preferred size alone, so no layout pass is asked for; it is part of the
    // key, so the next Layout() rebuilds.
    m_Alignment = alignment;
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode)
{
    if (mode == m_HorizontalOverflow)
        return;
    m_HorizontalOverflow = mode;
    TextChanged();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode)
{
    m_VerticalOverflow = mode;
}

void Text::SetLineSpacing(float spacing)
{
    if (spacing == m_LineSpacing)
        return;
    m_LineSpacing = spacing;
    TextChanged();
}

void Text::SetSupportRichText(bool value)
{
    if (value == m_RichText)
        return;
    m_RichText = value;
    TextChanged();
}

float Text::PixelsPerUnit() const
{
    const Canvas* canvas = GetCanvas();
    return canvas ? canvas->ScaleFactor() : 1.0f;
}

TextSettings Text::Settings() const
{
    TextSettings s;
    s.font = GetFont();
    s.fontSize = m_FontSize;
    s.style = m_FontStyle;
    s.color = m_Color * Tint();
    s.color.a = 1.0f; // alpha is applied when drawing, so fades do not re-render
    s.scaleFactor = PixelsPerUnit();
    s.extents = GetRectTransform().Size();
    s.alignment = m_Alignment;
    s.wrap = m_HorizontalOverflow == HorizontalWrapMode::Wrap;
    s.truncate = m_VerticalOverflow == VerticalWrapMode::Truncate;
    s.lineSpacing = m_LineSpacing;
    s.richText = m_RichText;
    // Has to come last, because FitSize() measures with the fields filled in above.
    s.fontSize = FitSize(s);
    return s;
}

Text::Key Text::MakeKey(const TextSettings& s) const
{
    return Key{m_Text,    s.font.get(), s.fontSize, s.style,    s.color,       s.scaleFactor,
               s.extents, s.alignment,  s.wrap,     s.truncate, s.lineSpacing, s.richText};
}

const TextLayout& Text::Layout() const
{
    const TextSettings s = Settings();
    Key key = MakeKey(s);
    if (_layoutKey != key)
    {
        _layout = TextLayout::Build(m_Text, s);
        _layoutKey = std::move(key);
        // The key is stored before this call, so a hook that asks for Layout() gets the finished
        // one instead of building again.
        const_cast<Text*>(this)->OnLayoutBuilt(_layout);
    }
    return _layout;
}

float Text::PreferredWidth() const
{
    TextSettings s = Settings();
    // The size is already fitted here; without the extents in the key, a resize that leaves that
    // size alone needs no new measurement.
    s.extents = {};
    s.alignment = TextAnchor::UpperLeft;
    Key key = MakeKey(s);
    // Colour moves no characters, so a colour change keeps the measured width.
    key.color = {};
    if (_preferredWidthKey != key)
    {
        _preferredWidth = TextLayout::PreferredWidth(m_Text, s);
        _preferredWidthKey = std::move(key);
    }
    return _preferredWidth;
}

float Text::PreferredHeight() const
{
    TextSettings s = Settings();
    // Only the height is dropped: the width decides where lines wrap.
    s.extents.y = 0.0f;
    s.alignment = TextAnchor::UpperLeft;
    Key key = MakeKey(s);
    key.color = {};
    if (_preferredHeightKey != key)
    {
        _preferredHeight = TextLayout::PreferredHeight(m_Text, s);
        _preferredHeightKey = std::move(key);
    }
    return _preferredHeight;
}

void Text::Draw(const GraphicDraw& draw)
{
    // Must run before the comparison below, since it brings _layoutKey up to date.
    const TextLayout& layout = Layout();
    if (_textureKey != _layoutKey)
    {
        _texture = RenderTextLayout(layout);
        // Stored even when the texture is null, so a text with nothing visible is not rendered
        // again on each draw.
        _textureKey = _layoutKey;
    }
    if (!_texture.texture)
        return;
    const Rect rect = GetRectTransform().GetRect();
    const Rect& a = _texture.area;
    const Vec2 x0{rect.x + a.xMin(), rect.y + a.yMin()};
    const Vec2 x1{rect.x + a.xMax(), rect.y + a.yMax()};
    const std::array<Vec2, 4> corners{draw.localToScreen.Apply(x0), draw.localToScreen.Apply({x1.x, x0.y}),
                                      draw.localToScreen.Apply(x1), draw.localToScreen.Apply({x0.x, x1.y})};
    // The texture already holds the text's colours, so the quad only adds alpha: 0.5 for the text,
    // 1 for the tint and 0.5 for the group give 0.25.
    Color c = Color::White();
    c.a = m_Color.a * Tint().a * draw.groupAlpha;
    draw.context.DrawQuad(_texture.texture.get(), corners, {0.0f, 0.0f, 1.0f, 1.0f}, c);
}

} // namespace engine
