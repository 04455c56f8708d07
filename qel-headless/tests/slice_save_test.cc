// The slice's save stage end to end: the README's route, with cards in a folder of the test's
// own, saves the game on map 2 from the field's main menu; a fresh runtime on the slice whose
// map 1 opens the title screen's load menu reads the card folder back, loads that save and goes
// on to map 2 with the game data it saved. Through the real runtime, the kernel's card calls and
// the card device; the card image read with the project's card reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/card/card_file.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/readers/field/field.h"
#include "qel_disc/known_discs.h"
#include "qel_game/boot.h"
#include "qel_game/storage.h"
#include "qel_headless/input_route.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/slice/slice_disc.h"
#include "qel_testkit/temp_dir.h"
#include "worldmap/global_addresses.h"

namespace qel_headless::testing {
namespace {

namespace fs = std::filesystem;
namespace card_file = qel_core::devices::card_file;
namespace menu_kit = qel_testkit::menu;
namespace slice = qel_testkit::slice;
using qel_game::boot::Booted;
using Bytes = std::vector<std::uint8_t>;

const fs::path kDiscs = QEL_SYNTHETIC_DISC_DIR;
// The save stage of the route: it starts after the name entry, on map 2.
constexpr std::uint64_t kStageFrom = 5100, kStageEnd = 5640;
// The stage's pictures: the file screen with card 1's free place, the notice of the save, and
// the field back after the menu with the leader walked on.
struct Shot {
  std::uint64_t frame;
  const char* golden;
};
constexpr Shot kSaveShots[] = {
    {5340, "slice_save_screen"}, {5445, "slice_save_saved"}, {kStageEnd, "slice_after_save"}};
// Map 2's song before the menu opens and once the field is back.
constexpr std::uint64_t kSongBefore = 5040, kSongAfter = 5570, kSongFrames = 60;
constexpr std::uint32_t kFieldMode = 1;
constexpr std::uint32_t kTitleLoadScreen = 2, kLoaded = 2;
constexpr std::uint64_t kSettleFrames = 150, kWalkFrames = 20;
constexpr std::uint32_t kFieldMapId = game_globals::mode_field_map_id;
// The first save this system writes on a card: the menu's name prefix and file number 0.
constexpr std::string_view kFirstSaveName = "BASLUS-27301Q0";

using GameData = menu_kit::GameData;

class Player {
 public:
  Player(const fs::path& disc, const fs::path& cards) {
    auto made = qel_game::boot::boot(disc, {.card_folder = cards, .sound_output = true});
    if (!made) {
      error = made.error();
      return;
    }
    booted.emplace(std::move(*made));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  bool frame(std::uint16_t pad) {
    booted->game.session->set_pad(0, pad);
    const auto ran = booted->game.session->frame();
    if (!ran.ok()) error = ran.display();
    audio.clear();
    runtime().services().devices.spu->take_output(audio);
    ++frames;
    return ran.ok();
  }
  // Frames with the pad held until `done`, at most `most`; false when it never came.
  bool until(const std::function<bool()>& done, std::uint64_t most, std::uint16_t pad = 0) {
    for (std::uint64_t k = 0; k < most; ++k) {
      if (done()) return true;
      if (!frame(pad)) return false;
    }
    return done();
  }
  bool idle(std::uint64_t count, std::uint16_t pad = 0) {
    for (std::uint64_t k = 0; k < count; ++k)
      if (!frame(pad)) return false;
    return true;
  }
  bool tap(std::uint16_t pad) { return idle(4, pad) && idle(20); }
  qel_testkit::golden::Picture shown() {
    auto& gpu = static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    auto p = gpu.display_rgba8();
    return {p.width, p.height, std::move(p.pixels)};
  }
  std::uint32_t word(std::uint32_t address) {
    return console_memory::word(runtime().memory(), address);
  }
  std::uint8_t byte(std::uint32_t address) {
    return runtime().memory().read_u8(address).value_or(0);
  }
  Bytes game_data() {
    const auto bytes = runtime().memory().bytes(game_globals::game_data, sizeof(GameData));
    return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes{};
  }
  GameData record() {
    GameData d{};
    const Bytes b = game_data();
    if (b.size() == sizeof d) std::memcpy(&d, b.data(), sizeof d);
    return d;
  }
  std::optional<std::uint32_t> mode() { return runtime().services().game_mode(); }
  bool in_control_on(std::uint32_t map) {
    if (mode() != kFieldMode || word(kFieldMapId) != map) return false;
    const auto field = qel_core::field::Field::read(runtime().memory());
    return field && field->controlled && field->actors[*field->controlled];
  }

  std::optional<Booted> booted;
  std::string error;
  std::uint64_t frames = 0;
  std::vector<std::int16_t> audio;  // the last frame's stereo pairs
};

std::uint16_t button(std::string_view name) {
  for (const auto& b : qel_core::control::kButtons)
    if (b.name == name) return b.bit;
  return 0;
}

double loudness(const std::vector<std::int16_t>& pairs) {
  double squares = 0;
  for (const std::int16_t v : pairs) squares += double(v) * v;
  return pairs.empty() ? 0 : std::sqrt(squares / double(pairs.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void expect_golden(const qel_testkit::golden::Picture& picture, const char* golden) {
  const auto matched = qel_testkit::golden::match(
      picture, fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(golden) + ".png"),
      ::testing::TempDir());
  EXPECT_TRUE(matched) << golden << ": " << matched.error();
}

class SliceSave : public ::testing::Test {
 protected:
  void SetUp() override {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    auto read = read_input_route(fs::path(QEL_SLICE_ROUTE));
    ASSERT_TRUE(read) << read.error();
    route = std::move(*read);
  }
  void TearDown() override {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  }
  // The slice whose map 1 opens the title load menu, written and made the known disc 1.
  fs::path title_disc() {
    auto made = slice::slice_disc({.title_load_menu = true});
    EXPECT_TRUE(made) << made.error();
    if (!made) return {};
    const auto image = made->build();
    qel_disc::identify::KnownTable table;
    table.discs[0] = qel_testkit::known_disc(made->executable(), image);
    qel_disc::identify::set_known_table(table);
    const fs::path path = discs.path() / "title.bin";
    qel_testkit::disc::write_file(path, image);
    return path;
  }

  InputRoute route;
  qel_testkit::TempDir cards, discs;
};

TEST_F(SliceSave, TheRouteSavesOnMapTwoAndAFreshRunLoadsItFromTheTitleLoadMenu) {
  // The README's route with its save stage.
  Bytes saved;
  GameData saved_record{};
  {
    Player run(kDiscs / "tessalune.cue", cards.path());
    ASSERT_TRUE(run.booted) << run.error;
    std::vector<qel_testkit::golden::Picture> pictures;
    std::vector<std::int16_t> before, after;
    std::optional<std::uint32_t> map_at_save;
    while (run.frames < kStageEnd) {
      ASSERT_TRUE(run.frame(buttons_at(route, run.frames))) << run.error;
      if (run.frames > kSongBefore && run.frames <= kSongBefore + kSongFrames)
        before.insert(before.end(), run.audio.begin(), run.audio.end());
      if (run.frames > kSongAfter && run.frames <= kSongAfter + kSongFrames)
        after.insert(after.end(), run.audio.begin(), run.audio.end());
      for (const Shot& s : kSaveShots) {
        if (s.frame == run.frames) pictures.push_back(run.shown());
      }
      // The notice of the save is up: what the game holds is what it wrote.
      if (run.frames == kSaveShots[1].frame) {
        saved = run.game_data();
        saved_record = run.record();
        map_at_save = run.word(kFieldMapId);
      }
      if (run.frames == kStageFrom) {
        ASSERT_TRUE(card_file::list(read_file(cards / "card1.mcd")).saves.empty())
            << "the card holds no save before the stage";
      }
    }
    ASSERT_EQ(pictures.size(), std::size(kSaveShots));
    for (std::size_t k = 0; k < std::size(kSaveShots); ++k)
      expect_golden(pictures[k], kSaveShots[k].golden);
    ASSERT_EQ(map_at_save, 2u);
    // The menu closed onto the field: map 2, the leader in control, its song at the level it had
    // before the menu opened.
    EXPECT_TRUE(run.in_control_on(2));
    ASSERT_GT(loudness(before), 100.0) << "map 2's song before the menu";
    EXPECT_GT(loudness(after), loudness(before) / 2) << "the song after the menu";
    EXPECT_LT(loudness(after), loudness(before) * 2);
    const auto& log = run.runtime().services().debug_log;
    EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
  }
  ASSERT_EQ(saved.size(), sizeof(GameData));

  // The card image the run left, read back with the card reader: one save of this game on
  // card 1 holding the game data saved, card 2 untouched.
  const Bytes image = read_file(cards / "card1.mcd");
  ASSERT_EQ(image.size(), qel_core::devices::card::kImageSize);
  const card_file::Listing listing = card_file::list(image);
  ASSERT_EQ(listing.saves.size(), 1u);
  const card_file::Entry& save = listing.saves[0];
  EXPECT_EQ(save.name, kFirstSaveName);
  EXPECT_EQ(save.blocks, 2u);
  EXPECT_EQ(save.kind.game, card_file::Game::tessalune);
  EXPECT_TRUE(save.problems.empty()) << save.problems.front();
  EXPECT_TRUE(listing.problems.empty());
  const std::size_t block = image.size() / 16;
  ASSERT_LE((save.first_block + save.blocks) * block, image.size());
  const auto file = std::span(image).subspan(save.first_block * block, save.blocks * block);
  constexpr std::string_view kLayout = "QELSAVE";
  EXPECT_NE(std::search(file.begin(), file.end(), kLayout.begin(), kLayout.end()), file.end());
  EXPECT_NE(std::search(file.begin(), file.end(), saved.begin(), saved.end()), file.end())
      << "the file holds the game data saved";
  EXPECT_TRUE(card_file::list(read_file(cards / "card2.mcd")).saves.empty()) << "card 2";

  // A fresh runtime reads the folder: map 1 opens the title load menu, whose Load lists the save;
  // yes loads it, and the game goes on at map 2.
  const fs::path disc = title_disc();
  ASSERT_FALSE(disc.empty());
  Player run(disc, cards.path());
  ASSERT_TRUE(run.booted) << run.error;
  const std::uint16_t kConfirm = button("cross"), kLeft = button("left");
  const auto title_menu_open = [&] {
    return run.byte(game_globals::menu_state_screen) == kTitleLoadScreen &&
           run.word(game_globals::menu_state_current) != 0 && run.mode() == kFieldMode;
  };
  ASSERT_TRUE(run.until(title_menu_open, 2000)) << run.error;
  ASSERT_TRUE(run.idle(90)) << run.error;  // the menu takes no command while it opens
  expect_golden(run.shown(), "slice_title_load_menu");
  ASSERT_NE(run.record().gold, saved_record.gold) << "the new game's gold differs from the save's";
  ASSERT_TRUE(run.tap(kConfirm) && run.idle(120)) << run.error;
  expect_golden(run.shown(), "slice_load_screen");
  ASSERT_TRUE(run.tap(kConfirm) && run.idle(30)) << run.error;  // the question
  expect_golden(run.shown(), "slice_load_question");
  ASSERT_TRUE(run.tap(kLeft)) << run.error;
  expect_golden(run.shown(), "slice_load_question_yes");
  ASSERT_EQ(run.byte(game_globals::mode_result_code), 0);
  ASSERT_TRUE(
      run.until([&] { return run.byte(game_globals::mode_result_code) == kLoaded; }, 300, kConfirm))
      << "no game was loaded; " << run.error;
  // Loaded, before the field takes the menu's result: the game data is the save's, whole.
  EXPECT_EQ(run.game_data(), saved);
  // On to map 2, the loaded game's gold, flags, party and names kept.
  ASSERT_TRUE(run.until([&] { return run.in_control_on(2); }, 1500)) << run.error;
  ASSERT_TRUE(run.idle(kSettleFrames)) << run.error;  // the field's entry has run its course
  // The loaded game is played on: the leader walks away from the way back, the party after it.
  const auto leader = [&] {
    const auto field = qel_core::field::Field::read(run.runtime().memory());
    return field->actors[*field->controlled]->position;
  };
  const auto stood = leader();
  ASSERT_TRUE(run.idle(kWalkFrames, button("right")) && run.idle(kSettleFrames)) << run.error;
  EXPECT_NE(leader(), stood) << "the leader walked";
  EXPECT_TRUE(run.in_control_on(2));
  expect_golden(run.shown(), "slice_after_load");
  const GameData now = run.record();
  EXPECT_EQ(now.gold, saved_record.gold);
  EXPECT_EQ(now.joined, saved_record.joined);
  EXPECT_EQ(now.available, saved_record.available);
  EXPECT_EQ(std::memcmp(now.party, saved_record.party, sizeof now.party), 0) << "the party";
  EXPECT_EQ(now.party[2], slice::kReserveMember) << "the member change the route made";
  EXPECT_EQ(std::memcmp(now.names, saved_record.names, sizeof now.names), 0);
  EXPECT_EQ(std::memcmp(now.weaponIds, saved_record.weaponIds, sizeof now.weaponIds), 0);
  EXPECT_EQ(read_file(cards / "card1.mcd"), image) << "a load writes nothing";
  const auto& log = run.runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
}

// The menu on the world map: the README's route as far as the world map, where Square opens the
// main menu over the map's last picture, its cursor on Save; the save goes to card 1 and the menu
// closes onto the map, which goes on where it stood with its song. A fresh runtime on the slice
// whose map 1 opens the title load menu loads that save and goes on on the world map, the party
// where it was saved.
TEST_F(SliceSave, TheWorldMapsMenuSavesAndTheTitleLoadsTheGameBackOntoTheMap) {
  constexpr std::uint64_t kRouteOnTheMap = 2400;  // the route's walk on the map starts here
  // The map's song plays a note about every 100 frames: a window of two holds two of them.
  constexpr std::uint64_t kSongWindow = 200;
  // The camera eases in as the map opens; by then the ground it looks over is all drawn.
  constexpr std::uint64_t kMapSettleFrames = 400;
  constexpr std::uint32_t kLoopRunning = game_globals::worldmap_loop_running,
                          kFadeActive = game_globals::worldmap_screen_fade_active,
                          kMenuRequested = game_globals::worldmap_menu_requested,
                          kFollowTarget = game_globals::worldmap_camera_follow_target;
  const std::uint16_t kMenu = button("square"), kConfirm = button("cross"),
                      kCancel = button("circle"), kLeft = button("left");
  const auto position = [](Player& p) {
    Bytes b(12);
    EXPECT_TRUE(p.runtime().memory().read(kFollowTarget, b));
    return b;
  };
  const auto on_the_map = [](Player& p) {
    return p.mode() == slice::kWorldmapMode && p.word(kLoopRunning) != 0 &&
           p.word(kFadeActive) == 0 && p.word(kMenuRequested) == 0;
  };
  const auto menu_open = [](Player& p) {
    return p.word(game_globals::menu_state_current) != 0 &&
           p.byte(game_globals::menu_state_screen) == 0;
  };
  Bytes saved, stood;
  GameData saved_record{};
  {
    Player run(kDiscs / "tessalune.cue", cards.path());
    ASSERT_TRUE(run.booted) << run.error;
    while (run.frames < kRouteOnTheMap)
      ASSERT_TRUE(run.frame(buttons_at(route, run.frames))) << run.error;
    ASSERT_TRUE(run.until([&] { return on_the_map(run); }, 300)) << run.error;
    stood = position(run);
    std::vector<std::int16_t> before, after;
    for (std::uint64_t k = 0; k < kSongWindow; ++k) {
      ASSERT_TRUE(run.frame(0)) << run.error;
      before.insert(before.end(), run.audio.begin(), run.audio.end());
    }
    ASSERT_TRUE(run.tap(kMenu)) << run.error;
    ASSERT_TRUE(run.until([&] { return menu_open(run); }, 300)) << run.error;
    ASSERT_TRUE(run.idle(90)) << run.error;  // the menu takes no command while it opens
    ASSERT_EQ(run.mode(), slice::kWorldmapMode) << "the menu runs inside the map's frame";
    expect_golden(run.shown(), "slice_worldmap_menu");
    ASSERT_TRUE(run.tap(kConfirm) && run.idle(90)) << run.error;  // Save, the file screen
    ASSERT_TRUE(card_file::list(read_file(cards / "card1.mcd")).saves.empty());
    ASSERT_TRUE(run.tap(kConfirm)) << run.error;  // card 1's free place
    const auto written = [&] {
      return !card_file::list(read_file(cards / "card1.mcd")).saves.empty();
    };
    ASSERT_TRUE(run.until(written, 300)) << run.error;
    saved = run.game_data();
    saved_record = run.record();
    ASSERT_TRUE(run.idle(60) && run.tap(kConfirm) && run.idle(30)) << run.error;  // the notice
    ASSERT_TRUE(run.tap(kCancel)) << run.error;
    ASSERT_TRUE(run.until([&] { return on_the_map(run); }, 300)) << run.error;
    EXPECT_EQ(position(run), stood) << "the party where it stood";
    ASSERT_TRUE(run.idle(60)) << run.error;
    expect_golden(run.shown(), "slice_worldmap_after_menu");
    for (std::uint64_t k = 0; k < kSongWindow; ++k) {
      ASSERT_TRUE(run.frame(0)) << run.error;
      after.insert(after.end(), run.audio.begin(), run.audio.end());
    }
    ASSERT_GT(loudness(before), 100.0) << "the map's song before the menu";
    EXPECT_GT(loudness(after), loudness(before) / 2) << "the song after the menu";
    EXPECT_LT(loudness(after), loudness(before) * 2);
    // The map goes on under the pad: the party walks away.
    ASSERT_TRUE(run.idle(30, button("up"))) << run.error;
    EXPECT_NE(position(run), stood) << "the party walked";
    const auto& log = run.runtime().services().debug_log;
    EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
  }
  ASSERT_EQ(saved.size(), sizeof(GameData));
  EXPECT_EQ(saved_record.map, slice::kWorldmapMap) << "saved on the world map";

  const Bytes image = read_file(cards / "card1.mcd");
  const card_file::Listing listing = card_file::list(image);
  ASSERT_EQ(listing.saves.size(), 1u);
  EXPECT_EQ(listing.saves[0].name, kFirstSaveName);
  EXPECT_TRUE(listing.saves[0].problems.empty()) << listing.saves[0].problems.front();
  EXPECT_NE(std::search(image.begin(), image.end(), saved.begin(), saved.end()), image.end())
      << "the card holds the game data saved";

  // The title load menu's Load lists the save; yes loads it, and the game goes on on the map.
  const fs::path disc = title_disc();
  ASSERT_FALSE(disc.empty());
  Player run(disc, cards.path());
  ASSERT_TRUE(run.booted) << run.error;
  const auto title_menu_open = [&] {
    return run.byte(game_globals::menu_state_screen) == kTitleLoadScreen &&
           run.word(game_globals::menu_state_current) != 0 && run.mode() == kFieldMode;
  };
  ASSERT_TRUE(run.until(title_menu_open, 2000)) << run.error;
  ASSERT_TRUE(run.idle(90) && run.tap(kConfirm) && run.idle(120)) << run.error;
  ASSERT_TRUE(run.tap(kConfirm) && run.idle(30) && run.tap(kLeft)) << run.error;
  ASSERT_TRUE(
      run.until([&] { return run.byte(game_globals::mode_result_code) == kLoaded; }, 300, kConfirm))
      << "no game was loaded; " << run.error;
  EXPECT_EQ(run.game_data(), saved);
  ASSERT_TRUE(run.until([&] { return on_the_map(run); }, 2000)) << run.error;
  ASSERT_TRUE(run.idle(kMapSettleFrames)) << run.error;
  EXPECT_EQ(position(run), stood) << "the party where it was saved";
  expect_golden(run.shown(), "slice_worldmap_after_load");
  const GameData now = run.record();
  EXPECT_EQ(now.gold, saved_record.gold);
  EXPECT_EQ(std::memcmp(now.party, saved_record.party, sizeof now.party), 0) << "the party";
  EXPECT_EQ(std::memcmp(now.names, saved_record.names, sizeof now.names), 0);
  EXPECT_EQ(read_file(cards / "card1.mcd"), image) << "a load writes nothing";
  const auto& log = run.runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
}

// A storage whose stores all fail, as a card that is pulled out or a full disk would.
class FailingStorage final : public qel_core::devices::card::CardStorage {
 public:
  explicit FailingStorage(const fs::path& folder) : files_(folder) {}
  std::expected<std::optional<qel_core::devices::card::Image>, std::string> load(
      std::uint32_t slot) override {
    return files_.load(slot);
  }
  std::expected<void, std::string> store(std::uint32_t, std::span<const std::uint8_t>) override {
    return std::unexpected("No space left on device");
  }
  std::string name(std::uint32_t slot) const override { return files_.name(slot); }

 private:
  qel_game::storage::FileStorage files_;
};

// Cards the route's save cannot save to: the file screen counts the room the card has, and the
// notice says why, its lines whole inside its panel in front of the menu's member blocks; the
// card is left as it was.
TEST_F(SliceSave, ACardThatTakesNoSaveShowsWhyInsideItsPanel) {
  namespace card = qel_core::devices::card;
  struct Case {
    const char* name;
    std::function<std::optional<card::Image>()> card;  // none: no card file
    bool stores_fail;
    std::vector<Shot> shots;
  };
  const auto full_but_one = [] {
    card::Image image = card::formatted();
    EXPECT_TRUE(card::create(image, "BESLES-00000", 14).has_value());
    return std::optional(image);
  };
  // Thirteen blocks in use, one neither free nor any file's, one free.
  const auto orphan_and_one_free = [] {
    card::Image image = card::formatted();
    EXPECT_TRUE(card::create(image, "BESLES-00000", 13).has_value());
    auto f = card::frame(image, 14);
    card::put_u32(f, 0, card::kMiddleBlock);
    card::seal(f);
    return std::optional(image);
  };
  const Case cases[] = {
      {"one free block", full_but_one, false, {{5420, "slice_save_card_full"}}},
      {"an orphan block and one free",
       orphan_and_one_free,
       false,
       {{5340, "slice_save_screen_one_free"}, {5420, "slice_save_card_full"}}},
      {"stores that fail",
       [] { return std::optional<card::Image>(); },
       true,
       {{5420, "slice_save_write_failed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qel_testkit::TempDir folder;
    const auto image = c.card();
    if (image) qel_testkit::disc::write_file(folder / "card1.mcd", *image);
    Player run(kDiscs / "tessalune.cue", folder.path());
    ASSERT_TRUE(run.booted) << run.error;
    if (c.stores_fail) {
      auto& device = dynamic_cast<card::Card&>(*run.runtime().services().devices.card);
      device.attach_storage(std::make_unique<FailingStorage>(folder.path()));
    }
    for (const Shot& shot : c.shots) {
      while (run.frames < shot.frame)
        ASSERT_TRUE(run.frame(buttons_at(route, run.frames))) << run.error;
      expect_golden(run.shown(), shot.golden);
    }
    if (image) {
      EXPECT_EQ(read_file(folder / "card1.mcd"), *image) << "nothing written";
    } else {
      EXPECT_FALSE(fs::exists(folder / "card1.mcd")) << "nothing written";
    }
  }
}

}  // namespace
}  // namespace qel_headless::testing
