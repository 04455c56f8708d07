#pragma once

// The dispatch's code digests, which only the player's disc holds: each checked row expects the
// FNV-1a 64 digest of the code bytes its overlay has at the row's address once loaded. Boot
// reads the overlays from the disc, unpacks them as the game does, takes the digests, caches
// them in the data directory by the disc's identity and writes them into the module's digest
// table before the game runs.
//
// Part of `qel_game_boot`. Boot reads each overlay (through the game's own file tables: those of
// the executable when its first word is not 0, else sectors 24 and 40; a number past a
// directory's last file names none), unpacks it with the game's LZSS format into an image at its
// load address (a back-reference before the overlay's start is refused, not guessed), takes the
// digest of every checked row and writes one digest per same-code group into the module's table
// at 0x60000000. Places given by the game's records: the mode overlays "field" (mode 1),
// "battle" (2), "worldmap" (3), "arena" (4) and "movie" (6), each the file `mode_overlay_files`
// names in directory (0, 1), unpacked to 0x8006FAF0 when the mode table marks it loaded;
// "moviedecoder", the movie player's image, file 1 of the movie directory (24, 0) as it stands
// from 0x801D3000 (where the movie mode's heap block for it starts); "nameentry", menu screen
// 3's program, file 8 of the menu directory (16, 0) as it stands from 0x801C5000, wherever that
// directory is on the disc; and "sounddriver", the boot executable as loaded. Places no record
// gives, read only when the mode table marks the battle mode loaded: the battle's own
// high-memory overlays "battlehigh", "battlesetup" and "battlescript", taken to be files 4, 5 and
// 6 of (12, 0) at 0x801E0000, 0x801E6000 and 0x801E9000 (the battle mode reads them so, each into
// its span up to the next), each read only where the file fits its span and holds code at every
// row (not one word repeated, such as zeros): else boot says "code digests: the battlesetup
// overlay not read: file 5 of directory 12 cannot hold its code: ..." and a call into it stops
// the game ("... looking for the battlesetup overlay"); and the effect modules "module_spin",
// "module_tiles", "module_burst", "module_debris", "module_hold" and "module_scroll", one of the
// files from 3 on of (12, 2) (module n is file n + 2) at 0x801FC000, which one found from the
// code: a file answers a kind where it holds code at each of the kind's rows, the given
// overlays' code at the rows whose group they share (the tiles' destroy routine is the battle's
// at 0x800B383C), and a kind goes to the one file that answers it among those no other kind has
// taken. A kind no one file answers is not placed ("code digests: the module_spin overlay not
// placed: files 3 and 9 of directory 14 could each hold its code"), so a battle effect of that
// kind stops the game (the tiles are told by their destroy routine, which is the battle's own
// code; the other kinds only where no other file holds code at their rows). The
// two-instruction routines the dispatch answers in place are the world map's code, their
// digests taken from its overlay. A group's rows in given places decide its digest: its rows in
// the other places that differ stay unanswered ("code digests: group ... takes the code of its
// rows in overlays whose places are given; its rows that differ stay unanswered (...)"), and a
// group whose deciding rows differ stays unmapped ("... left unmapped: the code of its rows
// differs (...)"); boot says so on standard error, as it says which overlays it could not read.
// When a call finds no code, boot's `overlay_looked_for` tells the stop which overlay it looked
// for: the running mode's own at that mode's table entry, else those the map checks at the
// address. With `BootOptions::data_directory` the table is cached as
// "code-digests-<executable SHA-256>.txt", written through `qel_storage::replace` only when
// every file could be read, and used only when its check digest, disc identity, the directory
// records (file, sector, size) of every file it was derived from (the effect modules' directory
// to its end) and the map's group list fingerprint all match; otherwise it is derived again and
// rewritten. A cache that matches all that but holds other digests (a patched dump, another
// dump's cache) is derived again from the disc at the first checked call that finds no code, on
// every way of running the booted game, and the call looked up again (`DiscTables::renew`). The
// module's table then follows the disc in the drive (`DiscTables`, checked before each entry of
// the module through its entry hook): a disc found beside the image, imported later or restored
// by a state gets its own table the first time it comes in, derived from it with the running
// executable's mode table and file numbers (and its own file tables unless the executable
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
// loaded), the boot executable itself, as loaded, a file read as it stands from `base` (up to
// `end`) by the mode `mode` when the mode table marks its overlay loaded (any mode for the menu's
// screen programs), or an effect module, one of the files of `directory` read to `base`, which
// one found from its code. `assumed`: no record gives the file or its base, so its rows only
// answer where its file can hold their code and agree with the given overlays.
struct Place {
  enum class Kind : std::uint8_t { kMode, kExecutable, kFile, kModule };
  std::string_view overlay;
  Kind kind = Kind::kMode;
  std::uint32_t mode = 0;
  // kFile: the directory-table entry and file number, where its first byte lands and the end
  // of the memory it may fill; kModule: the directory its kinds are looked for in.
  std::uint32_t directory = 0;
  std::uint32_t file = 0;
  std::uint32_t base = 0;
  std::uint32_t end = 0;
  bool assumed = false;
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

// File `number` (from 1) of directory-table entry `directory` of the game's file system; a
// number past the directory's last file names no file.
using ReadFile =
    std::function<std::expected<Bytes, std::string>(std::uint32_t directory, std::uint32_t number)>;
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

// The table from the disc's files: `find` gives the records that bound what is read (the
// effect modules' directory), `read` the files.
Derived derive(const Executable& executable, const ReadFile& read, const FindFile& find);
Derived derive(const Executable& executable, const ReadFile& read, const FindFile& find,
               std::span<const Check> checks, std::span<const Group> groups);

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
                    std::string_view identity, const Executable& executable, const ReadFile& read,
                    const FindFile& find);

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
