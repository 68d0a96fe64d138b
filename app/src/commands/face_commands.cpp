#include <utility>

#include "app/commands/args.h"
#include "app/commands/commands.h"
#include "app/commands/face_subset.h"
#include "app/commands/path_checks.h"
#include "lumvex-core/scanner/faces/face_extract.h"

namespace lumvex::commands {

namespace {
const auto kSetFontsActiveArgs =
    std::tuple{args::required("fontIds", args::read_uuid_list), args::required("active", json::read_bool)};
const auto kReadFontFaceArgs = std::tuple{args::required("fontId", json::read_uuid)};
const auto kReadFontFaceSubsetArgs =
    std::tuple{args::required("fontId", json::read_uuid), args::required("text", read_subset_text)};

// The bytes of one listed face as a standalone font. The library is held
// only for the lookup; the file is read without the lock, so several
// previews load at once beside every other command.
Outcome<std::vector<std::uint8_t>> listed_face_bytes(AppState& state, const Uuid& id) {
  std::filesystem::path path;
  std::uint32_t face_index = 0;
  {
    auto lib = state.lock();
    if (!lib) return failure(std::move(lib.error()));
    const models::Font* face = (*lib)->font(id);
    if (face == nullptr) return failure("Font " + id.to_string() + " not found");
    path = face->path;
    face_index = face->face_index;
  }
  // A stored path is outside input too: one holding a NUL would open another file.
  if (auto whole = refuse_nul("The font file's path", path.native()); !whole) return failure(whole.error());
  // The index is checked against the file's own face count here.
  auto bytes = scanner::extract_face_bytes(path, face_index);
  if (!bytes) return failure(err(bytes.error()));
  return std::move(*bytes);
}
}  // namespace

void set_fonts_active(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("set_fonts_active", request.args, kSetFontsActiveArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto [ids, active] = std::move(*read);
  blocking<library::ActivationReport>(
      app,
      [ids = std::move(ids), active](AppState& state) -> Outcome<library::ActivationReport> {
        // Held for the whole change, so two changes never interleave.
        auto lib = state.lock();
        if (!lib) return failure(std::move(lib.error()));
        auto report = (*lib)->set_active(ids, active);
        // Files that could not be switched are listed inside the report, which still counts as a
        // success; only an error of the whole call becomes a failure text.
        if (!report) return failure(err(report.error()));
        return std::move(*report);
      },
      [reply = std::move(request.reply)](Outcome<library::ActivationReport> report) { answer_json(reply, report); });
}

void read_font_face(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("read_font_face", request.args, kReadFontFaceArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  const Uuid id = std::get<0>(*read);
  blocking<std::vector<std::uint8_t>>(
      app, [id](AppState& state) { return listed_face_bytes(state, id); },
      [reply = std::move(request.reply)](Outcome<std::vector<std::uint8_t>> bytes) {
        answer_bytes(reply, std::move(bytes));
      });
}

void read_font_face_subset(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("read_font_face_subset", request.args, kReadFontFaceSubsetArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto [id, text] = std::move(*read);
  blocking<std::vector<std::uint8_t>>(
      app,
      [id, text = std::move(text)](AppState& state) -> Outcome<std::vector<std::uint8_t>> {
        auto bytes = listed_face_bytes(state, id);
        if (!bytes) return bytes;
        return subset_face(*bytes, text);
      },
      [reply = std::move(request.reply)](Outcome<std::vector<std::uint8_t>> bytes) {
        answer_bytes(reply, std::move(bytes));
      });
}

}  // namespace lumvex::commands
