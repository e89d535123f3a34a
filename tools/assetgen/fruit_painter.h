/** @file
 * Fruit pictures: 11 levels in 4 skins, each painted on a 256-unit square.
 *
 * Every picture is a round body that fills its square (the fruit's collider is a circle as
 * wide as the picture) on a transparent background; stems, leaves and ears may reach into
 * the corners. Skin 0 is glossy cartoon fruit, skin 1 cut gems, skin 2 planets and skin 3
 * pastel animals.
 */
#pragma once

#include "tools/assetgen/canvas.h"

#include <string>

namespace assetgen
{

constexpr int FRUIT_SKIN_COUNT = 4;
constexpr int FRUIT_LEVEL_COUNT = 11;
/// Design size of a fruit picture (units); the canvas scale maps it to pixels.
constexpr float FRUIT_DESIGN_SIZE = 256.0f;
/// Pixel size of the shipped pictures.
constexpr int FRUIT_PIXEL_SIZE = 256;

/// Paints fruit `level` of `skin` on a canvas whose design size is FRUIT_DESIGN_SIZE.
void PaintFruit(Canvas& canvas, int skin, int level);

/// The fruit's main colour, for its merge effect and trail.
Color FruitColor(int skin, int level);
/// What the picture shows ("cherry", "ruby", "moon", "chick").
std::string FruitName(int skin, int level);

// One painter per skin (fruit_cartoon.cpp, fruit_gem.cpp, fruit_planet.cpp, fruit_animal.cpp).
void PaintCartoonFruit(Canvas& canvas, int level);
void PaintGemFruit(Canvas& canvas, int level);
void PaintPlanetFruit(Canvas& canvas, int level);
void PaintAnimalFruit(Canvas& canvas, int level);
Color CartoonFruitColor(int level);
Color GemFruitColor(int level);
Color PlanetFruitColor(int level);
Color AnimalFruitColor(int level);
std::string CartoonFruitName(int level);
std::string GemFruitName(int level);
std::string PlanetFruitName(int level);
std::string AnimalFruitName(int level);

} // namespace assetgen
