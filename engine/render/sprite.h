/** @file
 * `Sprite`: a rectangle of a texture with a pivot, a pixels-per-unit scale and an optional
 * 9-slice border.
 *
 * The rectangle is in texture pixels with its origin at the BOTTOM-left of the texture. The
 * pivot is a fraction of the rectangle (0..1 from its lower-left corner; (0.5, 0.5) is the
 * centre) and is the point that sits on the object's position. Pixels-per-unit converts the
 * rectangle to world units for sprite renderers (100 pixels = 1 unit by default).
 *
 * `Resources::Load<Sprite>("UI/panel")` loads "UI/panel.png" as one sprite of the whole
 * picture. A file "UI/panel.sprite.json" beside it may set the details:
 *   {"pivot": [0.5, 0.5], "pixelsPerUnit": 100, "border": [left, bottom, right, top],
 *    "rect": [x, y, width, height], "filter": "point" | "bilinear"}
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/render_types.h"
#include "engine/resources/resources.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class Texture;

class Sprite
{
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

    /// `rect` in texture pixels (bottom-left origin); an empty rect means the whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect = {},
                                          Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT,
                                          SpriteBorder border = {}, std::string name = {});

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    /// Texture pixels, bottom-left origin.
    const Rect& PixelRect() const { return _rect; }
    /// Fraction of the rectangle, (0.5, 0.5) = centre.
    Vec2 Pivot() const { return _pivot; }
    float PixelsPerUnit() const { return _pixelsPerUnit; }
    const SpriteBorder& Border() const { return _border; }
    bool HasBorder() const { return !_border.IsZero(); }

    /// Size in world units at scale 1 (pixel size / pixels per unit).
    Vec2 WorldSize() const { return Vec2{_rect.width, _rect.height} / _pixelsPerUnit; }
    /// The rectangle in texture coordinates (0..1, bottom-left origin).
    Rect UvRect() const;

private:
    Sprite() = default;

    std::string _name;
    std::shared_ptr<Texture> _texture;
    Rect _rect;
    Vec2 _pivot{0.5f, 0.5f};
    float _pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT;
    SpriteBorder _border;
};

template <>
struct ResourceTraits<Sprite>
{
    static std::vector<std::string> Extensions();
    static std::shared_ptr<Sprite> Load(const std::filesystem::path& file);
};

} // namespace engine
