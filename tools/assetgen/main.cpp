/** @file
 * kelvaro-assetgen: writes the game's generated pictures and sounds into a resources folder.
 *
 *     kelvaro-assetgen --out DIR [--stamp FILE] [--threads N]
 *
 * The stamp file, written last, lists every file produced; the build uses it to know that
 * the folder is complete.
 */
#include "tools/assetgen/asset_catalog.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: kelvaro-assetgen --out DIR [--stamp FILE] [--threads N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path out, stamp;
    unsigned threads = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--out")
            out = argv[++i];
        else if (arg == "--stamp")
            stamp = argv[++i];
        else if (arg == "--threads")
            threads = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else
            return Usage();
    }
    if (out.empty())
        return Usage();

    try
    {
        const auto begin = std::chrono::steady_clock::now();
        const std::vector<std::string> written = assetgen::GenerateAll(out, threads);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::printf("kelvaro-assetgen: %zu files in %s (%.2f s)\n", written.size(), out.string().c_str(),
                    seconds);
        if (!stamp.empty())
        {
            std::ofstream list(stamp, std::ios::trunc);
            for (const std::string& path : written)
                list << path << '\n';
            if (!list)
                throw std::runtime_error("cannot write " + stamp.string());
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "kelvaro-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
