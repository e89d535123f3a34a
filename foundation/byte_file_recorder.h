/** @file
 * `ByteFileRecorder`: positioned reads and writes of one file, keeping one stream open in
 * either reading or writing mode. Stream failures are warnings on the debug console; the
 * operation then reads 0 bytes or writes nothing.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace foundation
{

class ByteFileRecorder
{
public:
    ByteFileRecorder(std::string path, std::string fileName);
    ~ByteFileRecorder();
    ByteFileRecorder(const ByteFileRecorder&) = delete;
    ByteFileRecorder& operator=(const ByteFileRecorder&) = delete;

    /// Reads up to `count` bytes at `position` into the front of `buffer` (grown when too
    /// small); advances `position` and returns the bytes read, 0 for a missing or empty file.
    int Read(std::vector<std::uint8_t>& buffer, int count, std::int64_t& position);
    /// Writes data[start, end) at `position` (below 0: at the end, and `position` becomes that
    /// offset), creating the folder and file when missing. Throws std::logic_error while reading.
    void Write(const std::vector<std::uint8_t>& data, int start, int end, std::int64_t& position, bool flush);
    /// Length of the open stream, -1 when none.
    std::int64_t GetFileSize();
    void Flush();
    void CloseFileStream();

    std::string FullPath() const;

private:
    std::string mPath;
    std::string mFileName;
    std::unique_ptr<std::fstream> mFileStream;
    bool mReading = false;
};

} // namespace foundation
