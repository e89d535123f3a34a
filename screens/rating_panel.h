/** @file
 * The rating prompt: `RatingPanel` with five stars (`StarChanging`; each star a
 * `StarClickHandler` that rates when the pointer reaches it) and an OK button that stays off
 * until a star is chosen. Any grade stores "comment_grade" and stops later prompts; five
 * stars also open the game's store page.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/gui/pointer_event.h"

#include <functional>
#include <vector>

namespace engine
{
class Button;
}

namespace game
{

class StarChanging;

class RatingPanel : public engine::Component
{
public:
    static constexpr const char* KEY_COMMENT_GRADE = "comment_grade";
    /// The game's page in the store (a build setting).
    static constexpr const char* URL = "https://play.example.invalid/store/apps/details?id=com.kelvaro.game";

    engine::Handle<engine::Button> okBtn;
    engine::Handle<engine::Button> closeBtn;
    engine::Handle<StarChanging> starChanging;
    std::function<void(int grade)> RatingOkBtnClick;
    std::function<void()> RatingCloseBtnClick;

    /// "comment_grade" is not above 0 and fewer than 3 prompts were shown today.
    static bool IsShouldShowPanel(int idx);

    void OnOKClick();
    void OnCloseClick();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;
    void OnEnable() override;
};

class StarChanging : public engine::Component
{
public:
    /// The five stars, lowest first.
    std::vector<engine::Handle<engine::SceneObject>> Stars;
    engine::Handle<engine::Button> OKBtn;
    int Grade = 0;

    StarChanging();

    /// Shows `grade` stars and makes OK usable (a grade outside 1..5 is logged and kept).
    void ChangeStar(int grade);
    /// No star shown and OK off: a new prompt starts without a choice.
    void Clear();

    void RemapReferences(engine::ReferenceMap& map) override;

private:
    void OnChangeStarMessage(const std::string& grade);
};

class StarClickHandler : public engine::Component,
                         public engine::IPointerEnterHandler,
                         public engine::IPointerDownHandler
{
public:
    int Grade = 1;

    void OnPointerEnter(engine::PointerEvent& event) override;
    void OnPointerDown(engine::PointerEvent& event) override;

private:
    void Rate();
};

} // namespace game
