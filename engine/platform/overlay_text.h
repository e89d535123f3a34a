/** @file
 * `OverlayText`: short texts for the platform's own overlays (the ad placeholder, toasts),
 * rendered with SDL2_ttf into textures and kept while they are drawn. The overlays stand in
 * for the phone's system windows, which draw their own text too; the game's UI text is the
 * UI toolkit's business.
 *
 * Fonts: DejaVu Sans for Latin text with a Thai face of the TLWG fonts as the fallback for
 * texts that hold Thai letters, from the system's fonts folder ($KELVARO_FONTS_DIR first).
 * Without any font the overlays draw their shapes and no text (logged once). Main thread only.
 */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>

typedef struct _TTF_Font TTF_Font;

namespace engine
{

class Texture;

class OverlayText
{
public:
    OverlayText();
    ~OverlayText();
    OverlayText(const OverlayText&) = delete;
    OverlayText& operator=(const OverlayText&) = delete;

    /// White text at `pixelSize` (tint it when drawing); nullptr without a font.
    std::shared_ptr<Texture> Get(std::string_view text, int pixelSize);

    /// Texts kept at most; the least recently drawn goes first.
    static constexpr std::size_t CAPACITY = 32;

private:
    struct Entry
    {
        std::string text;
        int pixelSize;
        std::shared_ptr<Texture> texture;
    };
    TTF_Font* FontFor(std::string_view text, int pixelSize);

    std::list<Entry> _entries;
    struct Faces;
    std::unique_ptr<Faces> _faces;
    bool _ttfStarted = false;
    bool _warned = false;
};

} // namespace engine
