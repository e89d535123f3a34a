/** @file
 * `LayerMessage`: what a push or a dispatch hands to a layer. The layer stack owns every
 * message passed to it and gives it back (`Recycle`) once the layer had it, or when it is
 * dropped; pooled messages return to their pool there.
 */
#pragma once

#include <memory>
#include <string>

class LayerMessage
{
public:
    virtual ~LayerMessage() = default;
    /// Returns the message to its pool; plain messages have nothing to do.
    virtual void Recycle() { recycled = true; }

    /// What the message asks (free text for the layers that read it).
    std::string what;
    bool recycled = false;
};

using LayerMessagePtr = std::shared_ptr<LayerMessage>;
