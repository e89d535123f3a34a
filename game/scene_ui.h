/** @file
 * Building blocks of the game scene's UI: pictures from the generated art (with the 9-slice
 * borders the generator wrote), UI objects placed by anchors, labels, localised labels, pill
 * and round buttons, and the frame every panel shares (a dimmed backdrop that takes the
 * touches, a card with a title ribbon and a close button).
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/sprite.h"

#include <memory>
#include <string>

namespace engine
{
class Button;
class Image;
class SceneObject;
class Text;
} // namespace engine

namespace game::scene_ui
{

/// The picture at `path` of the resources folder; its 9-slice border from the generator's
/// "UIRes/slices" when it has one. Logs and answers none when the picture is missing.
std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path,
                                           float pixelsPerUnit = engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path, float pixelsPerUnit,
                                           engine::SpriteBorder border);

/// A UI object under `parent`, anchored between `anchorMin` and `anchorMax`.
engine::SceneObject& MakeUI(const std::string& name, engine::SceneObject* parent, engine::Vec2 anchorMin,
                            engine::Vec2 anchorMax, engine::Vec2 position, engine::Vec2 size);
/// A UI object of `size` centred at `position` from its parent's centre.
engine::SceneObject& MakeCentred(const std::string& name, engine::SceneObject* parent, engine::Vec2 position,
                                 engine::Vec2 size);
/// An image (sliced when the picture has a border) that does not take touches.
engine::Image& MakeImage(const std::string& name, engine::SceneObject* parent, const std::string& picture,
                         engine::Vec2 position, engine::Vec2 size);

/// A single-line label, centred, shrinking to fit its box.
engine::Text& MakeLabel(const std::string& name, engine::SceneObject* parent, engine::Vec2 position,
                        engine::Vec2 size, int fontSize, engine::Color colour, bool bold = true);
/// A label that shows the word of `key` in the current language (and follows changes).
engine::Text& MakeWord(const std::string& name, engine::SceneObject* parent, int key, engine::Vec2 position,
                       engine::Vec2 size, int fontSize, engine::Color colour, bool bold = true);
/// A paragraph: wrapped, centred, shrinking to fit its box.
engine::Text& MakeParagraph(const std::string& name, engine::SceneObject* parent, int key,
                            engine::Vec2 position, engine::Vec2 size, int fontSize, engine::Color colour);

/// A pill button of `colour` ("green", "blue", ...) with a localised caption and, when
/// `icon` is not empty, an icon at its left.
engine::Button& MakePillButton(const std::string& name, engine::SceneObject* parent, engine::Vec2 position,
                               engine::Vec2 size, const std::string& colour, int captionKey,
                               const std::string& icon = {});
/// A round button of `colour` with an icon, anchored at the parent's top-right corner.
engine::Button& MakeIconButton(const std::string& name, engine::SceneObject* parent, engine::Vec2 position,
                               const std::string& icon, const std::string& colour);

/// The parts of a panel's frame.
struct PanelFrame
{
    engine::SceneObject* root = nullptr; ///< the panel's object (full screen), inactive
    engine::SceneObject* card = nullptr; ///< the card in its middle
    engine::Button* closeButton = nullptr;
};

/// A panel under `canvas`: a full-screen dim backdrop that takes every touch, a card of
/// `size` (reference units) in the middle with a title ribbon showing the word of
/// `titleKey`, and, with `withClose`, a round close button on the card's corner. The card
/// is scaled down on canvases smaller than the reference (`UIAdapt`). Inactive.
PanelFrame MakePanel(const std::string& name, engine::SceneObject& canvas, engine::Vec2 size, int titleKey,
                     bool withClose = true);

/// Colours of the UI.
namespace colours
{
constexpr engine::Color BROWN{120 / 255.0f, 70 / 255.0f, 40 / 255.0f, 1.0f};
constexpr engine::Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color SOFT{150 / 255.0f, 110 / 255.0f, 80 / 255.0f, 1.0f};
} // namespace colours

} // namespace game::scene_ui
