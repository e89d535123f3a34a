/** @file
 * `MessageBox`: a box with a text for any part of the game (`ShowMessage`). It stays active
 * in the scene so that its start step registers it; only its visible box (`mainObj`) is shown
 * and hidden. Without a box in the scene the message is logged.
 */
#pragma once

#include "engine/core/component.h"

#include <stdexcept>
#include <string>

namespace engine
{
class Button;
class Text;
} // namespace engine

namespace game
{

/// Wires `button` to hide `box`, then play the close sound (the boxes' close buttons).
void HideOnClick(engine::Button* button, engine::Handle<engine::SceneObject> box);

class MessageBox : public engine::Component
{
public:
    static inline engine::Handle<MessageBox> sInstance;
    /// The running scene's `MessageBox` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static MessageBox& Instance()
    {
        if (MessageBox* found = sInstance.Get())
            return *found;
        throw std::logic_error("MessageBox: the running scene has none");
    }
    /// The running scene's `MessageBox`, or nullptr when the scene has none.
    static MessageBox* InstanceIfAny() { return sInstance.Get(); }

    engine::Handle<engine::Button> closeBtn;
    engine::Handle<engine::SceneObject> mainObj;
    engine::Handle<engine::Text> contentText;

    /// Shows the box with `content`; without a box in the scene it is logged.
    static void ShowMessage(const std::string& content);

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
};

} // namespace game
