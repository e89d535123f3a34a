/** @file
 * `Texture`: pixels that sprites and UI images draw from.
 *
 * A texture keeps its pixels on the CPU (an SDL surface in 32-bit ARGB) and makes the
 * renderer's texture from them on first use, so textures can be loaded before a display
 * exists (tests of game code, loading screens) and survive a display being rebuilt. Textures
 * are shared (`std::shared_ptr<Texture>`); loading the same file twice through `Resources`
 * answers the same texture while someone still holds it.
 *
 * Atlases: the build packs pictures that are drawn together into one atlas picture and lists
 * them in "atlases.json" at the top of a resources folder:
 *   {"Atlases/scene": {"Field/wall": [x, y, width, height], ...}, ...}
 * (pixels of the atlas from its top-left). `Resources::Load<Texture>("Field/wall")` then
 * answers a view: a texture of the picture's own size whose pixels are the atlas's rectangle.
 * It draws exactly as the picture on its own would (coordinates clamp to the rectangle), and
 * a GPU batch draws every view of one atlas from the one native texture. The atlas picture is
 * read on first use of a view's pixels, so pictures never drawn are never decoded.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/resources/resources.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine
{

enum class FilterMode
{
    Point,    ///< nearest texel: crisp pixel art, and the fastest in software
    Bilinear, ///< smooth when scaled (GPU renderers; software falls back to nearest)
};

class Texture
{
public:
    /// Takes a copy of `surface`'s pixels (any format; converted to 32-bit ARGB). Throws
    /// std::runtime_error when SDL cannot convert it.
    static std::shared_ptr<Texture> FromSurface(const SDL_Surface& surface, std::string name = {});
    /// A texture of `width` × `height` pixels from RGBA bytes (4 per pixel, rows from the TOP).
    static std::shared_ptr<Texture> FromRgba(int width, int height, const std::uint8_t* rgba,
                                             std::string name = {});
    /// One colour, `width` × `height` pixels (a plain white texture tints to any colour).
    static std::shared_ptr<Texture> Solid(int width, int height, Color color, std::string name = {});
    /// A shared 4 × 4 white texture.
    static const std::shared_ptr<Texture>& White();
    /// The rectangle (`x`, `y` from the top-left, `width` × `height` pixels) of the atlas
    /// picture at resource path `atlasPath`, read on first use.
    static std::shared_ptr<Texture> AtlasView(std::string atlasPath, int x, int y, int width, int height,
                                              std::string name = {});

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Width() const { return _width; }
    int Height() const { return _height; }
    FilterMode Filter() const { return _filter; }
    void SetFilter(FilterMode filter);

    /// The CPU pixels (ARGB8888; rows from the top, as SDL keeps them); nullptr when an
    /// atlas view's atlas cannot be read (logged once).
    SDL_Surface* Surface() const;
    /// The texture whose pixels these are: the atlas of a view, else this one. Drawing that
    /// shares a root is one batch.
    const Texture* Root() const;
    /// `uv` (0..1, bottom-left origin) as coordinates of `Root()` (0..1, SDL's top-left origin).
    Vec2 RootUv(Vec2 uv) const;
    /// Colour of pixel (x, y) with (0, 0) at the BOTTOM-left.
    Color GetPixel(int x, int y) const;

    /// Shrinks the pixels to one transparent pixel and drops the renderer's copy, so a texture
    /// that someone still holds after it was given up keeps nothing large alive.
    void ReleasePixels();

    /// The renderer's texture for `renderer`, made on first use (nullptr when SDL fails; logged
    /// once). Internal to the drawing code.
    SDL_Texture* NativeFor(SDL_Renderer* renderer, std::uint64_t rendererSerial) const;

private:
    friend struct ResourceTraits<Texture>;

    Texture() = default;
    /// Takes `argb` (ARGB8888) as the texture's own surface, without a copy.
    static std::shared_ptr<Texture> Adopt(SDL_Surface* argb, std::string name);
    void ReleaseNative() const;
    /// An atlas view: reads the atlas and makes the surface over its rectangle.
    bool OpenAtlas() const;

    std::string _name;
    int _width = 0;
    int _height = 0;
    FilterMode _filter = FilterMode::Bilinear;
    SDL_Surface* _surface = nullptr;
    mutable SDL_Texture* _native = nullptr;
    mutable std::uint64_t _nativeSerial = 0; ///< the display the native texture belongs to
    mutable bool _failureLogged = false;
    // An atlas view: the atlas's resource path and this picture's rectangle in it.
    std::string _atlasPath;
    int _atlasX = 0;
    int _atlasY = 0;
    mutable std::shared_ptr<Texture> _atlas;
};

/// PNG files (SDL2_image) through `Resources::Load<Texture>("Fruits/apple")`, cached while shared.
template <>
struct ResourceTraits<Texture>
{
    static std::vector<std::string> Extensions();
    static std::shared_ptr<Texture> Load(const std::filesystem::path& file);
    /// The view of `path` when an atlas of the resources holds it, else nullptr.
    static std::shared_ptr<Texture> LoadPacked(std::string_view path);
};

} // namespace engine
