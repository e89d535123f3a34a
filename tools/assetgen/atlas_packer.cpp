/*
 * Sorts pictures into named groups and packs each group into one texture, with an index that tells
 * where each picture lies. AtlasGroups chooses the atlas from the picture's path alone;
 * WriteAtlases then loads the pictures, so they must already be on disk under `root`. For each
 * group it tries several widths without placing anything, places the pictures at the best one,
 * copies them with their borders and saves the PNG. The index is written last, after all atlases.
 * Failures are thrown as std::runtime_error, and atlases finished before that stay on disk.
 */
#include "tools/assetgen/atlas_packer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <png.h>
#include <stdexcept>

namespace assetgen
{
namespace
{
/// Pixels of border around each picture.
constexpr int BORDER = 2;
/// Largest side of an atlas; 2048 is a texture size every phone GPU takes.
constexpr int ATLAS_SIZE = 2048;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The position is that of the picture itself, not of its border: a cell starting at (0, 0) puts
// the picture at (2, 2). The surface is owned here, so a Placed can be moved but not copied.
struct Placed
{
    std::string path;
    SurfacePtr picture{nullptr, SDL_FreeSurface};
    int x = 0, y = 0;
};

/// Writes `atlas` (ARGB8888) as an 8-bit RGBA PNG without row filters and at zlib level 1:
/// the game reads it at start-up, where undoing the filters cost more than the inflating.
void SaveFastPng(const SDL_Surface& atlas, const std::filesystem::path& file)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(atlas.w) * static_cast<std::size_t>(atlas.h) * 4);
    for (int y = 0; y < atlas.h; ++y)
        for (int x = 0; x < atlas.w; ++x)
        {
            // The pitch counts bytes and can exceed four times the width, so the row is found in
            // bytes before the cast to pixels.
            const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(atlas.pixels) + y * atlas.pitch)[x];
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.w) +
                                       static_cast<std::size_t>(x)) *
                                      4];
            // Shifting the whole value gives the same result on any byte order: 0x80FF4020 is
            // stored as FF, 40, 20, 80.
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = static_cast<std::uint8_t>(p >> 24);
        }
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero. `png`
    // and `info` are not changed after it, so they can still be destroyed here. The order of the
    // tests matters: with a null `png` the jump buffer must not be touched.
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("cannot encode " + file.string());
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(atlas.w), static_cast<png_uint_32>(atlas.h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < atlas.h; ++y)
        png_write_row(png, &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.w) * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here for the
    // first time.
    if (std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + file.string());
}

// The coordinates are not checked, and the surface must have 32 bits per pixel.
std::uint32_t& At(SDL_Surface& s, int x, int y)
{
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) + y * s.pitch)[x];
}

/// Copies `p` into `atlas` at its place, and its edge pixels outwards into the border.
void Copy(SDL_Surface& atlas, const Placed& p)
{
    SDL_Surface& src = *p.picture;
    // The loop runs past the picture on all sides, and the clamp repeats its nearest edge pixel.
    // In a picture 10 wide, x = -2 reads column 0 and x = 11 reads column 9. Filtering at the edge
    // then blends with the picture's own colour and not with a neighbour's.
    for (int y = -BORDER; y < src.h + BORDER; ++y)
        for (int x = -BORDER; x < src.w + BORDER; ++x)
            At(atlas, p.x + x, p.y + y) = At(src, std::clamp(x, 0, src.w - 1), std::clamp(y, 0, src.h - 1));
}
} // namespace

std::vector<AtlasGroup> AtlasGroups(const std::vector<std::string>& picturePaths)
{
    // The map orders the groups by name, whatever the order of the input. Within a group the paths
    // keep their input order.
    std::map<std::string, AtlasGroup> groups;
    for (std::string path : picturePaths)
    {
        // The list may hold other files too, such as sounds; only names ending in ".png" go on,
        // and without that ending.
        if (path.size() < 4 || path.substr(path.size() - 4) != ".png")
            continue;
        path.resize(path.size() - 4);
        std::string atlas;
        // The first matching prefix wins, so the pictures meant for "hud" must be tested before
        // the general "UIRes/" branch, which would take them as well. For "Fruits/skin0/fruit_3"
        // the slash after position 7 is at 12, and the five characters between give "skin0". A
        // path that matches nothing stays out of the atlases.
        if (path.rfind("Fruits/skin", 0) == 0)
            atlas = "Atlases/fruits_" + path.substr(7, path.find('/', 7) - 7); // "Atlases/fruits_skin0"
        else if (path.rfind("Field/", 0) == 0 || path.rfind("Effects/", 0) == 0)
            atlas = "Atlases/field";
        else if (path.rfind("UIRes/Buttons/btn_round_", 0) == 0 || path.rfind("UIRes/Icons/", 0) == 0 ||
                 path == "UIRes/Panels/panel" || path == "UIRes/default")
            atlas = "Atlases/hud"; // what the game screen shows from its first frame
        else if (path.rfind("UIRes/", 0) == 0)
            atlas = "Atlases/ui"; // the panels' pieces, read when a panel first opens
        else
            continue;
        groups[atlas].name = atlas;
        groups[atlas].paths.push_back(path);
    }
    std::vector<AtlasGroup> list;
    for (auto& [name, group] : groups)
        list.push_back(std::move(group));
    return list;
}

std::vector<std::string> WriteAtlases(const std::filesystem::path& root,
                                      const std::vector<AtlasGroup>& groups)
{
    // IMG_Init returns the formats that are ready, so the PNG bit has to be tested by itself.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        throw std::runtime_error(std::string("SDL_image cannot read PNG: ") + IMG_GetError());
    std::vector<std::string> written;
    std::string index = "{\n";
    for (const AtlasGroup& group : groups)
    {
        std::vector<Placed> placed;
        for (const std::string& path : group.paths)
        {
            const std::string file = (root / (path + ".png")).string();
            SDL_Surface* loaded = IMG_Load(file.c_str());
            if (!loaded)
                throw std::runtime_error("cannot read " + file + ": " + IMG_GetError());
            Placed p;
            p.path = path;
            // One common pixel format lets the copying treat each pixel as a single 32-bit value,
            // whatever the file held.
            p.picture.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
            SDL_FreeSurface(loaded);
            if (!p.picture)
                throw std::runtime_error("cannot convert " + file + ": " + SDL_GetError());
            placed.push_back(std::move(p));
        }
        // Shelves, tallest pictures first (a stable order: the same atlas every build).
        std::vector<Placed*> order;
        // These pointers lead into `placed`, which must not grow from here on. Sorting them leaves
        // `placed` itself in input order, which is the order of the index.
        for (Placed& p : placed)
            order.push_back(&p);
        std::stable_sort(order.begin(), order.end(),
                         [](const Placed* a, const Placed* b) { return a->picture->h > b->picture->h; });
        // Shelves at the atlas width that wastes least (the pixels read at start-up).
        auto pack = [&](int limit, bool place)
        {
            // `x` and `y` are the next free corner, and `shelf` is the height of the current row.
            // With a limit of 256, pictures of 100 × 50, 100 × 40 and 100 × 30 take cells 104
            // wide. Two fit, reaching 208; the third would reach 312 and starts a new row at y =
            // 54. The result is 208 × 88.
            int x = 0, y = 0, shelf = 0, width = 0;
            for (Placed* p : order)
            {
                const int w = p->picture->w + 2 * BORDER, h = p->picture->h + 2 * BORDER;
                // A width of 0 tells the caller that a picture is too wide for this limit.
                if (w > limit)
                    return std::pair{0, 0};
                if (x + w > limit)
                    x = 0, y += shelf, shelf = 0;
                if (place)
                    p->x = x + BORDER, p->y = y + BORDER;
                x += w;
                shelf = std::max(shelf, h);
                width = std::max(width, x);
            }
            return std::pair{width, y + shelf};
        };
        int best = 0;
        long bestArea = 0;
        // Tries 256, 384 and so on up to 2048. The area counts the width really used, which may be
        // below the limit, and on a tie the narrower limit stays.
        for (int limit = 256; limit <= ATLAS_SIZE; limit += 128)
            if (const auto [w, h] = pack(limit, false);
                w > 0 && h <= ATLAS_SIZE && (best == 0 || long{w} * h < bestArea))
                best = limit, bestArea = long{w} * h;
        // Reached when a picture with its border exceeds 2048 on a side, or when all of them
        // together are too high at every width. An empty group ends here too, since its width is
        // 0; AtlasGroups does not make one.
        if (best == 0)
            throw std::runtime_error(group.name + ": the pictures do not fit into an atlas");
        // The same limit and order give the same layout as the trial run, this time with the
        // positions stored.
        const auto [width, height] = pack(best, true);
        SurfacePtr atlas(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
                         SDL_FreeSurface);
        if (!atlas)
            throw std::runtime_error("cannot make the atlas " + group.name + ": " + SDL_GetError());
        // Zero is fully transparent, so the gaps beside and below the shelves stay empty.
        std::memset(atlas->pixels, 0,
                    static_cast<std::size_t>(atlas->pitch) * static_cast<std::size_t>(height));
        for (const Placed& p : placed)
            Copy(*atlas, p);
        const std::filesystem::path file = root / (group.name + ".png");
        std::filesystem::create_directories(file.parent_path());
        SaveFastPng(*atlas, file);
        written.push_back(group.name + ".png");

        // The index starts with two characters, the brace and the line break. Anything longer
        // already holds an entry and needs a comma first.
        index += (index.size() > 2 ? ",\n" : "") + std::string("  \"") + group.name + "\": {";
        for (std::size_t i = 0; i < placed.size(); ++i)
        {
            const Placed& p = placed[i];
            // Each entry is x, y, width and height in pixels, without the border.
            index += (i ? ", " : "") + std::string("\"") + p.path + "\": [" + std::to_string(p.x) + ", " +
                     std::to_string(p.y) + ", " + std::to_string(p.picture->w) + ", " +
                     std::to_string(p.picture->h) + "]";
        }
        index += "}";
    }
    index += "\n}\n";
    std::ofstream out(root / "atlases.json", std::ios::trunc);
    out << index;
    if (!out)
        throw std::runtime_error("cannot write " + (root / "atlases.json").string());
    // The returned paths are relative to `root`: the atlases in group order, then the index.
    written.push_back("atlases.json");
    return written;
}

} // namespace assetgen
