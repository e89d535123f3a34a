#include "engine/render/software_rasterizer.h"

#include "engine/sched/worker_threads.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVARO_RASTER_X86 1
#endif

namespace engine
{
namespace
{
/// ceil(v) as an int, without the library call that processors before SSE 4.1 need (the
/// drawing takes two a row); v is clamped to ±2^30 first.
inline int PixelCeil(float v)
{
    v = std::clamp(v, -1073741824.0f, 1073741824.0f);
    const int i = static_cast<int>(v); // toward zero
    return i + (v > static_cast<float>(i));
}

inline int ToByte(float v)
{
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

/// x / 255 for 0 <= x <= 255 * 255, exactly.
inline std::uint32_t Div255(std::uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

/// Source over destination, straight alpha (as SDL blends): a in 1..254.
inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                           std::uint32_t a)
{
    const std::uint32_t ia = 255 - a;
    const std::uint32_t dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF, da = dst >> 24;
    const std::uint32_t orr = Div255(r * a + dr * ia);
    const std::uint32_t og = Div255(g * a + dg * ia);
    const std::uint32_t ob = Div255(b * a + db * ia);
    const std::uint32_t oa = a + Div255(da * ia);
    return (oa << 24) | (orr << 16) | (og << 8) | ob;
}

using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));

/// Four texels over four target pixels, each exactly as `Blend` (and the opaque copy) does
/// it: the blend formula leaves a pixel unchanged at alpha 0 and copies the texel at 255, so
/// all four go through it at once. The alpha lane blends 255 (255·a + da·(255 − a), divided,
/// is a + Div255(da·(255 − a)), as `Blend` computes it).
inline void Blend4(std::uint32_t* out, U32x4 t)
{
    const U32x4 alpha = t >> 24;
    if ((alpha[0] | alpha[1] | alpha[2] | alpha[3]) == 0)
        return;
    if ((alpha[0] & alpha[1] & alpha[2] & alpha[3]) == 255)
    {
        std::memcpy(out, &t, sizeof t);
        return;
    }
    U32x4 d;
    std::memcpy(&d, out, sizeof d);
    const U16x16 s16 = __builtin_convertvector(reinterpret_cast<U8x16>(t | 0xFF000000u), U16x16);
    const U16x16 d16 = __builtin_convertvector(reinterpret_cast<U8x16>(d), U16x16);
    const U16x16 a16 = __builtin_convertvector(reinterpret_cast<U8x16>(alpha * 0x01010101u), U16x16);
    U16x16 x = s16 * a16 + d16 * (255 - a16);
    x = (x + 1 + (x >> 8)) >> 8;
    const U8x16 result = __builtin_convertvector(x, U8x16);
    std::memcpy(out, &result, sizeof result);
}

#ifdef KELVARO_RASTER_X86
/// (s·a + d·(255 − a)) / 255 in each 16-bit lane (bytes widened to words), as `Div255`.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendWords8(__m256i s, __m256i d, __m256i a)
{
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(s, a),
                                       _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

/// Eight pixels at once on processors with AVX2: the `count` pixels of `out`
/// from texels stepping by (du, dv) from (fu, fv) (16.16 fixed point, clamped to [0, maxU] ×
/// [0, maxV] as the plain drawing clamps them). Blends as `Blend4`; the last pixels, fewer than
/// eight, through masked loads and stores.
__attribute__((target("avx2"))) void BlendSpan8(std::uint32_t* out, int count, const std::uint32_t* texels,
                                                int texPitch, std::int32_t fu, std::int32_t fv,
                                                std::int32_t du, std::int32_t dv, std::int32_t maxU,
                                                std::int32_t maxV)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(fu), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(fv), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv)));
    const __m256i du8 = _mm256_set1_epi32(du * 8), dv8 = _mm256_set1_epi32(dv * 8);
    const __m256i hiU = _mm256_set1_epi32(maxU), hiV = _mm256_set1_epi32(maxV);
    const __m256i pitch = _mm256_set1_epi32(texPitch);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(255);
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i spread = _mm256_set1_epi32(0x01010101);
    for (int x = 0; x < count; x += 8)
    {
        const bool whole = x + 8 <= count;
        const __m256i live =
            whole ? _mm256_set1_epi32(-1) : _mm256_cmpgt_epi32(_mm256_set1_epi32(count - x), lanes);
        const __m256i tu = _mm256_srai_epi32(_mm256_max_epi32(_mm256_min_epi32(u, hiU), zero), 16);
        const __m256i tv = _mm256_srai_epi32(_mm256_max_epi32(_mm256_min_epi32(v, hiV), zero), 16);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(tv, pitch), tu);
        // Lanes past the end read texel 0 and count as clear: alpha 0 leaves their pixels as
        // they are. Eight loads: on the processors measured, faster than a gathered load.
        alignas(32) std::int32_t at8[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at8), _mm256_and_si256(index, live));
        const __m256i t = _mm256_and_si256(
            _mm256_setr_epi32(static_cast<int>(texels[at8[0]]), static_cast<int>(texels[at8[1]]),
                              static_cast<int>(texels[at8[2]]), static_cast<int>(texels[at8[3]]),
                              static_cast<int>(texels[at8[4]]), static_cast<int>(texels[at8[5]]),
                              static_cast<int>(texels[at8[6]]), static_cast<int>(texels[at8[7]])),
            live);
        u = _mm256_add_epi32(u, du8);
        v = _mm256_add_epi32(v, dv8);
        const __m256i alpha = _mm256_srli_epi32(t, 24);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, zero))) == 0xFF)
            continue;
        int* at = reinterpret_cast<int*>(out + x);
        if (whole && _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, opaque))) == 0xFF)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), t);
            continue;
        }
        const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                : _mm256_maskload_epi32(at, live);
        const __m256i s = _mm256_or_si256(t, alphaByte);
        const __m256i a = _mm256_mullo_epi32(alpha, spread);
        // Half the bytes at a time in 16-bit lanes: (s·a + d·(255 − a)) / 255 as Div255.
        const __m256i lo = BlendWords8(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero),
                                       _mm256_unpacklo_epi8(a, zero));
        const __m256i hi = BlendWords8(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero),
                                       _mm256_unpackhi_epi8(a, zero));
        const __m256i result = _mm256_packus_epi16(lo, hi);
        if (whole)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), result);
        else
            _mm256_maskstore_epi32(at, live, result);
    }
}

/// Copies `count` pixels to memory that will not be read again soon (the finished strip into
/// the target): whole 32-byte blocks are written past the cache, with no read of what they replace.
__attribute__((target("avx2"))) void StreamCopyAvx2(std::uint32_t* to, const std::uint32_t* from,
                                                    std::size_t count)
{
    std::size_t head = 0;
    while (head < count && (reinterpret_cast<std::uintptr_t>(to + head) & 31) != 0)
        ++head;
    std::memcpy(to, from, head * 4);
    std::size_t i = head;
    for (; i + 8 <= count; i += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    std::memcpy(to + i, from + i, (count - i) * 4);
    _mm_sfence(); // seen by the thread that waits for the flush
}

// GCC 12's AVX-512 header reads an undefined vector in its own helpers (`_mm512_undefined_*`).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
/// `BlendWords8` for sixteen pixels.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i BlendWords16(__m512i s, __m512i d,
                                                                                       __m512i a)
{
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(s, a),
                                       _mm512_mullo_epi16(d, _mm512_sub_epi16(_mm512_set1_epi16(255), a)));
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(x, _mm512_set1_epi16(1)), _mm512_srli_epi16(x, 8)), 8);
}

/// Sixteen pixels at once on processors with AVX-512: the same pixels as `BlendSpan8`. The
/// texels come in one gathered load, and the last pixels of the span are masked lanes.
__attribute__((target("avx512f,avx512bw"))) void
BlendSpan16(std::uint32_t* out, int count, const std::uint32_t* texels, int texPitch, std::int32_t fu,
            std::int32_t fv, std::int32_t du, std::int32_t dv, std::int32_t maxU, std::int32_t maxV)
{
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(fu), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(du)));
    __m512i v = _mm512_add_epi32(_mm512_set1_epi32(fv), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(dv)));
    const __m512i du16 = _mm512_set1_epi32(du * 16), dv16 = _mm512_set1_epi32(dv * 16);
    const __m512i hiU = _mm512_set1_epi32(maxU), hiV = _mm512_set1_epi32(maxV);
    const __m512i pitch = _mm512_set1_epi32(texPitch);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i opaque = _mm512_set1_epi32(255);
    const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i spread = _mm512_set1_epi32(0x01010101);
    for (int x = 0; x < count; x += 16)
    {
        const __mmask16 live = count - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - x)) - 1);
        const __m512i tu = _mm512_srai_epi32(_mm512_max_epi32(_mm512_min_epi32(u, hiU), zero), 16);
        const __m512i tv = _mm512_srai_epi32(_mm512_max_epi32(_mm512_min_epi32(v, hiV), zero), 16);
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(tv, pitch), tu);
        const __m512i t = _mm512_mask_i32gather_epi32(zero, live, index, texels, 4);
        u = _mm512_add_epi32(u, du16);
        v = _mm512_add_epi32(v, dv16);
        const __m512i alpha = _mm512_srli_epi32(t, 24);
        const __mmask16 shown = _mm512_mask_cmpneq_epi32_mask(live, alpha, zero);
        if (shown == 0)
            continue;
        std::uint32_t* at = out + x;
        if (_mm512_mask_cmpeq_epi32_mask(live, alpha, opaque) == live)
        {
            _mm512_mask_storeu_epi32(at, live, t);
            continue;
        }
        const __m512i d = _mm512_maskz_loadu_epi32(live, at);
        const __m512i s = _mm512_or_si512(t, alphaByte);
        const __m512i a = _mm512_mullo_epi32(alpha, spread);
        const __m512i lo = BlendWords16(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero),
                                        _mm512_unpacklo_epi8(a, zero));
        const __m512i hi = BlendWords16(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero),
                                        _mm512_unpackhi_epi8(a, zero));
        _mm512_mask_storeu_epi32(at, shown, _mm512_packus_epi16(lo, hi));
    }
}
#pragma GCC diagnostic pop

/// The widest span blending this processor has.
const SoftwareRasterizer::SpanKernel WIDEST_KERNEL =
    __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        ? SoftwareRasterizer::SpanKernel::Avx512
    : __builtin_cpu_supports("avx2") ? SoftwareRasterizer::SpanKernel::Avx2
                                     : SoftwareRasterizer::SpanKernel::Portable;

void StreamCopy(std::uint32_t* to, const std::uint32_t* from, std::size_t count)
{
    if (WIDEST_KERNEL >= SoftwareRasterizer::SpanKernel::Avx2)
        StreamCopyAvx2(to, from, count);
    else
        std::memcpy(to, from, count * 4);
}
#else
// Other processors (phones) blend four pixels at a time through the vector types.
constexpr SoftwareRasterizer::SpanKernel WIDEST_KERNEL = SoftwareRasterizer::SpanKernel::Portable;
void BlendSpan8(std::uint32_t*, int, const std::uint32_t*, int, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, std::int32_t, std::int32_t)
{
}
void BlendSpan16(std::uint32_t*, int, const std::uint32_t*, int, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t, std::int32_t, std::int32_t)
{
}

void StreamCopy(std::uint32_t* to, const std::uint32_t* from, std::size_t count)
{
    std::memcpy(to, from, count * 4);
}
#endif

/// Cores this process may run on (its affinity mask: `taskset` and containers narrow it).
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

/// The dirty-mask bits of `count` tile columns from column `first`.
std::uint64_t TileBits(int first, int count)
{
    return (count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1) << first;
}

bool SameVertex(const RasterVertex& a, const RasterVertex& b)
{
    return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.color == b.color;
}

/// Attribute plane: value(x, y) = base + dx * x + dy * y (pixel centres).
struct Plane
{
    float base, dx, dy;
};

Plane MakePlane(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float va, float vb,
                float vc, float invArea)
{
    const float dx = ((vb - va) * (c.y - a.y) - (vc - va) * (b.y - a.y)) * invArea;
    const float dy = ((vc - va) * (b.x - a.x) - (vb - va) * (c.x - a.x)) * invArea;
    return {va - dx * a.x - dy * a.y, dx, dy};
}

/// A triangle's three edges, each taken from its upper end so that triangles sharing it
/// compute the very same crossings.
struct Edges
{
    struct Edge
    {
        float x0, y0, y1, slope;
    };
    Edge edge[3];
    int count = 0;

    Edges(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        const RasterVertex* v[3] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i)
        {
            const RasterVertex* p = v[i];
            const RasterVertex* q = v[(i + 1) % 3];
            if (p->y == q->y)
                continue;
            if (p->y > q->y)
                std::swap(p, q);
            edge[count++] = {p->x, p->y, q->y, (q->x - p->x) / (q->y - p->y)};
        }
    }

    /// The crossings of the row whose centre is at `yc`; false when the row misses.
    bool Row(float yc, float& xl, float& xr) const
    {
        xl = 1e30f, xr = -1e30f;
        int hits = 0;
        for (int e = 0; e < count; ++e)
        {
            if (yc < edge[e].y0 || yc >= edge[e].y1)
                continue;
            const float x = edge[e].x0 + (yc - edge[e].y0) * edge[e].slope;
            xl = std::min(xl, x);
            xr = std::max(xr, x);
            ++hits;
        }
        return hits >= 2;
    }
};

} // namespace

SoftwareRasterizer::SoftwareRasterizer(SDL_Surface* target, int threads)
    : _target(target), _pixels(static_cast<std::uint32_t*>(target->pixels)), _pitch(target->pitch / 4),
      _width(target->w), _height(target->h), _clip{0, 0, target->w, target->h}, _threads(threads)
{
    StartWorkers();
}

void SoftwareRasterizer::StartWorkers()
{
    _workersForReference = s_referencePath;
    int threads = _threads;
    if (threads <= 0)
        threads = s_referencePath
                      ? static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())))
                      : std::min(8, UsableCores());
    // Bands of fewer than 64 rows are not worth a thread; without threads (the browser) the
    // caller's thread draws the one band.
    _bands = WorkerThreadsAvailable() ? std::clamp(threads, 1, std::max(1, _height / 64)) : 1;
    _stop = false;
    for (int band = 1; band < _bands; ++band)
        _workers.emplace_back([this, seen = _generation] { Worker(seen); });
}

void SoftwareRasterizer::StopWorkers()
{
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (auto& worker : _workers)
        worker.join();
    _workers.clear();
}

SoftwareRasterizer::~SoftwareRasterizer()
{
    StopWorkers();
    ReleaseAll(_commands);
    ReleaseAll(_keptCommands);
    ReleaseAll(_previous);
}

bool SoftwareRasterizer::SameCommand(const Command& a, const Command& b)
{
    return a.kind == b.kind && a.blend == b.blend && a.clip.x0 == b.clip.x0 && a.clip.y0 == b.clip.y0 &&
           a.clip.x1 == b.clip.x1 && a.clip.y1 == b.clip.y1 && a.color == b.color && a.texture == b.texture &&
           SameVertex(a.v[0], b.v[0]) && SameVertex(a.v[1], b.v[1]) && SameVertex(a.v[2], b.v[2]);
}

void SoftwareRasterizer::Retain(std::vector<Command>& commands, std::size_t count)
{
    commands.resize(std::min(count, commands.size()));
    for (const Command& c : commands)
    {
        if (c.texture)
            ++c.texture->refcount;
        if (c.owner)
            ++c.owner->refcount;
    }
}

void SoftwareRasterizer::ReleaseAll(std::vector<Command>& commands)
{
    for (const Command& c : commands)
    {
        if (c.texture)
            SDL_FreeSurface(c.texture);
        if (c.owner)
            SDL_FreeSurface(c.owner);
    }
    commands.clear();
}

void SoftwareRasterizer::PlanKeptPicture()
{
    _restore = _snapshot = 0;
    if (s_referencePath || _commands.front().kind != Kind::Clear)
        return;
    const std::size_t n = _commands.size();
    const std::size_t kept = _keptCommands.size();
    if (kept > 0 && kept <= n &&
        std::equal(_keptCommands.begin(), _keptCommands.end(), _commands.begin(), SameCommand))
        _restore = kept;
    // The start that this flush shares with the last one.
    std::size_t same = 0;
    const std::size_t limit = std::min(n, _previous.size());
    while (same < limit && SameCommand(_commands[same], _previous[same]))
        ++same;
    // Keep a new picture when the kept one no longer fits, or when a longer start has stayed
    // the same for a while (a picture costs one more copy of the target).
    // The longer start must have held for 30 flushes, and the picture takes only what held
    // in all of them (a board at rest whose fruits still twitch now and then would otherwise
    // keep a picture that fails the next flush).
    if (same > _restore)
    {
        _longerStart = _framesLonger == 0 ? same : std::min(_longerStart, same);
        ++_framesLonger;
    }
    else
        _framesLonger = 0;
    if (same >= 2 && (_restore == 0 || _framesLonger >= 30))
    {
        _snapshot = _restore == 0 ? same : _longerStart;
        _framesLonger = 0;
        if (_kept.size() != static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height))
            _kept.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), 0);
    }
}

void SoftwareRasterizer::SetClip(Clip clip)
{
    _clip = {std::clamp(clip.x0, 0, _width), std::clamp(clip.y0, 0, _height), std::clamp(clip.x1, 0, _width),
             std::clamp(clip.y1, 0, _height)};
}

void SoftwareRasterizer::ResetClip()
{
    _clip = {0, 0, _width, _height};
}

void SoftwareRasterizer::Clear(Color color)
{
    // Everything before a clear is hidden by it.
    ReleaseAll(_commands);
    Command c{};
    c.kind = Kind::Clear;
    c.clip = {0, 0, _width, _height};
    c.color = color;
    _commands.push_back(c);
}

void SoftwareRasterizer::FillRect(float x0, float y0, float x1, float y1, Color color, bool blend)
{
    if (blend && color.a <= 0.0f)
        return;
    Command c{};
    c.kind = Kind::Fill;
    c.blend = blend;
    c.clip = _clip;
    c.color = color;
    c.v[0].x = x0, c.v[0].y = y0, c.v[1].x = x1, c.v[1].y = y1;
    // The pixels it covers: what changes when it does.
    c.clip.x0 = std::max(c.clip.x0, PixelCeil(x0 - 0.5f));
    c.clip.x1 = std::min(c.clip.x1, PixelCeil(x1 - 0.5f));
    c.clip.y0 = std::max(c.clip.y0, PixelCeil(y0 - 0.5f));
    c.clip.y1 = std::min(c.clip.y1, PixelCeil(y1 - 0.5f));
    if (!blend && x0 <= 0.0f && y0 <= 0.0f && x1 >= static_cast<float>(_width) &&
        y1 >= static_cast<float>(_height) && _clip.x0 == 0 && _clip.y0 == 0 && _clip.x1 == _width &&
        _clip.y1 == _height)
    {
        Clear(color); // covers everything: earlier commands need not run
        return;
    }
    if (c.clip.x0 >= c.clip.x1 || c.clip.y0 >= c.clip.y1)
        return;
    _commands.push_back(c);
}

void SoftwareRasterizer::DrawTriangle(const SDL_Surface* texture, const RasterVertex& a,
                                      const RasterVertex& b, const RasterVertex& c, const SDL_Surface* owner)
{
    if (a.color.a <= 0.0f && b.color.a <= 0.0f && c.color.a <= 0.0f)
        return;
    if (_clip.x0 >= _clip.x1 || _clip.y0 >= _clip.y1)
        return;
    Command command{};
    command.kind = Kind::Triangle;
    command.clip = _clip;
    // Only the pixels the triangle may cover (centres in [left, right) × [top, bottom)): strips
    // skip it fast, and it is what changes when the triangle does.
    command.clip.x0 = std::max(command.clip.x0, PixelCeil(std::min({a.x, b.x, c.x}) - 0.5f));
    command.clip.x1 = std::min(command.clip.x1, PixelCeil(std::max({a.x, b.x, c.x}) - 0.5f));
    command.clip.y0 = std::max(command.clip.y0, PixelCeil(std::min({a.y, b.y, c.y}) - 0.5f));
    command.clip.y1 = std::min(command.clip.y1, PixelCeil(std::max({a.y, b.y, c.y}) - 0.5f));
    if (command.clip.x0 >= command.clip.x1 || command.clip.y0 >= command.clip.y1)
        return;
    command.v[0] = a, command.v[1] = b, command.v[2] = c;
    if (texture)
    {
        // Kept alive until the flush: SDL_FreeSurface only frees at the last reference.
        command.texture = const_cast<SDL_Surface*>(texture);
        ++command.texture->refcount;
        if (owner)
        {
            command.owner = const_cast<SDL_Surface*>(owner);
            ++command.owner->refcount;
        }
    }
    _commands.push_back(command);
}

SoftwareRasterizer::SpanKernel SoftwareRasterizer::ActiveSpanKernel()
{
    return std::min(WIDEST_KERNEL, s_kernelLimit);
}

void SoftwareRasterizer::Flush()
{
    if (_commands.empty())
        return;
    if (_workersForReference != s_referencePath)
    {
        StopWorkers();
        StartWorkers();
    }
    PlanKeptPicture();
    PlanDirtyTiles();
    if (!_drawStrips.empty())
    {
        _nextStrip.store(0, std::memory_order_relaxed);
        if (_bands > 1 && _drawStrips.size() > 1)
        {
            {
                std::lock_guard lock(_mutex);
                ++_generation;
                _busy = _bands - 1;
            }
            _wake.notify_all();
            RunStrips();
            std::unique_lock lock(_mutex);
            _done.wait(lock, [this] { return _busy == 0; });
        }
        else
            RunStrips();
    }
    _targetValid = true;
    _restored = _restore;
    if (_snapshot > 0)
    {
        ReleaseAll(_keptCommands);
        _keptCommands = _commands;
        Retain(_keptCommands, _snapshot);
    }
    // The commands become the last flush's: their surfaces pass over as they are.
    ReleaseAll(_previous);
    _previous.swap(_commands);
}

void SoftwareRasterizer::Worker(std::uint64_t seen)
{
    for (;;)
    {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stop || _generation != seen; });
            if (_stop)
                return;
            seen = _generation;
        }
        RunStrips();
        {
            std::lock_guard lock(_mutex);
            --_busy;
        }
        _done.notify_one();
    }
}

void SoftwareRasterizer::PlanDirtyTiles()
{
    // The plain drawing draws a band of rows per thread, whole.
    _stripRows = s_referencePath ? (_height + _bands - 1) / _bands : STRIP_ROWS;
    _tileWidth = std::max(MIN_TILE_WIDTH, (_width + MAX_TILES - 1) / MAX_TILES);
    const int strips = (_height + _stripRows - 1) / _stripRows;
    _dirty.assign(static_cast<std::size_t>(strips), 0);
    if (s_referencePath || !_targetValid)
        MarkAll();
    else
        MarkChanges();
    auto count = [&]
    {
        _drawStrips.clear();
        _redrawn = 0;
        for (int strip = 0; strip < strips; ++strip)
        {
            const std::uint64_t mask = _dirty[static_cast<std::size_t>(strip)];
            if (mask == 0)
                continue;
            _drawStrips.push_back(strip);
            const int rows = std::min(_height, (strip + 1) * _stripRows) - strip * _stripRows;
            for (int tile = 0; tile < MAX_TILES; ++tile)
                if ((mask >> tile) & 1)
                    _redrawn += static_cast<std::size_t>(rows) *
                                static_cast<std::size_t>(std::min(_width, (tile + 1) * _tileWidth) -
                                                         tile * _tileWidth);
        }
    };
    count();
    // Keeping a new picture takes a drawing of everything: worth it when most of the picture is
    // drawn anyway (the kept picture then spares the next frames its start).
    const std::size_t all = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);
    if (_snapshot > 0 && _redrawn < all)
    {
        if (_redrawn * 2 < all)
            _snapshot = 0;
        else
        {
            MarkAll();
            count();
        }
    }
}

void SoftwareRasterizer::MarkChanges()
{
    // The commands of both flushes that match, in order (a common subsequence: inserted,
    // removed and replaced runs of up to LOOKAHEAD commands are passed over); everything
    // else is drawn again where it was and where it is.
    constexpr std::size_t LOOKAHEAD = 16;
    const std::vector<Command>& now = _commands;
    const std::vector<Command>& before = _previous;
    std::size_t i = 0, j = 0;
    while (i < now.size() && j < before.size())
    {
        if (SameCommand(now[i], before[j]))
        {
            ++i, ++j;
            continue;
        }
        std::size_t inserted = 1, removed = 1; // nothing found: one command replaced
        for (std::size_t k = 1; k <= LOOKAHEAD; ++k)
        {
            if (i + k < now.size() && SameCommand(now[i + k], before[j]))
            {
                inserted = k, removed = 0;
                break;
            }
            if (j + k < before.size() && SameCommand(now[i], before[j + k]))
            {
                inserted = 0, removed = k;
                break;
            }
            if (i + k < now.size() && j + k < before.size() && SameCommand(now[i + k], before[j + k]))
            {
                inserted = removed = k;
                break;
            }
        }
        for (std::size_t k = 0; k < inserted; ++k)
            MarkBounds(now[i + k]);
        for (std::size_t k = 0; k < removed; ++k)
            MarkBounds(before[j + k]);
        i += inserted, j += removed;
    }
    for (; i < now.size(); ++i)
        MarkBounds(now[i]);
    for (; j < before.size(); ++j)
        MarkBounds(before[j]);
}

void SoftwareRasterizer::MarkAll()
{
    std::fill(_dirty.begin(), _dirty.end(), TileBits(0, (_width + _tileWidth - 1) / _tileWidth));
}

void SoftwareRasterizer::MarkBounds(const Command& command)
{
    if (command.kind == Kind::Clear)
    {
        MarkAll();
        return;
    }
    const Clip& b = command.clip;
    if (b.x0 >= b.x1 || b.y0 >= b.y1)
        return;
    const int t0 = b.x0 / _tileWidth, t1 = (b.x1 - 1) / _tileWidth;
    const std::uint64_t bits = TileBits(t0, t1 - t0 + 1);
    for (int strip = b.y0 / _stripRows; strip <= (b.y1 - 1) / _stripRows; ++strip)
        _dirty[static_cast<std::size_t>(strip)] |= bits;
}

void SoftwareRasterizer::RunStrips()
{
    for (;;)
    {
        const std::size_t next = _nextStrip.fetch_add(1, std::memory_order_relaxed);
        if (next >= _drawStrips.size())
            return;
        RunStrip(_drawStrips[next]);
    }
}

void SoftwareRasterizer::RunStrip(int strip)
{
    // Every command over one strip before the next, so that the strip stays in the cache
    // while sprites blend over it: the target goes to memory once.
    const int rowBegin = strip * _stripRows;
    const int rowEnd = std::min(_height, rowBegin + _stripRows);
    const std::uint64_t mask = _dirty[static_cast<std::size_t>(strip)];
    const std::size_t rowPixels = static_cast<std::size_t>(_width);
    const Canvas target{_pixels, _pitch, 0};
    // Strips are drawn in scratch rows of the drawing thread's own; the plain drawing draws
    // its bands in the target.
    thread_local std::vector<std::uint32_t> scratchRows;
    Canvas canvas = target;
    if (!s_referencePath)
    {
        scratchRows.resize(rowPixels * STRIP_ROWS);
        canvas = {scratchRows.data(), _width, rowBegin};
    }
    // Each run of dirty tiles is drawn on its own, every command clipped to it.
    for (int tile = 0; tile < MAX_TILES;)
    {
        if (((mask >> tile) & 1) == 0)
        {
            ++tile;
            continue;
        }
        int end = tile;
        while (end < MAX_TILES && ((mask >> end) & 1) != 0)
            ++end;
        const Clip run{tile * _tileWidth, rowBegin, std::min(_width, end * _tileWidth), rowEnd};
        tile = end;
        if (run.x0 >= run.x1)
            break;
        const std::size_t runBytes = static_cast<std::size_t>(run.x1 - run.x0) * 4;
        auto copyRows = [&](const Canvas& to, const Canvas& from)
        {
            for (int y = rowBegin; y < rowEnd; ++y)
                std::memcpy(to.Row(y) + run.x0, from.Row(y) + run.x0, runBytes);
        };
        const Canvas kept{_kept.data(), _width, 0};
        if (_restore > 0)
            copyRows(canvas, kept);
        else if (canvas.pixels != _pixels && _commands.front().kind != Kind::Clear)
            copyRows(canvas, target); // what the commands draw over
        for (std::size_t i = _restore; i < _commands.size(); ++i)
        {
            if (i == _snapshot && _snapshot > 0)
                copyRows(kept, canvas);
            const Command& c = _commands[i];
            if (c.clip.y1 <= run.y0 || c.clip.y0 >= run.y1 || c.clip.x1 <= run.x0 || c.clip.x0 >= run.x1)
                continue;
            Execute(c,
                    {std::max(c.clip.x0, run.x0), std::max(c.clip.y0, run.y0), std::min(c.clip.x1, run.x1),
                     std::min(c.clip.y1, run.y1)},
                    canvas);
        }
        if (_snapshot > 0 && _snapshot == _commands.size())
            copyRows(kept, canvas);
        if (canvas.pixels != _pixels)
            for (int y = rowBegin; y < rowEnd; ++y)
                StreamCopy(target.Row(y) + run.x0, canvas.Row(y) + run.x0, runBytes / 4);
    }
}

void SoftwareRasterizer::Execute(const Command& c, Clip clip, const Canvas& canvas)
{
    switch (c.kind)
    {
    case Kind::Clear:
    {
        const std::uint32_t argb = (static_cast<std::uint32_t>(ToByte(c.color.a)) << 24) |
                                   (static_cast<std::uint32_t>(ToByte(c.color.r)) << 16) |
                                   (static_cast<std::uint32_t>(ToByte(c.color.g)) << 8) |
                                   static_cast<std::uint32_t>(ToByte(c.color.b));
        for (int y = clip.y0; y < clip.y1; ++y)
            std::fill(canvas.Row(y) + clip.x0, canvas.Row(y) + clip.x1, argb);
        return;
    }
    case Kind::Fill:
        FillRectNow(c, clip, canvas);
        return;
    case Kind::Triangle:
    {
        const RasterVertex& a = c.v[0];
        const bool uniform = a.color == c.v[1].color && a.color == c.v[2].color;
        const bool white = uniform && a.color == Color::White();
        if (c.texture)
        {
            if (white)
                FillTriangle<true, false, false>(c, clip, canvas);
            else if (uniform)
                FillTriangle<true, true, false>(c, clip, canvas);
            else
                FillTriangle<true, true, true>(c, clip, canvas);
        }
        else if (uniform)
            FillTriangle<false, true, false>(c, clip, canvas);
        else
            FillTriangle<false, true, true>(c, clip, canvas);
        return;
    }
    }
}

void SoftwareRasterizer::FillRectNow(const Command& c, Clip clip, const Canvas& canvas)
{
    const int x0 = std::max(clip.x0, PixelCeil(c.v[0].x - 0.5f));
    const int x1 = std::min(clip.x1, PixelCeil(c.v[1].x - 0.5f));
    const int y0 = std::max(clip.y0, PixelCeil(c.v[0].y - 0.5f));
    const int y1 = std::min(clip.y1, PixelCeil(c.v[1].y - 0.5f));
    if (x0 >= x1 || y0 >= y1)
        return;
    const std::uint32_t r = ToByte(c.color.r), g = ToByte(c.color.g), b = ToByte(c.color.b),
                        a = ToByte(c.color.a);
    const std::uint32_t solid = (a << 24) | (r << 16) | (g << 8) | b;
    for (int y = y0; y < y1; ++y)
    {
        std::uint32_t* row = canvas.Row(y);
        if (!c.blend || a == 255)
            std::fill(row + x0, row + x1, solid | (c.blend ? 0xFF000000u : 0u));
        else
            for (int x = x0; x < x1; ++x)
                row[x] = Blend(row[x], r, g, b, a);
    }
}

template <bool TEXTURED, bool MODULATE, bool GOURAUD>
void SoftwareRasterizer::FillTriangle(const Command& command, Clip clip, const Canvas& canvas)
{
    const SDL_Surface* texture = command.texture;
    const RasterVertex& a = command.v[0];
    const RasterVertex& b = command.v[1];
    const RasterVertex& c = command.v[2];
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-6f)
        return;
    const float invArea = 1.0f / area;

    // Rows whose centres lie in [top, bottom).
    const float top = std::min({a.y, b.y, c.y});
    const float bottom = std::max({a.y, b.y, c.y});
    const int row0 = std::max(clip.y0, PixelCeil(top - 0.5f));
    const int row1 = std::min(clip.y1, PixelCeil(bottom - 0.5f));
    if (row0 >= row1)
        return;

    Plane pu{}, pv{}, pr{}, pg{}, pb{}, pa{};
    const std::uint32_t* texels = nullptr;
    int texPitch = 0, texW = 0, texH = 0;
    if constexpr (TEXTURED)
    {
        pu = MakePlane(a, b, c, a.u, b.u, c.u, invArea);
        pv = MakePlane(a, b, c, a.v, b.v, c.v, invArea);
        texels = static_cast<const std::uint32_t*>(texture->pixels);
        texPitch = texture->pitch / 4;
        texW = texture->w;
        texH = texture->h;
    }
    std::uint32_t mr = 255, mg = 255, mb = 255, ma = 255;
    if constexpr (GOURAUD)
    {
        pr = MakePlane(a, b, c, a.color.r * 255.0f, b.color.r * 255.0f, c.color.r * 255.0f, invArea);
        pg = MakePlane(a, b, c, a.color.g * 255.0f, b.color.g * 255.0f, c.color.g * 255.0f, invArea);
        pb = MakePlane(a, b, c, a.color.b * 255.0f, b.color.b * 255.0f, c.color.b * 255.0f, invArea);
        pa = MakePlane(a, b, c, a.color.a * 255.0f, b.color.a * 255.0f, c.color.a * 255.0f, invArea);
    }
    else if constexpr (MODULATE)
    {
        mr = ToByte(a.color.r), mg = ToByte(a.color.g), mb = ToByte(a.color.b), ma = ToByte(a.color.a);
    }

    const SpanKernel kernel = ActiveSpanKernel();
    const Edges edges(a, b, c);
    for (int row = row0; row < row1; ++row)
    {
        const float yc = static_cast<float>(row) + 0.5f;
        float xl, xr;
        if (!edges.Row(yc, xl, xr))
            continue;
        // The attributes step from the span's own start, whatever part of it this call draws.
        const int start = std::max(command.clip.x0, PixelCeil(xl - 0.5f));
        const int col0 = std::max(clip.x0, start);
        const int col1 = std::min(clip.x1, PixelCeil(xr - 0.5f));
        if (col0 >= col1)
            continue;
        const int skip = col0 - start;

        std::uint32_t* out = canvas.Row(row);
        const float xc = static_cast<float>(start) + 0.5f;
        float u = 0, tv = 0, cr = 0, cg = 0, cb = 0, ca = 0;
        if constexpr (TEXTURED)
        {
            u = pu.base + pu.dx * xc + pu.dy * yc;
            tv = pv.base + pv.dx * xc + pv.dy * yc;
        }
        if constexpr (GOURAUD)
        {
            cr = pr.base + pr.dx * xc + pr.dy * yc;
            cg = pg.base + pg.dx * xc + pg.dy * yc;
            cb = pb.base + pb.dx * xc + pb.dy * yc;
            ca = pa.base + pa.dx * xc + pa.dy * yc;
        }
        if constexpr (TEXTURED && !MODULATE && !GOURAUD)
        {
            // The common case (sprites in their own colours): fixed-point texel stepping, the
            // widest blending the processor has (sixteen, eight or four pixels at a time).
            const std::int32_t maxU = (texW << 16) - 1, maxV = (texH << 16) - 1;
            const std::int32_t du = static_cast<std::int32_t>(pu.dx * 65536.0f);
            const std::int32_t dv = static_cast<std::int32_t>(pv.dx * 65536.0f);
            std::int32_t fu = static_cast<std::int32_t>(u * 65536.0f) + du * skip;
            std::int32_t fv = static_cast<std::int32_t>(tv * 65536.0f) + dv * skip;
            auto texel = [&](std::int32_t tu, std::int32_t tv2)
            {
                return texels[static_cast<std::ptrdiff_t>(std::clamp(tv2, 0, maxV) >> 16) * texPitch +
                              (std::clamp(tu, 0, maxU) >> 16)];
            };
            // One pixel with clamped coordinates, as the plain drawing does every pixel.
            auto one = [&](int x, std::int32_t tu, std::int32_t tv2)
            {
                const std::uint32_t t = texel(tu, tv2);
                const std::uint32_t ta = t >> 24;
                if (ta == 255)
                    out[x] = t;
                else if (ta != 0)
                    out[x] = Blend(out[x], (t >> 16) & 0xFF, (t >> 8) & 0xFF, t & 0xFF, ta);
            };
            if (s_referencePath)
            {
                for (int x = col0; x < col1; ++x, fu += du, fv += dv)
                    one(x, fu, fv);
                continue;
            }
            const int n = col1 - col0;
            if (kernel == SpanKernel::Avx512)
            {
                BlendSpan16(out + col0, n, texels, texPitch, fu, fv, du, dv, maxU, maxV);
                continue;
            }
            if (kernel == SpanKernel::Avx2)
            {
                BlendSpan8(out + col0, n, texels, texPitch, fu, fv, du, dv, maxU, maxV);
                continue;
            }
            int k = 0;
            for (; k + 4 <= n; k += 4)
            {
                auto at = [&](int j) { return texel(fu + du * j, fv + dv * j); };
                Blend4(out + col0 + k, U32x4{at(k), at(k + 1), at(k + 2), at(k + 3)});
            }
            for (; k < n; ++k)
                one(col0 + k, fu + du * k, fv + dv * k);
            continue;
        }
        for (int k = 0; k < skip; ++k)
        {
            if constexpr (GOURAUD)
                cr += pr.dx, cg += pg.dx, cb += pb.dx, ca += pa.dx;
            if constexpr (TEXTURED)
                u += pu.dx, tv += pv.dx;
        }
        for (int x = col0; x < col1; ++x)
        {
            std::uint32_t sr, sg, sb, sa;
            if constexpr (GOURAUD)
            {
                mr = static_cast<std::uint32_t>(std::clamp(cr, 0.0f, 255.0f) + 0.5f);
                mg = static_cast<std::uint32_t>(std::clamp(cg, 0.0f, 255.0f) + 0.5f);
                mb = static_cast<std::uint32_t>(std::clamp(cb, 0.0f, 255.0f) + 0.5f);
                ma = static_cast<std::uint32_t>(std::clamp(ca, 0.0f, 255.0f) + 0.5f);
                cr += pr.dx, cg += pg.dx, cb += pb.dx, ca += pa.dx;
            }
            if constexpr (TEXTURED)
            {
                const int tx = std::clamp(static_cast<int>(u), 0, texW - 1);
                const int ty = std::clamp(static_cast<int>(tv), 0, texH - 1);
                u += pu.dx;
                tv += pv.dx;
                const std::uint32_t t = texels[static_cast<std::ptrdiff_t>(ty) * texPitch + tx];
                sr = Div255(((t >> 16) & 0xFF) * mr);
                sg = Div255(((t >> 8) & 0xFF) * mg);
                sb = Div255((t & 0xFF) * mb);
                sa = Div255((t >> 24) * ma);
            }
            else
            {
                sr = mr, sg = mg, sb = mb, sa = ma;
            }
            if (sa == 0)
                continue;
            if (sa == 255)
                out[x] = 0xFF000000u | (sr << 16) | (sg << 8) | sb;
            else
                out[x] = Blend(out[x], sr, sg, sb, sa);
        }
    }
}

} // namespace engine
