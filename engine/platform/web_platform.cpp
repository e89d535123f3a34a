#include "engine/platform/web_platform.h"

#include "engine/core/debug_log.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/sched/worker_threads.h"

#include <cstdlib>
#include <emscripten.h>
#include <memory>

namespace engine
{
namespace
{

// clang-format off
EM_JS(char*, KelvaroBrowserLanguage, (), {
    const tag = (navigator.language || "").replace(/[^A-Za-z0-9-]/g, "").slice(0, 35);
    return stringToNewUTF8(tag);
});

EM_JS(void, KelvaroVibrate, (double milliseconds), {
    if (navigator.vibrate) navigator.vibrate(Math.max(0, Math.min(milliseconds, 10000)));
});

EM_JS(int, KelvaroCopyText, (const char* text), {
    const value = UTF8ToString(text);
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(value).catch(function(e) { console.warn("clipboard: " + e); });
    return 1;
});

EM_JS(int, KelvaroOpenLink, (const char* url), {
    const link = UTF8ToString(url);
    if (link.startsWith("mailto:")) { window.location.href = link; return 1; }
    // With "noopener" the browser answers null even when the tab opened.
    window.open(link, "_blank", "noopener");
    return 1;
});
// The Web Share API with the picture where the browser shares files, else the page's address;
// without the API, the address is copied (and said so in a toast by the caller's text).
EM_JS(int, KelvaroShare, (const char* picture, const char* title), {
    const path = UTF8ToString(picture);
    const heading = UTF8ToString(title) || document.title;
    const page = window.location.origin + window.location.pathname;
    let data = {title: heading, url: page};
    try {
        const bytes = FS.readFile(path);
        const file = new File([bytes], path.split("/").pop() || "kelvaro.png", {type: "image/png"});
        if (navigator.canShare && navigator.canShare({files: [file]})) data = {title: heading, files: [file]};
    } catch (e) {
        // no such picture: the page's address alone
    }
    if (navigator.share) {
        navigator.share(data).catch(function(e) { console.warn("share: " + e); });
        return 1;
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(page).catch(function(e) { console.warn("clipboard: " + e); });
        return 1;
    }
    return 0;
});
// clang-format on

} // namespace

void WebPlatform::PrepareProcess()
{
    SetWorkerThreadsAvailable(false);
}

std::string WebPlatform::BrowserLanguage()
{
    char* tag = KelvaroBrowserLanguage();
    std::string name = tag ? tag : "";
    std::free(tag);
    // "pt-BR" is "pt_BR" as a locale name.
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

void WebPlatform::Install(const PlatformOptions& options)
{
    Platform::InstallDesktop(options);

    HostSettings host;
    host.dataDir = options.dataDir;
    host.screenWidth = options.screenWidth;
    host.screenHeight = options.screenHeight;
    host.openLinks = true;
    host.language = options.language.empty() ? BrowserLanguage() : options.language;
    host.urlOpener = [](const std::string& url) { return KelvaroOpenLink(url.c_str()) != 0; };
    host.vibrator = [](std::int64_t milliseconds) { KelvaroVibrate(static_cast<double>(milliseconds)); };
    host.clipboardWriter = [](const std::string& text) { return KelvaroCopyText(text.c_str()) != 0; };
    host.sharer = [](const std::string& picture, const std::string& title)
    { return KelvaroShare(picture.c_str(), title.c_str()) != 0; };
    // The browser answers for the network (navigator.onLine is no promise either way): a
    // request that fails says so itself.
    host.networkReachable = [] { return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0; };
    Platform::SetHost(std::make_unique<DesktopHostApplication>(std::move(host)));
}

} // namespace engine
