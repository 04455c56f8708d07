#pragma once

// Disc identification: the known discs' values the program installs, the ISO 9660 search, the
// boot executable from SYSTEM.CNF and the verification of a track against the known dumps.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_disc/source.h"

namespace qel_disc::identify {

using source::Error;
using source::SectorSource;
using Sha1 = std::array<std::uint8_t, 20>;
using Sha256 = std::array<std::uint8_t, 32>;

// The most further images a table is read for.
inline constexpr std::size_t kMostFurtherImages = 8;

// The known values of the game's discs as lowercase hexadecimal text. The retail digests are
// not part of this build: the player's data or a test installs them with set_known_table.
struct KnownTable {
  struct Disc {
    std::string executable_sha256;
    std::string track_sha1;
    std::string chd_raw_sha1;
    std::uint32_t track_sectors = 0;
  };
  std::array<Disc, 2> discs{{{.track_sectors = 305'586}, {.track_sectors = 292'815}}};
  std::array<std::string, 2> japanese_executable_sha256;
  // Further images a test build knows, each as disc 1 or 2 (`number`): its own synthetic discs.
  struct Further {
    std::uint8_t number = 1;
    Disc values;
  };
  std::vector<Further> further;
};

const KnownTable& known_table();
void set_known_table(KnownTable table);

// The boot's refusal of a disc that is none of the known ones.
inline constexpr std::string_view kUnknownDisc = "not a known Tessalune disc";
// The line a program adds to standard error after that refusal when the installed table holds
// no disc's values (every disc is refused then), or gives a disc other values but not the
// executable digest it is known by (that disc is refused): what is missing, and where the
// README tells how a build is given it. None when every disc given values has its digest.
std::optional<std::string> missing_values_notice();

// Disc 1 or disc 2 of the North American release.
struct KnownDisc {
  enum Value : std::uint8_t { kDisc1 = 0, kDisc2 = 1 };
  Value value = kDisc1;
  // Whose values: 0 the release's, n the table's further image n - 1.
  std::uint8_t image = 0;

  static std::optional<KnownDisc> from_sha256(const Sha256& digest);
  std::optional<Sha1> track_sha1() const;
  std::optional<Sha1> chd_raw_sha1() const;
  std::uint32_t track_sectors() const;
  std::uint32_t number() const { return value + 1u; }
  bool operator==(const KnownDisc&) const = default;
};

struct Identification {
  std::string boot_path;
  std::vector<std::uint8_t> executable;
  Sha256 executable_sha256{};
  std::uint32_t executable_lba = 0;
  std::optional<KnownDisc> disc;
};

struct DirEntry {
  std::uint32_t lba = 0;
  std::uint32_t size = 0;
  bool directory = false;
  bool operator==(const DirEntry&) const = default;
};

// Files larger than these are none of a PlayStation disc's: they are refused before reading.
inline constexpr std::uint32_t kMaxSystemCnfBytes = 65'536;
inline constexpr std::uint32_t kMaxExecutableBytes = 0x200000 + 2048;
inline constexpr std::uint32_t kMaxDirectoryBytes = 1 << 20;

std::expected<Identification, Error> identify(SectorSource& source);
std::expected<std::optional<DirEntry>, Error> iso_find(SectorSource& source, std::string_view path);
std::optional<std::string> boot_path(std::string_view system_cnf);
std::optional<std::uint32_t> japanese_disc(const Identification& identification);
std::string state_identity(const Identification& identification);

std::optional<Sha1> hex20(std::string_view text);
std::optional<Sha256> hex32(std::string_view text);
std::string hex(std::span<const std::uint8_t> bytes);
Sha256 sha256(std::span<const std::uint8_t> bytes);

// A running SHA-1 whose digest can be taken without ending it.
class Sha1State {
 public:
  Sha1State();
  ~Sha1State();
  Sha1State(Sha1State&&) noexcept;
  Sha1State& operator=(Sha1State&&) noexcept;
  void update(std::span<const std::uint8_t> bytes);
  Sha1 digest_of_copy() const;

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Resumable check of a disc's first track against the known dump: a raw image's or cue sheet's
// first track by its length and SHA-1, a CHD by its header's raw SHA-1 and its track's length.
class Verification {
 public:
  explicit Verification(KnownDisc disc) : disc_(disc) {}
  // True when complete and matching; false when the source is not ready yet.
  std::expected<bool, Error> advance(SectorSource& source);
  std::uint32_t sectors_done() const { return sectors_done_; }
  KnownDisc disc() const { return disc_; }

  static constexpr std::uint32_t kChunkSectors = 64;

 private:
  Error mismatch(std::string reason) const;

  Sha1State sha1_;
  std::uint32_t sectors_done_ = 0;
  KnownDisc disc_;
};

std::expected<void, Error> verify(SectorSource& source, KnownDisc disc);

}  // namespace qel_disc::identify
