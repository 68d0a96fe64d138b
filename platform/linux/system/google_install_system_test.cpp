// Installing and removing a Google Fonts family over the real fontconfig
// layer: the download from a local HTTPS server, the registration of the new
// files in a private fontconfig configuration, the library's faces, and what
// an uninstall leaves behind.

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/google_fonts/download.h"
#include "lumvex-core/google_fonts/testing/test_server.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/util/paths.h"
#include "platform/linux/system/testing/system_rig.h"

namespace lumvex::library {
namespace {

namespace fs = std::filesystem;
using google_fonts::testkit::Reply;
using google_fonts::testkit::TestServer;
using platform::testkit::dejavu_font;
using platform::testkit::faces_of;
using platform::testkit::rescan;

// Every symbolic link of the link folder, with its target as written.
std::vector<std::pair<fs::path, fs::path>> links_in(const fs::path& link_dir) {
  std::vector<std::pair<fs::path, fs::path>> out;
  std::error_code ec;
  for (fs::directory_iterator it(link_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) out.emplace_back(it->path(), fs::read_symlink(it->path(), ec));
  }
  return out;
}

google_fonts::GoogleFontEntry catalog_entry(const Library& library, const std::string& family) {
  std::vector<google_fonts::GoogleFontEntry> entries(1);
  entries[0].family = family;
  library.annotate_catalog(entries);
  return entries[0];
}

TEST(GoogleInstallSystem, InstalledFamilyIsRegisteredOnceAndUninstallLeavesNothingBehind) {
  const platform::testkit::SystemRig rig;
  const platform::testkit::FontconfigSandbox& sandbox = rig.sandbox;
  TestServer server;

  // The service's download list for one family with two font files.
  const std::string family = "DejaVu Sans";
  const std::vector<std::string> files = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  std::string list =
      ")]}'\n{\"manifest\":{\"files\":[{\"filename\":\"OFL.txt\",\"contents\":\"licence\"}],\"fileRefs\":[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i) list += ',';
    list += "{\"filename\":\"" + files[i] + "\",\"url\":\"" + server.url("/files/" + files[i]) + "\"}";
    server.on("/files/" + files[i], Reply::of(lumvex::testkit::read_file(dejavu_font(files[i]))));
  }
  list += "]}}";
  server.on(std::string(google_fonts::kDownloadListPath), Reply::of(list));

  auto opened = rig.open();
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  Library& library = *opened;
  EXPECT_FALSE(catalog_entry(library, family).is_installed);

  const fs::path family_dir = library.google_fonts_dir() / "DejaVu Sans";
  const google_fonts::GoogleFontsClient client(library.data_dir(), server.settings());
  auto downloaded = client.download_family(family, library.google_fonts_dir(), false);
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().display();
  std::vector<fs::path> expected;
  for (const std::string& f : files) expected.push_back(family_dir / f);
  ASSERT_EQ(*downloaded, expected);

  auto failures = library.finish_google_install(*downloaded);
  ASSERT_TRUE(failures.has_value()) << failures.error().display();
  EXPECT_TRUE(failures->empty()) << failures->front();

  auto check_installed = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto available = library.activator().available_font_paths();
    ASSERT_TRUE(available.has_value());
    for (const fs::path& file : expected) {
      SCOPED_TRACE(file.native());
      // Listed under the file's own path, not under its link.
      EXPECT_TRUE(available->contains(file));
      const auto faces = faces_of(library, file);
      ASSERT_EQ(faces.size(), 1u);
      EXPECT_EQ(faces[0]->source, models::FontSource::GoogleFonts);
      EXPECT_TRUE(faces[0]->is_active);
      EXPECT_EQ(faces[0]->family, family);
    }
    // Nothing else came in: no face for a link, none for the licence text.
    EXPECT_EQ(library.fonts().size(), expected.size());
    for (const models::Font& f : library.fonts()) {
      EXPECT_FALSE(paths::lies_under(f.path, sandbox.locations().link_dir)) << f.path;
    }
    const auto entry = catalog_entry(library, family);
    EXPECT_TRUE(entry.is_installed);
    EXPECT_FALSE(entry.installed_elsewhere);
    EXPECT_TRUE(entry.in_library);
  };
  check_installed("after the install");
  // The Google Fonts folder is outside fontconfig's folders: each file is
  // offered through a link of the link folder.
  for (const fs::path& file : expected) {
    std::size_t links = 0;
    for (const auto& [link, target] : links_in(sandbox.locations().link_dir))
      links += paths::equal(target, file) ? 1 : 0;
    EXPECT_EQ(links, 1u) << file;
  }
  // The next scan sees the files through the Google Fonts folder and through
  // fontconfig's list (by their links); they stay one face each.
  ASSERT_TRUE(rescan(library).has_value());
  check_installed("after a rescan");

  ASSERT_TRUE(library.uninstall_google_font(family).has_value());
  std::error_code ec;
  EXPECT_FALSE(fs::exists(family_dir, ec));
  const auto available = library.activator().available_font_paths();
  ASSERT_TRUE(available.has_value());
  for (const fs::path& file : expected) {
    SCOPED_TRACE(file.native());
    EXPECT_FALSE(available->contains(file));
    EXPECT_TRUE(faces_of(library, file).empty());
  }
  for (const auto& [link, target] : links_in(sandbox.locations().link_dir)) {
    EXPECT_TRUE(fs::exists(link, ec)) << link << " dangles";
    EXPECT_FALSE(paths::lies_under(target, family_dir)) << link << " -> " << target;
  }
  EXPECT_TRUE(library.fonts().empty());
  const auto entry = catalog_entry(library, family);
  EXPECT_FALSE(entry.is_installed);
  EXPECT_FALSE(entry.in_library);

  // A scan after the uninstall brings nothing back.
  ASSERT_TRUE(rescan(library).has_value());
  EXPECT_TRUE(library.fonts().empty());
}

}  // namespace
}  // namespace lumvex::library
