/*
 * Gathers what the machine can tell about itself from uname, small system text files, environment
 * variables and SDL, falling back to a coarser answer where a source is missing. The device
 * snapshot is built in one pass: uname fills the basic fields, then friendlier names replace them,
 * then the locale, the install id and the display density are added. The install id is the one
 * part that touches the disk for writing, and trouble there costs only its persistence, since an
 * id is returned either way. The network check stands apart and shares no state with the rest.
 */
#include "engine/platform/device_info.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <random>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <system_error>

namespace engine
{
namespace
{
namespace fs = std::filesystem;

std::string Trim(std::string s)
{
    // `std::isspace` is undefined for negative values, hence the unsigned parameter for bytes
    // above 127.
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

/// The first line of a short text file, from its first 4 KiB at most (a file without a line
/// end, or a device, is never read whole).
std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A short read sets the stream's fail state, yet `gcount` still tells how many bytes arrived;
    // a file that cannot be opened gives 0 and so an empty line.
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return Trim(head.substr(0, head.find('\n')));
}

/// PRETTY_NAME of /etc/os-release (quotes removed), or empty.
std::string OsReleaseName()
{
    // The second path is consulted only when the first cannot be read or has no such line.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"})
    {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("PRETTY_NAME=", 0) == 0)
            {
                // 12 is the length of "PRETTY_NAME=".
                std::string value = Trim(line.substr(12));
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                    value = value.substr(1, value.size() - 2);
                return value;
            }
    }
    return {};
}

// A vendor without a product gives an empty result, so the caller keeps the architecture as the
// model.
std::string ProductName()
{
    const std::string vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
    const std::string product = FirstLine("/sys/class/dmi/id/product_name");
    if (product.empty())
        return {};
    return vendor.empty() ? product : vendor + " " + product;
}

// Eight random words give four digits each, 32 in all, as `InstallId::IsWellFormed` demands.
// Digits come from the low end of a word: 0x1234abcd adds "dcba", and its upper half is unused.
std::string NewRandomId()
{
    std::random_device source;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i)
    {
        std::uint32_t word = source();
        for (int n = 0; n < 4; ++n, word >>= 4)
            id += HEX[word & 0xF];
    }
    return id;
}
} // namespace

DeviceInfo DeviceInfo::FromMachine(const fs::path& dataDir)
{
    DeviceInfo info;
    utsname names{};
    if (uname(&names) == 0)
    {
        info.osName = names.sysname;
        info.osVersion = names.release;
        info.rom = names.version;
        info.model = names.machine;
    }
    // This runs after uname so that an empty answer leaves the kernel's value standing.
    if (std::string pretty = OsReleaseName(); !pretty.empty())
        info.rom = std::move(pretty);
    if (std::string product = ProductName(); !product.empty())
        info.model = std::move(product);

    const LocaleParts locale = LocaleParts::FromEnvironment();
    info.language = locale.language;
    info.country = locale.country;
    info.uniqueId = InstallId::LoadOrCreate(dataDir);

    // SDL can report a display only once its video part has started; before that, or when the
    // query fails, `dpi` stays 0.
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        float ddpi = 0.0f;
        if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
            info.dpi = ddpi;
    }
    return info;
}

LocaleParts LocaleParts::FromName(std::string_view name)
{
    // language[_territory][.codeset][@modifier]
    const auto cut = name.find_first_of(".@");
    // The codeset and modifier go first, so "sr_RS@latin" becomes "sr_RS" and then splits into
    // "sr" and "RS".
    if (cut != std::string_view::npos)
        name = name.substr(0, cut);
    LocaleParts parts;
    const auto underscore = name.find_first_of("_-");
    std::string_view language = name.substr(0, underscore);
    std::string_view country =
        underscore == std::string_view::npos ? std::string_view{} : name.substr(underscore + 1);
    const auto alpha = [](std::string_view s)
    {
        return !s.empty() && s.size() <= 8 &&
               std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    };
    // "C.UTF-8" has already been cut to "C" here, so it too gives "en" without a country.
    if (!alpha(language) || language == "C" || language == "POSIX")
        return {"en", ""};
    for (char c : language)
        parts.language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A territory that is not all letters is dropped while the language is kept: "es_419" gives
    // "es" and an empty country.
    if (alpha(country))
        for (char c : country)
            parts.country += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return parts;
}

LocaleParts LocaleParts::FromEnvironment()
{
    // The first variable that is set and not empty decides, even if it names no language: LC_ALL=C
    // with LANG=de_DE gives "en".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return FromName(value);
    return FromName("");
}

bool InstallId::IsWellFormed(std::string_view id)
{
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string InstallId::LoadOrCreate(const fs::path& dataDir)
{
    const fs::path file = dataDir / FILE_NAME;
    if (!dataDir.empty())
    {
        // Only a regular file of the folder's own: a FIFO would block the start for ever,
        // a link could point anywhere. A refused one is replaced below.
        std::string error;
        std::string stored;
        if (std::FILE* in = OpenDataStream(file, "rb", error))
        {
            char head[4096];
            const std::size_t n = std::fread(head, 1, sizeof head, in);
            std::fclose(in);
            const std::string text(head, n);
            // Trimming lets an id with a carriage return or stray blanks around it still count.
            stored = Trim(text.substr(0, text.find('\n')));
            if (IsWellFormed(stored))
                return stored;
            // An empty file is replaced without this warning.
            if (!stored.empty())
                DebugLog::LogWarning("install id: " + file.string() + " holds no id; a new one is made");
        }
        else if (error != std::strerror(ENOENT))
            DebugLog::LogWarning("install id: cannot read " + file.string() + ": " + error +
                                 "; a new one is made");
    }

    std::string id = NewRandomId();
    if (dataDir.empty())
    {
        DebugLog::LogError("install id: no data folder; the id lasts for this run only");
        return id;
    }
    std::error_code ec;
    // The result is not checked here; if the folder is still missing, opening the temporary file
    // fails and that is logged.
    fs::create_directories(dataDir, ec);
    const fs::path temporary = dataDir / (std::string(FILE_NAME) + ".tmp");
    {
        RemoveIfSpecial(temporary); // a link left there is not written through
        std::string error;
        std::FILE* out = OpenDataStream(temporary, "wb", error);
        const std::string line = id + "\n";
        // Flushing brings out write errors that buffering would hide, before the rename makes the
        // file count.
        const bool written =
            out && std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fflush(out) == 0;
        // The file is closed even after a failed write, and a failing close also counts as a
        // failed store.
        if (out && std::fclose(out) != 0 && written)
            error = std::strerror(errno);
        if (!written || !error.empty())
        {
            DebugLog::LogError("install id: cannot write " + temporary.string() +
                               "; the id lasts for this run only");
            fs::remove(temporary, ec);
            return id;
        }
    }
    // Renaming within one folder replaces the old file in a single step, so a reader finds either
    // the old content or the complete new id.
    fs::rename(temporary, file, ec);
    if (ec)
    {
        DebugLog::LogError("install id: cannot store " + file.string() + " (" + ec.message() +
                           "); the id lasts for this run only");
        fs::remove(temporary, ec);
    }
    return id;
}

bool IsNetworkInterfaceUp()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* a = list; a && !up; a = a->ifa_next)
    {
        // An entry may carry no address at all, so the pointer is tested before the family is read
        // below.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
            !(a->ifa_flags & IFF_RUNNING))
            continue;
        // An interface is listed once per address, and link-level entries do not count: a card
        // that is up without an IPv4 or IPv6 address leaves this false.
        up = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

} // namespace engine
