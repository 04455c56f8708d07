// The file-level commands: save states, memory cards and BIOS images saved, loaded, exported and
// imported by the paths the command gives.
#include "qel_game/file_commands.h"

#include <algorithm>
#include <array>

#include "qel_core/commands/vocabulary.h"
#include "qel_core/session/status.h"
#include "qel_game/storage.h"

namespace qel_game::storage {

namespace json = qel_core::json;
namespace card = qel_core::devices::card;
using detail::FileCommand;

namespace {

struct Named {
  std::string_view name;
  FileCommand command;
};

// The array's size is fixed at five, so a new command needs both a row and a larger count. The
// search is linear and exact, so the order of rows carries no meaning.
constexpr std::array<Named, 5> kFileCommands{{
    {"bios_import", FileCommand::BiosImport},
    {"card_export", FileCommand::CardExport},
    {"card_import", FileCommand::CardImport},
    {"state_load", FileCommand::StateLoad},
    {"state_save", FileCommand::StateSave},
}};

constexpr std::uint64_t kSlots = 2;

std::string slot_refusal() { return "card slot is 0 or 1"; }

// Decides which commands have their slot argument read at all.
bool names_a_card(FileCommand named) {
  return named == FileCommand::CardExport || named == FileCommand::CardImport;
}

}  // namespace

// Gives null when the device is absent or is of another type, so callers must test the result;
// export_card and import_card both accept a null card.
card::Card* card_device(qel_core::runtime::Services& services) {
  return dynamic_cast<card::Card*>(services.devices.card.get());
}

// Adds the closing full stop itself, so the reason should come without one: "too large" becomes
// "BIOS not imported: too large."
std::string bios_not_imported(std::string_view why) {
  return "BIOS not imported: " + std::string(why) + ".";
}

namespace detail {

// A missing cmd string and a name outside the table both give nullopt, so the caller cannot tell
// them apart from this result.
std::optional<FileCommand> file_command_of(const json::Value& command) {
  const auto name = json::string_argument(command, "cmd");
  if (!name) return std::nullopt;
  const auto* found = std::find_if(kFileCommands.begin(), kFileCommands.end(),
                                   [&](const Named& n) { return n.name == *name; });
  if (found == kFileCommands.end()) return std::nullopt;
  return found->command;
}

// The path is required for every file command, while the slot matters only for the card ones and
// falls back to 0 when left out.
std::expected<FileArguments, std::string> file_arguments(FileCommand named,
                                                         const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return std::unexpected(std::string("file operation needs path"));
  // The system would end the name at the first NUL and reach another file than the one named.
  if (path->find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("file path holds a NUL character"));
  }
  FileArguments args{std::filesystem::path(std::string(*path)), 0};
  if (!names_a_card(named)) return args;
  // An export is more lenient than an import: if no integer can be read from its slot, it goes on
  // with slot 0, as it only reads the card.
  const auto slot = json::integer_argument(command, "slot");
  // An import replaces the card and its file: a slot given in another form picks none.
  if (!slot && named == FileCommand::CardImport && json::member(command, "slot")) {
    return std::unexpected(slot_refusal());
  }
  // The range is checked before the value is narrowed to 32 bits, where 4294967296 would turn into
  // slot 0.
  if (slot.value_or(0) >= kSlots) return std::unexpected(slot_refusal());
  args.slot = static_cast<std::uint32_t>(slot.value_or(0));
  return args;
}

std::expected<json::Value, std::string> save_state(std::span<const std::uint8_t> state,
                                                   const std::filesystem::path& path) {
  if (auto written = qel_storage::replace(path, state); !written) {
    return std::unexpected(error_text(path, written.error()));
  }
  return json::Value{{"bytes", state.size()}, {"saved", true}};
}

std::expected<std::vector<std::uint8_t>, std::string> read_state(
    const std::filesystem::path& path) {
  // The size limit is handed to the read itself; the contents are returned without being examined
  // here.
  auto bytes = qel_storage::read(path, kMostStateBytes);
  if (!bytes) return std::unexpected(error_text(path, bytes.error()));
  return std::move(*bytes);
}

std::expected<json::Value, std::string> export_card(const card::Card* card, std::uint32_t slot,
                                                    const std::filesystem::path& path) {
  // The null test must come first, as the image lookup goes through the pointer. An empty slot and
  // a missing device get the same answer.
  if (!card || !card->image(slot)) return std::unexpected(std::string("no card in slot"));
  if (auto written = qel_storage::replace(path, *card->image(slot)); !written) {
    return std::unexpected(error_text(path, written.error()));
  }
  return json::Value{{"ok", true}, {"slot", slot}};
}

std::expected<json::Value, std::string> import_card(card::Card* card, std::uint32_t slot,
                                                    const std::filesystem::path& path,
                                                    std::uint64_t now) {
  // The whole file is read before the card is touched, so a failed read leaves the card as it was.
  // It also means a bad path is reported ahead of a missing device.
  auto bytes = qel_storage::read(path, kMostCardFileBytes);
  if (!bytes) return std::unexpected(error_text(path, bytes.error()));
  if (!card) return std::unexpected(std::string("no memory card device"));
  // Only the last part of the path is passed on as the name, without its directories.
  auto imported = card->import_file(slot, path.filename().string(), *bytes, now);
  if (!imported) return std::unexpected(std::move(imported.error()));
  // The status is taken after the import and with the same time value, so the reply describes the
  // card as it now stands.
  return json::Value{{"card", qel_core::control::card_status_entry(card->status(slot, now))},
                     {"message", std::move(*imported)},
                     {"ok", true},
                     {"slot", slot}};
}

// Read errors come back already worded as a full "BIOS not imported" sentence, unlike those of
// read_state, which carry the bare error text.
std::expected<std::vector<std::uint8_t>, std::string> read_bios(const std::filesystem::path& path) {
  auto bytes = qel_storage::read(path, kMostBiosBytes);
  if (!bytes) return std::unexpected(bios_not_imported(error_text(path, bytes.error())));
  return std::move(*bytes);
}

// Only builds the answer, with a fixed success message, so it belongs after the import has
// succeeded.
json::Value bios_reply(std::uint8_t kanji_font) {
  return {{"kanji_font", qel_core::control::kanji_font_json(kanji_font)},
          {"message", "BIOS imported: save titles use its Kanji font."},
          {"ok", true}};
}

}  // namespace detail

}  // namespace qel_game::storage
