/*
 * Finds or creates the single SDK component, held by a handle so that a destroyed one is made
 * anew.
 */
#include "economy/bonanza_sdk.h"

#include "engine/core/scene_object.h"

namespace game
{

BonanzaSDK& BonanzaSDK::Instance()
{
    if (BonanzaSDK* sdk = s_instance.Get())
        return *sdk;
    engine::SceneObject& obj = engine::SceneObject::Create("BonanzaSDK");
    auto& sdk = obj.AddComponent<BonanzaSDK>();
    engine::KeepAcrossLoads(obj);
    s_instance = &sdk;
    return sdk;
}

} // namespace game
