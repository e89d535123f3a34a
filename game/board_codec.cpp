/*
 * Converts a list of keyed boxes to and from a binary object stream. Encode writes a header, the
 * dictionary, its comparer, the array with its pairs inline, then the boxes, linking them by
 * object id, often before the object itself is written. Decode works in two stages: Reader::Parse
 * turns the bytes into a table of objects whose references stay plain ids, and only then does
 * Decode follow those ids from the root and check names and types. Failures in either stage are
 * thrown as Failure and become an empty result with a reason.
 */
#include "game/board_codec.h"

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <variant>

namespace game
{
namespace
{
// Record types of the binary remoting format.
enum Record : std::uint8_t
{
    // The numbers are the record bytes on the wire. A byte without a name here is refused wherever
    // the reader expects a record.
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
};

// Member kinds (BinaryTypeEnumeration) and the primitive types we use.
enum BinaryType : std::uint8_t
{
    // The reader tests `binaryType > Class` to refuse every higher kind, so Class must stay the
    // largest value here.
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
};
constexpr std::uint8_t PRIMITIVE_INT32 = 8;
constexpr std::uint8_t PRIMITIVE_SINGLE = 11;

// These strings are built from one another at start-up in the order they stand here, so a constant
// must come after those it is made of.
const std::string CORLIB = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string STRING_TYPE = "[System.String, " + CORLIB + "]";
const std::string BOX_TYPE =
    std::string("[") + BoardCodec::CLASS_NAME + ", " + BoardCodec::LIBRARY_NAME + "]";
const std::string DICT_NAME = "System.Collections.Generic.Dictionary`2[" + STRING_TYPE + "," + BOX_TYPE + "]";
const std::string COMPARER_NAME = "System.Collections.Generic.GenericEqualityComparer`1[" + STRING_TYPE + "]";
const std::string PAIR_NAME =
    "System.Collections.Generic.KeyValuePair`2[" + STRING_TYPE + "," + BOX_TYPE + "]";
const std::string PAIR_ARRAY_NAME = PAIR_NAME + "[]";
// Decode compares only up to the key type, so the assembly version and the value type's full name
// may differ from what Encode writes. ReadBox checks the value class itself.
const std::string DICT_PREFIX = "System.Collections.Generic.Dictionary`2[[System.String,";
const std::string PAIR_PREFIX = "System.Collections.Generic.KeyValuePair`2[[System.String,";

// The order is part of the format: Encode writes the values in it and ReadBox checks names by
// position. Indices 0 to 6 are floats, 7 is the string, 8 and 9 are integers.
const std::array<const char*, 10> BOX_MEMBERS = {"posX", "posY", "posZ", "rotX",  "rotY",
                                                 "rotZ", "rotW", "id",   "level", "size"};

// Writing ------------------------------------------------------------------------------------

class Writer
{
public:
    std::vector<std::uint8_t> bytes;

    void U8(std::uint8_t v) { bytes.push_back(v); }
    void I32(std::int32_t v)
    {
        // Going through unsigned keeps the shifts free of the sign. The low byte goes first: 1
        // becomes 01 00 00 00 and -1 becomes four FF bytes.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // The bit pattern is kept exactly: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
    void F32(float v) { I32(std::bit_cast<std::int32_t>(v)); }
    /// Length-prefixed UTF-8: the length in 7-bit groups, low first.
    void Str(const std::string& s)
    {
        auto n = static_cast<std::uint32_t>(s.size());
        // The loop body runs at least once, so an empty string still writes a length byte of 0. A
        // length of 200 gives C8 01: the low seven bits are 72, plus the 0x80 flag for more to
        // come, then 1.
        do
        {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n)
                b |= 0x80;
            bytes.push_back(b);
        } while (n);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

/// The dictionary's bucket count as the standard library sizes it (a prime above the count).
std::int32_t HashSizeFor(std::size_t count)
{
    // Ascending order matters, because the first entry not below the count is taken: 0 gives 3, 8
    // gives 11, and 11 gives 11 itself.
    static const std::int32_t primes[] = {3,    7,    11,   17,   23,   29,    37,    47,    59,    71,
                                          89,   107,  131,  163,  197,  239,   293,   353,   431,   521,
                                          631,  761,  919,  1103, 1327, 1597,  1931,  2333,  2801,  3371,
                                          4049, 4861, 5839, 7013, 8419, 10103, 12143, 14591, 17519, 21023};
    for (std::int32_t p : primes)
        if (static_cast<std::size_t>(p) >= count)
            return p;
    // Past the table the result is only made odd, not prime: 30000 gives 30001.
    return static_cast<std::int32_t>(count | 1);
}
} // namespace

// Writes the records in the order given. The ids in the stream come from one counter, so the order
// in which they are taken and the order of writing must change together.
std::vector<std::uint8_t> BoardCodec::Encode(const BoxRecords& records)
{
    Writer w;
    w.U8(SerializedStreamHeader);
    w.I32(1);  // root object id
    w.I32(-1); // header id
    w.I32(1);  // major version
    w.I32(0);  // minor version

    // The dictionary must take the first id, since the header above has already named object 1 as
    // the root. The comparer and array ids are taken early because the dictionary refers to both
    // before they are written.
    std::int32_t nextId = 1;
    const std::int32_t dictId = nextId++;
    const std::int32_t comparerId = nextId++;
    const std::int32_t arrayId = nextId++;

    w.U8(SystemClassWithMembersAndTypes);
    w.I32(dictId);
    w.Str(DICT_NAME);
    w.I32(4);
    for (const char* name : {"Version", "Comparer", "HashSize", "KeyValuePairs"})
        w.Str(name);
    // All four kinds come first, then the extra detail of each in the same order: a primitive code
    // for an integer, a class name for a system class. ReadClassInfo reads them back in the same
    // two passes.
    for (std::uint8_t t : {Primitive, SystemClass, Primitive, SystemClass})
        w.U8(t);
    w.U8(PRIMITIVE_INT32);
    w.Str(COMPARER_NAME);
    w.U8(PRIMITIVE_INT32);
    w.Str(PAIR_ARRAY_NAME);
    // From here the values follow in the order of the member names, with no names or tags around
    // the two integers.
    w.I32(static_cast<std::int32_t>(records.size())); // Version: one change per record
    w.U8(MemberReference);
    w.I32(comparerId);
    w.I32(HashSizeFor(records.size()));
    w.U8(MemberReference);
    w.I32(arrayId);

    w.U8(SystemClassWithMembersAndTypes);
    w.I32(comparerId);
    w.Str(COMPARER_NAME);
    // The comparer has no members, so its record ends here with neither kinds nor values.
    w.I32(0);

    w.U8(BinaryArray);
    w.I32(arrayId);
    w.U8(0); // single-dimensional
    w.I32(1);
    // The reader counts elements, not records, so this must equal the number of pairs the loop
    // below writes.
    w.I32(static_cast<std::int32_t>(records.size()));
    w.U8(SystemClass);
    w.Str(PAIR_NAME);

    const std::int32_t libraryId = nextId++;
    // The library record sits between the array's header and its first pair, because that pair's
    // description already names the library id. An empty board has no class that needs it, so it
    // is left out.
    if (!records.empty())
    {
        w.U8(BinaryLibrary);
        w.I32(libraryId);
        w.Str(LIBRARY_NAME);
    }

    // The pairs are value types, written inline with negative ids; their values are written
    // after the array and referenced by id. The key string is the record's own id string, so
    // the record refers back to it.
    std::vector<std::pair<std::int32_t, std::int32_t>> boxIds; // box id, key string id
    // Zero can mean "none yet" because ids start at 1. With the library at 4, the first pair is
    // -5, its key 6 and its box 7; the second pair is -8, its key 9 and its box 10.
    std::int32_t firstPairId = 0;
    for (const auto& [key, box] : records)
    {
        const std::int32_t pairId = -(nextId++);
        if (firstPairId == 0)
        {
            // Only the first pair carries the class description. Later pairs name this id instead,
            // so the reader must have met this record before them.
            firstPairId = pairId;
            w.U8(SystemClassWithMembersAndTypes);
            w.I32(pairId);
            w.Str(PAIR_NAME);
            w.I32(2);
            w.Str("key");
            w.Str("value");
            w.U8(String);
            w.U8(Class);
            w.Str(CLASS_NAME);
            w.I32(libraryId);
        }
        else
        {
            w.U8(ClassWithId);
            w.I32(pairId);
            w.I32(firstPairId);
        }
        // The key is written in full inside the pair, while the box is only referred to by an id
        // that is defined after the array.
        const std::int32_t keyId = nextId++;
        w.U8(BinaryObjectString);
        w.I32(keyId);
        w.Str(key);
        const std::int32_t boxId = nextId++;
        w.U8(MemberReference);
        w.I32(boxId);
        // Kept in the order of `records`, since the second loop matches the two lists by index.
        boxIds.emplace_back(boxId, keyId);
    }

    std::int32_t firstBoxId = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const auto& [key, box] = records[i];
        const auto [boxId, keyId] = boxIds[i];
        if (firstBoxId == 0)
        {
            // As with the pairs, the first box describes the class and the others point back to it
            // by id.
            firstBoxId = boxId;
            w.U8(ClassWithMembersAndTypes);
            w.I32(boxId);
            w.Str(CLASS_NAME);
            w.I32(static_cast<std::int32_t>(BOX_MEMBERS.size()));
            for (const char* name : BOX_MEMBERS)
                w.Str(name);
            // The kinds must line up with BOX_MEMBERS: seven floats, a string, two integers. The
            // details that follow cover only the nine primitives, as a string has none.
            for (int m = 0; m < 7; ++m)
                w.U8(Primitive);
            w.U8(String);
            w.U8(Primitive);
            w.U8(Primitive);
            for (int m = 0; m < 7; ++m)
                w.U8(PRIMITIVE_SINGLE);
            w.U8(PRIMITIVE_INT32);
            w.U8(PRIMITIVE_INT32);
            w.I32(libraryId);
        }
        else
        {
            w.U8(ClassWithId);
            w.I32(boxId);
            w.I32(firstBoxId);
        }
        for (float f : {box.posX, box.posY, box.posZ, box.rotX, box.rotY, box.rotZ, box.rotW})
            w.F32(f);
        // An id that differs from its key can't share the key's string, so it is written inline
        // under a fresh id and both texts survive.
        if (box.id == key)
        {
            w.U8(MemberReference);
            w.I32(keyId);
        }
        else
        {
            w.U8(BinaryObjectString);
            w.I32(nextId++);
            w.Str(box.id);
        }
        w.I32(box.level);
        w.I32(box.size);
    }
    w.U8(MessageEnd);
    // `w.bytes` is a member of a local, which a plain return would copy; the move hands the buffer
    // over.
    return std::move(w.bytes);
}

// Reading ------------------------------------------------------------------------------------

namespace
{
// Thrown by the reader and the checks below and caught in Decode, which passes `reason` to the
// caller.
struct Failure
{
    std::string reason;
};

/// A member's declared kind: a primitive type code, or the class it holds.
struct MemberType
{
    std::uint8_t binaryType = Primitive;
    std::uint8_t primitive = 0;
    std::string className;
};

// `types[i]` describes `members[i]`. One instance is shared by all objects whose records point
// back to the same description.
struct ClassInfo
{
    std::string name;
    std::vector<std::string> members;
    std::vector<MemberType> types;
};

struct Null
{
};
// An unresolved object id. It may name an object further on in the stream, so it is looked up only
// after parsing has ended.
struct Ref
{
    std::int32_t id;
};
using Value = std::variant<Null, std::int32_t, float, Ref>;

// `values[i]` belongs to `info->members[i]`, because ReadValues adds one value for each declared
// type.
struct ClassObject
{
    std::shared_ptr<const ClassInfo> info;
    std::vector<Value> values;
};
// Each element is either Null or a Ref; pairs written inline are stored in the object table like
// any other object.
struct ArrayObject
{
    std::vector<Value> elements;
};
using Stored = std::variant<ClassObject, ArrayObject, std::string>;

class Reader
{
public:
    // Keeps a reference to the bytes rather than a copy, so the vector must outlive the reader.
    explicit Reader(const std::vector<std::uint8_t>& bytes) : _bytes(bytes), _elementsLeft(bytes.size()) {}

    std::map<std::int32_t, Stored> objects;
    std::int32_t rootId = 0;

    // Fills `objects` and `rootId`, or throws. It doesn't check that the root exists; that shows
    // when Decode resolves it.
    void Parse()
    {
        if (_bytes.size() > BoardCodec::MAX_STREAM_BYTES)
            throw Failure{"stream too large"};
        if (U8() != SerializedStreamHeader)
            throw Failure{"no stream header"};
        rootId = I32();
        // The header id is read only to move past it.
        I32(); // header id
        if (I32() != 1 || I32() != 0)
            throw Failure{"unknown format version"};
        // The loop ends at MessageEnd or by a throw: a stream without that record runs out of
        // bytes and fails in U8.
        for (;;)
        {
            const std::uint8_t type = U8();
            if (type == MessageEnd)
                break;
            ReadRecord(type, 0);
        }
        if (_pos != _bytes.size())
            throw Failure{"bytes after the end of the stream"};
    }

private:
    // Records nest through ReadRecord, ReadValues and ReadMemberValue. In an encoded board the
    // deepest is the first key: library 1, pair 2, string 3.
    static constexpr int MAX_DEPTH = 8;
    // The largest class Encode writes has ten members.
    static constexpr std::int32_t MAX_MEMBERS = 32;

    // Each read checks this before it advances `_pos`, so `_pos` never passes the end and the
    // subtraction can't wrap.
    std::size_t Left() const { return _bytes.size() - _pos; }

    std::uint8_t U8()
    {
        if (Left() < 1)
            throw Failure{"stream cut short"};
        return _bytes[_pos++];
    }

    std::int32_t I32()
    {
        if (Left() < 4)
            throw Failure{"stream cut short"};
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(_bytes[_pos++]) << (8 * i);
        return static_cast<std::int32_t>(u);
    }

    std::string Str()
    {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7)
        {
            // The shifts run from 0 to 28, so a length takes five bytes at most, and a sixth is
            // refused before the shift reaches the width of the integer. C8 01 reads as 72 + (1 <<
            // 7) = 200.
            if (shift > 28)
                throw Failure{"bad string length"};
            const std::uint8_t b = U8();
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        // Tested before the string is built, so a false length can't cause a large allocation.
        if (length > Left())
            throw Failure{"string longer than the stream"};
        std::string s(reinterpret_cast<const char*>(_bytes.data() + _pos), length);
        _pos += length;
        return s;
    }

    // Reads a count and refuses it when negative, above `limit`, or more than the remaining bytes
    // could hold. A count of 1000 with 40 bytes left fails here, before the caller reserves
    // anything. The sign is tested first because the cast would turn a negative number into a huge
    // one.
    std::int32_t Count(std::size_t minBytesEach, std::int32_t limit)
    {
        const std::int32_t n = I32();
        if (n < 0 || n > limit || static_cast<std::size_t>(n) * minBytesEach > Left())
            throw Failure{"count out of range"};
        return n;
    }

    void Store(std::int32_t id, Stored object)
    {
        // emplace never replaces an entry, so an id keeps its first meaning and a repeat fails. Id
        // 0 is refused with the same message.
        if (id == 0 || !objects.emplace(id, std::move(object)).second)
            throw Failure{"object id used twice"};
    }

    // Reads the name, the member names, all the kinds, the detail of each kind, then the library
    // id when the record has one. The kinds stand together ahead of the details, hence two loops.
    std::shared_ptr<const ClassInfo> ReadClassInfo(bool withTypes, bool withLibrary)
    {
        auto info = std::make_shared<ClassInfo>();
        info->name = Str();
        const std::int32_t count = Count(1, MAX_MEMBERS);
        for (std::int32_t i = 0; i < count; ++i)
            info->members.push_back(Str());
        if (withTypes)
        {
            info->types.resize(static_cast<std::size_t>(count));
            for (auto& t : info->types)
            {
                t.binaryType = U8();
                if (t.binaryType > Class)
                    throw Failure{"member kind not allowed"};
            }
            for (auto& t : info->types)
            {
                if (t.binaryType == Primitive)
                {
                    t.primitive = U8();
                    // A primitive value carries no length of its own, so only types whose size
                    // ReadMemberValue knows may pass. Both are four bytes.
                    if (t.primitive != PRIMITIVE_INT32 && t.primitive != PRIMITIVE_SINGLE)
                        throw Failure{"primitive type not allowed"};
                }
                else if (t.binaryType == SystemClass)
                {
                    t.className = Str();
                }
                else if (t.binaryType == Class)
                {
                    t.className = Str();
                    // The library must have been declared earlier in the stream; a later
                    // declaration doesn't count.
                    if (!_libraries.contains(I32()))
                        throw Failure{"unknown library"};
                }
            }
        }
        if (withLibrary)
        {
            const std::int32_t library = I32();
            if (!_libraries.contains(library))
                throw Failure{"unknown library"};
        }
        return info;
    }

    Value ReadMemberValue(const MemberType& type, int depth)
    {
        // Primitives stand bare in the stream, while other kinds start with a record byte. The
        // record found isn't compared with the declared kind here; Decode and ReadBox check what
        // they use.
        if (type.binaryType == Primitive)
        {
            if (type.primitive == PRIMITIVE_INT32)
                return I32();
            return std::bit_cast<float>(I32());
        }
        const std::uint8_t record = U8();
        switch (record)
        {
        case MemberReference:
            return Ref{I32()};
        case ObjectNull:
            return Null{};
        case BinaryObjectString:
        case ClassWithId:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes:
        case BinaryLibrary:
            // Each inline record counts one level deeper, which is what lets MAX_DEPTH stop
            // endless nesting.
            return ReadRecord(record, depth + 1);
        default:
            throw Failure{"record not allowed in a member"};
        }
    }

    /// Reads one record; answers a reference to the object it defined (or null for a library
    /// record, which defines none and is followed by the record that needs it).
    Value ReadRecord(std::uint8_t type, int depth)
    {
        if (depth > MAX_DEPTH)
            throw Failure{"records nested too deep"};
        switch (type)
        {
        case BinaryLibrary:
        {
            const std::int32_t id = I32();
            // The name is read to move past it and isn't compared; classes refer to the library by
            // id alone.
            Str();
            if (!_libraries.insert(id).second)
                throw Failure{"library id used twice"};
            // The record the library was announced for. It counts as one level deeper, so a
            // run of library records cannot recurse without bound.
            if (depth > 0)
                return ReadRecord(U8(), depth + 1);
            // At the top level Parse reads the next record itself, so nothing more is consumed
            // here.
            return Null{};
        }
        case BinaryObjectString:
        {
            const std::int32_t id = I32();
            Store(id, Str());
            return Ref{id};
        }
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes:
        {
            const std::int32_t id = I32();
            auto info = ReadClassInfo(true, type == ClassWithMembersAndTypes);
            // Registered before the values are read, so a record nested in them can already use
            // this description. A repeated id overwrites the entry, but Store then fails on it.
            _metadata[id] = info;
            return ReadValues(id, info, depth);
        }
        case ClassWithId:
        {
            const std::int32_t id = I32();
            // The second id names the object whose record first described the class, not a class
            // number.
            auto it = _metadata.find(I32());
            if (it == _metadata.end())
                throw Failure{"class metadata not defined before use"};
            return ReadValues(id, it->second, depth);
        }
        case BinaryArray:
        {
            // Arrays are accepted only at the top level, where Encode puts them; members refer to
            // them by id.
            if (depth > 0)
                throw Failure{"array not allowed inline"};
            const std::int32_t id = I32();
            if (U8() != 0 || I32() != 1)
                throw Failure{"only single-dimensional arrays are allowed"};
            const std::int32_t length = Count(1, 1 << 20);
            // A run of nulls costs a few bytes for any length: bound all arrays together by
            // the stream's size, as every element of a real board costs at least a byte.
            if (static_cast<std::size_t>(length) > _elementsLeft)
                throw Failure{"arrays longer than the stream"};
            // The budget is shared by all arrays. In a stream of 1000 bytes, an array of 600
            // leaves 400, so a later one of 500 is refused.
            _elementsLeft -= static_cast<std::size_t>(length);
            const std::uint8_t elementType = U8();
            if (elementType != SystemClass && elementType != Class)
                throw Failure{"array element kind not allowed"};
            Str();
            if (elementType == Class && !_libraries.contains(I32()))
                throw Failure{"unknown library"};
            ArrayObject array;
            array.elements.reserve(static_cast<std::size_t>(length));
            // Counts elements rather than records, since one null record can add many.
            while (static_cast<std::int32_t>(array.elements.size()) < length)
            {
                const std::uint8_t record = U8();
                if (record == ObjectNullMultiple256 || record == ObjectNullMultiple)
                {
                    const std::int32_t nulls = record == ObjectNullMultiple256 ? U8() : I32();
                    // A run of 0 would add nothing, and one longer than the remaining elements
                    // would overfill the array.
                    if (nulls < 1 || nulls > length - static_cast<std::int32_t>(array.elements.size()))
                        throw Failure{"too many nulls"};
                    array.elements.insert(array.elements.end(), static_cast<std::size_t>(nulls), Null{});
                }
                else if (record == ObjectNull)
                    array.elements.emplace_back(Null{});
                else if (record == MemberReference)
                    array.elements.emplace_back(Ref{I32()});
                else if (record == ClassWithId || record == SystemClassWithMembersAndTypes ||
                         record == ClassWithMembersAndTypes || record == BinaryLibrary)
                    array.elements.push_back(ReadRecord(record, depth + 1));
                else
                    throw Failure{"record not allowed in an array"};
            }
            Store(id, std::move(array));
            return Ref{id};
        }
        default:
            throw Failure{"record type " + std::to_string(type) + " not allowed"};
        }
    }

    Value ReadValues(std::int32_t id, const std::shared_ptr<const ClassInfo>& info, int depth)
    {
        // The object takes its own share of `info` before any value is read. The parameter may
        // refer to an entry of `_metadata` that a nested record could reassign, and this share
        // keeps the description alive during the loop.
        ClassObject object{info, {}};
        for (const MemberType& t : info->types)
            object.values.push_back(ReadMemberValue(t, depth));
        Store(id, std::move(object));
        return Ref{id};
    }

    const std::vector<std::uint8_t>& _bytes;
    std::size_t _pos = 0;
    /// Array elements the rest of the stream may still declare.
    std::size_t _elementsLeft;
    // Keyed by the id of the object whose record carried the description.
    std::map<std::int32_t, std::shared_ptr<const ClassInfo>> _metadata;
    std::set<std::int32_t> _libraries;
};

// Follows a reference to its stored object; a null or a number fails. `what` only names the value
// in the message. The result points into `r.objects`, so it is valid only while the reader lives.
const Stored& Resolve(const Reader& r, const Value& v, const char* what)
{
    const Ref* ref = std::get_if<Ref>(&v);
    if (!ref)
        throw Failure{std::string(what) + " is not an object"};
    auto it = r.objects.find(ref->id);
    if (it == r.objects.end())
        throw Failure{std::string(what) + " refers to a missing object"};
    return it->second;
}

const ClassObject& ResolveClass(const Reader& r, const Value& v, const char* what)
{
    const auto* c = std::get_if<ClassObject>(&Resolve(r, v, what));
    if (!c)
        throw Failure{std::string(what) + " is not a class"};
    return *c;
}

std::string ResolveString(const Reader& r, const Value& v, const char* what)
{
    // A null reads as an empty string, so a null key and an empty key count as the same key in
    // Decode.
    if (std::holds_alternative<Null>(v))
        return {};
    const auto* s = std::get_if<std::string>(&Resolve(r, v, what));
    if (!s)
        throw Failure{std::string(what) + " is not a string"};
    return *s;
}

// The names must match in number and order. The size is compared first, which keeps the index in
// range.
bool NamesAre(const ClassInfo& info, std::initializer_list<const char*> names)
{
    if (info.members.size() != names.size())
        return false;
    std::size_t i = 0;
    for (const char* n : names)
        if (info.members[i++] != n)
            return false;
    return true;
}

BoxData ReadBox(const Reader& r, const ClassObject& c)
{
    const ClassInfo& info = *c.info;
    // The class may stand in a namespace: "Game.BoxData" passes, while "MyBoxData" fails for want
    // of the dot.
    const bool named =
        info.name == BoardCodec::CLASS_NAME || info.name.ends_with(std::string(".") + BoardCodec::CLASS_NAME);
    if (!named || info.members.size() != BOX_MEMBERS.size())
        throw Failure{"value is not a " + std::string(BoardCodec::CLASS_NAME)};
    for (std::size_t i = 0; i < BOX_MEMBERS.size(); ++i)
    {
        if (info.members[i] != BOX_MEMBERS[i])
            throw Failure{"unexpected member " + info.members[i]};
        // ReadClassInfo makes `types` as long as `members`, so this index is in range once the
        // member count has been checked.
        const MemberType& t = info.types[i];
        const bool ok = i < 7    ? t.binaryType == Primitive && t.primitive == PRIMITIVE_SINGLE
                        : i == 7 ? t.binaryType == String
                                 : t.binaryType == Primitive && t.primitive == PRIMITIVE_INT32;
        if (!ok)
            throw Failure{"member " + info.members[i] + " has the wrong type"};
    }
    BoxData box;
    // The pointers follow the first seven names of BOX_MEMBERS; a change of order there must be
    // made here as well. The type checks above ensure that each of these values holds a float.
    float* floats[] = {&box.posX, &box.posY, &box.posZ, &box.rotX, &box.rotY, &box.rotZ, &box.rotW};
    for (int i = 0; i < 7; ++i)
        *floats[i] = std::get<float>(c.values[static_cast<std::size_t>(i)]);
    // The box's own id is taken as stored and isn't compared with the key of its pair.
    box.id = ResolveString(r, c.values[7], "id");
    box.level = std::get<std::int32_t>(c.values[8]);
    box.size = std::get<std::int32_t>(c.values[9]);
    return box;
}
} // namespace

// Parses everything first, then walks from the root to the pairs and their boxes. `error` is
// written only on failure and may be null. Version, Comparer and HashSize must be present by name,
// but their values aren't used.
std::optional<BoxRecords> BoardCodec::Decode(const std::vector<std::uint8_t>& bytes, std::string* error)
{
    try
    {
        Reader r(bytes);
        r.Parse();
        const ClassObject& dict = ResolveClass(r, Ref{r.rootId}, "root");
        if (!dict.info->name.starts_with(DICT_PREFIX))
            throw Failure{"root is not a dictionary from string"};
        const bool withPairs = NamesAre(*dict.info, {"Version", "Comparer", "HashSize", "KeyValuePairs"});
        if (!withPairs && !NamesAre(*dict.info, {"Version", "Comparer", "HashSize"}))
            throw Failure{"unexpected dictionary members"};

        BoxRecords records;
        // A dictionary without the fourth member, or with a null there, is an empty board and not
        // an error. The test of `withPairs` must come first, since `values[3]` doesn't exist
        // without that member.
        if (!withPairs || std::holds_alternative<Null>(dict.values[3]))
            return records;
        const auto* array = std::get_if<ArrayObject>(&Resolve(r, dict.values[3], "pairs"));
        if (!array)
            throw Failure{"pairs are not an array"};
        std::set<std::string> keys;
        for (const Value& element : array->elements)
        {
            // A null element fails here, so an array with unused slots is refused rather than
            // skipped.
            const ClassObject& pair = ResolveClass(r, element, "pair");
            if (!pair.info->name.starts_with(PAIR_PREFIX) || !NamesAre(*pair.info, {"key", "value"}) ||
                pair.info->types[0].binaryType != String)
                throw Failure{"unexpected pair"};
            std::string key = ResolveString(r, pair.values[0], "key");
            // The set takes a copy, because `key` is moved into the result below.
            if (!keys.insert(key).second)
                throw Failure{"key " + key + " appears twice"};
            BoxData box = ReadBox(r, ResolveClass(r, pair.values[1], "value"));
            records.emplace_back(std::move(key), std::move(box));
        }
        return records;
    }
    catch (const Failure& f)
    {
        if (error)
            *error = f.reason;
        return std::nullopt;
    }
    catch (const std::bad_variant_access&)
    {
        if (error)
            *error = "a member holds the wrong kind of value";
        return std::nullopt;
    }
}

} // namespace game
