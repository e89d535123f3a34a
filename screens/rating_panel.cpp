/*
 * Lets the player pick one to five stars, confirm, and be sent to the store page for a five. A
 * touched star sends its number up the hierarchy as a text message; StarChanging receives it,
 * keeps the grade, lights the stars and enables OK, and RatingPanel reads that grade when OK is
 * pressed. Enabling the panel clears the choice, so a grade from an earlier showing is not carried
 * over.
 */
#include "screens/rating_panel.h"

#include "economy/prop_ctrl.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/store/prefs.h"
#include "game/audio_mgr.h"
#include "screens/panel_buttons.h"

#include <charconv>
#include <string>

namespace game
{

// [SECTION] RatingPanel

bool RatingPanel::IsShouldShowPanel(int /*idx*/)
{
    return engine::Prefs::GetInt(KEY_COMMENT_GRADE, 0) <= 0 && PropCtrl::State().s_RatingShowCount < 3;
}

void RatingPanel::Start()
{
    OnClick(okBtn.Get(), *this, &RatingPanel::OnOKClick, &AudioMgr::NormalButtonClick);
    OnClick(closeBtn.Get(), *this, &RatingPanel::OnCloseClick);
}

void RatingPanel::OnEnable()
{
    if (StarChanging* stars = starChanging.Get())
        stars->Clear();
}

void RatingPanel::OnOKClick()
{
    // Without a star row the grade is 0, which is stored like any other but does not stop later
    // prompts, because IsShouldShowPanel treats only values above 0 as rated.
    const int grade = starChanging ? starChanging->Grade : 0;
    if (RatingOkBtnClick)
        RatingOkBtnClick(grade);
    engine::Prefs::SetInt(KEY_COMMENT_GRADE, grade);
    engine::Prefs::Save();
    if (grade == 5)
        engine::Platform::Host().OpenUrl(URL);
    GetObject().SetActive(false);
}

void RatingPanel::OnCloseClick()
{
    if (RatingCloseBtnClick)
        RatingCloseBtnClick();
    GetObject().SetActive(false);
}

void RatingPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(okBtn);
    map.Remap(closeBtn);
    map.Remap(starChanging);
}

// [SECTION] StarChanging

StarChanging::StarChanging()
{
    // The name must match the one StarClickHandler::Rate sends, since the two classes meet only
    // through this string.
    RegisterMessage("ChangeStar", &StarChanging::OnChangeStarMessage);
}

void StarChanging::OnChangeStarMessage(const std::string& grade)
{
    // Text that is no number leaves the 0 in place, which ChangeStar logs as an error.
    int value = 0;
    std::from_chars(grade.data(), grade.data() + grade.size(), value);
    ChangeStar(value);
}

void StarChanging::ChangeStar(int grade)
{
    if (grade < 1 || grade > 5)
        engine::DebugLog::LogError("Grade Error:" + std::to_string(grade));
    Grade = grade;
    // Entry k lights when k is below the grade: grade 3 lights entries 0, 1 and 2 and turns 3 and
    // 4 off.
    for (std::size_t k = 0; k < Stars.size(); ++k)
        if (engine::SceneObject* star = Stars[k].Get())
            star->SetActive(static_cast<int>(k) < grade);
    if (engine::Button* ok = OKBtn.Get())
        ok->SetInteractable(true);
}

void StarChanging::Clear()
{
    Grade = 0;
    for (const auto& h : Stars)
        if (engine::SceneObject* star = h.Get())
            star->SetActive(false);
    if (engine::Button* ok = OKBtn.Get())
        ok->SetInteractable(false);
}

void StarChanging::RemapReferences(engine::ReferenceMap& map)
{
    for (auto& h : Stars)
        map.Remap(h);
    map.Remap(OKBtn);
}

// [SECTION] StarClickHandler

void StarClickHandler::OnPointerEnter(engine::PointerEvent& /*event*/)
{
    Rate();
}

void StarClickHandler::OnPointerDown(engine::PointerEvent& /*event*/)
{
    Rate();
}

void StarClickHandler::Rate()
{
    // Up the hierarchy to the panel's star row.
    for (engine::SceneObject* o = &GetObject(); o; o = o->Parent())
        if (o->SendMessage("ChangeStar", std::to_string(Grade)) > 0)
            return;
}

} // namespace game
