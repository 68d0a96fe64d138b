/*
 * Cuts a font down to the glyphs of a short sample text with HarfBuzz, in two separate steps: one
 * reads and bounds the text argument, the other builds the subset. The HarfBuzz objects sit in
 * owning pointers, so an early failure return releases whatever was made before it. Subset
 * failures come back as text behind one common prefix.
 */
#include "app/commands/face_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <limits>
#include <memory>

#include "lumvex-core/util/utf8.h"

namespace lumvex::commands {

namespace {

struct BlobFree {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceFree {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputFree {
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobFree>;
using Face = std::unique_ptr<hb_face_t, FaceFree>;
using Input = std::unique_ptr<hb_subset_input_t, InputFree>;

std::unexpected<std::string> cannot(std::string_view why) {
  return std::unexpected("the face cannot be subset: " + std::string(why));
}

}  // namespace

std::expected<std::string, json::Error> read_subset_text(const json::Value& v) {
  auto text = json::read_string(v);
  if (!text) return text;
  if (text->empty()) return std::unexpected(json::Error::plain("text is empty"));
  // Counted on the bytes first: a text of more bytes than four per
  // character allows is refused without walking it.
  if (text->size() > 4 * kMaxSubsetTextChars || utf8::count_chars(*text) > kMaxSubsetTextChars) {
    // With a limit of 256 the byte bound is 1024: 1025 bytes fail on size alone, while 256
    // three-byte characters make 768 bytes and are then counted.
    return std::unexpected(
        json::Error::plain("text is longer than " + std::to_string(kMaxSubsetTextChars) + " characters"));
  }
  return text;
}

std::expected<std::vector<std::uint8_t>, std::string> subset_face(std::span<const std::uint8_t> face,
                                                                  std::string_view text) {
  if (face.empty()) return cannot("the font is empty");
  // HarfBuzz takes the length as an unsigned int, so the cast below would cut a larger size short.
  if (face.size() > std::numeric_limits<unsigned int>::max()) return cannot("the font is too large");
  // HarfBuzz reads the bytes in place (read-only) and checks every table it
  // touches against their bounds before it uses it.
  Blob blob(hb_blob_create_or_fail(reinterpret_cast<const char*>(face.data()), static_cast<unsigned int>(face.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  if (!blob) return cannot("out of memory");
  // Bytes that are no font at all stop here; a truncated sfnt can still count as a face and then
  // fails on its glyph count.
  if (hb_face_count(blob.get()) == 0) return cannot("not a font HarfBuzz can read");
  Face source(hb_face_create(blob.get(), 0));
  if (hb_face_get_glyph_count(source.get()) == 0) return cannot("the font has no glyphs");

  Input input(hb_subset_input_create_or_fail());
  if (!input) return cannot("out of memory");
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Step step = utf8::decode(text, pos);
    if (step.ok) hb_set_add(unicodes, static_cast<hb_codepoint_t>(step.code_point));
    // A step of length zero counts as one byte, because otherwise the loop would stay at the same
    // position for ever.
    pos += step.length == 0 ? 1 : step.length;
  }
  Face cut(hb_subset_or_fail(source.get(), input.get()));
  if (!cut) return cannot("HarfBuzz refused it");
  // This call returns a reference of its own, which out releases after the bytes are copied into
  // the vector.
  Blob out(hb_face_reference_blob(cut.get()));
  unsigned int length = 0;
  const char* data = hb_blob_get_data(out.get(), &length);
  if (data == nullptr || length == 0) return cannot("HarfBuzz made nothing of it");
  return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data),
                                   reinterpret_cast<const std::uint8_t*>(data) + length);
}

}  // namespace lumvex::commands
