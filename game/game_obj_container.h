/** @file
 * `GameObjContainer`: hands out scene objects by index (screens pick a skin or fruit picture
 * object this way). `CustomBuild`: an empty marker component.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

#include <string_view>
#include <vector>

namespace game
{

class GameObjContainer : public engine::Component
{
public:
    std::vector<engine::Handle<engine::SceneObject>> GameObjList;

    /// The object at `idx`, or none outside the list.
    engine::SceneObject* GetGameObj(int idx) const
    {
        if (idx < 0 || idx >= static_cast<int>(GameObjList.size()))
            return nullptr;
        return GameObjList[static_cast<std::size_t>(idx)].Get();
    }
    engine::SceneObject* GetGameObj(int idx, std::string_view /*key*/) const { return GetGameObj(idx); }

    void RemapReferences(engine::ReferenceMap& map) override
    {
        for (auto& h : GameObjList)
            map.Remap(h);
    }
};

class CustomBuild : public engine::Component
{
};

} // namespace game
