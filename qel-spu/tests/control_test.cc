// The game's side of a run (`run_control`) against the whole run, and the worker that renders
// the samples of a copy (`SoundThread`) against rendering them in place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qel_spu/spu.h"
#include "qel_spu/worker.h"
#include "qel_testkit/processor_time.h"
#include "qel_testkit/waits.h"
#include "scenario.h"

namespace qel_spu {
namespace {

// Everything of a core the game can read back, and what decides it from here on.
std::string read_back_difference(const Spu& got, const Spu& want) {
  for (std::uint32_t offset = 0; offset < 2 * kRegisterCount; offset += 2) {
    if (got.read_back(offset) != want.read_back(offset)) {
      return "register " + std::to_string(offset);
    }
  }
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    const Voice& a = got.voices[v];
    const Voice& b = want.voices[v];
    if (a.phase != b.phase || a.envelope_level != b.envelope_level ||
        a.envelope_counter != b.envelope_counter || a.volume_current != b.volume_current ||
        a.volume_counter != b.volume_counter || a.current_address != b.current_address ||
        a.pitch_counter != b.pitch_counter || a.block_flags != b.block_flags ||
        a.fetched != b.fetched) {
      return "voice " + std::to_string(v);
    }
  }
  if (got.end_flags != want.end_flags) return "end flags";
  if (got.capture_position != want.capture_position) return "capture position";
  if (got.sample_counter != want.sample_counter) return "sample counter";
  if (got.main_volume_current != want.main_volume_current ||
      got.main_volume_counter != want.main_volume_counter) {
    return "main volume";
  }
  if (got.cd_audio.size() != want.cd_audio.size()) return "CD input";
  if (got.irq_flag != want.irq_flag) return "interrupt";
  return {};
}

// Random set-ups and writes between runs of random lengths: wherever controls_alone lets the
// game's side run alone it leaves what the whole run leaves; elsewhere both run whole.
TEST(ControlRun, LeavesWhatTheGameReadsBackAsTheWholeRunDoes) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    std::vector<testing::Instrument> instruments;
    Spu whole = testing::busy_spu(seed, instruments, seed % 2 == 0);
    Spu control = whole;
    std::mt19937 rng(seed * 104729);
    int alone = 0;
    constexpr int kRounds = 120;
    for (int round = 0; round < kRounds; ++round) {
      const unsigned writes = rng() % 6;
      for (unsigned i = 0; i < writes; ++i) {
        const std::mt19937 before = rng;
        testing::random_write(whole, rng, instruments);
        std::mt19937 again = before;
        testing::random_write(control, again, instruments);
      }
      // Modulation and the armed interrupt cleared now and then, so that most rounds may run
      // the game's side alone.
      if (rng() % 2 == 0) {
        for (Spu* spu : {&whole, &control}) {
          spu->write16(kPitchModLow, 0);
          spu->write16(kPitchModHigh, 0);
          spu->write16(kControl, spu->control() & ~0x40);
        }
      }
      if (rng() % 3 == 0) {
        const auto cd = testing::random_cd_audio(rng, rng() % 400);
        whole.push_cd_audio(cd);
        control.push_cd_audio(cd);
      }
      const std::size_t samples = rng() % 4 == 0 ? 1 + rng() % 8 : 1 + rng() % 3000;
      if (control.controls_alone(samples, 0xF000 * 8)) {
        control.run_control(samples);
        ++alone;
      } else {
        // As the device takes the worker's copy back: the whole core.
        control = whole;
        control.run(samples);
      }
      whole.run(samples);
      const std::string difference = read_back_difference(control, whole);
      ASSERT_TRUE(difference.empty()) << "seed " << seed << " round " << round << " (" << samples
                                      << " samples): " << difference;
      if (!control.controls_alone(1, 0xF000 * 8)) control = whole;
    }
    EXPECT_GT(alone, kRounds / 4) << "seed " << seed;
  }
}

// When the game's side may not run alone, as a table of cases on one sounding voice.
TEST(ControlRun, RunsAloneOnlyWhereItsFetchesAreKnown) {
  struct Case {
    const char* name;
    std::uint16_t start;  // the voice's sample, in 8-byte units
    std::uint16_t pitch;
    std::uint16_t pitch_mod;
    std::uint16_t control;
    std::uint32_t unknown_from;
    bool alone;
  };
  const Case cases[] = {
      {"above the capture buffers", 0x400, 0x1000, 0, 0xC000, 0x7C000, true},
      {"inside the capture buffers", 0x100, 0x1000, 0, 0xC000, 0x7C000, false},
      {"walking into the capture buffers", 0x1FC, 0x4000, 0, 0xC000, 0x7C000, false},
      {"walking into the reverb's area", 0x7BF00 / 8, 0x4000, 0, 0xC000, 0x7C000, false},
      {"short of the reverb's area", 0x7BF00 / 8, 0x400, 0, 0xC000, 0x7C000, true},
      {"a stopped pitch inside the buffers", 0x100, 0, 0, 0xC000, 0x7C000, false},
      {"modulated by the voice before", 0x400, 0x1000, 0x0004, 0xC000, 0x7C000, false},
      {"the interrupt armed", 0x400, 0x1000, 0, 0xC040, 0x7C000, false},
  };
  for (const Case& c : cases) {
    Spu spu;
    // Plain blocks all over sound RAM, no loop flags: the voice walks on.
    spu.write16(kControl, c.control);
    spu.write16(kIrqAddress, 0xFFFF);
    spu.write16(2 * 16 + 4, c.pitch);
    spu.write16(2 * 16 + 6, c.start);
    spu.write16(2 * 16 + 8, 0x00FF);
    spu.write16(kPitchModLow, c.pitch_mod);
    spu.run(1);  // the other voices fetch once and rest
    spu.write16(kKeyOnLow, 1u << 2);
    EXPECT_EQ(spu.controls_alone(256, c.unknown_from), c.alone) << c.name;
  }
}

// The worker's copy given the same writes, CD input and runs as a core rendering in place:
// the same samples and the same saved state, taken with runs still in flight, the samples taken
// in pieces as they come (without waiting) and the rest at the end.
TEST(SoundThread, RendersWhatTheCoreRendersInPlace) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    std::vector<testing::Instrument> instruments;
    Spu in_place = testing::busy_spu(seed, instruments);
    Spu control = in_place;
    SoundThread thread;
    thread.seed(in_place);
    std::mt19937 rng(seed * 7);
    std::vector<std::int16_t> want, got;
    for (int round = 0; round < 80; ++round) {
      std::vector<Spu::RegisterWrite> writes;
      control.write_log = &writes;
      for (unsigned i = 0, n = rng() % 6; i < n; ++i) {
        const std::mt19937 before = rng;
        testing::random_write(in_place, rng, instruments);
        std::mt19937 again = before;
        testing::random_write(control, again, instruments);
      }
      control.write_log = nullptr;
      for (const auto& [offset, value] : writes) thread.write16(offset, value);
      if (rng() % 3 == 0) {
        const auto cd = testing::random_cd_audio(rng, rng() % 400);
        in_place.push_cd_audio(cd);
        thread.push_cd_audio(cd);
      }
      const std::size_t samples = 1 + rng() % 2000;
      const std::size_t at = want.size();
      want.resize(at + 2 * samples);
      in_place.run(samples, std::span<std::int16_t>(want.data() + at, 2 * samples));
      thread.run(samples, true);
      if (rng() % 4 == 0) thread.take_rendered(got);
    }
    thread.finish();
    thread.take_rendered(got);
    EXPECT_EQ(got, want) << "seed " << seed;
    std::vector<std::uint8_t> got_state, want_state;
    thread.spu().shadow = in_place.shadow;
    thread.spu().save_into(got_state);
    in_place.save_into(want_state);
    EXPECT_TRUE(got_state == want_state) << "seed " << seed;
  }
}

// A worker whose jobs stop sleeps once its spin is over, instead of spinning on: told by the
// processor time it takes while this thread works, not by a flag it sets. A render wakes it, and
// a wait on it wakes it for the register writes it was left asleep with. Each wait bounded, a
// hang cut short by the kit's bound.
TEST(SoundThread, SleepsWhenItsJobsStopAndWakesForTheNext) {
  qel_testkit::within("the sound thread's sleeps", [] {
    std::vector<testing::Instrument> instruments;
    Spu in_place = testing::busy_spu(3, instruments);
    SoundThread thread;
    thread.seed(in_place);
    std::vector<std::int16_t> want, got;
    for (int round = 0; round < 4; ++round) {
      for (int k = 0; k < 100; ++k) {  // jobs close together, as a fast run hands them
        const std::size_t at = want.size();
        want.resize(at + 2 * 64);
        in_place.run(64, std::span<std::int16_t>(want.data() + at, 2 * 64));
        thread.run(64, true);
      }
      EXPECT_TRUE(qel_testkit::others_fall_quiet()) << "round " << round;
      EXPECT_TRUE(qel_testkit::awaited([&] { return thread.asleep(); })) << "round " << round;
      // Writes alone leave it asleep; the wait for them wakes it.
      in_place.write16(2 * 16 + 4, static_cast<std::uint16_t>(0x0800 + round));
      thread.write16(2 * 16 + 4, static_cast<std::uint16_t>(0x0800 + round));
      thread.finish();
      EXPECT_EQ(thread.spu().read_back(2 * 16 + 4), in_place.read_back(2 * 16 + 4));
    }
    thread.take_rendered(got);
    EXPECT_EQ(got, want);
  });
}

// A worker whose spin long waits had grown to the most spins less each time it outlasts it:
// woken for a render now and then, and asleep again after each, within six sleeps it spins the
// least. Each wait bounded, a hang cut short by the kit's bound.
TEST(SoundThread, ItsSpinShrinksEachTimeItSleeps) {
  qel_testkit::within("the sound thread's spin", [] {
    SpinBound grown;
    for (int k = 0; k < 20; ++k) grown.ended_at(grown.rounds() - 1);
    ASSERT_EQ(grown.rounds(), SpinBound::kMost);
    std::vector<testing::Instrument> instruments;
    SoundThread thread(grown);
    thread.seed(testing::busy_spu(2, instruments));
    std::vector<int> spins;
    for (int wake = 0; wake < 6; ++wake) {
      thread.run(64, false);
      thread.finish();
      ASSERT_TRUE(qel_testkit::awaited([&] { return thread.asleep(); })) << "wake " << wake;
      spins.push_back(thread.worker_spin_rounds());
    }
    for (std::size_t k = 1; k < spins.size(); ++k) {
      EXPECT_LT(spins[k], spins[k - 1] == SpinBound::kLeast ? SpinBound::kLeast + 1 : spins[k - 1])
          << "wake " << k;
    }
    EXPECT_EQ(spins.back(), SpinBound::kLeast);
  });
}

// The spin before a sleep follows the waits seen, within its bounds: a wait that ends within
// it leaves it at least twice that wait's length (up to the most), one that outlasts it at most
// half what it was, and it never leaves its bounds, on random waits of several seeds; waits that
// keep ending near its end take it up to the most, and a few that outlast it back to the least.
TEST(SpinBound, FollowsTheWaitsSeenWithinItsBounds) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    SpinBound bound;
    for (int k = 0; k < 2000; ++k) {
      const int before = bound.rounds();
      const int wait = static_cast<int>(rng() % (rng() % 2 == 0 ? 32 : 1200));
      if (wait < before) {
        bound.ended_at(wait);
        EXPECT_GE(bound.rounds(), std::min(2 * wait, SpinBound::kMost)) << seed << " " << k;
      } else {
        bound.overran();
        EXPECT_LE(bound.rounds(), std::max(SpinBound::kLeast, before / 2)) << seed << " " << k;
      }
      ASSERT_GE(bound.rounds(), SpinBound::kLeast) << seed << " " << k;
      ASSERT_LE(bound.rounds(), SpinBound::kMost) << seed << " " << k;
    }
  }
  SpinBound bound;
  for (int k = 0; k < 20; ++k) bound.ended_at(bound.rounds() - 1);
  EXPECT_EQ(bound.rounds(), SpinBound::kMost);
  for (int k = 0; k < 6; ++k) bound.overran();
  EXPECT_EQ(bound.rounds(), SpinBound::kLeast);
}

}  // namespace
}  // namespace qel_spu
