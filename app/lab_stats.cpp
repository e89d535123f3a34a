/*
 * Turns the summary text of single rounds into checked figures, and sets of rounds into
 * percentiles, shares and a printable table. ReadRoundSummary settles a round's `ok` flag;
 * Summarize then counts failed rounds as asked but leaves them out of every other figure, and
 * FormatLabTable prints the results. Nothing is kept between calls, so the caller keeps the order:
 * read the rounds, summarize each set, format all sets together.
 */
#include "app/lab_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace app
{
namespace
{
// Calls `figure` on the `ok` rounds only; with none, Quantile gets an empty list and all three
// figures are 0.
Spread SpreadOf(const std::vector<LabRound>& rounds, double (*figure)(const LabRound&))
{
    std::vector<double> values;
    for (const LabRound& r : rounds)
        if (r.ok)
            values.push_back(figure(r));
    return {Quantile(values, 0.1), Quantile(values, 0.5), Quantile(values, 0.9)};
}

std::string SpreadText(const Spread& s, int decimals)
{
    return FixedText(s.median, decimals) + "  (" + FixedText(s.p10, decimals) + " – " +
           FixedText(s.p90, decimals) + ")";
}

/// Width of a text in columns: UTF-8 continuation bytes take none.
std::size_t Columns(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Counts columns rather than bytes, because the dash in a spread takes three bytes but one column.
// Text wider than `width` comes back unchanged; without the test the unsigned subtraction would
// wrap to a huge count.
std::string Pad(const std::string& text, std::size_t width)
{
    const std::size_t used = Columns(text);
    return text + std::string(used < width ? width - used : 0, ' ');
}
} // namespace

std::string FixedText(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // For 10, 20, 40 and q = 0.9 the rank is 1.8, so the result lies 0.8 of the way from 20 to 40:
    // 36.
    const double rank = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // With q = 1 or a single value, `below` is already the last index; the clamp keeps `above` in
    // range.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

void ReadRoundSummary(const std::string& text, LabRound& round)
{
    // With exceptions off, malformed text gives a discarded value that is not an object, so it
    // fails the checks below just as a missing key does.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    const auto number = [&j](const char* key)
    { return j.is_object() && j.contains(key) && j[key].is_number(); };
    if (!number("score") || !number("drops") || !number("merges") || !number("max_level") ||
        !number("seconds") || !j.contains("game_over") || !j["game_over"].is_boolean())
    {
        round.ok = false;
        round.error = "the summary is not the game's summary object";
        return;
    }
    round.score = j["score"].get<int>();
    round.drops = j["drops"].get<int>();
    round.merges = j["merges"].get<int>();
    round.maxLevel = j["max_level"].get<int>();
    round.gameOver = j["game_over"].get<bool>();
    round.seconds = j["seconds"].get<double>();
    round.ok = round.drops > 0;
    if (!round.ok) // the game ran but never played: a sheet it could not use, for one
        round.error = "the built-in player dropped no fruit: the round was not played";
}

LabSummary Summarize(const std::string& name, const std::vector<LabRound>& rounds)
{
    LabSummary s;
    s.name = name;
    s.rounds = static_cast<int>(rounds.size());
    for (const LabRound& r : rounds)
    {
        if (!r.ok)
            continue;
        ++s.played;
        s.gameOver += r.gameOver ? 1 : 0;
        // A round counts towards each level up to its highest: a `maxLevel` of 9 adds to slots 0,
        // 1 and 2 (levels 7, 8 and 9), not to slot 3.
        for (int level = 7; level <= 10; ++level)
            s.reached[level - 7] += r.maxLevel >= level ? 1.0 : 0.0;
    }
    // Until here `reached` holds counts; 3 of 4 played rounds become 0.75, and no played rounds
    // give 0 instead of a division by zero.
    for (double& share : s.reached)
        share = s.played > 0 ? share / s.played : 0.0;
    s.score = SpreadOf(rounds, [](const LabRound& r) { return static_cast<double>(r.score); });
    s.seconds = SpreadOf(rounds, [](const LabRound& r) { return r.seconds; });
    s.drops = SpreadOf(rounds, [](const LabRound& r) { return static_cast<double>(r.drops); });
    s.maxLevel = SpreadOf(rounds, [](const LabRound& r) { return static_cast<double>(r.maxLevel); });
    return s;
}

std::string FormatLabTable(const std::vector<LabSummary>& sets)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    const auto row = [&](std::string label, auto cell)
    {
        std::vector<std::string> cells;
        for (const LabSummary& s : sets)
            cells.push_back(cell(s));
        rows.emplace_back(std::move(label), std::move(cells));
    };
    row("sheets", [](const LabSummary& s) { return s.name; });
    row("rounds played (asked)",
        [](const LabSummary& s) { return std::to_string(s.played) + " (" + std::to_string(s.rounds) + ")"; });
    row("ended in game over", [](const LabSummary& s) { return std::to_string(s.gameOver); });
    row("score", [](const LabSummary& s) { return SpreadText(s.score, 0); });
    row("round length, s", [](const LabSummary& s) { return SpreadText(s.seconds, 1); });
    row("drops", [](const LabSummary& s) { return SpreadText(s.drops, 0); });
    row("highest level", [](const LabSummary& s) { return SpreadText(s.maxLevel, 0); });
    for (int level = 7; level <= 10; ++level)
        row("reached level " + std::to_string(level),
            [level](const LabSummary& s) { return FixedText(100.0 * s.reached[level - 7], 1) + " %"; });

    std::size_t labelWidth = 0;
    std::vector<std::size_t> widths(sets.size(), 0);
    // Widths are known only once all rows exist, hence one pass to measure and another to print.
    for (const auto& [label, cells] : rows)
    {
        labelWidth = std::max(labelWidth, Columns(label));
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], Columns(cells[i]));
    }
    std::ostringstream out;
    for (const auto& [label, cells] : rows)
    {
        std::string line = Pad(label, labelWidth);
        for (std::size_t i = 0; i < cells.size(); ++i)
            line += "   " + Pad(cells[i], widths[i]);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
    out << "(median, with the 10th – 90th percentile in brackets)\n";
    return out.str();
}

} // namespace app
