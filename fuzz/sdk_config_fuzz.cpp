/** @file
 * The SDK's configuration file ("GameSDK/Resources/config.json", or the file given with
 * `--config`). Each input is the file; `SdkConfig::CheckConfigFile` judges it as the command
 * line does and `GameSdkManagerBase::GetConfig` reads it as start-up does; then every value
 * that start-up takes from it is used once: the request text of a report (encrypted when the
 * server ends in "/e"), the joined form with its limit, the A/B query and signature.
 *
 * Rules: the command line refuses exactly the files that start-up cannot read, and start-up
 * says so with its documented message; numbers come out in their documented range; a report's
 * request text is the plain JSON array, or its encryption when the key can serve, or nothing
 * when it cannot; the joined form throws only std::length_error, and only past the limit.
 */
#include "engine/core/debug_log.h"
#include "fuzz/fuzz_support.h"
#include "gamesdk/cipher.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/sdk_config.h"

#include <stdexcept>

using GameSdk::Cipher;
using GameSdk::GameSdkManager;
using GameSdk::GameSdkManagerBase;
using GameSdk::Json;
using GameSdk::SdkConfig;

namespace
{
std::filesystem::path ConfigFile()
{
    return fuzz::ScratchDir() / "sdk-config.json";
}

void Setup()
{
    SdkConfig::UseConfigFile(ConfigFile());
}

fuzz::Seeds MakeSeeds()
{
    Json full = Json::object();
    full["server"] = "http://127.0.0.1:8765/stats";
    full["project"] = "kelvaro";
    full["token"] = "placeholder-token";
    full["key"] = "PLACEHLD";
    full["postTimeout"] = 10;
    full["googleAdIdTimeout"] = 5;
    full["multipleDataLimit"] = 20;
    full["androidLibraryRoot"] = "com.example.gamesdk";
    full["appsflyerDevKey"] = "placeholder-dev-key";
    full["appsflyerDebug"] = false;
    full["androidSdkPackageName"] = "";
    full["initBonanzaAuto"] = false;
    full["showGameSdkUnencryptedData"] = false;
    full["abtestServer"] = "http://127.0.0.1:8765/abtest";
    full["abtestSid"] = "placeholder-sid";
    full["abtestCid"] = "placeholder-cid";
    full["abtestProdKey"] = "placeholder-prodkey";
    full["abtestAccessKey"] = "placeholder-access-key";
    full["abtestDesKey"] = "ABPLACE1";
    Json encrypted = full;
    encrypted["server"] = "http://127.0.0.1:8765/stats/e";
    encrypted["multipleDataLimit"] = 1;
    Json weakKey = encrypted;
    weakKey["key"] = "\x01\x01\x01\x01\x01\x01\x01\x01";
    weakKey["postTimeout"] = -3;
    Json odd = Json::object();
    odd["server"] = 5;
    odd["postTimeout"] = 1e12;
    odd["appsflyerDebug"] = "true";
    odd["key"] = "short";

    return {{"full", full.dump(4)},    {"encrypted", encrypted.dump()}, {"weak-key", weakKey.dump()},
            {"odd-types", odd.dump()}, {"empty-object", "{}"},          {"not-an-object", "[1,2]"}};
}

Json Report()
{
    Json report = Json::object();
    report["pn"] = 4;
    report["op"] = "merge_move";
    report["oj"] = "\xe0\xb8\x81";
    return report;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(ConfigFile(), text);
    SdkConfig::ResetReports();
    fuzz::Check(SdkConfig::LoadText() == text, "the configuration is read as written");
    const auto problem = SdkConfig::CheckConfigFile(ConfigFile());

    GameSdkManager sdk; // never started: only its configuration is read
    try
    {
        sdk.GetConfig();
    }
    catch (const std::runtime_error& e)
    {
        fuzz::Check(problem.has_value(), "start-up refuses only what the command line refuses");
        fuzz::Check(std::string_view(e.what()).starts_with("Cannot load GameSDK/Resources/config.json"),
                    "start-up names the configuration it cannot load");
        return 0;
    }
    fuzz::Check(!problem, "start-up reads what the command line accepts");

    fuzz::Check(sdk.PostDataTimeoutSeconds() >= 0 && sdk.PostDataTimeoutSeconds() <= 1000000000,
                "the post time limit is in range");
    const Json report = Report();
    const std::string plain = "[" + report.dump() + "]";
    const std::string request = sdk.JsonToData(report);
    if (!sdk.IsEncrypting())
        fuzz::Check(request == plain, "a report's request text is its JSON array");
    else if (Cipher::DesKeyProblem(sdk.DesKey()).empty())
        fuzz::Check(Cipher::GetString(
                        Cipher::DecryptDES(Cipher::BytesFromBase64String(request), sdk.DesKey())) == plain,
                    "an encrypted request text decrypts to the JSON array");
    else
        fuzz::Check(request.empty(), "a key that cannot serve encrypts nothing");

    const Json limit =
        sdk.Config().contains("multipleDataLimit") ? sdk.Config().at("multipleDataLimit") : Json();
    bool refused = false;
    try
    {
        (void)sdk.JsonToData(std::vector<Json>{report, report});
    }
    catch (const std::length_error& e)
    {
        refused = true;
        fuzz::Check(std::string_view(e.what()).starts_with("Too much data: count=2, the limit is "),
                    "the joined form names the count and the limit");
    }
    fuzz::Check(refused == !(limit.is_number() && limit.get<double>() >= 2.0),
                "the joined form refuses exactly past the limit");

    Json params = Json::object();
    for (const char* key : {"abtestSid", "abtestCid", "abtestProdKey"})
        params[key] = sdk.ConfigString(key);
    const std::string query = GameSdkManager::AbTestQuery(params);
    fuzz::Check(GameSdkManager::AbTestSignature(query, sdk.ConfigString("abtestAccessKey")).size() == 43,
                "the A/B signature is 32 bytes in url-safe Base64");
    (void)SdkConfig::CheckDesKey("abtestDesKey", sdk.ConfigString("abtestDesKey"));
    (void)sdk.ConfigString("server");
    (void)sdk.androidLibraryRoot();
    return 0;
}
