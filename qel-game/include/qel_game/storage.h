#pragma once

// `qel_game_storage` (`qel_game/storage.h`, `file_commands.h`; no translated module needed):
// `FileStorage`, the card device's storage of "card1.mcd" and "card2.mcd" in the data directory's
// cards folder, and `stored_bios`, the imported "bios.bin"; and `storage::command`, the door the
// programs send their game commands through: it answers state_save, state_load, card_export,
// card_import and bios_import by paths used as given (states at most 64 MiB, card files 134,976
// bytes, BIOS images 16 MiB; a path with a NUL is refused, since the system would cut the name
// there) and hands every other value to `Session::execute`. Never writes a card file or a state
// except through `qel_storage::replace`, never creates a card file before the game first saves to
// it, and never lets the command layer (schedules, replays) reach a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "qel_core/devices/card.h"
#include "qel_storage/storage.h"

namespace qel_game::storage {

// The card slots' image files, "card1.mcd" and "card2.mcd", in one cards folder.
class FileStorage final : public qel_core::devices::card::CardStorage {
 public:
  explicit FileStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // A missing file loads as a blank formatted card, written only when first stored; a store
  // that fails names the card file.
  std::expected<std::optional<qel_core::devices::card::Image>, std::string> load(
      std::uint32_t slot) override;
  std::expected<void, std::string> store(std::uint32_t slot,
                                         std::span<const std::uint8_t> image) override;
  std::string name(std::uint32_t slot) const override { return path(slot).string(); }

  std::filesystem::path path(std::uint32_t slot) const;

 private:
  std::filesystem::path folder_;
};

// A BIOS image is read up to this many bytes.
inline constexpr std::uint64_t kMostBiosBytes = 16'777'216;

// The BIOS image the player imported into the data directory, when there is one.
std::optional<std::filesystem::path> stored_bios(const std::filesystem::path& data_directory);

// The texts the file-level commands give for failed file operations.
std::string error_text(const qel_storage::Error& error);
std::string error_text(const std::filesystem::path& path, const qel_storage::Error& error);

}  // namespace qel_game::storage
