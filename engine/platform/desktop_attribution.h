/** @file
 * `DesktopAttribution`: install attribution on the desktop, where nobody clicked a campaign.
 * Without a conversion file the install is organic and nothing is delivered; with one
 * (`--attribution FILE`) the file's JSON object text is the conversion data, delivered a
 * settable delay after it is asked for. A file that cannot be read or is not a JSON object is
 * answered with the failure message, never passed on as data.
 */
#pragma once

#include "engine/platform/attribution.h"
#include "engine/platform/object_messages.h"

#include <filesystem>
#include <optional>

namespace engine
{

struct AttributionSettings
{
    /// The conversion data file; none means an organic install.
    std::optional<std::filesystem::path> conversionFile;
    /// Real seconds from the request to the delivery (the SDK asks its server meanwhile).
    double deliveryDelaySeconds = 1.5;
};

class DesktopAttribution final : public Attribution
{
public:
    explicit DesktopAttribution(AttributionSettings settings = {});

    void SetDevKey(std::string devKey) override { _devKey = std::move(devKey); }
    void SetIsDebug(bool debug) override { _debug = debug; }
    void SetAppId(std::string appId) override { _appId = std::move(appId); }
    void Start(std::string devKey, std::string callbackObjectName) override;
    bool IsStarted() const override { return _started; }
    void RequestConversionData(std::string objectName) override;
    void Poll() override;

    /// Why `file` cannot serve as conversion data (unreadable, not a JSON object), or none.
    static std::optional<std::string> ConversionFileError(const std::filesystem::path& file);

    const AttributionSettings& Settings() const { return _settings; }
    const std::string& AppId() const { return _appId; }
    const std::string& CallbackObjectName() const { return _callbackObject; }
    /// Deliveries still waiting.
    std::size_t PendingCount() const { return _messages.PendingCount(); }

private:
    AttributionSettings _settings;
    std::string _devKey;
    std::string _appId;
    std::string _callbackObject;
    bool _debug = false;
    bool _started = false;
    /// The conversion data goes out once per run, as the phone's SDK does.
    bool _delivered = false;
    ObjectMessages _messages;
};

} // namespace engine
