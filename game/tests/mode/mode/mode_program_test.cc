// The game program booted from a synthetic disc through the real runtime and CD drive, with
// doubles for what is not built yet: boot's dispatch restarts through the host into the mode
// loop, which announces the movie mode, reads its packed overlay from the disc, unpacks it and
// enters it through the dispatcher once its code is known.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dialogue/global_addresses.h"
#include "mode/global_addresses.h"
#include "mode_program_ids.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/text_tables.h"
#include "tests/mode/boot/boot_disc.h"

namespace mode_program_test {
namespace mode_program_test_unit {
namespace {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kMovieEntry = 0x800737EC;
constexpr u32 kEntryOffset = kMovieEntry - kOverlayArea;
constexpr u32 kCheckedBytes = 32;
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kMovie = 6;
constexpr u32 kOverlayFile = 8;  // the first file after the resident ones
constexpr u32 kGameDataBytes = 9048;

using boot_disc::words;

// The digest table entry of the movie mode's entry check, from the dispatch's group list.
u32 movie_entry_group() {
  return boot_disc::digest_group(QEL_DISPATCH_DIGEST_GROUPS_FILE, "0x800737EC.0");
}

Bytes movie_overlay() {
  Bytes overlay = boot_disc::kit::pattern(0x4400, 3);
  for (u32 i = 0x100; i < 0x2000; i++) overlay[i] = overlay[i % 0x40];
  return overlay;
}

constexpr u32 kGold = 0x1924;
constexpr u32 kStartingGold = 0x00C0FFEE;

// A new game's data: the first character named by three character codes, the other names
// empty, and some money.
Bytes initial_game_data() {
  Bytes data(kGameDataBytes, 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  const Bytes first_name{2, 0, 0, 0, 1, 0, 0x0F, 0};
  std::copy(first_name.begin(), first_name.end(), data.begin());
  for (int i = 0; i < 4; i++) data[kGold + i] = static_cast<std::uint8_t>(kStartingGold >> (8 * i));
  return data;
}

// The system text: item names in table 22 and the code table (27) the names decode through.
const std::vector<Bytes> kItemNames = {
    {'A', 'x', 'e', 0}, {'R', 'o', 'p', 'e', 0}, {'T', 'o', 'r', 'c', 'h', 0}};
Bytes system_text() {
  namespace text = qel_testkit::text;
  return text::system_text({{22, text::resource_table(0x1622, kItemNames)},
                            {27, text::code_table({{0, 'F'}, {0x81, 0x40}, {0, 'e'}})}});
}

boot_disc::DiscExtras movie_disc(const Bytes& overlay) {
  boot_disc::DiscExtras extras;
  extras.executable = {{kModeTable + 16 * kMovie, words({kMovieEntry, 0x80080000, 0x80080400, 1})},
                       {kOverlayFiles + 4 * kMovie, words({kOverlayFile})}};
  extras.resident = {qel_testkit::lzss::pack(overlay)};
  extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                     {7, qel_testkit::lzss::pack(system_text())}};
  // Directory 16: the new game's data is its file 3.
  extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), initial_game_data()}}};
  return extras;
}

class BootToFirstMode : public ::testing::Test {
 protected:
  void boot(const Bytes& on_disc) {
    disc.emplace(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc, movie_disc(on_disc));
    auto result = disc->boot();
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
    // The test knows the movie overlay's code; the player's disc would.
    const Bytes code(overlay.begin() + kEntryOffset,
                     overlay.begin() + kEntryOffset + kCheckedBytes);
    ASSERT_TRUE(boot_disc::put_known_digest(runtime().memory(), movie_entry_group(),
                                            boot_disc::fnv1a64(code.data(), code.size())));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }

  // Runs frames until the movie mode is entered or the game stops.
  std::optional<qel_core::module::Trap> run_until_entered() {
    for (int frame = 0; frame < 800; ++frame) {
      auto report = runtime().run_frame();
      if (!report) return report.error();
      restarts.insert(restarts.end(), report->restarts.begin(), report->restarts.end());
      if (runtime().memory().read_u32(kMovieEntered).value() != 0) return std::nullopt;
    }
    ADD_FAILURE() << "the movie mode was never entered";
    return std::nullopt;
  }

  Bytes overlay = movie_overlay();
  std::optional<boot_disc::SyntheticDisc> disc;
  std::optional<qel_game::boot::Booted> booted;
  std::vector<qel_core::runtime::Restart> restarts;
};

TEST_F(BootToFirstMode, TheMovieModeIsReadUnpackedAndEntered) {
  boot(overlay);
  const auto stop = run_until_entered();
  ASSERT_FALSE(stop.has_value()) << stop->message();
  EXPECT_EQ(restarts, (std::vector<qel_core::runtime::Restart>{{1, 0}}));
  EXPECT_EQ(runtime().services().mode, kMovie);
  EXPECT_EQ(runtime().services().mode_announced, 1u);
  Bytes unpacked(overlay.size());
  ASSERT_TRUE(runtime().memory().read(kOverlayArea, unpacked));
  EXPECT_EQ(unpacked, overlay);
  EXPECT_EQ(runtime().memory().read_u32(kMovieEntered).value(), 1u);
  // Boot read the new game's data from its directory on the disc.
  EXPECT_EQ(runtime().memory().read_u32(game_globals::game_data + kGold).value(), kStartingGold);
  // The kernel menu is the next mode unless the movie mode chooses another.
  EXPECT_EQ(runtime().memory().read_u32(game_globals::mode_next_mode).value(), 0u);
}

// Boot leaves the system text in a protected block of class 49, its offset table relocated; the
// new game's names decode through its code table and the item names come from its table 22.
TEST_F(BootToFirstMode, TheSystemTextStaysResidentWithItsTablesInPlace) {
  boot(overlay);
  const auto stop = run_until_entered();
  ASSERT_FALSE(stop.has_value()) << stop->message();
  auto& memory = runtime().memory();
  const u32 block = memory.read_u32(game_globals::text_system_data).value();
  EXPECT_EQ(memory.read_u32(game_globals::text_system_resources).value(), block + 4);
  const u32 info = memory.read_u32(block - 4).value();
  EXPECT_EQ(info >> 26, 49u);
  EXPECT_NE(info & 0x02000000, 0u) << "protected";
  const Bytes unpacked = system_text();
  auto offset = [&](u32 k) {
    return static_cast<u32>(unpacked[4 + 4 * k] | unpacked[5 + 4 * k] << 8 |
                            unpacked[6 + 4 * k] << 16 | unpacked[7 + 4 * k] << 24);
  };
  for (u32 k : {0u, 22u, 27u})
    EXPECT_EQ(memory.read_u32(block + 4 + 4 * k).value(), block + offset(k));
  EXPECT_EQ(memory.read_u32(block).value(), 28u) << "the count stays";
  Bytes name(5);
  ASSERT_TRUE(memory.read(game_globals::game_data, name));
  EXPECT_EQ(name, (Bytes{'e', 'F', 0x81, 0x40, 0}));
  const u32 item = memory.read_u32(kItemName).value();
  Bytes torch(6);
  ASSERT_TRUE(memory.read(item, torch));
  EXPECT_EQ(torch, kItemNames[2]);
  EXPECT_EQ(item, block + offset(22) + 4 + 2 * 3 + 4 + 5);
}

TEST_F(BootToFirstMode, OtherCodeAtTheEntryStopsTheGame) {
  Bytes changed = overlay;
  changed[kEntryOffset + 5] ^= 0x40;
  boot(changed);
  const auto stop = run_until_entered();
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->message(),
            "host stopped the game: indirect call to 0x800737ec (signature #9) found no loaded "
            "function in movie (mode 6), looking for the movie overlay");
  EXPECT_EQ(runtime().memory().read_u32(kMovieEntered).value(), 0u);
}

}  // namespace
}  // namespace mode_program_test_unit
}  // namespace mode_program_test
