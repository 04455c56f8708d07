#pragma once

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

  // A missing file loads as a blank formatted card, written only when first stored.
  std::expected<std::optional<qel_core::devices::card::Image>, std::string> load(
      std::uint32_t slot) override;
  std::expected<void, std::string> store(std::uint32_t slot,
                                         std::span<const std::uint8_t> image) override;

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
