/** @file
 * The report queue file "post_datas.txt" as a previous run (or a kill, or a damaged disk)
 * left it. Each input is the file; a real `PostScheduler` reads it on its file worker, takes
 * it over on its first frame and rewrites it.
 *
 * Rule: the rewritten file holds exactly the pending complete reports in counter order, as
 * the queue's documented rules pick them: a line needs a ">" and a number above the posted
 * counter; its text (blanks trimmed) is complete when it is a report as the game writes one
 * (a one-element array of an object with a "pn" from 1 to 6 and a "ct" text), or Base64 of
 * whole DES blocks that decrypt to one; pending lines
 * that share a number take consecutive numbers above the posted counter. Nothing
 * else is dropped, nothing is made up, and new reports are numbered above every number in
 * the file; then two new reports join the file, each under a number of its own, with every
 * number in the file distinct and in order.
 *
 * Posting is kept out: the SDK's object is inactive, so the post routine is refused at once.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/resources/resources.h"
#include "engine/store/prefs.h"
#include "fuzz/fuzz_support.h"
#include "gamesdk/cipher.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/key.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"
#include "gamesdk/sdk_json.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

using GameSdk::Cipher;
using GameSdk::Json;
using GameSdk::Key;
using GameSdk::PostScheduler;

namespace
{
/// The posted counter of the "previous run": lines numbered up to it were delivered.
constexpr int POSTED = 2;
constexpr const char* DES_KEY = "fuzzkey1";
constexpr auto FILE_WORK_LIMIT = std::chrono::seconds(20);

std::unique_ptr<engine::Engine> s_engine;
GameSdk::GameSdkManagerBase* s_sdk = nullptr;

std::filesystem::path QueueFile()
{
    return fuzz::ScratchDir() / "data" / PostScheduler::DataFileName;
}

void Setup()
{
    const auto& dir = fuzz::ScratchDir();
    std::filesystem::create_directories(dir / "data");
    engine::AppPaths::SetPersistentDataPath(dir / "data");
    if (!engine::Prefs::Open(dir / "data"))
        fuzz::Fail("cannot open stored settings in the scratch folder");

    Json config = Json::object();
    config["server"] = "http://127.0.0.1:9/stats/e";
    config["project"] = "fuzz";
    config["token"] = "fuzz-token";
    config["key"] = DES_KEY;
    config["postTimeout"] = 1;
    config["multipleDataLimit"] = 3;
    fuzz::WriteFile(dir / "sdk-config.json", config.dump());
    GameSdk::SdkConfig::UseConfigFile(dir / "sdk-config.json");

    s_engine = std::make_unique<engine::Engine>();
    engine::SceneObject& object = engine::SceneObject::Create(GameSdk::GameSdkManagerBase::ObjectName);
    s_sdk = &object.AddComponent<GameSdk::GameSdkManagerBase>();
    s_sdk->GetConfig();
    object.SetActive(false);
}

fuzz::Seeds MakeSeeds()
{
    GameSdk::GameSdkManager reports; // builds report objects; never started
    auto plain = [&](const char* op, const char* mark)
    {
        return "[" +
               reports.Build103(GameSdk::Protocol103Params().SetOpCode(op).SetStatisticsObject(mark)).dump() +
               "]";
    };
    auto encrypted = [&](const char* op, const char* mark) { return s_sdk->EncryptData(plain(op, mark)); };
    const std::string p19 = "[" + reports.Build19().dump() + "]";

    fuzz::Seeds seeds;
    seeds.emplace_back("empty", "");
    seeds.emplace_back("plain", "1>" + plain("merge_enter", "a") + "\n2>" + plain("merge_move", "b") +
                                    "\n3>" + p19 + "\n4>" + plain("merge_move", "c") + "\n");
    seeds.emplace_back("encrypted", "3>" + encrypted("merge_move", "d") + "\n4>" +
                                        encrypted("merge_move", "e") + "\n5>" + s_sdk->EncryptData(p19) +
                                        "\n");
    const std::string cutText = encrypted("merge_revive", "f");
    seeds.emplace_back("cut-encrypted", "3>" + encrypted("merge_move", "g") + "\n4>" + cutText.substr(0, 24));
    seeds.emplace_back("cut-plain",
                       "3>" + plain("merge_move", "h") + "\n4>" + plain("merge_move", "i").substr(0, 30));
    seeds.emplace_back("mixed", "7>" + plain("merge_move", "late") + "\r\n0>" + plain("zero", "z") + "\nx>" +
                                    plain("nan", "n") + "\nno mark\n5> " + encrypted("merge_move", "j") +
                                    " \n1>" + plain("posted", "p") + "\n6>[{\"pn\":4\n" + "8>" +
                                    encrypted("merge_restart", "k"));
    return seeds;
}

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c)
    { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

/// A line's number: its whole text before the ">" as a non-negative decimal, else 0.
/// A request text as the game writes one: a one-element array of an object whose "pn" is
/// one of the game's protocols (1 to 6) and whose "ct" is a text.
bool IsGameReport(std::string_view text)
{
    const auto reports = GameSdk::ParseReceivedJson<nlohmann::json>(text);
    if (!reports.is_array() || reports.size() != 1 || !reports[0].is_object())
        return false;
    const auto pn = reports[0].find("pn");
    const auto ct = reports[0].find("ct");
    return pn != reports[0].end() && pn->is_number_integer() && pn->get<std::int64_t>() >= 1 &&
           pn->get<std::int64_t>() <= 6 && ct != reports[0].end() && ct->is_string();
}

int Sequence(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0 ? value : 0;
}

struct Expected
{
    std::string file;
    std::size_t pending = 0;
    int highest = 0;
};

/// The rewritten file that the queue's rules ask for.
Expected Expect(std::string_view input)
{
    struct Line
    {
        int seq;
        std::string data;
    };
    std::vector<Line> kept;
    Expected e;
    std::size_t start = 0;
    while (start < input.size())
    {
        const std::size_t end = input.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        const std::string_view line = input.substr(start, terminated ? end - start : input.npos);
        start = terminated ? end + 1 : input.size();

        const std::size_t mark = line.find('>');
        if (mark == std::string_view::npos)
            continue;
        const int seq = Sequence(line.substr(0, mark));
        e.highest = std::max(e.highest, seq);
        if (seq <= POSTED)
            continue;
        const std::string_view data = Trim(line.substr(mark + 1));
        // A plain line must be a report as the game writes it, an encrypted one whole blocks
        // that decrypt under the (usable) key to one; anything else is a cut line or damage,
        // and is dropped.
        const bool complete =
            (!data.empty() && data.front() == '[' && data.back() == ']' && IsGameReport(data)) ||
            (Cipher::IsBase64OfDesBlocks(data) && IsGameReport(Cipher::GetString(Cipher::DecryptDES(
                                                      Cipher::BytesFromBase64String(data), DES_KEY))));
        if (complete)
            kept.push_back({seq, std::string(data)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Line& a, const Line& b) { return a.seq < b.seq; });
    // Pending lines that share a number take consecutive numbers above the posted counter.
    if (std::adjacent_find(kept.begin(), kept.end(),
                           [](const Line& a, const Line& b) { return a.seq == b.seq; }) != kept.end())
    {
        int seq = POSTED;
        for (Line& l : kept)
            l.seq = ++seq;
        e.highest = std::max(e.highest, seq);
    }
    for (const Line& l : kept)
        e.file += std::to_string(l.seq) + ">" + l.data + "\n";
    e.pending = kept.size();
    return e;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(QueueFile(), input);
    engine::Prefs::SetInt(Key::PrefPostedCount, POSTED);
    engine::Prefs::SetInt(Key::PrefScheduledCount, 0);

    const Expected expected = Expect(input);
    {
        PostScheduler queue(*s_sdk);
        fuzz::Check(queue.WaitForFileWork(FILE_WORK_LIMIT), "the file worker reads the file");
        queue.DoSchedule();
        fuzz::Check(queue.WaitForFileWork(FILE_WORK_LIMIT), "the file worker rewrites the file");
        fuzz::Check(queue.IsTakenOver(), "the first frame after the read takes the file over");
        fuzz::Check(queue.PendingPostCount() == expected.pending, "every complete pending report is queued");
        fuzz::Check(fuzz::ReadFile(QueueFile()) == expected.file,
                    "the rewritten file holds exactly the pending reports in counter order");
        fuzz::Check(queue.ScheduledCount() >= expected.highest, "new reports are numbered above the file's");
        fuzz::Check(!std::filesystem::exists(QueueFile().string() + PostScheduler::TempFileSuffix),
                    "the rewrite leaves no temporary file");

        // Two new reports join the queue and the file, each under a number of its own.
        queue.SchedulePostData(R"([{"pn":4,"ct":"2026-01-02 03:04:05","oj":"new-a"}])");
        queue.SchedulePostData(R"([{"pn":4,"ct":"2026-01-02 03:04:05","oj":"new-b"}])");
        queue.DoSchedule();
        fuzz::Check(queue.WaitForFileWork(FILE_WORK_LIMIT), "the file worker writes the new reports");
        fuzz::Check(queue.PendingPostCount() + queue.WaitingWriteCount() == expected.pending + 2,
                    "new reports are kept");
        const std::string file = fuzz::ReadFile(QueueFile());
        std::size_t lines = 0;
        long long previous = 0;
        for (std::size_t at = 0; at < file.size(); ++lines)
        {
            const std::size_t end = file.find('\n', at);
            fuzz::Check(end != std::string::npos, "every line of the queue file ends with a line feed");
            const long long seq = Sequence(std::string_view(file).substr(at, file.find('>', at) - at));
            fuzz::Check(seq > previous, "the file's numbers are distinct and in order");
            previous = seq;
            at = end + 1;
        }
        fuzz::Check(lines == queue.PendingPostCount(), "the file holds every report waiting for the server");
    }
    return 0;
}
