/** @file
 * Whole-file writes that a crash or a reader never sees half done: the bytes go to a
 * temporary file beside the target, which is then renamed over it.
 */
#pragma once

#include <string>
#include <string_view>

namespace net
{

/// Writes `bytes` to `path` through "path.tmp" and a rename (folders are created). False, with
/// the target left as it was, when the write fails.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);
/// The whole file, or nothing when it cannot be read: a link, a FIFO, a device or a file of
/// more than 64 MiB is not read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace net
