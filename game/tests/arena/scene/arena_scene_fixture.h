// The arena scene suite's fixture, over the rounds suite's worlds (the duel's fighters, or the
// kit's loaded from their files): the kit's scene tables laid in the overlay, scripts of the
// tests' own, the message window's wait, and runs that the task's yields suspend.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "arena/bout.h"
#include "arena/menus.h"
#include "arena/scene_script.h"
#include "arena_scene_ids.h"
#include "qel_testkit/arena/scene_scripts.h"
#include "qel_testkit/test_entry.h"
#include "tests/arena/rounds/arena_kit_fixture.h"

namespace arena_scene_test {

using namespace arena_rounds_test;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using Script = std::vector<u8>;

constexpr u16 kConfirmButton = arena::kButtonCircle;

template <class World>
class SceneOn : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    this->call(arena_fighting_test::kFixedTables);
    for (const auto& [address, bytes] : kit::scene_tables()) {
      std::memcpy(this->memory + address, bytes.data(), bytes.size());
    }
    this->set(kWindowWait, 0);
    this->set(kWaitsEnded, 0);
    this->set(arena::kSceneActor, kActor);
    this->clear_bout_log();
  }

  // Lays a script of the test's own and starts it.
  u32 start(const Script& bytes, u32 at = kScripts) {
    std::memcpy(this->memory + at, bytes.data(), bytes.size());
    this->call(kStartScript, {at});
    return at;
  }
  void run() { this->call(kRunScript); }
  u32 pc() const { return this->word(g::arena_scene_script_pc); }
  s32 state(u32 a) const { return this->sword(a + actor::state); }
  void press(u16 pressed) { this->set_half(pad::kPort0Pressed, pressed); }

  // Runs an entry that the task's yields suspend, `between` before each resumption; returns its
  // result and counts the yields, or nothing when it has not ended after `limit` of them.
  std::optional<u32> run_resumed(u32 entry, std::initializer_list<u32> args, u32 limit,
                                 const std::function<void()>& between = {}) {
    u32 k = 0;
    for (const u32 a : args) this->set(arena_fighting_test::kArgs + 4 * k++, a);
    yields = 0;
    auto r = qel_testkit::call_test_resumed(this->module, entry, 0, 0, 0, limit, [&] {
      yields++;
      if (between) between();
    });
    if (!r) return std::nullopt;
    return *r;
  }
  u32 yields = 0;

  // A kit scene (or the story ending) run to its end byte with a player between the frames: a
  // message the script has not shown yet waits on a page and then on its last page, and the
  // button is pressed every few frames. The arena's memory is hashed after each frame.
  struct Run {
    std::optional<u32> frames;
    std::vector<std::uint64_t> hashes;
  };
  static constexpr u32 kFrameLimit = 4000, kPressEvery = 8;
  Run run_scene(u32 scene) {
    Run out;
    s32 shown = this->sword(g::arena_scene_message_number);
    u32 pages = 0, frame = 0;
    out.frames = run_resumed(kRunScene, {scene, kFrameLimit}, kFrameLimit, [&] {
      frame++;
      if (this->sword(g::arena_scene_message_number) != shown) {
        shown = this->sword(g::arena_scene_message_number);
        pages = 2;
      }
      if (this->byte(kWindowWait) == 0 && pages > 0) {
        this->set_byte(kWindowWait, pages-- == 2 ? 2 : 1);
      }
      press(frame % kPressEvery == 0 ? kConfirmButton : 0);
      out.hashes.push_back(arena_hash());
    });
    return out;
  }
  std::uint64_t arena_hash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (u32 i = kArenaGlobalsFirst; i < kArenaGlobalsEnd; ++i)
      h = (h ^ this->memory[i]) * 1099511628211ull;
    return h;
  }
  // The kit's fighters in the tutorial's state and match kind, the player at both pads.
  void tutorial_bout() {
    this->set(g::system_rand_seed, 0x2718);
    this->round_start();
    this->set(g::arena_mode_state, 7);
    this->set(g::arena_mode_match_kind, 5);
    this->set_byte(kComputerFirst, 0);
    this->set_byte(kComputerSecond, 0);
  }
};

}  // namespace arena_scene_test
