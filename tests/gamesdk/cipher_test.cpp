/*
 * Checks the Base64, DES, HMAC-SHA256, MD5 and text helpers of Cipher against published vectors,
 * round trips and malformed input. The small helpers below convert between hex, text and bytes, so
 * the tables stay readable while the comparisons are exact. Failures are reported in different
 * ways, and the tests pin each one: DES answers a bad key or input with empty bytes, Base64
 * decoding throws or gives no value depending on the function called, and MakeDesKey throws.
 */
#include "gamesdk/cipher.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using GameSdk::Bytes;
using GameSdk::Cipher;

namespace
{
// Reads two digits per byte; a last digit without a partner is dropped, so "abc" gives the single
// byte ab.
Bytes Hex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Gives lower-case digits, high half first, as the expected values in the tables are written: the
// byte 133 becomes "85".
std::string ToHex(const Bytes& bytes)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes)
    {
        text += HEX[b >> 4];
        text += HEX[b & 15];
    }
    return text;
}

// Copies the bytes unchanged. Cipher::GetString would replace invalid UTF-8, which would spoil
// binary keys such as fe repeated.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Blocks count from 0, so index 2 is bytes 16 to 23. The caller must make sure the block exists,
// as nothing is checked here.
Bytes Block(const Bytes& bytes, std::size_t index)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(8 * index),
                 bytes.begin() + static_cast<std::ptrdiff_t>(8 * index + 8));
}

// RFC 4648, section 10.
TEST(CipherBase64, EncodesAndDecodesThePublishedVectors)
{
    struct Case
    {
        const char* plain;
        const char* base64;
    };
    // The lengths 1 to 6 meet each padding case twice. "f" is 01100110: the first six bits are 25,
    // "Z", the other two filled with zeros are 32, "g", and two "=" complete the group.
    for (const Case& c : {Case{"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}})
    {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Cipher::ToBase64String(c.plain), c.base64);
        EXPECT_EQ(Cipher::FromBase64String(c.base64), c.plain);
    }
    EXPECT_EQ(Cipher::ToBase64String(""), "");
    // Empty text is valid input that decodes to no bytes; it is not an error.
    EXPECT_EQ(Cipher::BytesFromBase64String(""), Cipher::EmptyBytes);
}

// RFC 4648, section 9 (the illustration of both alphabets), without the padding.
TEST(CipherBase64, UrlSafeFormIsBase64UrlWithoutPadding)
{
    struct Case
    {
        const char* hex;
        const char* standard;
        const char* urlSafe;
    };
    // The last row meets both characters that differ: fbff splits into 62, 63 and 60, which is
    // "+/8" in the standard alphabet and "-_8" in the other.
    for (const Case& c : {Case{"14fb9c03d97e", "FPucA9l+", "FPucA9l-"},
                          {"14fb9c03d9", "FPucA9k=", "FPucA9k"},
                          {"14fb9c03", "FPucAw==", "FPucAw"},
                          {"fbff", "+/8=", "-_8"}})
    {
        SCOPED_TRACE(c.hex);
        const Bytes bytes = Hex(c.hex);
        EXPECT_EQ(Cipher::BytesToBase64String(bytes), c.standard);
        EXPECT_EQ(Cipher::BytesToBase64String(bytes, true), c.urlSafe);
        // Decoding has to work out the dropped padding from the length: "FPucAw" has 6 characters
        // and lacks two, "FPucA9k" has 7 and lacks one.
        EXPECT_EQ(Cipher::BytesFromBase64String(c.urlSafe, true), bytes);
        EXPECT_EQ(Cipher::BytesFromBase64String(c.standard), bytes);
    }
}

TEST(CipherBase64, RejectsTextThatIsNotBase64)
{
    // In order: a character outside the alphabet, padding cut short, padding left out, a lone
    // fifth character, padding too many, padding in the middle, and the url-safe alphabet given to
    // the standard decoder.
    for (const char* bad : {"Zm9v!", "Zg=", "Zg", "Zm9vY", "Zm9v=", "Zg==Zg==", "-_8="})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Cipher::TryBytesFromBase64String(bad).has_value());
        EXPECT_THROW(Cipher::BytesFromBase64String(bad), std::invalid_argument);
    }
    // The url-safe form restores padding by length; a length of 1 modulo 4 cannot be Base64.
    try
    {
        Cipher::BytesFromBase64String("abcde", true);
        // Without this line the test would pass silently if the call returned.
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        // The message quotes the text as the caller gave it, with no padding added.
        EXPECT_STREQ(e.what(), "FromBase64String: Bad base64 string: abcde");
    }
}

// The worked example of the DES standard's tutorials and a NIST validation vector.
TEST(CipherDes, EncryptsThePublishedBlocksInEcbMode)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    for (const Case& c : {Case{"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
                          {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"}})
    {
        SCOPED_TRACE(c.key);
        const Bytes key = Hex(c.key);
        // Twice the same block: ECB encrypts each alone; PKCS#7 adds one whole block of 8s.
        Bytes plain = Hex(c.plain);
        plain.insert(plain.end(), plain.begin(), plain.end());
        const Bytes encrypted = Cipher::DES(plain, key, true);
        // Two blocks of data and one of padding make 24 bytes. This has to be an ASSERT, because
        // Block reads up to the last of them.
        ASSERT_EQ(encrypted.size(), 24u);
        EXPECT_EQ(ToHex(Block(encrypted, 0)), c.cipher);
        EXPECT_EQ(ToHex(Block(encrypted, 1)), c.cipher);
        // Encrypting eight 08 bytes as data shows what the padding block must look like under this
        // key; only its first block is compared, since the call adds padding of its own.
        const Bytes padBlock = Cipher::DES(Hex("0808080808080808"), key, true);
        EXPECT_EQ(Block(encrypted, 2), Block(padBlock, 0));
        EXPECT_EQ(Cipher::DES(encrypted, key, false), plain);
    }
}

TEST(CipherDes, PadsEveryLengthAndRoundTripsText)
{
    const std::string key = "k3lv4r0!";
    // The lengths lie on both sides of a block boundary, and the last text has characters of
    // several bytes, so sizes count bytes and not characters.
    for (const std::string& text : std::vector<std::string>{
             "a", "1234567", "12345678", "[{\"pn\":4,\"op\":\"merge_move\"}]", "ünïcödé ✓"})
    {
        SCOPED_TRACE(text);
        const Bytes encrypted = Cipher::EncryptDES(text, key);
        // Padding is added even to whole blocks: 7 bytes give 8, but 8 bytes give 16.
        EXPECT_EQ(encrypted.size(), (text.size() / 8 + 1) * 8);
        EXPECT_EQ(Text(Cipher::DecryptDES(encrypted, key)), text);
        EXPECT_TRUE(Cipher::IsBase64OfDesBlocks(Cipher::BytesToBase64String(encrypted)));
    }
}

TEST(CipherDes, FailuresGiveEmptyBytes)
{
    const Bytes key = Cipher::GetBytes("k3lv4r0!");
    const Bytes good = Cipher::EncryptDES("report", key);
    // Once decrypted, the last byte 08 claims that all eight bytes are padding, but the seven
    // before it are 01 to 07, so the padding check must fail.
    Bytes badPadding = Cipher::DES(Hex("0102030405060708"), key, true);
    badPadding.resize(8); // the first block alone ends in 08, not a full pad block

    struct Case
    {
        const char* name;
        Bytes bytes;
        Bytes key;
        bool encrypt;
    };
    // Each row breaks one condition and leaves the rest valid. Empty input gives empty bytes, not
    // a block of padding, and the cut text has 7 bytes, which is no whole number of blocks. Weak
    // and semi-weak keys have the right length and are refused for their value.
    for (const Case& c : {Case{"empty input", {}, key, true},
                          {"empty key", Cipher::GetBytes("x"), {}, true},
                          {"short key", Cipher::GetBytes("x"), Cipher::GetBytes("1234567"), true},
                          {"long key", Cipher::GetBytes("x"), Cipher::GetBytes("123456789"), true},
                          {"weak key", Cipher::GetBytes("x"), Hex("0101010101010101"), true},
                          {"semi-weak key", Cipher::GetBytes("x"), Hex("01fe01fe01fe01fe"), true},
                          {"cut cipher text", Bytes(good.begin(), good.end() - 1), key, false},
                          {"bad padding", badPadding, key, false},
                          {"wrong key", good, Cipher::GetBytes("other-k!"), false}})
    {
        SCOPED_TRACE(c.name);
        // A wrong key may by chance leave valid padding (1 time in about 256); this one does not.
        EXPECT_EQ(Cipher::DES(c.bytes, c.key, c.encrypt), Cipher::EmptyBytes);
    }
    // An empty answer means the key is usable; otherwise it is a text, whose wording is left open
    // here.
    EXPECT_EQ(Cipher::DesKeyProblem("k3lv4r0!"), "");
    EXPECT_NE(Cipher::DesKeyProblem("short"), "");
    EXPECT_NE(Cipher::DesKeyProblem(Text(Hex("fefefefefefefefe"))), "");
}

TEST(CipherDes, MakeDesKeySetsOddParity)
{
    const Bytes key = Hex("0000ff7f1020304050607080");
    // Takes 8 bytes from offset 2, ff7f102030405060, and flips the lowest bit where the count of
    // ones is even: ff becomes fe and 30 becomes 31, while 7f and 10 stay. DES does not use that
    // bit for encryption.
    const Bytes made = Cipher::MakeDesKey(key, 2);
    EXPECT_EQ(ToHex(made), "fe7f102031405161");
    for (std::uint8_t b : made)
        EXPECT_EQ(__builtin_popcount(b) % 2, 1);
    // From offset 5 only 7 of the 12 bytes are left, one too few for a key.
    EXPECT_THROW(Cipher::MakeDesKey(key, 5), std::invalid_argument);
    try
    {
        Cipher::MakeDesKey(Hex("01020304"));
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Wrong key size");
    }
    Bytes shortKey = Hex("0203");
    Cipher::SetParityBit(shortKey);
    // 03 has two ones and would become 02 if parity were set, so this shows that a key of the
    // wrong length is left alone.
    EXPECT_EQ(shortKey, Hex("0203"));
}

// RFC 4231, test cases 1, 2, 3, 4, 6 and 7 (case 5 is a truncated output).
TEST(CipherHmac, MatchesRfc4231)
{
    // Longer than the 64-byte block of SHA-256, so HMAC must hash the key before using it.
    const std::string key131(131, '\xaa');
    struct Case
    {
        std::string key;
        std::string data;
        const char* mac;
    };
    for (const Case& c :
         {Case{std::string(20, '\x0b'), "Hi There",
               "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
          {"Jefe", "what do ya want for nothing?",
           "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
          {std::string(20, '\xaa'), std::string(50, '\xdd'),
           "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
          {Text(Hex("0102030405060708090a0b0c0d0e0f10111213141516171819")), std::string(50, '\xcd'),
           "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
          {key131, "Test Using Larger Than Block-Size Key - Hash Key First",
           "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
          {key131,
           "This is a test using a larger than block-size key and a larger than block-size data. The key "
           "needs "
           "to be hashed before being used by the HMAC algorithm.",
           "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"}})
    {
        SCOPED_TRACE(c.data.substr(0, 12));
        // The data comes first and the key second; both are texts, so swapped arguments would
        // still compile.
        EXPECT_EQ(ToHex(Cipher::EncryptHmacSHA256(c.data, c.key)), c.mac);
    }
}

// RFC 1321, appendix A.5 (the empty text is answered with the empty text, not its digest).
TEST(CipherMd5, MatchesRfc1321)
{
    struct Case
    {
        const char* text;
        const char* digest;
    };
    // The last two rows need a second 64-byte block: 62 bytes leave no room for the closing bit
    // and length, and 80 bytes are longer than one block.
    for (const Case& c : {Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                          {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                          {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                          {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                          {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                           "d174ab98d277d9f5a5611c2c9f419d9f"},
                          {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                           "57edf4a22be3c955ac49da2e2107b67a"}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Cipher::HashMD5(c.text), c.digest);
    }
    EXPECT_EQ(Cipher::HashMD5(""), "");
}

TEST(CipherText, Utf8DecodingReplacesInvalidBytes)
{
    EXPECT_EQ(Cipher::GetString(Cipher::GetBytes("zwölf")), "zwölf");
    // The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8. The literal is split because
    // "b" is a hex digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(Cipher::GetString(Bytes{'a', 0xff, 'b'}), "a\xEF\xBF\xBD"
                                                        "b");
}

TEST(CipherText, TellsDesBlocksInBase64FromOtherText)
{
    // Only the form is tested, not whether the bytes decrypt: any 16 bytes are two whole blocks.
    EXPECT_TRUE(Cipher::IsBase64OfDesBlocks(Cipher::BytesToBase64String(Bytes(16, 7))));
    // The second text is valid Base64 of 12 bytes, and the last is cut to 20 characters, which
    // decode to 15 bytes; neither is a multiple of 8. Empty text is refused although its length of
    // 0 is one.
    for (const std::string& text :
         {std::string(), Cipher::BytesToBase64String(Bytes(12, 7)), std::string("[{\"pn\":1}]"),
          Cipher::BytesToBase64String(Bytes(16, 7)).substr(0, 20)})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Cipher::IsBase64OfDesBlocks(text));
    }
}
} // namespace
