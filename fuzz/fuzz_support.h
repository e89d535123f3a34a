/** @file
 * What every fuzz target shares: a scratch folder of the process's own, a silent console log,
 * the seed-corpus mode (`TARGET --make-seeds DIR`), input parts, and the check that ends a
 * run on a broken rule.
 *
 * A target is two functions for libFuzzer:
 *
 *     extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
 *     {
 *         return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
 *     }
 *     extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { ... }
 *
 * A fault is anything the sanitizers see, an exception that the parser's owner does not
 * document (libFuzzer reports it as a crash), or a `Check` that fails.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz
{

/// Seed inputs: a file name and its bytes.
using Seeds = std::vector<std::pair<std::string, std::string>>;

/// Silences the console log, runs `setup`, then, when the command line holds
/// "--make-seeds DIR", writes `makeSeeds()` into DIR and ends the process. Returns 0.
int Initialize(int* argc, char*** argv, const std::function<void()>& setup,
               const std::function<Seeds()>& makeSeeds);

/// An empty folder of this process's own (on a memory file system where there is one, as the
/// targets write files for every input), removed at exit.
const std::filesystem::path& ScratchDir();

void WriteFile(const std::filesystem::path& file, std::string_view bytes);
/// The file's bytes; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

/// The input split at NUL bytes into exactly `count` parts: missing parts are empty, and the
/// last part keeps any further NULs. Seeds join their parts with `JoinParts`.
std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t count);
std::string JoinParts(const std::vector<std::string>& parts);

/// Prints `what` and aborts: libFuzzer keeps the input that broke the rule.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool ok, const char* rule)
{
    if (!ok)
        Fail(rule);
}

} // namespace fuzz
