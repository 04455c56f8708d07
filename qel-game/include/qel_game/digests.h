#pragma once

// The dispatch's code digests, which only the player's disc holds: each checked row expects the
// FNV-1a 64 digest of the code bytes its overlay has at the row's address once loaded. Boot
// reads the overlays whose places are known from the disc, unpacks them as the game does, takes
// the digests, caches them in the data directory by the disc's identity and writes them into
// the module's digest table before the game runs.
//
// Part of `qel_game_boot`. the dispatch's checks expect the FNV-1a 64 digest of the code bytes each
// row's overlay has at its address once loaded, values only the player's disc holds. Before the
// game's first run, boot reads each overlay whose place is known from the disc (through the game's
// own file tables: those of the executable when its first word is not 0, else sectors 24 and 40),
// unpacks it with the game's LZSS format into an image at its load address (a back-reference before
// the overlay's start is refused, not guessed), takes the digest of every checked row and writes
// one digest per same-code group into the module's table at 0x60000000. Known places: the mode
// overlays "field" (mode 1), "battle" (2), "worldmap" (3), "arena" (4) and "movie" (6), each the
// file `mode_overlay_files` names in directory (0, 1), unpacked to 0x8006FAF0 when the mode table
// marks it loaded; "moviedecoder", the movie player's image, file 1 of the movie directory (24, 0)
// as it stands from 0x801D3000 (where the movie mode's heap block for it starts); and
// "sounddriver", the boot executable as loaded; and, when the mode table marks the battle mode
// loaded, the battle's own high-memory overlays and its effect modules, each a file read as it
// stands: "battlehigh", "battlesetup" and "battlescript" files 4, 5 and 6 of (12, 0) at 0x801E0000,
// 0x801E6000 and 0x801E9000, and the modules "module_spin", "module_tiles", "module_burst",
// "module_debris", "module_hold" and "module_scroll" as modules 1 to 6 of (12, 2) (module n is file
// n + 2) at 0x801FC000. No record names those files or the high overlays' starts: they follow the
// battle kit's disc (`BattleOverlay::kPlaced`), one table in `digests.cc` to replace. Overlays
// without a known place stay unmapped, so a call into them stops the game: "nameentry" (rows of
// "unknown" are open). The two-instruction routines the dispatch answers in place are the world
// map's code, their digests taken from its overlay. When a call finds no code, boot's
// `overlay_looked_for` tells the stop which overlay it looked for: the running mode's own at that
// mode's table entry, else those the map checks at the address. A group whose rows' code differs
// stays unmapped; boot says which on standard error ("code digests: group ... left unmapped: the
// code of its rows differs (...)"), as it says which overlays it could not read. With
// `BootOptions::data_directory` the table is cached as "code-digests-<executable SHA-256>.txt",
// written through `qel_storage::replace` only when every overlay was read, and used only when its
// check digest, disc identity, the directory records (file, sector, size) of the overlay files it
// was made from and the map's group list fingerprint all match; otherwise it is derived again and
// rewritten. The module's table then follows the disc in the drive (`DiscTables`, checked before
// each entry of the module through its entry hook): a disc found beside the image, imported later
// or restored by a state gets its own table the first time it comes in, derived from it with the
// running executable's mode table and file numbers (and its own file tables unless the executable
// carries them) or taken from the cache, where it is kept as "code-digests-<running executable
// SHA-256>-<its executable SHA-256>.txt"; a disc that comes back gets its table again without a
// read, and one that cannot be identified leaves the table as it is. Never: guess or commit a
// digest, or trust a cache it has not checked.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_disc/index.h"
#include "qel_disc/source.h"

namespace qel_game::digests {

using Bytes = std::vector<std::uint8_t>;

// One check of a dispatch row: `length` bytes from `address` in `overlay`, whose digest the
// same-code group `group` (its index in the digest table) expects.
struct Check {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  std::string_view overlay;
  std::uint32_t group = 0;
};

struct Group {
  std::string_view name;
  bool known = false;  // the module stores it itself
};

// The dispatch map's checks and groups, as generated with the game program.
std::span<const Check> map_checks();
std::span<const Group> map_groups();

// Where an overlay the map names is loaded from: a mode's overlay (its file in directory (0, 1)
// from `mode_overlay_files`, LZSS-packed, unpacked to 0x8006FAF0 when the mode table says it is
// loaded), the boot executable itself, as loaded, or a file read as it stands to a fixed
// address by the mode `mode` when the mode table marks its overlay loaded (the movie player's
// image: file 1 of the movie directory (24, 0), which the movie mode reads into the heap block
// whose data starts at 0x801D3000). Overlays not listed have no known place.
struct Place {
  enum class Kind : std::uint8_t { kMode, kExecutable, kRawFile };
  std::string_view overlay;
  Kind kind = Kind::kMode;
  std::uint32_t mode = 0;
  // kRawFile: the directory-table entry and file number, and where its first byte lands.
  std::uint32_t directory = 0;
  std::uint32_t file = 0;
  std::uint32_t base = 0;
};
std::span<const Place> places();

// The overlay a call that found no code at `address` was looking for, for the stop's message:
// the running mode's own overlay when the address is that mode's entry in the mode table (an
// empty entry reads 0) or one of the overlays the map checks there; else the overlays whose
// code the map checks at the address ("battle or worldmap"); none when the map checks nothing
// there.
std::optional<std::string> overlay_looked_for(std::uint32_t address,
                                              std::optional<std::uint32_t> mode,
                                              qel_core::memory::GameMemory& memory,
                                              std::span<const Check> checks = map_checks());

// The boot executable: its text at its load address, and the whole "PS-X EXE" file.
struct Executable {
  std::uint32_t load_address = 0;
  std::span<const std::uint8_t> text;
  std::span<const std::uint8_t> file;
};

// File `number` (from 1) of directory-table entry `directory` of the game's file system.
using ReadFile = std::function<std::expected<Bytes, std::string>(std::uint32_t directory,
                                                                 std::uint32_t number)>;
// The directory record (first sector and size) of file `number` of directory-table entry
// `directory`; none where the tables hold no such file or cannot be read.
using FindFile = std::function<std::optional<qel_disc::index::Record>(std::uint32_t directory,
                                                                      std::uint32_t number)>;
// The files of a disc as the game finds them: through the executable's own tables when its
// first word is not 0, else through the tables of sectors 24 and 40.
ReadFile disc_files(qel_disc::source::SectorSource& source, const Executable& executable);
// Their records through the same tables, which reads none of the files.
FindFile disc_records(qel_disc::source::SectorSource& source, const Executable& executable);

// The records of the files a derivation would read for the overlays the map names, as one line
// of text: another dump with the same executable but other overlay files has another line.
std::string overlay_records(const Executable& executable, const FindFile& find);

// A digest per same-code group, by table index; none where the group stays unmapped.
struct Table {
  std::vector<std::optional<std::uint64_t>> digests;
  bool operator==(const Table&) const = default;
};

struct Derived {
  Table table;
  std::vector<std::string> notices;  // overlays not read, rows outside them, groups that differ
  std::uint32_t files_read = 0;
  bool complete = true;  // every placed overlay could be read: the table is worth keeping
};

Derived derive(const Executable& executable, const ReadFile& read);
Derived derive(const Executable& executable, const ReadFile& read, std::span<const Check> checks,
               std::span<const Group> groups);

// Writes the table's digests into the module's digest table; unmapped groups read as unknown.
// Groups the module stores itself are left alone.
std::expected<void, std::string> install(qel_core::memory::GameMemory& memory, const Table& table,
                                         std::span<const Group> groups);

// The cache file in the data directory: the disc's identity (its boot executable's SHA-256 as
// hexadecimal text) names it, and it holds that identity, the records of the overlay files it
// was derived from, the map's group list fingerprint, one line per group and a check digest
// over them.
inline constexpr std::uint64_t kMostCacheBytes = 1 << 20;
std::filesystem::path cache_path(const std::filesystem::path& data_directory,
                                 std::string_view identity);
std::string encode_cache(const Table& table, std::string_view identity, std::string_view overlays,
                         std::uint64_t fingerprint);
// None when the text is damaged, another disc's, made from other overlay files or another map's.
std::optional<Table> decode_cache(std::span<const std::uint8_t> bytes, std::string_view identity,
                                  std::string_view overlays, std::uint64_t fingerprint,
                                  std::size_t groups);

struct Loaded {
  enum class From : std::uint8_t { kCache, kDisc };
  Table table;
  From from = From::kDisc;
  std::vector<std::string> notices;
  std::uint32_t files_read = 0;
};

// The table from the cache when it is whole, this disc's and made from the overlay files `find`
// finds, else derived from the disc (and cached when a data directory is given and every
// overlay was read).
Loaded load(const std::optional<std::filesystem::path>& data_directory, std::string_view identity,
            const Executable& executable, const ReadFile& read, const FindFile& find);
// The table derived from the disc whatever the cache holds, and cached as `load` caches it: for
// a cached table the code in memory disagrees with (the same overlay records, other bytes).
Loaded derive_again(const std::optional<std::filesystem::path>& data_directory,
                    std::string_view identity, const Executable& executable,
                    const ReadFile& read, const FindFile& find);

// The tables of the discs that come into the drive, for the game that runs the executable it
// was booted with: the module's table follows the disc in the drive, so that a call into an
// overlay read from the other disc of the set finds that disc's code. A disc gets its table the
// first time it comes in (from the cache under the running executable's and its own identity,
// or derived from it: the running executable's mode table and file numbers, its own file tables
// unless the executable carries them); a disc that comes back gets its table again without a
// read.
class DiscTables {
 public:
  // What one disc's coming in did: the identity its table is kept under, and how its table was
  // had (none: it was had before).
  struct Change {
    std::string identity;
    std::optional<Loaded> loaded;
  };

  DiscTables(std::optional<std::filesystem::path> data_directory, const Executable& running,
             std::string identity, qel_disc::source::SectorSource* booted, Table table,
             Loaded::From from = Loaded::From::kDisc);

  // Writes the table of the disc in the drive into the module when another disc is in the drive
  // than at the last call; with none in the drive, the table stays.
  void follow(qel_core::memory::GameMemory& memory, qel_disc::source::SectorSource* in_drive);

  const std::vector<Change>& changes() const { return changes_; }

  // A call that found no code at `address`, which the map checks: when the table of the disc in
  // the drive came from the cache and was not derived afresh yet, derives it from that disc,
  // rewrites the cache and writes it into the module. True when the module's table changed, so
  // that the call is worth looking up again; a disc's table is derived afresh once.
  bool renew(qel_core::memory::GameMemory& memory, std::uint32_t address,
             std::span<const Check> checks = map_checks());
  // The tables derived afresh, in order.
  const std::vector<Change>& renewals() const { return renewals_; }

 private:
  std::optional<std::filesystem::path> data_directory_;
  std::uint32_t load_address_ = 0;
  Bytes text_;
  Bytes file_;
  std::string identity_;
  qel_disc::source::SectorSource* in_drive_ = nullptr;
  std::string in_drive_identity_;
  std::map<std::string, Table> tables_;
  std::set<std::string> fresh_;  // identities whose table was derived from their disc this run
  std::vector<Change> changes_;
  std::vector<Change> renewals_;
};

}  // namespace qel_game::digests
