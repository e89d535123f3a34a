/** @file
 * Dispatch from (skin, level) to the skin's painter.
 */
#include "tools/assetgen/fruit_painter.h"

#include <stdexcept>

namespace assetgen
{
namespace
{

// Every entry point validates the (skin, level) pair and then switches on the skin, passing the
// level on to that skin's own function. The check has to come first because the default branches
// take whatever skin number is left over. Without it, skin 9 would be handled as an animal.
void CheckFruit(int skin, int level)
{
    // Both ranges exclude their count: skins run 0 to 3 and levels 0 to 10, so level 11 throws.
    if (skin < 0 || skin >= FRUIT_SKIN_COUNT || level < 0 || level >= FRUIT_LEVEL_COUNT)
        throw std::out_of_range("no fruit picture for skin " + std::to_string(skin) + " level " +
                                std::to_string(level));
}

} // namespace

void PaintFruit(Canvas& canvas, int skin, int level)
{
    CheckFruit(skin, level);
    switch (skin)
    {
    case 0:
        PaintCartoonFruit(canvas, level);
        break;
    case 1:
        PaintGemFruit(canvas, level);
        break;
    case 2:
        PaintPlanetFruit(canvas, level);
        break;
    // After the check, skin 3 is the only value that can arrive here.
    default:
        PaintAnimalFruit(canvas, level);
        break;
    }
}

Color FruitColor(int skin, int level)
{
    CheckFruit(skin, level);
    switch (skin)
    {
    case 0:
        return CartoonFruitColor(level);
    case 1:
        return GemFruitColor(level);
    case 2:
        return PlanetFruitColor(level);
    default:
        return AnimalFruitColor(level);
    }
}

std::string FruitName(int skin, int level)
{
    CheckFruit(skin, level);
    switch (skin)
    {
    case 0:
        return CartoonFruitName(level);
    case 1:
        return GemFruitName(level);
    case 2:
        return PlanetFruitName(level);
    default:
        return AnimalFruitName(level);
    }
}

} // namespace assetgen
