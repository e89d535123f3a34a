/** @file
 * The list of UI, play-field and effect pictures: resource paths, sizes and nine-slice borders.
 */
#include "tools/assetgen/asset_catalog.h"
#include "tools/assetgen/ui_painter.h"

namespace assetgen
{
namespace
{

// Builds one catalogue entry and only stores the painter; nothing is drawn here. Callers pass the
// path without an extension, since ".png" is added here. Leaving out the slice keeps the default
// NineSlice, for pictures that are not stretched by parts.
PictureAsset Picture(std::string path, int w, int h, std::function<void(Canvas&)> paint, NineSlice slice = {})
{
    PictureAsset p;
    p.path = std::move(path) + ".png";
    p.width = w;
    p.height = h;
    p.paint = std::move(paint);
    p.slice = slice;
    p.group = "ui";
    return p;
}

// A colour with the word that ends its button's file name.
struct NamedColor
{
    const char* name;
    Color color;
};

// Each row gives two pictures, so "green" becomes both btn_green and btn_round_green. The words
// are part of the resource paths, so changing one renames the files that the UI looks up.
const NamedColor BUTTON_COLORS[] = {
    {"green", ui_colors::GREEN}, {"blue", ui_colors::BLUE},     {"orange", ui_colors::ORANGE},
    {"red", ui_colors::RED},     {"purple", ui_colors::PURPLE}, {"yellow", ui_colors::YELLOW},
    {"grey", ui_colors::GREY},
};

// A glyph with the word that follows "icon_" in its file name.
struct NamedGlyph
{
    const char* name;
    Glyph glyph;
};

// Each Glyph value has one row here. A new value gets no icon file until it is given a row,
// because the list is built from this table and not from the enum.
const NamedGlyph GLYPHS[] = {
    {"sound_on", Glyph::SoundOn},   {"sound_off", Glyph::SoundOff},  {"music_on", Glyph::MusicOn},
    {"music_off", Glyph::MusicOff}, {"vibration", Glyph::Vibration}, {"settings", Glyph::Settings},
    {"skin", Glyph::Skin},          {"close", Glyph::Close},         {"restart", Glyph::Restart},
    {"home", Glyph::Home},          {"video", Glyph::Video},         {"list", Glyph::List},
    {"language", Glyph::Language},  {"mail", Glyph::Mail},           {"privacy", Glyph::Privacy},
    {"terms", Glyph::Terms},        {"play", Glyph::Play},           {"plus", Glyph::Plus},
    {"check", Glyph::Check},        {"lock", Glyph::Lock},           {"info", Glyph::Info},
};

} // namespace

// Lists the pictures in a fixed order: buttons, panels, common widgets, icons, emoji pictures,
// play field, effects. Painters that need no extra argument are passed directly, and the others
// are wrapped in a lambda that binds their colour, glyph or flag.
std::vector<PictureAsset> UiPictures()
{
    std::vector<PictureAsset> list;
    for (const NamedColor& c : BUTTON_COLORS)
    {
        // The stored painter is called after this loop has ended, so it captures its own copy of
        // the colour.
        const Color color = c.color;
        // The first and third borders lie along the width, the second and fourth along the height.
        // Here 240 - 56 - 56 leaves a middle 128 wide and 120 - 48 - 60 leaves one 12 high. Each
        // border is larger than the corner radius of 44, so a bigger radius needs bigger borders
        // too.
        list.push_back(Picture(std::string("UIRes/Buttons/btn_") + c.name, 240, 120,
                               [color](Canvas& cv) { PaintButton(cv, color, 44); }, {56, 48, 56, 60}));
    }
    for (const NamedColor& c : BUTTON_COLORS)
    {
        const Color color = c.color;
        // No borders here, because stretching the middle of a circle would pull it out of round.
        list.push_back(Picture(std::string("UIRes/Buttons/btn_round_") + c.name, 128, 128,
                               [color](Canvas& cv) { PaintRoundButton(cv, color); }));
    }
    // Borders of 80 leave a middle of 256 - 160 = 96 in both directions.
    list.push_back(Picture("UIRes/Panels/panel", 256, 256, PaintPanel, {80, 80, 80, 80}));
    // The height keeps only 112 - 44 - 56 = 12 units of stretchable middle, so a change to either
    // the size or the borders must keep their sum below 112.
    list.push_back(Picture("UIRes/Panels/panel_header", 256, 112,
                           [](Canvas& cv) { PaintPanelHeader(cv, Hex(0xFF7AA8)); }, {48, 44, 48, 56}));
    list.push_back(Picture("UIRes/Panels/panel_inner", 128, 128, PaintPanelInner, {36, 36, 36, 36}));
    list.push_back(Picture("UIRes/Panels/slot", 160, 160, PaintSlot, {44, 44, 44, 44}));
    // Same canvas size as the plain slot but with borders of 48 instead of 44, so its stretchable
    // middle is 64 and not 72.
    list.push_back(Picture("UIRes/Panels/slot_selected", 160, 160, PaintSlotSelected, {48, 48, 48, 48}));
    list.push_back(Picture("UIRes/Panels/lock_cover", 160, 160, PaintLockCover));
    list.push_back(Picture("UIRes/Common/toggle_on", 160, 80, [](Canvas& cv) { PaintToggle(cv, true); }));
    list.push_back(Picture("UIRes/Common/toggle_off", 160, 80, [](Canvas& cv) { PaintToggle(cv, false); }));
    // Bars stretch only in length, so the borders along the height are 0. The end borders of 24
    // are half the height of 48, which is the room a half-round end needs. The track and both
    // fills share size and borders, so they line up when stretched to the same length.
    list.push_back(Picture("UIRes/Common/bar_track", 256, 48, PaintBarTrack, {24, 0, 24, 0}));
    list.push_back(Picture("UIRes/Common/bar_fill_green", 256, 48,
                           [](Canvas& cv) { PaintBarFill(cv, ui_colors::GREEN); }, {24, 0, 24, 0}));
    list.push_back(Picture("UIRes/Common/bar_fill_gold", 256, 48,
                           [](Canvas& cv) { PaintBarFill(cv, ui_colors::GOLD); }, {24, 0, 24, 0}));
    list.push_back(Picture("UIRes/Common/bar_thumb", 96, 96, PaintBarThumb));
    list.push_back(Picture("UIRes/Common/timer_track", 256, 256, PaintTimerTrack));
    list.push_back(Picture("UIRes/Common/timer_ring", 256, 256, PaintTimerRing));
    list.push_back(Picture("UIRes/default", 32, 32, PaintWhite));
    for (const NamedGlyph& g : GLYPHS)
    {
        const Glyph glyph = g.glyph;
        list.push_back(Picture(std::string("UIRes/Icons/icon_") + g.name, 128, 128,
                               [glyph](Canvas& cv) { PaintGlyph(cv, glyph); }));
    }
    list.push_back(Picture("UIRes/Icons/icon_coin", 128, 128, PaintCoin));
    list.push_back(Picture("UIRes/Icons/icon_cash", 128, 128, PaintCash));
    list.push_back(Picture("UIRes/Icons/icon_dollar", 128, 128, PaintDollarCoin));
    list.push_back(Picture("UIRes/Icons/icon_star", 128, 128, [](Canvas& cv) { PaintStarIcon(cv, true); }));
    list.push_back(
        Picture("UIRes/Icons/icon_star_empty", 128, 128, [](Canvas& cv) { PaintStarIcon(cv, false); }));
    list.push_back(Picture("UIRes/Icons/icon_trophy", 128, 128, PaintTrophy));

    // Inline pictures of emoji texts: currencies, faces and picture buttons by number.
    list.push_back(Picture("Emoji/Currency/1", 128, 128, PaintCoin));
    // The three currency pictures use the painters of icon_coin, icon_cash and icon_star at the
    // same size, so a change to one of those painters shows in both places.
    list.push_back(Picture("Emoji/Currency/2", 128, 128, PaintCash));
    list.push_back(Picture("Emoji/Currency/3", 128, 128, [](Canvas& cv) { PaintStarIcon(cv, true); }));
    // The mood is both the file name and the painter's argument. PaintEmojiFace tells only 2 and 3
    // apart from the rest, so raising the limit alone would repeat face 1.
    for (int mood = 1; mood <= 3; ++mood)
        list.push_back(Picture("Emoji/Face/" + std::to_string(mood), 128, 128,
                               [mood](Canvas& cv) { PaintEmojiFace(cv, mood); }));
    list.push_back(Picture("Emoji/Button/1", 128, 128,
                           [](Canvas& cv) { PaintEmojiButton(cv, ui_colors::GREEN, Glyph::Plus); }));
    list.push_back(Picture("Emoji/Button/2", 128, 128,
                           [](Canvas& cv) { PaintEmojiButton(cv, ui_colors::BLUE, Glyph::Play); }));

    list.push_back(Picture("Field/background", 540, 960, PaintFieldBackground));
    list.push_back(Picture("Field/box_back", 256, 256, PaintBoxBack, {56, 56, 56, 56}));
    // The wall stretches only in height, with 256 - 24 - 24 = 208 units of middle; the floor does
    // the same along its width, with 256 - 32 - 32 = 192.
    list.push_back(Picture("Field/wall", 48, 256, PaintWall, {0, 24, 0, 24}));
    list.push_back(Picture("Field/floor", 256, 64, PaintFloor, {32, 0, 32, 0}));
    list.push_back(Picture("Field/warning_line", 512, 24, PaintWarningLine));
    list.push_back(Picture("Field/guide_line", 24, 256, PaintGuideLine));
    list.push_back(Picture("Field/guide_dot", 32, 32, PaintGuideDot));

    list.push_back(Picture("Effects/particle", 64, 64, PaintParticle));
    list.push_back(Picture("Effects/sparkle", 128, 128, PaintSparkle));
    list.push_back(Picture("Effects/star", 64, 64, PaintStarParticle));
    list.push_back(Picture("Effects/ring", 256, 256, PaintRingEffect));
    list.push_back(Picture("Effects/glow", 256, 256, PaintGlow));
    list.push_back(Picture("Effects/droplet", 64, 64, PaintDroplet));
    list.push_back(Picture("Effects/confetti", 32, 16, PaintConfetti));
    return list;
}

} // namespace assetgen
