/** @file
 * `NimboUtil`: the maker's utility class of the host ("com.nimbo.util.Util"): the support
 * e-mail with the device's common information, vibration and screen sizes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NimboUtil
{
public:
    static constexpr const char* AndroidClassName = "com.nimbo.util.Util";

    /// The Java class the calls go to, named when the class is first used.
    static const std::string& utilAndroidClass();

    /// The settings screen's contact mail: `additionalInfos` each followed by a line feed.
    static void sendEmailWithCustomCommonInfo(const std::string& address, const std::string& subject,
                                              const std::vector<std::string>& additionalInfos,
                                              const std::string& suggestionText, const std::string& infoText);
    static void sendEmailWithCommonInfo(const std::string& address, const std::string& subject,
                                        const std::vector<std::string>& additionalInfos);
    static void Vibrator(std::int64_t milliseconds);
    /// The screen in pixels.
    static std::pair<int, int> GetScreenSize();
    /// The screen in density-independent pixels (as ad sizes are given).
    static std::pair<int, int> GetScreenSizeForAdmob();

    /// The lines joined, each followed by a line feed ("" for none).
    static std::string JoinInfos(const std::vector<std::string>& additionalInfos);
};
