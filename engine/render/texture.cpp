/*
 * Loads PNG pictures into ARGB8888 surfaces kept on the CPU and uploads them to a renderer when
 * NativeFor is first asked. ResourceTraits::Load goes through a shared cache to a direct libpng
 * decoder, then to SDL_image if that one declines; LoadPacked instead answers a view that records
 * a rectangle of an atlas. A view opens its atlas lazily in OpenAtlas, then borrows its pixels and
 * native texture while holding a shared reference to it. A native texture is tagged with its
 * renderer's serial, which decides whether it is reused, destroyed or merely forgotten.
 */
#include "engine/render/texture.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/render/render_context.h"
#include "engine/render/render_registry.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <png.h>
#include <stdexcept>
#include <unordered_map>

namespace engine
{
namespace
{
// Weak pointers let a texture die with its last holder; an expired entry stays until the next load
// under that key replaces it. File textures and atlas views share the map under different kinds of
// key.
std::unordered_map<std::string, std::weak_ptr<Texture>>& Cache()
{
    static std::unordered_map<std::string, std::weak_ptr<Texture>> cache;
    return cache;
}

// libpng does not allow an error handler to return, so this jumps back to the setjmp in
// ReadPlainPng.
extern "C" void PngFailed(png_structp png, png_const_charp)
{
    // Silent: SDL_image reads the file again and reports the error as it always has.
    png_longjmp(png, 1);
}

// Lives in DecodePlainPng's frame, so whatever was opened or allocated before a longjmp can still
// be reached and released there.
struct PngRead
{
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SDL_Surface* surface = nullptr;
};

/// libpng's part of `DecodePlainPng` (alone in its frame, for setjmp): false for another kind
/// of PNG or an error.
bool ReadPlainPng(PngRead& read)
{
    // The direct call of setjmp gives 0 and reading goes on; a libpng error in any later call
    // lands here again with 1. Nothing is freed at this point, as the caller owns everything in
    // `read`.
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    png_init_io(read.png, read.file);
#ifdef PNG_IGNORE_ADLER32
    // zlib's checksum of the inflated pixels is a fifth of the decoding time; the CRC of
    // every chunk, which libpng still checks, already catches a damaged file.
    png_set_option(read.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(read.png, read.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(read.png, read.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // The kinds that SDL_image hands over as plain 8-bit RGB or RGBA bytes, untouched; it
    // transforms the others (palettes, grey, 16 bits, a transparent colour, interlacing).
    if (depth != 8 || interlace != PNG_INTERLACE_NONE ||
        (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0)
        return false;
    // Rows as B, G, R, A bytes: ARGB8888 in memory; RGB gains an opaque alpha, as it does when
    // SDL converts it.
    png_set_bgr(read.png);
    // The filler goes after the colour bytes, so an RGB pixel (10, 20, 30) is stored as 30, 20,
    // 10, 255.
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the transformations above and precede the rows: it makes libpng apply them, so
    // that each row comes out at 4 bytes per pixel, as the surface expects.
    png_read_update_info(read.png, read.info);
    read.surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
    if (!read.surface)
        return false;
    // Rows are written in place, stepping by the surface's pitch, which may be larger than width ×
    // 4.
    auto* row = static_cast<png_bytep>(read.surface->pixels);
    for (png_uint_32 y = 0; y < height; ++y, row += read.surface->pitch)
        png_read_row(read.png, row, nullptr);
    // Like SDL_image, what follows the pixels (text, time) is not read.
    return true;
}

/// An 8-bit RGB or RGBA PNG (what the atlas generator writes) decoded by libpng straight
/// into a new ARGB8888 surface; nullptr for any other PNG or any error, which SDL_image then
/// reads as before. The same pixels, without SDL_image's RGBA surface and the conversion of
/// every pixel of it: about 3 ms less for each 600 × 1580 atlas.
SDL_Surface* DecodePlainPng(const std::filesystem::path& file)
{
    if (SDL_BYTEORDER != SDL_LIL_ENDIAN) // ARGB8888 is then A, R, G, B in memory
        return nullptr;
    PngRead read;
    read.file = std::fopen(file.c_str(), "rb");
    if (!read.file)
        return nullptr;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    // `info` is null when either libpng structure could not be made, so ReadPlainPng and its
    // setjmp run only with both present.
    const bool decoded = read.info && ReadPlainPng(read);
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    std::fclose(read.file);
    if (decoded)
        return read.surface;
    // A surface without success means that an error struck while the rows were being read; the
    // half-filled picture is dropped.
    if (read.surface)
        SDL_FreeSurface(read.surface);
    return nullptr;
}

void EnsureImageInit()
{
    // The static's initialiser runs once, so a missing PNG support is warned about once and not
    // for every picture.
    static const bool initialised = []
    {
        if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
            DebugLog::LogWarning(std::string("SDL_image: PNG support not initialised: ") + IMG_GetError());
        return true;
    }();
    (void)initialised;
}

/// Any PNG through SDL_image, converted to ARGB8888; nullptr (logged) when it cannot be read.
std::shared_ptr<Texture> LoadThroughSdlImage(const std::filesystem::path& file)
{
    EnsureImageInit();
    SDL_Surface* surface = IMG_Load(file.string().c_str());
    if (!surface)
    {
        DebugLog::LogError("cannot load image " + file.string() + ": " + IMG_GetError());
        return nullptr;
    }
    // Stays null if FromSurface throws. The exception is caught so that the loaded surface is
    // freed on both paths and the caller sees a plain nullptr.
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
    return texture;
}
} // namespace

std::shared_ptr<Texture> Texture::FromSurface(const SDL_Surface& surface, std::string name)
{
    // The conversion makes a new surface, which the texture then owns; the caller still owns the
    // one passed in. The const_cast is there because SDL's signature takes a non-const pointer.
    SDL_Surface* converted =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(&surface), SDL_PIXELFORMAT_ARGB8888, 0);
    if (!converted)
        throw std::runtime_error(std::string("cannot convert a surface to a texture: ") + SDL_GetError());
    return Adopt(converted, std::move(name));
}

std::shared_ptr<Texture> Texture::Adopt(SDL_Surface* argb, std::string name)
{
    std::shared_ptr<Texture> texture(new Texture());
    texture->_name = std::move(name);
    // Ownership passes here: the destructor or ReleasePixels frees this surface, so the caller
    // must not. `argb` must not be null.
    texture->_surface = argb;
    texture->_width = argb->w;
    texture->_height = argb->h;
    return texture;
}

std::shared_ptr<Texture> Texture::FromRgba(int width, int height, const std::uint8_t* rgba, std::string name)
{
    // This surface merely wraps the caller's bytes. FromSurface copies them, so `rgba` need not
    // outlive the call. RGBA32 names the byte order R, G, B, A on either endianness.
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
    // Widened before multiplying, so that a large picture does not overflow int. A 4 × 4 texture
    // takes 64 bytes.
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

std::shared_ptr<Texture> Texture::AtlasView(std::string atlasPath, int x, int y, int width, int height,
                                            std::string name)
{
    // Only the rectangle is recorded, and `_surface` stays null until OpenAtlas runs. The size is
    // known at once, without decoding the atlas.
    std::shared_ptr<Texture> texture(new Texture());
    texture->_name = std::move(name);
    texture->_atlasPath = std::move(atlasPath);
    texture->_atlasX = x;
    texture->_atlasY = y;
    texture->_width = width;
    texture->_height = height;
    return texture;
}

bool Texture::OpenAtlas() const
{
    if (_surface)
        return true;
    // A failed view is not tried again: the flag spares repeated loading and keeps the error to
    // one line in the log.
    if (_atlasPath.empty() || _failureLogged)
        return false;
    _atlas = Resources::Load<Texture>(_atlasPath);
    SDL_Surface* atlas = _atlas ? _atlas->Surface() : nullptr;
    // The rectangle must lie wholly inside the atlas, since the surface below points straight into
    // its pixels. A view at x = 500 and 200 wide fails in an atlas 600 wide, as 700 > 600.
    if (!atlas || _atlasX < 0 || _atlasY < 0 || _atlasX + _width > atlas->w || _atlasY + _height > atlas->h)
    {
        DebugLog::LogError("texture \"" + _name + "\": its atlas " + _atlasPath + " is missing or too small");
        _failureLogged = true;
        _atlas.reset();
        return false;
    }
    // The view's surface borrows the atlas's pixels (the atlas lives as long as the view).
    auto* first = static_cast<std::uint8_t*>(atlas->pixels) + _atlasY * atlas->pitch + _atlasX * 4;
    // The atlas's pitch makes each row of the view step over a full atlas row. With a pitch of
    // 2400, a view at (10, 2) starts at byte 2 × 2400 + 10 × 4 = 4840. Freeing this surface later
    // leaves the borrowed pixels alone.
    const_cast<Texture*>(this)->_surface = SDL_CreateRGBSurfaceWithFormatFrom(
        first, _width, _height, 32, atlas->pitch, SDL_PIXELFORMAT_ARGB8888);
    return _surface != nullptr;
}

SDL_Surface* Texture::Surface() const
{
    if (!_surface && !_atlasPath.empty())
        OpenAtlas();
    return _surface;
}

const Texture* Texture::Root() const
{
    if (_atlasPath.empty())
        return this;
    // The result is not checked: when the atlas cannot be opened `_atlas` is null and the view
    // answers itself.
    OpenAtlas();
    return _atlas ? _atlas.get() : this;
}

Vec2 Texture::RootUv(Vec2 uv) const
{
    const float u = std::clamp(uv.x, 0.0f, 1.0f);
    const float v = 1.0f - std::clamp(uv.y, 0.0f, 1.0f);
    // The atlas is not opened here, so a view needs Root or Surface called first; until then the
    // result refers to the view's own rectangle.
    if (!_atlas)
        return {u, v};
    // A view at x = 100, 50 wide, in an atlas 200 wide maps u = 0.5 to (100 + 25) / 200 = 0.625.
    return {(static_cast<float>(_atlasX) + u * static_cast<float>(_width)) /
                static_cast<float>(_atlas->_width),
            (static_cast<float>(_atlasY) + v * static_cast<float>(_height)) /
                static_cast<float>(_atlas->_height)};
}

const std::shared_ptr<Texture>& Texture::White()
{
    static const std::shared_ptr<Texture> white = Solid(4, 4, Color::White(), "white");
    return white;
}

Texture::~Texture()
{
    ReleaseNative();
    // A view's surface goes here, before the `_atlas` member is destroyed after this body, so the
    // borrowed pixels outlive it.
    if (_surface)
        SDL_FreeSurface(_surface);
}

void Texture::ReleaseNative() const
{
    // The render context is told while the native texture still exists, before it is destroyed
    // below.
    if (_native)
        RenderContext::TextureGone(this);
    // A native texture of a renderer that is gone was freed with it.
    if (_native && _nativeSerial == LiveRendererSerial())
        SDL_DestroyTexture(_native);
    // Clearing both makes a second call do nothing and lets NativeFor start afresh.
    _native = nullptr;
    _nativeSerial = 0;
}

void Texture::ReleasePixels()
{
    ReleaseNative();
    // The replacement is made first: if SDL fails, the old pixels and the matching size stay in
    // place.
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!one)
        return;
    std::memset(one->pixels, 0, 4);
    if (_surface)
        SDL_FreeSurface(_surface);
    _surface = one;
    _width = 1;
    _height = 1;
}

void Texture::SetFilter(FilterMode filter)
{
    // Remembered for native textures made later by NativeFor; one that already exists is switched
    // at once.
    _filter = filter;
    if (_native)
        SDL_SetTextureScaleMode(_native,
                                filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

Color Texture::GetPixel(int x, int y) const
{
    // Calling Surface() opens a view's atlas if need be, after which `_surface` can be used
    // directly. Missing pixels and positions outside the picture read as clear.
    if (!Surface() || x < 0 || y < 0 || x >= _width || y >= _height)
        return Color::Clear();
    // Surface rows run from the top: in a picture 10 high, y = 0 is row 9.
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
    // Views hand the request to their atlas, so all views of one atlas share a single native
    // texture.
    if (!_atlasPath.empty())
        return OpenAtlas() ? _atlas->NativeFor(renderer, rendererSerial) : nullptr;
    if (_native && _nativeSerial == rendererSerial)
        return _native;
    // What is left here belongs to another renderer's serial, or is nothing; it must go before
    // `_native` is overwritten.
    ReleaseNative();
    if (!_surface || !renderer)
        return nullptr;
    _native = SDL_CreateTextureFromSurface(renderer, _surface);
    if (!_native)
    {
        // The flag silences repeated messages only; the upload itself is tried again on the next
        // call.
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
    // The canonical path gives different spellings of one file the same key. With an error code it
    // does not throw on a filesystem error, and the path as given serves as key instead.
    auto canonical = std::filesystem::weakly_canonical(file, ec);
    const std::string key = (ec ? file : canonical).string();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end())
    {
        if (auto texture = it->second.lock())
            return texture;
    }
    SDL_Surface* argb = DecodePlainPng(file);
    std::shared_ptr<Texture> texture =
        argb ? Texture::Adopt(argb, file.stem().string()) : LoadThroughSdlImage(file);
    // Failures are not cached, so a later load reads the file again.
    if (texture)
        cache[key] = texture;
    return texture;
}

namespace
{
struct PackedPicture
{
    std::string atlas;
    int x, y, width, height;
};

/// The atlases' index of the resources folders in use (read again when the folders change).
const std::unordered_map<std::string, PackedPicture>& PackedIndex()
{
    static std::vector<std::filesystem::path> roots;
    static std::unordered_map<std::string, PackedPicture> index;
    static bool read = false;
    if (read && roots == Resources::Roots())
        return index;
    // Set before reading, so a missing or malformed index is not read again until the folders
    // change.
    read = true;
    roots = Resources::Roots();
    index.clear();
    const auto text = Resources::LoadText("atlases");
    if (!text)
        return index;
    const auto json = engine::ParseReceivedJson<nlohmann::json>(*text);
    if (!json.is_object())
    {
        DebugLog::LogError("atlases.json is not an object: pictures load one by one");
        return index;
    }
    for (const auto& [atlas, pictures] : json.items())
    {
        if (!pictures.is_object())
            continue;
        // Entries that are not four integers are skipped, and LoadPacked then finds no such
        // picture. A path listed by several atlases keeps the last one visited.
        for (const auto& [path, r] : pictures.items())
            if (r.is_array() && r.size() == 4 &&
                std::all_of(r.begin(), r.end(), [](const auto& n) { return n.is_number_integer(); }))
                index[path] = {atlas, r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
    }
    return index;
}
} // namespace

std::shared_ptr<Texture> ResourceTraits<Texture>::LoadPacked(std::string_view path)
{
    const auto& index = PackedIndex();
    const auto it = index.find(std::string(path));
    if (it == index.end())
        return nullptr;
    auto& cache = Cache();
    // The prefix keeps a view's key apart from the file paths that Load stores in the same cache.
    const std::string key = "atlas:" + it->first;
    if (auto found = cache.find(key); found != cache.end())
        if (auto texture = found->second.lock())
            return texture;
    const PackedPicture& p = it->second;
    // The name is the last part of the path, "wall" for "Field/wall", much as Load names a texture
    // by its file's stem.
    const auto slash = it->first.find_last_of('/');
    auto texture = Texture::AtlasView(p.atlas, p.x, p.y, p.width, p.height,
                                      slash == std::string::npos ? it->first : it->first.substr(slash + 1));
    cache[key] = texture;
    return texture;
}

} // namespace engine
