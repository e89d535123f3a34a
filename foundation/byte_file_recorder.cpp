/*
 * Reads and writes one file at caller-supplied offsets through a single lazily opened stream.
 * mReading records the mode of that stream: Read switches out of write mode by itself, while Write
 * refuses to run in read mode until CloseFileStream is called. A failed read or write closes the
 * stream, so the next call opens it afresh.
 */
#include "foundation/byte_file_recorder.h"

#include "engine/core/debug_log.h"
#include "foundation/file_utils.h"

#include <filesystem>
#include <stdexcept>

namespace foundation
{

ByteFileRecorder::ByteFileRecorder(std::string path, std::string fileName)
    : mPath(std::move(path)), mFileName(std::move(fileName))
{
}

ByteFileRecorder::~ByteFileRecorder()
{
    CloseFileStream();
}

std::string ByteFileRecorder::FullPath() const
{
    return FileUtils::CombinePath(mPath, mFileName);
}

int ByteFileRecorder::Read(std::vector<std::uint8_t>& buffer, int count, std::int64_t& position)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(FullPath(), ec);
    if (ec || size == 0 || count <= 0)
        return 0;
    if (!mReading)
    {
        // Closing flushes and drops a stream left open by Write before the file is reopened for
        // input.
        CloseFileStream();
        mFileStream = std::make_unique<std::fstream>(FullPath(), std::ios::in | std::ios::binary);
        mReading = true;
    }
    if (buffer.size() < static_cast<std::size_t>(count))
        buffer.resize(static_cast<std::size_t>(count));
    // A short read leaves eofbit and failbit set, and with failbit set the seek would fail, so the
    // state is cleared first.
    mFileStream->clear();
    mFileStream->seekg(position);
    mFileStream->read(reinterpret_cast<char*>(buffer.data()), count);
    const auto got = mFileStream->gcount();
    // Reading at the end of the file gives 0 bytes with eof set, which is no error and keeps the
    // stream open. A stream that failed to open gives 0 bytes without eof and is closed here.
    if (mFileStream->bad() || (got == 0 && !mFileStream->eof()))
    {
        engine::DebugLog::LogWarning("ByteFileRecorder: cannot read " + FullPath());
        CloseFileStream();
        return 0;
    }
    position += got;
    return static_cast<int>(got);
}

void ByteFileRecorder::Write(const std::vector<std::uint8_t>& data, int start, int end,
                             std::int64_t& position, bool flush)
{
    if (mReading)
        throw std::logic_error("Should call CloseFileStream on Read finished.");
    if (!mFileStream)
    {
        FileUtils::MakePath(mPath);
        // Opening with in and out neither creates nor truncates a file, so a missing one is
        // created empty first and existing content survives.
        if (!std::filesystem::exists(FullPath()))
            std::ofstream(FullPath(), std::ios::binary);
        mFileStream =
            std::make_unique<std::fstream>(FullPath(), std::ios::in | std::ios::out | std::ios::binary);
        if (!*mFileStream)
        {
            engine::DebugLog::LogWarning("ByteFileRecorder: cannot open " + FullPath() + " for writing");
            mFileStream.reset();
            return;
        }
    }
    mFileStream->clear();
    // Only this branch changes position. With -1 on a 100-byte file, the data goes to offset 100
    // and position becomes 100, not the end of the new data; the caller advances it for the next
    // write.
    if (position < 0)
    {
        mFileStream->seekp(0, std::ios::end);
        position = static_cast<std::int64_t>(mFileStream->tellp());
    }
    mFileStream->seekp(position);
    mFileStream->write(reinterpret_cast<const char*>(data.data() + start), end - start);
    if (flush)
        mFileStream->flush();
    if (!*mFileStream)
    {
        engine::DebugLog::LogWarning("ByteFileRecorder: cannot write " + FullPath());
        CloseFileStream();
    }
}

std::int64_t ByteFileRecorder::GetFileSize()
{
    if (!mFileStream)
        return -1;
    std::error_code ec;
    // Pushes buffered bytes out so that the size on disk includes them.
    if (!mReading)
        mFileStream->flush();
    const auto size = std::filesystem::file_size(FullPath(), ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

void ByteFileRecorder::Flush()
{
    if (mFileStream && !mReading)
        mFileStream->flush();
}

void ByteFileRecorder::CloseFileStream()
{
    if (mFileStream)
    {
        if (!mReading)
            mFileStream->flush();
        mFileStream->close();
    }
    mFileStream.reset();
    // Leaving read mode here is what lets Write run again; calling this with no stream open is
    // harmless.
    mReading = false;
}

} // namespace foundation
