/** @file
 * `Attribution`: the install-attribution SDK. It is told the developer key, its debug flag
 * and the app id, started with the name of the scene object that receives its callbacks, and
 * asked for the install conversion data, which it later delivers as a JSON object text in a
 * message to that object (`CONVERSION_DATA_MESSAGE`), or a failure text
 * (`CONVERSION_DATA_FAILURE_MESSAGE`). An organic install may get nothing at all.
 */
#pragma once

#include <string>

namespace engine
{

class Attribution
{
public:
    /// Message handler names on the callback object, each called with one text argument.
    static constexpr const char* CONVERSION_DATA_MESSAGE = "OnConversionDataSuccess";
    static constexpr const char* CONVERSION_DATA_FAILURE_MESSAGE = "OnConversionDataFail";

    virtual ~Attribution() = default;

    virtual void SetDevKey(std::string devKey) = 0;
    virtual void SetIsDebug(bool debug) = 0;
    virtual void SetAppId(std::string appId) = 0;
    /// Starts the SDK; its callbacks go to the object named `callbackObjectName`. Without a
    /// developer key it does not start (logged).
    virtual void Start(std::string devKey, std::string callbackObjectName) = 0;
    virtual bool IsStarted() const = 0;
    /// Asks for the install conversion data, delivered to `objectName` on a later frame.
    virtual void RequestConversionData(std::string objectName) = 0;

    /// Main thread, once per frame: hands over what is due.
    virtual void Poll() {}
};

} // namespace engine
