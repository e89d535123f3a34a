/*
 * Turns pointer events into two flags, inside and down, and derives the target graphic's tint from
 * them and from interactability. The handlers change a flag and retint at once. Update retints
 * too, because the setters and the canvas groups above change state without telling the button.
 * Pointer clicks go through Click, which checks interactability at that moment.
 */
#include "engine/gui/button.h"

#include "engine/core/scene_object.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/graphic.h"

namespace engine
{

bool Button::IsInteractable() const
{
    return m_Interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetObject());
}

void Button::SetTargetGraphic(Graphic* graphic)
{
    // The graphic being replaced goes back to white so that it does not keep a state colour;
    // passing the current graphic again skips this.
    if (Graphic* old = m_TargetGraphic.Get(); old && old != graphic)
        old->SetTint(Color::White());
    m_TargetGraphic = graphic;
    ApplyTint();
}

void Button::Click()
{
    if (IsInteractable())
        onClick.Invoke();
}

void Button::Awake()
{
    if (!m_TargetGraphic.Get())
        m_TargetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Button::OnDisable()
{
    _pointerInside = false;
    _pointerDown = false;
    // Set directly, since ApplyTint picks the disabled colour for a button that is not active and
    // enabled.
    if (Graphic* target = m_TargetGraphic.Get(); target && m_Transition == Transition::ColorTint)
        target->SetTint(m_Colors.normal);
}

void Button::Update(float /*dt*/)
{
    ApplyTint();
}

void Button::OnPointerDown(PointerEvent& event)
{
    if (event.button != PointerEvent::InputButton::Left)
        return;
    _pointerDown = true;
    ApplyTint();
}

void Button::OnPointerUp(PointerEvent& event)
{
    if (event.button != PointerEvent::InputButton::Left)
        return;
    _pointerDown = false;
    ApplyTint();
}

void Button::OnPointerEnter(PointerEvent& /*event*/)
{
    _pointerInside = true;
    ApplyTint();
}

void Button::OnPointerExit(PointerEvent& /*event*/)
{
    _pointerInside = false;
    ApplyTint();
}

void Button::OnPointerClick(PointerEvent& event)
{
    if (event.button != PointerEvent::InputButton::Left)
        return;
    Click();
}

void Button::ApplyTint()
{
    Graphic* target = m_TargetGraphic.Get();
    if (!target || m_Transition != Transition::ColorTint)
        return;
    // Disabled wins over pressed, pressed over highlighted. A press dragged outside shows normal
    // but keeps its flag, so coming back shows pressed again.
    Color tint = m_Colors.normal;
    if (!IsInteractable())
        tint = m_Colors.disabled;
    else if (_pointerDown && _pointerInside)
        tint = m_Colors.pressed;
    else if (_pointerInside)
        tint = m_Colors.highlighted;
    // Alpha stays unscaled: with a multiplier of 0.5, a channel of 0.8 becomes 0.4.
    tint.r *= m_Colors.colorMultiplier;
    tint.g *= m_Colors.colorMultiplier;
    tint.b *= m_Colors.colorMultiplier;
    if (!(target->Tint() == tint))
        target->SetTint(tint);
}

void Button::RemapReferences(ReferenceMap& map)
{
    map.Remap(m_TargetGraphic);
}

} // namespace engine
