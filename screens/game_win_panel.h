/** @file
 * `GameWinPanel`: the result of a round. It shows this round's and the best score, pays the
 * coins for the fruits left on the board at once, reveals the fruits level by level (two
 * slots every 0.4 s, a second after opening) and then the total, offers to double the coins
 * with a rewarded video, and restarts.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/sched/routine.h"

#include <map>
#include <vector>

namespace engine
{
class Button;
class Text;
} // namespace engine

namespace game
{

class GameObjContainer;

class GameWinPanel : public engine::Component
{
public:
    engine::Handle<engine::Text> bestScoreText;
    engine::Handle<engine::Text> currentScoreText;
    engine::Handle<engine::Text> totalGoldText;
    /// One slot per fruit level that can be on the board: object 0 the picture, 1 the count.
    std::vector<engine::Handle<GameObjContainer>> fruitList;
    engine::Handle<engine::Button> adButton;
    engine::Handle<engine::Button> restartButton;
    engine::Handle<engine::SceneObject> doubleObj;
    engine::Handle<engine::SceneObject> totalObj;

    GameWinPanel();

    /// Fills the panel for a round that scored `currentScore` and pays the board's coins.
    void UpdateUI(int currentScore);
    void OnClickAd();
    void RestartGame();
    void PlayFruitAni();
    /// Fruits of the running level by level, lowest level first.
    static std::map<int, int> GetLevelBoxDic();

    int TotalGold() const { return _totalGold; }
    /// The double-coins video was asked for and has not answered yet.
    bool IsAdPending() const { return _adPending; }
    /// The coins paid for this round so far (doubled after the video).
    int PaidGold() const { return _doubled ? 2 * _totalGold : _totalGold; }

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;

private:
    engine::Routine IShowFruits();
    void OnWatchAdSuccess();
    void ShowTotal();

    int _totalGold = 0;
    std::map<int, int> _levelBoxDic;
    bool _doubled = false;
    bool _adPending = false;
};

} // namespace game
