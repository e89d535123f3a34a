/** @file
 * The A/B test server's answer: a url-safe Base64 body of DES-encrypted UTF-8 JSON. Each
 * input is read two ways: as the body itself, and as the plain text that a server encrypted
 * into a body (so that the JSON reading behind the cipher is reached by inputs that mean
 * something).
 *
 * The body is decoded by `GameSdkManager::ReadAbTestAnswer` (url-safe Base64, DES under
 * "abtestDesKey", UTF-8, JSON of at most 64 levels), as the request routine does; then, as the
 * routine goes on, an answer counts only when it is an object whose "success" is true, and its
 * "status", "datas" → "infos" ids and the plan value (`GameSdkManager::GetABTestValue`) are
 * read and written out.
 *
 * Rules: the throwing decoder fails exactly where the non-throwing one answers none, and only
 * with std::invalid_argument; a body made by encrypting a text gives that text back, and its
 * datas exactly when the text is a confirmed plan of at most 64 levels; nothing else throws.
 */
#include "fuzz/fuzz_support.h"
#include "gamesdk/cipher.h"
#include "gamesdk/game_sdk_manager.h"

#include <algorithm>
#include <stdexcept>

using GameSdk::Bytes;
using GameSdk::Cipher;
using GameSdk::GameSdkManager;
using GameSdk::Json;

namespace
{
/// A placeholder key of this target's own (an 8-byte DES key that is not weak).
constexpr const char* AB_DES_KEY = "abfuzz01";

void Setup()
{
}

const Json& Member(const Json& object, const char* key)
{
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::string TextOf(const Json& value)
{
    if (value.is_null())
        return "";
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

std::string Body(const std::string& plan)
{
    return Cipher::BytesToBase64String(Cipher::EncryptDES(plan, AB_DES_KEY), true);
}

fuzz::Seeds MakeSeeds()
{
    auto plan = [](const Json& infos, bool success)
    {
        Json answer = Json::object();
        answer["success"] = success;
        answer["status"] = 200;
        answer["datas"] = Json::object();
        answer["datas"]["infos"] = infos;
        return answer.dump();
    };
    Json full = Json::object();
    full["filter_id"] = "f-12";
    full["abtest_id"] = "ab-7";
    full["cfgs"] = Json::array(
        {Json::object({{"difficulty_number", "001a"}}), Json::object({{"difficulty_number", "002b"}})});
    Json noAbId = Json::object();
    noAbId["filter_id"] = "f-3";
    noAbId["cfgs"] = Json::array();
    Json numbers = Json::object();
    numbers["filter_id"] = 5;
    numbers["abtest_id"] = 9;
    numbers["cfgs"] = Json::array({Json::object({{"difficulty_number", 3}})});

    fuzz::Seeds seeds;
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"full", plan(full, true)},
             {"no-abtest-id", plan(noAbId, true)},
             {"numbers", plan(numbers, true)},
             {"refused", plan(full, false)},
             {"thai", plan(Json::object({{"filter_id", "\xe0\xb8\x81"}, {"abtest_id", "x"}}), true)}})
    {
        seeds.emplace_back("body-" + name, Body(text));
        seeds.emplace_back("text-" + name, text);
    }
    return seeds;
}

/// What the request routine takes from a body: the answer's "datas" when the answer is a
/// confirmed plan.
std::optional<Json> ReadAnswer(const std::string& body)
{
    const Json answer = GameSdkManager::ReadAbTestAnswer(body, AB_DES_KEY);
    const Json& success = Member(answer, "success");
    if (!answer.is_object() || !success.is_boolean() || !success.get<bool>())
        return std::nullopt;

    std::optional<Json> result;
    (void)answer.dump();
    if (const Json& datas = Member(answer, "datas"); !datas.is_null())
        result = datas;
    (void)Member(answer, "status").dump();
    const Json& infos = Member(Member(answer, "datas"), "infos");
    (void)TextOf(Member(infos, "filter_id"));
    (void)TextOf(Member(infos, "abtest_id"));
    if (result)
        (void)result->dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    (void)GameSdkManager::GetABTestValue(result);
    return result;
}

void CheckDecoders(const std::string& body)
{
    const auto bytes = Cipher::TryBytesFromBase64String(body, true);
    try
    {
        const Bytes thrown = Cipher::BytesFromBase64String(body, true);
        fuzz::Check(bytes && thrown == *bytes, "both Base64 decoders read a body alike");
    }
    catch (const std::invalid_argument&)
    {
        fuzz::Check(!bytes, "the Base64 decoder throws only for text that is not Base64");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as the body.
    CheckDecoders(input);
    ReadAnswer(input);

    // The input as the text a server encrypted.
    const std::string body = Body(input);
    CheckDecoders(body);
    const auto bytes = Cipher::TryBytesFromBase64String(body, true);
    fuzz::Check(bytes.has_value(), "an encrypted answer is url-safe Base64");
    fuzz::Check(input.empty() ? bytes->empty()
                              : Cipher::DecryptDES(*bytes, AB_DES_KEY) == Cipher::GetBytes(input),
                "an encrypted answer decrypts to its text");
    const auto datas = ReadAnswer(body);
    int deepest = 0;
    const Json parsed = Json::parse(
        Cipher::GetString(Cipher::GetBytes(input)),
        [&deepest](int depth, Json::parse_event_t, Json&)
        {
            deepest = std::max(deepest, depth);
            return true;
        },
        false);
    const Json& success = Member(parsed, "success");
    const bool confirmed = deepest <= 64 && parsed.is_object() && success.is_boolean() && success.get<bool>();
    fuzz::Check(datas.has_value() == (confirmed && !Member(parsed, "datas").is_null()),
                "a confirmed plan hands over its datas");
    return 0;
}
