/** @file
 * `WebStorage`: the browser build's data folder, kept in the browser's IndexedDB.
 *
 * The page mounts the folder (emscripten's IDBFS) and reads it back from IndexedDB before the
 * game starts (web/kelvaro.js). From then on the files live in memory and are written back:
 * after every frame whose stored settings were committed, once a second while anything else
 * (report queue, log, records) may have changed, and at once when the page is hidden or left
 * (visibilitychange, pagehide), after the stored settings are saved. One write-back runs at a
 * time; a request during one is done right after it. A closed tab thus loses at most the last
 * second of files other than the stored settings.
 */
#pragma once

namespace engine
{

class Engine;

class WebStorage
{
public:
    /// Seconds between write-backs of the folder while the game runs.
    static constexpr double FLUSH_INTERVAL_SECONDS = 1.0;

    /// Adds the end-of-frame write-back to `engine` and listens for the page being hidden.
    static void Install(Engine& engine);
    /// Starts a write-back of the whole folder to IndexedDB (or marks one to follow the
    /// write-back in flight).
    static void Flush();
    /// Write-backs finished so far (tests and tools read it from the page).
    static int FlushCount();
};

} // namespace engine
