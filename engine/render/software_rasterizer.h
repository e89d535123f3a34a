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
 * Drawing calls are recorded and carried out by `Flush`, which splits the target into strips
 * of rows drawn at the same time by worker threads, one thread per core the process may use
 * (each strip runs every command in order, so the picture is the same as drawn by one thread).
 * A strip is drawn in scratch rows of its thread's own, which stay in the cache while sprites
 * blend over them, and is written to the target once, finished, past the cache.
 * Only `Flush` touches the target; textures drawn stay alive until it returns (their surfaces
 * are reference counted).
 *
 * Only what changed is drawn again: the target keeps the last flush's picture, and a flush
 * compares its commands with the last flush's. Commands found in both, in the same order, draw
 * the same pixels; the pixels that a command found in only one of the two may cover (its
 * bounding box, in tiles of 64 × 32 pixels) are drawn again, by every command clipped to
 * them. A pixel's colour depends only on the commands covering it, in their order, so the
 * picture is the one a full drawing would give (a sprite's texel steps start from its own
 * edge, not from the tile's, to keep that exact). A board at rest costs the comparison.
 *
 * Unchanged layers are drawn once: when a flush begins with a clear and its first commands are
 * the same as the last flush's (the background and the box of a game frame), the picture after
 * those commands is kept, and later flushes that begin with the same commands start from a copy
 * of it. Commands compare by value and by the texture surface they read, whose pixels never
 * change (a texture's surface is never drawn into); the kept commands hold their surfaces.
 * Keeping a new picture takes a drawing of everything, so it is taken only in a flush that
 * draws most of the picture anyway.
 *
 * Coordinates here are SDL's: pixels of the target with the origin at the top-left; texture
 * coordinates are in texels from the texture's top-left. A pixel is covered when its centre
 * lies inside the triangle, with half-open edges, so triangles that share an edge never
 * leave gaps or draw a pixel twice.
 */
#pragma once

#include "engine/core/math_types.h"

#include <atomic>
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
    /// One triangle; `texture` (ARGB8888) may be null for plain colour. `owner`, when set, is
    /// the surface whose pixels `texture` borrows (an atlas): it is kept alive as well.
    void DrawTriangle(const SDL_Surface* texture, const RasterVertex& a, const RasterVertex& b,
                      const RasterVertex& c, const SDL_Surface* owner = nullptr);

    /// Carries out the recorded commands.
    void Flush();
    std::size_t PendingCommands() const { return _commands.size(); }
    /// Commands of the last flush that started from the kept picture (0: drawn in full).
    std::size_t RestoredCommands() const { return _restored; }
    /// Pixels the last flush drew again (`Width() * Height()` when it drew everything).
    std::size_t RedrawnPixels() const { return _redrawn; }

    /// Process-wide: the plain drawing, as before the kept picture, the redrawing of changes
    /// only, the strips and the blending of several pixels at once, with a band of rows per
    /// hardware thread. The picture tests compare the fast drawing with it exactly, and the
    /// benchmarks take their ratio against it (read at each flush).
    static void SetReferencePath(bool on) { s_referencePath = on; }
    static bool ReferencePath() { return s_referencePath; }

    /// Ways of blending a row of a sprite, narrowest first; all give the same pixels.
    enum class SpanKernel : std::uint8_t
    {
        Portable, ///< four pixels at a time through the compiler's vector types
        Avx2,     ///< eight
        Avx512,   ///< sixteen
    };
    /// Process-wide: blend with at most `widest` (the tests compare the pictures of each way;
    /// by default the widest this processor has is used).
    static void LimitSpanKernel(SpanKernel widest) { s_kernelLimit = widest; }
    /// The way rows are blended now: the widest the processor has, within the limit.
    static SpanKernel ActiveSpanKernel();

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
        SDL_Surface* owner; ///< whose pixels `texture` borrows, or null
        RasterVertex v[3];
    };

    /// Draws strips of `_drawStrips` until none is left (every drawing thread runs this).
    void RunStrips();
    /// Draws the dirty tiles of strip `strip`: from the kept picture after the first `_restore`
    /// commands when that is set, keeping the picture after `_snapshot` commands when that is
    /// set (only in flushes that draw everything).
    void RunStrip(int strip);
    /// Rows drawn together: 32 rows of 1080 pixels are 135 KiB, well inside a core's cache.
    static constexpr int STRIP_ROWS = 32;
    /// Tile columns of a strip: one bit each in a strip's dirty mask.
    static constexpr int MAX_TILES = 64;
    static constexpr int MIN_TILE_WIDTH = 64;
    /// Picks `_restore` and `_snapshot` for the commands about to be drawn.
    void PlanKeptPicture();
    /// Fills `_dirty`: every tile, or those that the commands differing from the last flush's
    /// may cover.
    void PlanDirtyTiles();
    /// Marks the tiles of the commands found in only one of this flush and the last one.
    void MarkChanges();
    void MarkAll();
    void MarkBounds(const Command& command);
    static bool SameCommand(const Command& a, const Command& b);
    static void Retain(std::vector<Command>& commands, std::size_t count);
    static void ReleaseAll(std::vector<Command>& commands);
    /// Where commands draw: the target, or a strip's scratch rows (which stay in the cache and
    /// go to the target once, finished).
    struct Canvas
    {
        std::uint32_t* pixels;
        std::ptrdiff_t pitch; ///< in pixels
        int firstRow;         ///< the target row that `pixels` shows
        std::uint32_t* Row(int y) const { return pixels + (y - firstRow) * pitch; }
    };
    /// Draws the pixels of `command` inside `clip` (inside the command's own clip).
    void Execute(const Command& command, Clip clip, const Canvas& canvas);
    void FillRectNow(const Command& command, Clip clip, const Canvas& canvas);
    template <bool TEXTURED, bool MODULATE, bool GOURAUD>
    void FillTriangle(const Command& command, Clip clip, const Canvas& canvas);
    /// Draws strips of every flush after generation `seen`.
    void Worker(std::uint64_t seen);
    void StartWorkers();
    void StopWorkers();

    [[maybe_unused]] SDL_Surface* _target; ///< the surface `_pixels` points into
    std::uint32_t* _pixels;
    int _pitch; ///< in pixels
    int _width;
    int _height;
    Clip _clip;
    std::vector<Command> _commands;

    // The kept picture (see the file comment).
    std::vector<std::uint32_t> _kept;   ///< width × height pixels, rows packed
    std::vector<Command> _keptCommands; ///< what it shows (their surfaces retained)
    std::vector<Command> _previous;     ///< the last flush's commands (retained)
    std::size_t _restore = 0;
    std::size_t _snapshot = 0;
    std::size_t _restored = 0;
    // What this flush draws (see the file comment).
    bool _targetValid = false; ///< the target shows `_previous`
    int _stripRows = STRIP_ROWS;
    int _tileWidth = MIN_TILE_WIDTH;
    std::vector<std::uint64_t> _dirty; ///< per strip, a bit per tile column
    std::vector<int> _drawStrips;      ///< strips with dirty tiles
    std::atomic<std::size_t> _nextStrip{0};
    std::size_t _redrawn = 0;
    int _framesLonger = 0;        ///< flushes in a row whose unchanged start was longer than the kept one
    std::size_t _longerStart = 0; ///< the shortest of those starts
    static inline bool s_referencePath = false;
    static inline SpanKernel s_kernelLimit = SpanKernel::Avx512;

    // Drawing threads: the flushing thread and `_bands - 1` workers take strips in turn.
    int _threads; ///< asked for; 0: one per usable core
    int _bands = 1;
    bool _workersForReference = false;
    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::uint64_t _generation = 0;
    int _busy = 0;
    bool _stop = false;
};

} // namespace engine
