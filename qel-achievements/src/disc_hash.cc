// The disc's achievements hash through rcheevos: the source's sectors read for it, the boot
// executable's run hinted ahead, and the outcome's texts.
#include "qel_achievements/disc_hash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hash_outcome.h"
#include "qel_core/memory/utf8.h"
#include "qel_disc/identify.h"
#include "rc_disc_hash.h"
#include "utf8.h"

namespace qel_achievements {

namespace {

// A Mode 2 Form 1 sector's user data follows 12 sync bytes, the header and the subheader.
constexpr std::size_t kUserDataOffset = 24;
constexpr std::size_t kUserDataSize = 2048;

// The sectors of the boot executable that SYSTEM.CNF names, which make most of what the hash
// reads; none when the disc does not say (rcheevos then finds out why on its own).
std::optional<qel_disc::identify::DirEntry> boot_executable(
    qel_disc::source::SectorSource& source) {
  namespace identify = qel_disc::identify;
  const auto cnf = identify::iso_find(source, "SYSTEM.CNF");
  if (!cnf || !*cnf || (*cnf)->size > identify::kMaxSystemCnfBytes) return std::nullopt;
  const auto text = qel_disc::read_data(source, (*cnf)->lba, (*cnf)->size);
  if (!text) return std::nullopt;
  const auto path = identify::boot_path(std::string(text->begin(), text->end()));
  if (!path) return std::nullopt;
  const auto executable = identify::iso_find(source, *path);
  if (!executable || !*executable || (*executable)->directory) return std::nullopt;
  return **executable;
}

// The source reads the boot executable ahead while the hash runs, and stops with it.
class ReadingAhead {
 public:
  explicit ReadingAhead(qel_disc::source::SectorSource& source) : source_(source) {
    if (const auto executable = boot_executable(source)) {
      const auto sectors = static_cast<std::uint32_t>(
          (std::uint64_t{executable->size} + kUserDataSize - 1) / kUserDataSize);
      source_.read_ahead(executable->lba, sectors);
    }
  }
  ~ReadingAhead() { source_.read_ahead(0, 0); }
  ReadingAhead(const ReadingAhead&) = delete;
  ReadingAhead& operator=(const ReadingAhead&) = delete;

 private:
  qel_disc::source::SectorSource& source_;
};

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
  using qel_core::replace_invalid_utf8;
  if (result != 0) return replace_invalid_utf8({hash, ::strnlen(hash, QEL_HASH_TEXT_SIZE)});
  const std::string message = replace_invalid_utf8({error, ::strnlen(error, QEL_HASH_ERROR_SIZE)});
  return std::unexpected(message.empty() ? "not a PlayStation disc" : message);
}

std::expected<std::string, std::string> disc_hash(qel_disc::source::SectorSource& source) {
  std::array<char, QEL_HASH_TEXT_SIZE> hash{};
  std::array<char, QEL_HASH_ERROR_SIZE> error{};
  const ReadingAhead ahead(source);
  const int result = qel_rc_disc_hash(hash.data(), &source, read_sector, error.data());
  return hash_outcome(result, hash.data(), error.data());
}

}  // namespace qel_achievements
