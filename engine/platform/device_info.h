/** @file
 * Facts about the machine the game runs on, read from the machine itself: the system's name
 * and version, the device model, the locale, a stable install id and the screen. The host
 * application answers the game's device questions from these.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine
{

struct DeviceInfo
{
    std::string osName;    ///< "Linux" (uname)
    std::string osVersion; ///< kernel release, "6.1.0-18-amd64"
    std::string rom;       ///< the distribution's name from os-release, else the kernel build
    std::string model;     ///< the machine's product name (DMI), else its architecture
    /// A random id made at the first run and kept in the data folder: one per install.
    std::string uniqueId;
    std::string language; ///< lower case, "en"; "en" when the locale names none
    std::string country;  ///< upper case, "US"; empty when the locale names none
    int screenWidth = 0;  ///< pixels
    int screenHeight = 0; ///< pixels
    float dpi = 0.0f;     ///< dots per inch of the display; 0 when unknown (no display)

    /// Reads the machine; the install id lives in `dataDir` (see `InstallId`).
    static DeviceInfo FromMachine(const std::filesystem::path& dataDir);
};

/// The locale's language and country from the environment (LC_ALL, LC_MESSAGES, LANG, as
/// the C library orders them): "pt_BR.UTF-8" gives "pt" and "BR"; "C" or nothing gives "en".
struct LocaleParts
{
    std::string language;
    std::string country;

    static LocaleParts FromName(std::string_view localeName);
    static LocaleParts FromEnvironment();
};

/// The install id: 32 lower-case hexadecimal digits from the system's random source, stored
/// in the file "install_id" of the data folder (written through a temporary file and a
/// rename). A file that does not hold such an id is replaced. When the folder cannot be
/// written the id lasts for this run only, and an error says so.
class InstallId
{
public:
    static constexpr const char* FILE_NAME = "install_id";

    static std::string LoadOrCreate(const std::filesystem::path& dataDir);
    static bool IsWellFormed(std::string_view id);
};

/// Whether the machine has a network interface other than loopback that is up and has an
/// address (the phone's "reachable" answer; it says nothing about a server being there).
bool IsNetworkInterfaceUp();

} // namespace engine
