#include "foundation/record_item.h"

#include <cxxabi.h>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace foundation
{

std::string RecordItem::TypeName() const
{
    int status = 0;
    // RecordItem is polymorphic, so typeid yields the most derived type.
    const char* mangled = typeid(*this).name();
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    // Falls back to the raw name when demangling fails; the result is copied before the buffer is
    // freed.
    return status == 0 && name ? name.get() : mangled;
}

std::string RecordItem::ToString() const
{
    return TypeName() + ": position=" + std::to_string(position);
}

std::string IntIdRecordItem::ToString() const
{
    return RecordItem::ToString() + ": id=" + std::to_string(intId);
}

void IntIdRecordItem::FromData(const ByteUtil::Bytes& buffer, int& index, int /*count*/)
{
    intId = ByteUtil::GetInt(buffer, index);
}

void IntIdRecordItem::ToData(ByteUtil::Bytes& buffer, int& index, int /*count*/) const
{
    ByteUtil::PutInt(buffer, index, intId);
}

std::string StringIdRecordItem::ToString() const
{
    return RecordItem::ToString() + ": id=" + stringId;
}

void StringIdRecordItem::SetStringId(const std::string& id)
{
    ByteUtil::Bytes probe(MAX_ID_LENGTH);
    int i = 0;
    // Encoding into a scratch buffer first means that a throw leaves the old stringId in place.
    ByteUtil::PutString(probe, i, id, MAX_ID_LENGTH, true); // throws for what could not be stored
    stringId = id;
}

void StringIdRecordItem::FromData(const ByteUtil::Bytes& buffer, int& index, int /*count*/)
{
    stringId = ByteUtil::GetString(buffer, index, MAX_ID_LENGTH);
}

void StringIdRecordItem::ToData(ByteUtil::Bytes& buffer, int& index, int /*count*/) const
{
    ByteUtil::PutString(buffer, index, stringId, MAX_ID_LENGTH, true);
}

} // namespace foundation
