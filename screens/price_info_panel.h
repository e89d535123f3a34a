/** @file
 * `PriceInfoPanel`: what each fruit level is worth in coins at the end of a round, one slot
 * per level with the equipped skin's picture.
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

class PriceInfoPanel : public engine::Component
{
public:
    engine::Handle<engine::Button> closeButton;
    /// One slot per fruit level in level order: object 0 the picture, object 1 the value.
    std::vector<engine::Handle<GameObjContainer>> fruitList;

    void UpdateUI();
    void ClosePanel();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
};

} // namespace game
