// The target choice and the knock-down in the running battle frame: pad states scripted a
// frame each become the key codes the choice reads; at every pass the menu targets read from
// game memory name the candidates and the cursor the pass before set, and the arrows it set on
// a key change; a knock-down of three slots runs frames until their falls' countdowns reach 0.
#include <array>
#include <string>

#include "battle/global_addresses.h"
#include "battle_turns_fixture.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "tests/battle/shared/host/battle_target_model.h"

namespace battle_frame_test {
namespace battle_frame_targets_test {
namespace {

using battle_target_model::Layout;
using battle_target_model::nearest;

// One record of 28 bytes per slot, so slot 3's x lies at battle_area + 4 + 84 + 10. The x and z
// offsets address 16-bit fields.
constexpr u32 kSlots = game_globals::battle_area + 4, kSlotBytes = 28, kSlotX = 10, kSlotZ = 12,
              kSlotGear = 4;
// kSprites is a table of sprite addresses, one word per slot. The matrix is 32 bytes into the
// camera.
constexpr u32 kSprites = game_globals::battle_area + 35980,
              kCameraMatrix = game_globals::battle_camera + 32;
constexpr u32 kSpriteAnimations = 72, kSpriteCountdown = 158, kSpriteFrameBits = 168;
constexpr u32 kSpriteMotion = 172;
constexpr u32 kCandidateMask = game_globals::battle_target_candidate_mask,
              kCursor = game_globals::battle_target_cursor_slot,
              kArrows = game_globals::battle_direction_arrows;
constexpr u32 kFormation = game_globals::battle_formation, kObjects = game_globals::battle_objects,
              kTurnQueuePresent = game_globals::battle_turn_queue;
// Both are 16-bit masks in which bit s stands for slot s. The first names the slots to fall, the
// second gains them once they are down.
constexpr u32 kKnockedOut = game_globals::battle_area + 2616,
              kKnockedDown = game_globals::battle_knocked_down_mask;
constexpr u32 kCountingWhileDown = game_globals::battle_slots_counting_while_down,
              kSlotBitsTable = game_globals::battle_slot_bits;

// The pad state that gives each key code: the directions repeat, the buttons are pressed
// (key 6 means nothing to the choice).
PadState pad_for(u8 key) {
  // Indexed by the key code, so the order matters: key 2 gives a repeating state of 0x8000 and
  // nothing pressed.
  constexpr u16 kDirections[] = {0x2000, 0x4000, 0x8000, 0x1000};
  if (key < 4) return {0, kDirections[key]};
  return {key == 4 ? u16{0x0020} : key == 5 ? u16{0x0040} : u16{0x0080}, 0};
}

// Puts eleven slots with sprites and a simple camera under the turn fixture. A test calls lay_out
// after SetUp, as the sprite table is filled only there.
class FrameTargets : public BattleTurns {
 protected:
  void SetUp() override {
    BattleTurns::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // writes below would go on after a failed start.
    if (HasFatalFailure()) return;
    std::memset(memory + kTurnStateBlock, 0, 760);
    std::memset(memory + kTurnFormation, 0, 832);
    set(kFormation, kTurnFormation);
    set(kArrows, kTurnArrows);
    // Entry s holds the bit of slot s: entry 5 is 0x0020.
    for (u32 s = 0; s < 16; ++s) set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
    for (u32 s = 0; s < 11; ++s) {
      set_byte(kTurnQueuePresent + s, 1);
      set(kObjects + 4 * s, kTurnObjects + kTurnObjectStride * s);
    }
    // The view looks along +z from 4000 units before the stage.
    std::memset(memory + kCameraMatrix, 0, 20);
    // The 3x3 matrix is made of 16-bit entries in rows of three, so its diagonal is at bytes 0, 8
    // and 16; 4096 is 1.0. The 20 bytes cleared above end where the translation begins.
    for (u32 k = 0; k < 3; ++k) set_half(kCameraMatrix + 8 * k, 4096);
    set(kLookAtTranslation + 8, 4000);
    set(kRealTick, 1);
  }
  u32 sprite(u32 s) const { return kTurnSprites + kTurnSpriteStride * s; }
  void lay_out(const Layout& l) {
    for (u32 s = 0; s < 11; ++s) {
      set_half(kSlots + kSlotBytes * s + kSlotX, l.x[s]);
      set_half(kSlots + kSlotBytes * s + kSlotZ, l.z[s]);
      // The sprite is cleared first so that no countdown survives. Its slot number is then split
      // over two neighbouring words: slot 7 puts 1 in the motion word and 3 in the top two bits of
      // the word before it. The position repeats the slot's x and z with 16 fraction bits.
      std::memset(memory + sprite(s), 0, kTurnSpriteStride);
      set(sprite(s) + kSpriteMotion, s >> 2);
      set(sprite(s) + kSpriteFrameBits, (s & 3) << 30);
      set(sprite(s) + kSpriteAnimations, 0x80100000);
      set(sprite(s), static_cast<u32>(l.x[s]) << 16);
      set(sprite(s) + 8, static_cast<u32>(l.z[s]) << 16);
      set(kSprites + 4 * s, sprite(s));
    }
  }
};

TEST_F(FrameTargets, ChoiceMovesAndConfirmsAFramePassWithTheMenuTargetsInStep) {
  Layout l;
  const u16 points[][2] = {{100, 1000}, {300, 1000}, {500, 1000}, {300, 1300}, {300, 700}};
  // Slots 3 to 7 form a cross with slot 4 in its centre, which has a neighbour on each side.
  for (u32 k = 0; k < 5; ++k) l.x[3 + k] = points[k][0], l.z[3 + k] = points[k][1];
  for (u32 s = 0; s < 3; ++s) l.x[s] = static_cast<u16>(200 * s), l.z[s] = 200;
  lay_out(l);
  for (u32 s = 8; s < 11; ++s) set_byte(kTurnQueuePresent + s, 0);
  for (u32 k = 0; k < 5; ++k) l.candidates[k] = static_cast<u8>(3 + k);
  // The repeated 0 and 3 test a held key, 6 a pass that moves nothing, and 4 ends the choice.
  const std::vector<u8> script = {0, 0, 2, 1, 6, 3, 3, 4};
  set(kPadStates, static_cast<u32>(script.size()));
  for (u32 k = 0; k < script.size(); ++k) {
    const PadState p = pad_for(script[k]);
    // After a leading word with the count, each state takes four bytes, pressed then repeating:
    // state 2 is at 12 and 14.
    set_half(kPadStates + 4 + 4 * k, p.pressed);
    set_half(kPadStates + 6 + 4 * k, p.repeating);
  }
  set(kPadStatesTaken, 0);

  // The host's expectations: the cursor before each pass, the arrows after it.
  std::vector<u8> cursors = {3};
  std::vector<std::array<u8, 4>> arrows;
  // No key in the script has this value, so the first pass sets the arrows.
  u8 last = 0xFE;
  std::array<u8, 4> shown{};
  for (const u8 key : script) {
    u8 cursor = cursors.back();
    if (key < 4) cursor = nearest(l, cursor, key);
    if (key != last) {
      // An arrow is on where a move from the new cursor would reach another slot. When a key
      // repeats, the old arrows stay even if the cursor has moved.
      for (u32 d = 0; d < 4; ++d) shown[d] = nearest(l, cursor, d) != cursor;
      last = key;
    }
    cursors.push_back(cursor);
    arrows.push_back(shown);
  }
  u32 pass = 0;
  // Faults are gathered as text because a fatal assertion cannot be used in a handler that returns
  // a value.
  std::vector<std::string> faults;
  auto frame_yield = [this](const auto& call, auto& ram) {
    hosted.run_due_events(ram);
    // The frame's pacing waits on this count, so each vsync yield must advance it.
    if (call.arg(0) == kYieldVsync) set(kVblankCount, word(kVblankCount) + 1);
    return qel_core::module::ImportResult::done();
  };
  // The handler holds this test's locals by reference, so it must not run after the test body
  // returns.
  imports.on("yield",
             [&](const qel_core::module::ImportCall& call, qel_core::memory::GameMemory& ram) {
               if (call.arg(0) != kHighlightYield) return frame_yield(call, ram);
               if (pass > 2 * script.size()) return qel_core::module::ImportResult::trap();
               const std::string at = "pass " + std::to_string(pass) + ": ";
               const auto targets = qel_core::menu::targets(
                   ram, qel_core::context::Context{qel_core::context::Battle{.targeting = true}});
               if (!targets) {
                 faults.push_back(at + "no targets");
               } else {
                 // An entry without a ground slot becomes 99, which matches no candidate and is
                 // reported as a fault.
                 std::vector<u8> slots;
                 for (const auto& e : targets->entries)
                   slots.push_back(e.ground ? e.ground->slot : 99);
                 if (slots != std::vector<u8>{3, 4, 5, 6, 7}) faults.push_back(at + "candidates");
                 // The selection is an index into the entries, not a slot: the cursor on slot 3 is
                 // entry 0.
                 const auto sel = targets->selected;
                 if (!sel || slots[*sel] != cursors[pass]) faults.push_back(at + "cursor");
               }
               // Before the first pass no arrows have been set, so the check starts at pass 1 with
               // those of pass 0.
               for (u32 d = 0; pass > 0 && d < 4; ++d) {
                 if (byte(kTurnArrows + 230 + d) != arrows[pass - 1][d])
                   faults.push_back(at + "arrow " + std::to_string(d));
               }
               ++pass;
               return qel_core::module::ImportResult::done();
             });
  clear_log();
  EXPECT_EQ(call(kChooseTarget, {0x1000, 0, 0}), 1u);
  // The message is evaluated only when the expectation fails, so front() is never taken from an
  // empty list.
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(pass, script.size());
  EXPECT_EQ(states_taken(), script.size());
  // One frame a pass, each run by the frame itself.
  EXPECT_EQ(count(kTagMainList), script.size());
  EXPECT_EQ(byte(kCursor), cursors.back());
  // Bits 3 to 7; slots 8 to 10 were marked absent above.
  EXPECT_EQ(half(kCandidateMask), 0x00F8);
  const auto highlights = logged({kTagHighlight});
  ASSERT_EQ(highlights.size(), script.size());
  for (u32 p = 0; p < script.size(); ++p) EXPECT_EQ(highlights[p].args[0], 1u << cursors[p]);
}

TEST_F(FrameTargets, AKnockDownRunsFramesUntilTheFallsAreOver) {
  lay_out(Layout{});
  set(kFallFrames, 3);
  // Slot 9 is also in the counting mask below, so it is passed over: four slots are named, three
  // fall.
  set_half(kKnockedOut, (1 << 2) | (1 << 5) | (1 << 7) | (1 << 9));
  set_half(kKnockedDown, 0);
  set_half(kCountingWhileDown, 1 << 9);
  clear_log();
  EXPECT_EQ(call(kKnockDown), 3u);
  EXPECT_EQ(half(kKnockedDown), (1 << 2) | (1 << 5) | (1 << 7));
  EXPECT_EQ(count(kTagStartAnimation), 3u);
  EXPECT_EQ(count(kTagUploadImages), 3u);
  // The three falls run together, so three frames serve them all, not nine. The countdowns were 0
  // after lay_out too, so it is this count that shows the wait.
  EXPECT_EQ(count(kTagMainList), 3u);
  for (const u32 s : {2u, 5u, 7u}) EXPECT_EQ(half(sprite(s) + kSpriteCountdown), 0) << s;
  EXPECT_EQ(count(kTagObjectsIdle), 0u);
}

}  // namespace
}  // namespace battle_frame_targets_test
}  // namespace battle_frame_test
