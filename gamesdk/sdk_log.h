/** @file
 * The SDK's lines in the framework log (`Log`, off in the shipped game). A line is built only
 * when the log is on, so a report costs the main thread no text it will not write:
 *
 *     SdkLog::Info([&] { return "PostScheduler.Post: " + text; });
 *
 * Configuration values (keys, tokens, server paths) are never part of a line.
 */
#pragma once

#include "foundation/log.h"

#include <string>

namespace GameSdk::SdkLog
{

template <class Build>
void Info(Build&& build)
{
    if (foundation::Log::IsOpenLog())
        foundation::Log::I(std::string(build()));
}

template <class Build>
void Warning(Build&& build)
{
    if (foundation::Log::IsOpenLog())
        foundation::Log::W(std::string(build()));
}

template <class Build>
void Error(Build&& build)
{
    if (foundation::Log::IsOpenLog())
        foundation::Log::E(std::string(build()));
}

/// "True" or "False", as the log writes flags.
inline const char* Flag(bool value)
{
    return value ? "True" : "False";
}

} // namespace GameSdk::SdkLog
