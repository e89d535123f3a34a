/** @file
 * Recording and replaying pointer input: `InputRecorder` writes every pointer sample the input
 * service applies, `InputPlayer` injects them again at the same frames (`--input FILE`).
 *
 * Format: JSON lines, one sample per line, in the order applied:
 *   {"frame": 120, "id": -1, "x": 540.0, "y": 300.5, "down": true}
 * `frame` is the engine's frame number (Time::FrameCount(), the first frame is 1), `id` the
 * pointer (-1 mouse, 0.. touches), x and y render-target pixels from the bottom-left. Replaying
 * with the same fixed frame time reproduces a run. Blank lines and lines starting with "#" are
 * skipped; a malformed line is skipped with a warning naming its line number.
 *
 * A replay may also press keys (scripted runs; the recorder writes pointers only):
 *   {"frame": 300, "key": "Escape", "down": true}
 * with the key names of `InputPlayer::KeyFromName` ("Escape" is also the phone's back key).
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/input/input.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

class InputRecorder : public EngineService
{
public:
    /// Records `input`'s samples into `file` (created or truncated). Throws std::runtime_error
    /// when the file cannot be opened.
    InputRecorder(Input& input, const std::filesystem::path& file);
    ~InputRecorder() override;

    int SampleCount() const { return _count; }
    /// Flushes and closes the file, checking every write since the start: none when all of
    /// the record reached the file, else the reason (a full disk, a file-size limit). Writes
    /// after the first failure are not tried, and the file is cut back to its whole lines.
    std::optional<std::string> Finish();
    /// One sample as a line of the format (without the line break).
    static std::string FormatLine(const PointerSample& sample);

private:
    /// Keeps the reason of a refused write and cuts the file back to its whole lines.
    void Fail();

    Input& _input;
    std::ofstream _out;
    std::filesystem::path _file;
    std::optional<std::string> _failure;
    std::uintmax_t _wholeBytes = 0; ///< bytes of the lines written whole
    int _listenerId = 0;
    int _count = 0;
};

class InputPlayer : public EngineService
{
public:
    /// Parses `file` and registers the replay system of `engine` (Poll phase, before the input
    /// pump). Throws std::runtime_error when the file cannot be read.
    InputPlayer(Engine& engine, Input& input, const std::filesystem::path& file);
    /// The same from samples already parsed (`ParseText`).
    InputPlayer(Engine& engine, Input& input, std::vector<PointerSample> samples);
    ~InputPlayer() override;

    /// The key of a name: "Escape", "Return", "Space", "Backspace", "Tab", "Left", "Right",
    /// "Up", "Down", "A".."Z", "0".."9", "F1".."F12"; Key::Unknown for any other.
    static Key KeyFromName(std::string_view name);
    /// Parses one line; false for a malformed one.
    static bool ParseLine(std::string_view line, PointerSample& out);
    /// Parses a whole record (malformed lines are skipped with a warning), in frame order.
    static std::vector<PointerSample> ParseText(std::string_view text);

    const std::vector<PointerSample>& Samples() const { return _samples; }
    /// Every sample has been injected.
    bool IsFinished() const { return _next >= _samples.size(); }
    /// The frame of the last sample (0 when there is none).
    std::int64_t LastFrame() const { return _samples.empty() ? 0 : _samples.back().frame; }

private:
    void Tick();

    Engine& _engine;
    Input& _input;
    std::vector<PointerSample> _samples;
    std::size_t _next = 0;
    int _systemId = 0;
};

} // namespace engine
