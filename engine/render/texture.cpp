#include "engine/render/texture.h"

#include "engine/core/debug_log.h"
#include "engine/render/render_context.h"
#include "engine/render/render_registry.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace engine
{
namespace
{
std::unordered_map<std::string, std::weak_ptr<Texture>>& Cache()
{
    static std::unordered_map<std::string, std::weak_ptr<Texture>> cache;
    return cache;
}

void EnsureImageInit()
{
    static const bool initialised = []
    {
        if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
            DebugLog::LogWarning(std::string("SDL_image: PNG support not initialised: ") + IMG_GetError());
        return true;
    }();
    (void)initialised;
}
} // namespace

std::shared_ptr<Texture> Texture::FromSurface(const SDL_Surface& surface, std::string name)
{
    SDL_Surface* converted =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(&surface), SDL_PIXELFORMAT_ARGB8888, 0);
    if (!converted)
        throw std::runtime_error(std::string("cannot convert a surface to a texture: ") + SDL_GetError());
    std::shared_ptr<Texture> texture(new Texture());
    texture->_name = std::move(name);
    texture->_surface = converted;
    texture->_width = converted->w;
    texture->_height = converted->h;
    return texture;
}

std::shared_ptr<Texture> Texture::FromRgba(int width, int height, const std::uint8_t* rgba, std::string name)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        throw std::runtime_error(std::string("cannot make a texture from pixels: ") + SDL_GetError());
    auto texture = FromSurface(*surface, std::move(name));
    SDL_FreeSurface(surface);
    return texture;
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, Color color, std::string name)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = Color::ToByte(color.r);
        pixels[i + 1] = Color::ToByte(color.g);
        pixels[i + 2] = Color::ToByte(color.b);
        pixels[i + 3] = Color::ToByte(color.a);
    }
    return FromRgba(width, height, pixels.data(), std::move(name));
}

const std::shared_ptr<Texture>& Texture::White()
{
    static const std::shared_ptr<Texture> white = Solid(4, 4, Color::White(), "white");
    return white;
}

Texture::~Texture()
{
    ReleaseNative();
    if (_surface)
        SDL_FreeSurface(_surface);
}

void Texture::ReleaseNative() const
{
    if (_native)
        RenderContext::TextureGone(this);
    // A native texture of a renderer that is gone was freed with it.
    if (_native && _nativeSerial == LiveRendererSerial())
        SDL_DestroyTexture(_native);
    _native = nullptr;
    _nativeSerial = 0;
}

void Texture::SetFilter(FilterMode filter)
{
    _filter = filter;
    if (_native)
        SDL_SetTextureScaleMode(_native,
                                filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

Color Texture::GetPixel(int x, int y) const
{
    if (!_surface || x < 0 || y < 0 || x >= _width || y >= _height)
        return Color::Clear();
    const int row = _height - 1 - y;
    std::uint32_t pixel;
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(_surface->pixels) + row * _surface->pitch + x * 4,
                4);
    std::uint8_t r, g, b, a;
    SDL_GetRGBA(pixel, _surface->format, &r, &g, &b, &a);
    return Color::FromBytes(r, g, b, a);
}

SDL_Texture* Texture::NativeFor(SDL_Renderer* renderer, std::uint64_t rendererSerial) const
{
    if (_native && _nativeSerial == rendererSerial)
        return _native;
    ReleaseNative();
    if (!_surface || !renderer)
        return nullptr;
    _native = SDL_CreateTextureFromSurface(renderer, _surface);
    if (!_native)
    {
        if (!_failureLogged)
            DebugLog::LogError("cannot upload texture \"" + _name + "\": " + SDL_GetError());
        _failureLogged = true;
        return nullptr;
    }
    _nativeSerial = rendererSerial;
    SDL_SetTextureBlendMode(_native, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(_native,
                            _filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return _native;
}

std::vector<std::string> ResourceTraits<Texture>::Extensions()
{
    return {".png"};
}

std::shared_ptr<Texture> ResourceTraits<Texture>::Load(const std::filesystem::path& file)
{
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(file, ec);
    const std::string key = (ec ? file : canonical).string();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end())
    {
        if (auto texture = it->second.lock())
            return texture;
    }
    EnsureImageInit();
    SDL_Surface* surface = IMG_Load(file.string().c_str());
    if (!surface)
    {
        DebugLog::LogError("cannot load image " + file.string() + ": " + IMG_GetError());
        return nullptr;
    }
    std::shared_ptr<Texture> texture;
    try
    {
        texture = Texture::FromSurface(*surface, file.stem().string());
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string(e.what()) + " (" + file.string() + ")");
    }
    SDL_FreeSurface(surface);
    if (texture)
        cache[key] = texture;
    return texture;
}

} // namespace engine
