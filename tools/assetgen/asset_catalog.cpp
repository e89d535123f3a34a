/** @file
 * The catalogue of generated assets and the writer that produces them all.
 */
#include "tools/assetgen/asset_catalog.h"

#include "tools/assetgen/atlas_packer.h"
#include "tools/assetgen/fruit_painter.h"
#include "tools/assetgen/image_io.h"
#include "tools/assetgen/synth.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

namespace assetgen
{
namespace
{

// Clamps each channel, then rounds it to 0..255, so (1, 0.5, 0) becomes "#FF8000": 127.5 rounds up
// to 128, which is 80 in hex. Alpha is dropped.
std::string HexText(Color c)
{
    auto byte = [](float v) { return int(std::lround(Clamp01(v) * 255.0f)); };
    // Exactly '#', six digits and the terminating zero; the clamp is what keeps each channel to
    // two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Also catches a failed open, since writing to an unopened stream leaves it in a failed state.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

/// The merge-effect and trail colours of each skin, level by level.
std::string FruitColorSheet()
{
    std::string json = "[\n";
    for (int skin = 0; skin < FRUIT_SKIN_COUNT; ++skin)
    {
        for (int level = 0; level < FRUIT_LEVEL_COUNT; ++level)
        {
            json += "  {\"skin\": " + std::to_string(skin) + ", \"level\": " + std::to_string(level) +
                    ", \"name\": \"" + FruitName(skin, level) + "\", \"color\": \"" +
                    HexText(FruitColor(skin, level)) + "\"}";
            // JSON allows no comma after the last element, so only the last level of the last skin
            // goes without one.
            json += (skin == FRUIT_SKIN_COUNT - 1 && level == FRUIT_LEVEL_COUNT - 1) ? "\n" : ",\n";
        }
    }
    return json + "]\n";
}

/// Nine-slice borders of the stretchable UI pictures, by resource path (no extension).
std::string SliceSheet(const std::vector<PictureAsset>& pictures)
{
    std::string json = "{\n";
    // Tracks entries written rather than the loop position, because unsliced pictures are skipped
    // and the first entry may come from any index.
    bool first = true;
    for (const PictureAsset& p : pictures)
    {
        if (!p.slice.IsSliced())
            continue;
        // Cuts the four characters of ".png"; a path shorter than that would make the subtraction
        // wrap around.
        const std::string name = p.path.substr(0, p.path.size() - 4);
        json += std::string(first ? "" : ",\n") + "  \"" + name +
                "\": {\"left\": " + std::to_string(p.slice.left) +
                ", \"top\": " + std::to_string(p.slice.top) +
                ", \"right\": " + std::to_string(p.slice.right) +
                ", \"bottom\": " + std::to_string(p.slice.bottom) + "}";
        first = false;
    }
    return json + "\n}\n";
}

/// All pictures of one group in a grid, on a soft checkerboard so edges and alpha show.
Canvas ContactSheet(const std::vector<const PictureAsset*>& assets,
                    const std::vector<const Canvas*>& pictures, int columns, int cell)
{
    // Rounds up so that a part-filled last row gets its space: 11 pictures in 8 columns give (11 +
    // 7) / 8 = 2 rows. `columns` must be above zero.
    const int rows = int((pictures.size() + size_t(columns) - 1) / size_t(columns));
    const int pad = 8;
    Canvas sheet(columns * (cell + pad) + pad, rows * (cell + pad) + pad);
    sheet.Clear(Hex(0x3A4052));
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const int x = pad + int(i % size_t(columns)) * (cell + pad);
        const int y = pad + int(i / size_t(columns)) * (cell + pad);
        // Squares of 16 pixels cover the cell exactly only when `cell` is a multiple of 16, as 128
        // and 160 are; otherwise they run into the padding.
        for (int cy = 0; cy < cell; cy += 16)
            for (int cx = 0; cx < cell; cx += 16)
                sheet.Fill(RoundedBox({x + cx + 8.0f, y + cy + 8.0f}, 8, 8, 0),
                           ((cx + cy) / 16) % 2 ? Hex(0x8A90A0) : Hex(0x9EA4B4));
        const Canvas& pic = *pictures[i];
        // Capped at 1, so small pictures keep their size. In a 160 cell a 320 x 100 picture gets
        // 0.5, becomes 160 x 50 and sits 55 pixels down; the lower limit of 1 below keeps very
        // thin pictures from vanishing.
        const float fit = std::min(1.0f, std::min(float(cell) / pic.Width(), float(cell) / pic.Height()));
        const int w = std::max(1, int(pic.Width() * fit)), h = std::max(1, int(pic.Height() * fit));
        sheet.DrawImage(pic, x + (cell - w) / 2, y + (cell - h) / 2, w, h);
        (void)assets;
    }
    return sheet;
}

} // namespace

std::vector<PictureAsset> FruitPictures()
{
    std::vector<PictureAsset> list;
    for (int skin = 0; skin < FRUIT_SKIN_COUNT; ++skin)
    {
        for (int level = 0; level < FRUIT_LEVEL_COUNT; ++level)
        {
            PictureAsset asset;
            asset.path = "Fruits/skin" + std::to_string(skin) + "/fruit_" + std::to_string(level) + ".png";
            asset.width = asset.height = FRUIT_PIXEL_SIZE;
            asset.scale = FRUIT_PIXEL_SIZE / FRUIT_DESIGN_SIZE;
            // Captured by value, because the function runs long after these loop variables are
            // gone.
            asset.paint = [skin, level](Canvas& c) { PaintFruit(c, skin, level); };
            asset.group = "fruit";
            list.push_back(std::move(asset));
        }
    }
    return list;
}

// GenerateAll calls this from several threads at once, so paint functions must not share changing
// state. An empty `paint` throws std::bad_function_call.
Canvas RenderPicture(const PictureAsset& asset)
{
    Canvas canvas(asset.width, asset.height, asset.scale);
    asset.paint(canvas);
    return canvas;
}

// Works in two phases: threads render and save the pictures and sounds, then the calling thread
// alone writes the sheets, atlases and previews. The atlases are built from the saved PNG files,
// so they have to wait for the join.
std::vector<std::string> GenerateAll(const std::filesystem::path& root, unsigned threads)
{
    std::vector<PictureAsset> pictures = FruitPictures();
    for (PictureAsset& p : UiPictures())
        pictures.push_back(std::move(p));
    const std::vector<SoundAsset> sounds = SoundClips();

    // Pictures and sounds are independent of each other: render them on all cores.
    std::vector<std::optional<Canvas>> rendered(pictures.size());
    const size_t jobs = pictures.size() + sounds.size();
    std::atomic<size_t> next{0};
    std::vector<std::string> errors(jobs);
    auto work = [&]
    {
        // The atomic increment hands each index to one thread, so each slot of `rendered` and
        // `errors` has a single writer and needs no lock. Indices past the pictures are sounds:
        // with 100 pictures, job 105 is sound 5.
        for (size_t i = next++; i < jobs; i = next++)
        {
            // An exception leaving a thread function would end the process, so it is kept as text
            // for the calling thread, and the other jobs carry on.
            try
            {
                if (i < pictures.size())
                {
                    rendered[i] = RenderPicture(pictures[i]);
                    SavePng(*rendered[i], root / pictures[i].path);
                }
                else
                {
                    const SoundAsset& s = sounds[i - pictures.size()];
                    WriteWav(root / s.path, s.render(), SOUND_SAMPLE_RATE);
                }
            }
            catch (const std::exception& e)
            {
                errors[i] = e.what();
            }
        }
    };
    // hardware_concurrency may answer 0 when it cannot tell, hence the minimum of one.
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 4 threads means 3 started here.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    // Read only after the joins, which make the workers' writes visible here. The first error in
    // job order is thrown, whichever thread failed first.
    for (const std::string& e : errors)
        if (!e.empty())
            throw std::runtime_error(e);

    std::vector<std::string> written;
    for (const PictureAsset& p : pictures)
        written.push_back(p.path);
    for (const SoundAsset& s : sounds)
        written.push_back(s.path);

    WriteText(root / "Fruits/fruit_colors.json", FruitColorSheet());
    written.push_back("Fruits/fruit_colors.json");
    WriteText(root / "UIRes/slices.json", SliceSheet(pictures));
    written.push_back("UIRes/slices.json");
    // The groups are worked out from `written` before the loop body runs, so appending to it
    // inside is fine. Sounds and JSON files in the list are skipped by their extension.
    for (const std::string& path : WriteAtlases(root, AtlasGroups(written)))
        written.push_back(path);

    std::map<std::string, std::pair<std::vector<const PictureAsset*>, std::vector<const Canvas*>>> groups;
    // The stored pointers stay valid because neither vector changes size from here on, and each
    // optional holds a canvas because a failed job has already thrown.
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        groups[pictures[i].group].first.push_back(&pictures[i]);
        groups[pictures[i].group].second.push_back(&*rendered[i]);
    }
    for (const auto& [group, members] : groups)
    {
        // One column per level puts each skin on its own row, as FruitPictures lists all levels of
        // a skin together.
        const bool fruit = group == "fruit";
        const Canvas sheet =
            ContactSheet(members.first, members.second, fruit ? FRUIT_LEVEL_COUNT : 8, fruit ? 128 : 160);
        const std::string path = "preview/" + group + (fruit ? "s" : "") + ".png";
        SavePng(sheet, root / path);
        written.push_back(path);
    }
    return written;
}

} // namespace assetgen
