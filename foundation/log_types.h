/** @file
 * Levels and outputs of the framework's logger (values are fixed).
 */
#pragma once

namespace foundation
{

enum class LogLevel
{
    Verbose = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Max = 5,
};

enum class LogOutputOption
{
    FileAndConsole = 0,
    File = 1,
    Console = 2,
    None = 3,
};

} // namespace foundation
