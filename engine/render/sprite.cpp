/*
 * Builds sprites from a texture and a pixel rectangle, and loads them from picture files with
 * optional JSON settings. Loading reads the texture first, then overlays the settings file on the
 * defaults, and hands the result to `Create`, which replaces unusable values. The rectangle stays
 * in texture pixels and is converted to fractions only when `UvRect` is asked for.
 */
#include "engine/render/sprite.h"

#include "engine/core/debug_log.h"
#include "engine/render/texture.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine
{

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                       float pixelsPerUnit, SpriteBorder border, std::string name)
{
    std::shared_ptr<Sprite> sprite(new Sprite());
    // One empty side is enough to select the whole texture. Without a texture the rectangle stays
    // as given.
    if (texture && (rect.width <= 0.0f || rect.height <= 0.0f))
        rect = {0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    // Must come before `texture` is moved into the sprite below, which leaves it null.
    if (name.empty() && texture)
        name = texture->Name();
    sprite->_name = std::move(name);
    sprite->_texture = std::move(texture);
    sprite->_rect = rect;
    sprite->_pivot = pivot;
    // `WorldSize` divides by this, so zero and negative values fall back to the default.
    sprite->_pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : DEFAULT_PIXELS_PER_UNIT;
    sprite->_border = border;
    return sprite;
}

Rect Sprite::UvRect() const
{
    if (!_texture || _texture->Width() == 0 || _texture->Height() == 0)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    const float w = static_cast<float>(_texture->Width());
    const float h = static_cast<float>(_texture->Height());
    // A rectangle {32, 0, 32, 64} of a 128 × 64 texture gives {0.25, 0, 0.25, 1}.
    return {_rect.x / w, _rect.y / h, _rect.width / w, _rect.height / h};
}

std::vector<std::string> ResourceTraits<Sprite>::Extensions()
{
    return {".png"};
}

std::shared_ptr<Sprite> ResourceTraits<Sprite>::Load(const std::filesystem::path& file)
{
    auto texture = ResourceTraits<Texture>::Load(file);
    if (!texture)
        return nullptr;
    // These values stand for whatever the settings file leaves out; the empty rectangle makes
    // `Create` take the whole texture.
    Rect rect;
    Vec2 pivot{0.5f, 0.5f};
    float ppu = Sprite::DEFAULT_PIXELS_PER_UNIT;
    SpriteBorder border;

    auto sidecar = file;
    sidecar.replace_extension(".sprite.json");
    if (std::ifstream in(sidecar); in)
    {
        std::stringstream text;
        text << in.rdbuf();
        try
        {
            const auto json = nlohmann::json::parse(text.str());
            if (auto it = json.find("pivot"); it != json.end())
                pivot = {it->at(0).get<float>(), it->at(1).get<float>()};
            if (auto it = json.find("pixelsPerUnit"); it != json.end())
                ppu = it->get<float>();
            if (auto it = json.find("border"); it != json.end())
                border = {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>(),
                          it->at(3).get<float>()};
            if (auto it = json.find("rect"); it != json.end())
                rect = {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>(),
                        it->at(3).get<float>()};
            if (auto it = json.find("filter"); it != json.end())
                texture->SetFilter(it->get<std::string>() == "point" ? FilterMode::Point
                                                                     : FilterMode::Bilinear);
        }
        catch (const std::exception& e)
        {
            // A bad file doesn't fail the load. Settings read before the error stay and the rest
            // keep their defaults: a malformed "border" keeps the pivot and pixels per unit, but
            // "rect" and "filter" are then never read.
            DebugLog::LogError("bad sprite settings " + sidecar.string() + ": " + e.what());
        }
    }
    return Sprite::Create(std::move(texture), rect, pivot, ppu, border, file.stem().string());
}

} // namespace engine
