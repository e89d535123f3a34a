/** @file
 * `Cipher`: the SDK's byte and text operations over nettle: UTF-8, Base64 (standard and the
 * url-safe form without padding), DES in ECB mode with PKCS#7 padding, HMAC-SHA256 and MD5.
 *
 * The report queue encrypts request texts with it, the A/B test signs its request and
 * decrypts its answer with it, and the game's saved board is Base64 of bytes. Failures of the
 * cipher answer `EmptyBytes`; only the Base64 decoder and `MakeDesKey` throw.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GameSdk
{

using Bytes = std::vector<std::uint8_t>;

class Cipher
{
public:
    /// Bytes of a DES key.
    static constexpr std::size_t DesKeyLen = 8;
    /// Bytes of a DES block: every DES cipher text is a whole number of these.
    static constexpr std::size_t DesBlockLen = 8;

    /// The one shared empty byte array that failures answer.
    static const Bytes EmptyBytes;

    /// UTF-8 bytes of a text (the text is kept as UTF-8 already).
    static Bytes GetBytes(std::string_view s);
    /// UTF-8 text of bytes; every invalid sequence becomes U+FFFD.
    static std::string GetString(const Bytes& bytes);

    /// Standard Base64 with "=" padding; the url-safe form uses "-" and "_" and drops the
    /// padding (base64url). Empty input gives "".
    static std::string BytesToBase64String(const Bytes& bytes, bool urlSafe = false);
    /// Decodes standard Base64, or the url-safe form (padding restored by the length modulo
    /// 4). Empty input gives `EmptyBytes`. Throws std::invalid_argument with
    /// "FromBase64String: Bad base64 string: " + s for a text that is not Base64.
    static Bytes BytesFromBase64String(std::string_view s, bool urlSafe = false);
    /// The same without throwing: none for a text that is not Base64.
    static std::optional<Bytes> TryBytesFromBase64String(std::string_view s, bool urlSafe = false);
    static std::string ToBase64String(std::string_view s, bool urlSafe = false);
    static std::string FromBase64String(std::string_view s, bool urlSafe = false);

    /// DES-ECB with PKCS#7 padding. Empty input or key, a key that is not 8 bytes, a weak
    /// key or bad padding give `EmptyBytes`.
    static Bytes DES(const Bytes& bytes, const Bytes& key, bool encrypt);
    static Bytes EncryptDES(std::string_view s, const Bytes& key);
    static Bytes EncryptDES(std::string_view s, std::string_view key);
    static Bytes DecryptDES(const Bytes& bytes, const Bytes& key);
    static Bytes DecryptDES(const Bytes& bytes, std::string_view key);

    /// A copy of the 8 bytes of `key` from `offset` with odd parity set. Throws
    /// std::invalid_argument("Wrong key size") when fewer than 8 bytes are there.
    static Bytes MakeDesKey(const Bytes& key, std::size_t offset = 0);
    /// Sets odd parity in the 8 bytes from `offset` (the upper 7 bits of each are kept).
    /// Does nothing when fewer than 8 bytes are there.
    static void SetParityBit(Bytes& key, std::size_t offset = 0);
    /// Why `key` cannot serve as a DES key ("" when it can): its length, or that it is weak.
    static std::string DesKeyProblem(std::string_view key);

    /// HMAC-SHA256 under the UTF-8 bytes of `key` over the UTF-8 bytes of `s`: 32 bytes.
    static Bytes EncryptHmacSHA256(std::string_view s, std::string_view key);
    /// MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits; "" for an empty text.
    static std::string HashMD5(std::string_view s);

    /// Whether `s` is a DES cipher text in Base64: valid Base64 of a non-zero whole number
    /// of 8-byte blocks (how a stored encrypted report is told from a cut one).
    static bool IsBase64OfDesBlocks(std::string_view s);
};

} // namespace GameSdk
