/*
 * Binds the grid's children to languages by their position at creation and repaints them from the
 * current language. `Awake` fills `itemObjList`, whose index is the language number from then on;
 * enabling the panel or tapping an item goes through `UpdateUI`, which rewrites each item.
 */
#include "screens/language_panel.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/text.h"
#include "game/audio_mgr.h"
#include "game/game_obj_container.h"
#include "screens/panel_buttons.h"
#include "ui/language_ctrl.h"

#include <stdexcept>

using namespace ui;

namespace game
{

void LanguagePanel::Awake()
{
    OnClick(closeBtn.Get(), *this, &LanguagePanel::OnClosePanel, &AudioMgr::CloseButtonClick);
    engine::Handle<LanguagePanel> self(this);
    engine::SceneObject* grid = gridTrans.Get();
    // Checked before the loop, so that `Child(i)` never reaches past the grid's last child.
    if (!grid || grid->ChildCount() < LanguageCtrl::LANGUAGE_COUNT)
        throw std::logic_error("the language grid needs six items");
    itemObjList.clear();
    for (int i = 0; i < LanguageCtrl::LANGUAGE_COUNT; ++i)
    {
        engine::SceneObject& child = *grid->Child(i);
        auto* button = child.GetComponent<engine::Button>();
        auto* container = child.GetComponent<GameObjContainer>();
        if (!button || !container)
            throw std::logic_error("language item " + std::to_string(i) + " needs a button and a container");
        // The listener keeps `i` by value, so a button goes on selecting its own language after
        // `UpdateItem` has moved the items around.
        button->onClick.AddListener(
            [self, i]
            {
                if (LanguagePanel* panel = self.Get())
                    panel->OnSelItem(i);
                AudioMgr::NormalButtonClick();
            });
        itemObjList.emplace_back(container);
    }
}

void LanguagePanel::OnEnable()
{
    UpdateUI();
}

void LanguagePanel::OnSelItem(int index)
{
    // Tapping the current language changes nothing, but the items are repainted all the same.
    if (index != LanguageCtrl::GetCurLanguage())
        if (LanguageCtrl* language = LanguageCtrl::InstanceIfAny())
            language->ChangeLanguage(static_cast<GameLanguage>(index));
    UpdateUI();
}

void LanguagePanel::UpdateUI()
{
    // Goes through the stored list, not the grid's children, because `UpdateItem` reorders those
    // during this very loop.
    for (int language = 0; language < static_cast<int>(itemObjList.size()); ++language)
        if (GameObjContainer* item = itemObjList[static_cast<std::size_t>(language)].Get())
            UpdateItem(*item, language);
}

void LanguagePanel::UpdateItem(GameObjContainer& item, int language)
{
    const bool current = language == LanguageCtrl::GetCurLanguage();
    if (engine::SceneObject* marker = item.GetGameObj(0))
        marker->SetActive(current);
    if (current)
        item.GetObject().SetSiblingIndex(0);
    const engine::Color colour = current ? engine::Color{1, 1, 1, 1} : engine::Color{0, 0.38f, 0.65f, 1};
    // Language 2 with the default start key takes its name from 207 + 4 = 211 and its subtitle
    // from 212.
    const std::string name = LanguageCtrl::GetWordByKey(startLanguageKey + 2 * language);
    const std::string subtitle = LanguageCtrl::GetWordByKey(startLanguageKey + 2 * language + 1);
    // Without a subtitle the name goes into the first text and the other two are blank; with one,
    // the first is blank and the others hold name and subtitle. All three are written each time,
    // so no text of the other arrangement lingers.
    const std::string texts[3] = {subtitle.empty() ? name : "", subtitle.empty() ? "" : name, subtitle};
    for (int i = 0; i < 3; ++i)
        if (engine::SceneObject* obj = item.GetGameObj(i + 1))
            if (auto* text = obj->GetComponent<engine::Text>())
            {
                text->SetColor(colour);
                text->SetText(texts[i]);
            }
}

void LanguagePanel::OnClosePanel()
{
    GetObject().SetActive(false);
}

void LanguagePanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(closeBtn);
    map.Remap(gridTrans);
    for (auto& h : itemObjList)
        map.Remap(h);
}

} // namespace game
