/** @file
 * A text file of bounded size in the app's "Log" folder, written item by item in place.
 *
 * Items are appended, each followed by `ITEM_END`, until the file reaches its capacity; then
 * writing wraps to offset 0 and overwrites the oldest items. After the newest item of a
 * wrapped file stands the `LOG_END` block, so that a later run finds the write position again
 * and a reader can put the items back in order (`ReadAllItems`, oldest first). The stream is
 * flushed after every item: a crash loses at most the item being written.
 *
 * One object per file name (`GetFile`); the file is opened at the first write or search and
 * kept open. Main thread only, no locking.
 */
#pragma once

#include "foundation/text_form.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace foundation
{

class RecyclerFile
{
public:
    /// Bytes at which a new file wraps to offset 0 (256 KiB).
    static constexpr int DEFAULT_CAPACITY = 262144;
    /// Bytes of each file's encoding and blanking buffer.
    static constexpr int BUFFER_SIZE = 1024;
    /// Written after every item: space, tab, line feed.
    static constexpr std::string_view ITEM_END = " \t\n";
    static constexpr std::string_view LOG_END =
        "\n\n\n\n\n\n\n\n######################## LOG END ########################\n\n\n\n\n\n\n\n";
    /// Searched for when a file is opened: the write position is its first byte.
    static constexpr std::string_view LOG_END_PATTERN =
        "######################## LOG END ########################\n";
    /// A read-back piece that contains this is the marker, not an item.
    static constexpr std::string_view LOG_END_SHORT = "#### LOG END ####";

    /// The folder "Log" in the app's persistent data folder, fixed at the first use.
    static const std::filesystem::path& SaveDirectory();

    /// The registered object for `fileName`, or a new one with that capacity, registered.
    /// Throws std::invalid_argument for a name that is not a plain file name ("", "..", "a/b").
    static std::shared_ptr<RecyclerFile> GetFile(const std::string& fileName,
                                                 int capacity = DEFAULT_CAPACITY);
    /// Closes the registered object for that name, if any, and deletes the file.
    static void DeleteFile(const std::string& fileName);

    /// Opens nothing; `capacity` below 1 is raised to 1.
    RecyclerFile(std::string fileName, int capacity);
    virtual ~RecyclerFile();
    RecyclerFile(const RecyclerFile&) = delete;
    RecyclerFile& operator=(const RecyclerFile&) = delete;

    const std::string& fileName() const { return mFileName; }
    int Capacity() const { return mCapacity; }
    /// Offset at which the next item is written.
    std::int64_t Position() const { return mPosition; }
    /// The file's data size as this object knows it.
    std::int64_t FileSize() const { return mFileSize; }
    std::filesystem::path FilePath() const { return SaveDirectory() / mFileName; }

    /// Writes one item.
    void Write(std::string_view text) { WriteInternal(text); }
    /// Writes the values' text forms, separated by single spaces, as one item.
    template <class... Args>
    requires(sizeof...(Args) != 1 ||
             !(std::is_convertible_v<const Args&, std::string_view> && ...)) void Write(const Args&... args)
    {
        mSB.clear();
        TextForm::AppendJoined(mSB, args...);
        WriteInternal(mSB);
    }

    /// Every item of the file, oldest first. Closes the stream: the next write reopens the
    /// file and finds the marker again.
    std::vector<std::string> ReadAllItems();

    /// Marks closed, closes the stream and frees the name. A second call does nothing.
    void Close();

    /// The type's name as the registry reports it in errors.
    virtual const char* TypeName() const { return "RecyclerFile"; }

protected:
    /// Every object open by file name; `GetLog` shares it.
    static std::map<std::string, std::shared_ptr<RecyclerFile>>& sFiles();
    static void CheckFileName(const std::string& fileName);

    void WriteInternal(std::string_view text);

    bool mLogWhenOpen = false;
    /// Reused to build each item.
    std::string mSB;

private:
    struct FileCloser
    {
        void operator()(std::FILE* file) const;
    };

    bool OpenFileStream();
    void CloseFileStream();
    /// Absolute offset of the first match of `pattern` at or after `readPosition`; the end of
    /// the data when there is none; -1 when the file cannot be opened or read.
    std::int64_t FindBytes(std::string_view pattern, std::int64_t readPosition, bool useLargeBuffer);
    /// Sequential writes from the stream's position; false (stream closed, warning) on failure.
    bool Seek(std::int64_t offset);
    bool Put(const char* bytes, std::size_t count);
    bool PutText(std::string_view text);
    bool PutBlank(std::int64_t count);

    std::string mFileName;
    int mCapacity = 1;
    bool mClosed = false;
    std::unique_ptr<std::FILE, FileCloser> mFileStream;
    std::int64_t mPosition = 0;
    std::int64_t mFileSize = 0;
    /// Encoding and blanking buffer of this file (UTF-8 text is copied, never re-encoded).
    std::vector<char> mBuffer;
};

} // namespace foundation
