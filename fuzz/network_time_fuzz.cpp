/** @file
 * The two world-time services' answers, as the network clock reads them: each input is given
 * to `DateTimeManager::ReadWorldTimeAnswer` ({"unixtime": seconds, as a number or its text})
 * and to `DateTimeManager::ReadWorldClockAnswer` ({"currentDateTime": "yyyy-MM-ddTHH:mmZ"}).
 *
 * Rules: nothing throws; a text that is not a JSON object of at most 64 levels gives 0 from
 * both; a time other than 0 is exactly the "unixtime" member's decimal text; a clock time
 * other than 0 is a whole minute whose date, written out again, is the answer's text.
 */
#include "engine/core/received_json.h"
#include "fuzz/fuzz_support.h"
#include "net/date_time_manager.h"

#include <charconv>
#include <chrono>
#include <cstdio>

using namespace net;

namespace
{
void Setup()
{
}

std::string Nested(int levels)
{
    return "{\"unixtime\":" + std::string(static_cast<std::size_t>(levels), '[') + "1" +
           std::string(static_cast<std::size_t>(levels), ']') + "}";
}

fuzz::Seeds MakeSeeds()
{
    return {{"time", R"({"unixtime": 1798200000, "timezone": "Etc/UTC"})"},
            {"time-text", R"({"unixtime": "1798200000"})"},
            {"time-negative", R"({"unixtime": -62135596800})"},
            {"time-fraction", R"({"unixtime": 1.5e9})"},
            {"clock", R"({"$id": "1", "currentDateTime": "2026-12-25T10:00Z", "utcOffset": "00:00:00"})"},
            {"clock-leap", R"({"currentDateTime": "2028-02-29T23:59Z"})"},
            {"clock-not-leap", R"({"currentDateTime": "2100-02-29T00:00Z"})"},
            {"both", R"({"unixtime": 7, "currentDateTime": "0001-01-01T00:00Z"})"},
            {"deep", Nested(80)},
            {"html", "<html><body>503</body></html>"}};
}

std::string DateText(std::int64_t unixSeconds)
{
    using namespace std::chrono;
    const sys_seconds at{seconds(unixSeconds)};
    const sys_days day = floor<days>(at);
    const year_month_day ymd(day);
    const hh_mm_ss hms(at - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
    return text;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int64_t time = DateTimeManager::ReadWorldTimeAnswer(text);
    const std::int64_t clock = DateTimeManager::ReadWorldClockAnswer(text);
    const nlohmann::json json = engine::ParseReceivedJson(text);
    if (!json.is_object())
    {
        fuzz::Check(time == 0 && clock == 0, "only a JSON object of at most 64 levels is an answer");
        return 0;
    }
    if (time != 0)
    {
        const auto it = json.find("unixtime");
        fuzz::Check(it != json.end(), "a time comes from \"unixtime\"");
        const std::string field = it->is_string() ? it->get<std::string>() : it->dump();
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        fuzz::Check(ec == std::errc() && end == field.data() + field.size() && value == time,
                    "a time is the decimal text of \"unixtime\"");
    }
    if (clock != 0)
    {
        const auto it = json.find("currentDateTime");
        fuzz::Check(it != json.end() && it->is_string(), "a clock time comes from \"currentDateTime\"");
        fuzz::Check(clock % 60 == 0, "a clock time is a whole minute");
        fuzz::Check(DateText(clock) == it->get<std::string>(), "a clock time is the date the answer gives");
    }
    return 0;
}
