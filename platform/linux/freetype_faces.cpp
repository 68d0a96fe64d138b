/*
 * Opens font files with FreeType and turns the names of their faces into UTF-8 text.
 * read_face_names asks the file for its face count, opens the faces one by one and passes each to
 * names_of, which picks the best-ranked entries of the naming table or falls back to FreeType's
 * own names. describe_with_freetype converts that list for the scanner, and face_system hands the
 * function out. Each read creates its own FT_Library, so calls share no state.
 */
#include "platform/linux/freetype_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <sys/stat.h>
#include <unicode/ucnv.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>

#include "lumvex-core/util/utf8.h"
#include "platform/linux/system_paths.h"

namespace lumvex::platform {

namespace {

struct LibraryDeleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// A collection whose faces fail one after another this often is taken to
// have no more readable faces (its header may claim far more than it holds).
constexpr FT_Long kMaxFailuresInARow = 16;

// Checked before FreeType opens the path, because opening a FIFO for reading blocks until a writer
// appears. stat follows symbolic links, so a link to a regular file passes.
bool names_regular_file(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

LibraryPtr new_library() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return nullptr;
  return LibraryPtr(lib);
}

FacePtr open_face(FT_Library lib, const std::filesystem::path& file, FT_Long index) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return nullptr;
  return FacePtr(face);
}

std::string mac_roman_to_utf8(const unsigned char* p, std::size_t len) {
  std::string out;
  // The limit keeps len * 3 + 1 within int32_t, the type in which ICU takes lengths.
  if (len > static_cast<std::size_t>(INT32_MAX / 4)) return out;
  UErrorCode status = U_ZERO_ERROR;
  // A Mac Roman byte becomes at most three bytes of UTF-8, and one more leaves room for a
  // terminator. The four bytes "Caf\x8E" get 13 bytes, cut afterwards to the 5 that ICU reports.
  out.resize(len * 3 + 1);
  const int32_t n = ucnv_convert("UTF-8", "macintosh", out.data(), static_cast<int32_t>(out.size()),
                                 reinterpret_cast<const char*>(p), static_cast<int32_t>(len), &status);
  if (U_FAILURE(status) || n < 0) return std::string();
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Lower is better; -1: not a name we can decode.
int rank(const FT_SfntName& n) {
  const bool win_unicode =
      n.platform_id == TT_PLATFORM_MICROSOFT &&
      (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4 || n.encoding_id == TT_MS_ID_SYMBOL_CS);
  // Ranks 0 to 2 are decoded as UTF-16BE and rank 3 as Mac Roman; sfnt_name picks the decoder by
  // this number.
  if (win_unicode && n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) return 0;
  if (win_unicode) return 1;
  if (n.platform_id == TT_PLATFORM_APPLE_UNICODE) return 2;
  if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN &&
      n.language_id == TT_MAC_LANGID_ENGLISH)
    return 3;
  return -1;
}

// The best-ranked non-empty name with the given id.
std::optional<std::string> sfnt_name(FT_Face face, FT_UShort name_id) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  int best_rank = INT_MAX;
  std::optional<std::string> best;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n{};
    if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != name_id || n.string == nullptr) continue;
    const int r = rank(n);
    // Of equally ranked names the first one wins.
    if (r < 0 || r >= best_rank) continue;
    std::string text =
        r == 3 ? mac_roman_to_utf8(n.string, n.string_len) : utf8::from_utf16be_lossy({n.string, n.string_len});
    // Skipped before best_rank changes, so an empty or undecodable rank 0 name does not shut out a
    // usable one of rank 1.
    if (text.empty()) continue;
    best_rank = r;
    best = std::move(text);
  }
  return best;
}

// FreeType's own names are usually ASCII; anything else is taken as Latin-1.
std::optional<std::string> own_name(const char* name) {
  if (name == nullptr || name[0] == '\0') return std::nullopt;
  const std::string_view s(name);
  if (utf8::is_valid(s)) return std::string(s);
  std::string out;
  // A Latin-1 byte equals its code point, so 0xE9 is appended as U+00E9.
  for (unsigned char c : s) utf8::append(out, c);
  return out;
}

FaceNames names_of(FT_Face face) {
  FaceNames names;
  if (FT_IS_SFNT(face)) {
    if (auto typographic = sfnt_name(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY)) {
      names.family = std::move(typographic);
      names.style = sfnt_name(face, TT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
    } else {
      names.family = sfnt_name(face, TT_NAME_ID_FONT_FAMILY);
    }
    // Also reached when a typographic family came without a typographic subfamily.
    if (!names.style) names.style = sfnt_name(face, TT_NAME_ID_FONT_SUBFAMILY);
    names.postscript_name = sfnt_name(face, TT_NAME_ID_PS_NAME);
    names.full_name = sfnt_name(face, TT_NAME_ID_FULL_NAME);
  }
  // An OpenType or TrueType face without a family in its naming table has
  // none, whatever FreeType makes up for it.
  if (!FT_IS_SFNT(face)) names.family = own_name(face->family_name);
  if (!names.style) names.style = own_name(face->style_name);
  if (!names.postscript_name) names.postscript_name = own_name(FT_Get_Postscript_Name(face));
  return names;
}

}  // namespace

std::vector<FaceNames> read_face_names(const std::filesystem::path& file) {
  std::vector<FaceNames> out;
  if (!names_regular_file(file)) return out;
  // Must outlive the faces: FT_Done_FreeType frees those still open, and a later FT_Done_Face
  // would act on freed memory.
  LibraryPtr lib = new_library();
  if (!lib) return out;
  FT_Long count = 0;
  {
    // With index -1 FreeType only checks the format and fills in num_faces. The scope closes this
    // probe before the real faces are opened.
    FacePtr probe = open_face(lib.get(), file, -1);
    if (!probe) return out;
    count = probe->num_faces;
  }
  FT_Long failures = 0;
  for (FT_Long i = 0; i < count && failures < kMaxFailuresInARow; ++i) {
    FacePtr face = open_face(lib.get(), file, i);
    if (!face) {
      ++failures;
      continue;
    }
    // Only an unbroken run of failures ends the loop: 15 failures, a face that opens and 15 more
    // failures are all passed over.
    failures = 0;
    out.push_back(names_of(face.get()));
  }
  return out;
}

bool freetype_can_read(const std::filesystem::path& file) {
  if (!names_regular_file(file)) return false;
  LibraryPtr lib = new_library();
  if (!lib) return false;
  return open_face(lib.get(), file, 0) != nullptr;
}

std::vector<scanner::DescribedFace> describe_with_freetype(const std::filesystem::path& file) {
  std::vector<scanner::DescribedFace> out;
  // The range-for keeps the returned vector alive, so the strings can be moved out of it.
  for (FaceNames& names : read_face_names(file)) {
    if (!names.family) continue;  // a face without a family name is not described
    scanner::DescribedFace face;
    face.family = std::move(*names.family);
    face.style = names.style ? std::move(*names.style) : std::string("Regular");
    face.postscript_name = std::move(names.postscript_name);
    face.display_name = std::move(names.full_name);
    out.push_back(std::move(face));
  }
  return out;
}

scanner::FaceSystem face_system() {
  return scanner::FaceSystem{std::filesystem::path(kSystemFontsDir), &describe_with_freetype};
}

}  // namespace lumvex::platform
