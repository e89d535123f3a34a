/*
 * Writes pointer samples to a text file, one JSON object per line, and plays such files back into
 * the input service. InputRecorder listens for applied samples, formats and flushes each one, and
 * after a failed write cuts the file back to its last whole line. InputPlayer parses the lines
 * into a list ordered by frame, and its Tick() injects those that are due. Frame numbers link the
 * two sides, so a replay depends on the same frame count being reached. Playback also accepts key
 * lines, which the recorder does not write.
 */
#include "engine/input/input_record.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace engine
{
namespace
{
// std::to_chars gives the shortest digits that read back as the same float, whatever the locale:
// 960.5 becomes "960.5" and 540 becomes "540". It writes no terminator, hence the length taken
// from result.ptr.
std::string ShortestFloat(float v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}
} // namespace

InputRecorder::InputRecorder(Input& input, const std::filesystem::path& file)
    : _input(input), _out(file, std::ios::out | std::ios::trunc), _file(file)
{
    // Throwing before the listener is added matters: the destructor would not run, and the
    // listener would keep a dangling this.
    if (!_out)
        throw std::runtime_error("cannot write the input record " + file.string());
    _listenerId = _input.AddSampleListener(
        [this](const PointerSample& sample)
        {
            if (_failure)
                return;
            // Cleared so that a value left by some earlier call is not reported as the reason for
            // this write's failure.
            errno = 0;
            const std::string line = FormatLine(sample) + '\n';
            _out << line;
            _out.flush(); // a killed run keeps what it recorded
            if (!_out)
                Fail();
            else
            {
                // Counts only lines that were flushed successfully; Fail() cuts the file to this
                // length.
                _wholeBytes += line.size();
                ++_count;
            }
        });
}

// Keeps the reason, which also stops further recording, then trims the file. With two whole lines
// of 60 bytes and part of a third, it is cut to 120 bytes.
void InputRecorder::Fail()
{
    // Read first, because closing and resizing may change errno.
    _failure = errno ? std::strerror(errno) : "the write failed";
    // The file keeps the lines that were written whole, not the start of the refused one.
    _out.close();
    std::error_code ec;
    // Only a regular file can be cut to a length. The error_code overloads keep a failure here
    // from throwing, so the first reason stands.
    if (std::filesystem::is_regular_file(_file, ec))
        std::filesystem::resize_file(_file, _wholeBytes, ec);
}

// Closes the file and returns the reason for the first failure, or nothing. Closing is checked as
// well as flushing, since it can fail too. A repeated call finds the stream closed and returns the
// same result.
std::optional<std::string> InputRecorder::Finish()
{
    if (_out.is_open() && !_failure)
    {
        errno = 0;
        _out.flush();
        if (!_out)
            Fail();
        else
        {
            _out.close();
            if (!_out)
                Fail();
        }
    }
    return _failure;
}

InputRecorder::~InputRecorder()
{
    // The listener captured this, so it must be gone before the object is.
    _input.RemoveSampleListener(_listenerId);
}

// The member names must match those ParseLine() looks up. A sample gives, for example, {"frame":
// 12, "id": -1, "x": 540, "y": 960.5, "down": true}.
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
    // The order value is there to run the replay ahead of the input pump, so samples queued in a
    // frame are applied in that same frame.
    _systemId = engine.AddSystem(
        FramePhase::Poll, "input replay", [this](float) { Tick(); }, -950);
}

// The samples are taken as they come, without sorting. They must be in frame order, because Tick()
// stops at the first one not yet due: given frames 5 then 3, the second would wait until frame 5.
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

// Names are case-sensitive. Letters, digits and function keys are found by offset, so each of
// those groups must stay contiguous and in order in Key.
Key InputPlayer::KeyFromName(std::string_view name)
{
    static const std::pair<std::string_view, Key> NAMED[] = {
        {"Escape", Key::Escape},       {"Return", Key::Return}, {"Space", Key::Space},
        {"Backspace", Key::Backspace}, {"Tab", Key::Tab},       {"Left", Key::Left},
        {"Right", Key::Right},         {"Up", Key::Up},         {"Down", Key::Down},
    };
    for (const auto& [n, key] : NAMED)
        if (n == name)
            return key;
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (name[0] - '0'));
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F')
    {
        int n = 0;
        // A character that is not a digit makes n negative, and later digits cannot bring it back:
        // "Fx9" gives -100, then -991. "F12" gives 1, then 12.
        for (char c : name.substr(1))
            n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -100;
        if (n >= 1 && n <= 12)
            return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
    }
    return Key::Unknown;
}

// Returns false for a line of the wrong shape; out may be partly written by then, so the caller
// must drop it.
bool InputPlayer::ParseLine(std::string_view line, PointerSample& out)
{
    const auto json = engine::ParseReceivedJson<nlohmann::json>(line);
    if (json.is_discarded() || !json.is_object())
        return false;
    const auto frame = json.find("frame");
    // A "key" member decides the kind of line; any id or position beside it is ignored.
    if (const auto key = json.find("key"); key != json.end())
    {
        const auto down = json.find("down");
        if (frame == json.end() || !frame->is_number_integer() || !key->is_string() || down == json.end() ||
            !down->is_boolean())
            return false;
        out.key = KeyFromName(key->get<std::string>());
        if (out.key == Key::Unknown)
            return false;
        out.frame = frame->get<std::int64_t>();
        out.down = down->get<bool>();
        return true;
    }
    const auto id = json.find("id");
    const auto x = json.find("x");
    const auto y = json.find("y");
    const auto down = json.find("down");
    if (frame == json.end() || !frame->is_number_integer() || id == json.end() || !id->is_number_integer() ||
        x == json.end() || !x->is_number() || y == json.end() || !y->is_number() || down == json.end() ||
        !down->is_boolean())
        return false;
    // Checked at 64 bits before narrowing: 4294967296 would become pointer 0 as an int, but is
    // refused here.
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
    // The <= ends the loop one step after the last line, when start is size + 1. Text that ends in
    // a line break yields one more empty line, which is skipped.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count too, so the number in a warning matches the file.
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
                                 " is not a pointer sample or key; skipped");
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
    // Using <= lets a late start catch up: at frame 10, waiting samples of frames 8, 9 and 10 are
    // all injected in order. _next only moves forward, so none is injected twice.
    while (_next < _samples.size() && _samples[_next].frame <= frame)
    {
        const PointerSample& s = _samples[_next++];
        if (s.key != Key::Unknown)
            _input.InjectKey(s.key, s.down);
        else
            _input.InjectPointer(s.id, s.position, s.down);
    }
}

} // namespace engine
