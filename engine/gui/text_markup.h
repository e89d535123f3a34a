/** @file
 * The rich-text markup of UI texts, parsed into spans:
 *
 *   <color=#rrggbb>…</color>, <color=#rrggbbaa>…</color>, <color=red>…</color>
 *   <b>…</b>, <i>…</i>, <size=40>…</size>
 *   <quad Size=40 Width=1.5>  or  <quad Size=40, Width=2>   (a placeholder of height Size and
 *                                                          width Width × Size; keys in any case)
 *
 * Tags nest; a tag that does not parse, or a closing tag without its opening one, is plain
 * text. Line breaks ("\n") are their own spans. Source positions are byte offsets into the
 * text as given (markup included), so a quad is found by the index of its "<".
 */
#pragma once

#include "engine/core/math_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

struct MarkupSpan
{
    enum class Kind
    {
        Text,
        Quad,
        LineBreak,
    };

    Kind kind = Kind::Text;
    std::string text;            ///< Text: source[sourceBegin, sourceEnd) (no markup, no line breaks)
    std::size_t sourceBegin = 0; ///< byte offset of the first character (of "<" for a quad)
    std::size_t sourceEnd = 0;   ///< one past the last byte
    std::optional<Color> color;  ///< from <color>; none = the text's colour
    int size = 0;                ///< from <size>; 0 = the text's size
    bool bold = false;
    bool italic = false;
    float quadSize = 0.0f;  ///< Quad: height in units (0 = the text's size)
    float quadWidth = 1.0f; ///< Quad: width as a multiple of the height
};

/// Splits `source` into spans. Without `richText` only line breaks are recognised.
std::vector<MarkupSpan> ParseMarkup(std::string_view source, bool richText);
/// The colour of "#rgb", "#rrggbb", "#rrggbbaa" or a colour name ("red", "white"...).
std::optional<Color> ParseMarkupColor(std::string_view value);

} // namespace engine
