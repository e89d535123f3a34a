/*
 * Shows one shared text box on request and hides it again on a click. Start must have run before
 * ShowMessage can find the box; until then messages go to the log.
 */
#include "screens/message_box.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/text.h"
#include "game/audio_mgr.h"

namespace game
{
void HideOnClick(engine::Button* button, engine::Handle<engine::SceneObject> box)
{
    if (button)
        button->onClick.AddListener(
            [box]
            {
                // The box is held by handle, so a click after it is gone hides nothing and still
                // plays the sound.
                if (engine::SceneObject* obj = box.Get())
                    obj->SetActive(false);
                AudioMgr::CloseButtonClick();
            });
}

void MessageBox::Start()
{
    sInstance = this;
    HideOnClick(closeBtn.Get(), mainObj);
}

void MessageBox::ShowMessage(const std::string& content)
{
    MessageBox* box = sInstance.Get();
    engine::SceneObject* main = box ? box->mainObj.Get() : nullptr;
    if (!main)
    {
        engine::DebugLog::LogWarning("MessageBox.ShowMessage without a message box: " + content);
        return;
    }
    // The text is set before the box appears, so the previous message is not shown again.
    if (engine::Text* text = box->contentText.Get())
        text->SetText(content);
    main->SetActive(true);
}

void MessageBox::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(closeBtn);
    map.Remap(mainObj);
    map.Remap(contentText);
}

} // namespace game
