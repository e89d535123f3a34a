/*
 * Writes and checks the header of a record file: three labelled integers, then zeros. `RecordFile`
 * writes it when the file reads as empty; otherwise it checks a fully read header before loading
 * any record.
 */
#include "foundation/record_file.h"

#include <cstring>

namespace foundation::record_file_detail
{
namespace
{
constexpr const char* LABELS[] = {"version:", "head_sz:", "item_sz:"};
// Counts the characters only; the strings' closing null is not stored.
constexpr int LABEL_SIZE = 8;
constexpr int FIELD_SIZE = LABEL_SIZE + RecordItem::BYTE_PER_INT;
} // namespace

void CheckHeader(const ByteUtil::Bytes& header, int version, int headSize, int itemSize,
                 const std::string& logName)
{
    std::int32_t values[3] = {};
    for (int f = 0; f < 3; ++f)
    {
        // Labels are compared before their values are used, so foreign data is reported with its
        // offset.
        if (std::memcmp(header.data() + f * FIELD_SIZE, LABELS[f], LABEL_SIZE) != 0)
            throw std::runtime_error(logName + " has a damaged header: no \"" + LABELS[f] + "\" at offset " +
                                     std::to_string(f * FIELD_SIZE));
        int at = f * FIELD_SIZE + LABEL_SIZE;
        values[f] = ByteUtil::GetInt(header, at);
    }
    if (values[0] < version)
        throw std::runtime_error("Update version is not implemented. Could clear app datas.");
    // Both sizes must match exactly, because record k is found at head size + k * item size.
    if (values[1] != headSize || values[2] != itemSize)
        throw std::runtime_error(logName + " was written with head_sz=" + std::to_string(values[1]) +
                                 " item_sz=" + std::to_string(values[2]) + ", the record type has head_sz=" +
                                 std::to_string(headSize) + " item_sz=" + std::to_string(itemSize));
}

void WriteHeader(ByteUtil::Bytes& buffer, int version, int headSize, int itemSize)
{
    int i = 0;
    const std::int32_t values[3] = {version, headSize, itemSize};
    for (int f = 0; f < 3; ++f)
    {
        std::memcpy(buffer.data() + i, LABELS[f], LABEL_SIZE);
        i += LABEL_SIZE;
        // The loop relies on `i` moving past the integer, which puts the labels at 0, 12 and 24.
        ByteUtil::PutInt(buffer, i, values[f]);
    }
    ByteUtil::PutZeros(buffer, i, headSize);
}
} // namespace foundation::record_file_detail
