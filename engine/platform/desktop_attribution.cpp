/*
 * Answers a request for conversion data with the text of a local JSON file, sent as a message to
 * the named object. Start has to succeed first, with a key from SetDevKey or its own argument.
 * RequestConversionData reads and checks the file, then queues either its text or the reason it
 * cannot be used, and Poll has the queue deliver.
 */
#include "engine/platform/desktop_attribution.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"
#include "engine/core/received_json.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine
{
namespace
{
/// The conversion data text of `file`, or the reason it cannot be used.
struct ConversionRead
{
    bool ok = false;
    std::string text;
};

ConversionRead ReadConversionFile(const std::filesystem::path& file)
{
    std::string error;
    auto read = ReadFileWithLimit(file, SETTINGS_FILE_LIMIT, error);
    if (!read)
        return {false, "cannot read the conversion data file " + file.string() + ": " + error};
    std::string text = std::move(*read);
    std::string why;
    const auto parsed = engine::ParseReceivedJson<nlohmann::json>(text, &why);
    // Excess depth gets its own reason, since the text may well be JSON and the general message
    // below would mislead.
    if (parsed.is_discarded() && why == engine::JsonTooDeepReason())
        return {false, "the conversion data file " + file.string() + " is " + why};
    if (parsed.is_discarded() || !parsed.is_object())
        return {false, "the conversion data file " + file.string() + " is not a JSON object"};
    return {true, std::move(text)};
}
} // namespace

std::optional<std::string> DesktopAttribution::ConversionFileError(const std::filesystem::path& file)
{
    // Uses the same reader as the delivery, so a file that passes here fails later only if it
    // changes or becomes unreadable.
    ConversionRead read = ReadConversionFile(file);
    if (read.ok)
        return std::nullopt;
    return read.text;
}

DesktopAttribution::DesktopAttribution(AttributionSettings settings) : _settings(std::move(settings))
{
}

void DesktopAttribution::Start(std::string devKey, std::string callbackObjectName)
{
    if (_started)
    {
        DebugLog::LogWarning("attribution: already started");
        return;
    }
    // An empty argument keeps the key that SetDevKey stored.
    if (!devKey.empty())
        _devKey = std::move(devKey);
    if (_devKey.empty())
    {
        // The key itself is never logged; only whether there is one.
        DebugLog::LogError("attribution: no developer key; the SDK is not started");
        return;
    }
    _callbackObject = std::move(callbackObjectName);
    _started = true;
    if (_debug)
        DebugLog::Log(
            "attribution: started for app \"" + _appId + "\", callbacks to \"" + _callbackObject + "\"" +
            (_settings.conversionFile ? ", conversion data from " + _settings.conversionFile->string()
                                      : ", organic install"));
}

void DesktopAttribution::RequestConversionData(std::string objectName)
{
    if (!_started)
    {
        DebugLog::LogWarning("attribution: conversion data asked for before the SDK started");
        // Answered without the configured delay and before _delivered is set, so a request after
        // Start still gets its data.
        _messages.Post(std::move(objectName), CONVERSION_DATA_FAILURE_MESSAGE, "the SDK is not started");
        return;
    }
    if (!_settings.conversionFile || _delivered)
        return; // organic, or already told this run
    // Set before the read, so a failed file is reported once and later requests get no answer.
    _delivered = true;

    // Read at the request and not at Start, so edits up to then count.
    ConversionRead read = ReadConversionFile(*_settings.conversionFile);
    if (!read.ok)
    {
        DebugLog::LogError("attribution: " + read.text);
        _messages.Post(std::move(objectName), CONVERSION_DATA_FAILURE_MESSAGE, std::move(read.text),
                       _settings.deliveryDelaySeconds);
        return;
    }
    if (_debug)
        DebugLog::Log("attribution: conversion data for \"" + objectName + "\" in " +
                      std::to_string(_settings.deliveryDelaySeconds) + " s");
    _messages.Post(std::move(objectName), CONVERSION_DATA_MESSAGE, std::move(read.text),
                   _settings.deliveryDelaySeconds);
}

void DesktopAttribution::Poll()
{
    _messages.Deliver();
}

} // namespace engine
