/** @file
 * `BoxData`: the save record of one fruit in play (its place under the level's fruit root,
 * its rotation, its record id and level). The fruit refreshes it every frame; the board
 * store holds the same record by id, so the next write stores the fruit's latest state.
 */
#pragma once

#include <string>

namespace game
{

struct BoxData
{
    float posX = 0.0f;
    float posY = 0.0f;
    float posZ = 0.0f;
    float rotX = 0.0f;
    float rotY = 0.0f;
    float rotZ = 0.0f;
    float rotW = 1.0f;
    /// A random GUID in its 36-character text form; empty until the fruit enters the saved board.
    std::string id;
    int level = 0;
    /// Never written; always 0 (kept for the stored form).
    int size = 0;

    bool operator==(const BoxData&) const = default;
};

} // namespace game
