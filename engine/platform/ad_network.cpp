/*
 * Maps the ad enums to short lower-case words for log lines. The results are string literals, so a
 * caller may keep the pointer and frees nothing.
 */
#include "engine/platform/ad_network.h"

namespace engine
{

const char* ToString(AdFormat format)
{
    switch (format)
    {
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::Rewarded:
        return "rewarded";
    }
    // Reached when the value matches no enumerator, for instance after a cast from an integer.
    return "?";
}

const char* ToString(AdEventType type)
{
    switch (type)
    {
    case AdEventType::Loaded:
        return "loaded";
    case AdEventType::LoadFailed:
        return "load failed";
    case AdEventType::Displayed:
        return "displayed";
    case AdEventType::Hidden:
        return "hidden";
    case AdEventType::Clicked:
        return "clicked";
    case AdEventType::RewardReceived:
        return "reward received";
    case AdEventType::FailedToDisplay:
        return "failed to display";
    }
    return "?";
}

} // namespace engine
