/*
 * Renders short texts into textures and keeps them in a list with the last used in front. Get
 * searches that list first; on a miss it takes a font from FontFor, renders the text and stores
 * the result. Fonts are opened when first needed, one for each pair of script and pixel size, and
 * stay open until the destructor.
 */
#include "engine/platform/overlay_text.h"

#include "engine/core/debug_log.h"
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace engine
{
namespace
{
namespace fs = std::filesystem;

// The folder outranks the name: a regular face in an earlier folder wins over a bold one in a
// later folder. Subfolders are not searched.
fs::path FindFont(std::initializer_list<const char*> names)
{
    std::vector<fs::path> dirs;
    if (const char* own = std::getenv("KELVARO_FONTS_DIR"); own && *own)
        dirs.emplace_back(own);
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/tlwg",
                          "/usr/share/fonts/opentype/tlwg", "/usr/share/fonts/TTF", "/usr/share/fonts"})
        dirs.emplace_back(d);
    std::error_code ec;
    for (const fs::path& dir : dirs)
        for (const char* name : names)
            if (fs::is_regular_file(dir / name, ec))
                return dir / name;
    return {};
}

/// Thai letters (U+0E00..U+0E7F) in UTF-8 start with 0xE0 0xB8 or 0xE0 0xB9.
bool HasThai(std::string_view text)
{
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xE0 && (static_cast<unsigned char>(text[i + 1]) == 0xB8 ||
                                                            static_cast<unsigned char>(text[i + 1]) == 0xB9))
            return true;
    return false;
}
} // namespace

// The paths are looked up once, at construction. The key of `open` is (Thai face, pixel size), and
// its value is null when that font could not be opened.
struct OverlayText::Faces
{
    fs::path latin = FindFont({"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"});
    fs::path thai = FindFont({"Loma-Bold.ttf", "Loma.ttf", "Garuda-Bold.ttf", "Garuda.ttf", "Kinnari.ttf"});
    std::map<std::pair<bool, int>, TTF_Font*> open;
};

OverlayText::OverlayText() : _faces(std::make_unique<Faces>())
{
}

OverlayText::~OverlayText()
{
    _entries.clear();
    // The fonts have to be closed before TTF_Quit shuts the library down.
    for (auto& [key, font] : _faces->open)
        if (font)
            TTF_CloseFont(font);
    if (_ttfStarted)
        TTF_Quit();
}

TTF_Font* OverlayText::FontFor(std::string_view text, int pixelSize)
{
    // One Thai letter switches the whole text to the Thai face; if none is installed, the Latin
    // face is used.
    const bool thai = HasThai(text) && !_faces->thai.empty();
    const auto key = std::make_pair(thai, pixelSize);
    if (auto it = _faces->open.find(key); it != _faces->open.end())
        return it->second;

    TTF_Font* font = nullptr;
    const fs::path& file = thai ? _faces->thai : _faces->latin;
    if (!file.empty())
    {
        if (!_ttfStarted)
            _ttfStarted = TTF_Init() == 0;
        if (_ttfStarted)
            font = TTF_OpenFont(file.c_str(), pixelSize);
    }
    if (!font && !_warned)
    {
        _warned = true;
        DebugLog::LogError(
            "platform overlays: no font to draw text with" +
            (file.empty() ? std::string(" (none installed)") : ": " + std::string(TTF_GetError())));
    }
    // A failure is stored as well, so the same face and size are not tried again on every draw.
    _faces->open[key] = font;
    return font;
}

std::shared_ptr<Texture> OverlayText::Get(std::string_view text, int pixelSize)
{
    if (text.empty() || pixelSize <= 0)
        return nullptr;
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        if (it->pixelSize == pixelSize && it->text == text)
        {
            // splice moves the node without copying it, so `it` stays valid for the next line.
            _entries.splice(_entries.begin(), _entries, it);
            return it->texture;
        }

    TTF_Font* font = FontFor(text, pixelSize);
    if (!font)
        return nullptr;
    // SDL_ttf needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, copy.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return nullptr;
    std::shared_ptr<Texture> texture;
    // The exception is caught here so that the surface is freed on this path too.
    try
    {
        texture = Texture::FromSurface(*surface, "overlay text");
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string("platform overlays: ") + e.what());
    }
    SDL_FreeSurface(surface);
    if (!texture)
        return nullptr;
    _entries.push_front({copy, pixelSize, texture});
    // The 33rd text pushes out the one unused for longest; a caller still holding that texture
    // keeps it alive.
    if (_entries.size() > CAPACITY)
        _entries.pop_back();
    return texture;
}

} // namespace engine
