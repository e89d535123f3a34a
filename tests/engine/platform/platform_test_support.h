/** @file
 * Shared pieces of the platform tests: a component that records the messages the platform
 * sends to its object.
 */
#pragma once

#include "engine/core/component.h"

#include <string>
#include <utility>
#include <vector>

namespace platform_test
{

/// Receives the messages the host and the SDKs send, in arrival order, as (method, text).
class MessageLog : public engine::Component
{
public:
    MessageLog()
    {
        RegisterMessage("OnGoogleAdId", &MessageLog::OnGoogleAdId);
        RegisterMessage("OnConversionDataSuccess", &MessageLog::OnConversionDataSuccess);
        RegisterMessage("OnConversionDataFail", &MessageLog::OnConversionDataFail);
        RegisterMessage("OnPictureSaved", &MessageLog::OnPictureSaved);
    }

    std::vector<std::pair<std::string, std::string>> received;

private:
    void OnGoogleAdId(const std::string& text) { received.emplace_back("OnGoogleAdId", text); }
    void OnConversionDataSuccess(const std::string& text)
    {
        received.emplace_back("OnConversionDataSuccess", text);
    }
    void OnConversionDataFail(const std::string& text)
    {
        received.emplace_back("OnConversionDataFail", text);
    }
    void OnPictureSaved(const std::string& text) { received.emplace_back("OnPictureSaved", text); }
};

} // namespace platform_test
