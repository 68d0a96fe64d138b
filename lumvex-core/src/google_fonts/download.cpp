#include "lumvex-core/google_fonts/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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

// Alphabetic is wider than the letter classes: it also covers the dependent vowel signs some
// scripts need. Neither "." nor "/" passes, which is what keeps a family's name from turning into
// a path.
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

// The record name given here ends up in error texts, as in "expected struct RawFileRef", and the
// tests compare those texts.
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

// Both keys may be missing: {"manifest":{}} reads as two empty lists and fails later as "no font
// files", not as a JSON error.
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

// Strips the response prefix before parsing, because with it the text is not JSON. Keys without an
// entry in the field tables, such as "zip", are passed over.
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
    // The predicate is checked again after each wake-up, since another waiter may have taken the
    // key first. A thread that already holds a key must not lock it again: it would wait for
    // itself.
    cv_.wait(l, [&] { return !busy_.contains(key); });
    busy_.insert(key);
  }
  void unlock(const std::string& key) {
    {
      std::lock_guard l(mutex_);
      busy_.erase(key);
    }
    // Waiters for different keys share this one condition variable. Waking a single one could pick
    // a waiter for another key, which would go back to sleep while the right one slept on.
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::set<std::string> busy_;
};

FolderLocks& folder_locks() {
  // One instance for the whole process, so downloads started from different clients also exclude
  // each other.
  static FolderLocks locks;
  return locks;
}

class FolderGuard {
 public:
  explicit FolderGuard(std::string key) : key_(std::move(key)) { folder_locks().lock(key_); }
  ~FolderGuard() { folder_locks().unlock(key_); }
  // A copy would unlock the same key twice and let a second download in too early.
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;

 private:
  std::string key_;
};

// --- Files ------------------------------------------------------------------

bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  // Looks at the entry itself, so a link counts as existing even when its target is gone.
  return ::lstat(p.c_str(), &st) == 0;
}

void remove_tree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);  // a symbolic link goes as a link
}

// Creates or replaces the file for writing.
sys::UniqueFd create_file(const fs::path& path) {
  // O_NOFOLLOW fails the open when the last component is a symbolic link, so no bytes go through a
  // link to a file elsewhere.
  return sys::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
}

// Creates or replaces the file; answers 0 or the errno of the failure.
int write_file(const fs::path& path, std::string_view bytes) {
  sys::UniqueFd fd = create_file(path);
  if (!fd.valid()) return errno;
  const int err = sys::write_all(fd.get(), bytes);
  // The file is closed even after a failed write; the write's error then takes precedence over the
  // one from closing.
  const int closed = fd.close();
  return err != 0 ? err : closed;
}

// One font file's body on its way to its file: written as it arrives, its
// first bytes checked for a font's signature, its size counted against what
// the whole download may still take.
struct BodyToFile {
  int fd = -1;
  std::uint64_t room = 0;  // bytes the download may still write
  std::string head;        // the first bytes, up to a signature's length
  std::uint64_t written = 0;
  int write_error = 0;
  bool not_a_font = false;
  bool over_total = false;

  bool take(std::string_view piece) {
    // A signature may arrive split: after "OT" and "TO..." head holds "OTTO" and is judged once. A
    // body that ends before four bytes is not judged here, so the caller must check head again.
    if (head.size() < 4) {
      head.append(piece.substr(0, 4 - head.size()));
      if (head.size() == 4 && !has_font_signature(head)) {
        not_a_font = true;  // an error page, say: not one byte more
        return false;
      }
    }
    // written never exceeds room, so the subtraction cannot wrap, whereas adding the two sizes
    // could. With 10 bytes of room a first piece of 15 is refused before any of it is written.
    if (piece.size() > room - written) {
      over_total = true;
      return false;
    }
    if (const int err = sys::write_all(fd, piece); err != 0) {
      write_error = err;
      return false;
    }
    written += piece.size();
    return true;
  }
};

// "3600 seconds", "0.25 seconds".
std::string seconds_text(std::chrono::milliseconds d) {
  const long long ms = d.count();
  std::string text = std::to_string(ms / 1000);
  if (const long long rest = ms % 1000; rest != 0) {
    // Pads to three digits before cutting zeros at the end: 5 ms gives "005" and so "0.005", 400
    // ms gives "0.4". As rest is not zero, some digit stops the cutting.
    std::string fraction = std::to_string(rest);
    fraction.insert(0, 3 - fraction.size(), '0');
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " seconds";
}

struct ChosenRef {
  std::string name;
  // Points into the manifest's file_refs, which must stay alive and unchanged while the choice is
  // in use.
  const RawFileRef* ref;
};

}  // namespace

bool has_font_signature(std::string_view first_bytes) {
  if (first_bytes.size() < 4) return false;
  const std::string_view tag = first_bytes.substr(0, 4);
  // The first signature needs its length spelled out, since its second byte is followed by NULs
  // and its first is one: read as a C string it would be empty.
  static constexpr std::string_view kSignatures[] = {
      std::string_view("\0\1\0\0", 4), "true", "OTTO", "ttcf", "wOFF", "wOF2"};
  return std::find(std::begin(kSignatures), std::end(kSignatures), tag) != std::end(kSignatures);
}

std::string family_dir_name(std::string_view family) {
  std::string kept;
  for (std::size_t i = 0; i < family.size();) {
    const utf8::Step s = utf8::decode(family, i);
    // The original bytes are copied, not encoded anew. A byte that does not decode is dropped and
    // the loop goes on behind it.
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
  const DownloadLimits& limits = download_limits;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits.max_time;
  const std::string time_limit_text = "the download took longer than its limit of " + seconds_text(limits.max_time);
  // The time the download may still take, for the next request; nothing
  // once it is up.
  auto time_left = [&]() -> std::optional<std::chrono::milliseconds> {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    return left;
  };
  // A request cut short by the time the whole download had left says so.
  auto request_failure = [&](const HttpFailure& f, std::chrono::milliseconds allowed) {
    if (timed_out(f) && allowed < service.timeout) {
      return CoreError::network(time_limit_text);
    }
    return network_err(f);
  };

  HttpAgent agent(service);

  const auto list_time = time_left();
  if (!list_time) return fail(CoreError::network(time_limit_text));
  auto list_text = agent.get_text(service.base_url + std::string(kDownloadListPath) + "?family=" + url_encode(family),
                                  kDownloadListLimit, *list_time);
  if (!list_text) return fail(request_failure(list_text.error(), *list_time));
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
  // Files are written flat, by their last name component: of references
  // that share a name only the first is fetched, and each path is answered
  // once.
  {
    std::unordered_set<std::string> seen;
    std::erase_if(*chosen, [&](const ChosenRef& c) { return !seen.insert(c.name).second; });
  }
  if (chosen->size() > limits.max_files) {
    return fail(CoreError::network("the download list names " + std::to_string(chosen->size()) +
                                   " font files, more than the limit of " + std::to_string(limits.max_files)));
  }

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

  // Each body goes straight to its file, so a download holds no more than a
  // piece of one body in memory.
  std::vector<std::string> written;
  std::uint64_t total = 0;
  for (const ChosenRef& c : *chosen) {
    const fs::path target = temp_dir / c.name;
    sys::UniqueFd fd = create_file(target);
    if (!fd.valid()) return abandon(CoreError::io_errno(target, errno));
    const auto file_time = time_left();
    if (!file_time) return abandon(CoreError::network(time_limit_text));
    BodyToFile body;
    body.fd = fd.get();
    body.room = limits.max_total_bytes - total;
    const HttpAgent::BodySink sink = [&body](std::string_view piece) { return body.take(piece); };
    auto got = agent.get_streamed(c.ref->url, limits.max_file_bytes, sink, *file_time);
    if (body.write_error != 0) return abandon(CoreError::io_errno(target, body.write_error));
    if (body.over_total) {
      return abandon(CoreError::network("the family's font files are larger than the limit of " +
                                        std::to_string(limits.max_total_bytes) + " bytes"));
    }
    if (body.not_a_font || (got && !has_font_signature(body.head))) {
      return abandon(CoreError::network("the answer for " + c.name + " is not a font file"));
    }
    if (!got) return abandon(request_failure(got.error(), *file_time));
    if (const int err = fd.close(); err != 0) return abandon(CoreError::io_errno(target, err));
    total += body.written;
    written.push_back(c.name);
  }

  // A downloaded font is never overwritten by an inline text of the same name.
  const std::unordered_set<std::string> fonts_written(written.begin(), written.end());
  std::vector<std::string> inline_fonts;
  for (const RawInlineFile& f : manifest->files) {
    auto name = download_file_name(f.filename);
    if (!name || fonts_written.contains(*name)) continue;
    // A text named like a font would be taken for one by every font
    // service that finds the folder.
    if (models::is_supported_font_file(fs::path(*name))) {
      if (!has_font_signature(f.contents)) {
        return abandon(CoreError::network("the download list's " + *name + " is not a font file"));
      }
      inline_fonts.push_back(*name);
    }
    (void)write_file(temp_dir / *name, f.contents);
  }

  // A signature is four bytes: each font file must read as a font before
  // it replaces anything.
  if (reads_as_font) {
    for (const std::string& name : written) {
      if (!reads_as_font(temp_dir / name)) {
        return abandon(CoreError::network("the answer for " + name + " is not a font file"));
      }
    }
    for (const std::string& name : inline_fonts) {
      if (!reads_as_font(temp_dir / name)) {
        return abandon(CoreError::network("the download list's " + name + " is not a font file"));
      }
    }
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
