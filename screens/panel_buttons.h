/** @file
 * `OnClick`: the wiring every panel's buttons share. A click calls an operation of the panel
 * (while the panel lives), then plays the button's sound ("click", "shutdown", or none: each
 * panel's buttons sound as its wiring gives them).
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/gui/button.h"

namespace game
{

/// Wires `button` (nothing when there is none) to call `op` on `panel`, then `sound`.
template <class Panel>
void OnClick(engine::Button* button, Panel& panel, void (Panel::*op)(), void (*sound)() = nullptr)
{
    if (!button)
        return;
    engine::Handle<Panel> self(&panel);
    button->onClick.AddListener(
        [self, op, sound]
        {
            if (Panel* p = self.Get())
                (p->*op)();
            if (sound)
                sound();
        });
}

} // namespace game
