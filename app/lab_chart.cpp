/*
 * Paints the lab's results into a fixed-size picture in memory and saves it as a PNG. DrawLabChart
 * writes title and legend, sorts the rounds that are ok into score and level buckets, and hands
 * both tables of shares to DrawHistogram, which scales its own axis with NiceStep. Picture owns
 * the surface and the fonts and does the drawing; without a font the boxes still appear and text
 * is left out. The two colour tables are indexed by set number modulo two, so a set keeps its
 * colours in legend, bars and median line.
 */
#include "app/lab_chart.h"

#include "engine/gui/font.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace app
{
namespace
{
constexpr int WIDTH = 1400;
constexpr int HEIGHT = 780;
constexpr SDL_Color INK{29, 35, 48, 255};
constexpr SDL_Color MUTED{107, 115, 132, 255};
constexpr SDL_Color GRID{226, 229, 234, 255};
/// One colour per set: the first blue, the second orange; a darker shade marks its median.
constexpr SDL_Color SET_COLORS[] = {{47, 111, 222, 255}, {224, 122, 31, 255}};
constexpr SDL_Color MEDIAN_COLORS[] = {{16, 44, 110, 255}, {130, 62, 6, 255}};

// Which part of a text the x given to Write stands for.
enum class Align
{
    Left,
    Center,
    Right,
};

/// A surface to draw on, with the one font face it writes in.
class Picture
{
public:
    // May stop half way: with no surface Ok answers false, and with no SDL_ttf or no face the font
    // pointers stay null, which Measure and Write check.
    Picture()
        : _surface(SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32),
                   SDL_FreeSurface)
    {
        if (!_surface)
            return;
        SDL_FillRect(_surface.get(), nullptr, SDL_MapRGBA(_surface->format, 255, 255, 255, 255));
        if (TTF_Init() != 0) // counted: each call is matched by one TTF_Quit
            return;
        _ttfStarted = true;
        if (const auto face = engine::Font::FindLatinFace())
        {
            _font = TTF_OpenFont(face->regular.c_str(), 15);
            _bold = TTF_OpenFont((face->bold.empty() ? face->regular : face->bold).c_str(), 20);
        }
    }
    // Fonts must be closed before TTF_Quit, which may shut down the library they belong to.
    ~Picture()
    {
        if (_font)
            TTF_CloseFont(_font);
        if (_bold)
            TTF_CloseFont(_bold);
        if (_ttfStarted)
            TTF_Quit();
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Ok() const { return _surface != nullptr; }
    /// Width in pixels of a text as `Write` draws it.
    int Measure(const std::string& text, bool bold = false) const
    {
        int w = 0, h = 0;
        TTF_Font* font = bold ? _bold : _font;
        // 0 without a font or when measuring fails, so callers need no case of their own.
        return font && TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 ? w : 0;
    }
    SDL_Surface* Surface() const { return _surface.get(); }

    void Box(int x, int y, int w, int h, SDL_Color c)
    {
        if (w <= 0 || h <= 0)
            return;
        SDL_Rect r{x, y, w, h};
        SDL_FillRect(_surface.get(), &r, SDL_MapRGBA(_surface->format, c.r, c.g, c.b, c.a));
    }

    /// Text with its top at `y`; `x` is its left edge, centre or right edge.
    void Write(const std::string& text, int x, int y, Align align, SDL_Color color, bool bold = false)
    {
        TTF_Font* font = bold ? _bold : _font;
        if (!font || text.empty())
            return;
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), color);
        if (!glyphs)
            return;
        // For a text 60 pixels wide at x = 400 the left edge is 400, 370 or 340.
        const int left = align == Align::Left     ? x
                         : align == Align::Center ? x - glyphs->w / 2
                                                  : x - glyphs->w;
        SDL_Rect to{left, y, glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs, nullptr, _surface.get(), &to);
        SDL_FreeSurface(glyphs);
    }

private:
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> _surface;
    TTF_Font* _font = nullptr;
    TTF_Font* _bold = nullptr;
    bool _ttfStarted = false;
};

/// 1, 2 or 5 times a power of ten, at least `raw`.
double NiceStep(double raw)
{
    if (raw <= 0)
        return 1;
    // For raw = 37 the power is 10; 10 and 20 are too small, so the step is 50.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    // Catches the case where rounding in pow or log10 leaves ten times the power just below raw.
    return 10 * power;
}

/// Bars of shares (0..1) per bucket, one bar per set in each bucket, with a y axis in percent.
struct Histogram
{
    int x = 0, y = 0, w = 0, h = 0;          ///< the plot area in pixels
    std::vector<std::vector<double>> shares; ///< [set][bucket]
    std::vector<std::string> labels;         ///< per bucket; "" draws none
    /// Labels name the buckets (levels) and stand under their middle; else they name the
    /// buckets' lower bounds (scores) and stand at their left edge.
    bool labelsCentred = false;
    std::string title;
    std::string axis;
};

// Needs at least one set and one label, and in each set one share per label: the buckets are
// counted from the labels and the shares are read by the same index.
void DrawHistogram(Picture& p, const Histogram& hist)
{
    p.Write(hist.title, hist.x, hist.y - 36, Align::Left, INK, true);
    double most = 0;
    for (const auto& set : hist.shares)
        for (double s : set)
            most = std::max(most, s);
    // With a tallest bar of 23 % the raw step is 4.6, rounded up to 5 %, and the axis ends at 25
    // %. The floor of 0.01 keeps the axis from having no height when all shares are zero.
    const double step = NiceStep(std::max(most, 0.01) * 100 / 5) / 100; // about five grid lines
    // The 1e-9 keeps a tallest bar that lies on a grid line from gaining an empty step above it
    // through rounding.
    const double top = std::max(step, std::ceil(most / step - 1e-9) * step);
    for (double v = 0; v <= top + 1e-9; v += step)
    {
        const int gy = hist.y + hist.h - static_cast<int>(std::lround(v / top * hist.h));
        p.Box(hist.x, gy, hist.w, 1, GRID);
        p.Write(FixedText(v * 100, step < 0.01 ? 1 : 0) + " %", hist.x - 8, gy - 9, Align::Right, MUTED);
    }
    const std::size_t buckets = hist.labels.size();
    const double slot = static_cast<double>(hist.w) / static_cast<double>(buckets);
    const std::size_t sets = hist.shares.size();
    // Four pixels of each slot stay free as a gap. For 11 levels in 410 pixels a slot is 37.3
    // wide, and with two sets a bar gets 16.6 and is drawn 15 wide, which leaves a thin line
    // between neighbours.
    const double bar = (slot - 4) / static_cast<double>(sets);
    for (std::size_t b = 0; b < buckets; ++b)
    {
        const int left = hist.x + static_cast<int>(std::lround(b * slot)) + 2;
        for (std::size_t s = 0; s < sets; ++s)
        {
            const int height = static_cast<int>(std::lround(hist.shares[s][b] / top * hist.h));
            p.Box(left + static_cast<int>(std::lround(s * bar)), hist.y + hist.h - height,
                  std::max(1, static_cast<int>(std::floor(bar)) - 1), height, SET_COLORS[s % 2]);
        }
        if (!hist.labels[b].empty() && hist.labelsCentred)
            p.Write(hist.labels[b], left + static_cast<int>(slot / 2) - 2, hist.y + hist.h + 6, Align::Center,
                    MUTED);
        else if (!hist.labels[b].empty())
        {
            // A bucket's lower bound: a tick on the axis at its left edge, the number centred under it.
            p.Box(left - 2, hist.y + hist.h, 1, 6, INK);
            p.Write(hist.labels[b], left - 2, hist.y + hist.h + 8, Align::Center, MUTED);
        }
    }
    p.Box(hist.x, hist.y + hist.h, hist.w, 1, INK);
    p.Write(hist.axis, hist.x + hist.w / 2, hist.y + hist.h + 28, Align::Center, INK);
}
} // namespace

std::string DrawLabChart(const std::vector<LabSummary>& sets,
                         const std::vector<std::vector<LabRound>>& rounds, const std::filesystem::path& file)
{
    Picture p;
    if (!p.Ok())
        return std::string("cannot make a picture: ") + SDL_GetError();

    int played = 0;
    // Starts at 1 so the bucket width below stays above zero when no round scored.
    int highest = 1;
    for (const auto& set : rounds)
        for (const LabRound& r : set)
            if (r.ok)
            {
                ++played;
                highest = std::max(highest, r.score);
            }

    std::string title = "kelvaro lab:";
    for (std::size_t s = 0; s < sets.size(); ++s)
        title += (s ? "  vs  " : " ") + sets[s].name + " (" + std::to_string(sets[s].played) + " rounds)";
    p.Write(title, 40, 20, Align::Left, INK, true);
    int legendX = 40;
    for (std::size_t s = 0; s < sets.size(); ++s)
    {
        p.Box(legendX, 58, 14, 14, SET_COLORS[s % 2]);
        const std::string text = sets[s].name + ": median score " + FixedText(sets[s].score.median, 0) +
                                 ", level " + FixedText(sets[s].maxLevel.median, 0) + ", " +
                                 FixedText(sets[s].seconds.median, 0) + " s a round";
        p.Write(text, legendX + 20, 55, Align::Left, INK);
        legendX += 60 + p.Measure(text);
    }

    // Scores in about 20 buckets of a round width.
    const double width = NiceStep(highest / 20.0);
    // A best score of 3120 gives a raw width of 156, rounded to 200, and floor(15.6) + 1 = 16
    // buckets. The extra one takes a best score that is an exact multiple of the width.
    const auto buckets = static_cast<std::size_t>(std::floor(highest / width)) + 1;
    Histogram scores{90,
                     160,
                     760,
                     520,
                     {},
                     {},
                     false,
                     "Score distribution",
                     "score (share of rounds per bucket of " + FixedText(width, 0) + " points)"};
    Histogram levels{960,
                     160,
                     410,
                     520,
                     {},
                     {},
                     true,
                     "Highest level reached",
                     "highest fruit level of the round (share of rounds)"};
    for (std::size_t b = 0; b < buckets; ++b)
        scores.labels.push_back(b % 2 == 0 ? FixedText(b * width, 0) : "");
    for (int level = 0; level <= 10; ++level)
        levels.labels.push_back(std::to_string(level));
    for (const auto& set : rounds)
    {
        // Eleven levels, 0 to 10, to match the labels above.
        std::vector<double> byScore(buckets, 0.0), byLevel(11, 0.0);
        int n = 0;
        for (const LabRound& r : set)
        {
            if (!r.ok)
                continue;
            ++n;
            // A score below 0 counts as 0, and min keeps a rounded division from passing the last
            // bucket.
            byScore[std::min(buckets - 1, static_cast<std::size_t>(std::max(0, r.score) / width))] += 1;
            byLevel[static_cast<std::size_t>(std::clamp(r.maxLevel, 0, 10))] += 1;
        }
        // Divided by the set's own ok rounds, so sets of different size compare; a set with none
        // stays at zero.
        for (double& v : byScore)
            v = n ? v / n : 0;
        for (double& v : byLevel)
            v = n ? v / n : 0;
        scores.shares.push_back(std::move(byScore));
        levels.shares.push_back(std::move(byLevel));
    }
    DrawHistogram(p, scores);
    DrawHistogram(p, levels);
    // Each set's median score as a line across the distribution.
    for (std::size_t s = 0; s < sets.size(); ++s)
    {
        // Measured against the whole axis, not the best score: with 16 buckets of 200 a median of
        // 1600 lies at 0.5, so 380 pixels in.
        const double at = sets[s].score.median / (width * static_cast<double>(buckets));
        const int x = scores.x + static_cast<int>(std::lround(at * scores.w));
        // Each later set starts 20 pixels lower, which keeps the median labels from overwriting
        // each other.
        for (int y = scores.y + 20 * static_cast<int>(s + 1); y < scores.y + scores.h; y += 8)
            p.Box(x, y, 2, 4, MEDIAN_COLORS[s % 2]);
        p.Write("median " + FixedText(sets[s].score.median, 0), x + 5, scores.y + 20 * static_cast<int>(s),
                Align::Left, MEDIAN_COLORS[s % 2]);
    }
    if (played == 0)
        p.Write("no round was played", WIDTH / 2, HEIGHT / 2, Align::Center, INK, true);

    // Not checked here: if the folder cannot be made, saving the picture fails and reports it.
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (IMG_SavePNG(p.Surface(), file.c_str()) != 0)
        return "cannot write " + file.string() + ": " + IMG_GetError();
    return {};
}

} // namespace app
