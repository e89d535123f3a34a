/** @file
 * `AppsFlyerTrackerCallbacks`: the component on the scene object "AppsFlyerTrackerCallbacks"
 * (kept across scene loads) that receives the install-attribution SDK's callbacks as messages
 * with one text argument. Only the conversion data acts: new data that should replace the
 * stored one is kept under "appsflyer_data" with a protocol 45 waiting ("need_upload_45"),
 * sent at once when the SDK's start-up has finished, else by the check at its end. The other
 * callbacks are logged when the attribution debug flag is on.
 */
#pragma once

#include "engine/core/component.h"

#include <string>

namespace GameSdk
{

class AppsFlyerTrackerCallbacks : public engine::Component
{
public:
    static constexpr const char* ObjectName = "AppsFlyerTrackerCallbacks";

    /// From the configuration's "appsflyerDebug": log every callback that arrives.
    static inline bool sLogEnabled = false;

    AppsFlyerTrackerCallbacks();

    /// Creates the kept callback object once (a second call finds it).
    static AppsFlyerTrackerCallbacks& CreateObject();

    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onValidateInApp(const std::string& result);
    void onValidateInAppFailure(const std::string& error);
    void onAppOpenAttribution(const std::string& attribution);
    void onAppOpenAttributionFailure(const std::string& error);
    void onInAppBillingSuccess(const std::string& result);
    void onInAppBillingFailure(const std::string& error);
    void onInviteLinkGenerated(const std::string& link);
    void onOpenStoreLinkGenerated(const std::string& link);

private:
    static void LogCallback(const char* name, const std::string& text);
};

} // namespace GameSdk
