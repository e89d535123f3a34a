/** @file
 * UTF-8 decoding and the few character classes text layout needs (internal to the UI
 * toolkit).
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8
{

/// The code point starting at `text[at]`; advances `at` past it. Broken sequences give
/// U+FFFD and advance one byte.
char32_t Next(std::string_view text, std::size_t& at);
void Append(std::string& out, char32_t codePoint);

/// Marks that draw on the previous character (Thai vowels above and below, tone marks, and
/// the general combining diacritics).
bool IsCombining(char32_t c);
bool IsThai(char32_t c);
/// Characters between which a line may break without a space (Thai, CJK).
bool BreaksBetween(char32_t c);
bool IsSpace(char32_t c);

} // namespace engine::utf8
