#pragma once

// A synthetic disc of the game as the game program and the host read it: a boot executable
// that carries the CD library's per-command tables, the graphics library's drawing limits and
// fixed packets, the geometry library's sine, root and arctangent tables, the sound driver's
// modulator wave table and the game's file index, the same index at the sectors the game reads
// it from, and files by directory. Nothing in it comes from a real disc; its digests are its own.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/disc/sectors.h"

namespace qel_testkit::disc {

class TessaluneDisc {
 public:
  // Where the game takes its file tables from, as the first word of the executable's text says.
  enum class Tables : std::uint32_t { kOnDisc = 0, kInExecutable = 0xFFFFFFFF };

  static constexpr std::uint32_t kTextAddress = 0x80010000;
  static constexpr std::uint32_t kFileIndexAddress = 0x80010004;
  static constexpr std::uint32_t kDirectoryTableAddress = game_globals::system_directory_table_load;
  static constexpr std::uint32_t kFileIndexSector = 24;
  static constexpr std::uint32_t kDirectoryTableSector = 40;
  static constexpr std::uint32_t kFileIndexEntries = 4'681;
  static constexpr std::uint32_t kEntryBytes = 7;
  // The executable carries 62 directory values, the disc sector the first 61 of them; value 60
  // is the disc's number.
  static constexpr std::uint32_t kDirectoryValues = 62;
  static constexpr std::uint32_t kDirectorySectorBytes = 122;
  static constexpr std::uint32_t kDirectories = 60;
  static constexpr std::uint32_t kFirstFileSector = 100;
  // Where the game's discs carry their number's digit (byte 3) and four title bytes (4 to 7).
  static constexpr std::uint32_t kTitleSector = 23;
  static constexpr const char* kBootName = "SLUS_273.01";

  explicit TessaluneDisc(Tables tables = Tables::kOnDisc) : tables_(tables) {}

  // The disc the project runs its programs on: the resident directory (1) with the seven files
  // the boot reads, two sectors each, whose contents the game takes in: four wave banks the
  // sound driver loads (files 2 to 5), the LZSS-packed font (6) and system text (7).
  static TessaluneDisc standard(Tables tables = Tables::kOnDisc);
  // The key of its resident file 3's wave bank (a square), which the boot keeps as the shared
  // bank and which stays in sound memory while the game runs.
  static constexpr std::uint16_t kSharedWaveBank = 2;

  // Appends a file to a directory (0 to 59); its number in the directory counts from 1.
  TessaluneDisc& file(std::uint32_t directory, Bytes data);
  // Appends a file-table entry that holds no data of its own: a directory header (size -n), an
  // empty entry (sector 0xFFFFFF) or one that points anywhere.
  TessaluneDisc& entry(std::uint32_t directory, std::uint32_t lba, std::int32_t size);
  // Appends a movie file of `sectors` sectors (size 2,336 bytes a sector): its first sectors
  // (at most `built` of them) are picture sectors whose data follows `seed` and the picture's
  // number, every eighth of them an XA audio sector instead; with `pictures` false all are audio.
  // With `frames`, the file is those encoded frames instead, each behind the movie sector header
  // (`width` x `height` pictures), every `xa_every`-th sector an XA audio sector on channel 1,
  // and `sectors` is ignored; with `slots_per_frame`, frame f takes the sectors from
  // slots_per_frame x f on, as a drive paces a movie, and with `second_number` the frames after
  // the first are numbered from it (DiscBuilder::movie).
  struct Movie {
    std::uint32_t sectors = 0;
    std::uint32_t seed = 0;
    bool pictures = true;
    std::uint32_t built = 480;
    std::vector<Bytes> frames;
    std::uint16_t width = 320;
    std::uint16_t height = 240;
    std::uint32_t xa_every = 0;
    std::uint32_t slots_per_frame = 0;
    std::uint32_t second_number = 0;
  };
  TessaluneDisc& movie(std::uint32_t directory, Movie movie);
  // Appends empty entries (sector 0xFFFFFF, size 0) until the directory holds `files` entries.
  TessaluneDisc& pad_to(std::uint32_t directory, std::uint32_t files);
  // The image holds at least this many sectors.
  TessaluneDisc& min_sectors(std::uint32_t count);
  // Gives file `number` (from 1) of a directory other bytes; a file not there is added as it.
  TessaluneDisc& replace(std::uint32_t directory, std::uint32_t number, Bytes data);
  // Gives file `number` (from 1) of a directory an entry that holds no data of its own (as
  // `entry` appends one), the sectors the file took left blank, so that no file after it moves;
  // a file not there is appended as it.
  TessaluneDisc& replace_entry(std::uint32_t directory, std::uint32_t number, std::uint32_t lba,
                               std::int32_t size);
  // Bytes of the executable's text at a console address (after the CD library's tables, before
  // the file index, which they must not overlap), for tests whose game reads them.
  TessaluneDisc& text(std::uint32_t address, Bytes bytes);
  TessaluneDisc& word(std::uint32_t address, std::uint32_t value);
  TessaluneDisc& disc_number(std::uint16_t number);
  // Sector 23 carries the disc number's digit and these title bytes (none without this call).
  TessaluneDisc& title(std::array<std::uint8_t, 4> bytes);
  // Boots this "PS-X EXE" file instead of its own: another dump of a disc with the same
  // executable, whose files (and the tables of sectors 24 and 40) lie otherwise.
  TessaluneDisc& boot_executable(Bytes executable);
  // One copy of the file tables (those of sectors 24 and 40, or those the executable carries)
  // gives file `number` of `directory` the first sector `lba`, the other copy keeping its own: a
  // disc whose two copies differ, so that a reader of the wrong one finds other bytes.
  enum class TableCopy : std::uint8_t { kSectors, kExecutable };
  TessaluneDisc& misplace(TableCopy copy, std::uint32_t directory, std::uint32_t number,
                          std::uint32_t lba);

  // The file entries (7 bytes each) and the directory values as the index holds them.
  Bytes file_index() const;
  std::array<std::uint16_t, kDirectoryValues> directory_values() const;
  // The "PS-X EXE" boot executable (the one given to `boot_executable`, if any).
  Bytes executable() const;
  // The first track's raw sectors.
  Bytes build() const;
  // The first sector of file `number` (from 1) of a directory; 0 when there is none.
  std::uint32_t sector_of(std::uint32_t directory, std::uint32_t number) const;
  // The size the index gives file `number` (from 1) of a directory; 0 when there is none.
  std::int32_t size_of(std::uint32_t directory, std::uint32_t number) const;

 private:
  struct Entry {
    Bytes data;
    bool fixed = false;       // an entry without data: lba and size as given
    std::uint32_t blank = 0;  // sectors a fixed entry keeps, unwritten
    std::uint32_t lba = 0;
    std::int32_t size = 0;
    std::optional<Movie> movie;
    std::uint32_t sectors() const;
    std::int32_t table_size() const;
  };
  struct Placed {
    std::uint32_t sector = 0;
    const Entry* entry = nullptr;
  };
  // Files in index order: directory by directory, each in the order given.
  std::vector<Placed> placed() const;
  // The file entries as one copy of the tables holds them.
  Bytes file_index(TableCopy copy) const;

  Tables tables_;
  std::map<std::uint32_t, std::vector<Entry>> files_;
  std::uint32_t min_sectors_ = 0;
  std::map<std::uint32_t, Bytes> text_;
  std::uint16_t disc_number_ = 1;
  std::optional<std::array<std::uint8_t, 4>> title_;
  std::optional<Bytes> boot_executable_;
  // Per copy, file-table index to the first sector it gives instead.
  std::map<std::pair<TableCopy, std::uint32_t>, std::uint32_t> misplaced_;
};

}  // namespace qel_testkit::disc
