// The settings service and its stores.
#include "qel_settings/service.h"

#include "qel_core/memory/utf8.h"

namespace qel_settings {

namespace fs = std::filesystem;

namespace {

// Far above any settings document the program writes (a few kilobytes); a larger file is
// refused rather than read.
constexpr std::uint64_t kMaxSettingsBytes = 1 << 20;

// Names to keep an unreadable settings file under: the plain one and 999 numbered.
constexpr int kKeepNames = 1000;

// With n = 0, settings.json maps to settings.json.unreadable in the same directory; n = 3 gives
// settings.json.unreadable.3.
fs::path keep_name(const fs::path& path, int n) {
  const std::string base = path.filename().string() + ".unreadable";
  return path.parent_path() / (n == 0 ? base : base + "." + std::to_string(n));
}

// The system's text, after the file it concerns.
qel_storage::Error about(const fs::path& path, qel_storage::Error error) {
  error.text = path.string() + ": " + error.text;
  return error;
}

}  // namespace

// --- Stores ----------------------------------------------------------------------------------

std::optional<fs::path> FileStore::default_path() {
  auto directory = qel_storage::application_directory();
  if (!directory) return std::nullopt;
  return *directory / "settings.json";
}

// Has three outcomes: the text, an empty optional when there is no file, and an error when the
// file exists but cannot be used. open() depends on the difference, since only the empty optional
// leads to defaults.
qel_storage::Result<std::optional<std::string>> FileStore::load() const {
  auto bytes = qel_storage::read(path_, kMaxSettingsBytes);
  if (!bytes) {
    if (bytes.error().not_found()) return std::nullopt;
    return std::unexpected(about(path_, std::move(bytes.error())));
  }
  std::string text(bytes->begin(), bytes->end());
  if (!qel_core::valid_utf8(text)) {
    return std::unexpected(about(path_, qel_storage::Error::other("the file is not UTF-8 text")));
  }
  return text;
}

// Touches nothing on disk. It marks the file as one to keep and looks for the first free name,
// which only notice() uses; keep() searches again at save time, because the name may have been
// taken by then.
void FileStore::keep_before_saving() {
  keep_pending_ = true;
  planned_.reset();
  for (int n = 0; n < kKeepNames && !planned_; n++) {
    std::error_code error;
    // symlink_status does not follow links, so a name held by a dangling symbolic link still
    // counts as taken.
    if (!fs::exists(fs::symlink_status(keep_name(path_, n), error))) planned_ = keep_name(path_, n);
  }
}

// Goes from the settled state to the planned one: a name really used wins, then no pending keep
// gives an empty text, then the planned name or the lack of one is told.
std::string FileStore::notice() const {
  if (kept_) return path_.string() + " could not be read and is kept as " + kept_->string();
  if (!keep_pending_) return {};
  if (!planned_) return path_.string() + " could not be read and no name is free to keep it under";
  return path_.string() + " could not be read and is kept as " + planned_->string() +
         " before settings are next saved";
}

// A hard link where the file system has them (the bytes are not copied and the name is taken
// at once or not at all), else a copy; a name already taken is never written.
qel_storage::Result<std::optional<fs::path>> FileStore::keep() const {
  std::error_code error;
  // Resolves symbolic links first, so that the new name refers to the file holding the bytes and
  // not to a link that leads to it.
  const fs::path source = fs::canonical(path_, error);
  // The file has gone since it was found unreadable: there is nothing to keep, and save() goes on.
  if (error == std::errc::no_such_file_or_directory) return std::nullopt;
  if (error) return std::unexpected(qel_storage::Error::system(error));
  for (int n = 0; n < kKeepNames; n++) {
    const fs::path name = keep_name(path_, n);
    fs::create_hard_link(source, name, error);
    // A taken name skips the copy and moves on to the next number. Any other failure, such as a
    // file system without hard links, falls back to copying; copy_options::none reports an
    // existing target as file_exists too, so both ways share the checks below.
    if (error && error != std::errc::file_exists) {
      error.clear();
      fs::copy_file(source, name, fs::copy_options::none, error);
    }
    if (error == std::errc::file_exists) continue;
    if (error) return std::unexpected(qel_storage::Error::system(error));
    return name;
  }
  return std::unexpected(qel_storage::Error::other("every name to keep it under is taken"));
}

// The old file is kept before it is replaced. If keeping fails, nothing is written and
// keep_pending_ stays set, so the next save tries again instead of overwriting the unreadable
// file.
qel_storage::Result<void> FileStore::save(std::string_view document) {
  if (keep_pending_) {
    auto kept = keep();
    if (!kept) {
      kept.error().text = "the unreadable file could not be kept: " + kept.error().text;
      return std::unexpected(about(path_, std::move(kept.error())));
    }
    kept_ = std::move(*kept);
    // Cleared before the write, so a save that fails below does not make the next one keep the
    // file under a second name.
    keep_pending_ = false;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(document.data()),
                                            document.size());
  auto saved = qel_storage::replace_in_place(path_, bytes, fault_);
  if (!saved) return std::unexpected(about(path_, std::move(saved.error())));
  return {};
}

// --- Messages --------------------------------------------------------------------------------

std::string LoadError::message() const {
  if (const auto* unreadable = std::get_if<Unreadable>(&value)) {
    return "settings could not be read: " + unreadable->error.text;
  }
  return "stored settings are invalid: " + std::get<Invalid>(value).text;
}

std::string Rejected::message() const {
  return change_text(change) + (kind == Kind::Invalid ? " is invalid: " : " could not be saved: ") +
         reason;
}

// --- The service -----------------------------------------------------------------------------

std::expected<SettingsService, LoadError> SettingsService::open(
    std::unique_ptr<SettingsStore> store) {
  // The result has two layers: the outer one fails when the store could not be read, the inner one
  // is empty when nothing is stored. The store is owned here and destroyed on an error return, so
  // a caller that goes on after an error needs another one.
  auto stored = store->load();
  if (!stored) return std::unexpected(LoadError{LoadError::Unreadable{std::move(stored.error())}});
  if (!*stored) return with_defaults(std::move(store));
  const auto document = json::parse_file(**stored);
  if (!document) return std::unexpected(LoadError{LoadError::Invalid{document.error().message()}});
  // The reader is tolerant: it fails only when the root is not an object, and members it cannot
  // accept leave the defaults in place.
  auto settings = Settings::read(document->root());
  if (!settings) return std::unexpected(LoadError{LoadError::Invalid{std::move(settings.error())}});
  return with_settings(std::move(*settings), std::move(store));
}

SettingsService SettingsService::with_defaults(std::unique_ptr<SettingsStore> store) {
  return with_settings(Settings::defaults(), std::move(store));
}

SettingsService SettingsService::with_settings(Settings settings,
                                               std::unique_ptr<SettingsStore> store) {
  return SettingsService(std::move(settings), std::move(store));
}

// Works on a copy through edit, validation and saving, and commits only after all three succeed. A
// refusal at any step leaves settings_ and revision_ as they were and notifies no observer.
std::expected<Ack, Rejected> SettingsService::apply(SettingChange change) {
  const auto refused = [&](Rejected::Kind kind, std::string reason) {
    // Moves `change` out, so each use must return at once.
    return std::unexpected(Rejected{kind, std::move(change), std::move(reason)});
  };
  Settings candidate = settings_;
  if (auto edited = change.edit(candidate); !edited) {
    return refused(Rejected::Kind::Invalid, std::move(edited.error()));
  }
  if (auto valid = candidate.validate(); !valid) {
    return refused(Rejected::Kind::Invalid, std::move(valid.error()));
  }
  if (auto saved = store_->save(settings_file(candidate)); !saved) {
    return refused(Rejected::Kind::Unsaved, std::move(saved.error().text));
  }
  settings_ = std::move(candidate);
  revision_++;
  // Built after the commit, so it carries the new state: a change accepted at revision 4 is
  // acknowledged with 5. Observers then run one after another inside this call, before the caller
  // gets the same acknowledgement.
  Ack ack{settings_, std::move(change), revision_};
  for (const Observer& observer : listeners_) observer(ack);
  return ack;
}

}  // namespace qel_settings
