#pragma once

// The settings service: it owns the live record and the store that keeps it. Every edit goes
// through `apply`, which checks the change, stores the whole record, and only then makes it
// live, numbers it and tells the observers. Also the settings backup and the two control
// commands that concern the settings.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_settings/change.h"
#include "qel_storage/storage.h"

namespace qel_settings {

// Where the settings document is kept. `load` gives the stored text, or none when nothing is
// stored; `save` stores a whole document.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual qel_storage::Result<std::optional<std::string>> load() const = 0;
  virtual qel_storage::Result<void> save(std::string_view document) = 0;
  // What the player should know about the store, for the status; empty when nothing.
  virtual std::string notice() const { return {}; }
};

// settings.json in a folder. A missing file is nothing stored; text that is not UTF-8 is an I/O
// error; a save replaces the file whole or leaves it as it was, through
// `qel_storage::replace_in_place` (a link stays a link, the file keeps its mode).
class FileStore final : public SettingsStore {
 public:
  explicit FileStore(std::filesystem::path path, qel_storage::StepFault fault = nullptr)
      : path_(std::move(path)), fault_(std::move(fault)) {}

  // settings.json in the data directory; none when there is no data directory.
  static std::optional<std::filesystem::path> default_path();

  const std::filesystem::path& path() const { return path_; }
  qel_storage::Result<std::optional<std::string>> load() const override;
  // Keeps the file first when it could not be read (`keep_before_saving`); a file that cannot
  // be kept is not saved over.
  qel_storage::Result<void> save(std::string_view document) override;
  // Where the unreadable file is kept or will be, while there is one.
  std::string notice() const override;

  // The file could not be read: before the first save it is kept beside itself, as
  // "settings.json.unreadable" or, that name taken, the first free one of
  // "settings.json.unreadable.1" to ".999".
  void keep_before_saving();
  // Where it was kept, once it has been.
  const std::optional<std::filesystem::path>& kept() const { return kept_; }

 private:
  // Keeps the file under the first free name; none when there is no file to keep.
  qel_storage::Result<std::optional<std::filesystem::path>> keep() const;

  std::filesystem::path path_;
  qel_storage::StepFault fault_;  // a test seam into the steps of the replacement
  bool keep_pending_ = false;
  std::optional<std::filesystem::path> planned_;  // the first free name when it was asked
  std::optional<std::filesystem::path> kept_;
};

// For a run without a data directory: the settings live as long as the program.
class MemoryStore final : public SettingsStore {
 public:
  qel_storage::Result<std::optional<std::string>> load() const override { return text_; }
  qel_storage::Result<void> save(std::string_view document) override {
    text_ = std::string(document);
    return {};
  }

 private:
  std::optional<std::string> text_;
};

// Why the stored settings could not be opened.
struct LoadError {
  struct Unreadable {
    qel_storage::Error error;
  };
  struct Invalid {
    std::string text;
  };
  std::variant<Unreadable, Invalid> value;

  // "settings could not be read: …" or "stored settings are invalid: …".
  std::string message() const;
};

// An applied change: the live record after it, the change and the revision it was given.
struct Ack {
  Settings settings;
  SettingChange change;
  std::uint64_t revision = 0;
};

// A refused change: a check refused it (`Invalid`) or the store could not keep it (`Unsaved`).
struct Rejected {
  enum class Kind : std::uint8_t { Invalid, Unsaved };
  Kind kind = Kind::Invalid;
  SettingChange change;
  std::string reason;

  // "MasterVolume(120) is invalid: volume must be 0-100", "… could not be saved: …".
  std::string message() const;
};

class SettingsService {
 public:
  // Called with every applied change, in the order of subscription, before `apply` returns. An
  // observer must not call back into the service.
  using Observer = std::function<void(const Ack&)>;

  // The stored record, members that cannot be taken at their defaults; nothing stored gives the
  // defaults. It never writes: the next applied change rewrites the whole document.
  static std::expected<SettingsService, LoadError> open(std::unique_ptr<SettingsStore> store);
  static SettingsService with_defaults(std::unique_ptr<SettingsStore> store);
  static SettingsService with_settings(Settings settings, std::unique_ptr<SettingsStore> store);

  // Checks the change on a copy of the live record, validates it, stores the whole document, and
  // only then makes it live. A refusal changes nothing. Every accepted change, even one that
  // leaves the record as it was, is stored, numbered and observed.
  std::expected<Ack, Rejected> apply(SettingChange change);

  const Settings& settings() const { return settings_; }
  std::uint64_t revision() const { return revision_; }
  // The store's notice for the status (empty when nothing).
  std::string store_notice() const { return store_->notice(); }
  void subscribe(Observer observer) { listeners_.push_back(std::move(observer)); }

  // The settings backup of the live record: {"settings": …, "version": 1}, two spaces a level,
  // keys in ascending byte order at every depth, no final line break.
  std::string export_backup() const;
  // Reads a backup strictly (exactly "settings" and "version", or the array [version, settings])
  // and its settings tolerantly, and applies them as a replacement: its acknowledgement, or the
  // message that refused it. The caller reads the backup file with a size limit.
  std::expected<Ack, std::string> import_backup(std::string_view text);
  // The reply to the control commands "settings" and "settings_apply"; none for any other
  // request, which the caller offers to its other handlers.
  std::optional<json::Value> command(const json::Value& request);

 private:
  SettingsService(Settings settings, std::unique_ptr<SettingsStore> store)
      : settings_(std::move(settings)), store_(std::move(store)) {}

  std::vector<Observer> listeners_;
  Settings settings_;
  std::unique_ptr<SettingsStore> store_;
  std::uint64_t revision_ = 0;
};

}  // namespace qel_settings
