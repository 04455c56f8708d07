#include "qel_achievements/disc_hash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hash_outcome.h"
#include "qel_core/text/locale/encode.h"
#include "rc_disc_hash.h"
#include "utf8.h"

namespace qel_achievements {

namespace {

// A Mode 2 Form 1 sector's user data follows 12 sync bytes, the header and the subheader.
constexpr std::size_t kUserDataOffset = 24;
constexpr std::size_t kUserDataSize = 2048;

}  // namespace

std::size_t read_sector(void* source, std::uint32_t lba, void* buffer, std::size_t count) {
  if (source == nullptr || buffer == nullptr) return 0;
  std::array<std::uint8_t, qel_disc::source::kSectorSize> raw{};
  if (!static_cast<qel_disc::source::SectorSource*>(source)->read_sector(lba, raw)) return 0;
  const std::size_t delivered = std::min(count, kUserDataSize);
  std::memcpy(buffer, raw.data() + kUserDataOffset, delivered);
  return delivered;
}

std::expected<std::string, std::string> hash_outcome(int result, const char* hash,
                                                     const char* error) {
  using qel_core::locale::replace_invalid_utf8;
  if (result != 0) return replace_invalid_utf8({hash, ::strnlen(hash, QEL_HASH_TEXT_SIZE)});
  const std::string message = replace_invalid_utf8({error, ::strnlen(error, QEL_HASH_ERROR_SIZE)});
  return std::unexpected(message.empty() ? "not a PlayStation disc" : message);
}

std::expected<std::string, std::string> disc_hash(qel_disc::source::SectorSource& source) {
  std::array<char, QEL_HASH_TEXT_SIZE> hash{};
  std::array<char, QEL_HASH_ERROR_SIZE> error{};
  const int result = qel_rc_disc_hash(hash.data(), &source, read_sector, error.data());
  return hash_outcome(result, hash.data(), error.data());
}

}  // namespace qel_achievements
