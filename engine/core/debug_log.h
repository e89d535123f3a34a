/** @file
 * The engine's own console log: debug, warning and error channels.
 *
 * Everything the engine layer reports goes through here (the framework's `Log` above the
 * engine is a separate facility that writes through this one). Tests install a capture to
 * read what was logged.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

enum class LogChannel
{
    Debug,
    Warning,
    Error,
};

class DebugLog
{
public:
    /// Receives every line; replaces the default sink (stderr) while installed.
    using Sink = std::function<void(LogChannel, std::string_view)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogChannel channel, std::string_view message);

    /// Debug lines are dropped unless enabled (warnings and errors always pass).
    static void SetDebugEnabled(bool enabled);
    static bool IsDebugEnabled();

    /// Installs a sink and returns the previous one (empty for the default).
    static Sink SetSink(Sink sink);
};

/// Captures the console log for as long as it lives (tests).
class LogCapture
{
public:
    struct Line
    {
        LogChannel channel;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return _lines; }
    /// True when some captured line contains `fragment`.
    bool Contains(std::string_view fragment) const;
    /// How many captured lines of `channel` there are.
    int Count(LogChannel channel) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    DebugLog::Sink _previous;
    bool _previousDebug = false;
};

} // namespace engine
