/** @file
 * `GameSdkManagerBase`: the core of the analytics and experiment SDK, a component on its own
 * scene object ("GameSdkManager", kept across scene loads). Start-up (`Init`) counts the app
 * open, creates the report queue, keeps the install facts, reads the configuration, gathers
 * the device's base information from the host, asks for the advertising id (with a time
 * limit) and starts the install-attribution SDK; start-up is finished when the advertising id
 * (or its time-out) has arrived. From then on the component drives the report queue each
 * frame, turns report objects into request texts (compact JSON, DES-encrypted when the server
 * asks for it) and posts them.
 *
 * In the Android build the host's answers (the base information, the advertising id) come
 * through the engine's host application. Every other build has no host to ask: the host
 * bridge is off there, the SDK fills a fixed development object instead and finishes
 * start-up inside `Init`. Tests turn the bridge on to run the Android path against the
 * desktop stand-in (`SetHostBridgeEnabled`).
 */
#pragma once

#include "engine/core/component.h"
#include "engine/sched/routine.h"
#include "gamesdk/post_transport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
class WebRequest;
}

namespace GameSdk
{

class PostScheduler;

using Json = nlohmann::ordered_json;

class GameSdkManagerBase : public engine::Component, public PostTransport
{
public:
    using PostCallback = PostTransport::PostCallback;

    /// Name of the SDK's scene object: the host sends its answers to it.
    static constexpr const char* ObjectName = "GameSdkManager";
    /// Message handler that takes the advertising id.
    static constexpr const char* AdIdMessage = "OnGoogleAdId";
    /// Real seconds a failed post waits before the next attempt.
    static constexpr double FailedPostPauseSeconds = 10.0;
    /// Bytes of the statistics server's answer taken ({"sc":"SUCCESS"} and the like); a
    /// longer one is a failed post.
    static constexpr std::uint64_t POST_ANSWER_MAX_BYTES = 64 * 1024;

    GameSdkManagerBase();
    ~GameSdkManagerBase() override;

    /// Whether start-up asks the host application (the phone's Java layer, or its desktop
    /// stand-in) for the base information and the advertising id. Off, the SDK uses the
    /// development object and no advertising id.
#ifdef __ANDROID__
    static constexpr bool HostBridgeByDefault = true;
#else
    static constexpr bool HostBridgeByDefault = false;
#endif
    static void SetHostBridgeEnabled(bool enabled);
    static bool IsHostBridgeEnabled();

    // --- Start-up ---
    /// The start-up sequence; runs once. Throws std::runtime_error("Cannot load
    /// GameSDK/Resources/config.json") when there is no configuration.
    void Init();
    bool initFinished() const
    {
        return mInitFinished;
    }
    bool initStarted() const
    {
        return mInitStarted;
    }
    const std::string& androidLibraryRoot() const
    {
        return mAndroidLibraryRoot;
    }
    void GetConfig();
    void GetBaseInfo();
    void GetAdId();
    void CheckInstallInfo();
    void InitAppsFlyer();
    void CheckSdkInitFinished();

    /// Takes the advertising id (the host's message, or directly); an empty answer counts as
    /// "unavailable".
    void OnGoogleAdId(const std::string& id);
    /// The advertising id did not arrive in time.
    void OnGoogleAdIdTimeout();

    // --- Install facts and the open counter ---
    /// 1.2.3 gives 1002003: each dotted part times 1000 per later part (non-numbers count 0).
    static int GetAppVersionCode(std::string_view versionName);
    /// Whether the first installed version is older than `baseVersionName`; remembered
    /// under "upgrade_" + key + "_" + baseVersionName.
    bool IsUpgradeUser(const std::string& key, const std::string& baseVersionName, bool hasGameHistory);
    static void AddUserOpenCount(int addCount);
    static int GetUserOpenCount();
    static void ResetUserOpenCount();

    // --- Transport ---
    /// Queues a report object (every protocol ends here).
    void SchedulePostData(const Json& json);
    /// "[" + compact JSON + "]", encrypted when the server asks for it.
    std::string JsonToData(const Json& json) const;
    /// Several reports in one body, joined by "," and a line feed. Throws
    /// std::length_error("Too much data: count=N, the limit is L") beyond "multipleDataLimit".
    std::string JsonToData(const std::vector<Json>& jsons) const;
    /// The request text of `data`: Base64 of its DES encryption when the server ends in
    /// "/e", else `data`. Logs the plain text when "showGameSdkUnencryptedData" is set.
    std::string EncryptData(const std::string& data) const;
    /// Posts a request text; `callback` hears the outcome on a later frame. A failed post
    /// (network or HTTP error, or no confirmed "SUCCESS") reports its failure after a pause.
    void PostData(std::string data, PostCallback callback) override;
    /// Logs a curl command line that posts `json` (the token is masked).
    void LogCurlCommand(const Json& json) const;
    void CheckSpecialProtocols();

    /// Whether an answer confirms a report: status 200 and a JSON object whose "sc" is "SUCCESS".
    static bool IsSuccessResponse(int status, const std::string& body);

    // --- What start-up gathered ---
    const Json& Config() const
    {
        return mConfig;
    }
    const Json& BaseInfo() const
    {
        return mBaseInfo;
    }
    const std::string& GoogleId() const
    {
        return mGoogleId;
    }
    bool IsEncrypting() const;
    const std::string& DesKey() const override
    {
        return mDesKey;
    }
    int PostDataTimeoutSeconds() const
    {
        return mPostDataTimeoutSeconds;
    }
    bool ShowUnencryptedData() const
    {
        return mShowGameSdkUnencryptedData;
    }
    PostScheduler* Scheduler() const
    {
        return mScheduler.get();
    }
    /// A configuration text value; "" when absent or not a string.
    std::string ConfigString(std::string_view key) const;

protected:
    /// The base information, the advertising id and attribution, in that order.
    virtual void OnInit();
    virtual void OnSdkInitFinished()
    {
    }
    /// The start-of-run protocols the report queue sends; none in the bare SDK core.
    virtual StartOfRunProtocols MakeStartOfRunProtocols()
    {
        return {};
    }

    void Update(float dt) override;
    void OnDestroy() override;

    /// The URL as a log may show it: the token segment masked.
    std::string LoggableUrl(std::string_view timestamp) const;
    /// A failed request's error text, or its HTTP and network error flags when it has none.
    static std::string RequestError(const engine::WebRequest& request);

    bool mInitStarted = false;
    bool mInitFinished = false;
    Json mConfig;
    std::string mServer;
    std::string mServerPath;
    std::string mDesKey;
    int mPostDataTimeoutSeconds = 0;
    int mGoogleAdIdTimeoutSeconds = 0;
    int mMultipleDataLimit = 0;
    std::string mAndroidLibraryRoot;
    std::string mAppsflyerDevKey;
    bool mAppsFlyerDebug = false;
    std::string mSdkPackageName;
    bool mInitBonanzaAuto = false;
    bool mShowGameSdkUnencryptedData = false;
    std::string mGoogleId;
    Json mBaseInfo;
    std::unique_ptr<PostScheduler> mScheduler;
    bool DidInitGoogleAdId = false;

private:
    engine::Routine DoPostData(std::string data, PostCallback callback);
    void BuildDevelopmentBaseInfo();
    std::string PhoneInfoClass() const;
};

} // namespace GameSdk
