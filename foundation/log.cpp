/*
 * Creates and finds named logs and does the untemplated work behind the logging calls: level
 * labels and colours, the stored colour and tag prefixes, the clock prefix and the output of a
 * finished console line. Logs sit in the file registry inherited from the base class, keyed by
 * name, so asking twice for one name gives the same object. The header's templates assemble each
 * line from these pieces.
 */
#include "foundation/log.h"

#include "engine/sched/clock.h"

#include <cstdio>
#include <stdexcept>

namespace foundation
{

Log::Log(std::string fileName, int capacity) : RecyclerFile(std::move(fileName), capacity)
{
    mLogWhenOpen = true;
}

std::shared_ptr<Log> Log::GetLog(const std::string& fileName, int capacity)
{
    CheckFileName(fileName);
    auto& files = sFiles();
    // A log found here keeps the capacity it was created with; the argument counts only for a new
    // one. The name may also belong to a file object that is not a Log, so the cast decides
    // between returning it and throwing.
    if (auto it = files.find(fileName); it != files.end())
    {
        if (auto log = std::dynamic_pointer_cast<Log>(it->second))
            return log;
        throw std::logic_error(fileName + " is used as " + it->second->TypeName());
    }
    auto log = std::make_shared<Log>(fileName, capacity);
    files.emplace(fileName, log);
    return log;
}

const std::shared_ptr<Log>& Log::sDefaultFile()
{
    // The initialiser runs once, even when threads race for it, so the option and level are set
    // before any caller receives the log through this function, and later calls do not reset them.
    static const std::shared_ptr<Log> log = []
    {
        auto created = GetLog(DefaultLog, DEFAULT_CAPACITY);
        created->outputOption = OUTPUT_OPTION;
        created->logLevelMin = LOG_LEVEL_LIMIT;
        return created;
    }();
    return log;
}

void Log::color(std::string_view value)
{
    if (value.empty())
        mColor.reset();
    else
        mColor = "<color=" + std::string(value) + ">";
}

void Log::tag(std::string_view value)
{
    if (value.empty())
        mTag.reset();
    else
    {
        std::string tag = "|";
        tag += value;
        tag += "| ";
        mTag = std::move(tag);
    }
}

std::string_view Log::LevelLabel(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Verbose:
        return "V/ ";
    case LogLevel::Debug:
        return "D/ ";
    case LogLevel::Info:
        return "I/ ";
    case LogLevel::Warning:
        return "W/ ";
    case LogLevel::Error:
        return "E/ ";
    case LogLevel::Max:
        break;
    }
    return "";
}

std::string_view Log::LevelColor(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Verbose:
        return "<color=grey>";
    case LogLevel::Info:
        return "<color=green>";
    case LogLevel::Warning:
        return "<color=yellow>";
    case LogLevel::Error:
        return "<color=red>";
    // The empty result also makes ConsoleLog leave out the closing tag, so debug lines stay plain.
    case LogLevel::Debug:
    case LogLevel::Max:
        break;
    }
    return "";
}

void Log::SendToConsole(LogLevel logLevel, std::string_view text)
{
    if (bConsoleToStandardError)
    {
        // The views need not end in a null character, so their lengths are passed, as the int that
        // the precision argument requires.
        const std::string_view label = LevelLabel(logLevel);
        std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(label.size()), label.data(),
                     static_cast<int>(text.size()), text.data());
        return;
    }
    switch (logLevel)
    {
    case LogLevel::Error:
        engine::DebugLog::LogError(text);
        break;
    case LogLevel::Warning:
        engine::DebugLog::LogWarning(text);
        break;
    default:
        engine::DebugLog::Log(text);
        break;
    }
}

void Log::AppendClockTime(std::string& out)
{
    const engine::CivilTime t = engine::Clock::ToCivil(engine::Clock::NowTicks());
    // "[09:05:03] " takes 11 characters and a terminator, so 16 bytes hold it.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "[%02d:%02d:%02d] ", t.hour, t.minute, t.second);
    out += buffer;
}

} // namespace foundation
