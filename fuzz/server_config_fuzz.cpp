/** @file
 * The configuration server's answer (and the copy of it saved in the cache folder), as
 * `ServerConfigManager::ParseText` reads both: a JSON object whose "value" member is the
 * configuration. Each input is the answer's text; the value read is then written out,
 * copied and compared, as the configuration's users do.
 *
 * Rules: nothing throws; the value is null unless the text is a JSON object of at most 64
 * levels; then it is that object's "value" member (null when there is none).
 */
#include "engine/core/received_json.h"
#include "fuzz/fuzz_support.h"
#include "net/server_config_manager.h"

using namespace net;

namespace
{
using Json = ServerConfigManager::Json;

void Setup()
{
}

fuzz::Seeds MakeSeeds()
{
    Json bundles = Json::object();
    bundles["code"] = 0;
    bundles["value"] = Json::object();
    bundles["value"]["bundles"] =
        Json::array({Json::object({{"name", "level_1"}, {"md5", std::string(32, 'a')}})});
    bundles["value"]["version"] = 3;
    Json scalar = Json::object();
    scalar["value"] = "text";
    std::string deep = "{\"value\":";
    deep.append(70, '[');
    deep.append(70, ']');
    deep += "}";
    return {{"bundles", bundles.dump(2)},
            {"scalar", scalar.dump()},
            {"no-value", R"({"code":500,"message":"busy"})"},
            {"list", "[1,2,3]"},
            {"deep", deep},
            {"cut", R"({"code":0,"value":{"bundles":[)"}};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Json value = ServerConfigManager::ParseText(text);
    const Json json = engine::ParseReceivedJson<Json>(text);
    if (!json.is_object())
    {
        fuzz::Check(value.is_null(), "only a JSON object of at most 64 levels holds a configuration");
        return 0;
    }
    const auto it = json.find(ServerConfigManager::JSON_ROOT_NAME);
    fuzz::Check(it == json.end() ? value.is_null() : value == *it,
                "the configuration is the \"value\" member");
    const Json copy = value;
    fuzz::Check(Json::parse(copy.dump()) == value,
                "the configuration is written out and read back as it was");
    return 0;
}
