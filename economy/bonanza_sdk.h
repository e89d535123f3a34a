/** @file
 * `BonanzaSDK`: stands for the cash-reward SDK inside the game, with the SDK's record types.
 * The SDK's service is absent from this build: its operations do nothing and report nothing.
 */
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <string>

namespace game
{

struct RewardInCustomEvent
{
    static constexpr int RewardTypeCash = 4;
    static constexpr int RewardTypeCoin = 5;
    int RewardType = RewardTypeCash;
    std::string RewardContent;
};

struct Goods
{
    int Id = 0;
    int Type = 0;
    std::string Name;
    std::string Image;
    std::string Price;
    int PointPrice = 0;
    std::string Des;
    int Stock = 0;
    int RedeemWay = 0;
};

struct CostType
{
    static constexpr int All = 0;
    static constexpr int Cash = 1;
    static constexpr int Token = 2;
};

struct RedeemWay
{
    static constexpr int All = 0;
    static constexpr int Token = 1;
    static constexpr int Cash = 2;
};

struct PayAccountType
{
    static constexpr int Paypal = 0;
    static constexpr int Alipay = 1;
};

class BonanzaSDK : public engine::Component
{
public:
    std::function<void(bool, const RewardInCustomEvent&)> OnLaunchEventFinishAction;

    /// On first use: the kept scene object "BonanzaSDK" with this component.
    static BonanzaSDK& Instance();

    void LaunchEvent(int /*sequence*/, std::function<void(bool, const RewardInCustomEvent&)> /*callback*/) {}
    void OnLaunchEventFinish(const std::string& /*result*/) {}

private:
    static inline engine::Handle<BonanzaSDK> s_instance;
};

} // namespace game
