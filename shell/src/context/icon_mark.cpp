/*
 * Writes the mark out at run time, as pixels through the header's draw() and as SVG text whose
 * outlines use the same constants, so changing a constant moves both forms. The path builders
 * scale unit-square numbers to the user units of the document that asks for them.
 */
#include "shell/context/icon_mark.h"

#include <cstdio>

namespace lumvex::shell::mark {
namespace {

// A number of the drawing scaled to `size` user units, written shortly.
std::string num(double v, double size) {
  char buf[32];
  // "%.3f" writes a decimal point, and stripping zeros stops there: 28.160 becomes 28.16, while
  // 4.000 becomes "4." and then "4".
  std::snprintf(buf, sizeof buf, "%.3f", v * size);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string hex(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(c.r), static_cast<unsigned>(c.g),
                static_cast<unsigned>(c.b));
  return buf;
}

// The rounded square, the L (stem and foot as one outline) and the dot as
// path data, each a closed sub-path.
std::string square_path(double size) {
  const double lo = kSquareLo, hi = kSquareHi, r = kCorner;
  auto n = [&](double v) { return num(v, size); };
  const std::string arc = "A" + n(r) + " " + n(r) + " 0 0 1 ";
  return "M" + n(lo + r) + " " + n(lo) + "H" + n(hi - r) + arc + n(hi) + " " + n(lo + r) + "V" + n(hi - r) + arc +
         n(hi - r) + " " + n(hi) + "H" + n(lo + r) + arc + n(lo) + " " + n(hi - r) + "V" + n(lo + r) + arc + n(lo + r) +
         " " + n(lo) + "Z";
}

std::string glyph_path(double size) {
  auto n = [&](double v) { return num(v, size); };
  // The foot's left edge and the stem's lower end are not read, since they equal the stem's left
  // edge (0.27) and the foot's lower edge (0.8). Change them together, or this outline and cover()
  // part ways.
  const std::string l = "M" + n(kStem.x0) + " " + n(kStem.y0) + "H" + n(kStem.x1) + "V" + n(kFoot.y0) + "H" +
                        n(kFoot.x1) + "V" + n(kFoot.y1) + "H" + n(kStem.x0) + "Z";
  const std::string r = n(kDotRadius);
  // Two half circles, because an SVG arc whose end points coincide draws nothing.
  const std::string dot = "M" + n(kDotX - kDotRadius) + " " + n(kDotY) + "A" + r + " " + r + " 0 1 0 " +
                          n(kDotX + kDotRadius) + " " + n(kDotY) + "A" + r + " " + r + " 0 1 0 " +
                          n(kDotX - kDotRadius) + " " + n(kDotY) + "Z";
  return l + dot;
}

}  // namespace

std::vector<std::uint8_t> render(std::uint32_t size) {
  // Widened before multiplying: a 32-bit product would wrap to 0 at size 32768.
  std::vector<std::uint8_t> rgba(std::size_t{size} * size * 4);
  draw(size, rgba);
  return rgba;
}

std::string svg() {
  constexpr double kSize = 128;
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">\n"
         "  <path fill=\"" +
         hex(kGround) + "\" d=\"" + square_path(kSize) + "\"/>\n  <path fill=\"" + hex(kGlyph) + "\" d=\"" +
         glyph_path(kSize) + "\"/>\n</svg>\n";
}

std::string symbolic_svg() {
  constexpr double kSize = 16;
  // Under the even-odd rule the L and the dot, which lie inside the square and apart from each
  // other, become holes.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">\n"
         "  <path fill=\"#2e3436\" fill-rule=\"evenodd\" d=\"" +
         square_path(kSize) + glyph_path(kSize) + "\"/>\n</svg>\n";
}

}  // namespace lumvex::shell::mark
