#pragma once

// The product's mark, drawn from one description at any size: a light "L"
// with a dot on a dark rounded square, on a transparent ground. The default
// window icon is this drawing at 32 × 32, made while compiling; the bundle's
// PNG and SVG icons are the same drawing at their sizes (tools/icons).
//
// Each pixel is the average of 8 × 8 samples, so edges are smooth at every
// size without a rasteriser library, and the drawing needs no square roots,
// which keeps it a constant expression.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumvex::shell::mark {

struct Rgb {
  double r, g, b;
};
inline constexpr Rgb kGround{0x1c, 0x20, 0x2b};  // the square
inline constexpr Rgb kGlyph{0xf5, 0xf1, 0xe8};   // the L and its dot

// The drawing in the unit square, y downwards.
struct Box {
  double x0, y0, x1, y1;
};
inline constexpr double kSquareLo = 0.03125;  // the rounded square spans [lo, hi]²
inline constexpr double kSquareHi = 0.96875;
inline constexpr double kCorner = 0.22;  // its corner radius
inline constexpr Box kStem{0.27, 0.2, 0.43, 0.8};
inline constexpr Box kFoot{0.27, 0.64, 0.74, 0.8};
inline constexpr double kDotX = 0.66, kDotY = 0.33, kDotRadius = 0.095;

// Inside the rounded square spanning [lo, hi]² with corner radius r.
constexpr bool in_rounded_square(double x, double y, double lo, double hi, double r) {
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const double cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
  const double cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

constexpr bool in_box(double x, double y, const Box& b) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }

// What covers the point (x, y) of the unit square, y downwards:
// 0 nothing, 1 the ground, 2 the glyph.
constexpr int cover(double x, double y) {
  if (!in_rounded_square(x, y, kSquareLo, kSquareHi, kCorner)) return 0;
  const double dx = x - kDotX;
  const double dy = y - kDotY;
  const bool dot = dx * dx + dy * dy <= kDotRadius * kDotRadius;
  return in_box(x, y, kStem) || in_box(x, y, kFoot) || dot ? 2 : 1;
}

// Draws the mark into `out` (size × size × 4 bytes of straight-alpha RGBA,
// rows from top to bottom).
constexpr void draw(std::uint32_t size, std::span<std::uint8_t> out) {
  constexpr int kSamples = 8;
  for (std::uint32_t py = 0; py < size; ++py) {
    for (std::uint32_t px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) / size;
          const double y = (py + (sy + 0.5) / kSamples) / size;
          const int what = cover(x, y);
          if (what == 0) continue;
          const Rgb& c = what == 2 ? kGlyph : kGround;
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      const std::size_t at = (std::size_t{py} * size + px) * 4;
      auto channel = [&](double sum) {
        return covered == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(sum / covered + 0.5);
      };
      out[at] = channel(r);
      out[at + 1] = channel(g);
      out[at + 2] = channel(b);
      out[at + 3] = static_cast<std::uint8_t>((covered * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
}

// The mark at size × size, drawn at run time.
[[nodiscard]] std::vector<std::uint8_t> render(std::uint32_t size);

// The same drawing as a scalable SVG document (the icon theme's
// scalable/apps icon).
[[nodiscard]] std::string svg();

// The mark in one colour for the icon theme's symbolic icon (16 × 16, the
// glyph cut out of the square), which the desktop recolours to its text.
[[nodiscard]] std::string symbolic_svg();

}  // namespace lumvex::shell::mark
