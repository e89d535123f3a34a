/** @file
 * `Dialog`: a translucent layer shown on top of the current one (the layer below keeps
 * taking clicks), destroyed when popped. Its clicks go to a listener, or dismiss it. Masks dim
 * the screen around a highlighted rectangle. `GeneralDialog` is the ready-made message dialog
 * with up to two buttons.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/core/scene_object.h"
#include "ui/layer_main.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine
{
class RectTransform;
class Sprite;
class Text;
} // namespace engine

namespace ui
{

class Dialog;
using OnDialogClick = std::function<void(Dialog&, engine::SceneObject&)>;

enum class MaskType
{
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
};

class Dialog : public LayerMain
{
public:
    /// "#99000000": black at alpha 153/255.
    static constexpr engine::Color DEFAULT_MASK_COLOR{0, 0, 0, 153.0f / 255.0f};

    /// Shows a dialog from a template: added to the stack as a layer and pushed. Throws
    /// std::logic_error("prefab is null.") without a template and "No Component T found in
    /// NAME" when its root has no T. None when the stack already holds a layer of that name.
    template <class T = Dialog>
    static T* Show(const engine::SceneObject* prefab, OnDialogClick onClick, bool animate);
    /// The same from a template in the resources folder (not cached).
    template <class T = Dialog>
    static T* Show(const std::string& prefabPath, OnDialogClick onClick, bool animate);

    /// Pops this dialog (with its exit animation) if the stack lets it take input.
    virtual void Dismiss() { Dismiss(true); }
    void Dismiss(bool animateEnable);
    /// One dimming strip beside `refRt`, widened by `margin`; `color` "#AARRGGBB" (empty: default).
    engine::RectTransform* AddMask(engine::RectTransform& refRt, engine::Vec2 margin, MaskType maskType,
                                   std::string_view color = {});
    /// Four strips (top, left, right, bottom) that leave `refRt` plus `margin` undimmed.
    void AddMaskAround(engine::RectTransform& refRt, engine::Vec2 margin, std::string_view color = {});

    bool IsOpaque() const override { return false; }
    bool IsDialog() const override { return true; }
    void OnBackPressed() override {}
    void OnClick(engine::SceneObject& go) override;

    bool m_BanEscape = true;
    OnDialogClick listener;

protected:
    void Awake() override;

private:
    static Dialog* ShowTemplate(const engine::SceneObject* prefab, bool animate, LayerMain*& layer);
};

class GeneralDialog : public Dialog
{
public:
    static constexpr const char* BUTTON_NEGATIVE = "button_negative";
    static constexpr const char* BUTTON_POSITIVE = "button_positive";

    /// The message ("\n" written as backslash-n is a line break).
    void SetContentText(const std::string& text);
    /// Applies the message and the button sprites; a button without a sprite is hidden, and
    /// the row with both when neither shows.
    void ApplyResource();

    std::string m_Content;
    std::shared_ptr<engine::Sprite> m_ButtonNegativeBg;
    std::shared_ptr<engine::Sprite> m_ButtonPositiveBg;

protected:
    void Awake() override;

private:
    engine::Handle<engine::SceneObject> mContentText;
    engine::Handle<engine::SceneObject> mButtonNegative;
    engine::Handle<engine::SceneObject> mButtonPositive;
    engine::Handle<engine::SceneObject> mButtons;
};

// Template definitions -----------------------------------------------------------------------

/// Dialog templates by resource path ("UIRes/Dialogs/..."): the scene builders register the
/// object trees they build, as the resources folder holds no object trees.
void RegisterDialogTemplate(const std::string& prefabPath, const engine::SceneObject& prefab);
/// The template registered at `prefabPath`; throws ResourceNotFoundError when there is none.
const engine::SceneObject& LoadDialogTemplate(const std::string& prefabPath);
/// Readable name of a type, for messages.
std::string DialogTypeName(const std::type_info& type);

template <class T>
T* Dialog::Show(const engine::SceneObject* prefab, OnDialogClick onClick, bool animate)
{
    LayerMain* layer = nullptr;
    ShowTemplate(prefab, animate, layer);
    if (!layer)
        return nullptr;
    T* dialog = layer->GetObject().template GetComponent<T>();
    if (!dialog)
        throw std::logic_error("No Component " + DialogTypeName(typeid(T)) + " found in " + prefab->Name());
    dialog->SetLayerManager(layer->layerManager());
    dialog->listener = std::move(onClick);
    return dialog;
}

template <class T>
T* Dialog::Show(const std::string& prefabPath, OnDialogClick onClick, bool animate)
{
    return Show<T>(&LoadDialogTemplate(prefabPath), std::move(onClick), animate);
}

} // namespace ui
