/*
 * Sends support mails through the maker's Java utility class and reports the screen size in pixels
 * or density-independent units. Both mail calls flatten their extra lines with `JoinInfos`, while
 * vibration and density are left to `AppUtils`.
 */
#include "host/nimbo_util.h"

#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "host/app_utils.h"

#include <cmath>

const std::string& NimboUtil::utilAndroidClass()
{
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid between calls.
    static const std::string name = AndroidClassName;
    return name;
}

std::string NimboUtil::JoinInfos(const std::vector<std::string>& additionalInfos)
{
    std::string joined;
    // `{"a", "b"}` becomes "a\nb\n"; the last line also ends with a line feed.
    for (const std::string& info : additionalInfos)
        joined += info + "\n";
    return joined;
}

void NimboUtil::sendEmailWithCustomCommonInfo(const std::string& address, const std::string& subject,
                                              const std::vector<std::string>& additionalInfos,
                                              const std::string& suggestionText, const std::string& infoText)
{
    engine::Platform::Host().CallStatic(
        utilAndroidClass(), "sendEmailWithCustomCommonInfo",
        {address, subject, JoinInfos(additionalInfos), suggestionText, infoText});
}

void NimboUtil::sendEmailWithCommonInfo(const std::string& address, const std::string& subject,
                                        const std::vector<std::string>& additionalInfos)
{
    engine::Platform::Host().CallStatic(utilAndroidClass(), "sendEmailWithCommonInfo",
                                        {address, subject, JoinInfos(additionalInfos)});
}

void NimboUtil::Vibrator(std::int64_t milliseconds)
{
    AppUtils::Vibrate(milliseconds);
}

std::pair<int, int> NimboUtil::GetScreenSize()
{
    const engine::DeviceInfo& device = engine::Platform::Host().Device();
    return {device.screenWidth, device.screenHeight};
}

std::pair<int, int> NimboUtil::GetScreenSizeForAdmob()
{
    const auto [width, height] = GetScreenSize();
    const float density = AppUtils::GetScreenDensity();
    // Guards the division below: with a density of 0 or less the pixel size is returned unscaled.
    if (density <= 0.0f)
        return {width, height};
    // Rounds to the nearest whole unit instead of cutting off: 1080 x 1920 at density 2.5 gives
    // 432 x 768.
    return {static_cast<int>(std::lround(width / density)), static_cast<int>(std::lround(height / density))};
}
