#include "lumvex-core/google_fonts/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_set>
#include <vector>

#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/models/font_files.h"
#include "lumvex-core/util/fd.h"
#include "lumvex-core/util/json.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::google_fonts {

namespace fs = std::filesystem;

namespace {

using json::Error;
using json::Value;

bool keeps(char32_t c) {
  if (c == U' ' || c == U'-' || c == U'_') return true;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(cp)) {
    case U_DECIMAL_DIGIT_NUMBER:  // Nd
    case U_LETTER_NUMBER:         // Nl
    case U_OTHER_NUMBER:          // No
      return true;
    default: return false;
  }
}

// --- Download list ----------------------------------------------------------

struct RawFileRef {
  std::string filename;
  std::string url;
};

struct RawInlineFile {
  std::string filename;
  std::string contents;
};

struct RawManifest {
  std::vector<RawInlineFile> files;
  std::vector<RawFileRef> file_refs;
};

struct RawDownloadList {
  RawManifest manifest;
};

using json::field;
using json::kOptional;
using json::kRequired;
using json::read_list;

constexpr std::array<json::Field<RawFileRef>, 2> kFileRefFields{{
    field<&RawFileRef::filename, json::read_string>("filename", kRequired),
    field<&RawFileRef::url, json::read_string>("url", kRequired),
}};
constexpr std::array<json::Field<RawInlineFile>, 2> kInlineFileFields{{
    field<&RawInlineFile::filename, json::read_string>("filename", kRequired),
    field<&RawInlineFile::contents, json::read_string>("contents", kRequired),
}};

std::expected<RawFileRef, Error> read_file_ref(const Value& v) {
  return json::read_record(v, "struct RawFileRef", kFileRefFields);
}
std::expected<RawInlineFile, Error> read_inline_file(const Value& v) {
  return json::read_record(v, "struct RawInlineFile", kInlineFileFields);
}
std::expected<std::vector<RawFileRef>, Error> read_file_refs(const Value& v) {
  return read_list<RawFileRef>(v, read_file_ref);
}
std::expected<std::vector<RawInlineFile>, Error> read_inline_files(const Value& v) {
  return read_list<RawInlineFile>(v, read_inline_file);
}

constexpr std::array<json::Field<RawManifest>, 2> kManifestFields{{
    field<&RawManifest::files, read_inline_files>("files", kOptional),
    field<&RawManifest::file_refs, read_file_refs>("fileRefs", kOptional),
}};

std::expected<RawManifest, Error> read_manifest(const Value& v) {
  return json::read_record(v, "struct RawManifest", kManifestFields);
}

constexpr std::array<json::Field<RawDownloadList>, 1> kDownloadListFields{{
    field<&RawDownloadList::manifest, read_manifest>("manifest", kRequired),
}};

std::expected<RawManifest, Error> read_download_list(std::string_view text) {
  auto doc = json::parse(strip_response_prefix(text));
  if (!doc) return std::unexpected(doc.error());
  auto list = json::read_record(*doc, "struct RawDownloadList", kDownloadListFields);
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(list->manifest);
}

// --- One download per family folder at a time ------------------------------

class FolderLocks {
 public:
  void lock(const std::string& key) {
    std::unique_lock l(mutex_);
    cv_.wait(l, [&] { return !busy_.contains(key); });
    busy_.insert(key);
  }
  void unlock(const std::string& key) {
    {
      std::lock_guard l(mutex_);
      busy_.erase(key);
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::set<std::string> busy_;
};

FolderLocks& folder_locks() {
  static FolderLocks locks;
  return locks;
}

class FolderGuard {
 public:
  explicit FolderGuard(std::string key) : key_(std::move(key)) { folder_locks().lock(key_); }
  ~FolderGuard() { folder_locks().unlock(key_); }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;

 private:
  std::string key_;
};

// --- Files ------------------------------------------------------------------

bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

void remove_tree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);  // a symbolic link goes as a link
}

// Creates or replaces the file; answers 0 or the errno of the failure.
int write_file(const fs::path& path, std::string_view bytes) {
  sys::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid()) return errno;
  const int err = sys::write_all(fd.get(), bytes);
  const int closed = fd.close();
  return err != 0 ? err : closed;
}

struct ChosenRef {
  std::string name;
  const RawFileRef* ref;
};

}  // namespace

std::string family_dir_name(std::string_view family) {
  std::string kept;
  for (std::size_t i = 0; i < family.size();) {
    const utf8::Step s = utf8::decode(family, i);
    if (s.ok && keeps(s.code_point)) kept.append(family.substr(i, s.length));
    i += s.length;
  }
  // Of the kept characters only U+0020 is white space.
  const std::string_view trimmed = text::trim_white_space(kept);
  return trimmed.empty() ? "Untitled" : std::string(trimmed);
}

std::optional<std::string> download_file_name(std::string_view list_filename) {
  // The last component as the font filter sees it: "a.ttf/" and "a.ttf/." name a.ttf.
  const std::string_view last = paths::last_component(list_filename);
  if (last.empty() || last == "." || last == ".." || paths::has_nul(last)) return std::nullopt;
  return std::string(last);
}

Result<std::vector<fs::path>> GoogleFontsClient::download_family(std::string_view family, const fs::path& root,
                                                                 bool prefer_static,
                                                                 const BeforeReplace& before_replace) const {
  HttpAgent agent(service);

  auto list_text = agent.get_text(service.base_url + std::string(kDownloadListPath) + "?family=" + url_encode(family),
                                  kDownloadListLimit);
  if (!list_text) return fail(network_err(list_text.error()));
  auto manifest = read_download_list(*list_text);
  if (!manifest) return fail(CoreError::serialization(manifest.error()));

  std::vector<ChosenRef> top_level;
  std::vector<ChosenRef> in_subfolder;
  for (const RawFileRef& ref : manifest->file_refs) {
    auto name = download_file_name(ref.filename);
    if (!name || !models::is_supported_font_file(fs::path(*name))) continue;
    auto& group = ref.filename.find('/') != std::string::npos ? in_subfolder : top_level;
    group.push_back(ChosenRef{std::move(*name), &ref});
  }
  std::vector<ChosenRef>* chosen = prefer_static ? &in_subfolder : &top_level;
  if (chosen->empty()) chosen = prefer_static ? &top_level : &in_subfolder;
  if (chosen->empty()) return fail(CoreError::not_found("No downloadable font files for " + std::string(family)));

  const std::string dir_name = family_dir_name(family);
  const fs::path final_dir = root / dir_name;
  const fs::path temp_dir = root / ("." + dir_name + ".partial");
  const fs::path old_dir = root / ("." + dir_name + ".old");

  // Two names can share one folder ("M+ 1p", "M 1p"): the folder is the key.
  FolderGuard guard(paths::normalize(std::string_view(final_dir.native())));

  remove_tree(temp_dir);
  remove_tree(old_dir);
  std::error_code ec;
  fs::create_directories(temp_dir, ec);
  if (ec) return fail(CoreError::io_errno(temp_dir, ec.value()));

  auto abandon = [&](CoreError e) {
    remove_tree(temp_dir);
    return fail(std::move(e));
  };

  std::vector<std::string> written;
  for (const ChosenRef& c : *chosen) {
    auto bytes = agent.get_bytes(c.ref->url, kFontFileLimit);
    if (!bytes) return abandon(network_err(bytes.error()));
    const fs::path target = temp_dir / c.name;
    if (const int err = write_file(target, *bytes); err != 0) return abandon(CoreError::io_errno(target, err));
    written.push_back(c.name);
  }

  // A downloaded font is never overwritten by an inline text of the same name.
  const std::unordered_set<std::string> fonts_written(written.begin(), written.end());
  for (const RawInlineFile& f : manifest->files) {
    auto name = download_file_name(f.filename);
    if (!name || fonts_written.contains(*name)) continue;
    (void)write_file(temp_dir / *name, f.contents);
  }

  const bool replacing = exists_no_follow(final_dir);
  if (replacing && before_replace) {
    if (auto r = before_replace(final_dir); !r) return abandon(r.error());
  }

  // The old folder is set aside rather than deleted first, so that a failure
  // here never leaves a half-removed installation behind.
  if (replacing && ::rename(final_dir.c_str(), old_dir.c_str()) != 0) {
    return abandon(CoreError::io_errno(final_dir, errno));
  }
  if (::rename(temp_dir.c_str(), final_dir.c_str()) != 0) {
    const int err = errno;
    if (replacing) (void)::rename(old_dir.c_str(), final_dir.c_str());
    return abandon(CoreError::io_errno(final_dir, err));
  }
  if (replacing) remove_tree(old_dir);

  std::vector<fs::path> out;
  out.reserve(written.size());
  for (const std::string& name : written) out.push_back(final_dir / name);
  return out;
}

}  // namespace lumvex::google_fonts
