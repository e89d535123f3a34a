/*
 * Converts between text, raw bytes and Base64, and runs DES, HMAC-SHA256 and MD5 on them through
 * nettle. The text overloads turn their arguments into bytes and hand them to one byte-level
 * method: both DES directions end in DES, and all Base64 decoding ends in DecodeStandard. No state
 * is kept between calls, since every operation sets up its own context. Cipher failures come back
 * as an empty array, so callers have to test for emptiness before using a result.
 */
#include "gamesdk/cipher.h"

#include "foundation/utf8_text.h"

#include <algorithm>
#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <stdexcept>

using namespace foundation;

namespace GameSdk
{
namespace
{
// Only views the text's bytes as unsigned, without a copy, so the pointer is valid no longer than
// the text behind s.
const std::uint8_t* Data(std::string_view s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

/// Standard Base64 decoding; none when the text is not Base64 (a bad character, a wrong
/// amount of padding, text after the padding, leftover bits, a cut last group).
std::optional<Bytes> DecodeStandard(std::string_view s)
{
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // The macro gives an upper bound. The update call stores the real number of bytes in length,
    // and the final resize cuts the array to it.
    Bytes out(BASE64_DECODE_LENGTH(s.size()));
    std::size_t length = out.size();
    if (!base64_decode_update(&ctx, &length, out.data(), s.size(), s.data()) || !base64_decode_final(&ctx))
        return std::nullopt;
    out.resize(length);
    return out;
}

/// The url-safe text in the standard alphabet with its padding back, or none when its
/// length cannot be that of Base64 (1 modulo 4).
std::optional<std::string> UrlSafeToStandard(std::string_view s)
{
    std::string text(s);
    // Four characters carry three bytes. A remainder of 2 holds one byte and needs "==", a
    // remainder of 3 holds two bytes and needs "=", and a single left-over character has only 6
    // bits, too few for a byte.
    switch (text.size() % 4)
    {
    case 1:
        return std::nullopt;
    case 2:
        text += "==";
        break;
    case 3:
        text += "=";
        break;
    default:
        break;
    }
    std::replace(text.begin(), text.end(), '_', '/');
    std::replace(text.begin(), text.end(), '-', '+');
    return text;
}
} // namespace

const Bytes Cipher::EmptyBytes;

Bytes Cipher::GetBytes(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

std::string Cipher::GetString(const Bytes& bytes)
{
    return Utf8Text::ReplaceInvalid(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Cipher::BytesToBase64String(const Bytes& bytes, bool urlSafe)
{
    if (bytes.empty())
        return "";
    // The encoded length is rounded up to whole groups of four: 4 bytes give 8 characters ending
    // in "==", which the url-safe form cuts to 6.
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(text.data(), bytes.size(), bytes.data());
    if (urlSafe)
    {
        std::replace(text.begin(), text.end(), '+', '-');
        std::replace(text.begin(), text.end(), '/', '_');
        while (!text.empty() && text.back() == '=')
            text.pop_back();
    }
    return text;
}

std::optional<Bytes> Cipher::TryBytesFromBase64String(std::string_view s, bool urlSafe)
{
    // Empty text is a valid encoding of no bytes, so it answers an empty array and not the "none"
    // that marks bad text.
    if (s.empty())
        return EmptyBytes;
    if (!urlSafe)
        return DecodeStandard(s);
    const auto standard = UrlSafeToStandard(s);
    if (!standard)
        return std::nullopt;
    return DecodeStandard(*standard);
}

Bytes Cipher::BytesFromBase64String(std::string_view s, bool urlSafe)
{
    auto bytes = TryBytesFromBase64String(s, urlSafe);
    if (!bytes)
        throw std::invalid_argument("FromBase64String: Bad base64 string: " + std::string(s));
    return std::move(*bytes);
}

std::string Cipher::ToBase64String(std::string_view s, bool urlSafe)
{
    return BytesToBase64String(GetBytes(s), urlSafe);
}

// Meant for encoded text. GetString replaces invalid UTF-8, so binary data does not survive it;
// use BytesFromBase64String for that.
std::string Cipher::FromBase64String(std::string_view s, bool urlSafe)
{
    return GetString(BytesFromBase64String(s, urlSafe));
}

Bytes Cipher::DES(const Bytes& bytes, const Bytes& key, bool encrypt)
{
    // Empty input is refused in both directions, so encrypting an empty text gives no bytes and
    // not a block of padding.
    if (bytes.empty() || key.size() != DesKeyLen)
        return EmptyBytes;
    des_ctx ctx;
    if (!des_set_key(&ctx, key.data())) // a weak or semi-weak key
        return EmptyBytes;

    if (encrypt)
    {
        // PKCS#7: 1 to 8 bytes, each holding the count, so the length is always padded.
        const std::size_t pad = DesBlockLen - bytes.size() % DesBlockLen;
        // 5 bytes get three bytes of value 3 and become 8; 8 bytes get a whole extra block of
        // value 8 and become 16. des_encrypt needs such a multiple of the block size.
        Bytes plain(bytes);
        plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
        Bytes out(plain.size());
        des_encrypt(&ctx, plain.size(), out.data(), plain.data()); // block by block: ECB
        return out;
    }

    if (bytes.size() % DesBlockLen != 0)
        return EmptyBytes;
    Bytes out(bytes.size());
    des_decrypt(&ctx, bytes.size(), out.data(), bytes.data());
    // The input is not empty and is made of whole blocks, so a last byte exists. Once pad is known
    // to be 1 to 8, the subtraction below cannot wrap.
    const std::size_t pad = out.back();
    if (pad < 1 || pad > DesBlockLen)
        return EmptyBytes;
    for (std::size_t i = out.size() - pad; i < out.size(); ++i)
        if (out[i] != pad)
            return EmptyBytes;
    out.resize(out.size() - pad);
    return out;
}

Bytes Cipher::EncryptDES(std::string_view s, const Bytes& key)
{
    return DES(GetBytes(s), key, true);
}

Bytes Cipher::EncryptDES(std::string_view s, std::string_view key)
{
    return EncryptDES(s, GetBytes(key));
}

Bytes Cipher::DecryptDES(const Bytes& bytes, const Bytes& key)
{
    return DES(bytes, key, false);
}

Bytes Cipher::DecryptDES(const Bytes& bytes, std::string_view key)
{
    return DecryptDES(bytes, GetBytes(key));
}

Bytes Cipher::MakeDesKey(const Bytes& key, std::size_t offset)
{
    // The offset is compared first because the unsigned subtraction would wrap when it lies past
    // the end. With a 16-byte key, offset 8 is the last that works; 9 leaves 7 bytes and throws.
    if (offset > key.size() || key.size() - offset < DesKeyLen)
        throw std::invalid_argument("Wrong key size");
    Bytes out(key.begin() + static_cast<std::ptrdiff_t>(offset),
              key.begin() + static_cast<std::ptrdiff_t>(offset + DesKeyLen));
    SetParityBit(out, 0);
    return out;
}

void Cipher::SetParityBit(Bytes& key, std::size_t offset)
{
    if (offset > key.size() || key.size() - offset < DesKeyLen)
        return;
    for (std::size_t i = offset; i < offset + DesKeyLen; ++i)
    {
        // The lowest bit is replaced so that each byte has an odd number of ones. 0x06 has two
        // ones and becomes 0x07; 0x03 keeps 0x02, which has one, and stays 0x02.
        const std::uint8_t high = key[i] & 0xFE;
        const bool evenHigh = __builtin_popcount(high) % 2 == 0;
        key[i] = static_cast<std::uint8_t>(high | (evenHigh ? 1 : 0));
    }
}

// Applies the same length and weak-key tests as DES, but returns a reason where DES gives only an
// empty array.
std::string Cipher::DesKeyProblem(std::string_view key)
{
    if (key.size() != DesKeyLen)
        return "a DES key has " + std::to_string(DesKeyLen) + " bytes, this one has " +
               std::to_string(key.size());
    des_ctx ctx;
    if (!des_set_key(&ctx, Data(key)))
        return "the DES key is a weak key";
    return "";
}

Bytes Cipher::EncryptHmacSHA256(std::string_view s, std::string_view key)
{
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key.size(), Data(key));
    hmac_sha256_update(&ctx, s.size(), Data(s));
    Bytes digest(SHA256_DIGEST_SIZE);
    hmac_sha256_digest(&ctx, digest.size(), digest.data());
    return digest;
}

std::string Cipher::HashMD5(std::string_view s)
{
    // Answers "" instead of the digest MD5 defines for zero bytes.
    if (s.empty())
        return "";
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, s.size(), Data(s));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * MD5_DIGEST_SIZE);
    for (std::uint8_t b : digest)
    {
        // The high half of the byte comes first, so 0x3F is written as "3f".
        text += HEX[b >> 4];
        text += HEX[b & 0x0F];
    }
    return text;
}

// Looks at the length only and needs no key: 16 decoded bytes pass, 15 do not. Passing does not
// show that the text will decrypt.
bool Cipher::IsBase64OfDesBlocks(std::string_view s)
{
    const auto bytes = TryBytesFromBase64String(s, false);
    return bytes && !bytes->empty() && bytes->size() % DesBlockLen == 0;
}

} // namespace GameSdk
