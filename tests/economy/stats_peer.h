/** @file
 * `StatsPeer`: the development statistics server on 127.0.0.1 (any free port) as the real
 * peer of a game test, and the SDK configuration that points the game at it (plain or
 * DES-encrypted reports, the A/B request). `Frames` steps the game and lets its posts and the
 * A/B request reach the server.
 */
#pragma once

#include "engine/net/web_request.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"
#include "tests/game/game_world.h"
#include "tests/support/test_support.h"
#include "tools/statsd/stats_server.h"

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace economy_test
{

class StatsPeer
{
public:
    static constexpr const char* DES_KEY = "k3lv4r0!";

    /// `plan`: the A/B answer (a JSON object text); none: the server's built-in plan.
    explicit StatsPeer(bool encrypt, std::optional<std::string> plan = {})
    {
        statsd::StatsServerOptions options;
        options.port = 0;
        options.database = _dir / "reports.sqlite";
        options.desKey = DES_KEY;
        options.project = "kelvaro-test";
        options.token = "tok-econ";
        options.abAccessKey = "ab-access-key";
        options.abDesKey = "abdeskey";
        if (plan)
        {
            options.planFile = _dir / "plan.json";
            std::ofstream(*options.planFile, std::ios::binary | std::ios::trunc) << *plan;
        }
        server = std::make_unique<statsd::StatsServer>(options);
        server->Start();

        nlohmann::ordered_json config = {
            {"server", server->BaseUrl() + "/stats" + (encrypt ? "/e" : "")},
            {"project", "kelvaro-test"},
            {"token", "tok-econ"},
            {"key", DES_KEY},
            {"postTimeout", 5},
            {"googleAdIdTimeout", 1},
            {"multipleDataLimit", 5},
            {"androidLibraryRoot", "com.example.gamesdk"},
            {"appsflyerDevKey", "dev-key-for-tests"},
            {"appsflyerDebug", false},
            {"androidSdkPackageName", ""},
            {"initBonanzaAuto", false},
            {"showGameSdkUnencryptedData", false},
            {"abtestServer", server->BaseUrl() + "/ab"},
            {"abtestSid", "sid-7"},
            {"abtestCid", "cid-3"},
            {"abtestProdKey", "prod-key-9"},
            {"abtestAccessKey", "ab-access-key"},
            {"abtestDesKey", "abdeskey"},
        };
        const auto file = _dir / "sdk-config.json";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << config.dump(2);
        GameSdk::SdkConfig::UseConfigFile(file);
    }
    ~StatsPeer()
    {
        GameSdk::SdkConfig::UseConfigFile({});
        server->Stop();
    }

    /// Steps frames until `done` (at most `maxFrames`), letting requests in flight progress
    /// (bounded waits on the network, so the outcome does not depend on the machine's speed).
    static bool Frames(game_test::TestWorld& world, const std::function<bool()>& done, int maxFrames)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            if (done())
                return true;
            world.StepFrames(1);
            // The queue posts what its file worker has made durable: let it finish first.
            if (GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny();
                sdk && sdk->Scheduler())
                sdk->Scheduler()->WaitForFileWork(std::chrono::seconds(10));
            for (int poll = 0; poll < 200 && engine::WebRequest::PendingCount() > 0; ++poll)
            {
                engine::WebRequest::WaitForNetwork(10);
                engine::WebRequest::PollAll();
            }
        }
        return done();
    }

    std::size_t Stored(int protocol, const std::string& event = {}) const
    {
        statsd::ReportFilter filter;
        filter.protocol = protocol;
        if (!event.empty())
            filter.event = event;
        return server->Store().List(filter).size();
    }

    std::unique_ptr<statsd::StatsServer> server;

private:
    testing_support::TempDir _dir;
};

} // namespace economy_test
