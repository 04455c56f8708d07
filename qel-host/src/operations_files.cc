// Reading a chosen file, its name, the agents' requests and the operation log's line.
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"
#include "qel_core/text/locale/encode.h"
#include "qel_host/game.h"
#include "qel_host/io.h"
#include "qel_host/operations.h"
#include "qel_host/sdl.h"
#include "qel_storage/storage.h"

namespace qel_host::operations {

namespace {

namespace json = qel_core::json;

// Reads chosen files under a size limit, derives their names, and turns requests and results into
// text or back. read sends content URIs through SDL's stream and other paths through storage, with
// the same limit for both. agent_request parses JSON into the same AppRequest the player's input
// uses, but refuses actions that need a player. operation_line and save_state_at report a result
// together with the game's memory hash.
constexpr std::size_t kReadPiece = 8192;

// SDL's stream, piece by piece, each asking for no more than one byte past the limit.
std::expected<std::vector<std::uint8_t>, std::string> read_stream(const std::string& path,
                                                                  std::uint64_t limit) {
  auto stream = sdl::IoStream::from_file(path, "rb");
  if (!stream) return std::unexpected(std::move(stream.error()));
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kReadPiece> piece;
  for (;;) {
    // Cannot wrap below zero: the check at the end of the loop returns as soon as the size passes
    // the limit.
    const std::uint64_t allowed = limit - bytes.size();
    // The extra byte tells a file of exactly the limit from a longer one. With a limit of 10000
    // the first full piece takes 8192, leaving 1808, so the next read asks for 1809. At the limit
    // it still asks for 1, never 0.
    const std::uint64_t ask =
        allowed >= kReadPiece ? kReadPiece : static_cast<std::size_t>(allowed) + 1;
    const std::size_t got = stream->read(std::span(piece).first(static_cast<std::size_t>(ask)));
    // Zero means either the end or a failure; the status after the loop tells which.
    if (got == 0) break;
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() > limit) return std::unexpected(std::string("Backup exceeds the size limit."));
  }
  // Without this check a read that broke off midway would pass for a complete, shorter file.
  if (stream->status() != sdl::IoStatus::Eof) return std::unexpected(sdl::error());
  // Closed by hand because the destructor drops the result of closing.
  if (auto closed = stream->close(); !closed) return std::unexpected(std::move(closed.error()));
  return bytes;
}

// Gives 0 to 15 for either letter case, and -1 for any other character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); at++) {
    // Needs two characters after the percent sign, so a "%4" at the end of the text is kept as
    // written.
    if (text[at] == '%' && at + 2 < text.size()) {
      const int high = hex_digit(text[at + 1]);
      const int low = hex_digit(text[at + 2]);
      if (high >= 0 && low >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, the slash. The step of 2 plus the loop's own step passes
        // the whole escape.
        out += static_cast<char>(high * 16 + low);
        at += 2;
        continue;
      }
    }
    // A broken escape gives up only its percent sign and the next character is looked at afresh,
    // so "%%41" becomes "%A".
    out += text[at];
  }
  return out;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read(std::string_view path,
                                                           std::uint64_t limit) {
  if (auto refused = sdl::nul_in_path(path)) return std::unexpected(std::move(*refused));
  // Content URIs are no file system paths, so std::filesystem is kept away from them.
  if (path.starts_with(kContentScheme)) return read_stream(std::string(path), limit);
  auto bytes = qel_storage::read(std::filesystem::path(std::string(path)), limit);
  if (!bytes) return std::unexpected(std::move(bytes.error().text));
  return std::move(*bytes);
}

std::string file_name(std::string_view path) {
  if (path.starts_with(kContentScheme)) {
    // Decoded before the slash is sought, since separators may be escaped: a last part of
    // "Docs%2Fsave.bin" gives "save.bin". Decoding can yield any bytes, so invalid UTF-8 is
    // replaced after it, not before.
    const std::string decoded =
        qel_core::replace_invalid_utf8(percent_decoded(path.substr(kContentScheme.size())));
    const std::size_t slash = decoded.rfind('/');
    // A decoded URI that ends in a slash gives an empty name.
    return slash == std::string::npos ? decoded : decoded.substr(slash + 1);
  }
  // The last component that names something: "." steps are passed over, while "..", a root
  // or nothing at all name no file.
  std::string last;
  for (const std::filesystem::path& part : std::filesystem::path(std::string(path))) {
    // A trailing slash makes an empty last component, which is skipped: both "saves/" and
    // "saves/." give "saves".
    if (!part.empty() && part != ".") last = part.string();
  }
  if (last == ".." || last == "/") return "";
  return qel_core::replace_invalid_utf8(last);
}

std::expected<AppRequest, std::string> agent_request(const json::Value& command) {
  const json::Value* request = command.is_object() ? json::member(command, "request") : nullptr;
  if (!request) {
    return std::unexpected(std::string(
        R"(app needs request: an app operation, such as {"Action": "RetryStorage"} or {"Rewind": true})"));
  }
  const json::Document document = json::Document::of(*request);
  auto read = qel_settings::controls::read_request(document.root());
  if (!read) return std::unexpected("not an app operation: " + read.error().message());
  if (const auto* action = std::get_if<AppRequest::Action>(&read->value)) {
    // The same test that action() routes by, so what agents are refused and what opens a picker
    // cannot drift apart.
    if (opens_picker(action->action)) {
      return std::unexpected(
          std::string(qel_settings::name(action->action)) +
          " opens a file picker, which only a player answers: agents name the file (state_save, "
          "state_load, card_import, card_export, bios_import)");
    }
    if (action->action == AppAction::ToggleFirstPerson) {
      return std::unexpected(std::string(
          "agents turn the first-person view with first_person {on, yaw, pitch}, which answers "
          "the view"));
    }
  }
  return std::move(*read);
}

}  // namespace qel_host::operations

namespace qel_host {

std::string operation_line(const operations::AppRequest& request,
                           const operations::Outcome& outcome, game::Game* game) {
  std::string line = "app " + qel_settings::controls::request_text(request);
  // Counter and hash are read when the line is built, so a line made after the operation shows the
  // state it left. Without a game the line holds just the request and its outcome.
  if (game) {
    line += " game_vblank=" + std::to_string(game->session().runtime().services().clock.vblanks) +
            " memory_hash " + game->memory_hash();
  }
  return line + (outcome.ok ? " ok: " : " error: ") + outcome.message;
}

std::expected<std::string, std::string> save_state_at(qel_host::game::Game& game,
                                                      const std::filesystem::path& path) {
  const std::string text = path.string();
  // The path goes into a JSON string below, and JSON text has to be UTF-8. Checking first also
  // names the option in the message.
  if (qel_core::locale::utf8_error(text)) {
    return std::unexpected("--save-state-at " + text + ": the path is not valid UTF-8");
  }
  auto saved = game.command(qel_core::json::Value{{"cmd", "state_save"}, {"path", text}});
  if (!saved) return std::unexpected("--save-state-at " + text + ": " + saved.error());
  // Frame and hash are read after the save has succeeded; a failed save gives no line of this
  // form.
  return "state saved frame " + std::to_string(game.session().runtime().frames) + " memory_hash " +
         game.memory_hash() + " path " + text;
}

}  // namespace qel_host
