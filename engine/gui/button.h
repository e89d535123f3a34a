/** @file
 * `Button`: calls its click listeners, in the order they were added, when a pointer clicks
 * it while it is interactable (its own flag, and every canvas group above allows it). Its
 * target graphic (the graphic on its object unless set) is tinted for the normal,
 * highlighted (pointer over it), pressed and disabled states.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"
#include "engine/gui/gui_types.h"
#include "engine/gui/pointer_event.h"

namespace engine
{

class Graphic;

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerClickHandler
{
public:
    enum class Transition
    {
        None,
        ColorTint,
    };
    struct ColorBlock
    {
        Color normal = Color::White();
        Color highlighted = Color::FromBytes(245, 245, 245);
        Color pressed = Color::FromBytes(200, 200, 200);
        Color disabled = Color::FromBytes(200, 200, 200, 128);
        float colorMultiplier = 1.0f;
        bool operator==(const ColorBlock&) const = default;
    };

    Button() = default;
    Button(const Button&) = default;

    /// Called in order on each click.
    UIEvent<> onClick;

    bool Interactable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    /// Interactable here and allowed by the canvas groups above, and active and enabled.
    bool IsInteractable() const;
    Graphic* TargetGraphic() const { return m_TargetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    Transition GetTransition() const { return m_Transition; }
    void SetTransition(Transition transition) { m_Transition = transition; }
    const ColorBlock& Colors() const { return m_Colors; }
    void SetColors(const ColorBlock& colors) { m_Colors = colors; }

    /// Clicks the button as a pointer would (does nothing unless interactable).
    void Click();

    void OnPointerDown(PointerEvent& event) override;
    void OnPointerUp(PointerEvent& event) override;
    void OnPointerEnter(PointerEvent& event) override;
    void OnPointerExit(PointerEvent& event) override;
    void OnPointerClick(PointerEvent& event) override;

    void RemapReferences(ReferenceMap& map) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void Update(float dt) override;

private:
    void ApplyTint();

    bool m_Interactable = true;
    Handle<Graphic> m_TargetGraphic;
    Transition m_Transition = Transition::ColorTint;
    ColorBlock m_Colors;
    bool _pointerInside = false;
    bool _pointerDown = false;
};

} // namespace engine
