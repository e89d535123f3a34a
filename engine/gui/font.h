/** @file
 * `Font`: a family of font faces for UI text, drawn with SDL2_ttf.
 *
 * A family has a main face and fallback faces for scripts the main one lacks: each character
 * is drawn with the first face that has a glyph for it (combining marks stay with the face of
 * their base character). The default family is DejaVu Sans with a Thai face from the TLWG
 * fonts, both looked up at run time in the system's fonts folders (and `$KELVARO_FONTS_DIR`
 * first, when set), so Thai text shows wherever such a font is installed.
 *
 * Faces are opened per pixel size and style on first use and kept. Main thread only.
 */
#pragma once

#include "engine/resources/resources.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine
{

enum class FontStyle
{
    Normal,
    Bold,
    Italic,
    BoldAndItalic,
};

class Font
{
public:
    /// One face: the regular file and, where they exist, its bold and italic files (a missing
    /// one is drawn by SDL2_ttf's synthetic style from the regular file).
    struct Face
    {
        std::filesystem::path regular;
        std::filesystem::path bold;
        std::filesystem::path italic;
        std::filesystem::path boldItalic;
        /// ISO 15924 script code given to the shaper for text of this face ("Thai"); empty = Latin.
        std::string script;
    };

    /// DejaVu Sans (or another Latin sans-serif found) with a Thai fallback. Never null; a
    /// family without faces (no fonts installed) draws nothing and logs an error once.
    static std::shared_ptr<Font> Default();
    /// A family whose main face is `file`, followed by the default family's faces.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& file);
    /// A family of exactly these faces, main face first.
    static std::shared_ptr<Font> FromFaces(std::vector<Face> faces, std::string name);

    /// The Thai face found in the fonts folders, if any.
    static std::optional<Face> FindThaiFace();
    /// The Latin face found in the fonts folders, if any.
    static std::optional<Face> FindLatinFace();

    explicit Font(std::vector<Face> faces, std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return _name; }
    const std::vector<Face>& Faces() const { return _faces; }
    bool IsEmpty() const { return _faces.empty(); }

    /// Index of the face that draws `codePoint`: the first that has a glyph for it, else 0.
    int FaceFor(char32_t codePoint) const;
    /// The SDL2_ttf font of a face at a pixel size and style, opened on first use; nullptr when
    /// it cannot be opened (logged once).
    TTF_Font* Open(int face, int pixelSize, FontStyle style) const;

    /// Metrics of the main face at `pixelSize`, in pixels (descent is negative).
    int Ascent(int pixelSize) const;
    int Descent(int pixelSize) const;
    int LineSkip(int pixelSize) const;
    /// Width in pixels of `utf8` drawn with one face.
    int Measure(std::string_view utf8, int face, int pixelSize, FontStyle style) const;

private:
    std::vector<Face> _faces;
    std::string _name;
    mutable std::map<std::tuple<int, int, int>, TTF_Font*> _open;
    mutable std::unordered_map<char32_t, int> _faceOf;
    mutable bool _failureLogged = false;
};

/// ".ttf" and ".otf" files through `Resources::Load<Font>("Fonts/title")`; the default
/// family's faces follow as fallbacks.
template <>
struct ResourceTraits<Font>
{
    static std::vector<std::string> Extensions();
    static std::shared_ptr<Font> Load(const std::filesystem::path& file);
};

} // namespace engine
