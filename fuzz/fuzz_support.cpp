/** @file
 * The shared parts of the fuzz targets.
 */
#include "fuzz/fuzz_support.h"

#include "engine/core/debug_log.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fuzz
{
namespace
{
// Prefers the memory file system when it is a writable directory, else the system's temporary
// folder, and clears leftovers before making this process's folder, whose name ends in the process
// id.
std::filesystem::path MakeScratchDir()
{
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
        base = std::filesystem::temp_directory_path();
    // Folders of processes that are gone (a crash, or libFuzzer ending a job at once).
    constexpr std::string_view PREFIX = "kelvaro-fuzz-";
    // With `ec` passed in, a base that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(base, ec))
    {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(PREFIX))
            continue;
        const long pid = std::strtol(name.c_str() + PREFIX.size(), nullptr, 10);
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it
        // is gone; EPERM means it runs under another user, so its folder stays. A name without
        // digits parses as 0, which kill would take as the caller's whole process group.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ec);
    }
    const auto dir = base / (std::string(PREFIX) + std::to_string(::getpid()));
    // Process ids are reused, so a leftover may carry this very id; the loop kept it because that
    // id is alive.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

void RemoveScratchDir()
{
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
}
} // namespace

const std::filesystem::path& ScratchDir()
{
    static const std::filesystem::path dir = []
    {
        auto made = MakeScratchDir();
        std::atexit(RemoveScratchDir);
        return made;
    }();
    return dir;
}

int Initialize(int* argc, char*** argv, const std::function<void()>& setup,
               const std::function<Seeds()>& makeSeeds)
{
    // Every line the parsers log would cost more than the parse; faults show as crashes.
    engine::DebugLog::SetSink([](engine::LogChannel, std::string_view) {});
    engine::DebugLog::SetDebugEnabled(false);
    // Must run before the seed mode, since a target's seeds may use objects that its setup builds.
    setup();

    // Stops one short of the end, so a final "--make-seeds" without a folder is ignored.
    for (int i = 1; i + 1 < *argc; ++i)
    {
        if (std::strcmp((*argv)[i], "--make-seeds") != 0)
            continue;
        const std::filesystem::path dir = (*argv)[i + 1];
        std::filesystem::create_directories(dir);
        const Seeds seeds = makeSeeds();
        for (const auto& [name, bytes] : seeds)
            WriteFile(dir / name, bytes);
        std::printf("%zu seeds written to %s\n", seeds.size(), dir.c_str());
        std::exit(0);
    }
    return 0;
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("cannot write " + file.string());
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that did not open inserts nothing, which leaves "", the same result as an empty file.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> parts(count);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    // With count 2, the bytes a NUL b NUL c give "a" and then "b NUL c", because the last part is
    // not searched. `at` may equal the size: an input that ends in a NUL still has an empty part
    // after it.
    for (std::size_t i = 0; i < count && at <= input.size(); ++i)
    {
        const std::size_t end = i + 1 < count ? input.find('\0', at) : std::string_view::npos;
        parts[i] = std::string(input.substr(at, end == std::string_view::npos ? input.npos : end - at));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return parts;
}

std::string JoinParts(const std::vector<std::string>& parts)
{
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            joined += '\0';
        joined += parts[i];
    }
    return joined;
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "\n==fuzz== broken rule: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
