// The settings backup and the control commands "settings" and "settings_apply".
#include "qel_settings/service.h"

namespace qel_settings {

namespace {

// Written by export_backup() and the only number import_backup() accepts.
constexpr std::uint32_t kBackupVersion = 1;

// The backup's two members, read strictly: each once, no other, both present; or the array
// [version, settings].
struct Backup {
  std::uint32_t version = 0;
  // Held unread so that import_backup() can refuse a wrong version before Settings::read looks at
  // the content.
  std::optional<json::Node> settings;
};

// The version is read straight into its field, while the callback only stores the settings node
// and cannot fail.
json::Result<Backup> read_backup(json::Node node) {
  Backup backup;
  const json::Status read = json::read_record(node, "Backup",
                                              {json::field("version", backup.version, true),
                                               {"settings",
                                                [&](json::Node value) -> json::Status {
                                                  backup.settings = value;
                                                  return {};
                                                },
                                                true}});
  if (!read) return std::unexpected(read.error());
  return backup;
}

// Tells the caller that the command was recognised but failed; command() returns nullopt for one
// that is not handled here.
json::Value error_reply(std::string message) {
  json::Value reply = json::Value::object();
  reply["error"] = std::move(message);
  return reply;
}

}  // namespace

std::string SettingsService::export_backup() const {
  json::Value backup = json::Value::object();
  backup["settings"] = to_generic(settings_);
  backup["version"] = kBackupVersion;
  return json::write_pretty(backup);
}

// Checks run from the outside in: the text, the backup's two members, the version, the settings,
// then apply(). Up to apply() nothing has touched the current settings.
std::expected<Ack, std::string> SettingsService::import_backup(std::string_view text) {
  const auto document = json::parse_file(text);
  if (!document) return std::unexpected(document.error().message());
  const auto backup = read_backup(document->root());
  if (!backup) return std::unexpected(backup.error().message());
  if (backup->version != kBackupVersion) {
    return std::unexpected(std::string("incompatible settings backup version"));
  }
  // This is the tolerant reader: a member it cannot take falls back to its default, and the import
  // goes on.
  auto settings = Settings::read(*backup->settings);
  if (!settings) return std::unexpected(std::move(settings.error()));
  // Goes in as an ordinary Replace change, whose edit validates the whole record before it is
  // assigned.
  auto applied = apply(SettingChange{SettingChange::Replace{std::move(*settings)}});
  if (!applied) return std::unexpected(applied.error().message());
  return std::move(*applied);
}

// "settings" only reports the current record. "settings_apply" reads a change, applies it and
// answers with the new revision and record, or with an error object.
std::optional<json::Value> SettingsService::command(const json::Value& request) {
  const auto cmd = json::string_argument(request, "cmd");
  if (!cmd) return std::nullopt;
  if (*cmd == "settings") return to_generic(settings_);
  if (*cmd != "settings_apply") return std::nullopt;

  const json::Value* given = json::member(request, "change");
  // A request without "change" takes the same path with a default value, so read_change() decides
  // about it like about any other input.
  const json::Document document = json::Document::of(given ? *given : json::Value());
  auto change = read_change(document.root());
  if (!change) return error_reply("not a setting change: " + change.error().message());
  const auto applied = apply(std::move(*change));
  if (!applied) return error_reply(applied.error().message());
  json::Value reply = json::Value::object();
  reply["revision"] = applied->revision;
  // Taken from the result of apply(), so the revision and the settings in one reply belong
  // together.
  reply["settings"] = to_generic(applied->settings);
  return reply;
}

}  // namespace qel_settings
