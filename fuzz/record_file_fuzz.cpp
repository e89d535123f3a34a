/** @file
 * Record files as found in the data folder's "Records". Input: the file's bytes, read as a
 * file of 12-byte int-id records and as one of 24-byte string-id records.
 *
 * Rules: a file opens or raises std::runtime_error (nothing else escapes, nothing is changed
 * by a refused open); an opened file holds exactly its whole records after the header; a new
 * record goes right after them and is there, with every earlier one, when the file is opened
 * again; string ids read back at most 16 bytes long.
 */
#include "engine/resources/resources.h"
#include "foundation/record_file.h"
#include "fuzz/fuzz_support.h"

#include <stdexcept>

using namespace foundation;

namespace
{
// Turns one input into a file on disk twice, once per record type, and drives the record file
// through open, add, save, close and reopen. Score and Named give the two layouts, and CheckAs
// runs the same steps on either, taking from its caller the way to pick an unused id. CheckAs
// writes the input anew each time, so the record added in the first pass is gone before the
// second.
struct Score : IntIdRecordItem
{
    std::int32_t best = 0;
    float ratio = 0.0f;
    // The 4-byte id, 4-byte best and 4-byte ratio make 12, and this must change with the fields
    // read and written below.
    int GetItemSize() const override { return 12; }
    void FromData(const ByteUtil::Bytes& b, int& i, int count) override
    {
        // The id leads the record, so the base reads it first; the shared cursor i then stands at
        // best. ToData must keep the same order.
        IntIdRecordItem::FromData(b, i, count);
        best = ByteUtil::GetInt(b, i);
        ratio = ByteUtil::GetFloat(b, i);
    }
    void ToData(ByteUtil::Bytes& b, int& i, int count) const override
    {
        IntIdRecordItem::ToData(b, i, count);
        ByteUtil::PutInt(b, i, best);
        ByteUtil::PutFloat(b, i, ratio);
    }
};

struct Named : StringIdRecordItem
{
    std::string title;
    // 16 bytes of id plus 8 of title.
    int GetItemSize() const override { return 24; }
    void FromData(const ByteUtil::Bytes& b, int& i, int count) override
    {
        StringIdRecordItem::FromData(b, i, count);
        title = ByteUtil::GetString(b, i, 8);
    }
    void ToData(ByteUtil::Bytes& b, int& i, int count) const override
    {
        StringIdRecordItem::ToData(b, i, count);
        ByteUtil::PutString(b, i, title, 8, false);
    }
};

void Setup()
{
    engine::AppPaths::SetPersistentDataPath(fuzz::ScratchDir());
}

// Builds a 36-byte header: three 8-byte labels, each followed by a 4-byte value. The 0x24 is that
// length, 36. The item size goes into one byte, so it must stay below 256.
std::string Header(int itemSize)
{
    std::string h = "version:";
    h += std::string("\0\0\0\0", 4) + "head_sz:" + std::string("\x24\0\0\0", 4) + "item_sz:";
    h += static_cast<char>(itemSize);
    h += std::string(3, '\0');
    return h;
}

fuzz::Seeds MakeSeeds()
{
    // The first seed ends in 5 stray bytes, less than a record, and the last stops at byte 20,
    // inside the header.
    return {
        {"scores", Header(12) + std::string("\x01\0\0\0\x10\0\0\0\0\0\0\0", 12) + std::string(5, '\x7f')},
        {"named", Header(24) + "abcdefghijklmnop" + "title\0\0\0"},
        {"header only", Header(12)},
        {"cut", Header(12).substr(0, 20)},
    };
}

template <class T>
void CheckAs(const std::string& bytes, const std::function<void(T&)>& fill,
             const std::function<T&(RecordFile<T>&)>& add)
{
    const std::string name = "fuzz.rec";
    const auto path = std::filesystem::path(RecordFile<T>::SaveDirectory()) / name;
    std::filesystem::create_directories(path.parent_path());
    fuzz::WriteFile(path, bytes);
    std::shared_ptr<RecordFile<T>> file;
    // Only std::runtime_error counts as a refusal; another exception type passes through and ends
    // the run as a finding.
    try
    {
        file = RecordFile<T>::GetFile(name);
    }
    catch (const std::runtime_error&)
    {
        fuzz::Check(fuzz::ReadFile(path) == bytes, "a refused open changed the file");
        return;
    }
    const int itemSize = T().GetItemSize();
    // The size is unsigned, so a file shorter than the header must be caught before the
    // subtraction. With 12-byte records, 53 bytes give (53 - 36) / 12 = 1 whole record and 5 left
    // over.
    const std::size_t whole = bytes.size() < 36 ? 0 : (bytes.size() - 36) / itemSize;
    fuzz::Check(bytes.empty() ? file->Count() == 0 : file->Count() == whole,
                "the records are not the whole records");
    for (T* record : file->GetAllRecordsList())
    {
        fill(*record);
        fuzz::Check(record->GetStringId().size() <= 16, "a string id is longer than its field");
    }
    T& added = add(*file);
    // Count already includes the added record, hence the minus one: with one 12-byte record before
    // it, the new one belongs at 36 + 12 = 48, where any partial record began.
    const std::int64_t expected = 36 + static_cast<std::int64_t>(file->Count() - 1) * itemSize;
    file->SaveRecord(added, true);
    fuzz::Check(added.position == expected, "a new record did not go right after the whole records");
    const std::size_t count = file->Count();
    file->CloseFile(false);
    auto reopened = RecordFile<T>::GetFile(name);
    fuzz::Check(reopened->Count() == count, "a saved record or an earlier one was lost");
    reopened->CloseFile(false);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckAs<Score>(
        bytes, [](Score&) {},
        [](RecordFile<Score>& f) -> Score&
        {
            // The id must not be in the file yet, or the record would not be a new one at the end.
            // If 0x7fff0000 is taken, the scan runs again with 0x7fff0001.
            std::int32_t id = 0x7fff0000;
            while (f.Count() > 0 &&
                   [&]
                   {
                       for (auto* r : f.GetAllRecordsList())
                           if (r->intId == id)
                               return true;
                       return false;
                   }())
                ++id;
            return f.GetRecord(id);
        });
    CheckAs<Named>(
        bytes, [](Named&) {},
        [](RecordFile<Named>& f) -> Named&
        {
            // Same search with text: a file that holds "fuzz-new" leads to "fuzz-newx".
            std::string id = "fuzz-new";
            while (
                [&]
                {
                    for (auto* r : f.GetAllRecordsList())
                        if (r->stringId == id)
                            return true;
                    return false;
                }())
                id += "x";
            return f.GetRecord(id.substr(0, 16));
        });
    return 0;
}
