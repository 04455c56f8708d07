// The card device's storage in the data directory, the imported BIOS image, and the door the
// programs send their game commands through.
#include "qel_game/storage.h"

namespace qel_game::storage {

namespace card = qel_core::devices::card;

std::filesystem::path FileStorage::path(std::uint32_t slot) const {
  return folder_ / ("card" + std::to_string(slot + 1) + ".mcd");
}

std::expected<std::optional<card::Image>, std::string> FileStorage::load(std::uint32_t slot) {
  auto bytes = qel_storage::read(path(slot), card::kImageSize);
  if (bytes) return std::optional<card::Image>(std::move(*bytes));
  if (bytes.error().not_found()) return std::optional<card::Image>(card::formatted());
  return std::unexpected(error_text(bytes.error()));
}

std::expected<void, std::string> FileStorage::store(std::uint32_t slot,
                                                    std::span<const std::uint8_t> image) {
  // Named, as the device's message tells only the slot.
  if (auto written = qel_storage::replace(path(slot), image); !written) {
    return std::unexpected(error_text(path(slot), written.error()));
  }
  return {};
}

std::optional<std::filesystem::path> stored_bios(const std::filesystem::path& data_directory) {
  const auto bios = data_directory / "bios.bin";
  std::error_code ec;
  const auto status = std::filesystem::status(bios, ec);
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
    return std::nullopt;
  }
  return bios;
}

std::string error_text(const qel_storage::Error& error) { return error.text; }

std::string error_text(const std::filesystem::path& path, const qel_storage::Error& error) {
  return path.string() + ": " + error.text;
}

}  // namespace qel_game::storage
