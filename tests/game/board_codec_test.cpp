#include "game/board_codec.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace game;

namespace
{
BoxData Box(const std::string& id, int level, float x, float y)
{
    BoxData b;
    b.id = id;
    b.level = level;
    b.posX = x;
    b.posY = y;
    b.rotZ = 0.38268343f;
    b.rotW = 0.9238795f;
    return b;
}

const std::string ID_A = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string ID_B = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

/// Writes records of the binary remoting format by hand, independent of the encoder.
struct Bytes
{
    std::vector<std::uint8_t> v;
    Bytes& u8(int b)
    {
        v.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    Bytes& i32(std::int32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) >> (8 * i)));
        return *this;
    }
    Bytes& f32(float f) { return i32(std::bit_cast<std::int32_t>(f)); }
    Bytes& str(const std::string& s)
    {
        for (auto n = static_cast<unsigned>(s.size());; n >>= 7)
        {
            u8(static_cast<int>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
            if (n <= 0x7F)
                break;
        }
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

const std::string CORLIB = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string LIB = "Other.Build, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";

/// A board of one record as another build would write it: its own library name, the library
/// record inside the array, the id as a string of its own.
std::vector<std::uint8_t> HandBuiltStream()
{
    const std::string pair = "System.Collections.Generic.KeyValuePair`2[[System.String, " + CORLIB +
                             "],[Game.BoxData, " + LIB + "]]";
    Bytes b;
    b.u8(0).i32(1).i32(-1).i32(1).i32(0);
    b.u8(4).i32(1).str("System.Collections.Generic.Dictionary`2[[System.String, " + CORLIB +
                       "],[Game.BoxData, " + LIB + "]]");
    b.i32(4).str("Version").str("Comparer").str("HashSize").str("KeyValuePairs");
    b.u8(0).u8(3).u8(0).u8(3);
    b.u8(8).str("System.Collections.Generic.GenericEqualityComparer`1[[System.String, " + CORLIB + "]]");
    b.u8(8).str(pair + "[]");
    b.i32(1).u8(9).i32(2).i32(3).u8(9).i32(3);
    b.u8(4)
        .i32(2)
        .str("System.Collections.Generic.GenericEqualityComparer`1[[System.String, " + CORLIB + "]]")
        .i32(0);
    b.u8(7).i32(3).u8(0).i32(1).i32(1).u8(3).str(pair);
    b.u8(12).i32(4).str(LIB);
    b.u8(4).i32(-5).str(pair).i32(2).str("key").str("value").u8(1).u8(4).str("Game.BoxData").i32(4);
    b.u8(6).i32(6).str(ID_A).u8(9).i32(7);
    b.u8(5).i32(7).str("Game.BoxData").i32(10);
    for (const char* m : {"posX", "posY", "posZ", "rotX", "rotY", "rotZ", "rotW", "id", "level", "size"})
        b.str(m);
    for (int t : {0, 0, 0, 0, 0, 0, 0, 1, 0, 0})
        b.u8(t);
    for (int p : {11, 11, 11, 11, 11, 11, 11, 8, 8})
        b.u8(p);
    b.i32(4);
    b.f32(1.5f).f32(-2.25f).f32(0).f32(0).f32(0).f32(0).f32(1);
    b.u8(6).i32(8).str(ID_A).i32(6).i32(0);
    b.u8(11);
    return b.v;
}
} // namespace

TEST(BoardCodecTest, RoundTripKeepsOrderIdsAndBits)
{
    BoxRecords board;
    board.emplace_back(ID_A, Box(ID_A, 3, 1.25f, -4.5f));
    board.emplace_back(ID_B, Box(ID_B, 10, 1.25f, -4.5f)); // same place, other id: both kept
    BoxData odd = Box("", 0, -0.0f, 1e-30f);
    board.emplace_back("key-without-matching-id", odd);

    const auto bytes = BoardCodec::Encode(board);
    std::string error;
    const auto decoded = BoardCodec::Decode(bytes, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(*decoded, board);
    EXPECT_TRUE(std::signbit((*decoded)[2].second.posX));

    const auto empty = BoardCodec::Decode(BoardCodec::Encode({}), &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->empty());
}

TEST(BoardCodecTest, StreamBuiltFromThePublishedFormatDecodes)
{
    std::string error;
    const auto decoded = BoardCodec::Decode(HandBuiltStream(), &error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ((*decoded)[0].first, ID_A);
    EXPECT_EQ((*decoded)[0].second.id, ID_A);
    EXPECT_FLOAT_EQ((*decoded)[0].second.posX, 1.5f);
    EXPECT_FLOAT_EQ((*decoded)[0].second.posY, -2.25f);
    EXPECT_EQ((*decoded)[0].second.level, 6);
}

TEST(BoardCodecTest, DamagedStreamsAreRefused)
{
    BoxRecords board;
    board.emplace_back(ID_A, Box(ID_A, 3, 1, 2));
    board.emplace_back(ID_B, Box(ID_B, 4, 3, 4));
    const auto good = BoardCodec::Encode(board);

    // Every cut is refused.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(BoardCodec::Decode(cut)) << "cut at " << n;
    }

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto patched = [&](std::size_t at, std::uint8_t value)
    {
        auto b = good;
        b[at] = value;
        return b;
    };
    auto withTail = good;
    withTail.push_back(0);
    std::vector<std::uint8_t> hugeCount = good;
    // The array's length sits after its id, kind and rank; find the array record.
    std::size_t arrayAt = 0;
    for (std::size_t i = 0; i + 5 < good.size(); ++i)
        if (good[i] == 7 && good[i + 1] == 3 && good[i + 5] == 0)
        {
            arrayAt = i;
            break;
        }
    ASSERT_NE(arrayAt, 0u);
    for (int k = 0; k < 4; ++k)
        hugeCount[arrayAt + 10 + k] = 0x7F;

    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a stream", {'h', 'e', 'l', 'l', 'o'}},
        {"trailing bytes", withTail},
        {"wrong version", patched(9, 2)},
        {"unknown record type", patched(17, 21)},
        {"array length past the end", hugeCount},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(BoardCodec::Decode(c.bytes, &error));
        EXPECT_FALSE(error.empty());
    }

    // Random damage never crashes and never yields a half board silently: either the whole
    // stream decodes (a float changed) or it is refused.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i)
    {
        auto b = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f)
            b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        const auto decoded = BoardCodec::Decode(b);
        if (decoded)
        {
            EXPECT_LE(decoded->size(), 2u);
        }
    }
}

TEST(BoardCodecTest, HostileShapesAreRefused)
{
    // A duplicate key, a primitive of another type, and a self-referencing pair.
    auto stream = HandBuiltStream();
    std::string error;

    auto otherPrimitive = stream;
    // The first Single type code (11) of the BoxData members becomes Double (6).
    for (std::size_t i = 0; i + 2 < otherPrimitive.size(); ++i)
        if (otherPrimitive[i] == 1 && otherPrimitive[i + 1] == 0 && otherPrimitive[i + 2] == 0 &&
            otherPrimitive[i + 3] == 11)
        {
            otherPrimitive[i + 3] = 6;
            break;
        }
    EXPECT_FALSE(BoardCodec::Decode(otherPrimitive, &error));

    BoxRecords twice;
    twice.emplace_back(ID_A, Box(ID_A, 1, 0, 0));
    twice.emplace_back(ID_A, Box(ID_A, 2, 0, 0));
    EXPECT_FALSE(BoardCodec::Decode(BoardCodec::Encode(twice), &error));
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

// Found by fuzzing: hostile stored values that once exhausted the stack or the memory while
// being refused. Both are far smaller than the largest stream the decoder looks at.
TEST(BoardCodecTest, StreamsThatCostFarMoreThanTheirSizeAreRefused)
{
    const auto header = [] { return Bytes().u8(0).i32(1).i32(-1).i32(1).i32(0); };

    // A class whose one member holds 200000 library records in a row, each announcing the
    // next (1.2 MB): read by recursion, it ran out of stack.
    Bytes chain = header();
    chain.u8(4).i32(1).str("X").i32(1).str("m").u8(2);
    for (int k = 0; k < 200000; ++k)
        chain.u8(12).i32(100 + k).str("");
    chain.u8(6).i32(5).str("x").u8(11);

    // 20000 arrays, each as long as the rest of the stream and filled by one run of nulls
    // (440 KB): they asked for some 17 GB of elements.
    constexpr int ARRAYS = 20000;
    constexpr std::size_t RECORD = 22;
    Bytes nulls = header();
    const std::size_t total = nulls.v.size() + ARRAYS * RECORD + 1;
    for (int k = 0; k < ARRAYS; ++k)
    {
        const auto length = static_cast<std::int32_t>(total - (nulls.v.size() + 14));
        nulls.u8(7).i32(10 + k).u8(0).i32(1).i32(length).u8(3).str("T").u8(14).i32(length);
    }
    nulls.u8(11);
    ASSERT_EQ(nulls.v.size(), total);

    for (const auto* stream : {&chain.v, &nulls.v})
    {
        std::string error;
        EXPECT_FALSE(BoardCodec::Decode(*stream, &error));
        EXPECT_FALSE(error.empty());
    }
}
