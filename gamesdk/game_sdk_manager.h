/** @file
 * `GameSdkManager`: the SDK's single entry point (`GameSdkManager::Instance()`). It builds the
 * numbered report protocols and hands them to the report queue, tells the game when start-up
 * has finished, answers whether the install is organic, and runs the A/B test: a signed GET
 * whose answer is DES-encrypted JSON.
 *
 * Reports are flat JSON objects whose members keep the order in which they are added:
 *
 *   protocol  "pn"  sent by
 *   19        1     the start of each run, then every 8 hours while it runs
 *   45        2     the start of the run after new install attribution data arrived
 *   105       3     the ad wrapper
 *   103       4     the game's operation reports
 *   59        5     purchases (none in this game)
 *   104       6     the A/B request and the retention reports
 */
#pragma once

#include "gamesdk/game_sdk_manager_base.h"
#include "gamesdk/protocol_params.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace GameSdk
{

class GameSdkManager : public GameSdkManagerBase
{
public:
    using AbTestCallback = std::function<void(const std::optional<Json>& datas)>;
    /// Bytes of the A/B server's answer taken: an encrypted plan of a few kilobytes.
    static constexpr std::uint64_t AB_ANSWER_MAX_BYTES = 256 * 1024;

    /// The SDK: on first use creates the kept scene object "GameSdkManager" with this
    /// component and runs `Init`. An exception of `Init` (no configuration) reaches the caller;
    /// the instance is kept all the same.
    static GameSdkManager& Instance();
    /// The instance, or nullptr when none was made (or its object is gone).
    static GameSdkManager* InstanceIfAny();

    /// Runs `listener` once, when start-up has finished (at once when it has).
    void AddInitFinishedListener(std::function<void()> listener);

    // --- Report protocols ---
    void Protocol19();
    void Protocol45(const std::string& conversionData);
    void Protocol103(const Protocol103Params& p);
    void Protocol104(const Protocol104Params& p);
    void Protocol105(const Protocol105Params& p);
    void Protocol59(const Protocol59Params& p);

    /// The report objects, built as the protocols send them ("ct" is the time now).
    Json Build19();
    Json Build45(const std::string& conversionData) const;
    Json Build103(const Protocol103Params& p) const;
    Json Build104(const Protocol104Params& p) const;
    Json Build105(const Protocol105Params& p) const;
    Json Build59(const Protocol59Params& p) const;

    /// "yyyy-MM-dd HH:mm:ss" of the UTC time plus 8 hours at `utcTicks` (the reports' "ct").
    static std::string ReportTime(std::int64_t utcTicks);
    /// The stored A/B test id, or "1" when there is none (the reports' "at").
    static std::string AbTestId();

    // --- Install attribution ---
    static std::optional<std::string> getConversionField(const Json& data, std::string_view key,
                                                         std::string_view alterKey = {});
    static std::string getUtmSource(Json& data);
    static bool IsOrganicUser(const std::string& appsFlyerData);
    static bool IsOrganicUser(const char* appsFlyerData) { return IsOrganicUser(std::string(appsFlyerData)); }
    /// For the stored attribution; `returnValueIfDidNotReceiveAppsFlyerData` when none is stored.
    static bool IsOrganicUser(bool returnValueIfDidNotReceiveAppsFlyerData);
    static bool DidReceiveAppsFlyerData();
    static bool ShouldUseThisConversionData(const std::string& conversionData);

    // --- A/B test ---
    /// Asks the A/B server for the user's plan; `callback` gets the answer's "datas", or
    /// none on any failure, once per request.
    void AbTest(bool isUpgradeUser, AbTestCallback callback);
    /// The answer object of an A/B body (url-safe Base64 of DES-encrypted UTF-8 JSON under
    /// `desKey`), or null when the body is not one. An answer nested deeper than 64 levels is
    /// refused.
    static Json ReadAbTestAnswer(const std::string& body, const std::string& desKey);
    /// The plan value: datas → infos → cfgs → first → "difficulty_number"; none without datas.
    static std::optional<std::string> GetABTestValue(const std::optional<Json>& datas);
    /// The request's parameters (built at the first `AbTest` of the run), its query string and
    /// its signature.
    const Json& AbTestParams() const { return mDataAbTest; }
    static std::string AbTestQuery(const Json& params);
    static std::string AbTestSignature(const std::string& query, const std::string& accessKey);

protected:
    void OnSdkInitFinished() override;
    StartOfRunProtocols MakeStartOfRunProtocols() override;
    void OnDestroy() override;

private:
    engine::Routine AbTestRequest(std::string url, std::string signature, AbTestCallback callback);
    Json BuildAbTestParams(bool isUpgradeUser) const;
    /// The base information's value of `key`, JSON null when absent.
    Json Base(const char* key) const;
    /// The head shared by 103, 104, 59 and 105: "pn" to "ch".
    Json OperationHead(int serial) const;
    template <class P>
    void AddOperationFields(Json& json, const P& p) const;

    std::vector<std::function<void()>> mOnInitFinishedListener;
    Json mData19;
    Json mDataAbTest;
};

} // namespace GameSdk
