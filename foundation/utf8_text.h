/** @file
 * UTF-8 helpers for text that comes from files or from callers as raw bytes: where a chunk
 * may be cut, replacing invalid sequences, and trimming white space as a reader expects.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation
{

class Utf8Text
{
public:
    /// U+FFFD, written in place of every invalid byte sequence.
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

    /// Length of the longest prefix of `text`, at most `maxBytes`, that does not end inside a
    /// UTF-8 sequence. Falls back to `maxBytes` when the text has no boundary in that range
    /// (bytes that are not UTF-8 at all), so a chunk never exceeds the caller's buffer.
    static std::size_t ChunkLength(std::string_view text, std::size_t maxBytes);

    /// The text with every invalid sequence (stray continuation byte, overlong form,
    /// surrogate, code point above U+10FFFF, cut sequence) replaced by U+FFFD.
    static std::string ReplaceInvalid(std::string_view text);

    /// True for the code points that count as white space (ASCII controls 9-13, space, NEL,
    /// no-break space and the Unicode space separators, line and paragraph separators).
    static bool IsWhiteSpace(char32_t c);

    /// `text` without white space at either end. Expects valid UTF-8.
    static std::string_view Trim(std::string_view text);
};

} // namespace foundation
