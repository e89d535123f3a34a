/*
 * Builds the scene's tuning values by laying a JSON resource over the struct's built-in defaults.
 * Load starts from a default layout and passes each field to one of the Read helpers, which writes
 * to it only when the JSON holds a usable value. A partial or partly wrong resource therefore
 * still gives a complete layout.
 */
#include "game/scene_layout.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/resources/resources.h"

#include <nlohmann/json.hpp>

namespace game
{
namespace
{
// Leaves out untouched when the key is absent or its value is not a number, so the default already
// there stands.
void Read(const nlohmann::json& j, const char* key, float& out)
{
    if (auto it = j.find(key); it != j.end() && it->is_number())
        out = it->get<float>();
}

void Read(const nlohmann::json& j, const char* key, std::vector<float>& out)
{
    auto it = j.find(key);
    if (it == j.end() || !it->is_array())
        return;
    // Collected apart so that one non-number rejects the whole list: [6, "x", 12] keeps the old
    // values instead of half of the new ones. An empty array does replace the list.
    std::vector<float> values;
    for (const auto& v : *it)
    {
        if (!v.is_number())
            return;
        values.push_back(v.get<float>());
    }
    out = std::move(values);
}
} // namespace

SceneLayout SceneLayout::Load()
{
    SceneLayout layout;
    const auto text = engine::Resources::LoadText("Scenes/MyScene");
    if (!text)
        return layout;
    const nlohmann::json j = engine::ParseReceivedJson<nlohmann::json>(*text);
    if (!j.is_object())
    {
        engine::DebugLog::LogError("Scenes/MyScene is not a JSON object; the default layout is used");
        return layout;
    }
    Read(j, "cameraHalfHeight", layout.cameraHalfHeight);
    Read(j, "boxHalfWidth", layout.boxHalfWidth);
    Read(j, "floorY", layout.floorY);
    Read(j, "wallTopY", layout.wallTopY);
    Read(j, "wallThickness", layout.wallThickness);
    Read(j, "launcherY", layout.launcherY);
    Read(j, "failLineY", layout.failLineY);
    Read(j, "collectorY", layout.collectorY);
    Read(j, "fruitTemplateSize", layout.fruitTemplateSize);
    Read(j, "fruitDensity", layout.fruitDensity);
    Read(j, "fruitFriction", layout.fruitFriction);
    Read(j, "fruitBounciness", layout.fruitBounciness);
    Read(j, "fruitLinearDamping", layout.fruitLinearDamping);
    Read(j, "fruitAngularDamping", layout.fruitAngularDamping);
    Read(j, "fruitCenterOfMassX", layout.fruitCenterOfMassX);
    Read(j, "fruitCenterOfMassY", layout.fruitCenterOfMassY);
    Read(j, "gravity", layout.gravity);
    Read(j, "rotationT", layout.rotationT);
    Read(j, "boomForce", layout.boomForce);
    Read(j, "boomRadiu", layout.boomRadiu);
    return layout;
}

} // namespace game
