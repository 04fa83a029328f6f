#include "icons/artwork.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace icons {
namespace {

// Each pixel is the mean of kSamples × kSamples points. The points lie on
// sixteenths of a pixel, so every inside test below is exact in doubles and the
// drawing comes out the same wherever it is run.
constexpr int kSamples = 8;

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The tile: a square with rounded corners.
constexpr double kTileLow = 16, kTileHigh = 240, kTileRadius = 52;

bool in_tile(double x, double y) {
    if (x < kTileLow || x > kTileHigh || y < kTileLow || y > kTileHigh) return false;
    double cx = std::clamp(x, kTileLow + kTileRadius, kTileHigh - kTileRadius);
    double cy = std::clamp(y, kTileLow + kTileRadius, kTileHigh - kTileRadius);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= kTileRadius * kTileRadius;
}

// Top-left teal to bottom-right indigo.
constexpr Colour kTeal{20, 184, 166};
constexpr Colour kIndigo{67, 56, 202};

Colour tile_colour(double x, double y) {
    double t = ((x - kTileLow) + (y - kTileLow)) / (2 * (kTileHigh - kTileLow));
    return mix(kTeal, kIndigo, std::clamp(t, 0.0, 1.0));
}

// The "V": two arms of equal width meeting in a point, outer edges from the
// top corners to the point, inner edges parallel to them.
struct Point {
    double x, y;
};
constexpr std::array<Point, 6> kV = {{{56, 58}, {102, 58}, {128, 110}, {154, 58}, {200, 58}, {128, 202}}};

// Even-odd rule over the polygon's edges.
bool in_polygon(const std::array<Point, 6>& polygon, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y)) {
            // x of the edge at height y, compared without dividing.
            double lhs = (x - a.x) * (b.y - a.y);
            double rhs = (b.x - a.x) * (y - a.y);
            if ((b.y > a.y) ? lhs < rhs : lhs > rhs) inside = !inside;
        }
    }
    return inside;
}

bool in_v(double x, double y) { return in_polygon(kV, x, y); }

// The left arm is white; the right arm, a pale blue, reads as its far side.
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kFarSide{196, 222, 255};

// A soft shadow: the V moved down and right, darkening the tile under it.
constexpr double kShadowDx = 3, kShadowDy = 7, kShadowAlpha = 0.28;

// One sample: premultiplied colour and coverage.
struct Sample {
    double r = 0, g = 0, b = 0, a = 0;
};

Sample sample(double x, double y) {
    if (!in_tile(x, y)) return {};
    Colour c = tile_colour(x, y);
    if (in_v(x - kShadowDx, y - kShadowDy)) c = mix(c, Colour{10, 16, 60}, kShadowAlpha);
    if (in_v(x, y)) c = x < 128 ? kWhite : kFarSide;
    return {c.r, c.g, c.b, 1};
}

std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

std::vector<std::uint8_t> draw_artwork() {
    std::vector<std::uint8_t> rgba(std::size_t{kArtworkSize} * kArtworkSize * 4);
    for (std::uint32_t py = 0; py < kArtworkSize; ++py) {
        for (std::uint32_t px = 0; px < kArtworkSize; ++px) {
            Sample sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Sample s = sample(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                    sum.a += s.a;
                }
            }
            std::uint8_t* out = &rgba[(std::size_t{py} * kArtworkSize + px) * 4];
            if (sum.a == 0) continue;  // fully transparent: all four bytes 0
            // Straight alpha: the colour of the covered part alone.
            out[0] = to_byte(sum.r / sum.a);
            out[1] = to_byte(sum.g / sum.a);
            out[2] = to_byte(sum.b / sum.a);
            out[3] = to_byte(255 * sum.a / (kSamples * kSamples));
        }
    }
    return rgba;
}

}  // namespace icons
