// The game's first playable slice end to end: the shipped game program (the test build's
// module) on the disc the build writes, through the real runtime and every real device, as
// the README's run plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

#include "arena/global_addresses.h"
#include "battle/global_addresses.h"
#include "known_disc.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/debug/debug.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/spu.h"
#include "qel_core/memory/hash.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/field/field.h"
#include "qel_core/session/device_kinds.h"
#include "qel_disc/chd.h"
#include "qel_disc/known_discs.h"
#include "qel_disc/read_at.h"
#include "qel_gpu/raster.h"
#include "qel_headless/control.h"
#include "qel_headless/run.h"
#include "qel_testkit/arena/arena_disc.h"
#include "qel_testkit/battle/driver_banks.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/setup.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/files.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/movie/movie_mode_disc.h"
#include "qel_testkit/outside_tools.h"
#include "qel_testkit/slice/font.h"
#include "qel_testkit/slice/screen_text.h"
#include "qel_testkit/slice/slice_disc.h"
#include "qel_testkit/slice/system_text.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/waits.h"
#include "worldmap/global_addresses.h"

namespace qel_headless::testing {
namespace {

namespace fs = std::filesystem;
namespace movie = qel_testkit::movie;
using qel_game::boot::Booted;

const fs::path kDiscs = QEL_SYNTHETIC_DISC_DIR;
constexpr std::uint32_t kMovieMode = 6;
constexpr std::uint64_t kMostFrames = 3000;

class Slice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  }
  // The disc booted; a variant's fixture writes its own.
  virtual fs::path disc() { return kDiscs / "tessalune.cue"; }
  void SetUp() override {
    auto made = qel_game::boot::boot(disc(), {.sound_output = true});
    ASSERT_TRUE(made) << made.error();
    booted.emplace(std::move(*made));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  std::optional<std::uint32_t> mode() { return runtime().services().game_mode(); }
  void frame() {
    const auto ran = booted->game.session->frame();
    ASSERT_TRUE(ran.ok()) << ran.display();
    ++frames;
  }

  std::optional<Booted> booted;
  std::uint64_t frames = 0;
};

// The picture an XA sector lies beside in the stream: the picture of its sector's window.
std::uint32_t picture_of_xa_sector(std::uint64_t index) {
  const std::uint64_t at = movie::kOpeningXaEvery * index + movie::kOpeningXaEvery - 1;
  return static_cast<std::uint32_t>(at / movie::kOpeningSectorsPerPicture + 1);
}

// The stereo pairs one of the movie's XA sectors plays at the output's 44,100 Hz: 18 sound
// groups of 224 four-bit samples, stereo, at 37,800 Hz.
constexpr std::uint64_t kPairsPerXaSector = qel_media::xa::kGroups * 224 / 2 * 44100 / 37800;

TEST_F(Slice, TheOpeningMovieShowsEveryPictureBesideItsSound) {
  // Into the movie.
  while (mode() != kMovieMode) {
    frame();
    if (HasFatalFailure()) return;
    ASSERT_LT(frames, kMostFrames);
  }
  std::vector<std::uint32_t> shown;
  std::int64_t worst_lag = 0;
  std::uint64_t movie_frames = 0;
  while (mode() == kMovieMode) {
    frame();
    if (HasFatalFailure()) return;
    ASSERT_LT(frames, kMostFrames);
    const auto picture = gpu().display_rgba8();
    const auto number = movie::opening_number(picture.pixels, picture.width);
    if (!number) continue;
    ++movie_frames;
    if (shown.empty() || shown.back() != *number) shown.push_back(*number);
    // The sector sounding now: the one decoded last, less those whose pairs still wait in the
    // drive's and the sound processor's queues.
    const std::uint64_t played = runtime().services().devices.cd->xa_sectors_played();
    const std::uint64_t waiting =
        static_cast<qel_core::devices::cd::Cd&>(*runtime().services().devices.cd).xa.queue.size() +
        static_cast<qel_core::devices::spu::Spu&>(*runtime().services().devices.spu)
            .core()
            .cd_audio.size();
    if (played <= waiting / kPairsPerXaSector) continue;
    const std::uint64_t sounding = played - 1 - waiting / kPairsPerXaSector;
    const std::int64_t lag = std::int64_t{picture_of_xa_sector(sounding)} - *number;
    if (std::abs(lag) > std::abs(worst_lag)) worst_lag = lag;
  }
  ASSERT_FALSE(shown.empty());
  std::printf("opening movie: %zu pictures over %llu frames, worst lag %lld pictures\n",
              shown.size(), static_cast<unsigned long long>(movie_frames),
              static_cast<long long>(worst_lag));
  // Every picture in order, none left out, from the second: the drive's intake synchronises on
  // the first picture of a stream and refuses its sectors.
  for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], k + 2) << k;
  EXPECT_GE(shown.back(), movie::kOpeningShown);
  EXPECT_LE(std::abs(worst_lag), 2);
  // At the drive's pace, and over within ten seconds.
  const double vblanks_per_picture =
      60.0 * movie::kOpeningSectorsPerPicture / movie::kDriveSectorsPerSecond;
  EXPECT_NEAR(double(movie_frames) / shown.size(), vblanks_per_picture, 0.25);
  EXPECT_LE(movie_frames, 600u) << "ten seconds of game time";
}

// The README's route through the slice: the pictures the display shows at its stages, the RAM's
// digest there, the sound of map 1 and of the world map, the main menu's cursor, the world map's
// arrival, and where the game stands at the end.
constexpr std::uint64_t kMovieFrame = 600, kFirstMapFrame = 922, kChoiceFrame = 1287;
constexpr std::uint64_t kFirstPageFrame = 1080;  // the talker's first page, its marker shown
constexpr std::uint64_t kStatusFrame = 1850;     // the status screen with the leader's numbers
constexpr std::uint64_t kMenuFrame = 1781, kSecondMapFrame = 2087, kWorldmapFrame = 2430;
constexpr std::uint64_t kRouteEnd = 2592;
constexpr std::uint64_t kSongFrom = 882, kSongTo = 1282;     // map 1, before the map changes
constexpr std::uint64_t kHumFrom = 1032;                     // the wanderer hums by then
constexpr std::uint64_t kQuietFrom = 1532, kQuietTo = 1627;  // map 2 before the menu: its song
// The world map: its loop runs from about frame 2280, the party still at its arrival spot at
// kArrivalFrame, walking from frame 2400 into the region that leads back to map 2.
constexpr std::uint64_t kWorldSongFrom = 2300, kWorldSongTo = 2440, kArrivalFrame = 2390;
constexpr std::uint32_t kWorldmapMode = 3, kBattleMode = 2;
// The battle's first party turn as the README tells it (each picture shown for two frames, in
// turn from two buffers), and the rows of the battle's pictures.
constexpr std::uint64_t kTurnFrom = 3040, kTurnTo = 3196;
constexpr std::uint32_t kBattleRows = 224, kDisplayLines = 240;
constexpr std::uint32_t kWorldmapActorSlots =
    game_globals::worldmap_actor_slots;              // WorldmapActor*, 128 bytes a slot
constexpr std::uint32_t kWorldmapLeader = 128 + 40;  // slot 1's x; its z 8 bytes on
constexpr std::uint32_t kWorldmapAreaIndex = game_globals::worldmap_area_index,
                        kWorldmapModeIndex = game_globals::worldmap_mode_index;
constexpr std::uint32_t kWorldmapMovementMode = game_globals::worldmap_movement_mode;
constexpr double kSampleRate = 44100;
// The main menu on map 2: opened with Triangle, its cursor at the frames between the route's
// presses (down twice, up twice), then the status screen and back; the leader before the menu
// opens and after it has closed.
struct CursorAt {
  std::uint64_t frame;
  std::uint32_t cursor;
};
constexpr CursorAt kCursors[] = {{1741, 6}, {1751, 5}, {1761, 4}, {1771, 5}, {1781, 6}};
constexpr std::uint64_t kBeforeMenuFrame = 1627, kAfterMenuFrame = 2032;
constexpr std::uint32_t kMenuStateCurrent = game_globals::menu_state_current;  // MenuState*
constexpr std::uint32_t kCommandCursor = 822;                                  // MenuState's u8
constexpr std::uint32_t kCommandWindowRight = 100;  // the window's rows lie left of it
constexpr std::uint32_t kFieldMode = 1;
constexpr std::uint32_t kFieldMapId = game_globals::mode_field_map_id;
constexpr std::uint32_t kGameFlags = game_globals::game_data + 7472;  // GameData.joined
constexpr std::uint32_t kHelpFlag = 1u << 12;
constexpr std::uint32_t kPartyMembers = game_globals::mode_party_members;  // s32[3]
constexpr std::uint32_t kPartyActors = game_globals::mode_party_actors;    // s32[3]

struct Shot {
  std::uint64_t frame;
  const char* golden;
};
// The world map's picture is the last shot; its overlay's rows are about 90 pixels wide.
constexpr std::size_t kWorldmapShot = 7;
constexpr std::uint32_t kOverlayRowPixels = 80;
constexpr Shot kShots[] = {
    {kMovieFrame, "slice_movie"},          {kFirstMapFrame, "slice_first_map"},
    {kFirstPageFrame, "slice_first_page"}, {kChoiceFrame, "slice_choice"},
    {kMenuFrame, "slice_main_menu"},       {kStatusFrame, "slice_status_screen"},
    {kSecondMapFrame, "slice_second_map"}, {kWorldmapFrame, "slice_worldmap"}};

struct Played {
  std::vector<qel_testkit::golden::Picture> pictures;         // at kShots' frames
  std::vector<std::uint64_t> ram;                             // the RAM's digest there
  std::vector<std::int16_t> song;                             // stereo pairs of map 1
  std::vector<std::int16_t> hum;                              // of map 1 while the wanderer hums
  std::vector<std::int16_t> quiet;                            // of map 2: its song, and no hum
  std::vector<qel_testkit::golden::Picture> cursor_pictures;  // at kCursors' frames
  std::vector<std::uint32_t> cursors;                         // the command cursor there
  std::vector<qel_core::field::V3> leader;                    // before the menu and after it
  std::vector<std::int16_t> world_song;                       // of the world map while it runs
  std::vector<std::uint32_t> modes;                           // each game mode in the order entered
  // At kArrivalFrame: the world map's leader (whole units x, z), its area, mode and movement
  // mode.
  std::array<std::int32_t, 2> arrival{};
  std::array<std::uint32_t, 3> world_state{};
  // Over the battle's first party turn: each frame's picture height and whether its last 16 lines
  // (below the battle's 224 rows) hold anything.
  std::vector<std::pair<std::uint32_t, bool>> turn_bottoms;
};

// The mean power of one side (0 left, 1 right) of stereo pairs at a frequency (Goertzel).
double power_at(const std::vector<std::int16_t>& pairs, int side, double frequency) {
  const double k = 2 * std::cos(2 * M_PI * frequency / kSampleRate);
  double s1 = 0, s2 = 0;
  std::size_t n = 0;
  for (std::size_t i = static_cast<std::size_t>(side); i < pairs.size(); i += 2, ++n) {
    const double s0 = pairs[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return n == 0 ? 0 : (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(n) * n);
}

// A debug request the disc cannot run is refused before the game is reset: a field map or a
// movie it does not hold. Every test of what it holds starts, the kernel menu's (a field test
// goes through it, a movie test's movie returns to it) and the menu mode's among them.
TEST_F(Slice, ADebugTestTheDiscCannotRunIsRefusedUpFront) {
  namespace slice = qel_testkit::slice;
  struct Case {
    std::string request;
    std::string refusal;  // empty: it starts
  };
  const auto field = [](std::uint32_t map) {
    return R"({"tool":"field","map":)" + std::to_string(map) + R"(,"entry":0})";
  };
  const auto movie = [](std::uint32_t number, std::uint32_t kind) {
    return R"({"tool":"movie","movie":)" + std::to_string(number) + R"(,"kind":)" +
           std::to_string(kind) + "}";
  };
  const std::vector<Case> cases = {
      {field(1000), "This disc has no field map 1000."},
      {field(3), "This disc has no field map 3."},
      {movie(63, 1), "This disc has no picture and audio movie 63."},
      {movie(movie::kOpeningMovie, 0),
       "This disc has no picture movie " + std::to_string(movie::kOpeningMovie) + "."},
      {field(slice::kFirstMap), ""},
      {field(slice::kSecondMap), ""},
      {R"({"tool":"menu","screen":4,"parameter":0})", ""},
      {movie(movie::kOpeningMovie, 1), ""},
      {movie(movie::kOpeningMovie, 2), ""},
      {R"({"tool":"worldmap"})", ""},
      {R"({"tool":"battling"})", ""},
      {R"({"tool":"battle","formation":0,"file":0,"party":[0,11,11],"gears":[0,0,0]})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    SetUp();
    auto& session = *booted->game.session;
    const std::uint64_t generation = session.timeline_generation();
    const auto reply = answer_line(session, R"({"cmd":"debug","request":)" + c.request + "}");
    ASSERT_TRUE(reply);
    const auto* error = qel_core::json::member(*reply, "error");
    if (c.refusal.empty()) {
      EXPECT_EQ(error, nullptr) << qel_core::json::write_compact(*reply);
      EXPECT_TRUE(session.debug.running());
      EXPECT_GT(session.timeline_generation(), generation) << "reset";
      continue;
    }
    ASSERT_NE(error, nullptr) << qel_core::json::write_compact(*reply);
    EXPECT_EQ(qel_core::json::write_compact(*error),
              qel_core::json::write_compact(qel_core::json::Value(c.refusal)));
    EXPECT_EQ(session.timeline_generation(), generation) << "no reset";
    EXPECT_FALSE(session.debug.running());
    EXPECT_FALSE(runtime().dispatch_write.armed);
  }
}

// A debug test run to its end through the real boot: the modes the game reported on the way,
// in order, and whether every frame ran.
class SliceDebug : public Slice {
 protected:
  std::vector<std::uint32_t> run_debug_test(const std::string& request) {
    auto& session = *booted->game.session;
    const auto reply = answer_line(session, R"({"cmd":"debug","request":)" + request + "}");
    EXPECT_TRUE(reply && !qel_core::json::member(*reply, "error"))
        << (reply ? qel_core::json::write_compact(*reply) : "no reply");
    std::vector<std::uint32_t> modes;
    for (std::uint64_t n = 0; session.debug.running(); ++n) {
      if (n == 3 * qel_core::debug::kFrameBudget) {
        ADD_FAILURE() << "the operation never ended";
        break;
      }
      const auto ran = session.frame();
      if (!ran.ok()) {
        ADD_FAILURE() << ran.display();
        break;
      }
      if (mode() && (modes.empty() || modes.back() != *mode())) modes.push_back(*mode());
    }
    EXPECT_EQ(session.debug.message, "Debug test started.");
    return modes;
  }
  // Frames on after the test: each one runs.
  void play_on(std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) {
      frame();
      if (HasFatalFailure()) return;
    }
  }
  std::int32_t word(std::uint32_t address) {
    return static_cast<std::int32_t>(console_memory::word(runtime().memory(), address));
  }
};

// A field test boots into the kernel menu, which sends the game to the map it names: the field
// runs there with the party and the map's figures, and plays on.
TEST_F(SliceDebug, AFieldTestEntersItsMapThroughTheKernelMenu) {
  namespace slice = qel_testkit::slice;
  for (const std::uint32_t map : {slice::kFirstMap, slice::kSecondMap}) {
    SCOPED_TRACE(map);
    SetUp();
    const auto modes =
        run_debug_test(R"({"tool":"field","map":)" + std::to_string(map) + R"(,"entry":0})");
    EXPECT_EQ(modes, (std::vector<std::uint32_t>{slice::kKernelMenuMode, slice::kFieldMode}));
    play_on(300);
    if (HasFatalFailure()) return;
    EXPECT_EQ(mode(), slice::kFieldMode);
    EXPECT_EQ(word(game_globals::mode_field_map_id), static_cast<std::int32_t>(map));
    const auto field = answer_line(*booted->game.session, R"({"cmd":"field"})");
    ASSERT_TRUE(field);
    const auto* actors = qel_core::json::member(*field, "actors");
    ASSERT_NE(actors, nullptr) << qel_core::json::write_compact(*field);
    EXPECT_GE(actors->size(), 4u) << "the party and the map's figures";
  }
}

// A menu test enters the menu mode, whose debug selection the steps drive to the screen: the
// main menu opens with the selection's gold and plays on.
TEST_F(SliceDebug, AMenuTestOpensItsScreenFromTheMenuModesSelection) {
  namespace slice = qel_testkit::slice;
  const auto modes = run_debug_test(R"({"tool":"menu","screen":0,"parameter":0})");
  EXPECT_EQ(modes, (std::vector<std::uint32_t>{slice::kMenuMode}));
  EXPECT_EQ(word(qel_testkit::menu::kGameDataAddress + offsetof(GameData, gold)), 999'999'999);
  play_on(200);
  if (HasFatalFailure()) return;
  EXPECT_EQ(mode(), slice::kMenuMode);
  const auto context = answer_line(*booted->game.session, R"({"cmd":"context"})");
  ASSERT_TRUE(context);
  EXPECT_EQ(qel_core::json::write_compact((*context)["kind"]), R"("menu")");
  EXPECT_EQ(qel_core::json::write_compact((*context)["screen"]), "0");
}

// A movie test enters the movie mode with the movie it names, which plays to its end and
// leaves for the kernel menu, where the game goes on.
TEST_F(SliceDebug, AMovieTestPlaysItsMovieIntoTheKernelMenu) {
  namespace slice = qel_testkit::slice;
  const auto modes = run_debug_test(R"({"tool":"movie","movie":)" +
                                    std::to_string(movie::kOpeningMovie) + R"(,"kind":1})");
  EXPECT_EQ(modes, (std::vector<std::uint32_t>{kMovieMode}));
  for (std::uint64_t n = 0; mode() == kMovieMode; ++n) {
    ASSERT_LT(n, kMostFrames) << "the movie never ended";
    frame();
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(mode(), slice::kKernelMenuMode);
  play_on(60);
  if (HasFatalFailure()) return;
  EXPECT_EQ(word(game_globals::mode_kernel_menu_running), 1);
}

// Every debug test the disc accepts runs: the world map's and the battling mode's reach their
// mode; the battle's, whose scene select this game program never shows, ends with the message
// of its 6000-frame budget. The game plays on after each.
TEST_F(Slice, EveryDebugTestTheDiscAcceptsRunsAndTheGamePlaysOn) {
  struct Case {
    std::string request;
    std::uint32_t mode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"tool":"worldmap"})", 3, "Debug test started."},
      {R"({"tool":"battling"})", 4, "Debug test started."},
      {R"({"tool":"battle","formation":0,"file":0,"party":[0,11,11],"gears":[0,0,0]})", 2,
       "The debug operation did not finish within 6000 frames."},
  };
  constexpr std::uint64_t kAfter = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    SetUp();
    auto& session = *booted->game.session;
    const auto reply = answer_line(session, R"({"cmd":"debug","request":)" + c.request + "}");
    ASSERT_TRUE(reply);
    ASSERT_EQ(qel_core::json::member(*reply, "error"), nullptr);
    // The operation's own budget ends it; frames cut short by the disc do not count for it.
    std::uint64_t completed = 0;
    for (std::uint64_t n = 0; session.debug.running(); ++n) {
      ASSERT_LT(n, 3 * qel_core::debug::kFrameBudget) << "the operation never ended";
      const auto ran = session.frame();
      if (!ran.ok()) break;
      completed += ran.completed ? 1 : 0;
    }
    EXPECT_FALSE(session.debug.running());
    EXPECT_EQ(session.debug.message, c.message);
    EXPECT_LE(completed, qel_core::debug::kFrameBudget);
    for (std::uint64_t k = 0; k < kAfter; ++k) {
      const auto ran = session.frame();
      ASSERT_TRUE(ran.ok()) << "frame " << k << " after the operation: " << ran.display();
    }
    EXPECT_EQ(mode(), c.mode);
  }
}

// The pixels that differ between two pictures of one size within columns [0, right).
std::uint64_t differing_left_of(const qel_testkit::golden::Picture& a,
                                const qel_testkit::golden::Picture& b, std::uint32_t right) {
  std::uint64_t n = 0;
  for (std::uint32_t y = 0; y < std::min(a.height, b.height); ++y) {
    for (std::uint32_t x = 0; x < std::min({right, a.width, b.width}); ++x) {
      const std::size_t i = 4 * (std::size_t{y} * a.width + x),
                        j = 4 * (std::size_t{y} * b.width + x);
      if (!std::equal(&a.rgba[i], &a.rgba[i] + 3, &b.rgba[j])) ++n;
    }
  }
  return n;
}

using qel_testkit::slice::Area;
using qel_testkit::slice::label_white;
using qel_testkit::slice::Lit;
using qel_testkit::slice::pixel;
using qel_testkit::slice::read_lines;
using qel_testkit::slice::screen_text;
using qel_testkit::slice::seen;
using qel_testkit::slice::sheet_digit;

class SliceRoute : public Slice {
 protected:
  void SetUp() override {
    Slice::SetUp();
    auto read = read_input_route(fs::path(QEL_SLICE_ROUTE));
    ASSERT_TRUE(read) << read.error();
    route = std::move(*read);
  }
  qel_testkit::golden::Picture shown() {
    auto p = gpu().display_rgba8();
    return {p.width, p.height, std::move(p.pixels)};
  }
  std::uint64_t ram_digest() {
    const auto ram = runtime().memory().bytes(0x80000000, 0x200000);
    return ram ? qel_core::fnv1a64(*ram) : 0;
  }
  std::uint32_t word(std::uint32_t address) {
    return console_memory::word(runtime().memory(), address);
  }
  std::optional<qel_core::field::V3> leader() {
    const auto field = qel_core::field::Field::read(runtime().memory());
    if (!field || !field->controlled || !field->actors[*field->controlled]) return std::nullopt;
    return field->actors[*field->controlled]->position;
  }
  // Frames up to `until` along the route, the shots and the song kept.
  void play(std::uint64_t until, Played& played) {
    std::vector<std::int16_t> audio;
    auto& spu = runtime().services().devices.spu;
    while (frames < until) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) return;
      audio.clear();
      spu->take_output(audio);
      if (frames > kSongFrom && frames <= kSongTo) {
        played.song.insert(played.song.end(), audio.begin(), audio.end());
      }
      if (frames > kHumFrom && frames <= kSongTo) {
        played.hum.insert(played.hum.end(), audio.begin(), audio.end());
      }
      if (frames > kQuietFrom && frames <= kQuietTo) {
        played.quiet.insert(played.quiet.end(), audio.begin(), audio.end());
      }
      if (frames > kWorldSongFrom && frames <= kWorldSongTo) {
        played.world_song.insert(played.world_song.end(), audio.begin(), audio.end());
      }
      if (const auto m = mode(); m && (played.modes.empty() || played.modes.back() != *m)) {
        played.modes.push_back(*m);
      }
      if (frames >= kTurnFrom && frames < kTurnTo) {
        const auto p = shown();
        bool lit = false;
        for (std::uint32_t y = kBattleRows; y < p.height; ++y)
          for (std::uint32_t x = 0; x < p.width; ++x)
            lit = lit || pixel(p, x, y)[0] | pixel(p, x, y)[1] | pixel(p, x, y)[2];
        played.turn_bottoms.emplace_back(p.height, lit);
      }
      if (frames == kArrivalFrame) {
        const std::uint32_t at = word(kWorldmapActorSlots) + kWorldmapLeader;
        played.arrival = {static_cast<std::int32_t>(word(at)) >> 12,
                          static_cast<std::int32_t>(word(at + 8)) >> 12};
        played.world_state = {word(kWorldmapAreaIndex), word(kWorldmapModeIndex),
                              word(kWorldmapMovementMode)};
      }
      for (const Shot& s : kShots) {
        if (s.frame != frames) continue;
        played.pictures.push_back(shown());
        played.ram.push_back(ram_digest());
      }
      for (const CursorAt& c : kCursors) {
        if (c.frame != frames) continue;
        played.cursor_pictures.push_back(shown());
        const std::uint32_t menu = word(kMenuStateCurrent);
        played.cursors.push_back(runtime().memory().read_u8(menu + kCommandCursor).value_or(255));
      }
      if (frames == kBeforeMenuFrame || frames == kAfterMenuFrame) {
        const auto at = leader();
        ASSERT_TRUE(at) << "no controlled actor at frame " << frames;
        played.leader.push_back(*at);
      }
    }
  }

  InputRoute route;
};

TEST_F(SliceRoute, TheRoutePlaysTheMovieTheTalkTheDoorTheMenuAndTheWorldMap) {
  Played played;
  play(kRouteEnd, played);
  if (HasFatalFailure()) return;
  ASSERT_EQ(played.pictures.size(), std::size(kShots));
  for (std::size_t k = 0; k < std::size(kShots); ++k) {
    const auto matched = qel_testkit::golden::match(
        played.pictures[k],
        fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(kShots[k].golden) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << kShots[k].golden << ": " << matched.error();
  }
  // The world map's overlay in the lower right, as the README names it: the area's blocks in two
  // greens and, where its water lies, a row in blue across it.
  const auto& world_map = played.pictures[kWorldmapShot];
  std::uint32_t blue_rows = 0, green_rows = 0;
  for (std::uint32_t y = world_map.height / 2; y < world_map.height; ++y) {
    std::uint32_t blue = 0, green = 0;
    for (std::uint32_t x = world_map.width / 2; x < world_map.width; ++x) {
      const std::uint8_t* c = pixel(world_map, x, y);
      blue += c[2] > 150 && c[0] < 100 && c[1] < 130;
      green += c[1] > 90 && c[1] < 170 && c[0] < 60 && c[2] < 60;
    }
    blue_rows += blue >= kOverlayRowPixels;
    green_rows += green >= kOverlayRowPixels;
  }
  EXPECT_GT(blue_rows, 0u) << "the water's row";
  EXPECT_GT(green_rows, 8 * blue_rows) << "the blocks' rows";
  // Map 1's song: the track's notes sound, never clipped.
  ASSERT_GT(played.song.size(), 44100u);
  double squares = 0;
  int peak = 0;
  for (const std::int16_t v : played.song) {
    squares += double(v) * v;
    peak = std::max(peak, std::abs(int{v}));
  }
  EXPECT_GT(std::sqrt(squares / played.song.size()), 200.0) << "the field song sounds";
  EXPECT_LT(peak, 32767) << "and is not clipped";
  // Each map its own song: map 1's third is major, map 2's minor (its song chosen as the map
  // loads).
  namespace slice = qel_testkit::slice;
  const auto note = [](std::uint32_t number) {
    return qel_testkit::sound::semitone_rate(number) * kSampleRate /
           qel_testkit::sound::kSinePeriod;
  };
  const double major = note(slice::kSongBaseNumber + slice::kFirstSongThird);
  const double minor = note(slice::kSongBaseNumber + slice::kSecondSongThird);
  const auto both = [](const std::vector<std::int16_t>& pairs, double f) {
    return power_at(pairs, 0, f) + power_at(pairs, 1, f);
  };
  EXPECT_GT(both(played.song, major), 10 * both(played.song, minor)) << "map 1's song";
  EXPECT_GT(both(played.quiet, minor), 10 * both(played.quiet, major)) << "map 2's song";
  // The wanderer's hum: its note sounds on map 1 and not on map 2, and its pan follows the
  // wanderer's place on the screen while the song plays in the middle.
  const double hum = note(slice::kHumNumber);
  const double off = hum * std::pow(2.0, 0.5 / 12);  // a quarter tone away: nothing plays there
  const double left = power_at(played.hum, 0, hum), right = power_at(played.hum, 1, hum);
  EXPECT_GT(left + right, 100 * (power_at(played.hum, 0, off) + power_at(played.hum, 1, off)))
      << "the hum at " << hum << " Hz";
  EXPECT_LT(power_at(played.quiet, 0, hum) + power_at(played.quiet, 1, hum), (left + right) / 1000)
      << "map 2 has no hum";
  EXPECT_GT(std::max(left, right), 2 * std::min(left, right)) << "the hum is placed, not centred";
  // The world map's own song: its notes, which neither field song plays, and none of theirs;
  // map 2 plays none of the world map's.
  const auto loudest = [&](const std::vector<std::int16_t>& pairs, const auto& numbers) {
    double p = 0;
    for (const std::uint32_t n : numbers) p = std::max(p, both(pairs, note(n)));
    return p;
  };
  const std::uint32_t base = slice::kSongBaseNumber;
  const std::uint32_t field_notes[] = {
      base,     base + slice::kFirstSongThird, base + slice::kSecondSongThird, base + 7, base + 10,
      base + 12};
  ASSERT_GT(played.world_song.size(), 44100u);
  const double world = loudest(played.world_song, slice::kWorldmapSongNumbers);
  EXPECT_GT(world, 10 * loudest(played.world_song, field_notes)) << "the world map's song";
  EXPECT_LT(loudest(played.quiet, slice::kWorldmapSongNumbers), both(played.quiet, minor) / 10)
      << "map 2 plays its own song";
  // The main menu's cursor follows the presses, and each move changes the command window.
  ASSERT_EQ(played.cursors.size(), std::size(kCursors));
  for (std::size_t k = 0; k < std::size(kCursors); ++k) {
    EXPECT_EQ(played.cursors[k], kCursors[k].cursor) << "at frame " << kCursors[k].frame;
    if (k == 0) continue;
    EXPECT_GT(differing_left_of(played.cursor_pictures[k - 1], played.cursor_pictures[k],
                                kCommandWindowRight),
              0u)
        << "the move before frame " << kCursors[k].frame;
  }
  // The menu closed where it opened: the leader stands where it stood.
  ASSERT_EQ(played.leader.size(), 2u);
  EXPECT_EQ(played.leader[0], played.leader[1]);
  // Nothing along the way asked for a debug stop.
  const auto& log = runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
  // The gate on map 2 led to the world map through the mode kernel, its region back to the
  // field, and no battle came between.
  const std::vector<std::uint32_t> modes_after_movie(
      std::find(played.modes.begin(), played.modes.end(), kFieldMode), played.modes.end());
  EXPECT_EQ(modes_after_movie, (std::vector<std::uint32_t>{kFieldMode, kWorldmapMode, kFieldMode}));
  EXPECT_EQ(std::count(played.modes.begin(), played.modes.end(), kBattleMode), 0);
  // The gate's arrival entry placed the party at its spot, free-roaming in area 0 on foot.
  EXPECT_EQ(played.arrival, (std::array<std::int32_t, 2>{slice::kArrivalX, slice::kArrivalZ}));
  EXPECT_EQ(played.world_state, (std::array<std::uint32_t, 3>{0, 1, 1}));
  // The talker's yes set the game flag; the party stands on map 2, where the region's entrance
  // brought it.
  EXPECT_EQ(runtime().services().game_mode(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), 2u);
  const auto back = leader();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, slice::kReturnX);
  EXPECT_EQ(back->z, slice::kReturnZ);
  EXPECT_NE(word(kGameFlags) & kHelpFlag, 0u);
  for (std::uint32_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(word(kPartyMembers + 4 * slot), slot) << "member of slot " << slot;
    EXPECT_EQ(word(kPartyActors + 4 * slot), slot) << "the party's actor of slot " << slot;
  }
}

// The talker's question answered each way: the route's YES, and the route with Down pressed as
// the choice opens, which moves the highlight to NO before Cross confirms. YES sets the help
// flag, the talker thanks the party and the keeper welcomes it and calls up the wisp; NO leaves
// the flag clear, the talker puts the party off, and the keeper asks who it is and no battle
// follows. The replies and the keeper's words against goldens of the display.
struct Answer {
  const char* name;
  const char* presses;  // route entries added to the README's
  std::uint16_t highlighted;
  bool helped;
  const char* talker_golden;
  const char* keeper_golden;
};
constexpr Answer kAnswers[] = {{"yes", "[]", 0, true, "slice_talker_yes", "slice_keeper_yes"},
                               {"no", R"([{"start": 1288, "end": 1290, "buttons": ["down"]}])", 1,
                                false, "slice_talker_no", "slice_keeper_no"}};
constexpr std::uint64_t kConfirmFrame = 1292, kTalkerReplyFrame = 1340;
constexpr std::uint64_t kKeeperWordsFrame = 2768, kAnswersEnd = 3100;

TEST_F(SliceRoute, EachAnswerToTheTalkerGivesItsReplyItsFlagAndItsKeepersWords) {
  const InputRoute readme = route;
  for (const Answer& answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    auto added = read_input_route(std::string_view(answer.presses));
    ASSERT_TRUE(added) << added.error();
    InputRoute answered = readme;
    answered.insert(answered.end(), added->begin(), added->end());
    booted.reset();
    frames = 0;
    SetUp();
    if (HasFatalFailure()) return;
    std::optional<std::uint16_t> highlighted;
    std::vector<std::uint32_t> modes;
    const auto golden = [&](const char* name) {
      const auto matched = qel_testkit::golden::match(
          shown(), fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(name) + ".png"),
          ::testing::TempDir());
      EXPECT_TRUE(matched) << name << ": " << matched.error();
    };
    while (frames < kAnswersEnd) {
      if (frames == kConfirmFrame) {
        const auto c = qel_core::context::read_context(runtime().memory(), mode());
        const auto* dialogue = std::get_if<qel_core::context::Dialogue>(&c);
        if (dialogue && dialogue->choice) highlighted = dialogue->choice->index;
      }
      booted->game.session->set_pad(0, buttons_at(answered, frames));
      frame();
      if (HasFatalFailure()) return;
      if (const auto m = mode(); m && (modes.empty() || modes.back() != *m)) modes.push_back(*m);
      if (frames == kTalkerReplyFrame) golden(answer.talker_golden);
      if (frames == kKeeperWordsFrame) {
        golden(answer.keeper_golden);
        EXPECT_EQ(word(kGameFlags) & kHelpFlag, answer.helped ? kHelpFlag : 0u);
      }
    }
    EXPECT_EQ(highlighted, answer.highlighted) << "the choice's highlight as Cross confirms";
    EXPECT_EQ(std::count(modes.begin(), modes.end(), kBattleMode), answer.helped ? 1 : 0);
    const auto& log = runtime().services().debug_log;
    EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
  }
}

// Run twice, the game gives equal RAM and pictures at every shot; a state taken in the field, one
// taken on the world map mid-walk and one in the battle's turn, restored give the same following
// frames.
constexpr std::uint64_t kAttackPageFrame = 3230;  // between Circle and Square

TEST_F(SliceRoute, TwoRunsAgreeAndARestoredStatePlaysTheSameFrames) {
  constexpr std::uint64_t kSaveFrame = 1332, kWorldmapSaveFrame = 2420, kAfter = 60;
  const auto record = [&] {
    std::vector<std::uint64_t> digests;
    for (std::uint64_t k = 0; k < kAfter; ++k) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) return digests;
      const auto picture = shown();
      digests.push_back(qel_core::fnv1a64(picture.rgba) ^ ram_digest());
    }
    return digests;
  };
  // From the frame reached: a state, the frames after it, and the same frames again from it.
  const auto restores_alike = [&](const char* where) {
    const std::uint64_t at = frames;
    auto state = qel_core::snapshot::snapshot(runtime());
    ASSERT_TRUE(state) << state.error().detail;
    const auto once = record();
    auto restored =
        qel_core::snapshot::restore(runtime(), qel_core::snapshot::standard_kinds(), *state);
    ASSERT_TRUE(restored) << restored.error().detail;
    frames = at;
    const auto again = record();
    EXPECT_EQ(once, again) << where;
  };
  Played first;
  play(kSaveFrame, first);
  if (HasFatalFailure()) return;
  restores_alike("in the field");
  if (HasFatalFailure()) return;

  // A second game from a fresh boot.
  booted.reset();
  frames = 0;
  SetUp();
  Played second;
  play(kSaveFrame, second);
  if (HasFatalFailure()) return;
  EXPECT_EQ(first.ram, second.ram);
  ASSERT_EQ(first.pictures.size(), second.pictures.size());
  for (std::size_t k = 0; k < first.pictures.size(); ++k) {
    EXPECT_EQ(qel_testkit::golden::differing_pixels(first.pictures[k], second.pictures[k]), 0u)
        << k;
  }
  play(kWorldmapSaveFrame, second);
  if (HasFatalFailure()) return;
  ASSERT_EQ(mode(), kWorldmapMode);
  restores_alike("on the world map");
  if (HasFatalFailure()) return;
  // In the keeper's battle, the attack page open on the party's turn.
  play(kAttackPageFrame, second);
  if (HasFatalFailure()) return;
  ASSERT_EQ(mode(), kBattleMode);
  restores_alike("in the battle");
}

// A live session forked in the field, as a checker loading states in a child would: in the
// child, where only the forking thread goes on, the sound and drawing threads start again, and
// its frames from a state give what the parent's give from it (its digests handed back in a
// file). The child runs under the kit's bound, so that one hanging on a thread the fork lost
// fails the test instead of holding it.
TEST_F(SliceRoute, AForkedChildsSessionPlaysOnAsTheParentDoes) {
  constexpr std::uint64_t kForkFrame = 1332, kAfter = 120;
  // Both threads on, whatever the processors this test runs on.
  struct BothThreads {
    bool sound = qel_spu::sound_thread_default();
    bool drawing = qel_gpu::raster::drawing_thread_default();
    BothThreads() {
      qel_spu::set_sound_thread_default(true);
      qel_gpu::raster::set_drawing_thread_default(true);
    }
    ~BothThreads() {
      qel_spu::set_sound_thread_default(sound);
      qel_gpu::raster::set_drawing_thread_default(drawing);
    }
  } on;
  booted.reset();
  frames = 0;
  SetUp();
  Played played;
  play(kForkFrame, played);
  if (HasFatalFailure()) return;
  auto& spu = static_cast<qel_core::devices::spu::Spu&>(*runtime().services().devices.spu);
  ASSERT_TRUE(gpu().core().pixels.has_drawing_thread());
  ASSERT_TRUE(spu.hands_over());
  auto state = qel_core::snapshot::snapshot(runtime());
  ASSERT_TRUE(state) << state.error().detail;
  const auto record = [&] {
    std::vector<std::uint64_t> digests;
    std::vector<std::int16_t> audio;
    for (std::uint64_t k = 0; k < kAfter; ++k) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      const auto ran = booted->game.session->frame();
      if (!ran.ok()) return std::vector<std::uint64_t>{};
      ++frames;
      spu.take_ready_output(audio);
      digests.push_back(qel_core::fnv1a64(shown().rgba) ^ ram_digest());
    }
    spu.take_output(audio);
    digests.push_back(qel_core::fnv1a64(
        std::span(reinterpret_cast<const std::uint8_t*>(audio.data()), 2 * audio.size())));
    return digests;
  };
  const auto restore = [&] {
    frames = kForkFrame;
    return qel_core::snapshot::restore(runtime(), qel_core::snapshot::standard_kinds(), *state)
        .has_value();
  };
  // Draws and sound of the frame the state was saved in still in flight at the fork.
  booted->game.session->set_pad(0, buttons_at(route, frames));
  ASSERT_TRUE(booted->game.session->frame().ok());
  qel_testkit::TempDir dir;
  const fs::path handed_back = dir.path() / "digests";
  const std::optional<int> child = qel_testkit::in_child([&] {
    if (!restore()) return 2;
    const auto digests = record();
    std::ofstream out(handed_back, std::ios::binary);
    out.write(reinterpret_cast<const char*>(digests.data()),
              static_cast<std::streamsize>(8 * digests.size()));
    return digests.size() == kAfter + 1 && out ? 0 : 3;
  });
  ASSERT_EQ(child, 0) << "the forked child did not play its frames";
  ASSERT_TRUE(restore());
  const auto want = record();
  ASSERT_EQ(want.size(), kAfter + 1);
  std::vector<std::uint64_t> got(want.size());
  std::ifstream in(handed_back, std::ios::binary);
  in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(8 * got.size()));
  EXPECT_EQ(got, want);
}

// A state taken in the field, on the world map and in the battle, written to a file and restored
// in a fresh process (this test program again, booted anew from the disc): the frames after it
// give the same pictures, memory and captured sound in both. The program run as the restoring
// process finds the state's file, its frame and the file for its digests in the environment.
constexpr const char* kStateFileVariable = "QEL_SLICE_STATE_FILE";
constexpr const char* kStateFrameVariable = "QEL_SLICE_STATE_FRAME";
constexpr const char* kStateDigestsVariable = "QEL_SLICE_STATE_DIGESTS";

TEST_F(SliceRoute, AStateWrittenToAFilePlaysOnAlikeInAFreshProcess) {
  constexpr std::uint64_t kAfter = 90;
  auto& spu = runtime().services().devices.spu;
  const auto bytes_of = [](const auto& values) {
    return std::span(reinterpret_cast<const std::uint8_t*>(values.data()),
                     values.size() * sizeof values[0]);
  };
  // Each following frame as three digests: the picture, the memory and the sound it made.
  const auto record = [&] {
    std::vector<std::uint64_t> digests;
    std::vector<std::int16_t> audio;
    spu->take_output(audio);  // what the frames before left
    for (std::uint64_t k = 0; k < kAfter; ++k) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) return digests;
      audio.clear();
      spu->take_output(audio);
      digests.insert(digests.end(), {qel_core::fnv1a64(shown().rgba), ram_digest(),
                                     qel_core::fnv1a64(bytes_of(audio))});
    }
    return digests;
  };
  if (const char* state_file = std::getenv(kStateFileVariable)) {
    // The restoring process.
    const auto state = qel_testkit::read_file(state_file);
    ASSERT_FALSE(state.empty()) << state_file;
    auto restored =
        qel_core::snapshot::restore(runtime(), qel_core::snapshot::standard_kinds(), state);
    ASSERT_TRUE(restored) << restored.error().detail;
    frames = std::strtoull(std::getenv(kStateFrameVariable), nullptr, 10);
    const auto digests = record();
    std::string text;
    for (const std::uint64_t d : digests) text += std::to_string(d) + "\n";
    ASSERT_TRUE(qel_testkit::write_file(std::getenv(kStateDigestsVariable),
                                        std::vector<std::uint8_t>(text.begin(), text.end())));
    return;
  }
  const fs::path program = fs::read_symlink("/proc/self/exe");
  const std::string filter =
      std::string("--gtest_filter=") +
      ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  qel_testkit::TempDir folder;
  struct Stop {
    std::uint64_t frame;
    std::uint32_t mode;
    const char* where;
  };
  constexpr Stop kStops[] = {{1332, kFieldMode, "field"},
                             {2420, kWorldmapMode, "world map"},
                             {kAttackPageFrame, kBattleMode, "battle"}};
  Played played;
  for (const Stop& stop : kStops) {
    SCOPED_TRACE(stop.where);
    play(stop.frame, played);
    if (HasFatalFailure()) return;
    ASSERT_EQ(mode(), stop.mode);
    auto state = qel_core::snapshot::snapshot(runtime());
    ASSERT_TRUE(state) << state.error().detail;
    const fs::path state_file = folder.path() / (std::string(stop.where) + ".state");
    const fs::path digests_file = folder.path() / (std::string(stop.where) + ".digests");
    ASSERT_TRUE(qel_testkit::write_file(state_file, *state));
    const auto here = record();
    if (HasFatalFailure()) return;
    const auto ran = qel_testkit::shell(
        std::string(kStateFileVariable) + "=" + qel_testkit::quoted(state_file.string()) + " " +
            kStateFrameVariable + "=" + std::to_string(stop.frame) + " " + kStateDigestsVariable +
            "=" + qel_testkit::quoted(digests_file.string()) + " " +
            qel_testkit::quoted(program.string()) + " " + qel_testkit::quoted(filter),
        folder.path());
    ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
    std::vector<std::uint64_t> there;
    for (const std::string& line : qel_testkit::lines_of(qel_testkit::read_text(digests_file))) {
      there.push_back(std::strtoull(line.c_str(), nullptr, 10));
    }
    ASSERT_EQ(there.size(), here.size());
    const std::uint64_t silence = qel_core::fnv1a64({});
    std::size_t sounding = 0;
    for (std::size_t k = 2; k < here.size(); k += 3) sounding += here[k] != silence;
    EXPECT_GT(sounding, kAfter / 2) << "frames that made sound";
    constexpr const char* kKinds[] = {"picture", "memory", "sound"};
    for (std::size_t k = 0; k < here.size(); ++k) {
      ASSERT_EQ(here[k], there[k])
          << "the " << kKinds[k % 3] << " of frame " << stop.frame + k / 3 + 1;
    }
  }
}

// The keeper's battle at the route's end: talked to on map 2 after the party has helped, the
// keeper calls up the wisp, a scripted battle of map 2's encounter set that leaves the field
// through the mode kernel. The ring waits on a party turn (its picture against a golden, each
// member's hit points in its own panel); Circle opens the attack page and Square strikes, and
// the wisp falls; the results count the wisp's experience and gold with the fanfare sounding
// over the quiet battle until Circle ends them; the field resumes on map 2 with the party where
// it stood, its song at its level and the fanfare gone, and the driver lists no freed bank.
constexpr std::uint64_t kTalkFrame = 2700, kRingFrame = 3196, kBattleRouteEnd = 3700;
constexpr std::uint64_t kLastFrames = 200;  // map 2's, whose sound is measured
constexpr std::uint32_t kFanfareStarted =
    game_globals::mode_result_fanfare_started;  // u8, set as the results' fanfare starts
constexpr std::uint32_t kRingPage = 1, kMembers = 3;
constexpr std::uint32_t kPanelLayout = game_globals::battle_party_panel_layout;
constexpr std::uint32_t kPanelColumn = 96, kFirstDigit = 8;
constexpr std::uint32_t kHpGlyphs = 14984, kHpGlyphBytes = 3200, kGlyphPairBytes = 80;
constexpr std::uint32_t kUiHpCount = 224, kUiHpBuffer = 147;
constexpr std::uint32_t kHpRowTop = 16, kHpRowEnd = 20;  // the digits' rows, above the portrait

constexpr std::uint64_t kFallenFrame = 3320;  // the results, the count over, the wisp down

// Where the pixels of one colour lie among the battle's figures (the HUD's panels above, the
// ring's squares below left and the results' bars on the right left out): the smallest box
// around them, none when there are none.
struct Box {
  std::uint32_t left = 0xFFFF, right = 0, top = 0xFFFF, bottom = 0;
  bool any() const { return right > 0; }
  std::uint32_t width() const { return right - left; }
  std::uint32_t height() const { return bottom - top; }
};
constexpr std::uint32_t kFiguresTop = 96, kFiguresBottom = 176, kFiguresLeft = 60,
                        kFiguresRight = 290;
Box box_of(const qel_testkit::golden::Picture& p, bool (*is)(const std::uint8_t*)) {
  Box b;
  for (std::uint32_t y = kFiguresTop; y < std::min(kFiguresBottom, p.height); ++y) {
    for (std::uint32_t x = kFiguresLeft; x < std::min(kFiguresRight, p.width); ++x) {
      if (!is(&p.rgba[4 * (std::size_t{y} * p.width + x)])) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x + 1);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y + 1);
    }
  }
  return b;
}
// The figures' lit body colours: the members' blue, green and yellow, the wisp's red.
bool blue_body(const std::uint8_t* c) { return c[2] > 200 && c[0] < 120 && c[1] < 120; }
bool green_body(const std::uint8_t* c) { return c[1] > 180 && c[0] < 100 && c[2] < 100; }
bool yellow_body(const std::uint8_t* c) {
  return c[0] > 200 && c[1] > 150 && c[1] < 215 && c[2] < 40;
}
bool red_body(const std::uint8_t* c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; }

// The semitone frequencies from C2 to C7, in which the fanfare's note is looked for.
std::vector<double> semitones() {
  std::vector<double> f;
  for (int n = 36; n <= 96; ++n) f.push_back(440.0 * std::pow(2.0, (n - 69) / 12.0));
  return f;
}
double loudness_of(const std::vector<std::int16_t>& pairs) {
  double power = 0;
  for (const std::int16_t v : pairs) power += double(v) * v;
  return pairs.empty() ? 0 : std::sqrt(power / pairs.size());
}

TEST_F(SliceRoute, TheKeepersBattleGoesFromTheRingToTheResultsAndBackToTheField) {
  using qel_testkit::menu::CharacterRecord;
  using qel_testkit::menu::GameData;
  constexpr std::uint32_t kGameData = qel_testkit::menu::kGameDataAddress;
  const auto exp = [&](std::uint32_t character) {
    const std::uint32_t r =
        kGameData + offsetof(GameData, characters) + sizeof(CharacterRecord) * character;
    return word(r + offsetof(CharacterRecord, expTotalA)) +
           word(r + offsetof(CharacterRecord, expTotalB));
  };
  Played played;
  play(kTalkFrame, played);
  if (HasFatalFailure()) return;
  const auto before = leader();
  ASSERT_TRUE(before);
  const std::uint32_t gold = word(kGameData + offsetof(GameData, gold));
  std::array<std::uint32_t, kMembers> exps{};
  for (std::uint32_t c = 0; c < kMembers; ++c) exps[c] = exp(c);

  // The ring on the first party turn, as the display shows it and as the battle's context reads.
  play(kRingFrame, played);
  if (HasFatalFailure()) return;
  ASSERT_EQ(mode(), kBattleMode);
  const auto c = qel_core::context::read_context(runtime().memory(), kBattleMode);
  const auto* battle = std::get_if<qel_core::context::Battle>(&c);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->page, kRingPage);
  EXPECT_FALSE(battle->attack);
  EXPECT_FALSE(battle->targeting);
  const auto ring_picture = shown();
  const auto ring = qel_testkit::golden::match(
      ring_picture, fs::path(QEL_SLICE_GOLDEN_DIR) / "slice_battle_ring.png", ::testing::TempDir());
  EXPECT_TRUE(ring) << ring.error();
  const std::uint32_t battle_bank = word(qel_testkit::battle::kScriptSoundBank);
  ASSERT_NE(battle_bank, 0u);
  // The party's three figures stand apart, side by side, blue, green and yellow from the left
  // as the README names them, and the red wisp stands upright to their right.
  const std::vector<Box> members = {box_of(ring_picture, blue_body),
                                    box_of(ring_picture, green_body),
                                    box_of(ring_picture, yellow_body)};
  for (const Box& b : members) ASSERT_TRUE(b.any());
  for (std::size_t k = 0; k + 1 < members.size(); ++k)
    EXPECT_LT(members[k].right, members[k + 1].left) << k;
  const Box wisp = box_of(ring_picture, red_body);
  ASSERT_TRUE(wisp.any());
  EXPECT_GT(wisp.height(), wisp.width());
  EXPECT_LT(members.back().right, wisp.left);
  // The turn's pictures: the battle's 224 rows under the display's 240 lines, whose last 16 show
  // what video memory holds below each of the two buffers' pictures: nothing under one, the
  // field's old floor under the other.
  // The buffers take turns as the pictures change, most of them after two frames.
  ASSERT_FALSE(played.turn_bottoms.empty());
  std::uint32_t lit_frames = 0, turns = 0;
  for (std::size_t k = 0; k < played.turn_bottoms.size(); ++k) {
    const auto [height, lit] = played.turn_bottoms[k];
    ASSERT_EQ(height, kDisplayLines) << "frame " << kTurnFrom + k;
    lit_frames += lit;
    turns += k > 0 && lit != played.turn_bottoms[k - 1].second;
  }
  EXPECT_GE(3 * lit_frames, played.turn_bottoms.size()) << "the field's floor below one buffer";
  EXPECT_GE(3 * (played.turn_bottoms.size() - lit_frames), played.turn_bottoms.size())
      << "nothing below the other";
  EXPECT_GE(3 * turns, played.turn_bottoms.size()) << "taking turns";
  // Rows 16 to 19 of each member's panel column hold its own hit-point glyphs, from 8 pixels into
  // the column, and nothing else: no other member's digits.
  const std::uint32_t layout = runtime().memory().read_u8(kPanelLayout).value_or(0);
  const std::uint32_t graphics = word(qel_testkit::battle::kGraphics);
  const std::uint32_t ui = word(qel_testkit::battle::kUi);
  for (std::uint32_t m = 0; m < kMembers; ++m) {
    SCOPED_TRACE(m);
    const std::uint32_t column =
        runtime()
            .memory()
            .read_u16(qel_testkit::battle::kPanelXByLayout + 2 * (3 * layout + m))
            .value_or(0) +
        kPanelColumn * m;
    const std::uint32_t glyphs = word(ui + kUiHpCount + 4 * m);
    const std::uint32_t copy = runtime().memory().read_u8(ui + kUiHpBuffer + m).value_or(0) & 1;
    ASSERT_GT(glyphs, 0u);
    std::uint32_t left = 0xFFFF, right = 0;
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      const std::uint32_t quad =
          graphics + kHpGlyphs + kHpGlyphBytes * m + kGlyphPairBytes * g + 40 * copy;
      left = std::min<std::uint32_t>(left, runtime().memory().read_u16(quad + 8).value_or(0));
      right = std::max<std::uint32_t>(right, runtime().memory().read_u16(quad + 16).value_or(0));
    }
    EXPECT_EQ(left, column + kFirstDigit);
    std::uint32_t lit_inside = 0, lit_outside = 0;
    for (std::uint32_t y = kHpRowTop; y < kHpRowEnd; ++y) {
      for (std::uint32_t x = column; x < column + kPanelColumn && x < ring_picture.width; ++x) {
        const std::size_t i = 4 * (std::size_t{y} * ring_picture.width + x);
        const bool lit = ring_picture.rgba[i] | ring_picture.rgba[i + 1] | ring_picture.rgba[i + 2];
        if (lit) ++(x >= left && x < right ? lit_inside : lit_outside);
      }
    }
    EXPECT_GT(lit_inside, 0u);
    EXPECT_EQ(lit_outside, 0u);
  }

  // On to the route's end, the sound kept from the ring on, and the frame the fanfare starts.
  std::vector<std::int16_t> audio;
  std::optional<std::size_t> fanfare, left;
  auto& spu = runtime().services().devices.spu;
  std::vector<std::int16_t> taken;
  spu->take_output(taken);
  std::vector<std::int16_t> last;  // the run's last 200 frames
  std::optional<std::size_t> confirmed;
  while (frames < kBattleRouteEnd) {
    const std::uint16_t pad = buttons_at(route, frames);
    booted->game.session->set_pad(0, pad);
    if (fanfare && !confirmed && pad != 0) confirmed = audio.size();
    frame();
    if (HasFatalFailure()) return;
    taken.clear();
    spu->take_output(taken);
    audio.insert(audio.end(), taken.begin(), taken.end());
    if (frames > kBattleRouteEnd - kLastFrames) last.insert(last.end(), taken.begin(), taken.end());
    if (!fanfare && runtime().memory().read_u8(kFanfareStarted).value_or(0) != 0) {
      fanfare = audio.size();
    }
    if (fanfare && !left && mode() != kBattleMode) left = audio.size();
    if (const auto m = mode(); m && played.modes.back() != *m) played.modes.push_back(*m);
    if (frames == kFallenFrame) {
      // The struck wisp lies knocked down, wider than tall, as the results count.
      const auto fallen_picture = shown();
      const auto fallen = qel_testkit::golden::match(
          fallen_picture, fs::path(QEL_SLICE_GOLDEN_DIR) / "slice_battle_fallen.png",
          ::testing::TempDir());
      EXPECT_TRUE(fallen) << fallen.error();
      const Box down = box_of(fallen_picture, red_body);
      ASSERT_TRUE(down.any());
      EXPECT_GT(down.width(), down.height());
    }
  }
  const std::vector<std::uint32_t> modes_after_movie(
      std::find(played.modes.begin(), played.modes.end(), kFieldMode), played.modes.end());
  EXPECT_EQ(modes_after_movie, (std::vector<std::uint32_t>{kFieldMode, kWorldmapMode, kFieldMode,
                                                           kBattleMode, kFieldMode}));
  // The results counted the wisp: every member takes its whole experience, the party its gold.
  namespace slice = qel_testkit::slice;
  EXPECT_EQ(word(kGameData + offsetof(GameData, gold)), gold + slice::kWispGold);
  for (std::uint32_t c = 0; c < kMembers; ++c)
    EXPECT_EQ(exp(c), exps[c] + slice::kWispExperience) << "character " << c;
  // The fanfare: every tenth of a second from its start to the confirm press that ends the
  // results is louder than any of the battle's before it, where only the map's song goes on.
  ASSERT_TRUE(fanfare) << "the fanfare never started";
  ASSERT_TRUE(left) << "the battle never ended";
  ASSERT_TRUE(confirmed) << "the results were never confirmed";
  const std::size_t stretch = 2 * 4410;
  const auto loudness = [&](std::size_t from) {
    double power = 0;
    for (std::size_t i = from; i < from + stretch && i < audio.size(); i += 2)
      power += double(audio[i]) * audio[i];
    return std::sqrt(power / (stretch / 2));
  };
  double loudest_before = 0, quietest_after = 1e9;
  for (std::size_t at = 0; at + stretch <= *fanfare; at += stretch)
    loudest_before = std::max(loudest_before, loudness(at));
  for (std::size_t at = *fanfare; at + stretch <= *confirmed; at += stretch)
    quietest_after = std::min(quietest_after, loudness(at));
  ASSERT_GT(loudest_before, 0.0) << "the song goes on through the battle";
  EXPECT_GT(quietest_after, 3 * loudest_before);
  // Map 2 at the run's end: its song at the level it had before the battle, and of the fanfare's
  // note (the semitone it raises most over the song) no more than the song itself holds.
  ASSERT_GT(*left, *confirmed);
  ASSERT_LE(*left, audio.size() - 2 * 44100 * kLastFrames / 60) << "map 2 came back too late";
  const std::vector<std::int16_t> fanfare_audio(audio.begin() + static_cast<long>(*fanfare),
                                                audio.begin() + static_cast<long>(*confirmed));
  double note = 0, most = 0;
  for (const double f : semitones()) {
    const double rise = power_at(fanfare_audio, 0, f) / (power_at(played.quiet, 0, f) + 1);
    if (rise > most) most = rise, note = f;
  }
  ASSERT_GT(most, 100.0) << "no note of the fanfare stands out";
  EXPECT_LE(power_at(last, 0, note), 2 * power_at(played.quiet, 0, note) + 1) << note << " Hz";
  const double song = loudness_of(played.quiet);
  ASSERT_GT(song, 0.0);
  EXPECT_GT(loudness_of(last), song / 2);
  EXPECT_LT(loudness_of(last), song * 2);
  // The battle's effect bank went with the battle's blocks: it is no longer listed, and no
  // listed bank lies in freed memory.
  for (const auto& b : qel_testkit::battle::listed_effect_banks(runtime().memory())) {
    EXPECT_NE(b.address, battle_bank) << " id " << b.id;
    EXPECT_FALSE(b.in_freed_memory) << std::hex << b.address << " id " << b.id;
  }
  // Back on map 2 with the party where the leader stood before the battle, and no debug stop.
  EXPECT_EQ(mode(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), 2u);
  const auto back = leader();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *before);
  const auto& log = runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
}

// The stages after the battle on map 2, each reached by talking: the shopkeeper's item shop, where
// the route buys the first two weapons of the kit's first shop and sells one item; the steward's
// member change, where the fourth member takes the third slot; and, once the party steps away,
// the steward's name entry for that member, where the route types a short name and confirms. The
// screens' pictures against goldens, and the gold, the inventories, the party and the names read
// back from game memory against the kit's records.
struct StageShot {
  std::uint64_t frame;
  const char* golden;
};
// In frame order; the questions' pictures show their words, the total and the answers with the
// marker beside NO.
constexpr StageShot kStageShots[] = {
    {3910, "slice_shop_buy_list"},  {3930, "slice_shop_pay_question"},
    {4076, "slice_shop_sell_list"}, {4100, "slice_shop_sell_question"},
    {4240, "slice_after_shop"},     {4434, "slice_member_change"},
    {4839, "slice_name_entry"},     {5100, "slice_after_name_entry"}};
// The shops' lists: eight rows of text lines from y 54, each a name from x 36 and a price or count
// from x 140, the cart's or sale's quantity from x 180 up to the list panel's side at 208; the held
// count in its panel at (248, 142).
constexpr std::uint32_t kShopRows = 8, kListRowsTop = 54, kTextLineHeight = 13;
constexpr std::uint32_t kNameX = 36, kPriceX = 140, kQuantityX = 180, kListRight = 208;
constexpr Area kHeldArea = {240, 138, 288, 158};
// A question's notice (panel 4 inside its frame) and the top bar's place (panel 3), and the
// purchase's and the sale's questions, each from its first label (a blank line, then its words
// and its answers).
constexpr Area kNoticeArea = {66, 70, 254, 134}, kTopBarArea = {32, 14, 284, 34};
constexpr std::uint32_t kPurchaseQuestion = 143, kSaleQuestion = 149;
std::vector<std::string> question_lines(std::uint32_t first) {
  return {seen(qel_testkit::menu::label_text(first + 1)),
          seen(qel_testkit::menu::label_text(first + 2))};
}
// The pixels of the area a label lights.
std::uint64_t lit_in(const qel_testkit::golden::Picture& p, Area a) {
  std::uint64_t n = 0;
  for (std::uint32_t y = a.top; y < a.bottom; ++y)
    for (std::uint32_t x = a.left; x < a.right; ++x) n += label_white(pixel(p, x, y));
  return n;
}
// The colour a cell of the kit's sheet fills its block with, as the screen shows it, and the
// pixels of an area in that colour.
using Rgb = std::array<std::uint8_t, 3>;
Rgb sheet_rgb(std::uint32_t cell) {
  const std::uint16_t c =
      qel_testkit::menu::sheet_colour(qel_testkit::menu::sheet_cell(cell)->colour);
  const auto channel = [c](int shift) {
    const auto v = static_cast<std::uint8_t>(c >> shift & 31);
    return static_cast<std::uint8_t>(v << 3 | v >> 2);
  };
  return {channel(0), channel(5), channel(10)};
}
std::uint64_t coloured_in(const qel_testkit::golden::Picture& p, Area a, Rgb rgb) {
  std::uint64_t n = 0;
  for (std::uint32_t y = a.top; y < a.bottom; ++y)
    for (std::uint32_t x = a.left; x < a.right; ++x)
      n += std::equal(rgb.begin(), rgb.end(), pixel(p, x, y));
  return n;
}
// A question's marker: the pointer's cell at half size, eight pixels square, just left of the
// answer chosen on the answers' line, and nothing of it beside the other answer.
constexpr std::uint32_t kMarkerSide = 8;
Area answer_marker(bool yes) {
  namespace kit = qel_testkit::menu;
  const auto x = static_cast<std::uint32_t>(
      kit::shop_answer_marker_x(yes ? kit::kShopYesColumn : kit::kShopNoColumn));
  const auto y = static_cast<std::uint32_t>(kit::kShopAnswersLineY + kit::kShopMarkerDown);
  return {x, y, x + kMarkerSide, y + kMarkerSide};
}
void expect_marked(const qel_testkit::golden::Picture& p, bool yes) {
  for (const bool at_yes : {true, false}) {
    EXPECT_EQ(coloured_in(p, answer_marker(at_yes), sheet_rgb(qel_testkit::menu::kPointerCell)),
              at_yes == yes ? kMarkerSide * kMarkerSide : 0u)
        << "the marker beside " << (at_yes ? "YES" : "NO");
  }
}
// The kit's stock record: thirty places of weapons, then of accessories, then of items.
constexpr std::uint32_t kStockKindPlaces = 30, kStockPlaces = 90;
constexpr qel_testkit::slice::NamedKind kNamedKinds[] = {qel_testkit::slice::NamedKind::kWeapon,
                                                         qel_testkit::slice::NamedKind::kAccessory,
                                                         qel_testkit::slice::NamedKind::kItem};
constexpr std::uint64_t kShopFrom = 3700, kBoughtFrame = 3970, kSoldFrame = 4130;
constexpr std::uint64_t kSaleChosenFrame = 4081;  // one of the first item chosen, not yet asked
// The questions once Left has marked YES, before the answer.
constexpr std::uint64_t kPayYesFrame = 3938, kSellYesFrame = 4108;
// What the lists show besides their rows, which a question hides with them: the list's headings
// above its rows, the present members' portraits below the panels (24 pixels square from y 166,
// every 34 pixels from x 16), and under them the members' attack or defence changes (the sheet's
// digits tinted blue for a loss).
constexpr Area kHeadingsArea = {40, 44, 170, 52}, kPortraitsArea = {16, 166, 312, 188};
constexpr Area kChangesArea = {64, 186, 320, 206};
bool lost_digit(const std::uint8_t* c) { return c[0] == 82 && c[1] == 82 && c[2] == 247; }
std::uint64_t headings_in(const qel_testkit::golden::Picture& p) {
  std::uint64_t n = 0;
  for (const std::uint32_t cell : qel_testkit::menu::kShopHeadingCells)
    n += coloured_in(p, kHeadingsArea, sheet_rgb(cell));
  return n;
}
std::uint64_t portraits_in(const qel_testkit::golden::Picture& p) {
  namespace kit = qel_testkit::menu;
  std::uint64_t n = 0;
  for (std::uint32_t m = 0; m < kit::kMemberPortraits; ++m)
    n += coloured_in(p, kPortraitsArea, sheet_rgb(kit::kMemberPortraitCell + m));
  return n;
}
// The cart count's units digit (from x 197 on the first row's line, five by seven pixels).
constexpr Area kFirstCountDigit = {197, 54, 202, 61};
constexpr std::uint64_t kMembersFrame = 4610, kStagesEnd = 5100;

TEST_F(SliceRoute, TheShopTheMemberChangeAndTheNameEntryKeepWhatTheRouteChose) {
  using qel_testkit::menu::GameData;
  namespace menu_kit = qel_testkit::menu;
  namespace slice = qel_testkit::slice;
  const auto game_data = [&] {
    GameData d{};
    const auto bytes = runtime().memory().bytes(menu_kit::kGameDataAddress, sizeof d);
    if (bytes) std::memcpy(&d, bytes->data(), sizeof d);
    return d;
  };
  std::optional<GameData> before, bought, sold, members;
  std::optional<qel_testkit::golden::Picture> sale_chosen, pay_yes, sell_yes;
  std::vector<qel_testkit::golden::Picture> pictures;
  std::vector<std::uint32_t> modes;
  while (frames < kStagesEnd) {
    booted->game.session->set_pad(0, buttons_at(route, frames));
    frame();
    if (HasFatalFailure()) return;
    if (frames > kShopFrom) {
      if (const auto m = mode(); m && (modes.empty() || modes.back() != *m)) modes.push_back(*m);
    }
    if (frames == kShopFrom) before = game_data();
    if (frames == kBoughtFrame) bought = game_data();
    if (frames == kSoldFrame) sold = game_data();
    if (frames == kMembersFrame) members = game_data();
    if (frames == kSaleChosenFrame) sale_chosen = shown();
    if (frames == kPayYesFrame) pay_yes = shown();
    if (frames == kSellYesFrame) sell_yes = shown();
    for (const StageShot& shot : kStageShots) {
      if (shot.frame == frames) pictures.push_back(shown());
    }
  }
  ASSERT_EQ(pictures.size(), std::size(kStageShots));
  for (std::size_t k = 0; k < std::size(kStageShots); ++k) {
    const auto matched = qel_testkit::golden::match(
        pictures[k], fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(kStageShots[k].golden) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << kStageShots[k].golden << ": " << matched.error();
  }
  // Every screen ran inside the field's mode, and no debug stop was asked for.
  EXPECT_EQ(modes, std::vector<std::uint32_t>{kFieldMode});
  const auto& log = runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();

  // The purchase: one of each of the first two weapons in stock, paid at the kit's prices and
  // kept in the first free entries.
  ASSERT_TRUE(before && bought && sold && members);
  const std::uint32_t first = menu_kit::kShopFirstWeapon;
  EXPECT_EQ(bought->gold,
            before->gold - menu_kit::shop_price(0, first) - menu_kit::shop_price(0, first + 1));
  const auto* free_weapon = std::find(before->weaponIds, std::end(before->weaponIds), 0);
  ASSERT_LE(free_weapon + 2, std::end(before->weaponIds));
  const std::size_t at = static_cast<std::size_t>(free_weapon - before->weaponIds);
  EXPECT_EQ(bought->weaponIds[at], first);
  EXPECT_EQ(bought->weaponCounts[at], 1);
  EXPECT_EQ(bought->weaponIds[at + 1], first + 1);
  EXPECT_EQ(bought->weaponCounts[at + 1], 1);
  // The sale: one of the first held item the shop buys (bit 0x10 of its record's byte 6 clear)
  // at half its price.
  const auto items = menu_kit::make_menu_set().archive_entries[1];
  std::optional<std::size_t> sold_slot;
  for (std::size_t k = 0; k < std::size(bought->itemIds) && !sold_slot; ++k) {
    const std::uint8_t id = bought->itemIds[k];
    if (id != 0 && bought->itemCounts[k] != 0 && (items[16u * id + 6] & 0x10) == 0) sold_slot = k;
  }
  ASSERT_TRUE(sold_slot);
  const std::uint8_t id = bought->itemIds[*sold_slot];
  const std::uint32_t price = items[16u * id + 2] | items[16u * id + 3] << 8;
  EXPECT_EQ(sold->gold, bought->gold + price / 2);
  EXPECT_EQ(sold->itemCounts[*sold_slot], bought->itemCounts[*sold_slot] - 1);
  EXPECT_EQ(sold->itemIds[*sold_slot], id);
  // The sale's question the same way: its lines and the sale's total, and nothing of the top
  // bar's name and price, whose image the notice's text took.
  const auto& asking = pictures[3];
  EXPECT_EQ(read_lines(asking, kNoticeArea, sheet_digit),
            std::vector<std::string>{std::to_string(price / 2)});
  EXPECT_EQ(read_lines(asking, kNoticeArea, label_white), question_lines(kSaleQuestion));
  EXPECT_EQ(lit_in(asking, kTopBarArea), 0u) << "the top bar's labels";
  EXPECT_GT(lit_in(pictures[2], kTopBarArea), 0u) << "the sell list's top bar";
  // It starts on NO, and Left marks YES.
  expect_marked(asking, false);
  ASSERT_TRUE(sell_yes);
  expect_marked(*sell_yes, true);
  EXPECT_EQ(portraits_in(asking), 0u) << "the portraits";

  // What the lists show, read off the screen where the shop draws it.
  const auto list_row = [](std::uint32_t r, std::uint32_t left, std::uint32_t right) {
    const std::uint32_t y = kListRowsTop + kTextLineHeight * r - 4;
    return Area{left, y, right, y + kTextLineHeight};
  };
  // The buy list of the kit's first shop: each row's name and price, one of each of the first two
  // in the cart (the quantity beside the panel's side), and the held count of the second, which
  // the cursor is on (none held yet).
  const std::vector<std::uint8_t> stock = menu_kit::stock_table();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stocked;  // kind, id
  for (std::uint32_t place = 0; place < kStockPlaces; ++place) {
    if (stock[place] != 0) stocked.emplace_back(place / kStockKindPlaces, stock[place]);
  }
  ASSERT_GE(stocked.size(), kShopRows);
  const auto& buying = pictures[0];
  for (std::uint32_t r = 0; r < kShopRows; ++r) {
    SCOPED_TRACE(::testing::Message() << "buy row " << r);
    const auto [kind, stock_id] = stocked[r];
    EXPECT_EQ(screen_text(buying, list_row(r, kNameX, kPriceX)),
              seen(slice::shop_name(kNamedKinds[kind], stock_id)));
    EXPECT_EQ(screen_text(buying, list_row(r, kPriceX, kQuantityX)),
              std::to_string(menu_kit::shop_price(kind, stock_id)));
    EXPECT_EQ(screen_text(buying, list_row(r, kQuantityX, kListRight), sheet_digit),
              r < 2 ? "1" : "");
  }
  // The first count stands on the panel's see-through fill, clear of its frame: in its digit's
  // box, a pixel above and below it and two beside it, what is not the digit is the scene behind
  // (the purchase question's picture: the list's panels hidden, the notice below this line) seen
  // through one fill, alike wherever the scene is alike.
  const auto& scene = pictures[1];
  std::map<std::array<std::uint8_t, 3>, std::array<std::uint8_t, 3>> through_fill;
  for (std::uint32_t y = kFirstCountDigit.top - 1; y <= kFirstCountDigit.bottom; ++y) {
    for (std::uint32_t x = kFirstCountDigit.left - 2; x < kFirstCountDigit.right + 2; ++x) {
      const std::uint8_t *shown_here = pixel(buying, x, y), *behind = pixel(scene, x, y);
      if (sheet_digit(shown_here)) continue;
      const std::array<std::uint8_t, 3> seen_here{shown_here[0], shown_here[1], shown_here[2]};
      const auto at = through_fill.try_emplace({behind[0], behind[1], behind[2]}, seen_here).first;
      EXPECT_EQ(at->second, seen_here) << "the count's surroundings at (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(screen_text(buying, kHeldArea), "0");
  // The purchase question read whole over the list: in the notice its own two lines and the
  // cart's total alone, nothing of the rows over them, and nothing of a hidden panel's label
  // left in the top bar's or the held count's place.
  const auto& paying = pictures[1];
  const std::uint32_t cart_total =
      menu_kit::shop_price(0, first) + menu_kit::shop_price(0, first + 1);
  EXPECT_EQ(read_lines(paying, kNoticeArea, sheet_digit),
            std::vector<std::string>{std::to_string(cart_total)});
  EXPECT_EQ(read_lines(paying, kNoticeArea, label_white), question_lines(kPurchaseQuestion));
  EXPECT_EQ(lit_in(paying, kTopBarArea), 0u) << "the top bar's labels";
  EXPECT_GT(lit_in(buying, kTopBarArea), 0u) << "the buy list's top bar";
  EXPECT_EQ(lit_in(paying, kHeldArea), 0u) << "the held count";
  // It starts on NO, and Left marks YES.
  expect_marked(paying, false);
  ASSERT_TRUE(pay_yes);
  expect_marked(*pay_yes, true);
  // Nothing the list showed about its rows stays about the question: neither the headings, nor
  // the portraits, nor the changes under them.
  EXPECT_GT(headings_in(buying), 0u);
  EXPECT_EQ(headings_in(paying), 0u) << "the headings";
  EXPECT_GT(portraits_in(buying), 0u);
  EXPECT_EQ(portraits_in(paying), 0u) << "the portraits";
  EXPECT_FALSE(read_lines(buying, kChangesArea, lost_digit).empty());
  EXPECT_TRUE(read_lines(paying, kChangesArea, lost_digit).empty()) << "the changes";
  // The sell list of the items the party holds and the shop buys: each row's name and the count
  // still held, one of the first chosen for sale.
  ASSERT_TRUE(sale_chosen);
  const auto& selling = *sale_chosen;
  std::uint32_t r = 0;
  for (std::size_t k = 0; k < std::size(bought->itemIds) && r < kShopRows; ++k) {
    const std::uint8_t held = bought->itemIds[k];
    if (held == 0 || bought->itemCounts[k] == 0 || (items[16u * held + 6] & 0x10) != 0) continue;
    SCOPED_TRACE(::testing::Message() << "sell row " << r);
    EXPECT_EQ(screen_text(selling, list_row(r, kNameX, kPriceX)),
              seen(slice::shop_name(slice::NamedKind::kItem, held)));
    EXPECT_EQ(screen_text(selling, list_row(r, kPriceX, kQuantityX)),
              std::to_string(bought->itemCounts[k] - (r == 0 ? 1 : 0)));
    EXPECT_EQ(screen_text(selling, list_row(r, kQuantityX, kListRight), sheet_digit),
              r == 0 ? "1" : "");
    ++r;
  }
  EXPECT_GT(r, 0u);

  // The member change: the fourth member in the third slot, the others where they were.
  EXPECT_EQ(before->party[0], 0);
  EXPECT_EQ(before->party[2], 2);
  EXPECT_EQ(members->party[0], 0);
  EXPECT_EQ(members->party[1], 1);
  EXPECT_EQ(members->party[2], slice::kReserveMember);
  // The name entry: the fourth member's name is the three letters typed, the places left untyped
  // after them as this disc's code table gives their code (28, a byte the store does not trim);
  // the other names as they were.
  const GameData after = game_data();
  constexpr std::uint8_t kUntyped = 28;
  const std::uint8_t typed[20] = {'T',      'O',      'M',      kUntyped, kUntyped,
                                  kUntyped, kUntyped, kUntyped, kUntyped};
  EXPECT_EQ(std::vector<std::uint8_t>(std::begin(after.names[slice::kReserveMember]),
                                      std::end(after.names[slice::kReserveMember])),
            std::vector<std::uint8_t>(std::begin(typed), std::end(typed)));
  const std::string_view old_name(
      reinterpret_cast<const char*>(members->names[slice::kReserveMember]));
  EXPECT_EQ(old_name, slice::kReserveName);
  for (std::uint32_t n = 0; n < slice::kReserveMember; ++n) {
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(after.names[n]), std::end(after.names[n])),
              std::vector<std::uint8_t>(std::begin(members->names[n]), std::end(members->names[n])))
        << "name " << n;
  }
  // The run ends on map 2, the leader walked on from the steward.
  EXPECT_EQ(mode(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), 2u);
}

// The gear shop stage after the save, on map 2, as the README's run plays it, with cards (the
// game's random numbers follow the save stage's): once it has opened the name entry the
// steward's words open the gear shop with the kit's first gear shop. R1 brings the second member's
// gear under the command strip; the install list fits the first frame it sells in place of the
// gear's own, half the old frame's price credited; the cart buys one of the first accessory; the
// shop is left and the party walks on. The strip over the model, the install list with its
// trade-in, the cart with its comparison and the field after the shop against goldens; the gold,
// the inventory and the edited gear read back from game memory against the kit's records.
constexpr StageShot kGearShopShots[] = {{5828, "slice_gear_shop_strip"},
                                        {5940, "slice_gear_shop_install_list"},
                                        {5990, "slice_gear_shop_install_question"},
                                        {6230, "slice_gear_shop_buy_list"},
                                        {6260, "slice_gear_shop_pay_question"},
                                        {6560, "slice_after_gear_shop"}};
constexpr std::uint64_t kGearShopFrom = 5640, kInstalledFrame = 6100, kGearShopEnd = 6660;
constexpr std::uint32_t kEditedMember = 1, kBoughtAccessory = 1, kInstalledFrameId = 2;
// The install list's five frames (its panel ends at 188); the money numbers right of the lists
// above the gold panel, and the gold panel with its band.
constexpr std::uint32_t kInstallRows = 5, kInstallListRight = 188;
constexpr Area kMoneyArea = {196, 56, 320, 114}, kGoldPanel = {200, 130, 312, 158};
// A gear record's part bytes: engine, third part, part items, frame, parts and weapons.
constexpr std::size_t kGearPartBytes = offsetof(qel_testkit::menu::GearRecord, entries);

TEST_F(SliceRoute, TheGearShopInstallsAFrameWithItsCreditAndBuysAnAccessory) {
  using qel_testkit::menu::GameData;
  namespace menu_kit = qel_testkit::menu;
  qel_testkit::TempDir cards;
  booted.reset();
  auto made = qel_game::boot::boot(disc(), {.card_folder = cards.path(), .sound_output = true});
  ASSERT_TRUE(made) << made.error();
  booted.emplace(std::move(*made));
  const auto game_data = [&] {
    GameData d{};
    const auto bytes = runtime().memory().bytes(menu_kit::kGameDataAddress, sizeof d);
    if (bytes) std::memcpy(&d, bytes->data(), sizeof d);
    return d;
  };
  std::optional<GameData> before, installed;
  std::optional<qel_core::field::V3> leader_before;
  std::vector<qel_testkit::golden::Picture> pictures;
  std::vector<std::uint32_t> modes;
  while (frames < kGearShopEnd) {
    booted->game.session->set_pad(0, buttons_at(route, frames));
    frame();
    if (HasFatalFailure()) return;
    if (frames > kGearShopFrom) {
      if (const auto m = mode(); m && (modes.empty() || modes.back() != *m)) modes.push_back(*m);
    }
    if (frames == kGearShopFrom) before = game_data(), leader_before = leader();
    if (frames == kInstalledFrame) installed = game_data();
    for (const StageShot& shot : kGearShopShots) {
      if (shot.frame == frames) pictures.push_back(shown());
    }
  }
  ASSERT_EQ(pictures.size(), std::size(kGearShopShots));
  for (std::size_t k = 0; k < std::size(kGearShopShots); ++k) {
    const auto matched = qel_testkit::golden::match(
        pictures[k],
        fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(kGearShopShots[k].golden) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << kGearShopShots[k].golden << ": " << matched.error();
  }
  EXPECT_EQ(modes, std::vector<std::uint32_t>{kFieldMode});
  const auto& log = runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();

  // The kit's records: a frame's and an accessory's price, and the frame's defence and armour.
  const menu_kit::MenuSet set = menu_kit::make_menu_set();
  const auto half = [](const std::vector<std::uint8_t>& table, std::size_t at) {
    return static_cast<std::uint32_t>(table.at(at) | table.at(at + 1) << 8);
  };
  const auto& frames_table = set.archive_entries.at(menu_kit::kGearFrameTableWord);
  const auto& accessories = set.archive_entries.at(menu_kit::kGearAccessoryTableWord);
  const auto frame_at = [&](std::uint32_t id, std::uint32_t byte) {
    return half(frames_table, menu_kit::kGearFrameBytes * id + byte);
  };
  ASSERT_TRUE(before && installed && leader_before);
  const std::uint8_t gear = before->characters[kEditedMember].gearId;
  ASSERT_LT(gear, std::size(before->gears));
  const std::uint32_t old_frame = before->gears[gear].frame;
  ASSERT_NE(old_frame, kInstalledFrameId);

  // The install list as the screen shows it: each frame the shop sells with its price; over the
  // gold panel, clear of it and of one another, the gold, the price of the frame under the cursor,
  // half the old frame's price and the gold after; in the panel the name of the frame fitted now.
  const auto row_area = [](std::uint32_t r, std::uint32_t left, std::uint32_t right) {
    const std::uint32_t y = kListRowsTop + kTextLineHeight * r - 4;
    return Area{left, y, right, y + kTextLineHeight};
  };
  const auto& install = pictures[1];
  for (std::uint32_t r = 0; r < kInstallRows; ++r) {
    SCOPED_TRACE(::testing::Message() << "install row " << r);
    EXPECT_EQ(screen_text(install, row_area(r, kNameX, kPriceX)),
              "FRAME" + std::string(1, static_cast<char>('A' + kInstalledFrameId + r)));
    EXPECT_EQ(screen_text(install, row_area(r, kPriceX, kInstallListRight)),
              std::to_string(frame_at(kInstalledFrameId + r, 4)));
  }
  const std::uint32_t price = frame_at(kInstalledFrameId, 4), credit = frame_at(old_frame, 4) >> 1;
  EXPECT_EQ(read_lines(install, kMoneyArea, sheet_digit),
            (std::vector<std::string>{std::to_string(before->gold), std::to_string(price),
                                      std::to_string(credit),
                                      std::to_string(before->gold + credit - price)}));
  EXPECT_EQ(screen_text(install, kGoldPanel),
            "FRAME" + std::string(1, static_cast<char>('A' + old_frame)));
  // The cart: the gold, the first accessory's price and the gold after over the panel, the count
  // held of it (none) in the panel.
  const std::uint32_t accessory =
      half(accessories, menu_kit::kGearAccessoryBytes * kBoughtAccessory + 4);
  EXPECT_EQ(read_lines(pictures[3], kMoneyArea, sheet_digit),
            (std::vector<std::string>{std::to_string(installed->gold), std::to_string(accessory),
                                      std::to_string(installed->gold - accessory)}));
  EXPECT_EQ(screen_text(pictures[3], kGoldPanel), "0");
  // The questions mark their answer as the item shop's do: YES after Left at the install, NO at
  // the cart's payment, which the route answers with Left a few frames later.
  expect_marked(pictures[2], true);
  expect_marked(pictures[4], false);

  // The install: the frame on the second member's gear with its defence and armour, paid less
  // half the old frame's price; every other gear keeps its parts (the shop rebuilds the values
  // the parts give every member's gear) and the inventories are as they were.
  EXPECT_EQ(installed->gears[gear].frame, kInstalledFrameId);
  EXPECT_EQ(installed->gears[gear].bodyDefense, frame_at(kInstalledFrameId, 8));
  EXPECT_EQ(installed->gears[gear].armor, frame_at(kInstalledFrameId, 10));
  EXPECT_EQ(installed->gold,
            before->gold + (frame_at(old_frame, 4) >> 1) - frame_at(kInstalledFrameId, 4));
  for (std::uint32_t g = 0; g < std::size(before->gears); ++g) {
    if (g == gear) continue;
    EXPECT_EQ(std::memcmp(&installed->gears[g], &before->gears[g], kGearPartBytes), 0)
        << "gear " << g;
  }
  EXPECT_EQ(std::memcmp(installed->gearAccessoryIds, before->gearAccessoryIds,
                        sizeof before->gearAccessoryIds),
            0);

  // The cart: one of the first accessory in the first free slot, at its price.
  const GameData after = game_data();
  const auto* free_slot =
      std::find(std::begin(before->gearAccessoryIds), std::end(before->gearAccessoryIds), 0);
  ASSERT_NE(free_slot, std::end(before->gearAccessoryIds));
  const std::size_t at = static_cast<std::size_t>(free_slot - before->gearAccessoryIds);
  EXPECT_EQ(after.gearAccessoryIds[at], kBoughtAccessory);
  EXPECT_EQ(after.gearAccessoryCounts[at], 1);
  EXPECT_EQ(
      after.gold,
      installed->gold - half(accessories, menu_kit::kGearAccessoryBytes * kBoughtAccessory + 4));
  EXPECT_EQ(std::memcmp(&after.gears[gear], &installed->gears[gear], sizeof after.gears[gear]), 0);
  EXPECT_EQ(std::memcmp(after.gearPartIds, before->gearPartIds, sizeof after.gearPartIds), 0);

  // Back on map 2, the leader walked on from where it talked.
  EXPECT_EQ(mode(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), 2u);
  const auto now = leader();
  ASSERT_TRUE(now);
  EXPECT_NE(now->x, leader_before->x);
}

// The arena at the route's end, as the README's run plays it, with cards (the game random
// numbers the computer's fighter draws follow the save stage's): the leader walks on to the host
// and talks, the battling mode plays its arranged bout (Cross struck every 12 frames fells the
// computer's fighter), its replay, victory scene and winner screen, and the field comes back on
// map 2 with the party where it talked and the bout's outcome in the host's variable. The bout
// under its HUD, the winner screen at 640 wide and map 2 after it against goldens; the arena's
// states in their order; the README's run ends on the field after the stage.
constexpr StageShot kArenaShots[] = {
    {7200, "slice_arena_bout"}, {8900, "slice_arena_winner"}, {9100, "slice_after_arena"}};
constexpr std::uint64_t kArenaFrom = 6660, kHostTalkFrame = 6700, kArenaEnd = 9200;
constexpr std::uint32_t kArenaMode = qel_testkit::slice::kArenaMode;
// The arena's mode states: the bout, the replay, the victory scene, the round's decision, the
// winner screen and the leaving.
const std::vector<std::uint32_t> kArenaStates = {1, 4, 8, 2, 6, 3};
constexpr std::uint32_t kWinnerWidth = 640;
// The outcome of a bout the first pad's fighter won with more than 16/255 of its strength but
// not more than 224/255 (the computer's strikes took 130 of its 300).
constexpr std::uint16_t kWonHurt = 1;

// The arena's states of the bout, the replay, the victory scene and the winner screen.
constexpr std::uint32_t kBoutState = 1, kReplayState = 4, kVictoryState = 8, kWinnerState = 6;
// Where the victory scene's camera stands against the winner (y grows downward).
struct Overhead {
  std::int32_t camera_y, focus_y, winner_y;
};
// The arena's four voices (36 bytes each: mode, active, the age's halfword at 4, the driver's
// effect number at 8); a voice of mode 1 plays at a fixed point, where a strike landed.
constexpr std::uint32_t kVoiceBytes = 36, kVoiceAge = 4, kVoiceSound = 8, kAtAPoint = 1;
constexpr std::uint32_t kArenaEffectBase = 0x60000;
constexpr std::uint32_t kLoopFrames = 384;  // map 2's song comes round again after this many
constexpr std::uint32_t kStrikeFrames = 6, kBlockFrames = 20, kSettleFrames = 10;

double note_of(std::uint32_t number) {
  return qel_testkit::sound::semitone_rate(number) * kSampleRate /
         qel_testkit::sound::kSquarePeriod;
}
double power_over(const std::vector<std::vector<std::int16_t>>& frames, std::uint64_t from,
                  std::uint64_t to, double frequency) {
  std::vector<std::int16_t> pairs;
  for (std::uint64_t f = from; f < to && f < frames.size(); ++f)
    pairs.insert(pairs.end(), frames[f].begin(), frames[f].end());
  return power_at(pairs, 0, frequency) + power_at(pairs, 1, frequency);
}

// The run's sound frame by frame and the arena's marks in it: map 2's song alone in the loop
// before the arena, the arena's own song over its bout, each strike's note where it lands, the
// arena's song going on over the winner screen (nothing on this route stops it before the arena
// closes) with map 2's under it, and map 2's song alone again once the field is back.
struct Heard {
  std::vector<std::vector<std::int16_t>> frames;  // frame f's pairs at f - 1
  std::optional<std::uint64_t> arena_from, bout_from, bout_to, winner_from, winner_to;
  std::optional<std::uint64_t> field_again;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> strikes;  // frame, effect
  std::array<std::uint16_t, 4> ages{};

  // Frame f of map 2's loop before the arena, at the same point of the song.
  std::uint64_t in_loop(std::uint64_t f) const {
    const std::uint64_t start = *arena_from - kLoopFrames;
    return start + (f - start) % kLoopFrames;
  }
  bool alike(std::uint64_t f) const {
    for (std::uint64_t k = 0; k < kBlockFrames; ++k)
      if (frames[f + k - 1] != frames[in_loop(f + k) - 1]) return false;
    return true;
  }
  // A voice of mode 1 whose age went back started a strike's sound this frame.
  void strikes_at(qel_core::memory::GameMemory& memory, std::uint64_t frame) {
    for (std::uint32_t v = 0; v < ages.size(); ++v) {
      const std::uint32_t at = game_globals::arena_sound_voices + kVoiceBytes * v;
      const std::uint8_t mode = memory.read_u8(at).value_or(0),
                         active = memory.read_u8(at + 1).value_or(0);
      const std::uint16_t age = memory.read_u16(at + kVoiceAge).value_or(0);
      const std::uint32_t sound = memory.read_u32(at + kVoiceSound).value_or(0);
      if (mode == kAtAPoint && active != 0 && age < ages[v] && sound >= kArenaEffectBase)
        strikes.emplace_back(frame, sound - kArenaEffectBase);
      ages[v] = age;
    }
  }
  void check() const {
    namespace arena = qel_testkit::arena;
    ASSERT_TRUE(arena_from && bout_from && bout_to && field_again);
    ASSERT_GE(*arena_from, kLoopFrames + 1);
    ASSERT_LE(*field_again + kSettleFrames + kBlockFrames, frames.size());
    const std::uint64_t loop_from = *arena_from - kLoopFrames;
    // The bout's seconds are not map 2's song alone.
    std::uint32_t blocks = 0, alone = 0;
    for (std::uint64_t f = *bout_from; f + kBlockFrames <= *bout_to; f += kBlockFrames, ++blocks)
      alone += alike(f);
    ASSERT_GT(blocks, 0u);
    EXPECT_LE(alone * 10, blocks) << alone << " of the bout's " << blocks << " blocks";
    // Its own song: each of its notes far louder over the bout than in map 2's loop.
    for (const std::uint8_t semitone : arena::kMusicSemitones) {
      const double f = note_of(12u * arena::kMusicOctave + semitone);
      EXPECT_GT(power_over(frames, *bout_from, *bout_to, f),
                100 * power_over(frames, loop_from, *arena_from, f) + 1)
          << "the arena's song at " << f << " Hz";
    }
    // The winner screen, each half of it: the arena's song still plays, its notes together far
    // louder than in map 2's loop.
    ASSERT_TRUE(winner_from && winner_to);
    const std::uint64_t winner_half = (*winner_from + *winner_to) / 2;
    const auto song_over = [&](std::uint64_t from, std::uint64_t to) {
      double power = 0;
      for (const std::uint8_t semitone : arena::kMusicSemitones)
        power += power_over(frames, from, to, note_of(12u * arena::kMusicOctave + semitone));
      return power;
    };
    const double song_in_loop = song_over(loop_from, *arena_from);
    const std::pair<std::uint64_t, std::uint64_t> halves[] = {{*winner_from, winner_half},
                                                              {winner_half, *winner_to}};
    for (const auto& [from, to] : halves)
      EXPECT_GT(song_over(from, to), 100 * song_in_loop + 1)
          << "the arena's song over the winner screen's frames " << from << " to " << to;
    // Under it map 2's song goes on, as through the whole arena (the field's exit to the arena
    // leaves it playing and the arena's end stops only the arena's own song): the note of its
    // loop that falls on the winner screen, its fifth (about 590 Hz), as loud there as at the
    // same point of its loop before the arena, where it stands far above map 1's third.
    const auto over_screen = [&](bool in_loop_instead, double f) {
      std::vector<std::int16_t> pairs;
      for (std::uint64_t k = *winner_from; k < *winner_to; ++k) {
        const auto& frame = frames[(in_loop_instead ? in_loop(k) : k) - 1];
        pairs.insert(pairs.end(), frame.begin(), frame.end());
      }
      return power_at(pairs, 0, f) + power_at(pairs, 1, f);
    };
    namespace slice = qel_testkit::slice;
    const auto field_note = [](std::uint32_t step) {  // the fields' songs play the kit's sine
      return qel_testkit::sound::semitone_rate(slice::kSongBaseNumber + step) * kSampleRate /
             qel_testkit::sound::kSinePeriod;
    };
    const double fifth = field_note(slice::kSecondSongSteps[2]);
    const double fifth_in_loop = over_screen(true, fifth);
    EXPECT_GT(fifth_in_loop, 100 * over_screen(true, field_note(slice::kFirstSongThird)));
    EXPECT_GT(over_screen(false, fifth), fifth_in_loop / 2) << "map 2's song at " << fifth << " Hz";
    EXPECT_LT(over_screen(false, fifth), fifth_in_loop * 2) << "map 2's song at " << fifth << " Hz";
    // Each landed strike's note in the frames after it, against map 2's loop at that point.
    EXPECT_FALSE(strikes.empty()) << "no strike landed";
    for (const auto& [at, effect] : strikes) {
      const double f = note_of(arena::effect_number(effect));
      EXPECT_GT(power_over(frames, at - 1, at - 1 + kStrikeFrames, f),
                10 * power_over(frames, in_loop(at) - 1, in_loop(at) - 1 + kStrikeFrames, f) + 1)
          << "effect " << effect << " at frame " << at;
    }
    // The field again: map 2's song alone, the arena's gone with it.
    for (std::uint64_t f = *field_again + kSettleFrames; f + kBlockFrames <= frames.size();
         f += kBlockFrames)
      EXPECT_TRUE(alike(f)) << "frame " << f;
  }
};

TEST_F(SliceRoute, TheArenaHostsBoutPlaysToTheWinnerScreenAndMapTwoKeepsItsOutcome) {
  namespace slice = qel_testkit::slice;
  qel_testkit::TempDir cards;
  booted.reset();
  auto made = qel_game::boot::boot(disc(), {.card_folder = cards.path(), .sound_output = true});
  ASSERT_TRUE(made) << made.error();
  booted.emplace(std::move(*made));
  const auto variable = [&](std::int32_t n) -> std::uint16_t {
    const std::uint32_t at =
        qel_testkit::menu::kGameDataAddress + offsetof(qel_testkit::menu::GameData, vars) + 2 * n;
    return runtime().memory().read_u16(at).value_or(0xFFFF);
  };
  std::vector<qel_testkit::golden::Picture> pictures;
  std::vector<std::uint32_t> modes, states;
  std::optional<qel_core::field::V3> talked_at;
  std::optional<std::uint16_t> outcome_before;
  Heard heard;
  std::vector<Overhead> victory;
  const auto overhead = [&] {
    const std::uint32_t winner = word(game_globals::arena_bout_winner_side) == 0
                                     ? game_globals::arena_first_actor
                                     : game_globals::arena_second_actor;
    const auto y = [&](std::uint32_t vector) {
      return static_cast<std::int32_t>(word(vector + 4));
    };
    return Overhead{y(game_globals::arena_camera_position), y(game_globals::arena_camera_focus),
                    y(winner)};
  };
  auto& spu = runtime().services().devices.spu;
  while (frames < kArenaEnd) {
    booted->game.session->set_pad(0, buttons_at(route, frames));
    frame();
    if (HasFatalFailure()) return;
    heard.frames.emplace_back();
    spu->take_output(heard.frames.back());
    if (frames < kArenaFrom) continue;
    const auto m = mode();
    if (m && (modes.empty() || modes.back() != *m)) modes.push_back(*m);
    if (m == kArenaMode && !heard.arena_from) heard.arena_from = frames;
    if (m == kFieldMode && heard.arena_from && !heard.field_again) heard.field_again = frames;
    if (m == kArenaMode) {
      const std::uint32_t state = word(game_globals::arena_mode_state);
      // From the bout on: before it the overlay's globals are still being set up.
      if ((!states.empty() || state == kArenaStates[0]) &&
          (states.empty() || states.back() != state))
        states.push_back(state);
      if (!states.empty() && state == kBoutState) heard.strikes_at(runtime().memory(), frames);
      if (!states.empty() && state == kBoutState && !heard.bout_from) heard.bout_from = frames;
      if (!states.empty() && state == kReplayState && !heard.bout_to) heard.bout_to = frames;
      if (!states.empty() && state == kVictoryState) victory.push_back(overhead());
      if (!states.empty() && state == kWinnerState && !heard.winner_from)
        heard.winner_from = frames;
      if (heard.winner_from && state != kWinnerState && !heard.winner_to) heard.winner_to = frames;
    }
    if (frames == kHostTalkFrame)
      talked_at = leader(), outcome_before = variable(slice::kBoutOutcomeVariable);
    for (const StageShot& shot : kArenaShots) {
      if (shot.frame == frames) pictures.push_back(shown());
    }
    if (frames == kArenaShots[2].frame) {
      const auto now = leader();
      ASSERT_TRUE(now && talked_at);
      EXPECT_EQ(now->x, talked_at->x);
      EXPECT_EQ(now->z, talked_at->z);
    }
  }
  ASSERT_EQ(pictures.size(), std::size(kArenaShots));
  for (std::size_t k = 0; k < std::size(kArenaShots); ++k) {
    const auto matched = qel_testkit::golden::match(
        pictures[k], fs::path(QEL_SLICE_GOLDEN_DIR) / (std::string(kArenaShots[k].golden) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << kArenaShots[k].golden << ": " << matched.error();
  }
  EXPECT_EQ(pictures[1].width, kWinnerWidth);
  EXPECT_EQ(modes, (std::vector<std::uint32_t>{kFieldMode, kArenaMode, kFieldMode}));
  EXPECT_EQ(states, kArenaStates);

  // The field stored the arena's outcome in the host's variable after the bout, not before.
  ASSERT_TRUE(outcome_before);
  EXPECT_EQ(*outcome_before, 0);
  const auto outcome = runtime().memory().read_u8(game_globals::mode_arena_bout_outcome);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, kWonHurt);
  EXPECT_EQ(variable(slice::kBoutOutcomeVariable), *outcome);
  EXPECT_EQ(mode(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), slice::kSecondMap);
  const auto now = leader();
  ASSERT_TRUE(now && talked_at);
  EXPECT_NE(now->x, talked_at->x) << "the leader walks on after the arena";

  heard.check();
  // The victory scene seen from above: the camera stands above the winner's feet on the floor in
  // every frame of it, and the point it looks at, which starts at the winner's place, rises above
  // them within its first second and stays there.
  ASSERT_FALSE(victory.empty());
  std::optional<std::size_t> risen;
  for (std::size_t k = 0; k < victory.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "victory frame " << k);
    EXPECT_LT(victory[k].camera_y, victory[k].winner_y);
    if (victory[k].focus_y < victory[k].winner_y && !risen) risen = k;
    if (risen) {
      EXPECT_LT(victory[k].focus_y, victory[k].winner_y);
    }
  }
  ASSERT_TRUE(risen) << "the victory camera never looks above the winner's feet";
  EXPECT_LT(*risen, 60u);

  // The README's run is this route to the stage's end.
  std::ifstream readme(fs::path(QEL_SLICE_ROUTE).parent_path().parent_path() / "README.md");
  const std::string text{std::istreambuf_iterator<char>(readme), {}};
  std::smatch given;
  ASSERT_TRUE(std::regex_search(text, given, std::regex("slice_route\\.json --frames ([0-9]+)")));
  EXPECT_EQ(std::stoull(given[1].str()), kArenaEnd);
}

// The slice's variant whose wisp strikes back, written and made the known disc 1 for the test.
class SliceCounterattack : public SliceRoute {
 protected:
  fs::path disc() override {
    auto made = qel_testkit::slice::slice_disc({.wisp_strikes_back = true});
    EXPECT_TRUE(made) << made.error();
    if (!made) return {};
    return write_known_disc(*made, folder.path() / "counterattack.bin");
  }
  void TearDown() override {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  }
  qel_testkit::TempDir folder;
};

// The route's battle against the wisp that strikes back: the leader's strike fells it, and its
// answer, an attack on the weakest member, plays inside the strike with its own result (the
// strike keeps its own); the battle still ends and the party stands on map 2 again.
TEST_F(SliceCounterattack, TheWispsAnswerPlaysInsideTheStrikeAndTheBattleEnds) {
  namespace bk = qel_testkit::battle;
  constexpr std::uint32_t kWisp = 3, kCounterEvent = 2, kFramesIntoTheCounter = 6;
  Played played;
  play(kRingFrame, played);
  if (HasFatalFailure()) return;
  ASSERT_EQ(mode(), kBattleMode);
  std::optional<bk::BattleArea> queued;
  std::optional<qel_testkit::golden::Picture> counter_picture;
  std::uint64_t counter_from = 0;
  while (frames < kBattleRouteEnd) {
    booted->game.session->set_pad(0, buttons_at(route, frames));
    frame();
    if (HasFatalFailure()) return;
    if (const auto m = mode(); m && played.modes.back() != *m) played.modes.push_back(*m);
    if (mode() != kBattleMode) continue;
    if (!queued && runtime().memory().read_u32(bk::kAreaEventIndex).value_or(0) > kCounterEvent) {
      queued = bk::get<bk::BattleArea>(runtime().memory(), bk::kArea).value_or(bk::BattleArea{});
      counter_from = frames;
    }
    if (queued && !counter_picture && frames == counter_from + kFramesIntoTheCounter) {
      counter_picture = shown();
    }
  }
  ASSERT_TRUE(queued) << "the counterattack never played";
  const bk::BattleEvent& strike = queued->events[kCounterEvent - 1];
  const bk::BattleEvent& counter = queued->events[kCounterEvent];
  EXPECT_LT(strike.actor, kWisp);
  EXPECT_EQ(strike.targetMask, 1u << kWisp);
  EXPECT_EQ(strike.codes[kWisp], 0);
  EXPECT_GE(strike.amounts[kWisp], 40u) << "the strike fells the wisp";
  EXPECT_EQ(counter.actor, kWisp);
  ASSERT_NE(counter.targetMask, 0u);
  const std::uint32_t struck = static_cast<std::uint32_t>(std::countr_zero(counter.targetMask));
  ASSERT_LT(struck, kWisp);
  EXPECT_NE(counter.codes[struck], 255) << "the answer's own result on the member";
  EXPECT_EQ(counter.codes[kWisp], 255) << "the answer touches only the member";
  ASSERT_TRUE(counter_picture);
  const auto matched = qel_testkit::golden::match(
      *counter_picture, fs::path(QEL_SLICE_GOLDEN_DIR) / "slice_battle_counterattack.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
  EXPECT_EQ(played.modes.back(), kFieldMode);
  EXPECT_EQ(word(kFieldMapId), 2u);
  const auto& log = runtime().services().debug_log;
  EXPECT_TRUE(log.empty()) << log.size() << " lines, the first " << log.front();
}

// A digest cache that is whole, names this disc's executable and the records of its files, but
// holds other digests (its check line recomputed), as a cache written for another dump of the
// same executable would: the boot trusts it, and the first checked call that finds no code
// derives the table again from the disc, rewrites the cache and goes on, through the session's
// frames as through the runtime's; the next boot takes the rewritten cache.
class SliceDigestCache : public Slice {
 protected:
  void SetUp() override {}
  void boot_with_cache() {
    booted.reset();
    ::testing::internal::CaptureStderr();
    auto made = qel_game::boot::boot(disc(), {.data_directory = data.path()});
    told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made) << made.error();
    booted.emplace(std::move(*made));
    frames = 0;
  }
  fs::path cache() const {
    return qel_game::digests::cache_path(
        data.path(), qel_disc::identify::hex(booted->identification.executable_sha256));
  }
  // The cache's text with `table` in place of its digests, the other lines kept.
  void forge(const qel_game::digests::Table& table) {
    const auto bytes = qel_testkit::read_file(cache());
    const std::string text(bytes.begin(), bytes.end());
    const auto line = [&](std::string_view key) {
      const std::size_t at = text.find("\n" + std::string(key) + " ") + key.size() + 2;
      return text.substr(at, text.find('\n', at) - at);
    };
    const std::string groups = line("groups");
    const std::string forged = qel_game::digests::encode_cache(
        table, line("disc"), line("overlays"),
        std::stoull(groups.substr(0, groups.find(' ')), nullptr, 16));
    ASSERT_TRUE(qel_testkit::write_file(cache(), {forged.begin(), forged.end()}));
  }
  qel_testkit::TempDir data;
  std::string told;
};

TEST_F(SliceDigestCache, AForgedCacheIsDerivedAgainOnceAndTheGameGoesOn) {
  namespace digests = qel_game::digests;
  constexpr std::uint64_t kPastTheMovie = 800;
  boot_with_cache();
  if (HasFatalFailure()) return;
  ASSERT_EQ(booted->digests.from, digests::Loaded::From::kDisc);
  const digests::Table own = booted->digests.table;
  digests::Table other = own;
  for (auto& digest : other.digests) {
    if (digest) *digest ^= 0x5A5A5A5A5A5A5A5Aull;
  }
  forge(other);
  if (HasFatalFailure()) return;

  boot_with_cache();
  if (HasFatalFailure()) return;
  ASSERT_EQ(booted->digests.from, digests::Loaded::From::kCache) << "trusted at boot";
  ASSERT_EQ(booted->digests.table, other);
  ::testing::internal::CaptureStderr();
  while (frames < kPastTheMovie) {
    frame();
    if (HasFatalFailure()) break;
  }
  const std::string renewing = ::testing::internal::GetCapturedStderr();
  if (HasFatalFailure()) return;
  EXPECT_NE(mode(), std::nullopt);
  const auto& renewals = booted->disc_tables->renewals();
  ASSERT_EQ(renewals.size(), 1u) << renewing;
  ASSERT_TRUE(renewals[0].loaded.has_value());
  EXPECT_EQ(renewals[0].loaded->table, own);
  EXPECT_NE(renewing.find("matches none of the cached digests; derived again from the disc"),
            std::string::npos)
      << renewing;

  boot_with_cache();
  if (HasFatalFailure()) return;
  EXPECT_EQ(booted->digests.from, digests::Loaded::From::kCache);
  EXPECT_EQ(booted->digests.table, own) << "the cache was rewritten";
}

// The slice's disc with its battle files kept otherwise, as another dump might keep them:
// written, made the known disc 1 and booted for each case, the route played through its battle.
class SliceBattleFiles : public SliceRoute {
 protected:
  // Boots the slice's disc after `change`; boot's notices and standard error are kept.
  void boot_changed(const std::function<void(qel_testkit::disc::TessaluneDisc&)>& change) {
    auto made = qel_testkit::slice::slice_disc();
    ASSERT_TRUE(made) << made.error();
    change(*made);
    const fs::path path = write_known_disc(*made, folder.path() / "changed.bin");
    booted.reset();
    ::testing::internal::CaptureStderr();
    auto again = qel_game::boot::boot(path, {.sound_output = true});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again) << again.error();
    booted.emplace(std::move(*again));
    frames = 0;
  }
  void TearDown() override {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  }
  // Frames along the route up to `until`, or to the game's stop, whose message it gives.
  std::optional<std::string> run_route(std::uint64_t until) {
    while (frames < until) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      const auto ran = booted->game.session->frame();
      if (!ran.ok()) return ran.display();
      ++frames;
    }
    return std::nullopt;
  }
  qel_testkit::TempDir folder;
};

// Each disc plays the route's battle through to map 2 again, or stops at its first call into the
// overlay boot could not place, naming it; boot has said what it did not read.
TEST_F(SliceBattleFiles, EachPlaysTheBattleOrStopsNamingTheOverlayItLacks) {
  namespace bk = qel_testkit::battle;
  using Disc = qel_testkit::disc::TessaluneDisc;
  constexpr std::uint32_t kModuleDirectory = 14;
  const auto module = [](std::string_view kind) {
    auto image = bk::BattleOverlay::placed(kind);
    EXPECT_TRUE(image) << image.error();
    return image ? image->bytes : qel_testkit::disc::Bytes{};
  };
  const auto file_of = [](std::string_view overlay) {
    for (const auto& p : bk::BattleOverlay::kPlaced) {
      if (p.overlay == overlay) return p;
    }
    ADD_FAILURE() << overlay;
    return bk::BattleOverlay::kPlaced[0];
  };
  const auto zeros_in_place_of = [&](std::string_view overlay) {
    const auto p = file_of(overlay);
    return [p](Disc& d) { d.replace(p.directory, p.file, qel_testkit::disc::Bytes(p.size, 0)); };
  };
  struct Case {
    const char* what;
    std::function<void(Disc&)> change;
    std::vector<std::string> notices;
    std::string stop;  // empty: the battle plays through
  };
  const Case cases[] = {
      {"the tiles' and the burst's modules numbered the other way round",
       [&](Disc& d) {
         d.replace(kModuleDirectory, file_of("module_tiles").file, module("module_burst"));
         d.replace(kModuleDirectory, file_of("module_burst").file, module("module_tiles"));
       },
       {},
       ""},
      {"no code in the event-script overlay's place",
       zeros_in_place_of("battlescript"),
       {"code digests: the battlescript overlay not read: file 6 of directory 12 cannot hold its "
        "code: its bytes at its row 0x801e93e8 are not code"},
       ""},
      {"no code in the set-up overlay's place",
       zeros_in_place_of("battlesetup"),
       {"code digests: the battlesetup overlay not read: file 5 of directory 12 cannot hold its "
        "code: its bytes at its row 0x801e6c80 are not code"},
       "host stopped the game: indirect call to 0x801e6fec (signature #11) found no loaded "
       "function in battle (mode 2), looking for the battlesetup overlay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boot_changed(c.change);
    if (HasFatalFailure()) return;
    EXPECT_EQ(booted->digests.notices, c.notices);
    const auto stop = run_route(kBattleRouteEnd);
    if (!c.stop.empty()) {
      ASSERT_TRUE(stop.has_value()) << "played through";
      EXPECT_EQ(*stop, c.stop);
      EXPECT_EQ(mode(), kBattleMode);
      continue;
    }
    ASSERT_FALSE(stop.has_value()) << *stop;
    EXPECT_EQ(mode(), kFieldMode);
    EXPECT_EQ(word(kFieldMapId), 2u);
  }
}

// The slice's CHD with one byte changed in one hunk. The header's digest still names the disc,
// so it boots unless the boot reads that hunk; the game stops at its first read of it, saying
// which image and which sector, and `status` keeps saying so.
class SliceDamagedChd : public SliceRoute {
 protected:
  struct Image {
    std::vector<std::uint8_t> bytes;
    qel_disc::chd::Header header;
    std::vector<qel_disc::chd::MapEntry> map;
    std::uint32_t frames_per_hunk = 0;
  };
  static Image image() {
    Image image{qel_testkit::read_file(kDiscs / "tessalune.chd"), {}, {}, 0};
    auto file = qel_disc::read_at::FileReadAt::open(kDiscs / "tessalune.chd");
    EXPECT_TRUE(file);
    if (!file) return image;
    qel_disc::chd::Cursor cursor(**file, std::make_shared<std::atomic<bool>>(false));
    const auto header = qel_disc::chd::read_header(cursor);
    EXPECT_TRUE(header) << header.error();
    if (!header) return image;
    const auto map = qel_disc::chd::read_map(cursor, *header);
    EXPECT_TRUE(map) << map.error();
    if (!map) return image;
    image.header = *header;
    image.map = *map;
    image.frames_per_hunk = image.header.hunk_bytes / qel_disc::chd::kFrameSize;
    return image;
  }
  static bool stored(const qel_disc::chd::MapEntry& entry) {
    return entry.type <= qel_disc::chd::MapEntry::kNone && entry.length > 0;
  }
  // The image with a byte in the middle of hunk `hunk`'s stored bytes changed.
  fs::path damaged(Image image, std::uint32_t hunk) {
    const qel_disc::chd::MapEntry& entry = image.map[hunk];
    image.bytes[entry.offset + entry.length / 2] ^= 0x5A;
    const fs::path path = folder.path() / "damaged.chd";
    EXPECT_TRUE(qel_testkit::write_file(path, image.bytes));
    return path;
  }
  qel_testkit::TempDir folder;
};

TEST_F(SliceDamagedChd, AHunkTheBootReadsStopsTheBootNamingTheImageAndTheSector) {
  const Image chd = image();
  ASSERT_GT(chd.frames_per_hunk, 0u);
  constexpr std::uint32_t kDescriptor = 16;  // the first sector the boot reads
  const std::uint32_t hunk = kDescriptor / chd.frames_per_hunk;
  ASSERT_TRUE(stored(chd.map[hunk]));
  const fs::path path = damaged(chd, hunk);
  const auto again = qel_game::boot::boot(path, {.sound_output = true});
  ASSERT_FALSE(again) << "booted a damaged image";
  const std::string said =
      path.string() + ": the disc image is damaged at sector 16 (chd: hunk " + std::to_string(hunk);
  EXPECT_NE(again.error().find(said), std::string::npos) << again.error();
}

TEST_F(SliceDamagedChd, AHunkTheRouteReadsLaterStopsTheGameThereAndStatusSaysWhere) {
  constexpr std::uint64_t kTraced = 2500;
  const Image chd = image();
  ASSERT_GT(chd.frames_per_hunk, 0u);
  // Where the route reads on the whole image: the last run of data sectors in a hunk of its
  // own, which nothing read before.
  runtime().services().devices.cd->start_trace();
  Played played;
  play(kTraced, played);
  if (HasFatalFailure()) return;
  const auto trace = runtime().services().devices.cd->take_trace();
  ASSERT_TRUE(trace && !trace->empty());
  std::optional<std::uint32_t> hunk;
  for (std::size_t k = trace->size(); k-- > 0 && !hunk;) {
    const std::uint32_t h = (*trace)[k].sector / chd.frames_per_hunk;
    const bool read_before =
        std::any_of(trace->begin(), trace->begin() + static_cast<std::ptrdiff_t>(k),
                    [&](const auto& r) { return r.sector / chd.frames_per_hunk == h; });
    if (!read_before && stored(chd.map[h]) &&
        (*trace)[k].at > 100 * qel_core::clock::kFrameCycles) {
      hunk = h;
    }
  }
  ASSERT_TRUE(hunk) << "no hunk read first late in the route";

  const fs::path path = damaged(chd, *hunk);
  booted.reset();
  auto again = qel_game::boot::boot(path, {.sound_output = true});
  ASSERT_TRUE(again) << again.error();
  booted.emplace(std::move(*again));
  auto& session = *booted->game.session;
  std::optional<std::string> stop;
  std::uint64_t at = 0;
  for (; at < kTraced + 100 && !stop; ++at) {
    session.set_pad(0, buttons_at(route, at));
    const auto ran = session.frame();
    if (!ran.ok()) stop = ran.display();
  }
  ASSERT_TRUE(stop) << "played on over the damaged hunk";
  const std::string said =
      "host stopped the game: " + path.string() + ": the disc image is damaged at sector ";
  ASSERT_TRUE(stop->starts_with(said)) << *stop;
  std::size_t digits = 0;
  const std::uint32_t sector =
      static_cast<std::uint32_t>(std::stoul(stop->substr(said.size()), &digits));
  EXPECT_EQ(sector / chd.frames_per_hunk, *hunk) << *stop;
  EXPECT_TRUE(
      stop->substr(said.size() + digits).starts_with(" (chd: hunk " + std::to_string(*hunk)))
      << *stop;
  EXPECT_GT(at, 100u) << "stopped in the boot's reads, not the route's";
  EXPECT_TRUE(runtime().services().devices.cd->image_damaged());
  const qel_core::json::Value status = session.execute({{"cmd", "status"}});
  EXPECT_EQ(qel_core::json::write_compact(status["stopped"]),
            qel_core::json::write_compact(qel_core::json::Value(*stop)));
  EXPECT_FALSE(session.frame().ok()) << "the game stays stopped";

  // The headless program's run says so after its report and fails.
  char* out_text = nullptr;
  char* err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE* out = ::open_memstream(&out_text, &out_size);
  std::FILE* err = ::open_memstream(&err_text, &err_size);
  const std::vector<std::string> arguments = {
      "--disc", path.string(), "--inputs", QEL_SLICE_ROUTE, "--frames", std::to_string(kTraced)};
  const int code = qel_headless::main(arguments, {out, err});
  std::fclose(out);
  std::fclose(err);
  const std::string printed(out_text, out_size), told(err_text, err_size);
  std::free(out_text);
  std::free(err_text);
  EXPECT_EQ(code, 1);
  EXPECT_NE(told.find("error: " + *stop + "\n"), std::string::npos) << told;
  EXPECT_NE(printed.find(": " + *stop + "\n"), std::string::npos) << printed;
}

// enter_field goes through the kernel menu to the map it names, from the boot and from the
// field along the route, and the game plays on there.
TEST_F(SliceRoute, EnterFieldReachesTheMapThroughTheKernelMenu) {
  namespace slice = qel_testkit::slice;
  // Frame 1600: the party walks across map 2.
  for (const std::uint64_t until : {std::uint64_t{0}, std::uint64_t{1600}}) {
    SCOPED_TRACE(until);
    SetUp();
    frames = 0;
    auto& session = *booted->game.session;
    Played played;
    play(until, played);
    if (HasFatalFailure()) return;
    for (const std::uint32_t map : {slice::kSecondMap, slice::kFirstMap}) {
      const std::uint64_t at = session.runtime().frames;
      const auto reply =
          answer_line(session, R"({"cmd":"enter_field","map":)" + std::to_string(map) + "}");
      ASSERT_TRUE(reply);
      ASSERT_EQ(qel_core::json::member(*reply, "error"), nullptr)
          << qel_core::json::write_compact(*reply);
      EXPECT_EQ(qel_core::json::write_compact((*reply)["map"]), std::to_string(map));
      EXPECT_GT(session.runtime().frames, at) << "the game ran to the map";
      EXPECT_EQ(mode(), slice::kFieldMode);
      for (int k = 0; k < 60; ++k) frame();
      if (HasFatalFailure()) return;
      EXPECT_EQ(console_memory::word(runtime().memory(), game_globals::mode_field_map_id), map);
    }
    EXPECT_EQ(session.stopped(), std::nullopt);
  }
}

// The README's whole run drawn by each span path of the rasteriser this machine has (the plain
// per-pixel spans and the vector ones): the same sound throughout, and the same picture, video
// memory and RAM every tenth frame.
TEST_F(SliceRoute, EverySpanPathPlaysTheRunAlike) {
  using qel_gpu::raster::SpanPath;
  if (!qel_gpu::raster::span_path_available(SpanPath::kAvx2)) {
    GTEST_SKIP() << "this machine has the plain spans only";
  }
  const SpanPath before = qel_gpu::raster::span_path();
  const auto bytes_of = [](auto words) {
    return std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size_bytes());
  };
  const auto run = [&](SpanPath path) {
    qel_gpu::raster::use_span_path(path);
    std::vector<std::uint64_t> digests;
    std::vector<std::int16_t> audio;
    std::uint64_t sound = qel_core::fnv1a64({});
    auto& spu = runtime().services().devices.spu;
    while (frames < kBattleRouteEnd) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) break;
      audio.clear();
      spu->take_output(audio);
      sound = qel_core::fnv1a64(bytes_of(std::span(audio)), sound);
      if (frames % 10 == 0) {
        digests.push_back(qel_core::fnv1a64(shown().rgba) ^ ram_digest() ^
                          (qel_core::fnv1a64(bytes_of(gpu().vram())) << 1));
      }
    }
    digests.push_back(sound);
    return digests;
  };
  const auto plain = run(SpanPath::kPlain);
  booted.reset();
  frames = 0;
  SetUp();
  const auto wide = run(SpanPath::kAvx2);
  qel_gpu::raster::use_span_path(before);
  if (HasFatalFailure()) return;
  ASSERT_EQ(plain.size(), wide.size());
  for (std::size_t k = 0; k < plain.size(); ++k) {
    ASSERT_EQ(plain[k], wide[k]) << (k + 1 < plain.size() ? "frame " : "the sound, entry ")
                                 << (k + 1) * 10;
  }
}

// The README's whole run with the drawing thread and without: the same sound throughout, the same
// picture, video memory and RAM every tenth frame, and the same state saved every 250th frame,
// taken before anything else reads the frame so that its drawing is still in flight.
TEST_F(SliceRoute, TheDrawingThreadPlaysTheRunAlike) {
  const bool before = qel_gpu::raster::drawing_thread_default();
  const auto bytes_of = [](auto words) {
    return std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size_bytes());
  };
  const auto run = [&](bool thread) {
    std::vector<std::uint64_t> digests;
    std::vector<std::int16_t> audio;
    std::uint64_t sound = qel_core::fnv1a64({});
    auto& spu = runtime().services().devices.spu;
    bool had_thread = false;
    while (frames < kBattleRouteEnd) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) break;
      had_thread = had_thread || gpu().core().pixels.has_drawing_thread();
      if (frames % 250 == 0) {
        auto state = qel_core::snapshot::snapshot(runtime());
        EXPECT_TRUE(state) << state.error().detail;
        if (state) digests.push_back(qel_core::fnv1a64(*state));
      }
      audio.clear();
      spu->take_output(audio);
      sound = qel_core::fnv1a64(bytes_of(std::span(audio)), sound);
      if (frames % 10 == 0) {
        digests.push_back(qel_core::fnv1a64(shown().rgba) ^ ram_digest() ^
                          (qel_core::fnv1a64(bytes_of(gpu().vram())) << 1));
      }
    }
    EXPECT_EQ(had_thread, thread);
    digests.push_back(sound);
    return digests;
  };
  qel_gpu::raster::set_drawing_thread_default(false);
  booted.reset();
  frames = 0;
  SetUp();
  const auto alone = run(false);
  qel_gpu::raster::set_drawing_thread_default(true);
  booted.reset();
  frames = 0;
  SetUp();
  const auto threaded = run(true);
  qel_gpu::raster::set_drawing_thread_default(before);
  ASSERT_EQ(alone.size(), threaded.size());
  for (std::size_t k = 0; k < alone.size(); ++k) {
    ASSERT_EQ(alone[k], threaded[k]) << "entry " << k << " of " << alone.size();
  }
}

// The README's whole run as the headless program runs it, with its WAV and picture, with the
// sound thread (its output taken as it is ready at each frame's end, the rest at the last) and
// without: the same files byte for byte, however far the thread fell behind the frames.
TEST_F(SliceRoute, TheReadmesRunWritesTheSameSoundWithTheSoundThread) {
  const bool before = qel_spu::sound_thread_default();
  qel_testkit::TempDir dir;
  const auto run = [&](bool thread, const std::string& name) {
    qel_spu::set_sound_thread_default(thread);
    Options options;
    options.disc = disc();
    options.inputs = fs::path(QEL_SLICE_ROUTE);
    options.frames = kArenaEnd;
    options.stubs = dir.path() / (name + "-stubs.txt");
    options.cards = dir.path() / (name + "-cards");
    options.wav = dir.path() / (name + ".wav");
    options.screenshot = dir.path() / (name + ".png");
    std::FILE* null = std::fopen("/dev/null", "w");
    const auto ran = qel_headless::run(options, {null, null, stdin});
    std::fclose(null);
    EXPECT_TRUE(ran) << (ran ? "" : ran.error());
    return std::pair{qel_testkit::read_file(*options.wav),
                     qel_testkit::read_file(*options.screenshot)};
  };
  const auto alone = run(false, "alone");
  const auto threaded = run(true, "threaded");
  qel_spu::set_sound_thread_default(before);
  ASSERT_GT(alone.first.size(), 4'000'000u);
  EXPECT_TRUE(alone.first == threaded.first);
  EXPECT_TRUE(alone.second == threaded.second);
}

// The README's whole run with the sound thread and without: the same sound every frame, the
// same RAM every tenth frame, and the same state (sound RAM included) saved every 250th frame,
// taken before the frame's sound is taken, with its blocks still in flight.
TEST_F(SliceRoute, TheSoundThreadPlaysTheRunAlike) {
  const bool before = qel_spu::sound_thread_default();
  const auto bytes_of = [](auto words) {
    return std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size_bytes());
  };
  const auto run = [&](bool thread) {
    std::vector<std::uint64_t> digests;
    std::vector<std::int16_t> audio;
    auto& spu = static_cast<qel_core::devices::spu::Spu&>(*runtime().services().devices.spu);
    std::uint64_t handed = 0;
    while (frames < kBattleRouteEnd) {
      booted->game.session->set_pad(0, buttons_at(route, frames));
      frame();
      if (HasFatalFailure()) break;
      handed += spu.hands_over() ? 1 : 0;
      if (frames % 250 == 0) {
        auto state = qel_core::snapshot::snapshot(runtime());
        EXPECT_TRUE(state) << state.error().detail;
        if (state) digests.push_back(qel_core::fnv1a64(*state));
      }
      audio.clear();
      spu.take_output(audio);
      digests.push_back(qel_core::fnv1a64(bytes_of(std::span(audio))));
      if (frames % 10 == 0) digests.push_back(ram_digest());
    }
    // The thread takes most frames' blocks; without it, none.
    if (thread) {
      EXPECT_GT(handed, frames * 9 / 10);
    } else {
      EXPECT_EQ(handed, 0u);
    }
    return digests;
  };
  qel_spu::set_sound_thread_default(false);
  booted.reset();
  frames = 0;
  SetUp();
  const auto alone = run(false);
  qel_spu::set_sound_thread_default(true);
  booted.reset();
  frames = 0;
  SetUp();
  const auto threaded = run(true);
  qel_spu::set_sound_thread_default(before);
  if (HasFatalFailure()) return;
  ASSERT_EQ(alone.size(), threaded.size());
  for (std::size_t k = 0; k < alone.size(); ++k) {
    ASSERT_EQ(alone[k], threaded[k]) << "entry " << k << " of " << alone.size();
  }
}

}  // namespace
}  // namespace qel_headless::testing
