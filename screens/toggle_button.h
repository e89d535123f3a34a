/** @file
 * `ToggleButton`: an on/off switch of the settings panel. A tap flips it, updates its look
 * (background sprite, the on and off decorations) and calls its callback; `SetSelected`
 * changes it without the callback.
 */
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <memory>

namespace engine
{
class Button;
class Image;
class Sprite;
} // namespace engine

namespace game
{

class ToggleButton : public engine::Component
{
public:
    std::shared_ptr<engine::Sprite> onSprite;
    std::shared_ptr<engine::Sprite> offSprite;
    engine::Handle<engine::Image> bgImage;
    engine::Handle<engine::Button> clickBtn;
    engine::Handle<engine::SceneObject> selObj;
    engine::Handle<engine::SceneObject> unSelObj;

    void SetSelected(bool selected);
    bool IsSelected() const { return _isSelected; }
    void SetCallBack(std::function<void()> callback) { _clickCallBack = std::move(callback); }
    void UpdateUI();
    void OnClickToggle();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;

private:
    bool _isSelected = false;
    std::function<void()> _clickCallBack;
};

} // namespace game
