/*
 * Finds font files on disk, groups each with its style files into a face, and opens faces through
 * SDL2_ttf on demand. Discovery lists the font folders once, then picks a Latin and a Thai face by
 * known file names before it probes files for a glyph. A family maps each character to a face and
 * hands out cached handles, and metrics and measuring draw on the same cache. Both caches are
 * filled from const methods without a lock, so even read-only calls change shared state.
 */
#include "engine/gui/font.h"

#include "engine/core/debug_log.h"
#include "engine/gui/utf8.h"

#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace engine
{
namespace fs = std::filesystem;

namespace
{
// Called before fonts are opened, so no caller has to start SDL2_ttf first. A failed start is not
// remembered: the next call tries again and logs again.
bool EnsureTtf()
{
    if (TTF_WasInit())
        return true;
    if (TTF_Init() != 0)
    {
        DebugLog::LogError(std::string("SDL2_ttf could not start: ") + TTF_GetError());
        return false;
    }
    return true;
}

/// Folders to search for fonts, most specific first.
std::vector<fs::path> FontFolders()
{
    std::vector<fs::path> folders;
    // A variable that is set but empty counts as unset, so no empty path enters the list.
    if (const char* dir = std::getenv("KELVARO_FONTS_DIR"); dir && *dir)
        folders.emplace_back(dir);
    for (const fs::path& root : Resources::Roots())
        folders.push_back(root / "Fonts");
    if (const char* home = std::getenv("HOME"); home && *home)
    {
        folders.push_back(fs::path(home) / ".local/share/fonts");
        folders.push_back(fs::path(home) / ".fonts");
    }
    folders.emplace_back("/usr/local/share/fonts");
    folders.emplace_back("/usr/share/fonts");
    return folders;
}

bool IsFontFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold. Lower-casing lets ".TTF" match too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf";
}

/// Every font file below the font folders, in folder order (searched once per process).
const std::vector<fs::path>& AllFontFiles()
{
    // The list is built on the first call and stays fixed, so fonts installed while the program
    // runs are not seen until it restarts.
    static const std::vector<fs::path> s_files = []
    {
        std::vector<fs::path> files;
        for (const fs::path& folder : FontFolders())
        {
            // The error_code overloads keep a missing or unreadable folder from throwing; it is
            // skipped instead.
            std::error_code ec;
            if (!fs::is_directory(folder, ec))
                continue;
            std::vector<fs::path> here;
            // If stepping to the next entry fails, the walk of this folder ends, but the files
            // found so far are kept.
            for (fs::recursive_directory_iterator
                     it(folder, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && IsFontFile(it->path()))
                    here.push_back(it->path());
            // Directory iteration has no defined order. Sorting inside each folder makes the
            // choice of font repeatable, while the order of the folders still decides first.
            std::sort(here.begin(), here.end());
            files.insert(files.end(), here.begin(), here.end());
        }
        return files;
    }();
    return s_files;
}

// Compares the whole file name, case included. With the same name in several folders the earliest
// folder wins, so a copy in KELVARO_FONTS_DIR is preferred to a system one.
std::optional<fs::path> FindByName(std::string_view fileName)
{
    for (const fs::path& p : AllFontFiles())
        if (p.filename() == fileName)
            return p;
    return std::nullopt;
}

// Opens the file just for this question and closes it again, outside any family's cache, so each
// call costs a file open. The size of 16 has no bearing on which characters a font covers. A file
// that cannot be opened counts as lacking the glyph.
bool ProvidesGlyph(const fs::path& file, char32_t codePoint)
{
    if (!EnsureTtf())
        return false;
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), 16);
    if (!font)
        return false;
    const bool has = TTF_GlyphIsProvided32(font, static_cast<Uint32>(codePoint)) != 0;
    TTF_CloseFont(font);
    return has;
}

/// The style files beside a regular file, named the usual ways ("DejaVuSans-Bold.ttf",
/// "Loma-BoldOblique.ttf").
Font::Face FaceFromRegular(const fs::path& regular, std::string script)
{
    Font::Face face;
    face.regular = regular;
    face.script = std::move(script);
    const std::string stem = regular.stem().string();
    const std::string ext = regular.extension().string();
    // Returns the first suffix whose file exists, else an empty path, which Open takes as the sign
    // to synthesize the style. For "DejaVuSans.ttf" the bold search tries "DejaVuSans-Bold.ttf"
    // first.
    auto sibling = [&](std::initializer_list<const char*> suffixes) -> fs::path
    {
        for (const char* s : suffixes)
        {
            fs::path p = regular.parent_path() / (stem + s + ext);
            std::error_code ec;
            if (fs::is_regular_file(p, ec))
                return p;
        }
        return {};
    };
    face.bold = sibling({"-Bold", "Bold", "-bold"});
    face.italic = sibling({"-Oblique", "-Italic", "Italic", "-italic"});
    face.boldItalic = sibling({"-BoldOblique", "-BoldItalic", "BoldItalic", "-bolditalic"});
    return face;
}

std::uint32_t StyleKey(FontStyle style)
{
    return static_cast<std::uint32_t>(style);
}
} // namespace

// Discovery --------------------------------------------------------------------------------

std::optional<Font::Face> Font::FindLatinFace()
{
    for (const char* name :
         {"DejaVuSans.ttf", "LiberationSans-Regular.ttf", "NotoSans-Regular.ttf", "FreeSans.ttf"})
        if (auto p = FindByName(name))
            return FaceFromRegular(*p, "");
    // Fallback when none of the preferred names is installed: the first file that can draw a plain
    // "A".
    for (const fs::path& p : AllFontFiles())
        if (ProvidesGlyph(p, U'A'))
            return FaceFromRegular(p, "");
    return std::nullopt;
}

std::optional<Font::Face> Font::FindThaiFace()
{
    // Sans-serif TLWG faces first; then anything in a Thai font folder; then any face with Thai.
    for (const char* name : {"Loma.ttf", "Garuda.ttf", "Waree.ttf", "Umpush.ttf", "Norasi.ttf", "Kinnari.ttf",
                             "Sawasdee.ttf", "Laksaman.ttf", "TlwgTypo.ttf", "NotoSansThai-Regular.ttf"})
        if (auto p = FindByName(name))
            return FaceFromRegular(*p, "Thai");
    // The full path is searched, so a matching folder name is enough. The cheap text test comes
    // before the glyph probe, so only likely files are opened here.
    for (const fs::path& p : AllFontFiles())
    {
        const std::string s = p.string();
        if ((s.find("tlwg") != std::string::npos || s.find("thai") != std::string::npos ||
             s.find("Thai") != std::string::npos) &&
            ProvidesGlyph(p, U'\u0E01'))
            return FaceFromRegular(p, "Thai");
    }
    // Bounds the last resort, since every probe opens a file: 400 files are tried, and the loop
    // stops at the 401st.
    int checked = 0;
    for (const fs::path& p : AllFontFiles())
    {
        if (++checked > 400)
            break;
        if (ProvidesGlyph(p, U'\u0E01'))
            return FaceFromRegular(p, "Thai");
    }
    return std::nullopt;
}

// Built on the first call and shared by all later ones. The Latin face goes in first and so
// becomes face 0; without one, the Thai face takes that place.
std::shared_ptr<Font> Font::Default()
{
    static std::shared_ptr<Font> s_default = []
    {
        std::vector<Face> faces;
        if (auto latin = FindLatinFace())
            faces.push_back(*latin);
        if (auto thai = FindThaiFace())
            faces.push_back(*thai);
        if (faces.empty())
            DebugLog::LogError("no font found for UI text (looked in the fonts folders)");
        return std::make_shared<Font>(std::move(faces), "Default");
    }();
    return s_default;
}

// Does not test whether the file opens. A bad file shows up only when Open fails for face 0, while
// the default faces behind it can still supply glyphs.
std::shared_ptr<Font> Font::FromFile(const fs::path& file)
{
    std::vector<Face> faces{FaceFromRegular(file, "")};
    for (const Face& f : Default()->Faces())
        faces.push_back(f);
    return std::make_shared<Font>(std::move(faces), file.stem().string());
}

std::shared_ptr<Font> Font::FromFaces(std::vector<Face> faces, std::string name)
{
    return std::make_shared<Font>(std::move(faces), std::move(name));
}

// Faces ------------------------------------------------------------------------------------

Font::Font(std::vector<Face> faces, std::string name) : _faces(std::move(faces)), _name(std::move(name))
{
}

Font::~Font()
{
    // Fonts that outlive SDL2_ttf (static families at exit) are left to the process.
    if (!TTF_WasInit())
        return;
    // Null entries are remembered failures from Open and have nothing to close.
    for (auto& [key, font] : _open)
        if (font)
            TTF_CloseFont(font);
}

// With one face or none the answer is 0 without a probe. For an empty family that index is out of
// range, and Open answers it with nullptr.
int Font::FaceFor(char32_t codePoint) const
{
    if (_faces.size() <= 1)
        return 0;
    if (auto it = _faceOf.find(codePoint); it != _faceOf.end())
        return it->second;
    int chosen = 0;
    for (int i = 0; i < static_cast<int>(_faces.size()); ++i)
    {
        // Probes the regular file at one fixed size, so the choice depends on the character alone,
        // not on the size or style it is drawn in. The handles opened here stay in the cache.
        TTF_Font* font = Open(i, 16, FontStyle::Normal);
        if (font && TTF_GlyphIsProvided32(font, static_cast<Uint32>(codePoint)))
        {
            chosen = i;
            break;
        }
    }
    // Also stores 0 for a character that no face has, so the search through all faces is not
    // repeated for it.
    _faceOf[codePoint] = chosen;
    return chosen;
}

// The handle belongs to this Font, which closes it in its destructor; callers must not close it or
// keep it longer than the family.
TTF_Font* Font::Open(int face, int pixelSize, FontStyle style) const
{
    if (face < 0 || face >= static_cast<int>(_faces.size()) || pixelSize <= 0)
        return nullptr;
    const auto key = std::make_tuple(face, pixelSize, static_cast<int>(StyleKey(style)));
    if (auto it = _open.find(key); it != _open.end())
        return it->second;
    TTF_Font* font = nullptr;
    if (EnsureTtf())
    {
        const Face& f = _faces[static_cast<std::size_t>(face)];
        const fs::path* file = &f.regular;
        int synthetic = TTF_STYLE_NORMAL;
        const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
        const bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
        if (bold && italic)
        {
            // Prefers real style files and synthesizes only what is missing: with a bold file but
            // no bold italic one, the bold file is opened and slanted.
            if (!f.boldItalic.empty())
                file = &f.boldItalic;
            else if (!f.bold.empty())
                file = &f.bold, synthetic = TTF_STYLE_ITALIC;
            else
                synthetic = TTF_STYLE_BOLD | TTF_STYLE_ITALIC;
        }
        else if (bold)
        {
            if (!f.bold.empty())
                file = &f.bold;
            else
                synthetic = TTF_STYLE_BOLD;
        }
        else if (italic)
        {
            if (!f.italic.empty())
                file = &f.italic;
            else
                synthetic = TTF_STYLE_ITALIC;
        }
        font = TTF_OpenFont(file->string().c_str(), pixelSize);
        if (font)
        {
            // When a real style file was found, synthetic leaves out that style, so a bold file is
            // not thickened a second time.
            TTF_SetFontStyle(font, synthetic);
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
            if (!f.script.empty())
                TTF_SetFontScriptName(font, f.script.c_str());
        }
        else if (!_failureLogged)
        {
            _failureLogged = true;
            DebugLog::LogError("cannot open font \"" + file->string() + "\": " + TTF_GetError());
        }
    }
    // Failures are stored as nullptr too, so the same face, size and style is not tried again on
    // later calls.
    _open[key] = font;
    return font;
}

// When face 0 cannot be opened, the ascent and the line skip fall back to pixelSize and the
// descent to 0, so a line still has a height.
int Font::Ascent(int pixelSize) const
{
    TTF_Font* font = Open(0, pixelSize, FontStyle::Normal);
    return font ? TTF_FontAscent(font) : pixelSize;
}

int Font::Descent(int pixelSize) const
{
    TTF_Font* font = Open(0, pixelSize, FontStyle::Normal);
    return font ? TTF_FontDescent(font) : 0;
}

int Font::LineSkip(int pixelSize) const
{
    TTF_Font* font = Open(0, pixelSize, FontStyle::Normal);
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

int Font::Measure(std::string_view utf8, int face, int pixelSize, FontStyle style) const
{
    if (utf8.empty())
        return 0;
    TTF_Font* font = Open(face, pixelSize, style);
    if (!font)
        return 0;
    // A string_view need not end in a zero byte, which TTF_SizeUTF8 relies on, hence the copy.
    const std::string text(utf8);
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

// Resources --------------------------------------------------------------------------------

std::vector<std::string> ResourceTraits<Font>::Extensions()
{
    // The same two types that IsFontFile accepts in the folder search.
    return {".ttf", ".otf"};
}

std::shared_ptr<Font> ResourceTraits<Font>::Load(const fs::path& file)
{
    return Font::FromFile(file);
}

} // namespace engine
