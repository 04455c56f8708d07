// The file pickers: opening one, its completion on the door's thread, and finishing its
// operation on the main thread; the BIOS import.
#include <memory>

#include "qel_core/text/bios/kanji.h"
#include "qel_core/text/locale/encode.h"
#include "qel_game/file_commands.h"
#include "qel_game/storage.h"
#include "qel_host/game.h"
#include "qel_host/io.h"
#include "qel_host/operations.h"
#include "qel_host/sdl.h"
#include "qel_settings/service.h"
#include "qel_storage/storage.h"

namespace qel_host::operations {

namespace {

using qel_game::storage::bios_not_imported;

using Bytes = std::vector<std::uint8_t>;

// Runs a file operation in two halves around a dialog that answers on another thread. open_picker
// gathers the bytes of an export into pending_, raises picker_open_ and shows a save or an open
// dialog. The dialog's callback, chosen, touches no shared members and only sends its result
// through the channel. poll receives it on the main thread, lowers picker_open_, and either writes
// the pending bytes or hands the path to finish_import. Whether pending_ holds bytes is what tells
// an export from an import.
std::string_view text_of(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The card slot an action concerns: 0 for card 1, 1 for card 2.
std::uint32_t slot_of(AppAction action) {
  // Any other action also gives 0, so this is meant for the four card actions only.
  return action == AppAction::ExportCard2 || action == AppAction::ImportCard2 ? 1 : 0;
}

// What a picker action hands the save picker; none for an import.
std::expected<std::optional<Bytes>, std::string> export_bytes(
    AppAction action, game::Game* game, const qel_settings::SettingsService& settings) {
  switch (action) {
    case AppAction::ExportState: {
      if (!game) return std::unexpected(std::string("No game session."));
      auto state = game->snapshot_bytes();
      if (!state) return std::unexpected(std::move(state.error()));
      return std::move(*state);
    }
    case AppAction::ExportCard1:
    case AppAction::ExportCard2: {
      if (!game) return std::unexpected(std::string("No game session."));
      auto card = game->card_image(slot_of(action));
      if (!card) return std::unexpected(std::string("No card in slot."));
      return std::move(*card);
    }
    case AppAction::ExportSettings: {
      const std::string backup = settings.export_backup();
      return Bytes(backup.begin(), backup.end());
    }
    default:
      // No bytes makes open_picker show an open dialog and poll run the import.
      return std::nullopt;
  }
}

// A content URI through SDL's stream, any other path by atomic replacement.
Outcome write_export(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.starts_with(kContentScheme)) {
    auto stream = sdl::IoStream::from_file(path, "wb");
    if (!stream) return Outcome::failure(std::move(stream.error()));
    // A short write is a failure as well. The stream's destructor closes it on these early
    // returns.
    if (stream->write(bytes) != bytes.size()) return Outcome::failure(sdl::error());
    // Buffered bytes may fail to reach the file only at the flush or the close, so both results
    // are checked before the backup is called written.
    if (auto flushed = stream->flush(); !flushed) return Outcome::failure(flushed.error());
    if (auto closed = stream->close(); !closed) return Outcome::failure(closed.error());
  } else if (auto written = qel_storage::replace(path, bytes); !written) {
    return Outcome::failure(qel_game::storage::error_text(path, written.error()));
  }
  return Outcome::success("Backup written and closed.");
}

}  // namespace

void chosen(Callback callback, const sdl::DialogPaths& paths) {
  // None stands for a canceled dialog, and stays when the list of paths is empty.
  PickerResult result = std::nullopt;
  if (!paths) {
    result = std::unexpected(paths.error());
  } else if (!paths->empty()) {
    // One file per operation: further paths in the list are ignored.
    const std::string& first = paths->front();
    if (auto invalid = qel_core::locale::utf8_error(first)) {
      result = std::unexpected(std::move(*invalid));
    } else {
      result = first;
    }
  }
  // Sent for a choice, a cancel and a failure alike. Without a message poll would never lower
  // picker_open_, and execute would go on refusing requests.
  callback.sender.send(Dialog{callback.action, std::move(result)});
}

Outcome Operations::open_picker(AppAction action, const sdl::Window* window, game::Game* game,
                                qel_settings::SettingsService& settings) {
  if (!window) return Outcome::failure("File pickers are available in windowed play.");
  // Taken before the dialog shows, so the export holds the state at the moment of asking, however
  // long the player takes to choose. A failure here returns before any member has changed.
  auto bytes = export_bytes(action, game, settings);
  if (!bytes) return Outcome::failure(std::move(bytes.error()));
  // For an import this stores none, which also drops whatever was there.
  pending_ = std::move(*bytes);
  // The door's callback may be copied; the one call moves the callback out and releases it.
  auto callback = std::make_shared<Callback>(Callback{channel_.first, action});
  sdl::DialogCallback done = [callback](sdl::DialogPaths paths) {
    chosen(std::move(*callback), paths);
  };
  // Raised before the dialog shows, so it is already up whenever the answer comes.
  picker_open_ = true;
  if (pending_) {
    dialogs_.show_save(std::move(done), {}, "");
  } else {
    dialogs_.show_open(std::move(done), {}, "");
  }
  return Outcome::success(action == AppAction::ImportBios ? "Choose your PS1 BIOS image."
                                                          : "Choose a backup file.");
}

std::optional<std::pair<AppAction, Outcome>> Operations::poll(
    game::Game* game, qel_settings::SettingsService& settings) {
  // Does not wait: with no answer yet the caller gets none and asks again later.
  auto dialog = channel_.second.try_receive();
  if (!dialog) return std::nullopt;
  picker_open_ = false;
  // Taken out whatever the answer is, so a canceled or failed export does not leave its bytes
  // behind.
  const std::optional<Bytes> pending = std::exchange(pending_, std::nullopt);
  const AppAction action = dialog->action;
  // The result has two layers: an outer error is a failed dialog, an inner none is a cancel, which
  // counts as success.
  if (!dialog->result) return std::pair{action, Outcome::failure(dialog->result.error())};
  if (!*dialog->result) return std::pair{action, Outcome::success("File operation canceled.")};
  const std::string& path = **dialog->result;
  if (pending) return std::pair{action, write_export(path, *pending)};
  // The game passed here is the one of this call, not the one from when the dialog opened, and it
  // may be null. That is why finish_import checks it again.
  return std::pair{action, finish_import(action, path, game, settings)};
}

Outcome Operations::finish_import(AppAction action, const std::string& path, game::Game* game,
                                  qel_settings::SettingsService& settings) {
  switch (action) {
    case AppAction::ImportState: {
      if (!game) return Outcome::failure("Boot a game before importing a state.");
      // Named, since the dialog that picked it is gone when the message shows.
      const auto state = read(path, qel_game::storage::kMostStateBytes);
      if (!state) return Outcome::failure(path + ": " + state.error());
      if (auto failed = game->restore_bytes(*state)) return Outcome::failure(path + ": " + *failed);
      return Outcome::success("Backup imported.");
    }
    case AppAction::ImportCard1:
    case AppAction::ImportCard2: {
      if (!game) return Outcome::failure("Boot a game before importing a card.");
      const auto card = read(path, qel_game::storage::kMostCardFileBytes);
      if (!card) return Outcome::failure(card.error());
      // The slot comes from the action, and only the file's name goes along with the bytes, not
      // its path.
      auto imported = game->import_card(slot_of(action), *card, file_name(path));
      if (!imported) return Outcome::failure(std::move(imported.error()));
      return Outcome::success(std::move(*imported));
    }
    case AppAction::ImportSettings: {
      const auto backup = read(path, kMostSettingsBackupBytes);
      if (!backup) return Outcome::failure(backup.error());
      // The backup is handed on as text, so its bytes are checked as UTF-8 before anything reads
      // them as settings.
      if (auto invalid = qel_core::locale::utf8_error(text_of(*backup))) {
        return Outcome::failure(*invalid);
      }
      if (auto imported = settings.import_backup(text_of(*backup)); !imported)
        return Outcome::failure(std::move(imported.error()));
      return Outcome::success("Backup imported.");
    }
    case AppAction::ImportBios:
      return import_bios_file(game, path);
    default:
      // Reached by an action that opens a picker but has neither bytes to export nor a case above.
      return Outcome::failure("Unexpected file operation.");
  }
}

Outcome Operations::import_bios_file(game::Game* game, std::string_view path) {
  const auto image = read(path, qel_game::storage::kMostBiosBytes);
  if (!image) return Outcome::failure(image.error());
  // Checked before it is stored, so an image that fails the check does not replace the one already
  // kept.
  if (auto checked = qel_core::bios::check(*image); !checked)
    return Outcome::failure(bios_not_imported(checked.error()));
  if (!storage_) return Outcome::failure("No application storage directory.");
  // Stored before it is installed: if writing fails, the running game keeps the BIOS it has.
  if (auto kept = qel_storage::replace(*storage_ / kBiosFile, *image); !kept)
    return Outcome::failure(bios_not_imported(kept.error().text));
  // Without a game the stored file is all there is to do. If installing fails, the file stays in
  // storage though the answer is a failure.
  if (game) {
    if (auto installed = game->install_bios(*image); !installed)
      return Outcome::failure(installed.error());
  }
  return Outcome::success("BIOS imported: save titles use its Kanji font.");
}

}  // namespace qel_host::operations
