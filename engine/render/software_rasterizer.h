/** @file
 * `SoftwareRasterizer`: the CPU drawing behind headless runs and machines without a GPU
 * (internal to engine/render; everything else draws through `RenderContext`).
 *
 * It draws triangles (textured with nearest-texel sampling, and/or coloured per vertex,
 * blended by alpha) and rectangles into a 32-bit ARGB surface. It exists because SDL's own
 * software renderer is too slow for a board of turned, scaled sprites (its scaled, tinted and
 * rotated copies take several times longer per pixel than its plain copies) and because its
 * triangle path samples textures one texel short.
 *
 * Drawing calls are recorded and carried out by `Flush`, which splits the target into bands
 * of rows drawn at the same time by a few worker threads (each band runs every command in
 * order, so the picture is the same as drawn by one thread). Only `Flush` touches the target;
 * textures drawn stay alive until it returns (their surfaces are reference counted).
 *
 * Coordinates here are SDL's: pixels of the target with the origin at the top-left; texture
 * coordinates are in texels from the texture's top-left. A pixel is covered when its centre
 * lies inside the triangle, with half-open edges, so triangles that share an edge never
 * leave gaps or draw a pixel twice.
 */
#pragma once

#include "engine/core/math_types.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace engine
{

struct RasterVertex
{
    float x = 0.0f; ///< target pixels from the left
    float y = 0.0f; ///< target pixels from the top
    float u = 0.0f; ///< texels from the left
    float v = 0.0f; ///< texels from the top
    Color color;
};

class SoftwareRasterizer
{
public:
    struct Clip
    {
        int x0, y0, x1, y1; ///< pixels, half-open
    };

    /// Draws into `target` (ARGB8888, kept by the caller) with up to `threads` threads
    /// (0: as many as the machine has, at most 8).
    explicit SoftwareRasterizer(SDL_Surface* target, int threads = 0);
    ~SoftwareRasterizer();
    SoftwareRasterizer(const SoftwareRasterizer&) = delete;
    SoftwareRasterizer& operator=(const SoftwareRasterizer&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }

    /// Restricts the following commands to `clip` (clamped to the target).
    void SetClip(Clip clip);
    void ResetClip();

    /// The whole target, whatever the clip.
    void Clear(Color color);
    /// Pixels whose centres lie in [x0, x1) × [y0, y1).
    void FillRect(float x0, float y0, float x1, float y1, Color color, bool blend);
    /// One triangle; `texture` (ARGB8888) may be null for plain colour.
    void DrawTriangle(const SDL_Surface* texture, const RasterVertex& a, const RasterVertex& b,
                      const RasterVertex& c);

    /// Carries out the recorded commands.
    void Flush();
    std::size_t PendingCommands() const { return _commands.size(); }

private:
    enum class Kind : std::uint8_t
    {
        Clear,
        Fill,
        Triangle,
    };
    struct Command
    {
        Kind kind;
        bool blend;
        Clip clip;
        Color color;
        SDL_Surface* texture;
        RasterVertex v[3];
    };

    void Run(int rowBegin, int rowEnd);
    void Execute(const Command& command, Clip clip);
    void FillRectNow(const Command& command, Clip clip);
    template <bool TEXTURED, bool MODULATE, bool GOURAUD>
    void FillTriangle(const Command& command, Clip clip);
    void Worker(int band);

    SDL_Surface* _target;
    std::uint32_t* _pixels;
    int _pitch; ///< in pixels
    int _width;
    int _height;
    Clip _clip;
    std::vector<Command> _commands;

    // Band workers: band 0 is drawn by the flushing thread, band i by worker i - 1.
    int _bands = 1;
    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::uint64_t _generation = 0;
    int _busy = 0;
    bool _stop = false;
};

} // namespace engine
