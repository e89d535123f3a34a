/** @file
 * Canvas filling, resampling and blurring.
 */
#include "tools/assetgen/canvas.h"

#include <cmath>
#include <stdexcept>

namespace assetgen
{

// Draws shapes, images and layers onto float pixels whose colour is already multiplied by alpha.
// Both kinds of fill share one routine, which samples the shape's signed distance at pixel
// centres, turns it into coverage and blends the paint source-over. Blurring and fading act on the
// whole canvas, so a glow is filled on its own canvas, softened there and then composited.
// Straight alpha appears only where colours enter or leave.
Canvas::Canvas(int width, int height, float scale)
    : _width(width), _height(height), _scale(scale), _pixels(size_t(width) * size_t(height))
{
    if (width <= 0 || height <= 0 || scale <= 0)
        throw std::invalid_argument("canvas size and scale must be positive");
}

// Negative distances lie inside the shape. Both ramps give a coverage of one half exactly on the
// edge, so a feather spreads as far inwards as outwards.
float Canvas::Coverage(float distancePx, float featherPx)
{
    // Feathers up to one pixel share the plain anti-aliased ramp, full at -0.5 and empty at 0.5,
    // which also keeps a zero feather out of the division below.
    if (featherPx <= 1.0f)
        return Clamp01(0.5f - distancePx);
    // A feather of 4 at distance 1 gives t = 0.25 and a coverage of about 0.16; coverage reaches
    // zero at distance 2.
    const float t = Clamp01(0.5f - distancePx / featherPx);
    return t * t * (3 - 2 * t);
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity, float feather)
{
    FillImpl(shape, nullptr, paint, opacity, feather);
}

void Canvas::FillClipped(const Shape& shape, const Shape& clip, const Paint& paint, float opacity,
                         float feather)
{
    FillImpl(shape, &clip, paint, opacity, feather);
}

void Canvas::FillImpl(const Shape& shape, const Shape* clip, const Paint& paint, float opacity, float feather)
{
    if (opacity <= 0)
        return;
    const float featherPx = feather * _scale;
    // Coverage ends half a feather or half a pixel outside the shape, so this margin cuts off no
    // soft edge.
    Rect area = shape.Bounds().Expanded(feather + 1.0f / _scale);
    if (clip)
        area = area.Intersect(clip->Bounds().Expanded(1.0f / _scale));
    const int x0 = std::max(0, int(std::floor(area.x0 * _scale)));
    const int y0 = std::max(0, int(std::floor(area.y0 * _scale)));
    const int x1 = std::min(_width, int(std::ceil(area.x1 * _scale)) + 1);
    const int y1 = std::min(_height, int(std::ceil(area.y1 * _scale)) + 1);
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const Vec2 p{(x + 0.5f) / _scale, (y + 0.5f) / _scale};
            // The distance is scaled to pixels first, so a hard edge stays one pixel wide at any
            // canvas scale.
            float cover = Coverage(shape(p) * _scale, featherPx);
            if (cover <= 0)
                continue;
            if (clip)
            {
                cover *= Coverage((*clip)(p)*_scale, 0);
                if (cover <= 0)
                    continue;
            }
            const Color c = paint(p);
            const float a = Clamp01(c.a * cover * opacity);
            if (a <= 0)
                continue;
            Premul& d = _pixels[size_t(y) * _width + x];
            const float keep = 1 - a;
            d.r = c.r * a + d.r * keep;
            d.g = c.g * a + d.g * keep;
            d.b = c.b * a + d.b * keep;
            d.a = a + d.a * keep;
        }
    }
}

void Canvas::Clear(Color color)
{
    for (Premul& p : _pixels)
        p = {color.r * color.a, color.g * color.a, color.b * color.a, color.a};
}

void Canvas::DrawImage(const Canvas& source, int x, int y, int w, int h, float opacity)
{
    if (w <= 0 || h <= 0 || opacity <= 0)
        return;
    const float sx = float(source._width) / w, sy = float(source._height) / h;
    // Enough samples per target pixel to average every source pixel it covers.
    const int nx = std::clamp(int(std::ceil(sx)) + 1, 2, 10);
    // Shrinking fourfold takes 5 samples per axis; the cap of 10 holds the cost at 100 samples per
    // target pixel.
    const int ny = std::clamp(int(std::ceil(sy)) + 1, 2, 10);
    auto fetch = [&](int ix, int iy) -> Premul
    {
        // Outside the source reads as transparent, so the image's border fades out instead of
        // repeating its edge pixels.
        if (ix < 0 || iy < 0 || ix >= source._width || iy >= source._height)
            return {};
        return source._pixels[size_t(iy) * source._width + ix];
    };
    for (int ty = std::max(0, y); ty < std::min(_height, y + h); ++ty)
    {
        for (int tx = std::max(0, x); tx < std::min(_width, x + w); ++tx)
        {
            Premul acc;
            for (int j = 0; j < ny; ++j)
            {
                for (int i = 0; i < nx; ++i)
                {
                    // Offsets count from x, not from the clipped loop start, so an image partly
                    // off the canvas keeps its place. The -0.5 puts source pixel centres on whole
                    // numbers, as the interpolation needs.
                    const float u = ((tx - x) + (i + 0.5f) / nx) * sx - 0.5f;
                    const float v = ((ty - y) + (j + 0.5f) / ny) * sy - 0.5f;
                    const int iu = int(std::floor(u)), iv = int(std::floor(v));
                    const float fu = u - iu, fv = v - iv;
                    const Premul p00 = fetch(iu, iv), p10 = fetch(iu + 1, iv);
                    const Premul p01 = fetch(iu, iv + 1), p11 = fetch(iu + 1, iv + 1);
                    auto bl = [&](float Premul::*ch)
                    { return LerpF(LerpF(p00.*ch, p10.*ch, fu), LerpF(p01.*ch, p11.*ch, fu), fv); };
                    acc.r += bl(&Premul::r);
                    acc.g += bl(&Premul::g);
                    acc.b += bl(&Premul::b);
                    acc.a += bl(&Premul::a);
                }
            }
            // Dividing by the count over the opacity averages and fades in one step: 4 samples at
            // opacity 0.5 divide by 8.
            const float n = float(nx * ny) / opacity;
            Premul& d = _pixels[size_t(ty) * _width + tx];
            const float keep = 1 - acc.a / n;
            d.r = acc.r / n + d.r * keep;
            d.g = acc.g / n + d.g * keep;
            d.b = acc.b / n + d.b * keep;
            d.a = acc.a / n + d.a * keep;
        }
    }
}

void Canvas::Composite(const Canvas& layer, float opacity)
{
    if (layer._width != _width || layer._height != _height)
        throw std::invalid_argument("a composited layer must have the canvas size");
    for (size_t i = 0; i < _pixels.size(); ++i)
    {
        const Premul& s = layer._pixels[i];
        Premul& d = _pixels[i];
        const float keep = 1 - s.a * opacity;
        d = {s.r * opacity + d.r * keep, s.g * opacity + d.g * keep, s.b * opacity + d.b * keep,
             s.a * opacity + d.a * keep};
    }
}

void Canvas::Blur(int radius)
{
    if (radius <= 0)
        return;
    // Each pass overwrites the row or column it reads, so the running sum works from this copy.
    std::vector<Premul> line;
    auto pass = [&](int count, int length, auto index)
    {
        line.resize(size_t(length));
        // The divisor stays the full window width at the borders, where missing pixels count as
        // transparent, so a glow dims towards the canvas edge.
        const float norm = 1.0f / float(2 * radius + 1);
        for (int k = 0; k < count; ++k)
        {
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = _pixels[index(k, i)];
            Premul sum;
            auto add = [&](int i, float sign)
            {
                if (i < 0 || i >= length)
                    return;
                sum.r += sign * line[size_t(i)].r;
                sum.g += sign * line[size_t(i)].g;
                sum.b += sign * line[size_t(i)].b;
                sum.a += sign * line[size_t(i)].a;
            };
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            for (int i = 0; i < length; ++i)
            {
                Premul& d = _pixels[index(k, i)];
                // Adding and subtracting floats can leave a sum slightly below zero, hence the
                // floor.
                d = {std::max(0.0f, sum.r * norm), std::max(0.0f, sum.g * norm), std::max(0.0f, sum.b * norm),
                     std::max(0.0f, sum.a * norm)};
                // Slides the window by one: with radius 2, going from pixel 5 to 6 adds pixel 8
                // and drops pixel 3.
                add(i + radius + 1, 1);
                add(i - radius, -1);
            }
        }
    };
    // Three rounds carry a pixel's colour up to 3 * radius away, so a layer needs that much empty
    // margin.
    for (int round = 0; round < 3; ++round)
    {
        pass(_height, _width, [&](int row, int i) { return size_t(row) * _width + i; });
        pass(_width, _height, [&](int col, int i) { return size_t(i) * _width + col; });
    }
}

void Canvas::FadeBy(float factor)
{
    for (Premul& p : _pixels)
        p = {p.r * factor, p.g * factor, p.b * factor, p.a * factor};
}

void Canvas::SetPixel(int x, int y, Color c)
{
    _pixels[size_t(y) * _width + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

Color Canvas::Pixel(int x, int y) const
{
    const Premul& p = _pixels[size_t(y) * _width + x];
    // A fully transparent pixel has no colour to recover, and its alpha cannot be a divisor.
    if (p.a <= 0)
        return {0, 0, 0, 0};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

std::vector<uint8_t> Canvas::ToRGBA8() const
{
    std::vector<uint8_t> out(_pixels.size() * 4);
    auto byte = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
    for (size_t i = 0; i < _pixels.size(); ++i)
    {
        const Premul& p = _pixels[i];
        const uint8_t a = byte(p.a);
        // Testing the rounded byte also keeps zero alpha out of the divisions below.
        if (a == 0)
            continue; // fully transparent pixels are stored as zero, so the files stay stable
        out[i * 4 + 0] = byte(p.r / p.a);
        out[i * 4 + 1] = byte(p.g / p.a);
        out[i * 4 + 2] = byte(p.b / p.a);
        out[i * 4 + 3] = a;
    }
    return out;
}

} // namespace assetgen
