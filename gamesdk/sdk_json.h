/** @file
 * The SDK reads JSON that it did not write itself (its configuration, install conversion
 * data, the A/B answer, the queue file's lines) through the engine's bounded reader: a text
 * nested deeper than a real one ever is is refused as one that is not JSON is.
 */
#pragma once

#include "engine/core/received_json.h"

namespace GameSdk
{

using engine::ParseReceivedJson;

} // namespace GameSdk
