/** @file
 * `LayoutElement`: sizes set by hand for the layout of the parent (−1 = not set), with a
 * priority over what other components of the object report, or the object kept out of the
 * parent's layout altogether.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/gui/layout_interfaces.h"

namespace engine
{

// Stores the values it reports: the getters return the fields as they are, and every setter goes
// through `Set`, so a real change requests a new layout.
class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer
{
public:
    LayoutElement() { m_frameCalls = false; }
    LayoutElement(const LayoutElement&) = default;

    bool IgnoreLayout() const override { return m_IgnoreLayout; }
    void SetIgnoreLayout(bool v) { Set(m_IgnoreLayout, v); }
    void SetMinWidth(float v) { Set(m_MinWidth, v); }
    void SetMinHeight(float v) { Set(m_MinHeight, v); }
    void SetPreferredWidth(float v) { Set(m_PreferredWidth, v); }
    void SetPreferredHeight(float v) { Set(m_PreferredHeight, v); }
    void SetFlexibleWidth(float v) { Set(m_FlexibleWidth, v); }
    void SetFlexibleHeight(float v) { Set(m_FlexibleHeight, v); }
    void SetLayoutPriority(int v) { Set(m_LayoutPriority, v); }

    // Both calculate steps are empty because the sizes are set by hand and don't depend on
    // children.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float MinWidth() const override { return m_MinWidth; }
    float PreferredWidth() const override { return m_PreferredWidth; }
    float FlexibleWidth() const override { return m_FlexibleWidth; }
    float MinHeight() const override { return m_MinHeight; }
    float PreferredHeight() const override { return m_PreferredHeight; }
    float FlexibleHeight() const override { return m_FlexibleHeight; }
    int LayoutPriority() const override { return m_LayoutPriority; }

protected:
    // Switching the component on or off changes which sizes the parent's layout sees, so both
    // request a rebuild.
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    // Returns early on an equal value, so calling a setter repeatedly costs no rebuild. The field
    // is written before `SetDirty`, which may decline to mark; the new value is kept either way.
    template <class T>
    void Set(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
    void SetDirty();

    bool m_IgnoreLayout = false;
    float m_MinWidth = -1.0f;
    float m_MinHeight = -1.0f;
    float m_PreferredWidth = -1.0f;
    float m_PreferredHeight = -1.0f;
    float m_FlexibleWidth = -1.0f;
    float m_FlexibleHeight = -1.0f;
    // Above the 0 that `Image` and `LayoutGroup` report, so a size set here wins over theirs,
    // while one left at -1 lets theirs through.
    int m_LayoutPriority = 1;
};

} // namespace engine
