#include "app/data_folder.h"

#include "engine/resources/resources.h"

#include <fstream>
#include <ostream>
#include <system_error>
#include <unistd.h>

namespace app
{

std::optional<std::filesystem::path> PrepareDataFolder(const std::filesystem::path& requested, std::ostream& err)
{
    std::filesystem::path dir = requested.empty() ? engine::AppPaths::DefaultDataDir() : requested;
    std::error_code ec;
    dir = std::filesystem::absolute(dir, ec);
    if (ec)
    {
        err << "kelvaro: cannot use data folder " << requested.string() << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir))
    {
        err << "kelvaro: cannot use data folder " << dir.string() << ": "
            << (ec ? ec.message() : std::string("not a folder")) << "\n";
        return std::nullopt;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0)
    {
        err << "kelvaro: cannot use data folder " << dir.string() << ": not writable\n";
        return std::nullopt;
    }
    return dir;
}

} // namespace app
