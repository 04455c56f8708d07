/*
 * Lays out a whole test disc in memory: lists of files by directory become sectors, a file index,
 * a directory table and a boot executable that carries both tables as well. placed() walks the
 * lists in directory order and gives out sectors one after another; the index, sector_of() and
 * build() take positions from that walk, so they agree. Positions are worked out anew at each
 * call, so a file added to an early directory moves those after it. The setters return the object
 * so that calls can be chained.
 */
#include "qel_testkit/disc/tessalune_disc.h"

#include <algorithm>

#include "qel_core/game_globals.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/text_tables.h"

namespace qel_testkit::disc {
namespace {

constexpr std::uint32_t kSectorData = 2048;

// The CD library's per-command tables the executable carries: which commands check the status,
// how many parameter bytes each takes, which give a second response and which clear the ready
// state; 32 words each.
constexpr std::uint32_t kHasSecondResponse = game_globals::cd_has_second_response;
constexpr std::uint32_t kClearsReady = game_globals::cd_clears_ready;
constexpr std::uint32_t kChecksStatus = game_globals::cd_checks_status;
constexpr std::uint32_t kParameterCount = game_globals::cd_parameter_count;
constexpr std::uint32_t kCommands = 32;

void put_le(Bytes& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::map<std::uint32_t, std::uint32_t> cd_library_tables() {
  std::map<std::uint32_t, std::uint32_t> words;
  auto put = [&](std::uint32_t table, std::uint32_t command, std::uint32_t value) {
    words[table + 4 * command] = value;
  };
  for (std::uint32_t command = 0; command < kCommands; ++command) {
    put(kChecksStatus, command, 1);
    put(kParameterCount, command, 0);
    put(kHasSecondResponse, command, 0);
    put(kClearsReady, command, 0);
  }
  put(kParameterCount, 2, 3);   // Setloc
  put(kParameterCount, 14, 1);  // Setmode
  for (std::uint32_t command : {7u, 8u, 9u, 10u, 21u}) put(kHasSecondResponse, command, 1);
  for (std::uint32_t command : {6u, 27u}) put(kClearsReady, command, 1);
  return words;
}

// The graphics library's data: the largest drawing area per graphics processor type (five of
// each), the head and command of the packet that moves an image, and the empty packet that ends
// every ordering table. Without the limits every image would be clipped to nothing.
constexpr std::uint32_t kWidthLimits = game_globals::gpu_width_limits;
constexpr std::uint32_t kHeightLimits = game_globals::gpu_height_limits;
constexpr std::uint32_t kGpuTypes = 5;
constexpr std::uint32_t kMovePacket = game_globals::gpu_move_packet;
constexpr std::uint32_t kOtEnd = game_globals::gpu_ot_end;

std::map<std::uint32_t, std::uint32_t> graphics_library_data() {
  std::map<std::uint32_t, std::uint32_t> words;
  for (std::uint32_t type = 0; type < kGpuTypes; ++type) {
    words[kWidthLimits + 4 * type] = 1024;
    words[kHeightLimits + 4 * type] = 512;
  }
  // The head's top byte is the number of words after it and its low 24 bits, all ones, end the
  // chain: four words for the move, none for the ordering table's end.
  words[kMovePacket] = 0x04FFFFFF;
  words[kMovePacket + 4] = 0x80000000;
  words[kOtEnd] = 0x00FFFFFF;
  return words;
}

constexpr std::uint32_t kMovieSectorBytes = 2336;
constexpr std::uint32_t kAudioEvery = 8;

// A movie's first sectors: picture sectors (a 32-byte movie sector header from 0x0160, then
// data of the seed and the picture's number), every eighth an XA audio sector.
void movie_sectors(DiscBuilder& disc, std::uint32_t lba, const TessaluneDisc::Movie& movie) {
  // Only this many sectors are written, but Entry::sectors() still counts movie.sectors in full,
  // so files after the movie stay where its whole length puts them.
  const std::uint32_t built = std::min(movie.sectors, movie.built);
  std::uint32_t picture = 0;
  for (std::uint32_t k = 0; k < built; ++k) {
    if (!movie.pictures || k % kAudioEvery == kAudioEvery - 1) {
      const Subheader audio{1, 1, submode::kAudio | submode::kForm2 | submode::kRealTime, 1};
      disc.sector(lba + k, form2_sector(lba + k, audio, pattern(kForm2Data, movie.seed + k)));
      continue;
    }
    Bytes data = pattern(kForm1Data, movie.seed * 7919 + picture);
    data[0] = 0x60;
    data[1] = 0x01;
    const Subheader video{1, 0, submode::kVideo | submode::kData | submode::kRealTime, 0};
    disc.sector(lba + k, form1_sector(lba + k, video, data));
    picture += 1;
  }
}

// The sectors the builder's movie takes for encoded frames: each frame's payload sectors, and
// before every xa_every-th one an XA audio sector.
std::uint32_t encoded_movie_sectors(const TessaluneDisc::Movie& movie) {
  constexpr std::size_t kPayload = 2016;
  if (movie.slots_per_frame != 0) {
    return movie.slots_per_frame * static_cast<std::uint32_t>(movie.frames.size());
  }
  std::uint32_t at = 0;
  for (const Bytes& frame : movie.frames) {
    const std::size_t count = std::max<std::size_t>((frame.size() + kPayload - 1) / kPayload, 1);
    for (std::size_t s = 0; s < count; ++s) {
      // With xa_every 8, a frame of eight payload sectors fills 0 to 6, skips 7 for audio and ends
      // on 8, nine in all. The count has to match what the disc builder writes, since the next
      // file starts right after it.
      if (movie.xa_every != 0 && at % movie.xa_every == movie.xa_every - 1) ++at;
      ++at;
    }
  }
  return at;
}

// Rounds up, and gives even an empty file one sector: 0 bytes take 1, 4,096 take 2, 4,097 take 3.
std::uint32_t sectors_of(std::size_t bytes) {
  return std::max<std::uint32_t>(
      1, static_cast<std::uint32_t>((bytes + kSectorData - 1) / kSectorData));
}

// Every resident file of the standard disc takes two sectors, as it always has: its bytes, then
// zeros up to this size.
constexpr std::size_t kResidentFileBytes = 4096;
constexpr std::uint32_t kFontGlyphOffset = 16;
constexpr std::uint32_t kFontGlyphBytes = 30 * 96;
constexpr std::uint32_t kCodeTable = 27;

Bytes resident(Bytes bytes) {
  bytes.resize(std::max(bytes.size(), kResidentFileBytes), 0);
  return bytes;
}

// A wave bank the sound driver takes in: a header, an instrument and its samples, placed by
// the driver.
Bytes wave_bank(std::uint16_t key, sound::Instrument instrument) {
  return resident(sound::write_wave_bank({.key = key, .instruments = {instrument}}).bytes);
}

// The font's head (the glyphs' offset at 2, the code limits after it) and blank glyphs.
Bytes font() {
  Bytes font(kFontGlyphOffset + kFontGlyphBytes, 0);
  put_le(font, 2, kFontGlyphOffset, 2);
  put_le(font, 4, 0xFF, 2);   // no two-byte codes below it
  put_le(font, 8, 0x60, 2);   // one-byte glyphs
  put_le(font, 12, 0x20, 2);  // from the space
  return font;
}

// The system text: empty resource tables, and a code table of one byte per code.
Bytes system_text() {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> codes;
  for (std::uint32_t c = 0; c < 0x80; ++c) codes.emplace_back(0, static_cast<std::uint8_t>(c));
  return text::system_text({{kCodeTable, text::code_table(codes)}});
}

}  // namespace

// Call order sets the file numbers in directory 1: 1 is filler, 2 to 5 are wave banks, 6 the font
// and 7 the system text. A call put between them renumbers the rest.
TessaluneDisc TessaluneDisc::standard(Tables tables) {
  TessaluneDisc disc(tables);
  disc.file(1, pattern(kResidentFileBytes, 20));
  disc.file(1, wave_bank(1, sound::sine_instrument()));
  disc.file(1, wave_bank(kSharedWaveBank, sound::square_instrument()));
  disc.file(1, wave_bank(3, sound::noise_instrument()));
  disc.file(1, wave_bank(4, sound::sine_instrument()));
  disc.file(1, resident(lzss::pack(font())));
  disc.file(1, resident(lzss::pack(system_text())));
  return disc;
}

std::uint32_t TessaluneDisc::Entry::sectors() const {
  // A fixed entry takes up just the sectors kept blank for it, whatever size it claims.
  if (fixed) return blank;
  if (movie) return movie->frames.empty() ? movie->sectors : encoded_movie_sectors(*movie);
  return sectors_of(data.size());
}

std::int32_t TessaluneDisc::Entry::table_size() const {
  if (fixed) return size;
  // Movies are counted at 2,336 bytes a sector, the raw 2,352 less sync and header, so ten sectors
  // give 23,360.
  if (movie) return static_cast<std::int32_t>(sectors() * kMovieSectorBytes);
  return static_cast<std::int32_t>(data.size());
}

TessaluneDisc& TessaluneDisc::file(std::uint32_t directory, Bytes data) {
  files_[directory].push_back({.data = std::move(data)});
  return *this;
}

// Puts a caller-chosen position and size in the index; build() writes no data for it.
TessaluneDisc& TessaluneDisc::entry(std::uint32_t directory, std::uint32_t lba, std::int32_t size) {
  files_[directory].push_back({.fixed = true, .lba = lba, .size = size});
  return *this;
}

TessaluneDisc& TessaluneDisc::movie(std::uint32_t directory, Movie movie) {
  files_[directory].push_back({.movie = movie});
  return *this;
}

// Fills up with entries at the largest 24-bit position and size 0, so the next file added gets a
// known number: two files padded to five make it number 6. A directory already that long is left
// alone.
TessaluneDisc& TessaluneDisc::pad_to(std::uint32_t directory, std::uint32_t files) {
  while (files_[directory].size() < files) entry(directory, 0xFFFFFF, 0);
  return *this;
}

TessaluneDisc& TessaluneDisc::min_sectors(std::uint32_t count) {
  min_sectors_ = count;
  return *this;
}

// Numbers start at 1. Zero or a number past the end appends instead, at the next free number
// rather than the one asked for. A new length can move the files that follow.
TessaluneDisc& TessaluneDisc::replace(std::uint32_t directory, std::uint32_t number, Bytes data) {
  std::vector<Entry>& files = files_[directory];
  if (number == 0 || number > files.size()) return file(directory, std::move(data));
  files[number - 1] = {.data = std::move(data)};
  return *this;
}

TessaluneDisc& TessaluneDisc::replace_entry(std::uint32_t directory, std::uint32_t number,
                                            std::uint32_t lba, std::int32_t size) {
  std::vector<Entry>& files = files_[directory];
  if (number == 0 || number > files.size()) return entry(directory, lba, size);
  // sectors() is read from the old entry before the assignment replaces it. If that was itself a
  // fixed entry, its blank count carries over, so repeated calls still move nothing.
  files[number - 1] = {
      .fixed = true, .blank = files[number - 1].sectors(), .lba = lba, .size = size};
  return *this;
}

TessaluneDisc& TessaluneDisc::text(std::uint32_t address, Bytes bytes) {
  text_[address] = std::move(bytes);
  return *this;
}

TessaluneDisc& TessaluneDisc::word(std::uint32_t address, std::uint32_t value) {
  Bytes bytes(4);
  put_le(bytes, 0, value, 4);
  return text(address, std::move(bytes));
}

TessaluneDisc& TessaluneDisc::disc_number(std::uint16_t number) {
  disc_number_ = number;
  return *this;
}

// Once set, this is what executable() returns as it is; the tables, text pieces and words given
// here no longer reach the boot file.
TessaluneDisc& TessaluneDisc::boot_executable(Bytes executable) {
  boot_executable_ = std::move(executable);
  return *this;
}

TessaluneDisc& TessaluneDisc::title(std::array<std::uint8_t, 4> bytes) {
  title_ = bytes;
  return *this;
}

std::vector<TessaluneDisc::Placed> TessaluneDisc::placed() const {
  std::vector<Placed> out;
  std::uint32_t sector = kFirstFileSector;
  for (const auto& [directory, files] : files_) {
    // directory_values() skips the same directories; the two must agree or its values would point
    // at the wrong entries here.
    if (directory >= kDirectories) continue;
    for (const Entry& entry : files) {
      // The pointer leads into files_, so the result holds only until the lists change.
      out.push_back({sector, &entry});
      sector += entry.sectors();
    }
  }
  return out;
}

Bytes TessaluneDisc::file_index() const {
  Bytes index(std::size_t{kFileIndexEntries} * kEntryBytes, 0);
  const std::vector<Placed> files = placed();
  for (std::size_t k = 0; k < files.size() && k < kFileIndexEntries; ++k) {
    const Entry& entry = *files[k].entry;
    // Seven bytes an entry, 3 of position and 4 of size: the third entry has its position at 14
    // and its size at 17. Unused entries stay zero.
    put_le(index, kEntryBytes * k, entry.fixed ? entry.lba : files[k].sector, 3);
    put_le(index, kEntryBytes * k + 3, static_cast<std::uint32_t>(entry.table_size()), 4);
  }
  return index;
}

TessaluneDisc& TessaluneDisc::misplace(TableCopy copy, std::uint32_t directory,
                                       std::uint32_t number, std::uint32_t lba) {
  const auto it = files_.find(directory);
  if (directory >= kDirectories || it == files_.end() || number == 0 ||
      number > it->second.size()) {
    return *this;
  }
  // The directory's value is one above its first entry and number starts at 1, hence both
  // subtractions: value 3 and number 1 give entry 2. The entry is settled now, so add files before
  // calling this.
  const std::uint32_t index = directory_values()[directory] - 1u + number - 1u;
  if (index < kFileIndexEntries) misplaced_[{copy, index}] = lba;
  return *this;
}

// Changes the position alone, and in one copy of the table, so the executable and the sectors can
// disagree; sector_of() and the plain file_index() don't see the change.
Bytes TessaluneDisc::file_index(TableCopy copy) const {
  Bytes index = file_index();
  for (const auto& [where, lba] : misplaced_) {
    if (where.first == copy) put_le(index, kEntryBytes * where.second, lba, 3);
  }
  return index;
}

std::array<std::uint16_t, TessaluneDisc::kDirectoryValues> TessaluneDisc::directory_values() const {
  std::array<std::uint16_t, kDirectoryValues> values{};
  std::uint32_t entry = 0;
  for (const auto& [directory, files] : files_) {
    if (directory >= kDirectories) continue;
    // Two files in directory 1 and one in 3 give values 1 and 3; directories without a list stay
    // 0.
    values[directory] = static_cast<std::uint16_t>(entry + 1);  // file 1 is entry value - 1
    entry += static_cast<std::uint32_t>(files.size());
  }
  values[kDirectories] = disc_number_;
  return values;
}

Bytes TessaluneDisc::executable() const {
  if (boot_executable_) return *boot_executable_;
  // Keyed by start address, so a later assignment to the same address wins: the caller's text over
  // the built-in tables, and the word of tables_ over both. Pieces that overlap from different
  // addresses are copied in rising order, the higher one on top.
  std::map<std::uint32_t, Bytes> pieces;
  for (const auto& table : {cd_library_tables(), graphics_library_data()}) {
    for (const auto& [address, value] : table) {
      Bytes word(4);
      put_le(word, 0, value, 4);
      pieces[address] = std::move(word);
    }
  }
  pieces[sound::kModulatorWavesAddress] = sound::modulator_wave_bytes();
  for (auto& [address, bytes] : sound::driver_tables()) pieces[address] = std::move(bytes);
  for (auto& [address, bytes] : geometry_tables::runs()) pieces[address] = std::move(bytes);
  for (const auto& [address, bytes] : text_) pieces[address] = bytes;
  Bytes first(4);
  put_le(first, 0, static_cast<std::uint32_t>(tables_), 4);
  pieces[kTextAddress] = std::move(first);
  // Starts at the end of the directory table, which lies beyond the file index, so both fit even
  // when no piece reaches that far.
  std::uint32_t end = kDirectoryTableAddress + 2 * kDirectoryValues;
  for (const auto& [address, bytes] : pieces) {
    end = std::max(end, address + static_cast<std::uint32_t>(bytes.size()));
  }
  Bytes text(end - kTextAddress, 0);
  for (const auto& [address, bytes] : pieces) {
    // A piece that starts below the load address is left out, as its offset would wrap.
    if (address >= kTextAddress)
      std::copy(bytes.begin(), bytes.end(), text.begin() + (address - kTextAddress));
  }
  // Written after the pieces, so the index and directory values win over any text given for the
  // same addresses.
  const Bytes index = file_index(TableCopy::kExecutable);
  std::copy(index.begin(), index.end(), text.begin() + (kFileIndexAddress - kTextAddress));
  const auto values = directory_values();
  for (std::uint32_t d = 0; d < kDirectoryValues; ++d) {
    put_le(text, kDirectoryTableAddress - kTextAddress + 2 * d, values[d], 2);
  }
  return ps_x_exe(text, kTextAddress);
}

Bytes TessaluneDisc::build() const {
  DiscBuilder disc;
  disc.boot(kBootName, executable());
  Bytes index = file_index(TableCopy::kSectors);
  index.resize(0x8000, 0);  // the 16 sectors the game reads
  Bytes directories(kDirectorySectorBytes, 0);
  const auto values = directory_values();
  // The sector's table may be shorter than the executable's, but kDirectorySectorBytes / 2 must
  // not pass kDirectoryValues.
  for (std::uint32_t d = 0; d < kDirectorySectorBytes / 2; ++d)
    put_le(directories, 2 * d, values[d], 2);
  disc.data(kFileIndexSector, index).data(kDirectoryTableSector, directories);
  if (title_) {
    Bytes head(kSectorData, 0);
    head[3] = static_cast<std::uint8_t>('0' + disc_number_);
    std::copy(title_->begin(), title_->end(), head.begin() + 4);
    disc.data(kTitleSector, head);
  }
  std::uint32_t end = kFirstFileSector;
  for (const Placed& file : placed()) {
    if (file.entry->fixed) continue;
    if (file.entry->movie && !file.entry->movie->frames.empty()) {
      const Movie& movie = *file.entry->movie;
      disc.movie(file.sector, movie.frames, movie.width, movie.height, 1, 0, movie.xa_every,
                 movie.slots_per_frame, movie.second_number);
    } else if (file.entry->movie) {
      movie_sectors(disc, file.sector, *file.entry->movie);
    } else {
      disc.data(file.sector, file.entry->data);
    }
    end = file.sector + file.entry->sectors();
  }
  // Leaves eight sectors after the last file written; min_sectors_ can lengthen the disc but not
  // shorten it.
  disc.min_sectors(std::max(end + 8, min_sectors_));
  return disc.build();
}

std::uint32_t TessaluneDisc::sector_of(std::uint32_t directory, std::uint32_t number) const {
  const auto values = directory_values();
  const auto it = files_.find(directory);
  if (directory >= kDirectories || it == files_.end() || number == 0 ||
      number > it->second.size()) {
    return 0;
  }
  // The same sum as in misplace(), since placed() has the entries in index order. A fixed entry
  // answers with the position it claims, not where its blank sectors lie.
  const Placed file = placed()[values[directory] - 1 + number - 1];
  return file.entry->fixed ? file.entry->lba : file.sector;
}

std::int32_t TessaluneDisc::size_of(std::uint32_t directory, std::uint32_t number) const {
  const auto it = files_.find(directory);
  if (directory >= kDirectories || it == files_.end() || number == 0 ||
      number > it->second.size()) {
    return 0;
  }
  return it->second[number - 1].table_size();
}

}  // namespace qel_testkit::disc
