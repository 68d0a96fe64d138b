// Writes the fuzzers' seed inputs into the folder given as the argument:
// small fonts built byte by byte that reach every table reader, and broken
// variants of them. The extraction fuzzer reads its face index from the
// first byte, so each seed is also written with a leading index byte.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lumvex-core/scanner/faces/testing/font_builder.h"

namespace t = lumvex::scanner::testkit;

namespace {

// Answers pairs of file name and content. The three fonts basic, rich and symbol come first
// because the collections and damaged variants are made from copies of them.
std::vector<std::pair<std::string, t::Bytes>> seeds() {
  std::vector<std::pair<std::string, t::Bytes>> out;
  const t::Bytes basic = t::basic_font({.family = "Seed", .chars = U"Aaz\u0391\u03C9\u0414\u044F"});
  out.emplace_back("basic", basic);

  // Each entry is platform, encoding and subtable, covering formats 0, 4, 6, 10, 12, 13 and 14.
  // Format 12 counts glyphs up through a group, so 0x41 in the group from 0x20 maps to 1 + 0x21 =
  // 34, while format 13 gives its whole group glyph 7.
  const t::Bytes cmaps = t::cmap_table({
      {0, 3, t::cmap_format4({{0x41, 1}, {0x61, 2}, {0x7A, 3}, {0x3042, 4}, {0x30A2, 5}})},
      {1, 0, t::cmap_format0({{0x41, 1}})},
      {3, 10, t::cmap_format12({{0x20, 0x7E, 1}, {0x1F600, 0x1F64F, 100}})},
      {3, 10, t::cmap_format13({{0x4E00, 0x9FFF, 7}})},
      {3, 1, t::cmap_format6(0x30, {1, 2, 3, 0})},
      {0, 4, t::cmap_format10(0x10000, {1, 0, 2})},
      {0, 5, t::cmap_format14()},
  });
  const t::Bytes rich = t::SfntBuilder()
                            .table("OS/2", t::os2_table(4, 650, 3, 0x201))
                            .table("cmap", cmaps)
                            .table("fvar", t::fvar_table({{"wght", 100, 400, 900, 0, 256}, {"ital", 0, 0, 1, 1, 257}}))
                            .table("maxp", t::maxp_table(6000))
                            .table("meta", t::meta_dlng("en-Latn, Jpan,Grek"))
                            .table("name", t::name_table({t::win_name(1, "Rich"), t::win_name(2, "Bold"),
                                                          t::mac_name(1, "Mac"), t::win_name(16, "Rich Family", 0x0411),
                                                          t::win_name(13, "Licence"), t::win_name(256, "Weight")}))
                            .table("post", t::post_table(-11.5, 1))
                            .build();
  out.emplace_back("rich", rich);

  // Has only a symbol-encoded cmap and maxp, so a reader finds no name table to take a family
  // from.
  const t::Bytes symbol = t::SfntBuilder()
                              .table("cmap", t::cmap_table({{3, 0, t::cmap_format4({{0x2605, 1}, {0x2606, 2}})}}))
                              .table("maxp", t::maxp_table(3))
                              .build();
  out.emplace_back("symbol", symbol);
  out.emplace_back("collection", t::collection({basic, rich, symbol}));

  // Two entries pointing at one table directory.
  t::Bytes shared = t::collection({basic, symbol});
  // A collection's face offsets start at byte 12, four bytes each; copying the first over the
  // second at 16 makes both faces the basic font.
  t::patch_u32(shared, 16, t::get_u32(shared, 12));
  out.emplace_back("collection_shared", shared);

  t::Bytes broken = t::collection({basic, rich});
  // Byte 8 holds the face count, which now claims 4294967295 faces where only two offsets were
  // written.
  t::patch_u32(broken, 8, 0xFFFFFFFF);
  out.emplace_back("collection_count", broken);
  t::Bytes cut = rich;
  // The table directory at the front survives and still describes tables that now end past the
  // data.
  cut.resize(cut.size() / 2);
  out.emplace_back("cut", cut);
  t::Bytes wild_table = rich;
  // A table record is tag, checksum, offset and length, four bytes each, so +12 is the length. The
  // cmap now claims 2147483647 bytes.
  t::patch_u32(wild_table, *t::table_record_at(wild_table, "cmap") + 12, 0x7FFFFFFF);
  out.emplace_back("wild_table", wild_table);
  // One group spans the full 32-bit range: its size, end - start + 1, wraps to 0 in 32 bits, and a
  // 32-bit counter could never pass its end.
  out.emplace_back("huge_group", t::SfntBuilder()
                                     .table("cmap", t::cmap_table({{1, 0, t::cmap_format12({{0, 0xFFFFFFFF, 1}})}}))
                                     .table("maxp", t::maxp_table(1))
                                     .build());
  return out;
}

bool write_file(const std::filesystem::path& p, const t::Bytes& data) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose may be what writes the buffered bytes, so its result counts too. It stands first so
  // that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir / "faces");
  std::filesystem::create_directories(dir / "extract");
  for (const auto& [name, bytes] : seeds()) {
    if (!write_file(dir / "faces" / name, bytes)) return 1;
    // Three indices reach each face of `collection`; for the two-face collections, index 2 is out
    // of range.
    for (const int index : {0, 1, 2}) {
      t::Bytes with_index{static_cast<std::uint8_t>(index)};
      with_index.insert(with_index.end(), bytes.begin(), bytes.end());
      if (!write_file(dir / "extract" / (name + "_" + std::to_string(index)), with_index)) return 1;
    }
  }
  return 0;
}
