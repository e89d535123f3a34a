/** @file
 * `StatsPeer`: a development statistics server on 127.0.0.1 (any free port) as the SDK's real
 * peer in a test, with an SDK configuration file that points at it. The SDK's tests and the
 * game's test world both start one, so every report a test makes goes through the real queue
 * and transport to a real server, and never to anything outside the machine.
 */
#pragma once

#include "tests/support/test_support.h"
#include "tools/statsd/stats_server.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace testing_support
{

struct StatsPeerSettings
{
    bool encrypt = false;
    std::string desKey = "k3lv4r0!";
    /// The key the server decrypts with (normally the same).
    std::optional<std::string> serverDesKey;
    std::string abAccessKey = "ab-access-key";
    std::string abDesKey = "abdeskey";
    std::string sdkAbAccessKey; ///< what the SDK signs with; empty: the same
    std::string sdkAbDesKey;    ///< empty: the same
    /// The A/B server's answer (a JSON object text); empty: its built-in plan.
    std::string abPlan;
    bool showUnencrypted = false;
    int multipleDataLimit = 3;
};

class StatsPeer
{
public:
    static constexpr const char* PROJECT = "kelvaro-test";
    static constexpr const char* TOKEN = "tok-3c1d9e";

    /// Starts the server and writes the configuration (not yet in use: `UseConfig`).
    explicit StatsPeer(const StatsPeerSettings& settings = {});
    ~StatsPeer();
    StatsPeer(const StatsPeer&) = delete;
    StatsPeer& operator=(const StatsPeer&) = delete;

    statsd::StatsServer& Server() const { return *_server; }
    /// The report URL's prefix (without the "/e" of encrypted posts).
    std::string ServerUrl() const;
    /// A folder of the peer's own (the server's database, test files).
    const std::filesystem::path& Dir() const { return _dir.Path(); }
    const std::filesystem::path& ConfigFile() const { return _configFile; }
    /// Rewrites the configuration with one member changed (read at the SDK's next start).
    void SetConfigValue(const std::string& key, const nlohmann::ordered_json& value);
    /// Makes the SDK read this configuration (undone when the peer dies).
    void UseConfig() const;

    /// After a frame: waits (bounded) for the report queue's file worker to finish what the
    /// frame handed it, and for the network activity of posts in flight, so that a frame's
    /// outcome does not depend on the machine's speed. False when the file worker is stuck.
    static bool AwaitSdkWork();

private:
    void WriteConfig() const;

    TempDir _dir;
    std::filesystem::path _configFile;
    nlohmann::ordered_json _config;
    std::unique_ptr<statsd::StatsServer> _server;
};

} // namespace testing_support
