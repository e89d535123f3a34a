/** @file
 * `AdsHelper`: the ad mediation SDK's key and the ad unit ids of this build. They identify
 * the app to the ad network and are not secrets; the values here are the development
 * build's (the simulated network takes any non-empty id).
 */
#pragma once

namespace GameSdk
{

struct AdsHelper
{
    /// 86 characters: letters, digits and "-".
    static constexpr const char* AD_APPLOVIN_SDK_KEY =
        "kelvaro-dev-sdk-key-000000000000000000000000000000000000000000000000000000000000000000";
    static constexpr const char* ADMOB_REWARDVIDEO_ID = "5a1c0e7d9b3f4a20";
    static constexpr const char* ADMOB_INTERSTITIAL_ID = "c83e2b6f1d0a9e47";
    static constexpr const char* ADMOB_BANNER_ID = "07f4d2a9e6b1c358";

    // Ids of other networks of the original set-up; nothing uses them.
    static constexpr const char* ADMOB_APP_ID = "";
    static constexpr const char* ADMOB_BACK_UP_INTERSTITIAL_ID = "";
    static constexpr const char* ADMOB_STATIC_INTERSTITIAL_ID = "";
    static constexpr const char* ADMOB_NATIVE_ADS_ID = "";
    static constexpr const char* FB_NATIVE_ADS_ID = "";
    static constexpr const char* FB_APP_ID = "";
};

} // namespace GameSdk
