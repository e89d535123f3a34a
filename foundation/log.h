/** @file
 * The framework's logger: static level operations (`Log::D("score", 12)`) through the default
 * log "log.txt", console lines with rich-text colour and a tag, and file items in a rotating
 * log file (the `RecyclerFile` it derives from).
 *
 * Logging is off in the shipped game: every level operation and `print`/`printc` then produce
 * no output at all, and formatting of the values is skipped (the static operations only obtain
 * the default log, which touches no file). `SetOpenLog(true)` is the developer setting that
 * turns it on.
 */
#pragma once

#include "engine/core/debug_log.h"
#include "foundation/log_types.h"
#include "foundation/recycler_file.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation
{

class Log : public RecyclerFile
{
public:
    static constexpr const char* DefaultLog = "log.txt";
    /// Output option and lowest level of the default log.
    static constexpr LogOutputOption OUTPUT_OPTION = LogOutputOption::FileAndConsole;
    static constexpr LogLevel LOG_LEVEL_LIMIT = LogLevel::Verbose;

    /// Developer setting: false in the shipped game, where nothing is logged.
    static void SetOpenLog(bool open) { bOpenLog = open; }
    static bool IsOpenLog() { return bOpenLog; }
    /// Console lines go to standard error as plain text ("I/ " and the values, no colour tags)
    /// instead of the engine's debug console: the `--log` switch, so a logged failure shows
    /// without the engine's own debug lines.
    static void SetConsoleToStandardError(bool on) { bConsoleToStandardError = on; }

    /// As `GetFile`, but the object is a Log that writes a "Log Open." item at each open.
    /// Throws std::logic_error when a plain RecyclerFile holds the name.
    static std::shared_ptr<Log> GetLog(const std::string& fileName, int capacity = DEFAULT_CAPACITY);
    static void DeleteLog(const std::string& fileName) { DeleteFile(fileName); }
    /// The default log, created on first use ("log.txt", 256 KiB).
    static const std::shared_ptr<Log>& sDefaultFile();

    template <class... Args>
    static void V(const Args&... args)
    {
        sDefaultFile()->v(args...);
    }
    template <class... Args>
    static void D(const Args&... args)
    {
        sDefaultFile()->d(args...);
    }
    template <class... Args>
    static void I(const Args&... args)
    {
        sDefaultFile()->i(args...);
    }
    template <class... Args>
    static void W(const Args&... args)
    {
        sDefaultFile()->w(args...);
    }
    template <class... Args>
    static void E(const Args&... args)
    {
        sDefaultFile()->e(args...);
    }

    /// A plain console line of the values (developer builds only).
    template <class... Args>
    static void print(const Args&... args)
    {
        if (!bOpenLog)
            return;
        sDefaultFile()->ConsoleLog(LogLevel::Debug, "", args...);
    }
    /// A console line of the values in the highlight colour (developer builds only).
    template <class... Args>
    static void printc(const Args&... args)
    {
        if (!bOpenLog)
            return;
        sDefaultFile()->ConsoleLog(LogLevel::Debug, PRINTC_COLOR, args...);
    }

    Log(std::string fileName, int capacity);

    template <class... Args>
    void v(const Args&... args)
    {
        LogInternal(LogLevel::Verbose, args...);
    }
    template <class... Args>
    void d(const Args&... args)
    {
        LogInternal(LogLevel::Debug, args...);
    }
    template <class... Args>
    void i(const Args&... args)
    {
        LogInternal(LogLevel::Info, args...);
    }
    template <class... Args>
    void w(const Args&... args)
    {
        LogInternal(LogLevel::Warning, args...);
    }
    template <class... Args>
    void e(const Args&... args)
    {
        LogInternal(LogLevel::Error, args...);
    }

    /// Empty clears the colour; otherwise console lines of this log use it ("red", "#ff8800").
    void color(std::string_view value);
    /// Empty clears the tag; otherwise file items carry "|tag| " after the level label.
    void tag(std::string_view value);

    /// One console line: colour (this log's, else `color`), the values, "</color>".
    template <class... Args>
    void ConsoleLog(LogLevel logLevel, std::string_view color, const Args&... args)
    {
        mSB.clear();
        const std::string_view open = mColor ? std::string_view(*mColor) : color;
        mSB += open;
        TextForm::AppendJoined(mSB, args...);
        if (!open.empty())
            mSB += "</color>";
        SendToConsole(logLevel, mSB);
    }

    /// One file item: "[HH:mm:ss] " when `showTime`, the level label, the tag, the values.
    template <class... Args>
    void FileLog(bool showTime, std::string_view logLevel, const Args&... args)
    {
        mSB.clear();
        if (showTime)
            AppendClockTime(mSB);
        mSB += logLevel;
        if (mTag)
            mSB += *mTag;
        TextForm::AppendJoined(mSB, args...);
        WriteInternal(mSB);
    }

    const char* TypeName() const override { return "Log"; }

    LogOutputOption outputOption = LogOutputOption::FileAndConsole;
    bool hideTime = false;
    LogLevel logLevelMin = LogLevel::Verbose;

    /// Label written before the values of a file item ("D/ ").
    static std::string_view LevelLabel(LogLevel level);
    /// Colour tag given to console lines of a level when the log has none ("" for plain).
    static std::string_view LevelColor(LogLevel level);

private:
    static constexpr std::string_view PRINTC_COLOR = "<color=cyan>";

    template <class... Args>
    void LogInternal(LogLevel logLevel, const Args&... args)
    {
        if (!bOpenLog || logLevel < logLevelMin || logLevel >= LogLevel::Max)
            return;
        const bool toConsole =
            outputOption == LogOutputOption::FileAndConsole || outputOption == LogOutputOption::Console;
        const bool toFile =
            outputOption == LogOutputOption::FileAndConsole || outputOption == LogOutputOption::File;
        if (toConsole)
            ConsoleLog(logLevel, bConsoleToStandardError ? std::string_view() : LevelColor(logLevel),
                       args...);
        if (toFile)
            FileLog(!hideTime, LevelLabel(logLevel), args...);
    }

    static void SendToConsole(LogLevel logLevel, std::string_view text);
    static void AppendClockTime(std::string& out);

    static inline bool bOpenLog = false;
    static inline bool bConsoleToStandardError = false;

    std::optional<std::string> mTag;
    std::optional<std::string> mColor;
};

} // namespace foundation
