#include "engine/input/input_record.h"

#include "engine/core/debug_log.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace engine
{
namespace
{
std::string ShortestFloat(float v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}
} // namespace

InputRecorder::InputRecorder(Input& input, const std::filesystem::path& file)
    : _input(input), _out(file, std::ios::out | std::ios::trunc)
{
    if (!_out)
        throw std::runtime_error("cannot write the input record " + file.string());
    _listenerId = _input.AddSampleListener(
        [this](const PointerSample& sample)
        {
            _out << FormatLine(sample) << '\n';
            _out.flush(); // a killed run keeps what it recorded
            ++_count;
        });
}

InputRecorder::~InputRecorder()
{
    _input.RemoveSampleListener(_listenerId);
}

std::string InputRecorder::FormatLine(const PointerSample& sample)
{
    return "{\"frame\": " + std::to_string(sample.frame) + ", \"id\": " + std::to_string(sample.id) +
           ", \"x\": " + ShortestFloat(sample.position.x) + ", \"y\": " + ShortestFloat(sample.position.y) +
           ", \"down\": " + (sample.down ? "true" : "false") + "}";
}

InputPlayer::InputPlayer(Engine& engine, Input& input, const std::filesystem::path& file)
    : _engine(engine), _input(input)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read the input record " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    _samples = ParseText(text.str());
    _systemId = engine.AddSystem(
        FramePhase::Poll, "input replay", [this](float) { Tick(); }, -950);
}

InputPlayer::InputPlayer(Engine& engine, Input& input, std::vector<PointerSample> samples)
    : _engine(engine), _input(input), _samples(std::move(samples))
{
    _systemId = engine.AddSystem(
        FramePhase::Poll, "input replay", [this](float) { Tick(); }, -950);
}

InputPlayer::~InputPlayer()
{
    _engine.RemoveSystem(_systemId);
}

bool InputPlayer::ParseLine(std::string_view line, PointerSample& out)
{
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return false;
    const auto frame = json.find("frame");
    const auto id = json.find("id");
    const auto x = json.find("x");
    const auto y = json.find("y");
    const auto down = json.find("down");
    if (frame == json.end() || !frame->is_number_integer() || id == json.end() || !id->is_number_integer() ||
        x == json.end() || !x->is_number() || y == json.end() || !y->is_number() || down == json.end() ||
        !down->is_boolean())
        return false;
    const auto idValue = id->get<std::int64_t>();
    if (idValue < Pointer::MOUSE_ID || idValue > 1000)
        return false;
    out.frame = frame->get<std::int64_t>();
    out.id = static_cast<int>(idValue);
    out.position = {x->get<float>(), y->get<float>()};
    out.down = down->get<bool>();
    return true;
}

std::vector<PointerSample> InputPlayer::ParseText(std::string_view text)
{
    std::vector<PointerSample> samples;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        PointerSample sample;
        if (!ParseLine(line, sample))
        {
            DebugLog::LogWarning("input record: line " + std::to_string(lineNumber) +
                                 " is not a pointer sample; skipped");
            continue;
        }
        samples.push_back(sample);
    }
    // Samples apply in frame order; within a frame, in the order written.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const PointerSample& a, const PointerSample& b) { return a.frame < b.frame; });
    return samples;
}

void InputPlayer::Tick()
{
    const std::int64_t frame = Time::FrameCount();
    while (_next < _samples.size() && _samples[_next].frame <= frame)
    {
        const PointerSample& s = _samples[_next++];
        _input.InjectPointer(s.id, s.position, s.down);
    }
}

} // namespace engine
