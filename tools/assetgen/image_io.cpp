/** @file
 * PNG files through SDL surfaces.
 */
#include "tools/assetgen/image_io.h"

#include <SDL.h>
#include <SDL_image.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace assetgen
{
namespace
{

// Moves pixels between a Canvas and a PNG file by way of SDL surfaces that use one 32-bit format
// in both directions. The two functions report failure differently: SavePng throws, while LoadPng
// returns an empty optional. Surfaces are held by a unique_ptr with this deleter, so they are
// freed on early returns and exceptions too.
struct SurfaceDeleter
{
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

void SavePng(const Canvas& canvas, const std::filesystem::path& file)
{
    // The surface made below points into this buffer without copying it, so the buffer must
    // outlive the surface. Being declared first, it is destroyed last.
    std::vector<uint8_t> bytes = canvas.ToRGBA8();
    // ABGR8888 is R, G, B, A in memory order on every byte order, matching ToRGBA8.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), canvas.Width(), canvas.Height(), 32,
                                                          canvas.Width() * 4, SDL_PIXELFORMAT_ABGR8888));
    if (!surface)
        throw std::runtime_error(std::string("cannot make a surface: ") + SDL_GetError());
    // A bare file name such as "a.png" has no folder part, so there is nothing to create.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    if (IMG_SavePNG(surface.get(), file.string().c_str()) != 0)
        throw std::runtime_error("cannot write " + file.string() + ": " + SDL_GetError());
}

std::optional<Canvas> LoadPng(const std::filesystem::path& file)
{
    SurfacePtr loaded(IMG_Load(file.string().c_str()));
    if (!loaded)
        return std::nullopt;
    // A PNG may load as palette or 24-bit data; converting it gives the four bytes per pixel that
    // the loop below relies on.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!rgba)
        return std::nullopt;
    Canvas canvas(rgba->w, rgba->h);
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < rgba->h; ++y)
    {
        // Rows are found by pitch rather than width times 4, because SDL may pad the end of a row.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch);
        for (int x = 0; x < rgba->w; ++x)
        {
            const uint8_t* px = row + x * 4;
            const Color c{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
            canvas.SetPixel(x, y, c);
        }
    }
    SDL_UnlockSurface(rgba.get());
    return canvas;
}

} // namespace assetgen
