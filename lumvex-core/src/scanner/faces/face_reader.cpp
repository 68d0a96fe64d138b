/*
 * Turns the tables of one font file into models::Font records, each starting from base_font and
 * filled in by build_face. parse_font_file opens the file through read_file_faces, which tries the
 * table reader first, then the system's description, then a placeholder for WOFF names. Reading
 * goes through a BlockReader and a FileAllowance that counts work and memory together, so steps
 * charge it before they keep something and stop once it runs out. A map from directory offset to
 * earlier result lets collection entries that share a directory reuse one record. Callers that
 * already hold the bytes enter at read_faces and get neither fallback.
 */
#include "lumvex-core/scanner/faces/face_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unordered_map>

#include "lumvex-core/scanner/faces/byte_cursor.h"
#include "lumvex-core/scanner/faces/face_reader_internal.h"
#include "lumvex-core/scanner/faces/script_coverage.h"
#include "lumvex-core/util/fd.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::scanner {

namespace {

// Counted in characters, not bytes. A text of 401 characters is stored as its first 400 plus an
// ellipsis.
constexpr std::size_t kLicenseMaxChars = 400;

// An absent text costs nothing; its optional is already part of sizeof(models::Font).
std::uint64_t text_cost(const std::optional<std::string>& s) { return s ? s->size() : 0; }

// The file name without its last extension, when it is valid UTF-8.
std::optional<std::string> utf8_stem(const std::filesystem::path& path) {
  // Only the last extension goes: "a.b.ttf" gives "a.b".
  std::string stem = path.stem().native();
  if (!utf8::is_valid(stem)) return std::nullopt;
  return stem;
}

// Changes A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A four-byte tag as text, each byte the character with that code.
std::string tag_text(std::uint32_t tag) {
  // Goes from the high byte down, so 0x77676874 gives "wght". A byte of 0x80 or more takes two
  // bytes in UTF-8: 0xE9 becomes "é", and such a tag is longer than four bytes.
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    utf8::append(out, static_cast<char32_t>((tag >> shift) & 0xFF));
  }
  return out;
}

// A 16.16 fixed-point value: 98304 gives 1.5. The division runs in double, which holds each 32-bit
// integer exactly, so rounding happens once, in the cast.
float fixed_to_float(std::int32_t v) { return static_cast<float>(v / 65536.0); }

}  // namespace

models::Font base_font(const std::filesystem::path& path, std::uint32_t face_index, models::FontSource source,
                       std::uint64_t file_size) {
  models::Font f;
  // The id is made from path and index; code that renumbers a record has to make it again.
  f.id = models::face_id(path, face_index);
  f.path = path;
  f.face_index = face_index;
  f.style = "Regular";
  f.weight = 400;
  f.width = 5;
  f.scripts = {"latin"};
  f.sample_text = "Aa";
  f.is_active = true;
  f.source = source;
  f.file_size = file_size;
  return f;
}

std::uint16_t weight_from_style(std::string_view style) {
  // The first word found wins, so the order matters. The compounds stand before "light" and
  // "bold": "Extra Light" becomes "extralight" and gives 200, where an earlier "light" would give
  // 300. "Bold Light" gives 300 because "light" comes before "bold".
  static constexpr std::pair<std::string_view, std::uint16_t> kWords[] = {
      {"extralight", 200}, {"ultralight", 200}, {"semibold", 600}, {"demibold", 600}, {"extrabold", 800},
      {"ultrabold", 800},  {"thin", 100},       {"hairline", 100}, {"light", 300},    {"medium", 500},
      {"bold", 700},       {"black", 900},      {"heavy", 900},
  };
  std::string s = ascii_lower(style);
  // Dropping spaces and hyphens lets one entry match "Semi Bold", "Semi-Bold" and "SemiBold".
  std::erase_if(s, [](char c) { return c == ' ' || c == '-'; });
  for (const auto& [word, weight] : kWords) {
    if (s.find(word) != std::string::npos) return weight;
  }
  return 400;
}

bool in_system_fonts(const std::filesystem::path& path, const FaceSystem& system) {
  return !system.fonts_dir.empty() && paths::lies_under(path, system.fonts_dir);
}

// Folds case but keeps spaces, so a word that is split in two does not match.
bool is_italic_style(std::string_view style) {
  const std::string s = ascii_lower(style);
  return s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos;
}

namespace detail {

std::uint64_t work_budget(std::uint64_t file_size) {
  constexpr std::uint64_t kBase = std::uint64_t{64} << 20;
  constexpr std::uint64_t kPerFileByte = 8;
  // Tested before multiplying, so a huge size saturates instead of wrapping round to a small
  // budget. A 1 MiB file gets 64 + 8 = 72 MiB.
  if (file_size > (UINT64_MAX - kBase) / kPerFileByte) return UINT64_MAX;
  return kBase + kPerFileByte * file_size;
}

std::uint64_t record_cost(const models::Font& f) {
  std::uint64_t cost = sizeof(models::Font) + f.family.size() + f.style.size() + f.full_name.size() +
                       text_cost(f.postscript_name) + text_cost(f.version) + text_cost(f.designer) +
                       text_cost(f.license) + f.sample_text.size();
  for (const std::string& s : f.scripts) cost += s.size();
  // Has to match the cost build_face charges per axis; the axes' share is subtracted from this
  // total there.
  for (const models::Axis& a : f.axes) cost += sizeof(models::Axis) + a.tag.size() + a.name.size();
  return cost;
}

// Gives nothing as soon as the allowance runs out, and the caller then stops reading further
// faces. A table that is merely absent leaves a default in place instead.
std::optional<models::Font> build_face(const ParsedFace& face, const std::filesystem::path& path, std::uint32_t index,
                                       models::FontSource source, std::uint64_t file_size, FileAllowance& allowance) {
  models::Font f = base_font(path, index, source, file_size);
  auto name = [&](std::uint16_t id) { return lookup_name(face, id, allowance); };

  // The typographic family outranks the plain one: a font naming "Inter" for the first and "Inter
  // Display" for the second is listed under "Inter".
  if (auto v = name(sfnt::name_id::kTypographicFamily)) {
    f.family = std::move(*v);
  } else if (auto v1 = name(sfnt::name_id::kFamily)) {
    f.family = std::move(*v1);
  } else {
    f.family = utf8_stem(path).value_or("Unknown Family");
  }
  // With neither name present, the "Regular" from base_font stays.
  if (auto v = name(sfnt::name_id::kTypographicSubfamily)) {
    f.style = std::move(*v);
  } else if (auto v2 = name(sfnt::name_id::kSubfamily)) {
    f.style = std::move(*v2);
  }
  if (auto v = name(sfnt::name_id::kFullName)) {
    f.full_name = std::move(*v);
  } else {
    // Needs family and style settled, so this has to follow both lookups.
    f.full_name = f.family + " " + f.style;
  }
  if (auto v = name(sfnt::name_id::kLicense)) {
    // Already trimmed of white space by the lookup.
    if (utf8::count_chars(*v) > kLicenseMaxChars) {
      f.license = std::string(utf8::take_chars(*v, kLicenseMaxChars)) + "\u2026";
    } else {
      f.license = std::move(*v);
    }
  }
  // A lookup that gives nothing may mean a missing name or a spent allowance; this check tells the
  // two apart for the names above.
  if (allowance.exhausted()) return std::nullopt;

  // The axes' records are held as they are made: every axis may name the
  // same long text.
  std::uint64_t axes_held = 0;
  if (face.fvar) {
    f.is_variable = true;
    for (const sfnt::FvarAxis& a : *face.fvar) {
      // A hidden axis is left out of the list, yet the face still counts as variable.
      if ((a.flags & sfnt::kHiddenAxis) != 0) continue;
      models::Axis axis;
      axis.tag = tag_text(a.tag);
      axis.name = name(a.name_id).value_or(axis.tag);
      if (allowance.exhausted()) return std::nullopt;
      // Widens the range to take in the default: min 14, default 8, max 32 becomes 8, 8, 32.
      axis.min_value = fixed_to_float(std::min(a.min_fixed, a.default_fixed));
      axis.default_value = fixed_to_float(a.default_fixed);
      axis.max_value = fixed_to_float(std::max(a.max_fixed, a.default_fixed));
      const std::uint64_t cost = sizeof(models::Axis) + axis.tag.size() + axis.name.size();
      // Charged before the axis is kept, as work done and as memory held, so the list cannot
      // outgrow the allowance by more than the axis in hand.
      if (!allowance.spend(cost) || !allowance.hold(cost)) return std::nullopt;
      axes_held += cost;
      f.axes.push_back(std::move(axis));
    }
  }

  // Replaces the "latin" of base_font, and may leave the list empty when the face covers no known
  // script.
  f.scripts = script_coverage(face, allowance.work());
  if (allowance.work() == 0) return std::nullopt;
  // Chosen from the scripts just found, so it cannot run before them.
  f.sample_text = sample_text(face, f.scripts, face.num_glyphs, allowance.work());
  if (allowance.work() == 0) return std::nullopt;

  f.postscript_name = name(sfnt::name_id::kPostScriptName);
  f.version = name(sfnt::name_id::kVersion);
  f.designer = name(sfnt::name_id::kDesigner);
  if (allowance.exhausted()) return std::nullopt;

  const bool post_italic = face.post && face.post->italic_angle_fixed != 0;
  if (face.os2) {
    const sfnt::Os2Info& os2 = *face.os2;
    // The weight is taken as it stands, 0 and 950 included, while a width outside 1 to 9 becomes
    // the normal 5.
    f.weight = os2.weight_class;
    f.width = os2.width_class >= 1 && os2.width_class <= 9 ? os2.width_class : 5;
    // The oblique bit has a meaning from OS/2 version 4 on; in an older table it is ignored. A
    // slant angle in 'post' is enough by itself.
    f.is_italic = (os2.fs_selection & sfnt::kFsSelectionItalic) != 0 || post_italic ||
                  (os2.version >= 4 && (os2.fs_selection & sfnt::kFsSelectionOblique) != 0);
  } else {
    f.is_italic = post_italic;
  }
  f.is_monospaced = face.post && face.post->is_fixed_pitch != 0;
  f.glyph_count = face.num_glyphs;

  // The axes were counted already.
  const std::uint64_t rest = record_cost(f) - axes_held;
  if (!allowance.spend(rest) || !allowance.hold(rest)) return std::nullopt;
  return f;
}

std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size) {
  // The budget follows the size of the source, not `file_size`, which only ends up in the records.
  FileAllowance allowance(work_budget(source.size()), kFileMemoryLimit);
  return read_faces_from(source, path, font_source, file_size, allowance);
}

std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size, std::uint64_t work) {
  FileAllowance allowance(work, kFileMemoryLimit);
  return read_faces_from(source, path, font_source, file_size, allowance);
}

std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size,
                                          FileAllowance& allowance, ReadStats* stats) {
  // Each table directory is read once. Later faces that point at it copy
  // the first one's record (renumbered), and cost the same work and memory.
  struct Seen {
    // An index rather than a pointer, because `faces` may move its records as it grows.
    std::optional<std::size_t> position;  // in `faces`; nothing when the face did not read
    std::uint64_t cost = 0;
  };
  // Charged per entry before anything else, so that even entries that fail at once use up the
  // allowance.
  constexpr std::uint64_t kAttemptCost = 16;
  std::unordered_map<std::uint64_t, Seen> seen;
  std::vector<models::Font> faces;
  {
    sfnt::BlockReader blocks(source, &allowance);
    // Charges what the block reader's cost has grown by since `before`; false means the allowance
    // did not cover it.
    auto counted = [&](std::uint64_t before) { return allowance.spend(blocks.cost() - before); };
    std::uint64_t read_before = 0;
    const sfnt::Container container = sfnt::read_container(blocks);
    std::vector<std::uint32_t> offsets = sfnt::face_directory_offsets(blocks, container);
    // The offsets are kept; the blocks they came from are not.
    const std::uint64_t offsets_held = offsets.capacity() * sizeof(std::uint32_t);
    if (counted(read_before) && allowance.hold(offsets_held)) {
      blocks.drop();
      for (std::uint32_t i = 0; i < offsets.size(); ++i) {
        if (!allowance.spend(kAttemptCost)) break;
        const std::uint64_t offset = offsets[i];
        if (const auto it = seen.find(offset); it != seen.end()) {
          if (it->second.position) {
            // A copy holds as much memory as the first record, so it is charged before it is made.
            const std::uint64_t record = record_cost(faces[*it->second.position]);
            if (!allowance.spend(it->second.cost) || !allowance.hold(record)) break;
            models::Font copy = faces[*it->second.position];
            copy.face_index = i;
            copy.id = models::face_id(path, i);
            faces.push_back(std::move(copy));
          } else if (!allowance.spend(it->second.cost)) {
            break;
          }
          continue;
        }
        // Taken before parsing, so that the difference below covers both parsing and building this
        // directory.
        const std::uint64_t work_before = allowance.work();
        read_before = blocks.cost();
        std::optional<ParsedFace> face = parse_face_at(blocks, offset);
        if (!counted(read_before) || allowance.exhausted()) break;
        Seen entry;
        if (face) {
          const std::uint64_t index_held = face->index_bytes();
          if (!allowance.hold(index_held)) break;
          std::optional<models::Font> built = build_face(*face, path, i, font_source, file_size, allowance);
          // Comes before the test of `built`, so the parsed face's memory is given back whether or
          // not a record came out.
          allowance.release(index_held + face->names.text_bytes());
          if (!built) break;
          // The index the record is about to get, so it must be read before push_back.
          entry.position = faces.size();
          faces.push_back(std::move(*built));
        }
        face.reset();
        blocks.drop();
        entry.cost = work_before - allowance.work();
        // Directories that did not read are entered too, without a position, so a repeat is
        // charged but not parsed again.
        seen.emplace(offset, entry);
      }
      // Also reached when the loop breaks off, since a break leaves only the loop.
      allowance.release(offsets_held);
    }
    if (stats != nullptr) *stats = ReadStats{blocks.reads(), blocks.bytes_read()};
  }
  return faces;
}

}  // namespace detail

namespace {

Result<std::vector<models::Font>> read_file_faces(const std::filesystem::path& path, models::FontSource source,
                                                  const DescribeFn& describe, ScanMemory* memory,
                                                  bool placeholder = true) {
  std::uint64_t file_size = 0;
  std::vector<models::Font> faces;
  {
    // Non-blocking, so that opening a FIFO or a device named like a font
    // never waits; anything but a regular file is refused before reading.
    const sys::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return fail(CoreError::io_errno(path, errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(CoreError::io_errno(path, errno));
    // Opening a folder read-only succeeds, so it is caught here and reported as EISDIR.
    if (S_ISDIR(st.st_mode)) return fail(CoreError::io_errno(path, EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(CoreError::io(path, IoError::other("not a regular file")));
    // An empty file goes on with size 0 and reaches the fallbacks below.
    file_size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    sfnt::FileSource data(fd.get(), file_size);
    FileAllowance allowance(detail::work_budget(file_size), detail::kFileMemoryLimit, memory);
    faces = detail::read_faces_from(data, path, source, file_size, allowance);
  }
  if (!faces.empty()) return faces;

  if (describe) {
    const std::vector<DescribedFace> described = describe(path);
    for (std::size_t k = 0; k < described.size(); ++k) {
      const DescribedFace& d = described[k];
      // Numbered by place in the answer. Width, scripts, sample text and glyph count keep the base
      // defaults, as a description carries none of them.
      models::Font f = base_font(path, static_cast<std::uint32_t>(k), source, file_size);
      f.family = d.family;
      f.style = d.style;
      f.postscript_name = d.postscript_name;
      f.full_name = d.display_name ? *d.display_name : d.family + " " + d.style;
      f.weight = weight_from_style(d.style);
      f.is_italic = is_italic_style(d.style);
      faces.push_back(std::move(f));
    }
    if (!faces.empty()) return faces;
  }

  const std::string ext = ascii_lower(path.extension().native());
  // The extension was lowered above, so ".WOFF" counts as well.
  if (placeholder && (ext == ".woff" || ext == ".woff2")) {
    models::Font f = base_font(path, 0, source, file_size);
    f.family = utf8_stem(path).value_or("Unknown Font");
    f.full_name = f.family;
    faces.push_back(std::move(f));
    return faces;
  }
  return fail(CoreError::font_parse(path, "Unsupported or corrupt font file"));
}

}  // namespace

Result<std::vector<models::Font>> parse_font_file(const std::filesystem::path& path, models::FontSource source,
                                                  const FaceSystem& system, ScanMemory* memory) {
  auto faces = read_file_faces(path, source, system.describe, memory);
  // Tested for success first: an error has no faces to mark.
  if (faces && in_system_fonts(path, system)) {
    for (models::Font& f : *faces) f.is_system_protected = true;
  }
  return faces;
}

bool reads_as_font(const std::filesystem::path& path, const FaceSystem& system) {
  // The records are thrown away, so the source given here has no effect on the answer. The last
  // argument turns the placeholder off.
  const auto faces = read_file_faces(path, models::FontSource::Local, system.describe, nullptr, false);
  return faces.has_value() && !faces->empty();
}

std::vector<models::Font> read_faces(std::span<const std::uint8_t> data, const std::filesystem::path& path,
                                     models::FontSource source, std::uint64_t file_size) {
  sfnt::MemorySource src(data);
  return detail::read_faces_from(src, path, source, file_size);
}

}  // namespace lumvex::scanner
