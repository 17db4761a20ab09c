#include "tools/artwork/stroke_glyphs.h"

#include <algorithm>
#include <cmath>

namespace retrace::artwork {

namespace {

// Round letters are drawn as octagons: their corners are cut by short slanted strokes,
// which gives the font its chamfered look. The same corners recur in many letters.
const std::vector<StrokeGlyph> kGlyphs = {
    {'A', {{{0, 6}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 6}}, {{0, 3.2}, {4, 3.2}}}},
    {'B',
     {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}},
      {{3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}}}},
    {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
    {'D', {{{0, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {0, 6}, {0, 0}}}},
    {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
    {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
    {'G', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.2}, {2.2, 3.2}}}},
    {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
    {'I', {{{1, 0}, {3, 0}}, {{2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
    {'J', {{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 4}}}},
    {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 0.4}, {1.4, 3}, {0, 3}}, {{1.4, 3}, {4, 5.6}, {4, 6}}}},
    {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
    {'M', {{{0, 6}, {0, 0}, {2, 2.6}, {4, 0}, {4, 6}}}},
    {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
    {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
    {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
    {'Q',
     {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}},
      {{2.4, 4.2}, {4, 6}}}},
    {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2.2, 3}, {4, 5.4}, {4, 6}}}},
    {'S',
     {{{4, 1},
       {3, 0},
       {1, 0},
       {0, 1},
       {0, 2},
       {1, 3},
       {3, 3},
       {4, 4},
       {4, 5},
       {3, 6},
       {1, 6},
       {0, 5}}}},
    {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
    {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
    {'V', {{{0, 0}, {0, 3}, {2, 6}, {4, 3}, {4, 0}}}},
    {'W', {{{0, 0}, {0, 6}, {2, 3.4}, {4, 6}, {4, 0}}}},
    {'X', {{{0, 0}, {0, 0.4}, {4, 5.6}, {4, 6}}, {{4, 0}, {4, 0.4}, {0, 5.6}, {0, 6}}}},
    {'Y', {{{0, 0}, {0, 0.6}, {2, 3}, {4, 0.6}, {4, 0}}, {{2, 3}, {2, 6}}}},
    {'Z', {{{0, 0}, {4, 0}, {4, 0.4}, {0, 5.6}, {0, 6}, {4, 6}}}},
    {'0',
     {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}},
      {{3.2, 1.6}, {0.8, 4.4}}}},
    {'1', {{{0.8, 1.2}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
    {'2', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1, 3}, {0, 4}, {0, 6}, {4, 6}}}},
    {'3',
     {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1.4, 3}},
      {{3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
    {'5', {{{4, 0}, {0, 0}, {0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
    {'6',
     {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}}},
    {'.', {{{2, 5.5}, {2, 6}}}},
    {',', {{{2, 5.3}, {2, 6}, {1.3, 6.9}}}},
    {'!', {{{2, 0}, {2, 3.8}}, {{2, 5.5}, {2, 6}}}},
    {'?', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {2, 3.6}, {2, 4}}, {{2, 5.5}, {2, 6}}}},
    {'\'', {{{2, 0}, {2, 1.6}}}},
    {'-', {{{1, 3}, {3, 3}}}},
    {':', {{{2, 1.2}, {2, 1.7}}, {{2, 4.3}, {2, 4.8}}}},
};

// How far, in pen sizes, a point lies from a pen line: the pen is a rectangle, so the
// measure is the larger of the two distances each scaled by its half of the pen.
double pen_distance(double x, double y, StrokePoint a, StrokePoint b, const PenLayout& pen) {
    const auto px = [&](double column) { return pen.left + column * pen.column_step; };
    const auto py = [&](double row) { return pen.top + row * pen.row_step; };
    const double ax = px(a.x), ay = py(a.y), bx = px(b.x), by = py(b.y);
    // The pen line is sampled finely: at a tenth of a pixel apart nothing is missed.
    const int samples = 1 + int(std::ceil(10 * std::max(std::abs(bx - ax), std::abs(by - ay))));
    double nearest = 1e9;
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples;
        const double dx = std::abs(x - (ax + t * (bx - ax))) / pen.half_width;
        const double dy = std::abs(y - (ay + t * (by - ay))) / pen.half_height;
        nearest = std::min(nearest, std::max(dx, dy));
    }
    return nearest;
}

bool pen_covers(const StrokeGlyph& glyph, const PenLayout& pen, double x, double y) {
    for (const Stroke& stroke : glyph.strokes)
        for (size_t i = 0; i + 1 < stroke.size(); ++i)
            if (pen_distance(x, y, stroke[i], stroke[i + 1], pen) < 1.0) return true;
    return false;
}

}  // namespace

std::span<const StrokeGlyph> stroke_glyphs() { return kGlyphs; }

InkMask rasterise_strokes(const StrokeGlyph& glyph, const PenLayout& pen, int width, int height) {
    InkMask mask(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pen_covers(glyph, pen, x + 0.5, y + 0.5)) mask.set_ink(x, y);
    return mask;
}

}  // namespace retrace::artwork
