/*
 * Turns messages that arrive by name into method calls. The constructor binds the names, and one
 * object, made on demand and kept across scene loads, receives them. Conversion data passes a size
 * limit and a comparison with the stored text before it is saved and perhaps acted on at once; the
 * other messages go to a shared log helper.
 */
#include "gamesdk/apps_flyer_tracker_callbacks.h"

#include "engine/core/debug_log.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/platform/attribution.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "gamesdk/conversion_data.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/key.h"
#include "gamesdk/sdk_log.h"

#include <cstdio>

namespace GameSdk
{
namespace
{
// Shared by all calls of CreateObject; while it answers none, the next call builds a new object.
engine::Handle<AppsFlyerTrackerCallbacks> s_instance;
}

AppsFlyerTrackerCallbacks::AppsFlyerTrackerCallbacks()
{
    using Self = AppsFlyerTrackerCallbacks;
    // The names are the contract with whoever sends the messages: a renamed method still works, a
    // changed text here no longer matches its sender.
    RegisterMessage(engine::Attribution::CONVERSION_DATA_MESSAGE, &Self::onConversionDataSuccess);
    RegisterMessage(engine::Attribution::CONVERSION_DATA_FAILURE_MESSAGE, &Self::onConversionDataFail);
    RegisterMessage("OnValidateInApp", &Self::onValidateInApp);
    RegisterMessage("OnValidateInAppFailure", &Self::onValidateInAppFailure);
    RegisterMessage("OnAppOpenAttribution", &Self::onAppOpenAttribution);
    RegisterMessage("OnAppOpenAttributionFailure", &Self::onAppOpenAttributionFailure);
    RegisterMessage("OnInAppBillingSuccess", &Self::onInAppBillingSuccess);
    RegisterMessage("OnInAppBillingFailure", &Self::onInAppBillingFailure);
    RegisterMessage("OnInviteLinkGenerated", &Self::onInviteLinkGenerated);
    RegisterMessage("OnOpenStoreLinkGenerated", &Self::onOpenStoreLinkGenerated);
}

AppsFlyerTrackerCallbacks& AppsFlyerTrackerCallbacks::CreateObject()
{
    if (AppsFlyerTrackerCallbacks* existing = s_instance.Get())
        return *existing;
    engine::SceneObject& object = engine::SceneObject::Create(ObjectName);
    engine::KeepAcrossLoads(object);
    AppsFlyerTrackerCallbacks& callbacks = object.AddComponent<AppsFlyerTrackerCallbacks>();
    s_instance = callbacks;
    return callbacks;
}

void AppsFlyerTrackerCallbacks::onConversionDataSuccess(const std::string& conversionData)
{
    // The limit comes first, so an oversized text is neither parsed nor stored, and the error
    // gives just its length instead of the text.
    if (conversionData.size() > ConversionData::MaxConversionDataBytes)
    {
        engine::DebugLog::LogError("GameSdk: conversion data of " + std::to_string(conversionData.size()) +
                                   " bytes refused (at most " +
                                   std::to_string(ConversionData::MaxConversionDataBytes) + ")");
        return;
    }
    SdkLog::Info(
        [&]
        {
            char time[32];
            std::snprintf(time, sizeof time, "%.3f", engine::Time::RealTime());
            return "AppsFlyerTrackerCallbacks:: got conversion data = " + conversionData + " time=" + time;
        });
    // Has to run before the write below, because it compares the new text with the one stored
    // under the same key. After the write the two would be equal and the answer would be no for
    // any text that isn't empty.
    if (!ConversionData::ShouldUseThisConversionData(conversionData))
        return;
    // Text and flag are both stored before the manager is asked to check, so the check finds them
    // in place. If there is no manager yet, or its start-up is still running, they simply stay
    // stored.
    engine::Prefs::SetString(Key::PrefAppsFlyerData, conversionData);
    engine::Prefs::SetInt(Key::PrefNeedUpload45, 1);
    if (GameSdkManager* sdk = GameSdkManager::InstanceIfAny(); sdk && sdk->initFinished())
        sdk->CheckSpecialProtocols();
}

void AppsFlyerTrackerCallbacks::LogCallback(const char* name, const std::string& text)
{
    // The flag governs just the callbacks routed through here; accepted-size conversion data is
    // passed to the log without asking it.
    if (sLogEnabled)
        SdkLog::Info([&] { return std::string("AppsFlyerTrackerCallbacks:: ") + name + ": " + text; });
}

void AppsFlyerTrackerCallbacks::onConversionDataFail(const std::string& error)
{
    LogCallback("conversion data error", error);
}
void AppsFlyerTrackerCallbacks::onValidateInApp(const std::string& result)
{
    LogCallback("receipt validated", result);
}
void AppsFlyerTrackerCallbacks::onValidateInAppFailure(const std::string& error)
{
    LogCallback("receipt validation error", error);
}
void AppsFlyerTrackerCallbacks::onAppOpenAttribution(const std::string& attribution)
{
    LogCallback("app-open attribution", attribution);
}
void AppsFlyerTrackerCallbacks::onAppOpenAttributionFailure(const std::string& error)
{
    LogCallback("app-open attribution error", error);
}
void AppsFlyerTrackerCallbacks::onInAppBillingSuccess(const std::string& result)
{
    LogCallback("in-app billing", result);
}
void AppsFlyerTrackerCallbacks::onInAppBillingFailure(const std::string& error)
{
    LogCallback("in-app billing error", error);
}
void AppsFlyerTrackerCallbacks::onInviteLinkGenerated(const std::string& link)
{
    LogCallback("invite link", link);
}
void AppsFlyerTrackerCallbacks::onOpenStoreLinkGenerated(const std::string& link)
{
    LogCallback("store link", link);
}

} // namespace GameSdk
