#pragma once

// The file-level commands in front of the session's command layer: a save state saved to or
// loaded from a file, a memory card exported to or imported from one, and a BIOS image imported
// for the save titles' kanji font. Paths are used as the command gives them. Only the local user
// reaches these: scheduled and replayed commands go through the command layer, which knows none
// of them. The programs call `command`, at the end of this file, with each command object.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/devices/card.h"
#include "qel_core/json/json.h"
#include "qel_core/session/session.h"

namespace qel_game::storage {

// Read limits: a save state and the largest card file (a 128 KiB image behind a 3,904-byte
// header); a BIOS image's is `kMostBiosBytes`.
inline constexpr std::uint64_t kMostStateBytes = 67'108'864;
inline constexpr std::uint64_t kMostCardFileBytes = 134'976;

// The running game's memory-card device, when it has the console's.
qel_core::devices::card::Card* card_device(qel_core::runtime::Services& services);

// "BIOS not imported: " with the reason and a full stop.
std::string bios_not_imported(std::string_view why);

// The steps of `command`, in the header for its template only.
namespace detail {

enum class FileCommand : std::uint8_t { StateSave, StateLoad, CardExport, CardImport, BiosImport };

// The file-level command that an object's "cmd" names; none for any other value.
std::optional<FileCommand> file_command_of(const qel_core::json::Value& command);

struct FileArguments {
  std::filesystem::path path;
  std::uint32_t slot = 0;  // of the card commands
};
// "path", then the card commands' "slot" (0 when absent; an export also takes any value that is
// no integer as 0, while an import refuses it, since it overwrites the slot's card file).
std::expected<FileArguments, std::string> file_arguments(FileCommand named,
                                                         const qel_core::json::Value& command);

// Writes a sealed state to the path by atomic replace: {"bytes", "saved"}.
std::expected<qel_core::json::Value, std::string> save_state(std::span<const std::uint8_t> state,
                                                             const std::filesystem::path& path);
std::expected<std::vector<std::uint8_t>, std::string> read_state(const std::filesystem::path& path);
// The slot's current image to the path: {"ok", "slot"}.
std::expected<qel_core::json::Value, std::string> export_card(
    const qel_core::devices::card::Card* card, std::uint32_t slot,
    const std::filesystem::path& path);
// A card file into the slot: {"card", "message", "ok", "slot"}.
std::expected<qel_core::json::Value, std::string> import_card(qel_core::devices::card::Card* card,
                                                              std::uint32_t slot,
                                                              const std::filesystem::path& path,
                                                              std::uint64_t now);
std::expected<std::vector<std::uint8_t>, std::string> read_bios(const std::filesystem::path& path);
// {"kanji_font", "message", "ok"}.
qel_core::json::Value bios_reply(std::uint8_t kanji_font);

template <qel_core::module::GameModule M>
std::expected<qel_core::json::Value, std::string> answer(qel_core::control::Session<M>& session,
                                                         FileCommand named,
                                                         const qel_core::json::Value& command) {
  const auto args = file_arguments(named, command);
  if (!args) return std::unexpected(args.error());
  auto& runtime = session.runtime();
  qel_core::runtime::Services& services = runtime.services();
  switch (named) {
    case FileCommand::StateSave: {
      const auto state = session.snapshot_bytes();
      if (!state) return std::unexpected(state.error());
      return save_state(*state, args->path);
    }
    case FileCommand::StateLoad: {
      const auto state = read_state(args->path);
      if (!state) return std::unexpected(state.error());
      if (auto failed = session.restore_bytes(*state)) {
        return std::unexpected(args->path.string() + ": " + *failed);
      }
      return session.execute({{"cmd", "status"}});
    }
    case FileCommand::CardExport:
      return export_card(card_device(services), args->slot, args->path);
    case FileCommand::CardImport:
      return import_card(card_device(services), args->slot, args->path, services.clock.cycles);
    case FileCommand::BiosImport: {
      const auto bios = read_bios(args->path);
      if (!bios) return std::unexpected(bios.error());
      if (auto installed = runtime.install_kanji_font(std::span<const std::uint8_t>(*bios));
          !installed) {
        return std::unexpected(bios_not_imported(installed.error()));
      }
      return bios_reply(services.kanji_font);
    }
  }
  return std::unexpected(std::string("missing cmd"));
}

}  // namespace detail

// One command object in, its reply out: the five file-level commands are answered here (a
// failure as {"error": message}), any other value by `Session::execute`.
template <qel_core::module::GameModule M>
qel_core::json::Value command(qel_core::control::Session<M>& session,
                              const qel_core::json::Value& value) {
  const auto named = detail::file_command_of(value);
  if (!named) return session.execute(value);
  auto reply = detail::answer(session, *named, value);
  if (!reply) return qel_core::control::error_reply(std::move(reply.error()));
  return std::move(*reply);
}

}  // namespace qel_game::storage
