/** @file
 * Small look-and-layout components of the framework's UI:
 *
 * - `TagData`: free values attached to a scene object;
 * - `TextHolder`: names a text elsewhere in the subtree;
 * - `TextSizeAdapter`: sizes a text's rectangle to its content, in whole cells;
 * - `UIDepth`: keeps a subtree's sorting order relative to the layer it is in;
 * - `SpriteGroup`: a picture per state (normal, disabled) of an image;
 * - `PointerClickButton`: a button whose pointer click carries the pointer data.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/gui/gui_types.h"
#include "engine/gui/pointer_event.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
class Sprite;
class Text;
class Transform;
} // namespace engine

namespace ui
{

class TagData : public engine::Component
{
public:
    TagData() { m_frameCalls = false; }
    int data = 0;
    std::any obj;
};

class TextHolder : public engine::Component
{
public:
    TextHolder() { m_frameCalls = false; }
    void SetText(const std::string& value);
    void SetTextActive(bool active);
    void RemapReferences(engine::ReferenceMap& map) override;

    engine::Handle<engine::Text> text;
};

class TextSizeAdapter : public engine::Component
{
public:
    /// The rectangle := the text's preferred size, each rounded up to whole cells.
    void UpdateTextSize();
    /// x rounded up to a multiple of `cell`; x itself for a cell below 1.
    static float Fit(float x, float cell);

    float m_CellWidth = 0.0f;
    float m_CellHeight = 0.0f;

protected:
    void Awake() override { UpdateTextSize(); }
};

class UIDepth : public engine::Component
{
public:
    /// A UI depth overrides its canvas's sorting at root + order; otherwise the renderers of
    /// the subtree shift by the change of root.
    void SetOrder(int root);
    static void SetRenderOrder(engine::Transform& transform, int delta);
    /// `SetOrder(root)` on every depth of the subtree, parents before children.
    static void ApplySortingOrderInViewTree(engine::Transform& transform, int root);

    int order = 0;
    bool isUI = true;
    /// The layer order last applied; −1 before the first.
    int rootOrder = -1;

protected:
    void Start() override;
};

class SpriteGroup : public engine::Component
{
public:
    static constexpr int StateNormal = 0;
    static constexpr int StateDisabled = 1;

    SpriteGroup() { m_frameCalls = false; }
    int State() const { return _state; }
    void SetState(int value);
    bool StateEnabled() const { return _state == StateNormal; }
    void SetStateEnabled(bool enabled) { SetState(enabled ? StateNormal : StateDisabled); }

    std::vector<std::shared_ptr<engine::Sprite>> m_Sprites;

private:
    int _state = StateNormal;
};

/// The pointer data of a click.
using PointerClickedEvent = engine::UIEvent<engine::PointerEvent&>;

class PointerClickButton : public engine::Component, public engine::IPointerClickHandler
{
public:
    PointerClickButton() { m_frameCalls = false; }
    void OnPointerClick(engine::PointerEvent& event) override;

    PointerClickedEvent onPointerClick;
};

} // namespace ui
