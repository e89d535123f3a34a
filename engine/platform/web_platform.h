/** @file
 * `WebPlatform`: the browser's back-end of the platform, beside the desktop's.
 *
 * The browser build runs on the page's one thread (no worker threads: they would need special
 * headers from the host), its data folder lives in the browser's IndexedDB (`WebStorage`), and
 * the host bridge reaches the browser's own services where it has them: vibration
 * (navigator.vibrate), the clipboard (navigator.clipboard), links and mail (a new tab, mailto:),
 * the device language (navigator.language) and the screen (its CSS size and pixel ratio). The
 * rest is the desktop stand-in's: the simulated ads (their network's side runs in the frame's
 * poll), attribution from a file, the trusted clock, the toast strip drawn over the game.
 */
#pragma once

#include "engine/platform/platform.h"

#include <string>

namespace engine
{

class WebPlatform
{
public:
    /// First thing of the browser build's start: no thread of ours is started from here on.
    static void PrepareProcess();
    /// Installs the stand-ins as `Platform::InstallDesktop` does, with the browser's host
    /// bridge. Throws as `InstallDesktop` does on a bad settings file.
    static void Install(const PlatformOptions& options);
    /// The browser's language as a locale name ("th", "en_US"); empty when it names none.
    static std::string BrowserLanguage();
};

} // namespace engine
