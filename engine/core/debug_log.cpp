/*
 * Routes console lines from the three channel functions through one write path to the installed
 * sink, or to stderr when there is none. The sink, the debug switch and the mutex guarding both
 * live in one shared state. A capture swaps itself in as the sink on construction and puts the
 * earlier sink and switch back on destruction, so nested captures must end in reverse order.
 */
#include "engine/core/debug_log.h"

#include <cstdio>
#include <mutex>

namespace engine
{
namespace
{
struct LogState
{
    std::mutex mutex;
    DebugLog::Sink sink;
    bool debugEnabled = false;
};

// Built on first call, so logging already works while other files' static objects are being
// constructed.
LogState& State()
{
    static LogState state;
    return state;
}

const char* Prefix(LogChannel channel)
{
    switch (channel)
    {
    case LogChannel::Debug:
        return "";
    case LogChannel::Warning:
        return "warning: ";
    case LogChannel::Error:
        return "error: ";
    }
    return "";
}
} // namespace

void DebugLog::Log(std::string_view message)
{
    Write(LogChannel::Debug, message);
}
void DebugLog::LogWarning(std::string_view message)
{
    Write(LogChannel::Warning, message);
}
void DebugLog::LogError(std::string_view message)
{
    Write(LogChannel::Error, message);
}

// The lock is held while the sink runs, so lines arrive one at a time. A sink must not call back
// into `DebugLog`: the mutex is not recursive.
void DebugLog::Write(LogChannel channel, std::string_view message)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (channel == LogChannel::Debug && !state.debugEnabled)
        return;
    if (state.sink)
    {
        state.sink(channel, message);
        return;
    }
    // A `string_view` need not end in a null character, so the length is passed explicitly.
    std::fprintf(stderr, "%s%.*s\n", Prefix(channel), static_cast<int>(message.size()), message.data());
}

void DebugLog::SetDebugEnabled(bool enabled)
{
    std::lock_guard lock(State().mutex);
    State().debugEnabled = enabled;
}

bool DebugLog::IsDebugEnabled()
{
    std::lock_guard lock(State().mutex);
    return State().debugEnabled;
}

DebugLog::Sink DebugLog::SetSink(Sink sink)
{
    std::lock_guard lock(State().mutex);
    // After the swap the parameter holds the previous sink.
    std::swap(State().sink, sink);
    return sink;
}

LogCapture::LogCapture()
{
    _previousDebug = DebugLog::IsDebugEnabled();
    DebugLog::SetDebugEnabled(true);
    _previous = DebugLog::SetSink(
        [this](LogChannel channel, std::string_view text) {
            _lines.push_back({channel, std::string(text)});
        });
}

LogCapture::~LogCapture()
{
    DebugLog::SetSink(std::move(_previous));
    DebugLog::SetDebugEnabled(_previousDebug);
}

bool LogCapture::Contains(std::string_view fragment) const
{
    for (const Line& line : _lines)
        if (line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

int LogCapture::Count(LogChannel channel) const
{
    int n = 0;
    for (const Line& line : _lines)
        n += line.channel == channel ? 1 : 0;
    return n;
}

} // namespace engine
