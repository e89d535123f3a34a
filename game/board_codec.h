/** @file
 * The stored form of the saved board: a dictionary from record id to `BoxData`, as an object
 * stream in the published MS-NRBF binary remoting format (the layout a generic
 * `Dictionary<string, BoxData>` takes when written by the standard binary formatter).
 *
 * Names this build writes (a build that reads boards saved by another must use the same):
 *   library  "Kelvaro.Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"
 *   class    "BoxData" (members posX posY posZ rotX rotY rotZ rotW id level size)
 * and the standard library's own names for the dictionary, its comparer and its pairs.
 *
 * The decoder is strict: it accepts only the records such a stream contains, bounds every
 * length and count by the bytes that are left, loads no types, and refuses anything else.
 */
#pragma once

#include "game/box_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game
{

/// The board in the dictionary's order.
using BoxRecords = std::vector<std::pair<std::string, BoxData>>;

class BoardCodec
{
public:
    static constexpr const char* LIBRARY_NAME =
        "Kelvaro.Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr const char* CLASS_NAME = "BoxData";
    /// Largest stream the decoder looks at (bytes): far above any real board.
    static constexpr std::size_t MAX_STREAM_BYTES = 16u << 20;

    static std::vector<std::uint8_t> Encode(const BoxRecords& records);
    /// The records, or none when the bytes are not such a stream (with the reason in `error`).
    static std::optional<BoxRecords> Decode(const std::vector<std::uint8_t>& bytes,
                                            std::string* error = nullptr);
};

} // namespace game
