/** @file
 * `Material`: how a sprite or image is drawn, as the framework describes it: a shader name, a
 * render queue, named float properties (blend factors, depth write), shader keywords and named
 * textures. The renderer reads what it supports; the rest is data for shaders to come.
 */
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace engine
{
class Texture;
}

namespace foundation
{

class Material
{
public:
    explicit Material(std::string shader = "UI/Default") : shaderName(std::move(shader)) {}

    std::string shaderName;
    /// -1 keeps the shader's own queue.
    int renderQueue = -1;
    std::shared_ptr<engine::Texture> mainTexture;

    void SetFloat(std::string_view name, float value) { _floats[std::string(name)] = value; }
    float GetFloat(std::string_view name, float fallback = 0.0f) const
    {
        auto it = _floats.find(std::string(name));
        return it == _floats.end() ? fallback : it->second;
    }
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    void EnableKeyword(std::string_view keyword) { _keywords.insert(std::string(keyword)); }
    void DisableKeyword(std::string_view keyword) { _keywords.erase(std::string(keyword)); }
    bool IsKeywordEnabled(std::string_view keyword) const { return _keywords.contains(std::string(keyword)); }
    const std::set<std::string>& Keywords() const { return _keywords; }
    void SetTexture(std::string_view name, std::shared_ptr<engine::Texture> texture)
    {
        _textures[std::string(name)] = std::move(texture);
    }
    std::shared_ptr<engine::Texture> GetTexture(std::string_view name) const
    {
        auto it = _textures.find(std::string(name));
        return it == _textures.end() ? nullptr : it->second;
    }

private:
    std::map<std::string, float> _floats;
    std::set<std::string> _keywords;
    std::map<std::string, std::shared_ptr<engine::Texture>> _textures;
};

} // namespace foundation
