/** @file
 * kelvaro-bundlepack FOLDER NAME OUT_DIR [--url URL]
 *
 * Packs every file under FOLDER into the bundle NAME (NAME.bundleaz in OUT_DIR) with its
 * manifest (NAME.manifest), and prints the bundle's entry for the server configuration
 * document: {"name": ..., "url": ..., "md5": ...}.
 */
#include "tools/bundlepack/bundle_packer.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--url") == 0))
    {
        std::fprintf(stderr, "usage: %s FOLDER NAME OUT_DIR [--url URL]\n", argv[0]);
        return 2;
    }
    try
    {
        const auto result = bundlepack::Pack(argv[1], argv[2], argv[3]);
        nlohmann::ordered_json entry;
        entry["name"] = argv[2];
        entry["url"] = argc == 6 ? argv[5] : "";
        entry["md5"] = result.md5;
        std::printf("%s\n", entry.dump().c_str());
        std::fprintf(stderr, "%zu assets -> %s, %s\n", result.assetNames.size(), result.bundleFile.c_str(),
                     result.manifestFile.c_str());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "kelvaro-bundlepack: %s\n", e.what());
        return 1;
    }
}
