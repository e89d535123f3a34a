/** @file
 * A raster canvas of premultiplied float pixels that fills anti-aliased shapes.
 *
 * Painters draw in design units; the canvas maps them to pixels by its scale, so one painter
 * draws the same picture at any resolution (a fruit is designed on 256 units and can be
 * rendered at 64 pixels for a quick test or 512 for a sharp one).
 */
#pragma once

#include "tools/assetgen/paint.h"
#include "tools/assetgen/raster_types.h"
#include "tools/assetgen/shape.h"

#include <cstdint>
#include <vector>

namespace assetgen
{

class Canvas
{
public:
    /// `scale` is pixels per design unit.
    Canvas(int width, int height, float scale = 1.0f);

    int Width() const { return _width; }
    int Height() const { return _height; }
    float Scale() const { return _scale; }
    /// The canvas size in design units.
    float DesignWidth() const { return _width / _scale; }
    float DesignHeight() const { return _height / _scale; }

    /// Paints `shape` over the canvas (source-over). `feather` (design units) softens the edge
    /// across that width; 0 gives a one-pixel anti-aliased edge.
    void Fill(const Shape& shape, const Paint& paint, float opacity = 1.0f, float feather = 0.0f);
    /// As Fill, but only inside `clip` (its coverage multiplies the shape's).
    void FillClipped(const Shape& shape, const Shape& clip, const Paint& paint, float opacity = 1.0f,
                     float feather = 0.0f);
    /// Fills the whole canvas.
    void Clear(Color color);

    /// Draws `source` resampled into the pixel rectangle (x, y, w, h), source-over.
    void DrawImage(const Canvas& source, int x, int y, int w, int h, float opacity = 1.0f);
    /// Lays a canvas of the same size over this one, source-over.
    void Composite(const Canvas& layer, float opacity = 1.0f);
    /// Softens the whole canvas with a box blur of `radius` pixels run three times (close to
    /// a Gaussian); used for glows and shadows drawn on a layer of their own.
    void Blur(int radius);
    /// Multiplies every pixel's alpha (and premultiplied colour) by `factor`.
    void FadeBy(float factor);

    /// Replaces pixel (x, y) with a straight-alpha colour.
    void SetPixel(int x, int y, Color c);
    /// The straight-alpha colour of pixel (x, y).
    Color Pixel(int x, int y) const;
    /// Straight-alpha RGBA bytes, rows top to bottom (the layout of an ABGR8888 surface).
    std::vector<uint8_t> ToRGBA8() const;

private:
    struct Premul
    {
        float r = 0, g = 0, b = 0, a = 0;
    };

    void FillImpl(const Shape& shape, const Shape* clip, const Paint& paint, float opacity, float feather);
    static float Coverage(float distancePx, float featherPx);

    int _width;
    int _height;
    float _scale;
    std::vector<Premul> _pixels;
};

} // namespace assetgen
