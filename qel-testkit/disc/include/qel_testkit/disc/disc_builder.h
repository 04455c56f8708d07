#pragma once

// A synthetic PlayStation disc: an ISO 9660 file system on Mode 2 Form 1 sectors, SYSTEM.CNF,
// a boot executable, and any sectors placed by hand (XA audio, movies, Form 2 data).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qel_testkit/disc/sectors.h"

namespace qel_testkit::disc {

// A "PS-X EXE" image: its 2048-byte header, then the text loaded at text_address.
Bytes ps_x_exe(std::span<const std::uint8_t> text, std::uint32_t text_address = 0x80010000,
               std::uint32_t entry = 0x80010000);

class DiscBuilder {
 public:
  // A file of the ISO 9660 tree at a path such as "DATA/FIELD.BIN" (folders are made as
  // needed, names get ";1"). With lba 0 the builder places it after everything else.
  DiscBuilder& file(std::string path, Bytes data, std::uint32_t lba = 0);
  // SYSTEM.CNF with the given text.
  DiscBuilder& system_cnf(std::string text);
  // The boot executable under name, and a SYSTEM.CNF that boots it from "cdrom:\name;1".
  DiscBuilder& boot(std::string name, Bytes executable);
  // Form 1 sectors holding bytes at lba, outside the file system (tables the game reads by
  // sector); the last sector ends the record and the file.
  DiscBuilder& data(std::uint32_t lba, std::span<const std::uint8_t> bytes);
  // Any raw sector, written over whatever the file system puts there.
  DiscBuilder& sector(std::uint32_t lba, const RawSector& raw);
  // A raw sector written last, over the file system's own (to damage it); takes no room.
  DiscBuilder& overwrite(std::uint32_t lba, const RawSector& raw);
  // Form 2 sectors, count of them from lba, with one subheader and deterministic data.
  DiscBuilder& form2_run(std::uint32_t lba, std::uint32_t count, Subheader subheader,
                         std::uint32_t seed);
  // XA ADPCM audio sectors of one file and channel (the last carries end of file).
  DiscBuilder& xa_audio(std::uint32_t lba, std::uint32_t count, std::uint8_t file,
                        std::uint8_t channel, std::uint8_t coding = 0x01);
  // Movie sectors from lba on: each frame's bytes split over real-time Form 1 sectors, each
  // behind the 32-byte movie sector header. With xa_every n, every n-th sector is instead an
  // XA audio sector of the same file on channel kMovieXaChannel. With slots_per_frame m, the
  // stream is paced as a drive reads it: frame f takes the m sectors from m x f on, XA sectors
  // among them, its own sectors filled with zeros past its bytes (a frame larger than its
  // sectors hold is refused with std::length_error).
  DiscBuilder& movie(std::uint32_t lba, const std::vector<Bytes>& frames, std::uint16_t width,
                     std::uint16_t height, std::uint8_t file = 1, std::uint8_t channel = 0,
                     std::uint32_t xa_every = 0, std::uint32_t slots_per_frame = 0);
  // The track holds at least this many sectors.
  DiscBuilder& min_sectors(std::uint32_t count);
  DiscBuilder& volume_id(std::string id);

  // The first track's raw sectors.
  Bytes build() const;
  // Where a file was (or will be) placed by build(); 0 when unknown.
  std::uint32_t lba_of(const std::string& path) const;

 private:
  struct File {
    std::string path;
    Bytes data;
    std::uint32_t lba;
  };
  std::vector<File> files_;
  std::map<std::uint32_t, RawSector> raw_;
  std::map<std::uint32_t, RawSector> overwrites_;
  std::uint32_t min_sectors_ = 0;
  std::string volume_id_ = "QEL_TEST";
};

// Bytes of a movie frame's sector: the 32-byte movie sector header.
inline constexpr std::size_t kMovieHeader = 32;
inline constexpr std::size_t kMoviePayload = kForm1Data - kMovieHeader;
inline constexpr std::uint8_t kMovieXaChannel = 1;

}  // namespace qel_testkit::disc
