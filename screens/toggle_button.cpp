/*
 * Keeps the switch state in one flag, which a tap or SetSelected writes first and UpdateUI then
 * copies to the two state objects and the background, skipping those whose handle gives null.
 */
#include "screens/toggle_button.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "screens/panel_buttons.h"

namespace game
{

void ToggleButton::Start()
{
    OnClick(clickBtn.Get(), *this, &ToggleButton::OnClickToggle);
}

void ToggleButton::OnClickToggle()
{
    _isSelected = !_isSelected;
    UpdateUI();
    // Runs after the flag and the look have changed, so the callback reads the new state; an empty
    // one is skipped.
    if (_clickCallBack)
        _clickCallBack();
}

void ToggleButton::SetSelected(bool selected)
{
    _isSelected = selected;
    UpdateUI();
}

void ToggleButton::UpdateUI()
{
    if (engine::SceneObject* obj = selObj.Get())
        obj->SetActive(_isSelected);
    if (engine::SceneObject* obj = unSelObj.Get())
        obj->SetActive(!_isSelected);
    if (engine::Image* image = bgImage.Get())
        image->SetSprite(_isSelected ? onSprite : offSprite);
}

void ToggleButton::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(bgImage);
    map.Remap(clickBtn);
    map.Remap(selObj);
    map.Remap(unSelObj);
}

} // namespace game
