/** @file
 * `Texture`: pixels that sprites and UI images draw from.
 *
 * A texture keeps its pixels on the CPU (an SDL surface in 32-bit ARGB) and makes the
 * renderer's texture from them on first use, so textures can be loaded before a display
 * exists (tests of game code, loading screens) and survive a display being rebuilt. Textures
 * are shared (`std::shared_ptr<Texture>`); loading the same file twice through `Resources`
 * answers the same texture while someone still holds it.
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

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Width() const { return _width; }
    int Height() const { return _height; }
    FilterMode Filter() const { return _filter; }
    void SetFilter(FilterMode filter);

    /// The CPU pixels (ARGB8888; rows from the top, as SDL keeps them).
    SDL_Surface* Surface() const { return _surface; }
    /// Colour of pixel (x, y) with (0, 0) at the BOTTOM-left.
    Color GetPixel(int x, int y) const;

    /// Shrinks the pixels to one transparent pixel and drops the renderer's copy, so a texture
    /// that someone still holds after it was given up keeps nothing large alive.
    void ReleasePixels();

    /// The renderer's texture for `renderer`, made on first use (nullptr when SDL fails; logged
    /// once). Internal to the drawing code.
    SDL_Texture* NativeFor(SDL_Renderer* renderer, std::uint64_t rendererSerial) const;

private:
    Texture() = default;
    void ReleaseNative() const;

    std::string _name;
    int _width = 0;
    int _height = 0;
    FilterMode _filter = FilterMode::Bilinear;
    SDL_Surface* _surface = nullptr;
    mutable SDL_Texture* _native = nullptr;
    mutable std::uint64_t _nativeSerial = 0; ///< the display the native texture belongs to
    mutable bool _failureLogged = false;
};

/// PNG files (SDL2_image) through `Resources::Load<Texture>("Fruits/apple")`, cached while shared.
template <>
struct ResourceTraits<Texture>
{
    static std::vector<std::string> Extensions();
    static std::shared_ptr<Texture> Load(const std::filesystem::path& file);
};

} // namespace engine
