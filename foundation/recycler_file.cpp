#include "foundation/recycler_file.h"

#include "engine/core/debug_log.h"
#include "engine/core/file_io.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "foundation/utf8_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace foundation
{

namespace fs = std::filesystem;

namespace
{
/// Bytes of the search buffer shared by all files; used only to find the marker at open.
constexpr std::size_t LARGE_BUFFER_SIZE = 65536;

std::vector<char>& sLargeBuffer()
{
    static std::vector<char> buffer(LARGE_BUFFER_SIZE);
    return buffer;
}

/// Bytes a file may hold beyond its capacity when it is read back: the one item that wrapped
/// it (a log item is a line or a few; this is far beyond any).
constexpr std::size_t MAX_READ_OVERSHOOT = std::size_t{16} << 20;

void WarnText(const std::string& what, const fs::path& path, const std::string& reason)
{
    engine::DebugLog::LogWarning("RecyclerFile: " + what + " " + path.string() + ": " + reason);
}

void Warn(const std::string& what, const fs::path& path, int error)
{
    WarnText(what, path, std::strerror(error));
}

std::string Two(int value)
{
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

/// "\n\n[yyyy-MM-dd HH:mm:ss] Log Open.\n\n" in local time.
std::string OpenItem()
{
    const engine::CivilTime t = engine::Clock::ToCivil(engine::Clock::NowTicks());
    std::string year = std::to_string(t.year);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return "\n\n[" + year + "-" + Two(t.month) + "-" + Two(t.day) + " " + Two(t.hour) + ":" + Two(t.minute) +
           ":" + Two(t.second) + "] Log Open.\n\n";
}
} // namespace

void RecyclerFile::FileCloser::operator()(std::FILE* file) const
{
    if (file)
        std::fclose(file);
}

const fs::path& RecyclerFile::SaveDirectory()
{
    static const fs::path directory = engine::AppPaths::PersistentDataPath() / "Log";
    return directory;
}

std::map<std::string, std::shared_ptr<RecyclerFile>>& RecyclerFile::sFiles()
{
    static std::map<std::string, std::shared_ptr<RecyclerFile>> files;
    return files;
}

void RecyclerFile::CheckFileName(const std::string& fileName)
{
    // The name is joined to the log folder: it must not lead out of it.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        throw std::invalid_argument("not a plain file name: \"" + fileName + "\"");
}

std::shared_ptr<RecyclerFile> RecyclerFile::GetFile(const std::string& fileName, int capacity)
{
    CheckFileName(fileName);
    auto& files = sFiles();
    auto it = files.find(fileName);
    if (it != files.end())
        return it->second;
    auto file = std::make_shared<RecyclerFile>(fileName, capacity);
    files.emplace(fileName, file);
    return file;
}

void RecyclerFile::DeleteFile(const std::string& fileName)
{
    CheckFileName(fileName);
    auto& files = sFiles();
    if (auto it = files.find(fileName); it != files.end())
    {
        const std::shared_ptr<RecyclerFile> registered = it->second;
        registered->Close();
    }
    std::error_code ec;
    const fs::path path = SaveDirectory() / fileName;
    if (fs::is_directory(SaveDirectory(), ec) && fs::exists(path, ec))
    {
        fs::remove(path, ec);
        if (ec)
            Warn("cannot delete", path, ec.value());
    }
}

RecyclerFile::RecyclerFile(std::string fileName, int capacity)
    : mFileName(std::move(fileName)), mCapacity(std::max(capacity, 1)), mBuffer(BUFFER_SIZE)
{
}

RecyclerFile::~RecyclerFile()
{
    CloseFileStream();
}

void RecyclerFile::Close()
{
    if (mClosed)
        return;
    mClosed = true;
    CloseFileStream();
    auto& files = sFiles();
    if (auto it = files.find(mFileName); it != files.end() && it->second.get() == this)
    {
        // The registry may hold the last reference: release it only when we are done.
        const std::shared_ptr<RecyclerFile> keepAlive = it->second;
        files.erase(it);
    }
}

bool RecyclerFile::OpenFileStream()
{
    mPosition = 0;
    mFileSize = 0;
    const fs::path path = FilePath();
    std::error_code ec;
    fs::create_directories(SaveDirectory(), ec);
    if (ec)
    {
        Warn("cannot create the folder of", path, ec.value());
        return false;
    }
    // Read and write, created when missing, never truncated.
    // Never through a link (the log would be appended to the file it points to), never a
    // FIFO or a device.
    std::string error;
    const int fd = engine::OpenDataFile(path, O_RDWR | O_CREAT, error);
    if (fd < 0)
    {
        WarnText("cannot open", path, error);
        return false;
    }
    mFileStream.reset(::fdopen(fd, "r+b"));
    if (!mFileStream)
    {
        Warn("cannot open", path, errno);
        ::close(fd);
        return false;
    }
    if (::fseeko(mFileStream.get(), 0, SEEK_END) != 0)
    {
        Warn("cannot measure", path, errno);
        CloseFileStream();
        return false;
    }
    mFileSize = ::ftello(mFileStream.get());
    return true;
}

void RecyclerFile::CloseFileStream()
{
    if (!mFileStream)
        return;
    std::FILE* file = mFileStream.release();
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    if (std::fclose(file) != 0 || !flushed)
        Warn("cannot close", FilePath(), flushed ? errno : flushError);
}

bool RecyclerFile::Seek(std::int64_t offset)
{
    if (::fseeko(mFileStream.get(), offset, SEEK_SET) != 0)
    {
        Warn("cannot write", FilePath(), errno);
        CloseFileStream();
        return false;
    }
    return true;
}

bool RecyclerFile::Put(const char* bytes, std::size_t count)
{
    if (std::fwrite(bytes, 1, count, mFileStream.get()) != count)
    {
        Warn("cannot write", FilePath(), errno);
        CloseFileStream();
        return false;
    }
    return true;
}

bool RecyclerFile::PutText(std::string_view text)
{
    // Copied through the file's buffer in chunks that end on a UTF-8 boundary.
    while (!text.empty())
    {
        const std::size_t count = Utf8Text::ChunkLength(text, mBuffer.size());
        std::memcpy(mBuffer.data(), text.data(), count);
        if (!Put(mBuffer.data(), count))
            return false;
        text.remove_prefix(count);
    }
    return true;
}

bool RecyclerFile::PutBlank(std::int64_t count)
{
    std::fill(mBuffer.begin(), mBuffer.end(), ' ');
    while (count > 0)
    {
        const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(count, BUFFER_SIZE));
        if (!Put(mBuffer.data(), piece))
            return false;
        count -= static_cast<std::int64_t>(piece);
    }
    return true;
}

void RecyclerFile::WriteInternal(std::string_view text)
{
    if (!mFileStream)
    {
        if (!OpenFileStream())
            return; // the item is dropped; the next write tries again
        const std::int64_t marker = FindBytes(LOG_END_PATTERN, 0, true);
        mPosition = marker > 0 ? marker : 0;
        if (mLogWhenOpen)
            WriteInternal(OpenItem());
        if (!mFileStream)
            return;
    }

    // On a nearly full disk the file no longer grows: the item starts over at 0 as at the
    // capacity, or is dropped when the file is too small to hold it. The room left belongs
    // to the player's progress.
    const auto itemBytes = static_cast<std::int64_t>(text.size() + ITEM_END.size() + LOG_END.size());
    if (mPosition + itemBytes > mFileSize && engine::IsNearlyFull(FilePath()))
    {
        if (itemBytes > mFileSize)
            return;
        mPosition = 0;
    }

    // Item, terminator, end block and blanking form one run of bytes from the write position,
    // so the whole item goes out in one sequential write. The blanking end is searched first:
    // it lies past everything this item writes, so the search reads only old data.
    const std::int64_t start = mPosition;
    const std::int64_t itemEnd = start + static_cast<std::int64_t>(text.size() + ITEM_END.size());
    const auto logEndSize = static_cast<std::int64_t>(LOG_END.size());
    const bool writeLogEnd = itemEnd + logEndSize < mFileSize;
    const std::int64_t blankFrom = writeLogEnd ? itemEnd + logEndSize : itemEnd;
    std::int64_t blankTo = blankFrom;
    if (blankFrom < mFileSize)
    {
        // The rest of the old item that the new data cut into becomes blank; its terminator stays.
        const std::int64_t oldItemEnd = FindBytes(ITEM_END, blankFrom, false);
        if (oldItemEnd > blankFrom)
            blankTo = oldItemEnd;
    }
    if (!mFileStream || !Seek(start) || !PutText(text) || !Put(ITEM_END.data(), ITEM_END.size()))
        return;
    if (writeLogEnd && !Put(LOG_END.data(), LOG_END.size()))
        return;
    if (!PutBlank(blankTo - blankFrom))
        return;
    mPosition = itemEnd;

    if (blankFrom >= mFileSize)
    {
        // The file grows; once it has reached its capacity the next item starts over at 0.
        mFileSize = mPosition;
        if (mFileSize >= mCapacity)
            mPosition = 0;
    }

    if (std::fflush(mFileStream.get()) != 0)
    {
        Warn("cannot flush", FilePath(), errno);
        CloseFileStream();
    }
}

std::int64_t RecyclerFile::FindBytes(std::string_view pattern, std::int64_t readPosition, bool useLargeBuffer)
{
    if (!mFileStream && !OpenFileStream())
        return -1;
    std::vector<char>& buffer = useLargeBuffer ? sLargeBuffer() : mBuffer;
    const auto length = static_cast<std::int64_t>(pattern.size());
    const char last = pattern.back();
    for (;;)
    {
        if (::fseeko(mFileStream.get(), readPosition, SEEK_SET) != 0)
        {
            Warn("cannot read", FilePath(), errno);
            return -1;
        }
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), mFileStream.get());
        if (std::ferror(mFileStream.get()))
        {
            Warn("cannot read", FilePath(), errno);
            std::clearerr(mFileStream.get());
            return -1;
        }
        const auto count = static_cast<std::int64_t>(read);
        for (std::int64_t i = length - 1; i < count; ++i)
        {
            if (buffer[static_cast<std::size_t>(i)] != last)
                continue;
            std::int64_t k = 1;
            while (k < length && buffer[static_cast<std::size_t>(i - k)] == pattern[pattern.size() - 1 - k])
                ++k;
            if (k == length)
                return readPosition + i - (length - 1);
        }
        // A short read ends at the end of the data: its tail has been scanned already.
        if (read < buffer.size())
            return readPosition + count;
        readPosition += std::max<std::int64_t>(count - (length - 1), 1);
    }
}

std::vector<std::string> RecyclerFile::ReadAllItems()
{
    std::vector<std::string> items;
    const fs::path path = FilePath();
    std::error_code ec;
    if (!fs::exists(path, ec))
        return items;
    CloseFileStream();

    // The file never grows past its capacity by more than one item; a larger one is not ours.
    std::string error;
    const auto read =
        engine::ReadDataFileWithLimit(path, static_cast<std::size_t>(mCapacity) + MAX_READ_OVERSHOOT, error);
    if (!read)
    {
        engine::DebugLog::LogWarning("RecyclerFile: cannot read " + path.string() + ": " + error);
        return items;
    }
    const std::string& bytes = *read;
    const std::string text = Utf8Text::ReplaceInvalid(bytes);

    std::size_t markerCount = 0;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(ITEM_END, start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view piece = Utf8Text::Trim(std::string_view(text).substr(start, end - start));
        if (!piece.empty())
        {
            if (piece.find(LOG_END_SHORT) != std::string_view::npos)
                markerCount = items.size();
            else
                items.emplace_back(piece);
        }
        start = end + ITEM_END.size();
    }
    // Items written since the last wrap stand before the marker: they are the newest.
    std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(markerCount), items.end());
    return items;
}

} // namespace foundation
