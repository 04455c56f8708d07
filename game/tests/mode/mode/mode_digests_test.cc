// The code digests as boot derives them from a synthetic disc whose movie and world-map overlays
// are packed as the game's, with made-up code at their rows: the dispatch reaches the movie
// mode's entry, then the world map's routine at the same address once its overlay is loaded;
// a second start takes the cache, another overlay file behind the same executable rebuilds it,
// and code that differs from it in a file of the same place and size derives it again at the
// first call; with disc 2 of the set, whose world map differs, the table follows the disc in the
// drive through swaps and a loaded state.
#include <gtest/gtest.h>

#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "mode_program_ids.h"
#include "qel_core/devices/cd.h"
#include "qel_disc/source.h"
#include "qel_game/digests.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/text_tables.h"
#include "tests/mode/boot/boot_disc.h"

namespace mode_digests_test {
namespace {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;
namespace digests = qel_game::digests;
using mode_program_test::kMovieEntered;
using mode_program_test::kSkyEntered;

constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kSharedEntry = 0x800737EC;  // the movie's main routine, the world map's sky
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kWorldmap = 3;
constexpr u32 kMovie = 6;
constexpr u32 kMovieFile = 8;  // the first files after the resident ones
constexpr u32 kWorldmapFile = 9;

using boot_disc::words;

// An overlay with its group's code at each of its rows in the map.
Bytes overlay(std::string_view name, u32 size, u32 seed) {
  std::vector<qel_testkit::disc::CodeRow> rows;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == name) rows.push_back({c.address, c.length, c.group});
  }
  return qel_testkit::disc::overlay_code(kOverlayArea, size, rows, seed);
}

// The system text the movie mode's double looks an item's name up in.
Bytes system_text() {
  namespace text = qel_testkit::text;
  const std::vector<Bytes> names = {{'A', 0}, {'B', 0}, {'C', 0}};
  return text::system_text(
      {{22, text::resource_table(0x1622, names)}, {27, text::code_table({{0, 'F'}})}});
}

// The movie player's image, file 1 of the movie directory, with its group's code at each row.
Bytes player_image() {
  constexpr u32 kPlayerImage = 0x801D3000;
  constexpr u32 kPlayerImageBytes = 0x15910;
  std::vector<qel_testkit::disc::CodeRow> rows;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == "moviedecoder") rows.push_back({c.address, c.length, c.group});
  }
  return qel_testkit::disc::overlay_code(kPlayerImage, kPlayerImageBytes, rows, 3);
}

// The name entry's program, menu screen 3's file (8 of the menu directory), with its group's
// code at its row.
Bytes name_entry_program() {
  constexpr u32 kScreenProgram = game_globals::menu_screen_program;
  std::vector<qel_testkit::disc::CodeRow> rows;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == "nameentry") rows.push_back({c.address, c.length, c.group});
  }
  return qel_testkit::disc::overlay_code(kScreenProgram, 0x7000, rows, 4);
}

// Both modes enter at the shared address; the movie mode is the first after boot.
boot_disc::DiscExtras disc_with(const Bytes& movie, const Bytes& worldmap) {
  boot_disc::DiscExtras extras;
  extras.executable = {
      {kModeTable + 16 * kWorldmap, words({kSharedEntry, 0x800A0000, 0x800A0400, 1})},
      {kModeTable + 16 * kMovie, words({kSharedEntry, 0x80080000, 0x80080400, 1})},
      {kOverlayFiles + 4 * kWorldmap, words({kWorldmapFile})},
      {kOverlayFiles + 4 * kMovie, words({kMovieFile})}};
  extras.resident = {qel_testkit::lzss::pack(movie), qel_testkit::lzss::pack(worldmap)};
  extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                     {7, qel_testkit::lzss::pack(system_text())}};
  extras.directories = {{16,
                         {Bytes(16, 1), Bytes(16, 2), Bytes(9048, 0), Bytes(4, 0), Bytes(4, 0),
                          Bytes(4, 0), Bytes(4, 0), name_entry_program()}},
                        {24, {player_image()}}};
  return extras;
}

class BootDigests : public ::testing::Test {
 protected:
  void boot(const Bytes& movie_code, const qel_game::boot::BootOptions& options = {},
            std::optional<Bytes> executable = std::nullopt) {
    booted.reset();
    disc.reset();
    boot_disc::DiscExtras extras = disc_with(movie_code, worldmap);
    extras.boot_executable = std::move(executable);
    disc.emplace(qel_testkit::disc::TessaluneDisc::Tables::kOnDisc, extras);
    auto result = disc->boot(options);
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }

  // Runs frames until the word counts an arrival or the game stops.
  std::optional<qel_core::module::Trap> run_until(u32 arrival) {
    for (int frame = 0; frame < 800; ++frame) {
      auto report = runtime().run_frame();
      if (!report) return report.error();
      if (word(arrival) != 0) return std::nullopt;
    }
    ADD_FAILURE() << "never arrived";
    return std::nullopt;
  }

  Bytes movie = overlay("movie", 0x8000, 1);
  Bytes worldmap = overlay("worldmap", 0x28000, 2);
  std::optional<boot_disc::SyntheticDisc> disc;
  std::optional<qel_game::boot::Booted> booted;
};

TEST_F(BootDigests, TheDispatchReachesEachOverlaysRoutineAtTheSharedAddress) {
  boot(movie);
  EXPECT_EQ(booted->digests.from, digests::Loaded::From::kDisc);
  EXPECT_EQ(booted->digests.files_read, 4u)
      << "the two overlays, the movie player's image and the name entry's program; the other "
         "modes are resident";
  EXPECT_TRUE(booted->digests.notices.empty()) << booted->digests.notices.front();
  ASSERT_TRUE(runtime().memory().write_u32(mode_program_test::kMovieNextMode, kWorldmap));
  const auto stop = run_until(kSkyEntered);
  ASSERT_FALSE(stop.has_value()) << stop->message();
  EXPECT_EQ(word(kMovieEntered), 1u) << "the movie's candidate first";
  EXPECT_EQ(word(kSkyEntered), 1u) << "then the world map's, its overlay in place";
  EXPECT_EQ(runtime().services().mode, kWorldmap);
}

TEST_F(BootDigests, ASecondStartUsesTheCache) {
  qel_testkit::TempDir data;
  const qel_game::boot::BootOptions options{.data_directory = data.path()};
  boot(movie, options);
  EXPECT_EQ(booted->digests.from, digests::Loaded::From::kDisc);
  const digests::Table derived = booted->digests.table;

  boot(movie, options);
  EXPECT_EQ(booted->digests.from, digests::Loaded::From::kCache);
  EXPECT_EQ(booted->digests.files_read, 0u) << "no overlay read";
  EXPECT_EQ(booted->digests.table, derived);
  const auto stop = run_until(kMovieEntered);
  ASSERT_FALSE(stop.has_value()) << stop->message();
  EXPECT_TRUE(booted->disc_tables->renewals().empty());
}

// The same executable and overlay records, so the same cache, but one code byte at the entry
// differs from it (a patched dump, or a cache an older build wrote): the first call that finds
// no code derives the table from the disc again, rewrites the cache and goes on; the start
// after that takes the rewritten cache. A disc's table is derived afresh once.
TEST_F(BootDigests, ACacheWithOtherDigestsForTheSameRecordsIsDerivedAgainAtTheFirstCall) {
  qel_testkit::TempDir data;
  const qel_game::boot::BootOptions options{.data_directory = data.path()};
  boot(movie, options);
  const digests::Table stale = booted->digests.table;

  Bytes changed = movie;
  changed[kSharedEntry - kOverlayArea + 5] ^= 0x40;
  boot(changed, options);
  ASSERT_EQ(booted->digests.from, digests::Loaded::From::kCache);
  ASSERT_EQ(booted->digests.table, stale);
  const auto stop = run_until(kMovieEntered);
  ASSERT_FALSE(stop.has_value()) << stop->message();
  EXPECT_EQ(word(kMovieEntered), 1u);
  const auto& renewals = booted->disc_tables->renewals();
  ASSERT_EQ(renewals.size(), 1u);
  ASSERT_TRUE(renewals[0].loaded.has_value());
  EXPECT_EQ(renewals[0].loaded->files_read, 4u);
  EXPECT_NE(renewals[0].loaded->table, stale);
  EXPECT_FALSE(runtime().services().renew_code_digests(kSharedEntry, runtime().memory()))
      << "derived afresh once";
  const digests::Table fresh = renewals[0].loaded->table;

  boot(changed, options);
  EXPECT_EQ(booted->digests.from, digests::Loaded::From::kCache);
  EXPECT_EQ(booted->digests.files_read, 0u);
  EXPECT_EQ(booted->digests.table, fresh) << "the cache was rewritten";
  const auto again = run_until(kMovieEntered);
  ASSERT_FALSE(again.has_value()) << again->message();
  EXPECT_TRUE(booted->disc_tables->renewals().empty());
}

// A table derived from the disc at this start is not derived again: code that differs from it
// stops the game as before.
TEST_F(BootDigests, CodeThatDiffersFromAFreshTableStops) {
  boot(movie);
  ASSERT_EQ(booted->digests.from, digests::Loaded::From::kDisc);
  // The movie's group expects other code than the disc's now.
  std::optional<u32> group;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == "movie" && c.address == kSharedEntry) group = c.group;
  }
  ASSERT_TRUE(group.has_value());
  digests::Table wrong = booted->digests.table;
  ASSERT_TRUE(wrong.digests[*group].has_value());
  *wrong.digests[*group] ^= 1;
  ASSERT_TRUE(digests::install(runtime().memory(), wrong, digests::map_groups()).has_value());
  const auto stop = run_until(kMovieEntered);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->message(),
            "host stopped the game: indirect call to 0x800737ec (signature #9) found no loaded "
            "function in movie (mode 6), looking for the movie overlay");
  EXPECT_EQ(word(kMovieEntered), 0u);
  EXPECT_TRUE(booted->disc_tables->renewals().empty());
}

// Another dump with the same executable: its movie overlay is another file, with other code at
// the entry. The cache of the first is not trusted: the table is derived again and the movie
// plays, and the start after that takes the rewritten cache.
TEST_F(BootDigests, AnotherOverlayFileBehindTheSameExecutableRebuildsTheCacheAndPlays) {
  qel_testkit::TempDir data;
  const qel_game::boot::BootOptions options{.data_directory = data.path()};
  boot(movie, options);
  ASSERT_EQ(booted->digests.from, digests::Loaded::From::kDisc);
  const Bytes executable = disc->disc().executable();

  Bytes other = overlay("movie", 0x8400, 1);
  other[kSharedEntry - kOverlayArea + 5] ^= 0x40;
  for (const auto from : {digests::Loaded::From::kDisc, digests::Loaded::From::kCache}) {
    boot(other, options, executable);
    EXPECT_EQ(booted->digests.from, from);
    EXPECT_EQ(booted->digests.files_read, from == digests::Loaded::From::kDisc ? 4u : 0u);
    const auto stop = run_until(kMovieEntered);
    ASSERT_FALSE(stop.has_value()) << stop->message();
    EXPECT_EQ(word(kMovieEntered), 1u);
  }
}

// Disc 2 of the set beside disc 1: the same files, but its world map's code differs at the sky
// routine's row, so only its own table reaches that routine.
class SwappedDiscs : public BootDigests {
 protected:
  void add_disc_two() {
    Bytes other = worldmap;
    other[kSharedEntry - kOverlayArea + 5] ^= 0x40;
    const boot_disc::DiscExtras extras = disc_with(movie, other);
    auto two = qel_testkit::disc::TessaluneDisc::standard();
    two.disc_number(2);
    for (const auto& [address, bytes] : extras.executable) two.text(address, bytes);
    for (const auto& file : extras.resident) two.file(1, file);
    for (const auto& [number, file] : extras.replaced) two.replace(1, number, file);
    for (const auto& [index, files] : extras.directories) {
      for (const auto& file : files) two.file(index, file);
    }
    qel_testkit::disc::write_file(folder / "disc2.bin", two.build());
    auto source = qel_disc::source::open_path(folder / "disc2.bin");
    ASSERT_TRUE(source.has_value());
    runtime().services().add_disc(2, std::move(*source));
  }
  qel_core::devices::cd::Cd& cd() {
    return dynamic_cast<qel_core::devices::cd::Cd&>(*runtime().services().devices.cd);
  }

  qel_testkit::TempDir folder;
};

// The drive changes discs as the game asks for them while the movie mode waits; the world map
// is read from the disc in the drive when the movie mode leaves for it.
TEST_F(SwappedDiscs, ACallIntoTheOverlayOfTheDiscInTheDriveFindsThatDiscsCode) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> swaps;
  } cases[] = {
      {"disc 2", {2}},
      {"disc 2, then disc 1 again", {2, 1}},
      {"disc 2, disc 1, disc 2", {2, 1, 2}},
  };
  for (const auto& c : cases) {
    boot(movie);
    add_disc_two();
    auto stop = run_until(kMovieEntered);
    ASSERT_FALSE(stop.has_value()) << c.what << ": " << stop->message();
    ::testing::internal::CaptureStderr();
    for (const std::uint8_t disc : c.swaps) {
      cd().change(disc);
      // The player shuts the lid on the disc.
      cd().lid_open = false;
      cd().motor_on = true;
      ASSERT_TRUE(runtime().run_frame().has_value()) << c.what;
    }
    ASSERT_TRUE(runtime().memory().write_u32(mode_program_test::kMovieNextMode, kWorldmap));
    stop = run_until(kSkyEntered);
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(stop.has_value()) << c.what << ": " << stop->message();
    EXPECT_EQ(word(kSkyEntered), 1u) << c.what;
    EXPECT_EQ(cd().disc_in_drive(), c.swaps.back()) << c.what;
    const auto& changes = booted->disc_tables->changes();
    ASSERT_EQ(changes.size(), c.swaps.size()) << c.what;
    EXPECT_TRUE(changes[0].loaded.has_value()) << c.what << ": disc 2 read when it came in";
    for (std::size_t k = 1; k < changes.size(); ++k) {
      EXPECT_FALSE(changes[k].loaded.has_value()) << c.what << ": change " << k << " kept";
    }
  }
}

// A state saved with disc 2 in the drive puts it back when loaded after a swap to disc 1, and
// the table follows it there.
TEST_F(SwappedDiscs, AStateThatPutsTheOtherDiscBackBringsItsTable) {
  boot(movie);
  add_disc_two();
  auto stop = run_until(kMovieEntered);
  ASSERT_FALSE(stop.has_value()) << stop->message();
  ::testing::internal::CaptureStderr();
  const auto swap = [&](std::uint8_t disc) {
    cd().change(disc);
    cd().lid_open = false;
    cd().motor_on = true;
    ASSERT_TRUE(booted->game.session->frame().ok());
  };
  swap(2);
  const auto state = booted->game.session->snapshot_bytes();
  ASSERT_TRUE(state.has_value()) << state.error();
  swap(1);
  const auto failed = booted->game.session->restore_bytes(*state);
  ASSERT_FALSE(failed.has_value()) << *failed;
  EXPECT_EQ(cd().disc_in_drive(), 2u);
  ASSERT_TRUE(runtime().memory().write_u32(mode_program_test::kMovieNextMode, kWorldmap));
  stop = run_until(kSkyEntered);
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(stop.has_value()) << stop->message();
  EXPECT_EQ(word(kSkyEntered), 1u);
  EXPECT_EQ(booted->disc_tables->changes().size(), 3u) << "disc 2, disc 1, disc 2 again";
}

}  // namespace
}  // namespace mode_digests_test
