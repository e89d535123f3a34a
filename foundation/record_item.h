/** @file
 * Record types of record files: `RecordItem`, and the two id flavours a record type derives
 * from, `IntIdRecordItem` (a 32-bit id, 4 bytes) and `StringIdRecordItem` (an ASCII id of at
 * most 16 characters, 16 bytes, zero-filled). A record type calls the base `FromData`/`ToData`
 * first, then reads or writes its own fields after the id, and answers `GetItemSize` with the
 * total bytes of one record.
 */
#pragma once

#include "foundation/byte_util.h"

#include <cstdint>
#include <string>

namespace foundation
{

class RecordItem
{
public:
    static constexpr int HEAD_SIZE_MIN = 36;
    static constexpr int BYTE_PER_INT = 4;

    virtual ~RecordItem() = default;

    /// Byte offset of the record in its file; -1 until read from or written to one.
    std::int64_t position = -1;

    virtual std::string ToString() const;
    virtual int GetVersion() const { return 0; }
    virtual int GetHeadSize() const { return HEAD_SIZE_MIN; }
    virtual int GetItemSize() const = 0;
    virtual bool IsIntId() const = 0;
    virtual std::string GetStringId() const = 0;
    virtual void SetStringId(const std::string& id) = 0;
    virtual std::int32_t GetIntId() const = 0;
    virtual void SetIntId(std::int32_t id) = 0;
    /// Reads the record from buffer[index, count); advances index past what it read.
    virtual void FromData(const ByteUtil::Bytes& buffer, int& index, int count) = 0;
    /// Writes the record into buffer[index, count); advances index past what it wrote.
    virtual void ToData(ByteUtil::Bytes& buffer, int& index, int count) const = 0;

    /// The type's name for messages.
    std::string TypeName() const;
};

class IntIdRecordItem : public RecordItem
{
public:
    std::int32_t intId = 0;

    std::string ToString() const override;
    int GetItemSize() const override { return BYTE_PER_INT; }
    bool IsIntId() const override { return true; }
    std::string GetStringId() const override { return ""; }
    void SetStringId(const std::string& /*id*/) override {}
    std::int32_t GetIntId() const override { return intId; }
    void SetIntId(std::int32_t id) override { intId = id; }
    void FromData(const ByteUtil::Bytes& buffer, int& index, int count) override;
    void ToData(ByteUtil::Bytes& buffer, int& index, int count) const override;
};

class StringIdRecordItem : public RecordItem
{
public:
    static constexpr int MAX_ID_LENGTH = 16;

    std::string stringId;

    std::string ToString() const override;
    int GetItemSize() const override { return MAX_ID_LENGTH; }
    bool IsIntId() const override { return false; }
    std::string GetStringId() const override { return stringId; }
    /// Ids longer than 16 characters or not ASCII throw (they could not be read back).
    void SetStringId(const std::string& id) override;
    std::int32_t GetIntId() const override { return 0; }
    void SetIntId(std::int32_t /*id*/) override {}
    void FromData(const ByteUtil::Bytes& buffer, int& index, int count) override;
    void ToData(ByteUtil::Bytes& buffer, int& index, int count) const override;
};

} // namespace foundation
