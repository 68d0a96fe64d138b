/*
 * Converts between code points, UTF-8 and big-endian UTF-16 one character at a time, keeping no
 * state between calls. UTF-8 is read through decode, which reports a length of at least one even
 * for ill-formed bytes, so is_valid and lossy can step by that length and reach the end. UTF-16
 * input is written out through append. count_chars and take_chars do not decode: they look for the
 * bytes that start a character and so rely on text that is already valid.
 */
#include "lumvex-core/util/utf8.h"

namespace lumvex::utf8 {

namespace {

// Decodes `units` code units at `p` into `out`; false at the first unpaired
// surrogate unless `lossy`, which replaces it.
bool decode_utf16be(const std::uint8_t* p, std::size_t units, bool lossy, std::string& out) {
  // Putting the unit together from two bytes keeps the result independent of the machine's byte
  // order and of the alignment of `p`.
  const auto unit = [p](std::size_t i) { return static_cast<char32_t>((p[2 * i] << 8) | p[2 * i + 1]); };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDFFF) {
      if (u <= 0xDBFF && i + 1 < units) {
        const char32_t lo = unit(i + 1);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          // Each half carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
          append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          ++i;
          continue;
        }
      }
      // Reached by a low surrogate on its own, a high one at the end and a high one without a low
      // one after it. One unit is replaced, and the unit after it is read again for itself.
      if (!lossy) return false;
      u = 0xFFFD;
    }
    append(out, u);
  }
  return true;
}

}  // namespace

std::optional<std::string> from_utf16be(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  if (!decode_utf16be(bytes.data(), bytes.size() / 2, false, out)) return std::nullopt;
  return out;
}

std::string from_utf16be_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  decode_utf16be(bytes.data(), bytes.size() / 2, true, out);
  return out;
}

Step decode(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};

  std::size_t need = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // The narrowed second byte keeps out overlong forms (after E0 and F0), surrogates (after ED)
    // and values past U+10FFFF (after F4).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false};
  }

  std::size_t len = 1;
  for (std::size_t k = 0; k < need; ++k) {
    const std::size_t i = pos + 1 + k;
    if (i >= bytes.size()) return {0, len, false};
    const unsigned char b = byte(i);
    const unsigned char min = k == 0 ? lo : 0x80;
    const unsigned char max = k == 0 ? hi : 0xBF;
    // The byte that does not fit is not counted, so the caller decodes it next. E2 82 78 fails
    // with length 2, and 78 is then read as "x".
    if (b < min || b > max) return {0, len, false};
    cp = (cp << 6) | (b & 0x3F);
    ++len;
  }
  return {cp, len, true};
}

bool is_valid(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Step s = decode(bytes, i);
    if (!s.ok) return false;
    i += s.length;
  }
  return true;
}

void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Step s = decode(bytes, i);
    if (s.ok) {
      out.append(bytes.substr(i, s.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += s.length;
  }
  return out;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    // Continuation bytes have the form 10xxxxxx; any other byte starts a character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view take_chars(std::string_view text, std::size_t max_chars) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut waits for the start of the next character, so the last one wanted keeps its
      // continuation bytes. With `max_chars` 0 it falls at index 0.
      if (n == max_chars) return text.substr(0, i);
      ++n;
    }
  }
  return text;
}

}  // namespace lumvex::utf8
