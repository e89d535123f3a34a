#include "tools/assetgen/atlas_packer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace assetgen
{
namespace
{
/// Pixels of border around each picture.
constexpr int BORDER = 2;
/// Width of an atlas; 2048 is a texture size every phone GPU takes.
constexpr int ATLAS_WIDTH = 2048;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

struct Placed
{
    std::string path;
    SurfacePtr picture{nullptr, SDL_FreeSurface};
    int x = 0, y = 0;
};

std::uint32_t& At(SDL_Surface& s, int x, int y)
{
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) + y * s.pitch)[x];
}

/// Copies `p` into `atlas` at its place, and its edge pixels outwards into the border.
void Copy(SDL_Surface& atlas, const Placed& p)
{
    SDL_Surface& src = *p.picture;
    for (int y = -BORDER; y < src.h + BORDER; ++y)
        for (int x = -BORDER; x < src.w + BORDER; ++x)
            At(atlas, p.x + x, p.y + y) = At(src, std::clamp(x, 0, src.w - 1), std::clamp(y, 0, src.h - 1));
}
} // namespace

std::vector<AtlasGroup> AtlasGroups(const std::vector<std::string>& picturePaths)
{
    std::map<std::string, AtlasGroup> groups;
    for (std::string path : picturePaths)
    {
        if (path.size() < 4 || path.substr(path.size() - 4) != ".png")
            continue;
        path.resize(path.size() - 4);
        std::string atlas;
        if (path.rfind("Fruits/skin", 0) == 0)
            atlas = "Atlases/fruits_" + path.substr(7, path.find('/', 7) - 7); // "Atlases/fruits_skin0"
        else if (path.rfind("Field/", 0) == 0 || path.rfind("UIRes/", 0) == 0 || path.rfind("Effects/", 0) == 0)
            atlas = "Atlases/scene";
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

std::vector<std::string> WriteAtlases(const std::filesystem::path& root, const std::vector<AtlasGroup>& groups)
{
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
            p.picture.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
            SDL_FreeSurface(loaded);
            if (!p.picture)
                throw std::runtime_error("cannot convert " + file + ": " + SDL_GetError());
            placed.push_back(std::move(p));
        }
        // Shelves, tallest pictures first (a stable order: the same atlas every build).
        std::vector<Placed*> order;
        for (Placed& p : placed)
            order.push_back(&p);
        std::stable_sort(order.begin(), order.end(),
                         [](const Placed* a, const Placed* b) { return a->picture->h > b->picture->h; });
        int x = 0, y = 0, shelf = 0, width = 0;
        for (Placed* p : order)
        {
            const int w = p->picture->w + 2 * BORDER, h = p->picture->h + 2 * BORDER;
            if (w > ATLAS_WIDTH)
                throw std::runtime_error(p->path + " is wider than an atlas");
            if (x + w > ATLAS_WIDTH)
                x = 0, y += shelf, shelf = 0;
            p->x = x + BORDER;
            p->y = y + BORDER;
            x += w;
            shelf = std::max(shelf, h);
            width = std::max(width, x);
        }
        const int height = y + shelf;
        SurfacePtr atlas(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888),
                         SDL_FreeSurface);
        if (!atlas)
            throw std::runtime_error("cannot make the atlas " + group.name + ": " + SDL_GetError());
        std::memset(atlas->pixels, 0, static_cast<std::size_t>(atlas->pitch) * static_cast<std::size_t>(height));
        for (const Placed& p : placed)
            Copy(*atlas, p);
        const std::filesystem::path file = root / (group.name + ".png");
        std::filesystem::create_directories(file.parent_path());
        if (IMG_SavePNG(atlas.get(), file.string().c_str()) != 0)
            throw std::runtime_error("cannot write " + file.string() + ": " + IMG_GetError());
        written.push_back(group.name + ".png");

        index += (index.size() > 2 ? ",\n" : "") + std::string("  \"") + group.name + "\": {";
        for (std::size_t i = 0; i < placed.size(); ++i)
        {
            const Placed& p = placed[i];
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
    written.push_back("atlases.json");
    return written;
}

} // namespace assetgen
