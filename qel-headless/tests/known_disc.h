#pragma once

// The test module's game on the synthetic disc, made the known disc 1 for as long as it lives.

#include <cstdint>
#include <filesystem>
#include <string>

#include "qel_disc/identify.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/temp_dir.h"

namespace qel_headless::testing {

namespace fs = std::filesystem;
namespace kit = qel_testkit::disc;
namespace identify = qel_disc::identify;
using qel_testkit::TempDir;

// What the test module's game does, as the words of its boot executable select.
struct Game {
  enum Feature : std::uint32_t {
    kDraw = 1,
    kSound = 2,
    kRecordPad = 4,
    kLogLine = 8,
    kTriangles = 16,  // a triangle a frame, and a revealed one while reveals are asked for
  };
  std::uint32_t features = 0;
  std::uint32_t stop_at = 0;  // the frame index + 1 at which it calls a missing routine
  std::uint32_t missing_code = 0;
  std::uint32_t read_at = 0;  // the frame index + 1 at which it starts reading sector 16
};

inline constexpr std::uint32_t kFeatures = 0x80020000;
inline constexpr std::uint32_t kStopFrame = 0x80020004;
inline constexpr std::uint32_t kMissingCode = 0x80020008;
inline constexpr std::uint32_t kReadFrame = 0x8002000C;
inline constexpr std::uint32_t kFrameCell = 0x80100000;
inline constexpr std::uint32_t kPadHistory = 0x80100010;

// A synthetic disc written as a raw image at `path` and made the known disc 1.
inline const fs::path& write_known_disc(const kit::TessaluneDisc& disc, const fs::path& path) {
  const kit::Bytes image = disc.build();
  identify::KnownTable table;
  table.discs[0] = qel_testkit::known_disc(disc.executable(), image);
  identify::set_known_table(table);
  kit::write_file(path, image);
  return path;
}

// The synthetic disc with the game's words, written as a raw image and made the known disc 1
// for as long as it lives.
class KnownDisc {
 public:
  explicit KnownDisc(const Game& game = {}) {
    kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
    disc.word(kFeatures, game.features)
        .word(kStopFrame, game.stop_at)
        .word(kMissingCode, game.missing_code)
        .word(kReadFrame, game.read_at);
    path_ = write_known_disc(disc, folder_ / "disc.bin");
  }
  ~KnownDisc() { identify::set_known_table({}); }
  KnownDisc(const KnownDisc&) = delete;
  KnownDisc& operator=(const KnownDisc&) = delete;

  const fs::path& path() const { return path_; }

 private:
  TempDir folder_;
  fs::path path_;
};

}  // namespace qel_headless::testing
