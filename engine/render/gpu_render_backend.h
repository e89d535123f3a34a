/** @file
 * `GpuRenderBackend` (internal to the renderer): drawing through an SDL renderer (the GPU where
 * there is one). A batch gathers its vertices here and goes to SDL's geometry API as one call.
 */
#pragma once

#include "engine/render/render_backend.h"

#include <cstdint>
#include <vector>

struct SDL_Texture;

namespace engine
{

class GpuRenderBackend final : public RenderBackend
{
public:
    /// Draws through `renderer`, whose output is `height` pixels high; `serial` names the
    /// display (textures keep one native copy per display).
    GpuRenderBackend(SDL_Renderer* renderer, std::uint64_t serial, int height);

    bool IsSoftware() const override { return false; }
    SDL_Renderer* Native() const override { return _renderer; }
    void Clear(Color color) override;
    void FillRect(const Rect& rect, Color color, bool blend) override;
    bool Prepare(const Texture* texture) override;
    void StartBatch() override { _batchNative = _preparedNative; }
    void DrawTriangles(const Texture* texture, const TriangleList& triangles) override;
    void SendBatch() override;
    void SetClip(const PixelClip* clip) override;
    std::size_t Finish() override { return 0; }

private:
    /// One vertex of the open batch; uv mapped into `texture`'s atlas when it is a view.
    void AppendVertex(const Vertex& v, const Texture* texture);
    float FlipY(float y) const { return static_cast<float>(_height) - y; }

    SDL_Renderer* _renderer;
    std::uint64_t _serial;
    int _height;
    SDL_Texture* _preparedNative = nullptr;
    SDL_Texture* _batchNative = nullptr;
    std::vector<float> _scratchXY;
    std::vector<float> _scratchUV;
    std::vector<std::uint32_t> _scratchColor;
    std::vector<int> _scratchIndices;
};

} // namespace engine
