/*
 * Creates randomly named temporary folders that are removed with their owner, and finds the source
 * root.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace testing_support
{

TempDir::TempDir()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto candidate = base / ("kelvaro-test-" + std::to_string(rd()));
        // False means the name is already taken, so an existing folder is not adopted.
        if (std::filesystem::create_directory(candidate))
        {
            _path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::filesystem::path SourceDir()
{
    if (const char* dir = std::getenv("KELVARO_SOURCE_DIR"))
        return dir;
    return std::filesystem::current_path();
}

} // namespace testing_support
