/** @file
 * `Text`: a UI text drawn with SDL2_ttf (Latin and Thai faces by default).
 *
 * Settings: the text (with rich-text markup, see text_markup.h), font size in reference units,
 * colour, style, alignment in the rectangle, wrapping at the rectangle's width or running on,
 * truncating at its height or overflowing it, and line spacing. It reports its preferred size
 * to layouts, and where every `<quad>` placeholder landed (`Layout().Quads()`).
 *
 * The layout and the rendered texture are kept until something that changes them changes
 * (text, size, colour, rectangle, scale factor).
 */
#pragma once

#include "engine/gui/font.h"
#include "engine/gui/graphic.h"
#include "engine/gui/layout_interfaces.h"
#include "engine/gui/text_layout.h"
#include "engine/gui/text_texture.h"

#include <memory>
#include <optional>
#include <string>

namespace engine
{

class Text : public Graphic, public ILayoutElement
{
public:
    enum class HorizontalWrapMode
    {
        Wrap,
        Overflow,
    };
    enum class VerticalWrapMode
    {
        Truncate,
        Overflow,
    };

    Text() { m_Color = Color::FromBytes(50, 50, 50); }
    Text(const Text& other);

    const std::string& GetText() const { return m_Text; }
    virtual void SetText(std::string text);
    int FontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    /// The family; the default one (DejaVu Sans with Thai) when none is set.
    const std::shared_ptr<Font>& GetFont() const;
    void SetFont(std::shared_ptr<Font> font);
    FontStyle GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(FontStyle style);
    TextAnchor Alignment() const { return m_Alignment; }
    void SetAlignment(TextAnchor alignment);
    HorizontalWrapMode HorizontalOverflow() const { return m_HorizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode VerticalOverflow() const { return m_VerticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    float LineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    bool SupportRichText() const { return m_RichText; }
    void SetSupportRichText(bool value);
    /// Best fit: the text is laid out at the largest size from `FontSize` down to
    /// `minSize` at which it fits its rectangle (words of other languages are longer).
    bool ResizeTextForBestFit() const { return m_BestFit; }
    void SetResizeTextForBestFit(bool value, int minSize = 10);
    /// The size the text is laid out at (the font size, or smaller with best fit).
    int FittedFontSize() const;

    /// Pixels per reference unit the text is laid out and drawn at (its canvas's scale factor).
    float PixelsPerUnit() const;
    /// The layout for the current rectangle (rect space: units from its lower-left corner).
    const TextLayout& Layout() const;
    /// The settings a layout of this text uses.
    TextSettings Settings() const;

    // ILayoutElement
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float MinWidth() const override { return 0.0f; }
    /// Width of the text on one line per line break, units.
    float PreferredWidth() const override;
    float FlexibleWidth() const override { return -1.0f; }
    float MinHeight() const override { return 0.0f; }
    /// Height of the text wrapped at the current width, units.
    float PreferredHeight() const override;
    float FlexibleHeight() const override { return -1.0f; }
    int LayoutPriority() const override { return 0; }

    void Draw(const GraphicDraw& draw) override;

protected:
    /// Called after each new layout (a subclass finds its placeholders here).
    virtual void OnLayoutBuilt(const TextLayout& /*layout*/) {}
    /// Something that moves the characters changed.
    void TextChanged();

    std::string m_Text;
    int m_FontSize = 14;
    std::shared_ptr<Font> m_Font;
    FontStyle m_FontStyle = FontStyle::Normal;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    float m_LineSpacing = 1.0f;
    bool m_RichText = true;
    bool m_BestFit = false;
    int m_BestFitMinSize = 10;

private:
    struct Key
    {
        std::string text;
        const Font* font = nullptr;
        int fontSize = 0;
        FontStyle style = FontStyle::Normal;
        Color color;
        float scale = 0.0f;
        Vec2 extents;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = false;
        bool truncate = false;
        float lineSpacing = 0.0f;
        bool richText = false;
        bool operator==(const Key&) const = default;
    };
    Key MakeKey(const TextSettings& s) const;

    /// The font size best fit chose, for the settings it chose it for.
    int FitSize(const TextSettings& s) const;
    mutable std::optional<Key> _fitKey;
    mutable int _fitSize = 0;
    mutable std::optional<Key> _layoutKey;
    mutable TextLayout _layout;
    mutable std::optional<Key> _preferredWidthKey;
    mutable float _preferredWidth = 0.0f;
    mutable std::optional<Key> _preferredHeightKey;
    mutable float _preferredHeight = 0.0f;
    std::optional<Key> _textureKey;
    TextTexture _texture;
};

} // namespace engine
