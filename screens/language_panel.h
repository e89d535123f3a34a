/** @file
 * `LanguagePanel`: a grid of the six languages, the current one first and marked; a tap on
 * another changes the game's language at once (every text follows).
 */
#pragma once

#include "engine/core/component.h"

#include <vector>

namespace engine
{
class Button;
}

namespace game
{

class GameObjContainer;

class LanguagePanel : public engine::Component
{
public:
    engine::Handle<engine::Button> closeBtn;
    /// Its first six children are the language items, each with a button and a container.
    engine::Handle<engine::SceneObject> gridTrans;
    /// The items: object 0 the marker, objects 1 to 3 texts (name alone, or name and subtitle).
    std::vector<engine::Handle<GameObjContainer>> itemObjList;
    /// Word key of the first language's name: 207 + 2L names language L, 208 + 2L its subtitle.
    int startLanguageKey = 207;

    void UpdateUI();
    void OnSelItem(int index);
    void OnClosePanel();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    /// Throws std::logic_error when the grid has fewer than six items with a button and a
    /// container each.
    void Awake() override;
    void OnEnable() override;

private:
    void UpdateItem(GameObjContainer& item, int language);
};

} // namespace game
