// The library over the real fontconfig layer, FreeType and face reader, in a
// private fontconfig configuration: what the user sees when switching fonts.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/library/library.h"
#include "platform/linux/fontconfig_layer.h"
#include "platform/linux/system/testing/system_rig.h"

namespace lumvex::library {
namespace {

namespace fs = std::filesystem;
using platform::testkit::faces_of;
using platform::testkit::rescan;
using SystemLibrary = platform::testkit::SystemRig;

// Asks the activator anew on every call, so it shows the state after the latest switch. A failed
// query reads as not listed.
bool listed(activation::FontActivator& activator, const fs::path& file) {
  const auto available = activator.available_font_paths();
  return available.has_value() && available->contains(file);
}

// The second font is the control: switching one file off must leave the other listed.
TEST(SystemLibrary, SwitchingOffHidesTheFileFromFontconfigAndOnBringsItBack) {
  SystemLibrary rig;
  const fs::path sans = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path mono = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  auto library = rig.open();
  ASSERT_TRUE(library.has_value()) << library.error().display();
  ASSERT_TRUE(rescan(*library).has_value());

  const auto sans_faces = faces_of(*library, sans);
  ASSERT_EQ(sans_faces.size(), 1u);
  EXPECT_EQ(sans_faces[0]->family, "DejaVu Sans");
  EXPECT_TRUE(sans_faces[0]->is_active);
  ASSERT_EQ(faces_of(*library, mono).size(), 1u);

  // The id is copied because it has to name the face across both switches and the rescan; the
  // pointers in sans_faces are not used after the library changes.
  const Uuid id = sans_faces[0]->id;
  auto off = library->set_active(std::span<const Uuid>(&id, 1), false);
  ASSERT_TRUE(off.has_value()) << off.error().display();
  EXPECT_TRUE(off->failures.empty());
  ASSERT_EQ(off->fonts.size(), 1u);
  EXPECT_FALSE(off->fonts[0].is_active);
  EXPECT_EQ(off->summary.inactive_fonts, 1u);
  EXPECT_FALSE(listed(library->activator(), sans));
  EXPECT_TRUE(listed(library->activator(), mono));

  // A switched-off file is still found by the next scan, and stays off.
  ASSERT_TRUE(rescan(*library).has_value());
  // The face is looked up again after the rescan instead of through the earlier pointer.
  const auto after = faces_of(*library, sans);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FALSE(after[0]->is_active);

  // Uses the id taken before the rescan, so this also checks that a rescan keeps a face's
  // identity.
  auto on = library->set_active(std::span<const Uuid>(&id, 1), true);
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->failures.empty());
  EXPECT_TRUE(on->fonts[0].is_active);
  EXPECT_TRUE(listed(library->activator(), sans));
}

// The folder lies outside fontconfig's own folders, so its font enters the library switched off.
// Switching it on has to register the file, and the activator must then report it by its own path.
TEST(SystemLibrary, WatchedFolderFontIsRegisteredUnderItsOwnPath) {
  SystemLibrary rig;
  const fs::path watched = rig.sandbox.outside_dir() / "watched";
  const fs::path serif = rig.sandbox.copy_font(watched, "Serif.ttf", "DejaVuSerif.ttf");
  auto library = rig.open();
  ASSERT_TRUE(library.has_value()) << library.error().display();
  ASSERT_TRUE(library->add_watched_folder(watched).has_value());
  ASSERT_TRUE(rescan(*library).has_value());

  const auto found = faces_of(*library, serif);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0]->is_active);  // fontconfig does not know the folder
  const Uuid id = found[0]->id;

  auto on = library->set_active(std::span<const Uuid>(&id, 1), true);
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->failures.empty()) << on->failures.front();
  EXPECT_TRUE(listed(library->activator(), serif));

  // The registered file is one face in the library, not a second one for its link.
  ASSERT_TRUE(rescan(*library).has_value());
  EXPECT_EQ(faces_of(*library, serif).size(), 1u);
  // The count over the whole library catches a second face listed under the link's path, which the
  // lookup by the file's own path would not show.
  EXPECT_EQ(library->fonts().size(), 1u);
  EXPECT_TRUE(faces_of(*library, serif)[0]->is_active);
}

// A family is switched off for every application: every file fontconfig
// can list is one of the library's, whatever its format (here a family in
// OpenType and in two Type 1 forms, and a bitmap font), so switching each
// family off leaves a separate fontconfig program listing none of its
// files, and switching it on brings all of them back. The desktop's own
// family stays on throughout.
TEST(SystemLibrary, SwitchingAFamilyOffHidesItsFilesInEveryFormat) {
  SystemLibrary rig;
  const fs::path fonts = rig.sandbox.fonts_dir();
  const fs::path system = rig.sandbox.system_dir();
  std::vector<fs::path> gothic;
  for (const char* stem : {"URWGothic-Book", "URWGothic-Demi"}) {
    const fs::path otf = platform::testkit::urw_font(stem, ".otf");
    ASSERT_TRUE(fs::exists(otf)) << "fonts-urw-base35 is not installed";
    gothic.push_back(rig.sandbox.copy_file(system / "opentype", otf.filename().native(), otf));
    gothic.push_back(
        rig.sandbox.copy_file(system / "type1", std::string(stem) + ".t1", platform::testkit::urw_font(stem, ".t1")));
  }
  gothic.push_back(rig.sandbox.copy_file(fonts / "X11", "URWGothic-Book.pfb",
                                         platform::testkit::urw_font("URWGothic-Book", ".pfb")));
  const fs::path bitmap = platform::testkit::write_bdf_font(fonts / "misc" / "lumvex-8.bdf", "Lumvex Test Bitmap");
  const fs::path desktop = rig.sandbox.copy_font(system / "dejavu", "DejaVuSans.ttf", "DejaVuSans.ttf");
  rig.sandbox.set_desktop_families({{"sans-serif", {"DejaVu Sans"}}});

  auto library = rig.open();
  ASSERT_TRUE(library.has_value()) << library.error().display();
  ASSERT_TRUE(rescan(*library).has_value());
  std::map<std::string, std::vector<const models::Font*>> families;
  for (const models::Font& f : library->fonts()) families[f.family].push_back(&f);
  for (const fs::path& file : gothic) {
    const auto found = faces_of(*library, file);
    ASSERT_EQ(found.size(), 1u) << file;
    EXPECT_EQ(found[0]->family, "URW Gothic") << file;
    EXPECT_TRUE(found[0]->is_active) << file;
  }
  ASSERT_EQ(faces_of(*library, bitmap).size(), 1u);
  EXPECT_EQ(faces_of(*library, bitmap)[0]->family, "Lumvex Test Bitmap");
  ASSERT_EQ(faces_of(*library, desktop).size(), 1u);
  EXPECT_TRUE(faces_of(*library, desktop)[0]->is_system_protected);

  auto fc_listed = [&] {
    const std::vector<std::string> listed = rig.sandbox.fc_list();
    return std::set<std::string>(listed.begin(), listed.end());
  };
  const std::set<std::string> everything = fc_listed();
  EXPECT_EQ(everything.size(), gothic.size() + 2);
  std::size_t switched = 0;
  for (const auto& [family, faces] : families) {
    if (std::ranges::any_of(faces, [](const models::Font* f) { return f->is_system_protected; })) continue;
    SCOPED_TRACE(family);
    std::vector<Uuid> ids;
    std::set<std::string> files;
    for (const models::Font* f : faces) {
      ids.push_back(f->id);
      files.insert(f->path.native());
    }
    auto off = library->set_active(ids, false);
    ASSERT_TRUE(off.has_value()) << off.error().display();
    EXPECT_EQ(off->failures, std::vector<std::string>{});
    std::set<std::string> left = everything;
    for (const std::string& file : files) left.erase(file);
    EXPECT_EQ(fc_listed(), left) << "fontconfig lists none of the family's files";
    EXPECT_EQ(library->summary().inactive_fonts, ids.size());

    auto on = library->set_active(ids, true);
    ASSERT_TRUE(on.has_value()) << on.error().display();
    EXPECT_EQ(on->failures, std::vector<std::string>{});
    EXPECT_EQ(fc_listed(), everything) << "switching on brings every file back";
    ++switched;
  }
  EXPECT_EQ(switched, 2u) << "URW Gothic and the bitmap family";
}

// A damaged conf file loses none of the user's choices: the next opening
// keeps the damaged file beside the new one, switches off again what the
// store recorded (also files switched off before the store kept states,
// taken from the conf file while it still read), and says so in the
// snapshot; a separate fontconfig program then lists none of those files.
TEST(SystemLibrary, ADamagedConfFileIsRebuiltFromTheRecordedStates) {
  SystemLibrary rig;
  const fs::path sans = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "Sans.ttf", "DejaVuSans.ttf");
  const fs::path serif = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "Serif.ttf", "DejaVuSerif.ttf");
  const fs::path older = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "Older.ttf", "DejaVuSans-Bold.ttf");
  const fs::path watched = rig.sandbox.outside_dir() / "watched";
  const fs::path outside = rig.sandbox.copy_font(watched, "Outside.ttf", "DejaVuSansMono.ttf");
  // Switched off by an earlier version, which kept no states.
  ASSERT_TRUE(platform::FontconfigLayer(rig.sandbox.locations()).write_conf({older.native()}));
  {
    auto library = rig.open();
    ASSERT_TRUE(library.has_value()) << library.error().display();
    ASSERT_TRUE(library->add_watched_folder(watched).has_value());
    ASSERT_TRUE(rescan(*library).has_value());
    std::vector<Uuid> ids;
    for (const fs::path& file : {outside, serif}) ids.push_back(faces_of(*library, file).at(0)->id);
    ASSERT_TRUE(library->set_active(std::span<const Uuid>(&ids[0], 1), true).has_value());  // a link
    auto off = library->set_active(ids, false);
    ASSERT_TRUE(off.has_value());
    ASSERT_TRUE(off->failures.empty()) << off->failures.front();
    auto snapshot = library->snapshot();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->activation_recovery, std::nullopt);
  }
  const std::string text = rig.sandbox.conf_text();
  const std::string damaged = text.substr(0, text.rfind("</rejectfont>"));
  std::ofstream(rig.sandbox.locations().conf_file, std::ios::trunc) << damaged;

  {
    auto library = rig.open();
    ASSERT_TRUE(library.has_value()) << library.error().display();
    auto snapshot = library->snapshot();
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_TRUE(snapshot->activation_recovery.has_value());
    const models::ActivationRecovery& recovery = *snapshot->activation_recovery;
    EXPECT_EQ(recovery.switched_off, 3u);
    EXPECT_EQ(recovery.failures, std::vector<std::string>{});
    EXPECT_EQ(recovery.kept_as.parent_path(), rig.sandbox.locations().conf_file.parent_path());
    std::ifstream in(recovery.kept_as);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << "the damaged file is kept as it was";
    for (const fs::path& file : {older, serif, outside}) {
      ASSERT_EQ(faces_of(*library, file).size(), 1u) << file;
      EXPECT_FALSE(faces_of(*library, file)[0]->is_active) << file;
    }
    EXPECT_TRUE(faces_of(*library, sans).at(0)->is_active);
    const std::vector<std::string> listed = rig.sandbox.fc_list();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), std::set<std::string>{sans.native()});
  }
  // Told once per opening: the next one finds a file that reads.
  auto again = rig.open();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->snapshot()->activation_recovery, std::nullopt);
  EXPECT_FALSE(faces_of(*again, serif).at(0)->is_active);

  // Damaged while the library is open: the next switch rebuilds it first
  // and then makes its own change.
  std::ofstream(rig.sandbox.locations().conf_file, std::ios::trunc) << "<fontconfig><selectfont>";
  const Uuid id = faces_of(*again, sans).at(0)->id;
  auto off = again->set_active(std::span<const Uuid>(&id, 1), false);
  ASSERT_TRUE(off.has_value()) << off.error().display();
  EXPECT_EQ(off->failures, std::vector<std::string>{});
  EXPECT_EQ(rig.sandbox.fc_list(), std::vector<std::string>{});
  const auto later = again->snapshot()->activation_recovery;
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->switched_off, 3u);
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(rig.sandbox.locations().conf_file.parent_path())) {
    if (e.path().filename().native().starts_with("80-lumvex.conf.damaged-")) kept.push_back(e.path());
  }
  EXPECT_EQ(kept.size(), 2u) << "both damaged files are kept";
}

// The same files in two private configurations: a face's file name, its
// family and its state, as the report and the face list give them.
struct SwitchWorld {
  SystemLibrary rig;
  std::optional<Library> library;

  // Failures are recorded with EXPECT because gtest's ASSERT macros cannot be used in a
  // constructor. If opening fails, library stays empty, and the test checks for that before it
  // uses either world.
  explicit SwitchWorld(bool one_call_per_path) {
    rig.one_call_per_path = one_call_per_path;
    const fs::path fonts = rig.sandbox.fonts_dir();
    rig.sandbox.copy_font(fonts, "Sans.ttf", "DejaVuSans.ttf");
    rig.sandbox.copy_font(fonts, "Serif.ttf", "DejaVuSerif.ttf");
    // The next names contain glob characters, which must be taken literally when a file is
    // rejected by a glob entry. Read as a pattern, "a*[1].ttf" would match "ab1.ttf" but not the
    // file itself, whose name has "]" before the dot, and "b*.ttf" would match any .ttf name
    // starting with "b".
    rig.sandbox.copy_font(fonts, "a*[1].ttf", "DejaVuSans-Bold.ttf");
    rig.sandbox.copy_font(fonts, "q?.ttf", "DejaVuSerif-Bold.ttf");
    rig.sandbox.copy_font(fonts, "b*.ttf", "DejaVuSansMono.ttf");
    rig.sandbox.copy_font(fonts, "B*.ttf", "DejaVuSansMono-Bold.ttf");  // b*.ttf but for case
    rig.sandbox.copy_font(fonts, "Gone.ttf", "DejaVuSans-Oblique.ttf");
    rig.sandbox.copy_font(watched(), "Outside.ttf", "DejaVuSerif-Italic.ttf");
    auto opened = rig.open();
    EXPECT_TRUE(opened.has_value());
    if (!opened) return;
    library.emplace(std::move(*opened));
    EXPECT_TRUE(library->add_watched_folder(watched()).has_value());
    EXPECT_TRUE(rescan(*library).has_value());
    // Has to follow the rescan: removed earlier, the file would never become a face, and the
    // library would hold seven faces instead of eight.
    fs::remove(fonts / "Gone.ttf");  // known to the library, gone from the disk
  }
  fs::path watched() const { return rig.sandbox.outside_dir() / "watched"; }

  // Ids come out in the order of the library's face list, not of the names given, and a name
  // without a face adds nothing. Each world looks up its own ids, so a step can name files and
  // still address both libraries.
  std::vector<Uuid> ids(const std::vector<std::string>& names) const {
    std::vector<Uuid> out;
    for (const models::Font& f : library->fonts()) {
      if (std::find(names.begin(), names.end(), f.path.filename().string()) != names.end()) out.push_back(f.id);
    }
    return out;
  }
  // Writes one entry per face, such as "Sans.ttf DejaVu Sans on; ", in the order given, so
  // comparing two strings also compares the order. The folder is left out because the two worlds
  // keep their files in different sandboxes.
  static std::string faces(const std::vector<models::Font>& fonts) {
    std::string out;
    for (const models::Font& f : fonts) {
      out += f.path.filename().string() + " " + f.family + (f.is_active ? " on; " : " off; ");
    }
    return out;
  }
  // The set sorts the names, so the order in which the activator reports files does not matter.
  // Capitals sort first, which puts "B*.ttf" ahead of "Sans.ttf" and "a*[1].ttf". A failed query
  // gives an empty string.
  std::string listed() {
    std::set<std::string> names;
    for (const auto& p : library->activator().available_font_paths().value_or(activation::PathSet{})) {
      names.insert(p.filename().string());
    }
    std::string out;
    for (const auto& n : names) out += n + " ";
    return out;
  }
};

// The whole request switched by the activator's bulk operations answers
// what one call per file answers, file by file and in the same order, and
// leaves fontconfig listing the same files.
TEST(SystemLibrary, BulkSwitchingAnswersWhatOneCallPerFileAnswers) {
  struct Step {
    const char* name;
    std::vector<std::string> files;
    bool active;
  };
  const std::vector<std::string> all = {"Sans.ttf", "Serif.ttf", "a*[1].ttf", "q?.ttf",
                                        "b*.ttf",   "B*.ttf",    "Gone.ttf",  "Outside.ttf"};
  // The steps build on each other and must keep their order. The third leaves three files off, so
  // the fourth, which asks for all eight, meets a mix of files that are on and files that are
  // already off.
  const std::vector<Step> steps = {
      {"off, every kind of file", all, false},
      {"on again, the outside file through a new link", all, true},
      {"off a few", {"Serif.ttf", "q?.ttf", "Outside.ttf"}, false},
      {"off all, some off already", all, false},
      {"on all", all, true},
  };
  SwitchWorld bulk(false);
  SwitchWorld single(true);
  ASSERT_TRUE(bulk.library && single.library);
  // Both worlds must start with equal face lists, since ids() follows the list order and the later
  // comparisons depend on it.
  ASSERT_EQ(SwitchWorld::faces(bulk.library->fonts()), SwitchWorld::faces(single.library->fonts()));
  EXPECT_EQ(bulk.library->fonts().size(), 8u);
  // Without this flag the comparison of failures could pass on empty lists in every step and prove
  // nothing about how failures are reported.
  bool saw_failure = false;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    auto a = bulk.library->set_active(bulk.ids(step.files), step.active);
    auto b = single.library->set_active(single.ids(step.files), step.active);
    ASSERT_TRUE(a.has_value()) << a.error().display();
    ASSERT_TRUE(b.has_value()) << b.error().display();
    EXPECT_EQ(SwitchWorld::faces(a->fonts), SwitchWorld::faces(b->fonts));
    EXPECT_EQ(a->failures, b->failures);
    EXPECT_EQ(a->summary, b->summary);
    EXPECT_EQ(SwitchWorld::faces(bulk.library->fonts()), SwitchWorld::faces(single.library->fonts()));
    EXPECT_EQ(bulk.listed(), single.listed());
    saw_failure = saw_failure || !a->failures.empty();
  }
  EXPECT_TRUE(saw_failure) << "the steps include failing files";
  // The end state itself: everything that can be is on again.
  EXPECT_EQ(bulk.listed(), "B*.ttf Outside.ttf Sans.ttf Serif.ttf a*[1].ttf b*.ttf q?.ttf ");
}

// Switching a request costs the same number of fontconfig loads whether it
// names 3 files or 40, and no more than the activator needs to make and
// check the change.
TEST(SystemLibrary, SwitchingManyFilesCostsAFixedNumberOfFontconfigLoads) {
  auto loads_for = [](std::size_t count) -> std::pair<std::uint64_t, std::uint64_t> {
    SystemLibrary rig;
    const fs::path first = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "f0.ttf", "DejaVuSans.ttf");
    for (std::size_t i = 1; i < count; ++i) {
      fs::create_hard_link(first, rig.sandbox.fonts_dir() / ("f" + std::to_string(i) + ".ttf"));
    }
    const fs::path outside = rig.sandbox.outside_dir() / "watched";
    fs::create_directories(outside);
    for (std::size_t i = 0; i < count; ++i) fs::create_hard_link(first, outside / ("o" + std::to_string(i) + ".ttf"));
    auto library = rig.open();
    EXPECT_TRUE(library.has_value());
    if (!library) return {0, 0};
    EXPECT_TRUE(library->add_watched_folder(outside).has_value());
    EXPECT_TRUE(rescan(*library).has_value());
    std::vector<Uuid> ids;
    for (const models::Font& f : library->fonts()) ids.push_back(f.id);
    EXPECT_EQ(ids.size(), 2 * count);

    // Off: the files in the font folder; on: all, the outside ones needing links.
    const std::uint64_t before_off = platform::FontconfigLayer::loads();
    auto off = library->set_active(ids, false);
    const std::uint64_t off_loads = platform::FontconfigLayer::loads() - before_off;
    EXPECT_TRUE(off.has_value() && off->failures.empty());
    const std::uint64_t before_on = platform::FontconfigLayer::loads();
    auto on = library->set_active(ids, true);
    const std::uint64_t on_loads = platform::FontconfigLayer::loads() - before_on;
    EXPECT_TRUE(on.has_value() && on->failures.empty());
    EXPECT_EQ(library->summary().active_fonts, 2 * count);
    return {off_loads, on_loads};
  };
  const auto few = loads_for(3);
  const auto many = loads_for(40);
  EXPECT_EQ(many, few);
  // Off: one listing to name the entries, one to check them, which also
  // gives the faces their new state. On: one to find the files that need a
  // new link, one to check them.
  EXPECT_EQ(few.first, 2u);
  EXPECT_EQ(few.second, 2u);
}

}  // namespace
}  // namespace lumvex::library
