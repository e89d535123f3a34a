/** @file
 * `SdkUtils`: the SDK's small bridge helpers.
 */
#pragma once

#include "engine/platform/java_types.h"

namespace GameSdk
{

class SdkUtils
{
public:
    /// The host's current activity: the first argument of the SDK's host calls.
    static engine::JavaObject GetCurrentActivity() { return engine::JavaObject::Activity(); }
};

} // namespace GameSdk
