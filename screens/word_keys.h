/** @file
 * Keys of the game's words in the word sheet "Tycora_Language". 207 + 2L is the name of
 * language L and 208 + 2L its subtitle (empty for the language in its own column).
 */
#pragma once

namespace game::words
{

// The combo words of the HUD.
constexpr int GOOD = 1;
constexpr int GREAT = 2;
constexpr int SUPER = 3;
constexpr int AMAZING = 4;
constexpr int INCREDIBLE = 5;

// Revive offer.
constexpr int CONTINUE_TITLE = 10;
constexpr int REVIVE_HINT = 11;
constexpr int REVIVE = 12;
constexpr int NO_THANKS = 13;

// Result.
constexpr int GAME_OVER = 20;
constexpr int SCORE = 21;
constexpr int BEST = 22;
constexpr int COINS_EARNED = 23;
constexpr int DOUBLE = 24;
constexpr int PLAY_AGAIN = 25;
constexpr int FRUITS_LEFT = 26;

// Celebrations.
constexpr int CONGRATULATIONS = 30;
constexpr int NEW_FRUIT = 31;
constexpr int CONTINUE = 32;
constexpr int NEW_SKIN = 40;
constexpr int NEW_SKIN_HINT = 41;
constexpr int OK = 42;

// Fruit values.
constexpr int FRUIT_VALUES = 50;
constexpr int FRUIT_VALUES_HINT = 51;

// Skin shop.
constexpr int SKINS = 60;
constexpr int BUY = 61;
constexpr int EQUIP = 62;
constexpr int IN_USE = 63;

// Settings.
constexpr int SETTINGS = 70;
constexpr int SOUND = 71;
constexpr int CONTACT_US = 73;
constexpr int PRIVACY_POLICY = 74;
constexpr int TERMS_OF_USE = 75;
constexpr int LANGUAGE = 76;

// Rating.
constexpr int RATE_TITLE = 80;
constexpr int RATE_HINT = 81;
constexpr int RATE = 82;

// Notices.
constexpr int NO_CONNECTION = 90;
constexpr int NO_CONNECTION_HINT = 91;
constexpr int MESSAGE = 95;

constexpr int FIRST_LANGUAGE_NAME = 207;

} // namespace game::words
