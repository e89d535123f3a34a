/** @file
 * `ScriptedAdNetwork`: an ad network whose side the test plays. It records every call the
 * game makes, becomes initialised and has ads ready when the test says so, and raises the
 * events the test scripts: queued and handed out in the frame's poll like the simulated
 * network, or straight to the listeners from a thread of its own, as a phone's SDK may.
 */
#pragma once

#include "engine/platform/ad_network.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ads_test
{

class ScriptedAdNetwork final : public engine::AdNetwork
{
public:
    struct Call
    {
        std::string what;
        std::string unit;
        bool operator==(const Call&) const = default;
    };

    // --- What the game calls ---
    void SetSdkKey(std::string key) override { sdkKey = std::move(key); }
    void Initialize() override { calls.push_back({"Initialize", ""}); }
    bool IsInitialized() const override { return initialized; }
    void CreateBanner(std::string unit, engine::BannerPosition position) override
    {
        calls.push_back({"CreateBanner", unit});
        bannerPosition = position;
    }
    void ShowBanner(std::string_view unit) override { calls.push_back({"ShowBanner", std::string(unit)}); }
    void HideBanner(std::string_view unit) override { calls.push_back({"HideBanner", std::string(unit)}); }
    void LoadInterstitial(std::string unit) override { calls.push_back({"LoadInterstitial", unit}); }
    bool IsInterstitialReady(std::string_view unit) const override
    {
        return Ready(engine::AdFormat::Interstitial, unit);
    }
    void ShowInterstitial(std::string unit) override
    {
        calls.push_back({"ShowInterstitial", unit});
        ready[{engine::AdFormat::Interstitial, unit}] = false;
    }
    void LoadRewarded(std::string unit) override { calls.push_back({"LoadRewarded", unit}); }
    bool IsRewardedReady(std::string_view unit) const override
    {
        return Ready(engine::AdFormat::Rewarded, unit);
    }
    void ShowRewarded(std::string unit) override
    {
        calls.push_back({"ShowRewarded", unit});
        ready[{engine::AdFormat::Rewarded, unit}] = false;
    }
    int AddListener(Listener listener) override
    {
        listeners.emplace_back(++lastId, std::move(listener));
        return lastId;
    }
    void RemoveListener(int id) override
    {
        std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
    }

    void Poll() override
    {
        std::vector<engine::AdEvent> due;
        {
            std::lock_guard lock(mutex);
            due.swap(queued);
        }
        for (const auto& e : due)
        {
            if (e.type == engine::AdEventType::Loaded)
                ready[{e.format, e.adUnitId}] = true;
            Deliver(e);
        }
    }

    // --- What the test plays ---
    /// Queues an event for the next poll (any thread).
    void Raise(engine::AdEventType type, engine::AdFormat format, std::string unit, int code = 0)
    {
        engine::AdEvent e;
        e.type = type;
        e.format = format;
        e.adUnitId = std::move(unit);
        e.errorCode = code;
        std::lock_guard lock(mutex);
        queued.push_back(std::move(e));
    }
    /// Hands an event to the listeners now, from a thread of its own (the listeners run there).
    void RaiseOnOtherThread(engine::AdEventType type, engine::AdFormat format, std::string unit)
    {
        engine::AdEvent e;
        e.type = type;
        e.format = format;
        e.adUnitId = std::move(unit);
        std::thread worker(
            [this, e]
            {
                auto copy = e;
                copy.raisedOn = std::this_thread::get_id();
                Deliver(copy);
            });
        worker.join();
    }
    /// Calls named `what` so far.
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.what == what ? 1 : 0;
        return n;
    }

    std::string sdkKey;
    bool initialized = false;
    engine::BannerPosition bannerPosition = engine::BannerPosition::TopCenter;
    std::vector<Call> calls;
    std::map<std::pair<engine::AdFormat, std::string>, bool, std::less<>> ready;

private:
    bool Ready(engine::AdFormat format, std::string_view unit) const
    {
        const auto it = ready.find(std::pair<engine::AdFormat, std::string>{format, std::string(unit)});
        return it != ready.end() && it->second;
    }
    void Deliver(const engine::AdEvent& e)
    {
        for (const auto& [id, listener] : listeners)
            listener(e);
    }

    std::mutex mutex;
    std::vector<engine::AdEvent> queued;
    std::vector<std::pair<int, Listener>> listeners;
    int lastId = 0;
};

} // namespace ads_test
