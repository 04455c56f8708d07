#pragma once

// The player's application operations beside game input: the quick state, rewind holds,
// fast-forward and its rate, rewind tuning, a few settings toggles, backups of states, cards
// and settings through the file pickers, the BIOS import, card-write retries, the console reset
// and debug tests. Each ends in an outcome with one English sentence. A picker answers later:
// `execute` opens it, its completion (`chosen`, on the dialog door's thread) sends the answer
// over an unbounded channel, and `poll` finishes the operation on a later turn of the main
// thread. At most one picker is open at a time.
//
// The quick state is "saves/state.qelstate" and the BIOS "bios.bin", in the folder of the settings
// file; backups are written through `qel_storage::replace`, and every chosen file is read with its
// kind's size limit.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/json/json_fwd.h"
#include "qel_host/channel.h"
#include "qel_host/dialogs.h"
#include "qel_settings/controls.h"

namespace qel_settings {
class SettingsService;
}
namespace qel_host::game {
class Game;
}
namespace qel_host::sdl {
class Window;
}

namespace qel_host::operations {

using qel_settings::controls::AppAction;
using qel_settings::controls::AppRequest;

// The quick state and the imported BIOS image, in the storage directory.
inline constexpr std::string_view kQuickStateFile = "saves/state.qelstate";
inline constexpr std::string_view kBiosFile = "bios.bin";
inline constexpr std::uint64_t kMostSettingsBackupBytes = 1'048'576;
// Paths the system's pickers hand out in place of file names.
inline constexpr std::string_view kContentScheme = "content://";

struct Outcome {
  bool ok = false;
  std::string message;

  static Outcome success(std::string message) { return {true, std::move(message)}; }
  static Outcome failure(std::string message) { return {false, std::move(message)}; }
  bool operator==(const Outcome&) const = default;
};

// A picker's answer: the chosen path, none when the player cancelled, or the error's text.
using PickerResult = std::expected<std::optional<std::string>, std::string>;

struct Dialog {
  AppAction action{};
  PickerResult result;
};

using DialogChannel = Channel<Dialog>;

// What a picker carries to its completion.
struct Callback {
  DialogChannel::Sender sender;
  AppAction action{};
};

// The nine actions that open a picker.
bool opens_picker(AppAction action);

// A picker's completion, on whatever thread the door calls it: it sends one `Dialog` with the
// door's error text, no path when the list is empty, or the first path (which must be UTF-8),
// and releases the callback.
void chosen(Callback callback, const sdl::DialogPaths& paths);

class Operations {
 public:
  // The folder of the settings file as the storage directory (none without a data directory),
  // and the desktop's pickers.
  Operations();
  Operations(std::optional<std::filesystem::path> storage, sdl::FileDialogs dialogs);

  // The window is absent in headset play and for the command layer's requests; the game when
  // no disc plays.
  Outcome execute(const AppRequest& request, const sdl::Window* window, game::Game* game,
                  qel_settings::SettingsService& settings);
  // Finishes the operation of a picker whose answer arrived; none while no answer waits.
  std::optional<std::pair<AppAction, Outcome>> poll(game::Game* game,
                                                    qel_settings::SettingsService& settings);
  // Checks and keeps the image as bios.bin, and installs its Kanji font in a running game.
  Outcome import_bios_file(game::Game* game, std::string_view path);

  const std::optional<std::filesystem::path>& storage() const { return storage_; }
  bool picker_open() const { return picker_open_; }
  // The bytes waiting for the save picker's answer.
  const std::optional<std::vector<std::uint8_t>>& pending_export() const { return pending_; }

 private:
  Outcome rewind(bool held, std::uint32_t source, game::Game* game);
  Outcome action(AppAction action, const sdl::Window* window, game::Game* game,
                 qel_settings::SettingsService& settings);
  Outcome game_action(AppAction action, game::Game& game);
  Outcome quick_state(bool save, game::Game* game);
  Outcome open_picker(AppAction action, const sdl::Window* window, game::Game* game,
                      qel_settings::SettingsService& settings);
  Outcome finish_import(AppAction action, const std::string& path, game::Game* game,
                        qel_settings::SettingsService& settings);

  std::pair<DialogChannel::Sender, DialogChannel::Receiver> channel_ = DialogChannel::make();
  std::optional<std::filesystem::path> storage_;
  sdl::FileDialogs dialogs_;
  std::optional<std::vector<std::uint8_t>> pending_;
  bool picker_open_ = false;
};

// The request of an "app" command, or why an agent cannot make it.
std::expected<AppRequest, std::string> agent_request(const qel_core::json::Value& command);
// A file the player chose, refused once it is longer than `limit` bytes.
std::expected<std::vector<std::uint8_t>, std::string> read(std::string_view path,
                                                           std::uint64_t limit);
// The chosen file's name: a content URI's last part once decoded, else the path's last
// component; invalid text replaced.
std::string file_name(std::string_view path);

}  // namespace qel_host::operations

namespace qel_host {

// The operation log's line: "app Action(SaveState) game_vblank=… memory_hash … ok: …".
std::string operation_line(const operations::AppRequest& request,
                           const operations::Outcome& outcome, game::Game* game);
// The state file at a frame through the command layer: its result line or its error line.
std::expected<std::string, std::string> save_state_at(game::Game& game,
                                                      const std::filesystem::path& path);

}  // namespace qel_host
