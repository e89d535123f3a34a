/*
 * Copies the in-memory data folder to IndexedDB, driven by two end-of-frame systems and by the
 * page being hidden. The system at order 999 records in `s_pendingCommit` whether settings await
 * their commit at 1000, and the one at 1001 reads that flag and the timer. Both routes end in one
 * JavaScript routine, whose state on `Module` keeps write-backs from overlapping.
 */
#include "engine/platform/web_storage.h"

#include "engine/core/engine.h"
#include "engine/store/prefs.h"

#include <emscripten.h>

namespace engine
{
namespace
{
bool s_pendingCommit = false;
double s_lastFlush = 0.0;

// clang-format off
EM_JS(void, KelvaroSyncStore, (), {
    const state = Module.kelvaroStore || (Module.kelvaroStore = {busy: false, again: false, done: 0});
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    const run = function() {
        FS.syncfs(false, function(error) {
            if (error) console.error("kelvaro: cannot write the data folder to IndexedDB: " + error);
            // Failed write-backs count too, so a rising count does not prove that the data was
            // stored.
            state.done++;
            // `busy` stays true across the rerun, so a request arriving then is queued as well.
            if (state.again) { state.again = false; run(); return; }
            state.busy = false;
        });
    };
    run();
});

EM_JS(int, KelvaroSyncCount, (), {
    return Module.kelvaroStore ? Module.kelvaroStore.done : 0;
});

EM_JS(void, KelvaroListenForHide, (), {
    const hide = function() { Module._kelvaro_web_page_hidden(); };
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") hide();
    });
    window.addEventListener("pagehide", hide);
});
// clang-format on
} // namespace

void WebStorage::Install(Engine& engine)
{
    // Around the stored settings' commit (order 1000): did this frame write any?
    engine.AddSystem(
        FramePhase::EndOfFrame, "web-store-note", [](float) { s_pendingCommit = Prefs::HasPendingWrites(); },
        999);
    engine.AddSystem(
        FramePhase::EndOfFrame, "web-store",
        [](float)
        {
            const double now = emscripten_get_now() / 1000.0;
            // With the last flush at 12.0 s, a frame at 12.5 s writes only if settings were
            // pending; that restarts the interval, making the next timed flush due at 13.5 s.
            if (s_pendingCommit || now - s_lastFlush >= FLUSH_INTERVAL_SECONDS)
            {
                s_lastFlush = now;
                Flush();
            }
        },
        1001);
    KelvaroListenForHide();
}

void WebStorage::Flush()
{
    KelvaroSyncStore();
}

int WebStorage::FlushCount()
{
    return KelvaroSyncCount();
}

} // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void kelvaro_web_page_hidden()
{
    // The page may never run another frame: the stored settings and the folder go now.
    engine::Prefs::Save();
    engine::WebStorage::Flush();
}
