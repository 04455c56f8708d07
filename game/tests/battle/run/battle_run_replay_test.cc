// The booted battle played again: save states taken mid-turn (the set-up's disc reads, the
// attack page, the strike's and the walk home's events, the enemy's turn), each restored into a
// freshly booted runtime and fed the same presses, give every following host frame's memory,
// GPU trace and video memory and audio as the uninterrupted run; and the battle from its entry
// to its results with the game's polls yielding every Nth pass is the battle without.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_run.h"
#include "qel_core/memory/hash.h"
#include "qel_core/readers/context.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/state.h"
#include "qel_testkit/menu/menu_set.h"
#include "system/global_addresses.h"
#include "tests/shared/host/run_replay.h"

namespace battle_run {
namespace battle_run_replay_test {
namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;
constexpr u8 kShatter = 1;
constexpr std::uint16_t kPadCircle = 0x2000, kPadCross = 0x4000, kPadSquare = 0x8000;
constexpr int kHeldFrames = 4, kPressFrames = 60;
constexpr u32 kRingPage = 1;
constexpr u8 kEnemySlot = 3, kNoActor = 0xFF;
constexpr u32 kHp = 76;
constexpr u32 kMainMemory = 0x80000000, kMainMemoryBytes = 0x200000;
constexpr u32 kModuleData = 0x101E0000, kModuleDataBytes = 0x20000;
constexpr u32 kScratchpad = 0x1F800000, kScratchpadBytes = 0x3000;
// The pad queue keeps sixteen states, one a vertical blank; a read that finds it overflowed
// empties it and takes none.
constexpr u32 kPadQueueOverflowed = game_globals::pad_queue_overflowed;

u8 actor(BattleRun& run) {
  const u32 turn_state = run.word(bk::kTurnState);
  return turn_state != 0 ? run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) : kNoActor;
}

std::optional<qel_core::context::Battle> battle_context(BattleRun& run) {
  const auto c = qel_core::context::read_context(run.runtime().memory(), kBattle);
  const auto* b = std::get_if<qel_core::context::Battle>(&c);
  return b ? std::optional(*b) : std::nullopt;
}

bool at_ring(BattleRun& run) {
  const auto b = battle_context(run);
  return b && b->page == kRingPage && !b->attack && !b->targeting;
}

// The results wait for the confirm press.
bool results_waiting(BattleRun& run) {
  constexpr u32 kUi = game_globals::battle_ui, kUiKeepPressedKey = 207;
  const u32 ui = run.word(kUi);
  return ui != 0 && run.byte(ui + kUiKeepPressedKey) == 1;
}

u64 memory_digest(BattleRun& run, u32 base, u32 size) {
  auto bytes = run.runtime().memory().bytes(base, size);
  return bytes ? qel_core::fnv1a64(*bytes) : 0;
}

// Every memory range a state keeps, the runtime's cells and the module's stack among them.
u64 kept_memory_digest(BattleRun& run) {
  u64 h = qel_core::kFnvOffsetBasis;
  for (const auto& region : qel_core::snapshot::kRegions) {
    auto bytes = run.runtime().memory().bytes(region.base, region.size);
    if (bytes) h = qel_core::fnv1a64(*bytes, h);
  }
  return h;
}

// One host frame as the comparisons see it.
struct FrameDigest {
  u64 ram = 0, module_data = 0, scratchpad = 0, vram = 0, audio = 0;
  run_replay::TraceDigests trace;
  bool operator==(const FrameDigest&) const = default;
};

std::string differences(const FrameDigest& a, const FrameDigest& b) {
  std::string s;
  const auto part = [&](const char* name, u64 x, u64 y) {
    if (x != y) s += std::string(s.empty() ? "" : ", ") + name;
  };
  part("main memory", a.ram, b.ram);
  part("module data", a.module_data, b.module_data);
  part("scratchpad", a.scratchpad, b.scratchpad);
  part("video memory", a.vram, b.vram);
  part("GPU trace's drawing", a.trace.drawn, b.trace.drawn);
  part("GPU trace's scene", a.trace.scene, b.trace.scene);
  part("audio", a.audio, b.audio);
  return s;
}

// A host frame with the pad at `buttons`, and its digests.
std::expected<FrameDigest, std::string> digest_frame(BattleRun& run, std::uint16_t buttons) {
  run.runtime().services().pads.ports[0].buttons = buttons;
  const std::size_t from = run.audio().size();
  if (auto ran = run.frame(); !ran) return std::unexpected(ran.error());
  FrameDigest d;
  d.ram = memory_digest(run, kMainMemory, kMainMemoryBytes);
  d.module_data = memory_digest(run, kModuleData, kModuleDataBytes);
  d.scratchpad = memory_digest(run, kScratchpad, kScratchpadBytes);
  d.vram = run_replay::vram_digest(run.gpu());
  d.trace = run_replay::trace_digests(run.gpu());
  d.audio = qel_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(run.audio().data() + from),
                               2 * (run.audio().size() - from)});
  return d;
}

// The player: at each member's ring circle opens the attack page, square strikes and cross ends
// the attack, each held a few host frames of a press's sixty; nothing otherwise.
class Player {
 public:
  std::uint16_t buttons(BattleRun& run) {
    if (left_ == 0 && at_ring(run) && actor(run) < kEnemySlot) left_ = 3 * kPressFrames;
    if (left_ == 0) return 0;
    const int into = 3 * kPressFrames - left_--;
    constexpr std::uint16_t presses[] = {kPadCircle, kPadSquare, kPadCross};
    return into % kPressFrames < kHeldFrames ? presses[into / kPressFrames] : 0;
  }
  // Host frames into the member's attack; -1 while none is under way.
  int into() const { return left_ == 0 ? -1 : 3 * kPressFrames - left_; }

 private:
  int left_ = 0;
};

std::expected<void, std::string> boot_and_enter(BattleRun& run) {
  if (auto booted = run.boot(QEL_BATTLE_RUN_DESCRIPTION, kShatter); !booted) return booted;
  run.gpu().set_trace(true);
  if (auto entered = run.enter_battle(); !entered) return entered;
  (void)run_replay::trace_digest(run.gpu());
  return {};
}

// ---- Save states mid-turn ----

struct TakenState {
  std::string where;
  std::size_t frame;  // the host frame (counted from the battle's entry) that follows it
  std::vector<std::uint8_t> bytes;
};

constexpr std::size_t kMostRecordedFrames = 1500;
constexpr std::uint16_t kEnemyHp = 150;  // two strikes, the enemy's turn, and the third fells it
constexpr int kFanfareFrames = 40, kResultsFrames = 150;

// The uninterrupted battle, the enemy at 150 hit points from the first ring, from the entry to
// the leave after the results: every host frame's presses and digests, and the states taken on
// the way.
struct Recorded {
  std::vector<std::uint16_t> pads;
  std::vector<FrameDigest> frames;
  std::vector<TakenState> states;
  u64 kept_at_end = 0;
  std::size_t weakened_at = 0;  // the host frame before which the enemy's hit points were set
};

class BattleReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    recorded_ = new Recorded;
    BattleRun run;
    auto entered = boot_and_enter(run);
    ASSERT_TRUE(entered) << entered.error();
    Player player;
    int enemy_frames = 0;
    const auto take = [&](const std::string& where) {
      for (const TakenState& s : recorded_->states) {
        if (s.where == where) return;
      }
      auto state = qel_core::snapshot::snapshot(run.runtime());
      ASSERT_TRUE(state) << state.error().detail;
      recorded_->states.push_back({where, recorded_->frames.size(), std::move(*state)});
    };
    bool weakened = false;
    int results_frames = 0;
    for (std::size_t f = 0; run.runtime().services().mode == kBattle; ++f) {
      ASSERT_LT(f, kMostRecordedFrames) << "the battle never ended";
      if (!run.runtime().services().devices.cd->idle()) take("the set-up's disc reads");
      if (!weakened && at_ring(run)) {
        ASSERT_TRUE(
            run.runtime().memory().write_u16(bk::combatant_address(kEnemySlot) + kHp, kEnemyHp));
        weakened = true;
        recorded_->weakened_at = f;
      }
      std::uint16_t pad = player.buttons(run);
      // States between host frames: the page open, the strike's press just read, the walk home.
      if (player.into() == kPressFrames - 10) take("the attack page");
      if (player.into() == kPressFrames + 2) take("the strike");
      if (player.into() == 2 * kPressFrames + 3) take("the walk home");
      enemy_frames = actor(run) == kEnemySlot ? enemy_frames + 1 : 0;
      if (enemy_frames == 30) take("the enemy's turn");
      // The results: the fanfare playing, then the confirm press.
      results_frames = results_waiting(run) ? results_frames + 1 : 0;
      if (results_frames == kFanfareFrames) take("the results' fanfare");
      if (results_frames >= kResultsFrames) pad = kPadCircle;
      if (::testing::Test::HasFatalFailure()) return;
      auto d = digest_frame(run, pad);
      ASSERT_TRUE(d) << d.error();
      recorded_->pads.push_back(pad);
      recorded_->frames.push_back(*d);
    }
    recorded_->kept_at_end = kept_memory_digest(run);
  }
  static void TearDownTestSuite() {
    delete recorded_;
    recorded_ = nullptr;
  }

  static Recorded* recorded_;
};
Recorded* BattleReplayTest::recorded_ = nullptr;

// Each state, restored into a runtime booted afresh from the same disc, plays the same presses
// to the end of the recorded run; every host frame's main memory, module data, scratchpad, video
// memory, GPU trace and audio are the uninterrupted run's.
TEST_F(BattleReplayTest, EachMidTurnStateRestoredInAFreshRuntimePlaysTheSameFrames) {
  ASSERT_FALSE(HasFatalFailure());
  // Each state where it was meant to be, as the restored runtime shows it.
  const struct {
    const char* where;
    bool (*holds)(BattleRun&);
  } wanted[] = {
      {"the set-up's disc reads",
       [](BattleRun& r) {
         return !r.runtime().services().devices.cd->idle() && actor(r) == kNoActor;
       }},
      {"the attack page",
       [](BattleRun& r) {
         return battle_context(r) && battle_context(r)->attack && actor(r) == 1;
       }},
      {"the strike",
       [](BattleRun& r) {
         return battle_context(r) && battle_context(r)->attack &&
                r.runtime().services().pads.ports[0].buttons == kPadSquare;
       }},
      {"the walk home",
       [](BattleRun& r) {
         return battle_context(r) && !battle_context(r)->attack && actor(r) == 1;
       }},
      {"the enemy's turn", [](BattleRun& r) { return actor(r) == kEnemySlot; }},
      {"the results' fanfare", [](BattleRun& r) { return results_waiting(r); }},
  };
  ASSERT_EQ(recorded_->states.size(), std::size(wanted));
  // The stretches are not still: from the fanfare's state to the confirm press, which ends it,
  // every frame's audio differs.
  const std::size_t fanfare = recorded_->states.back().frame;
  const auto press = std::find(recorded_->pads.begin() + static_cast<std::ptrdiff_t>(fanfare),
                               recorded_->pads.end(), kPadCircle);
  ASSERT_NE(press, recorded_->pads.end());
  const std::size_t pressed = static_cast<std::size_t>(press - recorded_->pads.begin());
  std::set<u64> sounds;
  for (std::size_t f = fanfare; f < pressed; ++f) sounds.insert(recorded_->frames[f].audio);
  EXPECT_EQ(sounds.size(), pressed - fanfare);
  for (const auto& w : wanted) {
    const std::string where = w.where;
    SCOPED_TRACE(where);
    const auto s = std::find_if(recorded_->states.begin(), recorded_->states.end(),
                                [&](const TakenState& t) { return t.where == where; });
    ASSERT_NE(s, recorded_->states.end());
    BattleRun fresh;
    auto booted = fresh.boot(QEL_BATTLE_RUN_DESCRIPTION, kShatter);
    ASSERT_TRUE(booted) << booted.error();
    fresh.gpu().set_trace(true);
    auto restored = qel_core::snapshot::restore(fresh.runtime(),
                                                qel_core::snapshot::standard_kinds(), s->bytes);
    ASSERT_TRUE(restored) << restored.error().detail;
    (void)run_replay::trace_digest(fresh.gpu());  // the video memory the restore hands the trace
    fresh.runtime().services().pads.ports[0].buttons = recorded_->pads[s->frame];
    EXPECT_TRUE(w.holds(fresh));
    std::size_t differing = 0;
    for (std::size_t f = s->frame; f < recorded_->frames.size(); ++f) {
      if (f == recorded_->weakened_at) {
        ASSERT_TRUE(
            fresh.runtime().memory().write_u16(bk::combatant_address(kEnemySlot) + kHp, kEnemyHp));
      }
      auto d = digest_frame(fresh, recorded_->pads[f]);
      ASSERT_TRUE(d) << d.error();
      // The scene's records come through the projection rings, which live above what a state
      // keeps, as does the flag the host sets there when its trace is on: a runtime booted
      // afresh records them from its first list of the frame on, the running one from the
      // frame's start. Its first frame's scene records are left out; all else is compared.
      if (f == s->frame) d->trace.scene = recorded_->frames[f].trace.scene;
      if (*d != recorded_->frames[f] && differing++ == 0) {
        ADD_FAILURE() << "host frame " << f << " differs (" << differences(*d, recorded_->frames[f])
                      << "), the state's being " << s->frame;
      }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(kept_memory_digest(fresh), recorded_->kept_at_end);
  }
}

// ---- Polls that yield ----

// The player who waits on the battle: at each member's ring circle until the attack page opens,
// square until the strike is paid, cross until the page closes; then at the results circle until
// they end. Each press is counted in the game's input reads: however long the game's frames
// take in host frames, the battle sees the same presses.
class WatchingPlayer {
 public:
  std::uint16_t buttons(BattleRun& run, bool results, std::uint64_t reads) {
    if (results) return pulse(kPadCircle, reads);
    const auto b = battle_context(run);
    if (step_ == Step::Idle) {
      if (!at_ring(run) || actor(run) >= kEnemySlot) return 0;
      step_ = Step::Open;
    }
    if (step_ == Step::Open) {
      if (!b || !b->attack) return pulse(kPadCircle, reads);
      step_ = Step::Strike;
      ap_ = b->ap;
    }
    if (step_ == Step::Strike) {
      if (b && b->attack && b->ap >= ap_) return pulse(kPadSquare, reads);
      step_ = Step::End;
    }
    if (b && b->attack) return pulse(kPadCross, reads);
    step_ = Step::Idle;
    return 0;
  }
  bool idle() const { return step_ == Step::Idle; }

 private:
  // A press is held for two of the game's input reads and let go for twenty, long enough for the
  // battle to show it took it; only then is it pressed again.
  static constexpr std::uint64_t kReadsHeld = 2, kReadsCycle = 22;
  std::uint16_t pulse(std::uint16_t button, std::uint64_t reads) {
    if (button != button_) {
      button_ = button;
      from_ = reads;
    }
    return (reads - from_) % kReadsCycle < kReadsHeld ? button : 0;
  }
  enum class Step { Idle, Open, Strike, End };
  Step step_ = Step::Idle;
  int ap_ = 0;
  std::uint16_t button_ = 0;
  std::uint64_t from_ = 0;
};

// What the battle committed by a checkpoint: the hit points of the members and the enemy, the
// queued events (type, actor, targets and amounts), the turn queue's timers and the random seed.
struct Committed {
  std::array<u32, 3> hp{};
  std::vector<std::array<u32, 4 + 11>> events;
  std::array<std::int16_t, 33> timers{};
  u32 seed = 0;
  bool operator==(const Committed&) const = default;
};

Committed committed(BattleRun& run) {
  Committed c;
  auto& memory = run.runtime().memory();
  const u32 slots[] = {0, 1, kEnemySlot};
  for (std::size_t k = 0; k < 3; ++k) {
    c.hp[k] = memory.read_u16(bk::combatant_address(slots[k]) + kHp).value_or(0);
  }
  const auto area = bk::get<bk::BattleArea>(memory, bk::kArea).value_or(bk::BattleArea{});
  for (const bk::BattleEvent& e : area.events) {
    if (e.type == 0 && e.actor == 0 && e.targetMask == 0) continue;
    std::array<u32, 4 + 11> row{e.type, e.actor, e.targetMask, e.parameter};
    for (std::size_t t = 0; t < 11; ++t) row[4 + t] = e.amounts[t];
    c.events.push_back(row);
  }
  const auto queue = bk::get<bk::TurnQueue>(memory, bk::kTurnQueue).value_or(bk::TurnQueue{});
  std::memcpy(c.timers.data(), queue.timers, sizeof queue.timers);
  c.seed = run.word(bk::kRandSeed);
  return c;
}

// Where the battle stands at a checkpoint (each member's ring, the results, the leave): the
// host frame, the digests of the frame that led to it, and what the battle committed.
struct Checkpoint {
  std::string what;
  int host_frame;
  FrameDigest digest;
  Committed committed;
};

struct Fought {
  std::vector<Checkpoint> checkpoints;
  u8 outcome = 0;
  u32 experience = 0, gold = 0, next_mode = 0;
  std::array<u32, 2> member_experience{};
  std::uint64_t yields = 0;
};

// The battle from its entry (mode 2 entered from the kernel menu) to its results and the leave,
// the enemy at 150 hit points (two strikes leave it standing, it takes its turn, the next strike
// fells it); with `every` non-zero, every that many passes of the game's poll point yield to
// the host from the entry on.
std::expected<Fought, std::string> fight(u32 every) {
  using qel_testkit::menu::CharacterRecord;
  using qel_testkit::menu::GameData;
  constexpr u32 kGameData = qel_testkit::menu::kGameDataAddress;
  constexpr int kMostFrames = 400000;
  BattleRun run;
  if (auto entered = boot_and_enter(run); !entered) return std::unexpected(entered.error());
  run_replay::PollYields polls(run.runtime().services(), every);
  run.runtime().module().set_handler(&polls);
  if (every != 0 && !polls.start(run.runtime().memory())) return std::unexpected("no poll count");
  Fought fought;
  const auto waiting = [&] { return results_waiting(run); };
  WatchingPlayer player;
  FrameDigest last;
  bool weakened = false, results = false;
  // A press the game does not read for this many host frames is never read.
  constexpr int kMostFramesUnread = 1000;
  std::uint64_t reads = 0;
  int since_read = 0;
  bool overflowed = false;
  for (int n = 0; run.runtime().services().mode == kBattle; ++n) {
    if (n == kMostFrames) return std::unexpected("the battle never ended");
    if (player.idle() && at_ring(run) && actor(run) < kEnemySlot) {
      if (!weakened &&
          !run.runtime().memory().write_u16(bk::combatant_address(kEnemySlot) + kHp, kEnemyHp)) {
        return std::unexpected("no enemy");
      }
      weakened = true;
      fought.checkpoints.push_back(
          {"the ring of slot " + std::to_string(actor(run)), n, last, committed(run)});
    }
    if (!results && waiting()) {
      results = true;
      fought.checkpoints.push_back({"the results", n, last, committed(run)});
      fought.outcome = run.byte(bk::kOutcome);
      fought.experience = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea)
                              .value_or(bk::BattleArea{})
                              .work.experience;
    }
    auto d = digest_frame(run, player.buttons(run, results && waiting(), polls.input_reads));
    if (!d) return std::unexpected(d.error());
    last = *d;
    if (polls.input_reads != reads || player.idle()) {
      reads = polls.input_reads;
      since_read = 0;
      overflowed = false;
    } else if (++since_read == kMostFramesUnread) {
      return std::unexpected(overflowed ? "the pad queue overflowed at every read of a press"
                                        : "the game stopped reading its input");
    }
    overflowed = overflowed || run.word(kPadQueueOverflowed) != 0;
  }
  run.runtime().module().set_handler(&run.runtime().services());
  fought.checkpoints.push_back({"the leave", run.host_frames(), last, committed(run)});
  fought.next_mode = run.runtime().services().mode;
  fought.gold = run.word(kGameData + offsetof(GameData, gold));
  for (u32 c = 0; c < 2; ++c) {
    const u32 r = kGameData + offsetof(GameData, characters) + sizeof(CharacterRecord) * c;
    fought.member_experience[c] = run.word(r + offsetof(CharacterRecord, expTotalA)) +
                                  run.word(r + offsetof(CharacterRecord, expTotalB));
  }
  fought.yields = polls.yields;
  return fought;
}

const Fought& plain_fight() {
  static const std::expected<Fought, std::string> plain = fight(0);
  if (!plain) {
    static const Fought none;
    ADD_FAILURE() << plain.error();
    return none;
  }
  return *plain;
}

// The battle's outcome and what it committed on the way, the same whatever the game's time.
void expect_the_same_battle(const Fought& yielded, const Fought& plain) {
  ASSERT_EQ(yielded.checkpoints.size(), plain.checkpoints.size());
  for (std::size_t k = 0; k < plain.checkpoints.size(); ++k) {
    const Checkpoint& a = plain.checkpoints[k];
    const Checkpoint& b = yielded.checkpoints[k];
    EXPECT_EQ(b.what, a.what) << k;
    EXPECT_EQ(b.committed.hp, a.committed.hp) << a.what;
    // At the rings the battle rests on the player's choice; from the results on, how far the
    // last action's end event has been taken up depends on how late the frames came.
    if (a.what.starts_with("the ring")) {
      EXPECT_EQ(b.committed.events, a.committed.events) << a.what;
    }
    EXPECT_EQ(b.committed.seed, a.committed.seed) << a.what;
  }
  EXPECT_EQ(yielded.outcome, plain.outcome);
  EXPECT_EQ(yielded.experience, plain.experience);
  EXPECT_EQ(yielded.gold, plain.gold);
  EXPECT_EQ(yielded.member_experience, plain.member_experience);
  EXPECT_EQ(yielded.next_mode, plain.next_mode);
}

// The plain battle itself: the members' three rings, the results and the leave for the world
// map; the enemy felled, its experience shared by both members and its gold taken.
TEST(BattlePollYields, ThePlainBattleReachesItsResults) {
  const Fought& plain = plain_fight();
  std::vector<std::string> whats;
  for (const Checkpoint& c : plain.checkpoints) whats.push_back(c.what);
  EXPECT_EQ(whats, (std::vector<std::string>{"the ring of slot 1", "the ring of slot 0",
                                             "the ring of slot 1", "the results", "the leave"}));
  EXPECT_EQ(plain.outcome, 1);
  EXPECT_EQ(plain.experience, 30u);
  ASSERT_FALSE(plain.checkpoints.empty());
  EXPECT_EQ(plain.checkpoints.back().committed.hp[2], 0u);
}

// Yields that leave the game's frames within their vertical blanks change nothing: at every
// checkpoint the same host frame, memory, video memory, GPU trace, audio and committed records.
TEST(BattlePollYields, YieldsThatKeepTheFramesInTimeChangeNothing) {
  const Fought& plain = plain_fight();
  for (const u32 every : {20000u, 5000u}) {
    SCOPED_TRACE(every);
    const auto yielded = fight(every);
    ASSERT_TRUE(yielded) << yielded.error();
    EXPECT_GT(yielded->yields, plain.yields);
    expect_the_same_battle(*yielded, plain);
    for (std::size_t k = 0; k < plain.checkpoints.size() && k < yielded->checkpoints.size(); ++k) {
      const Checkpoint& a = plain.checkpoints[k];
      const Checkpoint& b = yielded->checkpoints[k];
      EXPECT_EQ(b.host_frame, a.host_frame) << a.what;
      EXPECT_TRUE(b.digest == a.digest) << a.what << ": " << differences(b.digest, a.digest);
      EXPECT_TRUE(b.committed == a.committed) << a.what;
    }
  }
}

// A poll that yields lets the clock run to the next device event or tick, as a busy wait would
// on the console: yielding every 7th, 50th or 300th pass makes the game's frames late and its
// vertical-blank counts differ, but the battle is the same: the same rings in the same order,
// the same hit points, events, amounts and random seed at each, and the same outcome,
// experience and gold.
TEST(BattlePollYields, YieldsEveryFewPassesPlayTheSameBattle) {
  const Fought& plain = plain_fight();
  for (const u32 every : {7u, 50u, 300u}) {
    SCOPED_TRACE(every);
    const auto yielded = fight(every);
    ASSERT_TRUE(yielded) << yielded.error();
    EXPECT_GT(yielded->yields, plain.yields + 100);
    expect_the_same_battle(*yielded, plain);
  }
}

// Each poll-yield costs the game about a quarter of a frame (the next root-counter tick), so
// yielding every pass or every 5th one stretches a battle frame at the ring past sixteen
// vertical blanks: the vertical-blank handler fills the sixteen-state pad queue before the
// frame reads it, and every read finds it overflowed, empties it and takes no press. The
// console's program does the same on a machine that slow, so the battle never goes on.
TEST(BattlePollYields, YieldsSoOftenThatAFrameOutlastsThePadQueueLoseThePresses) {
  for (const u32 every : {1u, 5u}) {
    SCOPED_TRACE(every);
    const auto yielded = fight(every);
    ASSERT_FALSE(yielded);
    EXPECT_EQ(yielded.error(), "the pad queue overflowed at every read of a press");
  }
}

}  // namespace
}  // namespace battle_run_replay_test
}  // namespace battle_run
