/*
 * Sets up both ends of a test connection from one settings object: the options of a local server
 * and the JSON file the SDK reads. The server starts first, because the file holds its URL and the
 * port is chosen by the system at start. The JSON stays in memory as the master copy and each
 * change rewrites the whole file.
 */
#include "tests/support/stats_peer.h"

#include "engine/net/web_request.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"

#include <chrono>
#include <fstream>

namespace testing_support
{
namespace
{
constexpr auto FILE_WORK_LIMIT = std::chrono::seconds(10);
/// Polls of the network per frame at most (each waits up to 10 ms for activity).
constexpr int NETWORK_POLLS_PER_FRAME = 300;
} // namespace

// The result speaks for file work only: with no SDK or scheduler it is true, and posts still
// pending after 300 polls of 10 ms, about 3 s, do not make it false.
bool StatsPeer::AwaitSdkWork()
{
    bool fileWorkDone = true;
    if (GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny(); sdk && sdk->Scheduler())
        fileWorkDone = sdk->Scheduler()->WaitForFileWork(FILE_WORK_LIMIT);
    for (int i = 0; i < NETWORK_POLLS_PER_FRAME && engine::WebRequest::PendingCount() > 0; ++i)
    {
        engine::WebRequest::WaitForNetwork(10);
        engine::WebRequest::PollAll();
    }
    return fileWorkDone;
}

StatsPeer::StatsPeer(const StatsPeerSettings& settings)
{
    statsd::StatsServerOptions options;
    options.port = 0;
    options.database = _dir.Path() / "reports.sqlite";
    // Setting only `desKey` gives both ends one key; `serverDesKey` changes the server's side
    // alone, which makes the keys differ on purpose.
    options.desKey = settings.serverDesKey.value_or(settings.desKey);
    options.project = PROJECT;
    options.token = TOKEN;
    options.abAccessKey = settings.abAccessKey;
    options.abDesKey = settings.abDesKey;
    if (!settings.abPlan.empty())
    {
        options.planFile = _dir.Path() / "plan.json";
        // The temporary stream closes at the end of this statement, so the plan is fully on disk
        // before the server is built.
        std::ofstream(*options.planFile, std::ios::binary | std::ios::trunc) << settings.abPlan;
    }
    _server = std::make_unique<statsd::StatsServer>(options);
    _server->Start();

    _configFile = _dir.Path() / "sdk-config.json";
    _config = nlohmann::ordered_json::object();
    _config["server"] = ServerUrl() + (settings.encrypt ? "/e" : "");
    _config["project"] = PROJECT;
    _config["token"] = TOKEN;
    _config["key"] = settings.desKey;
    _config["postTimeout"] = 5;
    _config["googleAdIdTimeout"] = 3;
    _config["multipleDataLimit"] = settings.multipleDataLimit;
    _config["androidLibraryRoot"] = "com.example.gamesdk";
    _config["appsflyerDevKey"] = "dev-key-for-tests";
    _config["appsflyerDebug"] = true;
    _config["androidSdkPackageName"] = "";
    _config["initBonanzaAuto"] = false;
    _config["showGameSdkUnencryptedData"] = settings.showUnencrypted;
    _config["abtestServer"] = ServerUrl() + "/ab";
    _config["abtestSid"] = "sid-7";
    _config["abtestCid"] = "cid-3";
    _config["abtestProdKey"] = "prod-key-9";
    _config["abtestAccessKey"] =
        settings.sdkAbAccessKey.empty() ? settings.abAccessKey : settings.sdkAbAccessKey;
    // An override reaches only the SDK's side, while the server keeps `abDesKey`.
    _config["abtestDesKey"] = settings.sdkAbDesKey.empty() ? settings.abDesKey : settings.sdkAbDesKey;
    WriteConfig();
}

StatsPeer::~StatsPeer()
{
    // Dropped while the file still exists: `_dir` removes the folder after this body, and after
    // `_server`, which is declared last and so destroyed first.
    GameSdk::SdkConfig::UseConfigFile({});
    _server->Stop();
}

std::string StatsPeer::ServerUrl() const
{
    return _server->BaseUrl() + "/stats";
}

void StatsPeer::SetConfigValue(const std::string& key, const nlohmann::ordered_json& value)
{
    _config[key] = value;
    WriteConfig();
}

void StatsPeer::UseConfig() const
{
    GameSdk::SdkConfig::UseConfigFile(_configFile);
}

void StatsPeer::WriteConfig() const
{
    std::ofstream(_configFile, std::ios::binary | std::ios::trunc) << _config.dump(2);
}

} // namespace testing_support
