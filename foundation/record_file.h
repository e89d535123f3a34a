/** @file
 * `RecordFile<T>`: fixed-size binary records of one record type T in one file under the
 * persistent data folder's "Records". The file is read whole when first opened; afterwards
 * each record is written back into its own slot, and new records are appended after the last
 * whole record.
 *
 * File layout (32-bit signed little-endian integers):
 *
 *     0   "version:"  8   version       12  "head_sz:"  20  header size H (>= 36)
 *     24  "item_sz:"  32  item size S   36  zeros up to H
 *     H + k*S         record k, in the order of first saving
 *
 * Opening checks the labels and the stored sizes against the record type and throws
 * std::runtime_error on a mismatch, an older version, a record that reads more than S bytes
 * or a duplicate id; nothing is repaired. A cut last record is dropped with a warning.
 * Main thread only.
 */
#pragma once

#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"
#include "foundation/byte_file_recorder.h"
#include "foundation/file_utils.h"
#include "foundation/record_item.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace foundation::record_file_detail
{
/// Checks the header bytes against the record type's version and sizes; throws on a mismatch.
void CheckHeader(const ByteUtil::Bytes& header, int version, int headSize, int itemSize,
                 const std::string& logName);
/// Writes a header of `headSize` bytes into `buffer`.
void WriteHeader(ByteUtil::Bytes& buffer, int version, int headSize, int itemSize);
} // namespace foundation::record_file_detail

namespace foundation
{

template <class T>
class RecordFile
{
    static_assert(std::is_base_of_v<RecordItem, T>, "a record type derives from RecordItem");

public:
    static constexpr const char* VERSION_STRING = "version:";
    static constexpr const char* HEAD_SIZE_STRING = "head_sz:";
    static constexpr const char* ITEM_SIZE_STRING = "item_sz:";
    static constexpr int READ_BUFFER_CAPACITY = 65536;
    static inline bool sDbg = false;

    /// The folder "Records" of the persistent data folder.
    static std::string SaveDirectory()
    {
        return (engine::AppPaths::PersistentDataPath() / "Records").string();
    }

    /// The open file of that name, or the file opened (and read) now.
    static std::shared_ptr<RecordFile> GetFile(const std::string& fileName)
    {
        auto& files = sFiles();
        if (auto it = files.find(fileName); it != files.end())
            return it->second;
        std::shared_ptr<RecordFile> file(new RecordFile(fileName));
        files[fileName] = file;
        return file;
    }

    /// Closes the file if open (without saving its records) and deletes it.
    static void DeleteFile(const std::string& fileName)
    {
        auto& files = sFiles();
        if (auto it = files.find(fileName); it != files.end())
        {
            auto file = it->second;
            file->forceSaveAllRecordsOnClear = false;
            file->OnClear();
        }
        std::error_code ec;
        std::filesystem::remove(FileUtils::CombinePath(SaveDirectory(), fileName), ec);
    }

    bool forceSaveAllRecordsOnClear = false;

    T& GetRecord(std::int32_t id)
    {
        if (!mIsIntId)
            throw std::logic_error(mLogName + " use stringId.");
        auto& slot = mIntIdRecords[id];
        if (!slot)
        {
            slot = std::make_unique<T>();
            slot->SetIntId(id);
        }
        return *slot;
    }
    T& GetRecord(const std::string& id)
    {
        if (mIsIntId)
            throw std::logic_error(mLogName + " use intId.");
        auto it = mStringIdRecords.find(id);
        if (it != mStringIdRecords.end())
            return *it->second;
        auto record = std::make_unique<T>();
        record->SetStringId(id); // throws for an id that could not be stored
        T& ref = *record;
        mStringIdRecords.emplace(id, std::move(record));
        return ref;
    }

    std::vector<T*> GetAllRecordsList() const
    {
        std::vector<T*> list;
        if (mIsIntId)
            for (const auto& [id, r] : mIntIdRecords)
                list.push_back(r.get());
        else
            for (const auto& [id, r] : mStringIdRecords)
                list.push_back(r.get());
        return list;
    }
    std::size_t Count() const { return mIsIntId ? mIntIdRecords.size() : mStringIdRecords.size(); }

    /// The records in memory as a live collection, in id order: a record made after the view
    /// was taken shows in it too. Valid while the file lives.
    class Records
    {
    public:
        class iterator
        {
        public:
            using IntIt = typename std::map<std::int32_t, std::unique_ptr<T>>::const_iterator;
            using StringIt = typename std::map<std::string, std::unique_ptr<T>>::const_iterator;
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            using reference = T&;

            iterator() = default;
            explicit iterator(std::variant<IntIt, StringIt> at) : _at(at) {}
            T& operator*() const
            {
                return std::visit([](const auto& it) -> T& { return *it->second; }, _at);
            }
            T* operator->() const { return &**this; }
            iterator& operator++()
            {
                std::visit([](auto& it) { ++it; }, _at);
                return *this;
            }
            iterator operator++(int)
            {
                iterator old = *this;
                ++*this;
                return old;
            }
            bool operator==(const iterator& o) const { return _at == o._at; }

        private:
            std::variant<IntIt, StringIt> _at;
        };

        explicit Records(const RecordFile& file) : _file(file) {}
        iterator begin() const
        {
            return _file.mIsIntId ? iterator(_file.mIntIdRecords.begin())
                                  : iterator(_file.mStringIdRecords.begin());
        }
        iterator end() const
        {
            return _file.mIsIntId ? iterator(_file.mIntIdRecords.end())
                                  : iterator(_file.mStringIdRecords.end());
        }
        std::size_t size() const { return _file.Count(); }
        bool empty() const { return size() == 0; }

    private:
        const RecordFile& _file;
    };
    Records GetAllRecords() const { return Records(*this); }

    void SaveRecord(T& item, bool flush)
    {
        if (mClosed)
            throw std::logic_error("This file is closed: " + mFileName);
        const T* held = Held(item);
        if (held != &item)
            throw std::logic_error("This item is not created by " + mLogName + " id=" + IdText(item));
        int index = 0;
        std::fill(mWriteBuffer.begin(), mWriteBuffer.end(), std::uint8_t{0});
        item.ToData(mWriteBuffer, index, mItemSize);
        if (index > mItemSize)
            throw std::logic_error(mLogName + " is incorrect! ItemSize=" + std::to_string(mItemSize) +
                                   " index=" + std::to_string(index) + " type=" + item.TypeName());
        if (!mRecorder)
            mRecorder = std::make_unique<ByteFileRecorder>(SaveDirectory(), mFileName);
        if (item.position < 0)
        {
            // After the last whole record: a cut tail left by a crash is written over.
            item.position = mEndPosition;
            mEndPosition += mItemSize;
        }
        std::int64_t at = item.position;
        mRecorder->Write(mWriteBuffer, 0, mItemSize, at, flush);
    }
    /// Saves each record (an array or a list of them), flushing only after the last.
    void SaveRecord(std::span<T* const> items)
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            SaveRecord(*items[i], i + 1 == items.size());
    }
    void SaveRecord(const std::vector<T*>& items) { SaveRecord(std::span<T* const>(items)); }
    /// Saves the live collection, flushing only after the last record.
    void SaveRecord(const Records& records)
    {
        std::size_t left = records.size();
        for (T& item : records)
            SaveRecord(item, --left == 0);
    }

    void Flush()
    {
        if (mRecorder)
            mRecorder->Flush();
    }

    void CloseFile(bool forceSaveAllRecords)
    {
        if (mClosed)
            throw std::logic_error("This file is closed: " + mFileName);
        if (mRecorder)
        {
            if (forceSaveAllRecords)
                SaveRecord(GetAllRecordsList());
            mRecorder->CloseFileStream();
            mRecorder.reset();
        }
        mClosed = true;
        auto& files = sFiles();
        if (auto it = files.find(mFileName); it != files.end() && it->second.get() == this)
            files.erase(it);
    }

    void OnClear()
    {
        if (!mClosed)
            CloseFile(forceSaveAllRecordsOnClear);
    }

    /// Copies the file to `backupFileName` in the save folder, overwriting.
    void BackupFile(const std::string& backupFileName)
    {
        if (backupFileName == mFileName)
            throw std::invalid_argument("Same file name: " + mFileName);
        Flush();
        FileUtils::CopyFileChecked(FileUtils::CombinePath(SaveDirectory(), mFileName),
                                   FileUtils::CombinePath(SaveDirectory(), backupFileName), true);
    }

    bool IsClosed() const { return mClosed; }
    const std::string& LogName() const { return mLogName; }

private:
    explicit RecordFile(std::string fileName) : mFileName(std::move(fileName))
    {
        const T probe;
        mIsIntId = probe.IsIntId();
        mVersion = probe.GetVersion();
        mHeadSize = probe.GetHeadSize();
        mItemSize = probe.GetItemSize();
        mLogName = "RecordFile(fileName=" + mFileName + " type=" + probe.TypeName() +
                   " intId=" + (mIsIntId ? "True" : "False") + ")";
        if (mHeadSize < RecordItem::HEAD_SIZE_MIN)
            throw std::logic_error(mLogName + " headSize=" + std::to_string(mHeadSize) + " is smaller than " +
                                   std::to_string(RecordItem::HEAD_SIZE_MIN));
        if (mItemSize <= 0)
            throw std::logic_error(mLogName + " itemSize=" + std::to_string(mItemSize) + " is not positive");
        mWriteBuffer.resize(static_cast<std::size_t>(std::max(mItemSize, mHeadSize)));
        mRecorder = std::make_unique<ByteFileRecorder>(SaveDirectory(), mFileName);
        Open();
        mRecorder->CloseFileStream();
    }

    void Open()
    {
        ByteUtil::Bytes header(static_cast<std::size_t>(mHeadSize));
        std::int64_t at = 0;
        const int got = mRecorder->Read(header, mHeadSize, at);
        if (got == 0)
        {
            record_file_detail::WriteHeader(mWriteBuffer, mVersion, mHeadSize, mItemSize);
            std::int64_t end = -1;
            mRecorder->Write(mWriteBuffer, 0, mHeadSize, end, true);
            mEndPosition = mHeadSize;
            return;
        }
        if (got < mHeadSize)
            throw std::runtime_error(mLogName + " has a cut header: " + std::to_string(got) + " of " +
                                     std::to_string(mHeadSize) + " bytes");
        record_file_detail::CheckHeader(header, mVersion, mHeadSize, mItemSize, mLogName);

        std::error_code ec;
        const auto total = static_cast<std::int64_t>(
            std::filesystem::file_size(FileUtils::CombinePath(SaveDirectory(), mFileName), ec));
        auto& buffer = sReadBuffer();
        // Records larger than the buffer grow it: each chunk holds at least one record.
        const int perChunk = std::max(1, static_cast<int>(buffer.size()) / mItemSize);
        if (buffer.size() < static_cast<std::size_t>(mItemSize))
            buffer.resize(static_cast<std::size_t>(mItemSize));
        std::int64_t offset = mHeadSize;
        while (offset + mItemSize <= total)
        {
            const auto whole = std::min<std::int64_t>(perChunk, (total - offset) / mItemSize);
            std::int64_t readAt = offset;
            const int bytes = mRecorder->Read(buffer, static_cast<int>(whole * mItemSize), readAt);
            if (bytes < mItemSize)
                break;
            for (int start = 0; start + mItemSize <= bytes; start += mItemSize)
                AddRead(buffer, start, offset + start);
            offset += bytes / mItemSize * mItemSize;
        }
        mEndPosition = offset;
        if (offset < total)
            engine::DebugLog::LogWarning(mLogName + " is incorrect! total=" + std::to_string(total) +
                                         " curIndex=" + std::to_string(offset));
        if (sDbg)
            engine::DebugLog::Log(mLogName + " count=" + std::to_string(Count()));
    }

    void AddRead(const ByteUtil::Bytes& buffer, int start, std::int64_t filePosition)
    {
        auto record = std::make_unique<T>();
        record->position = filePosition;
        int index = start;
        record->FromData(buffer, index, start + mItemSize);
        if (index - start > mItemSize)
            throw std::runtime_error(mLogName + " is incorrect! ItemSize=" + std::to_string(mItemSize) +
                                     " index=" + std::to_string(index - start) +
                                     " type=" + record->TypeName());
        if (sDbg)
            engine::DebugLog::Log(record->ToString());
        if (mIsIntId)
        {
            const auto id = record->GetIntId();
            if (!mIntIdRecords.emplace(id, std::move(record)).second)
                throw std::runtime_error(mLogName + " contains duplicate items: id=" + std::to_string(id));
        }
        else
        {
            const auto id = record->GetStringId();
            if (!mStringIdRecords.emplace(id, std::move(record)).second)
                throw std::runtime_error(mLogName + " contains duplicate items: id=" + id);
        }
    }

    const T* Held(const T& item) const
    {
        if (mIsIntId)
        {
            auto it = mIntIdRecords.find(item.GetIntId());
            return it == mIntIdRecords.end() ? nullptr : it->second.get();
        }
        auto it = mStringIdRecords.find(item.GetStringId());
        return it == mStringIdRecords.end() ? nullptr : it->second.get();
    }
    std::string IdText(const T& item) const
    {
        return mIsIntId ? std::to_string(item.GetIntId()) : item.GetStringId();
    }

    static std::map<std::string, std::shared_ptr<RecordFile>>& sFiles()
    {
        static std::map<std::string, std::shared_ptr<RecordFile>> files;
        return files;
    }
    static ByteUtil::Bytes& sReadBuffer()
    {
        static ByteUtil::Bytes buffer(READ_BUFFER_CAPACITY);
        return buffer;
    }

    bool mIsIntId = true;
    std::map<std::int32_t, std::unique_ptr<T>> mIntIdRecords;
    std::map<std::string, std::unique_ptr<T>> mStringIdRecords;
    std::string mFileName;
    int mVersion = 0;
    int mHeadSize = 0;
    int mItemSize = 0;
    std::unique_ptr<ByteFileRecorder> mRecorder;
    ByteUtil::Bytes mWriteBuffer;
    std::string mLogName;
    bool mClosed = false;
    /// Offset after the last whole record: where the next new record goes.
    std::int64_t mEndPosition = 0;
};

} // namespace foundation
