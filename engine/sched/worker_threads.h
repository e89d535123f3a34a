/** @file
 * Whether this process may start threads of its own.
 *
 * The desktop may. The browser build runs on the page's one thread: a page that starts
 * threads needs special headers from the host that serves it, and the game must run from any
 * static host. Each part that hands work to a thread of its own (the report queue's file
 * worker, the asynchronous file saver, bundle reads, the simulated ad network, the software
 * rasterizer's bands) asks here and, without threads, does the same work on the main thread,
 * in the same order.
 */
#pragma once

namespace engine
{

/// True unless the platform said otherwise (the browser build does so before anything starts).
bool WorkerThreadsAvailable();
/// Set once at start-up by the platform; tests of the main-thread paths set it too.
void SetWorkerThreadsAvailable(bool available);

} // namespace engine
