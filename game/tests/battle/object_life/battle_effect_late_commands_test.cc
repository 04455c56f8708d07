// Effect script commands 42 to 117: one table, a row per command (the fields, globals and words
// before; whether it continued where, waited or returned; the fields, channel entries and
// globals after), carrying the rules' edge cases. Expected values are worked from the rules.
#include <functional>
#include <string>

#include "battle/global_addresses.h"
#include "battle_object_life_fixture.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_object_life_test {
namespace battle_effect_late_commands_test {
namespace {

// The rows' words start here. camera_move puts its helper script 0x100 bytes further on, so a
// row's words and the zero half-word after them have to stay below that offset.
constexpr u32 kScript = kStaging + 0x400;
// kWaits and kReturns share the field that otherwise holds a byte offset from kScript. They sit at
// the top of the u32 range, far beyond the length of a row's words, so they cannot be mistaken for
// a place where a run stopped.
constexpr u32 kWaits = 0xFFFFFFFE;
constexpr u32 kReturns = 0xFFFFFFFD;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kStartMode = game_globals::battle_start_mode;
constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index;
// The tables of the battle area lie end to end. Eleven slots of 28 bytes from offset 4 end at 312,
// where the event records begin, and 32 records of 72 bytes end at 2616, where the knocked-out
// mask lies. A slot number of 11 or more would therefore address event records, and clearing more
// than 32 records would overwrite the mask.
constexpr u32 kEvents = game_globals::battle_area + 312, kEventBytes = 72;
constexpr u32 kSlots = game_globals::battle_area + 4, kSlotBytes = 28;
constexpr u32 kKnockedOut = game_globals::battle_area + 2616;
constexpr u32 kGroups = game_globals::battle_formation_groups;
constexpr u32 kViewEye = game_globals::battle_camera_view_eye,
              kViewTarget = game_globals::battle_camera_view_target;
constexpr u32 kOrbitYaw = game_globals::battle_camera_orbit_yaw,
              kOrbitPitch = game_globals::battle_camera_orbit_pitch,
              kOrbitDistance = game_globals::battle_camera_orbit_distance;
constexpr u32 kOrbitHeight = game_globals::battle_camera_orbit_height,
              kLookYaw = game_globals::battle_camera_look_yaw,
              kLookDistance = game_globals::battle_camera_look_distance;
constexpr u32 kLookHeight = game_globals::battle_camera_look_height,
              kSnap = game_globals::battle_camera_snap,
              kWaitKind = game_globals::battle_camera_wait_kind;
constexpr u32 kWaitState = game_globals::battle_camera_wait_state;
constexpr u32 kHits = game_globals::battle_effect_hit_count,
              kPendingHits = game_globals::battle_pending_hit_count,
              kRequested = game_globals::battle_requested_single_action;
constexpr u32 kActionRequest = game_globals::sprite_single_action_request,
              kActionDone = game_globals::sprite_single_action_done;
// Entry fields of a camera channel.
constexpr u32 kEntryKind = 2, kEntryTag = 3, kEntryParams = 4, kEntryTime = 16, kEntryDuration = 18;

using battle_kit::EffectScript;

// The seed that makes the next rand() give r: the state after the step holds r in bits 16-30.
u32 seed_for(u32 r) {
  // These are the multiplier and, below, the increment of the generator's step, state = state *
  // 1103515245 + 12345. All arithmetic is modulo 2^32, so it has to stay in u32, where wrapping is
  // defined.
  const u32 a = 1103515245u;
  u32 inverse = a;
  // Newton's iteration for the inverse modulo 2^32. For an odd a, a * a is 1 modulo 8, so starting
  // from a itself gives 3 correct bits, and each pass doubles them: 6, 12, 24, 48. Four passes
  // already cover 32 bits and the fifth changes nothing. An even multiplier would have no inverse.
  for (int i = 0; i < 5; i++) inverse *= 2 - a * inverse;
  // Undoes the step: subtract the increment, then multiply by the inverse. The state after the
  // step is exactly r << 16 with its low half zero. r has to be below 32768, since bit 31 is not
  // part of the number returned.
  return ((r << 16) - 12345u) * inverse;
}

// Object 3 runs the scripts under test and object 4 stands by as another object for commands that
// name one, such as 87 and 110. The helpers write and read the machine's memory directly, so a row
// can set a state, run the script once and look at the result.
class Late : public ObjectLifeTest {
 public:
  void SetUp() override {
    ObjectLifeTest::SetUp();
    make(3);
    make(4);
  }
  // The table test calls this again for every row after freeing the objects, so a row starts with
  // fresh fields instead of what the row before left. The rows for command 107 rely on the model's
  // size: element 2 exists and element 3 does not.
  void make(u32 index) {
    create(index, 0, waiting_scripts_file(), gear_kit::build_model_file(model_file(3)).bytes);
    identity_world(index);
  }
  // The address is looked up on each call and should not be kept across a row, because the objects
  // are freed and created again between rows.
  u32 o() const { return object(3); }
  u32 h() const { return root(3); }
  // The root's translation is three 32-bit words while the target point below is three 16-bit
  // half-words. Several rows turn on that difference: a root at x 65536 has the same low half as a
  // target at 0, yet command 92 must not take them as equal.
  void at_point(s32 x, s32 y, s32 z) {
    set(h() + part::kTranslation, static_cast<u32>(x));
    set(h() + part::kTranslation + 4, static_cast<u32>(y));
    set(h() + part::kTranslation + 8, static_cast<u32>(z));
  }
  void target(s16 x, s16 y, s16 z) {
    set_half(o() + obj::kTargetPoint, static_cast<u16>(x));
    set_half(o() + obj::kTargetPoint + 2, static_cast<u16>(y));
    set_half(o() + obj::kTargetPoint + 4, static_cast<u16>(z));
  }
  s32 tr(u32 k) const { return static_cast<s32>(word(h() + part::kTranslation + 4 * k)); }
  s16 tp(u32 k) const { return static_cast<s16>(half(o() + obj::kTargetPoint + 2 * k)); }
  // The root and the arc tangent come from the machine's own routines, so an expected value
  // carries the same rounding as the command's. Replacing them with the host's maths could put an
  // expectation off by one.
  s32 sqrt(s32 v) { return static_cast<s32>(call(kSquareRoot, {static_cast<u32>(v)})); }
  s16 atan(s32 y, s32 x) {
    return static_cast<s16>(call(kArcTangent, {static_cast<u32>(y), static_cast<u32>(x)}));
  }
  s16 field(u32 offset) const { return static_cast<s16>(half(o() + offset)); }
  void run() { call(kRunScript, {o(), kPool, 0, 1, 0}); }
  // A move started on a camera channel through command 103.
  void camera_move(u32 n) {
    // The helper script lies apart from the row's words, so it can run from a row's setup without
    // overwriting them. It leaves the object's script position in the helper script. The table
    // test copes with that by setting the position only after the setup has run.
    put(kScript + 0x100, EffectScript()
                             .op(103, 0, {EffectScript::pair(0, static_cast<u8>(n)), 0, 10, 20})
                             .op(0)
                             .bytes());
    set(o() + obj::kScriptPc, kScript + 0x100);
    run();
    ASSERT_NE(channel(n), 0u);
  }
  // The table holds addresses of entries, and 0 means that no move runs on the channel. Check for
  // 0 before reading an entry, as expect_channel does.
  u32 channel(u32 n) const { return word(kCameraChannels + 4 * n); }
  std::vector<s16> params(u32 n) const {
    std::vector<s16> p;
    for (u32 k = 0; k < 6; k++)
      p.push_back(static_cast<s16>(half(channel(n) + kEntryParams + 2 * k)));
    return p;
  }
  // The channel's kind, tag, six parameters and duration.
  void expect_channel(u32 n, u8 kind, u8 tag, std::vector<s16> p, u16 duration) const {
    // Stops here when the channel is empty, since the reads below would otherwise go through
    // address 0. The time must still be 0, so this fits a move that has just been started. The
    // frame loop test also calls it on three successive frames, which requires that its frames do
    // not advance the entry's time.
    ASSERT_NE(channel(n), 0u) << "channel " << n;
    EXPECT_EQ(byte(channel(n)), 1);
    EXPECT_EQ(byte(channel(n) + kEntryKind), kind);
    EXPECT_EQ(byte(channel(n) + kEntryTag), tag);
    EXPECT_EQ(params(n), p);
    EXPECT_EQ(half(channel(n) + kEntryTime), 0);
    EXPECT_EQ(half(channel(n) + kEntryDuration), duration);
  }
  // The arguments follow the record's order, x, z, y at offsets 10, 12 and 14, and not the x, y, z
  // order of target and at_point. For example slot(5, 0, 10, 20, -30) is the point x 10, y -30, z
  // 20, which is what the row for command 81 expects.
  void slot(u32 n, u8 group, s16 x, s16 z, s16 y) {
    set_byte(kSlots + kSlotBytes * n, group);
    set_half(kSlots + kSlotBytes * n + 10, static_cast<u16>(x));
    set_half(kSlots + kSlotBytes * n + 12, static_cast<u16>(z));
    set_half(kSlots + kSlotBytes * n + 14, static_cast<u16>(y));
  }
};

struct Row {
  std::string name;
  // A command is an opcode byte, an operand byte and then its half-words, so its length is 2 plus
  // 2 per word: 44 with three words is 8 bytes long. The offsets in the ends field are worked out
  // from these lengths.
  EffectScript words;
  std::function<void(Late&)> before;
  u32 ends;  // continue: the offset the run stopped at (the word after); or kWaits / kReturns
  // May be empty, in which case the table test checks only the script position. It runs after that
  // check and may run the script again, as the first row for 105 does.
  std::function<void(Late&)> after;
};

// The words after every row's own: a command 1 that waits, so that a continuing command shows
// where it went on.
Row row(std::string name, EffectScript s, std::function<void(Late&)> before, u32 ends,
        std::function<void(Late&)> after = nullptr) {
  return {std::move(name), std::move(s), std::move(before), ends, std::move(after)};
}

std::vector<Row> rows() {
  using L = Late;
  using S = EffectScript;
  // No row for 42 or 43 sets the radius, so they depend on the value 1 that a newly created object
  // holds. 42 goes on when the point is closer than the radius and 43 when it is farther, so
  // distance 1 makes both wait.
  std::vector<Row> r;
  // Distance waits: with radius 1 only distance 0 lets 42 go on; 43 needs 2; equal waits.
  r.push_back(row(
      "42 radius 1 at distance 0 continues", S().op(42),
      [](L& t) {
        t.at_point(5, 0, 0);
        t.target(5, 0, 0);
      },
      2));
  r.push_back(row(
      "42 radius 1 at distance 1 waits", S().op(42),
      [](L& t) {
        t.at_point(4, 0, 0);
        t.target(5, 0, 0);
      },
      kWaits));
  r.push_back(row(
      "43 radius 1 at distance 1 waits", S().op(43),
      [](L& t) {
        t.at_point(4, 0, 0);
        t.target(5, 0, 0);
      },
      kWaits));
  r.push_back(row(
      "43 radius 1 at distance 2 continues", S().op(43),
      [](L& t) {
        t.at_point(3, 0, 0);
        t.target(5, 0, 0);
      },
      2));
  // The three words are a point, and from the origin the squared distance is 30 * 30 + 40 * 40 =
  // 2500. Setting the radius to the root of that, one more or one less puts the distance on the
  // limit or just to either side of it. 44 needs a distance below the radius and 45 one above it.
  r.push_back(row(
      "44 at distance equal to radius waits", S().op(44, 0, {30, 40, 0}),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.set_half(t.o() + obj::kRadius, t.sqrt(2500));
      },
      kWaits));
  r.push_back(row(
      "44 closer than radius continues after its three words", S().op(44, 0, {30, 40, 0}),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.set_half(t.o() + obj::kRadius, t.sqrt(2500) + 1);
      },
      8));
  r.push_back(row(
      "45 at distance equal to radius waits", S().op(45, 0, {30, 40, 0}),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.set_half(t.o() + obj::kRadius, t.sqrt(2500));
      },
      kWaits));
  r.push_back(row(
      "45 farther than radius continues", S().op(45, 0, {30, 40, 0}),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.set_half(t.o() + obj::kRadius, t.sqrt(2500) - 1);
      },
      8));
  // Handlers are armed from the arming command's own address.
  r.push_back(row(
      "46 arms P + W1 and copies radius", S().op(46, 1, {40}),
      [](L& t) { t.set_half(t.o() + obj::kRadius, 77); }, 4,
      [](L& t) {
        // The handler is relative to the address of the command itself, not to the word after it.
        // The command is the first in the script, so W1 40 gives kScript + 40.
        EXPECT_EQ(t.word(t.o() + obj::kProximityHandler), kScript + 40);
        EXPECT_EQ(t.half(t.o() + obj::kProximityRadius), 77);
      }));
  r.push_back(row(
      "46 with A 0 disarms and still copies radius", S().op(46, 0, {40}),
      [](L& t) {
        t.set(t.o() + obj::kProximityHandler, 5);
        t.target(1000, 0, 0);
        t.set_half(t.o() + obj::kRadius, 9);
      },
      4,
      [](L& t) {
        EXPECT_EQ(t.word(t.o() + obj::kProximityHandler), 0u);
        EXPECT_EQ(t.half(t.o() + obj::kProximityRadius), 9);
      }));
  r.push_back(row(
      "47 waits while a task runs", S().op(47), [](L& t) { t.set(kActiveTasks, 2); }, kWaits));
  r.push_back(row("47 continues with no task", S().op(47), nullptr, 2));
  r.push_back(row("50 with W1 4 goes on after its own words", S().op(50, 0, {4}), nullptr, 4));
  r.push_back(row("50 jumps back by a negative offset to the word before",
                  S().op(1, 0, {9}).op(50, 0, {-4}), nullptr, kWaits));
  // The jump rows share this layout. The jump takes bytes 0 to 3 and two waiting commands start at
  // 4 and 8. A jump of 8 stops on the second one, while falling through would stop at 4, so the
  // final position tells the two apart.
  r.push_back(row(
      "51 jumps when the start mode is set", S().op(51, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) { t.set_byte(kStartMode, 2); }, 8));
  r.push_back(row("51 goes on when it is 0", S().op(51, 0, {8}), nullptr, 4));
  r.push_back(row("52 jumps for an object not made from files",
                  S().op(52, 0, {8}).op(1, 0, {9}).op(1, 0, {9}), nullptr, 8));
  r.push_back(row(
      "52 goes on for one made from files", S().op(52, 0, {8}),
      [](L& t) { t.set_byte(t.o() + obj::kFromFiles, 1); }, 4));
  // rand() gives 0 to 32767, so this row and the next sit on both sides of the middle: 0 to 16383
  // goes on and 16384 to 32767 jumps, an even chance. seed_for makes the next draw exact.
  r.push_back(row(
      "53 does not jump on 16383", S().op(53, 0, {8}),
      [](L& t) { t.set(kRandSeed, seed_for(16383)); }, 4));
  r.push_back(row(
      "53 jumps on 16384", S().op(53, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) { t.set(kRandSeed, seed_for(16384)); }, 8));
  r.push_back(row(
      "54 resets the count, sets the length and arms P + W2", S().op(54, 1, {0xFFFF, 12}),
      [](L& t) { t.set_half(t.o() + obj::kTimerCount, 5); }, 6,
      [](L& t) {
        EXPECT_EQ(t.half(t.o() + obj::kTimerCount), 0);
        EXPECT_EQ(t.half(t.o() + obj::kTimerLength), 0xFFFF);
        EXPECT_EQ(t.word(t.o() + obj::kTimerHandler), kScript + 12);
      }));
  r.push_back(row("55 arms the ground handler at P + W1", S().op(55, 1, {-2}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.word(t.o() + obj::kGroundHandler), kScript - 2); }));
  r.push_back(row(
      "56 starts a homing turn on the root", S().op(56, 3, {S::pair(4, 5)}),
      [](L& t) { t.target(100, 0, 0); }, 4,
      [](L& t) { EXPECT_NE(t.word(t.h() + part::kRotationTween), 0u); }));
  r.push_back(row(
      "57 starts a yaw-only homing turn on the root", S().op(57, 3, {S::pair(4, 5)}),
      [](L& t) { t.target(100, 0, 0); }, 4,
      [](L& t) { EXPECT_NE(t.word(t.h() + part::kRotationTween), 0u); }));
  r.push_back(row(
      "58 with a pending end report waits as 47", S().op(58),
      [](L& t) {
        t.set_byte(t.o() + obj::kFromFiles, 1);
        t.set_byte(t.o() + obj::kNotify, 1);
        t.set(kActiveTasks, 1);
      },
      kWaits));
  // Command 58 looks through the event records from number 2, reading the type in byte 71, the
  // last byte of a record. Type 247 is passed over, so here record 2 is skipped and record 3
  // decides with 253. A task is kept active in these rows, because without one the wait could not
  // be told from going on.
  r.push_back(row(
      "58 with a record of type 253 after skipped ones goes on at once", S().op(58),
      [](L& t) {
        t.set_byte(t.o() + obj::kFromFiles, 1);
        t.set(kActiveTasks, 1);
        t.set_byte(kEvents + kEventBytes * 2 + 71, 247);
        t.set_byte(kEvents + kEventBytes * 3 + 71, 253);
      },
      2));
  r.push_back(row(
      "58 with type 254 waits", S().op(58),
      [](L& t) {
        t.set_byte(t.o() + obj::kFromFiles, 1);
        t.set(kActiveTasks, 1);
        t.set_byte(kEvents + kEventBytes * 2 + 71, 254);
      },
      kWaits));
  // With all of the records from 2 to 31 passed over, the search runs off its end without a
  // decision. The command then falls back on the task count, which is 1 here, and waits.
  r.push_back(row(
      "58 with every record 2 to 31 skipped waits as 47", S().op(58),
      [](L& t) {
        t.set_byte(t.o() + obj::kFromFiles, 1);
        t.set(kActiveTasks, 1);
        for (u32 k = 2; k < 32; k++) t.set_byte(kEvents + kEventBytes * k + 71, 247);
      },
      kWaits));
  r.push_back(row(
      "59 jumps when its own slot is knocked out", S().op(59, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) { t.set_half(kKnockedOut, 1u << 3); }, 8));
  // The mask has 16 bits, for indices 0 to 15. All of them are set here, so a shift that wrapped
  // index 16 round to bit 0 would wrongly jump.
  r.push_back(row(
      "59 never jumps for index 16", S().op(59, 0, {8}),
      [](L& t) {
        t.set_byte(t.o() + obj::kIndex, 16);
        t.set_half(kKnockedOut, 0xFFFF);
      },
      4));
  // The operand 2 goes to the lookup of the bank's id. The word holds effect 5 and 30 as two
  // bytes, the effect is added to the id to give (7 << 16) + 5, and the slide is asked for with
  // volume 0 and 30.
  r.push_back(row(
      "60 fades the bank's effect to silence", S().op(60, 2, {S::pair(5, 30)}),
      [](L& t) { t.set(kSoundBankId, 7u << 16); }, 4,
      [](L& t) {
        const auto ids = t.calls_of(kTagSoundBankId);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(ids[0].args[1], 2u);
        const auto slides = t.calls_of(kTagSlideVolume);
        ASSERT_EQ(slides.size(), 1u);
        EXPECT_EQ(slides[0].args[0], (7u << 16) + 5);
        EXPECT_EQ(slides[0].args[1], 0u);
        EXPECT_EQ(slides[0].args[2], 30u);
      }));
  r.push_back(row(
      "61 at depth 1 continues whatever its operand", S().op(61, 2),
      [](L& t) { t.set_byte(t.o() + obj::kDepth, 1); }, 2));
  // A depth of 3 means two queued entries, for levels 2 and 3. They hold scripts 1 and 3, so
  // operand 2 matches neither, and the depth has to stay as it was.
  r.push_back(row(
      "61 with its script not queued continues", S().op(61, 2),
      [](L& t) {
        t.set_byte(t.o() + obj::kDepth, 3);
        t.set_byte(t.o() + obj::kRequestScripts, 1);
        t.set_byte(t.o() + obj::kRequestScripts + 1, 3);
      },
      2, [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kDepth), 3); }));
  // Command 62: classes 0 0 5 5 4 5 4...
  const auto event = [](L& t, u32 slot, u8 code) {
    // The index is stored one above the record it selects: 2 here goes with record 1. An index of
    // 0 means there is no record, as the row without an event record shows. The slot's code is the
    // byte at 24 plus the slot number.
    t.set(kAreaEventIndex, 2);
    t.set_byte(kEvents + kEventBytes * 1 + 24 + slot, code);
  };
  // The command jumps when all of the selected slots pass its test. With no slot selected there is
  // none to fail, so it jumps.
  r.push_back(row(
      "62 with an empty mask jumps", S().op(62, 1, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) { t.set_half(kSelectedMask, 0); }, 8));
  // No code falls into class 1, 2, 3, 6 or 7, so these operands fail whatever the slot holds. The
  // slot is given a code equal to the operand to show that the class is compared and not the code
  // itself: code 2, for instance, has class 5 and fails operand 2.
  for (u8 a : {1, 2, 3, 6, 7}) {
    r.push_back(row(
        "62 operand " + std::to_string(a) + " never passes a selected slot", S().op(62, a, {8}),
        [event, a](L& t) {
          t.set_half(kSelectedMask, 1u << 4);
          event(t, 4, a == 1 ? 0 : a);
        },
        4));
  }
  r.push_back(row(
      "62 operand 4 passes codes 4 and 6 up", S().op(62, 4, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [event](L& t) {
        t.set_half(kSelectedMask, (1u << 4) | (1u << 12));
        event(t, 4, 4);
        event(t, 12, 200);
      },
      8));
  r.push_back(row(
      "62 operand 4 fails a code 5", S().op(62, 4, {8}),
      [event](L& t) {
        t.set_half(kSelectedMask, 1u << 4);
        event(t, 4, 5);
      },
      4));
  // Mask 7 << 2 selects slots 2, 3 and 4, whose codes 2, 3 and 5 are the ones of class 5. One slot
  // with another class would stop the jump, since all three have to pass.
  r.push_back(row(
      "62 operand 5 passes 2, 3 and 5", S().op(62, 5, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [event](L& t) {
        t.set_half(kSelectedMask, 7u << 2);
        event(t, 2, 2);
        event(t, 3, 3);
        event(t, 4, 5);
      },
      8));
  r.push_back(row(
      "62 operand 0 passes 0 and 1", S().op(62, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [event](L& t) {
        t.set_half(kSelectedMask, 3u);
        event(t, 0, 0);
        event(t, 1, 1);
      },
      8));
  r.push_back(row(
      "62 without an event record fails the code tests", S().op(62, 0, {8}),
      [](L& t) {
        t.set_half(kSelectedMask, 1u);
        t.set(kAreaEventIndex, 0);
      },
      4));
  r.push_back(row(
      "62 operand 8 passes objects with flag bit 1", S().op(62, 8, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) {
        t.set_half(kSelectedMask, 1u << 3);
        t.set_half(t.o() + obj::kFlags, 2);
      },
      8));
  r.push_back(row(
      "62 operand 8 fails an empty slot", S().op(62, 8, {8}),
      [](L& t) { t.set_half(kSelectedMask, 1u << 5); }, 4));
  // Slot 5 is empty and there is no event record, which makes operand 8 and the code tests fail.
  // Operand 9 looks at neither.
  r.push_back(row(
      "62 operand 9 always jumps", S().op(62, 9, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) {
        t.set_half(kSelectedMask, 1u << 5);
        t.set(kAreaEventIndex, 0);
      },
      8));
  r.push_back(row("63 asks for the results", S().op(63), nullptr, 2,
                  [](L& t) { EXPECT_EQ(t.calls_of(kTagShowResults).size(), 1u); }));
  r.push_back(row("64 with 1 frame sets the angles at once", S().op(64, 1, {10, 20, 30}), nullptr,
                  8, [](L& t) {
                    EXPECT_EQ(t.half(t.h() + part::kRotation), 10);
                    EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 20);
                    EXPECT_EQ(t.half(t.h() + part::kRotation + 4), 30);
                  }));
  // 4096 is a full turn, but the sum 4000 + 200 is kept as 4200 and not reduced to 104. Code that
  // compares angles has to allow for values of 4096 and above.
  r.push_back(row(
      "65 asks for 4200 from 4000 plus 200", S().op(65, 1, {0, 200, 0}),
      [](L& t) { t.set_half(t.h() + part::kRotation + 2, 4000); }, 8,
      [](L& t) { EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 4200); }));
  // The height difference is 100 - 0 and the flat distance is the root of 0 * 0 + 100 * 100, so
  // the pitch is the arc tangent of 100 over 100. The yaw takes the differences the other way
  // round, root minus target: 0 in x and 0 - (-100) = 100 in z.
  r.push_back(row(
      "66 faces the point: pitch target minus root, yaw root minus target", S().op(66, 1),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.target(0, 100, -100);
      },
      2,
      [](L& t) {
        EXPECT_EQ(static_cast<s16>(t.half(t.h() + part::kRotation)),
                  t.atan(100, t.sqrt(100 * 100)));
        EXPECT_EQ(static_cast<s16>(t.half(t.h() + part::kRotation + 2)), t.atan(0, 100));
      }));
  r.push_back(row(
      "66 on the point starts no turn", S().op(66, 1),
      [](L& t) {
        t.at_point(1, 2, 3);
        t.target(1, 2, 3);
        t.set_half(t.h() + part::kRotation + 2, 77);
      },
      2, [](L& t) { EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 77); }));
  // The flat distance is 0, so there is no heading to turn to even though the point is 88 higher.
  // The yaw of 77 is a marker that any turn would replace.
  r.push_back(row(
      "67 starts none when only the heights differ", S().op(67, 1),
      [](L& t) {
        t.at_point(1, 2, 3);
        t.target(1, 90, 3);
        t.set_half(t.h() + part::kRotation + 2, 77);
      },
      2, [](L& t) { EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 77); }));
  // The yaw is the arc tangent of 100 - 0 in x over 0 in z, a quarter turn, 1024 of 4096. The
  // height of 500 would show up in the pitch if the command used it.
  r.push_back(row(
      "67 turns in yaw only", S().op(67, 1),
      [](L& t) {
        t.at_point(100, 0, 0);
        t.target(0, 500, 0);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.half(t.h() + part::kRotation), 0);
        EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 1024);
      }));
  r.push_back(row("68 sets spin", S().op(68, 0, {1, -2, 3}), nullptr, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kSpin + 2), -2); }));
  r.push_back(row(
      "69 wraps 32767 plus 1", S().op(69, 0, {1, 0, 0}),
      [](L& t) { t.set_half(t.o() + obj::kSpin, 32767); }, 8,
      [](L& t) { EXPECT_EQ(t.field(obj::kSpin), -32768); }));
  r.push_back(row("70 sets the spin step", S().op(70, 0, {4, 5, 6}), nullptr, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kSpinStep + 4), 6); }));
  r.push_back(row(
      "71 adds to it", S().op(71, 0, {4, 5, 6}),
      [](L& t) { t.set_half(t.o() + obj::kSpinStep + 4, 10); }, 8,
      [](L& t) { EXPECT_EQ(t.field(obj::kSpinStep + 4), 16); }));
  r.push_back(row("72 sets the child byte", S().op(72, 9), nullptr, 2,
                  [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kChildOfFile), 9); }));
  r.push_back(row("73 sets the root's translation sign-extended", S().op(73, 0, {-5, 6, -7}),
                  nullptr, 8, [](L& t) {
                    EXPECT_EQ(t.tr(0), -5);
                    EXPECT_EQ(t.tr(1), 6);
                    EXPECT_EQ(t.tr(2), -7);
                  }));
  // The slot's x is a 16-bit -100 and is widened without its sign: 65536 - 100 = 65436. Command 73
  // differs, as it widens its words with the sign. The root's y is not taken from the slot and
  // stays at 2.
  r.push_back(row(
      "74 on a slot with a negative x takes it unsigned", S().op(74, 4),
      [](L& t) {
        t.slot(4, 0, -100, 50, 9);
        t.at_point(1, 2, 3);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.tr(0), 65436);
        EXPECT_EQ(t.tr(1), 2);
        EXPECT_EQ(t.tr(2), 50);
      }));
  r.push_back(row(
      "74 with a slot past the eleven leaves the root", S().op(74, 12),
      [](L& t) { t.at_point(1, 2, 3); }, 2,
      [](L& t) {
        EXPECT_EQ(t.tr(0), 1);
        EXPECT_EQ(t.tr(2), 3);
      }));
  // The distance is 500, and the offsets from the target are scaled by radius over distance plus
  // one. In whole numbers that is 100 * 300 / 501 = 59 and 100 * 400 / 501 = 79, slightly inside
  // the radius of 100.
  r.push_back(row(
      "74 with 251 lands at about radius on the line", S().op(74, 251),
      [](L& t) {
        t.at_point(300, 0, 400);
        t.target(0, 0, 0);
        t.set_half(t.o() + obj::kRadius, 100);
      },
      2,
      [](L& t) {
        const s32 d = t.sqrt(300 * 300 + 400 * 400);
        EXPECT_EQ(t.tr(0), 100 * 300 / (d + 1));
        EXPECT_EQ(t.tr(1), 0);
        EXPECT_EQ(t.tr(2), 100 * 400 / (d + 1));
      }));
  // The distance is 0 here. The one added to the divisor keeps the division defined, and the
  // offsets are 0, so the root ends on the point it started from and the radius has no effect.
  r.push_back(row(
      "74 with 251 on the point stays", S().op(74, 251),
      [](L& t) {
        t.at_point(7, 8, 9);
        t.target(7, 8, 9);
        t.set_half(t.o() + obj::kRadius, 100);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.tr(0), 7);
        EXPECT_EQ(t.tr(1), 8);
        EXPECT_EQ(t.tr(2), 9);
      }));
  r.push_back(row("75 sets velocity", S().op(75, 0, {1, 2, 3}), nullptr, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), 3); }));
  // 0x8001 is -32767 as a signed half-word. Adding -2 gives -32769, which does not fit and wraps
  // to 32767. The sum is not limited to the range.
  r.push_back(row(
      "76 adds to it, wrapping", S().op(76, 0, {0, 0, -2}),
      [](L& t) { t.set_half(t.o() + obj::kVelocity + 4, 0x8001); }, 8,
      [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), 32767); }));
  r.push_back(row("77 sets acceleration", S().op(77, 0, {1, 2, 3}), nullptr, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kAcceleration), 1); }));
  r.push_back(row(
      "78 adds to it", S().op(78, 0, {1, 2, 3}),
      [](L& t) { t.set_half(t.o() + obj::kAcceleration, 5); }, 8,
      [](L& t) { EXPECT_EQ(t.field(obj::kAcceleration), 6); }));
  // 79: d 400 over 0 frames as over 1; size 4096; v = 400 * 4096 / 4096 / 2 = 200, negated when
  // the yaw lies within a quarter turn of the heading from the target to the object.
  r.push_back(row(
      "79 with A 0 as A 1, facing away from the target", S().op(79, 0),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.target(0, 0, 400);
        t.set_half(t.h() + part::kRotation + 2, 0);
      },
      2, [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), t.sqrt(400 * 400) / 2); }));
  // The object is at z 0 and the target at z 400, so the heading from the target to the object is
  // a half turn, 2048. A yaw of 2048 matches it and the sign flips. The yaw of 0 in the row before
  // is a half turn away, which is outside the quarter turn, so the speed stays positive.
  r.push_back(row(
      "79 toward the object's own side negates", S().op(79, 1),
      [](L& t) {
        t.at_point(0, 0, 0);
        t.target(0, 0, 400);
        t.set_half(t.h() + part::kRotation + 2, 2048);
      },
      2, [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), -(t.sqrt(400 * 400) / 2)); }));
  r.push_back(row(
      "80 sets the point and clears the code", S().op(80, 0, {-1, 2, 3}),
      [](L& t) { t.set_half(t.o() + obj::kTargetCode, 0); }, 8,
      [](L& t) {
        EXPECT_EQ(t.tp(0), -1);
        EXPECT_EQ(t.tp(2), 3);
      }));
  return r;
}

std::vector<Row> rows_from_81() {
  using L = Late;
  using S = EffectScript;
  std::vector<Row> r;
  const auto pair = [](L& t, u32 n, std::vector<s16> p) {
    // A pair is 12 bytes, two points of three half-words. The first three values are the point
    // that command 90 takes and the last three the one that command 89 takes. p has to hold at
    // least six values, as there is no check on its length.
    for (u32 k = 0; k < 6; k++)
      t.set_half(kSceneData + 1148 + 12 * n + 2 * k, static_cast<u16>(p[k]));
  };
  r.push_back(row(
      "81 takes a slot's x, y and z and clears the code", S().op(81, 5),
      [](L& t) {
        t.slot(5, 0, 10, 20, -30);
        t.set_half(t.o() + obj::kTargetCode, 0);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.tp(0), 10);
        EXPECT_EQ(t.tp(1), -30);
        EXPECT_EQ(t.tp(2), 20);
      }));
  r.push_back(row(
      "81 with a slot past the eleven leaves the point", S().op(81, 12),
      [](L& t) { t.target(1, 2, 3); }, 2,
      [](L& t) {
        EXPECT_EQ(t.tp(0), 1);
        EXPECT_EQ(t.tp(2), 3);
      }));
  // The four words go to the half-words at 90, 100, 102 and 104, and the code takes the operand.
  // The target point itself has to keep its x of 1, so storing these fields does not yet work out
  // a new point.
  r.push_back(row(
      "82 with A 0 stores the target fields only", S().op(82, 0, {2, 7, -8, 9}),
      [](L& t) { t.target(1, 2, 3); }, 10,
      [](L& t) {
        EXPECT_EQ(t.field(obj::kTargetCode), 0);
        EXPECT_EQ(t.field(90), 2);
        EXPECT_EQ(t.field(100), 7);
        EXPECT_EQ(t.field(102), -8);
        EXPECT_EQ(t.field(104), 9);
        EXPECT_EQ(t.tp(0), 1);
      }));
  r.push_back(row(
      "83 with no ground under the point puts y at 0", S().op(83),
      [](L& t) { t.target(40, 90, 50); }, 2,
      [](L& t) {
        EXPECT_EQ(t.tp(0), 40);
        EXPECT_EQ(t.tp(1), 0);
        EXPECT_EQ(t.tp(2), 50);
      }));
  // 4096 stands for a scale of one, so 2048 halves the value: -101 / 2 = -50.5, which becomes -51.
  // The result is rounded down and not toward zero, which would give -50.
  r.push_back(row(
      "84 scales by the root's z scale and the object's", S().op(84, 0, {-101}),
      [](L& t) { t.set_half(t.h() + part::kScale + 4, 2048); }, 4,
      [](L& t) { EXPECT_EQ(t.field(obj::kRadius), -51); }));
  r.push_back(row(
      "85 adds the scaled value", S().op(85, 0, {100}),
      [](L& t) {
        t.set_half(t.h() + part::kScale + 4, 2048);
        t.set_half(t.o() + obj::kRadius, 10);
      },
      4, [](L& t) { EXPECT_EQ(t.field(obj::kRadius), 60); }));
  // The half scale is set here too, so that the result shows it is not used: 10 + 100 = 110, where
  // command 85 with the same values gives 10 + 50 = 60.
  r.push_back(row(
      "86 adds unscaled", S().op(86, 0, {100}),
      [](L& t) {
        t.set_half(t.h() + part::kScale + 4, 2048);
        t.set_half(t.o() + obj::kRadius, 10);
      },
      4, [](L& t) { EXPECT_EQ(t.field(obj::kRadius), 110); }));
  r.push_back(row(
      "87 adds the target object's radius", S().op(87, 4),
      [](L& t) { t.set_half(t.o() + obj::kRadius, 10); }, 2,
      [](L& t) {
        EXPECT_EQ(t.field(obj::kRadius), 10 + static_cast<s32>(t.call(kObjectRadius, {4})));
      }));
  r.push_back(row(
      "87 adds 0 for an empty slot", S().op(87, 6),
      [](L& t) { t.set_half(t.o() + obj::kRadius, 10); }, 2,
      [](L& t) { EXPECT_EQ(t.field(obj::kRadius), 10); }));
  r.push_back(row(
      "88 with A 0 clears part and offset", S().op(88, 0),
      [](L& t) {
        t.set_half(t.o() + 90, 5);
        t.set_half(t.o() + 102, 5);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.field(90), 0);
        EXPECT_EQ(t.field(102), 0);
      }));
  r.push_back(row(
      "89 takes the second point of a pair", S().op(89, 2),
      [pair](L& t) {
        pair(t, 2, {1, 2, 3, 4, -5, 6});
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.tp(0), 4);
        EXPECT_EQ(t.tp(1), -5);
        EXPECT_EQ(t.tp(2), 6);
      }));
  r.push_back(row(
      "90 the first", S().op(90, 2),
      [pair](L& t) {
        pair(t, 2, {1, 2, 3, 4, -5, 6});
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.tp(0), 1);
        EXPECT_EQ(t.tp(1), 2);
        EXPECT_EQ(t.tp(2), 3);
      }));
  // Operand 1 raises a depth of 0 to 1 and leaves a higher one alone, so a script that has already
  // gone to depth 3 does not lose its queued levels.
  for (u8 depth : {0, 3}) {
    r.push_back(row(
        "91 with A 1 at depth " + std::to_string(depth), S().op(91, 1),
        [depth](L& t) { t.set_byte(t.o() + obj::kDepth, depth); }, 2,
        [depth](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kDepth), depth == 0 ? 1 : 3); }));
  }
  r.push_back(row(
      "91 with A 2 at depth 1 clears it and continues", S().op(91, 2),
      [](L& t) { t.set_byte(t.o() + obj::kDepth, 1); }, 2,
      [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kDepth), 0); }));
  r.push_back(row(
      "91 with A 0 sets depth 0", S().op(91, 0), [](L& t) { t.set_byte(t.o() + obj::kDepth, 4); },
      2, [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kDepth), 0); }));
  // 65536 has a low half of 0, the same as the target's x. The comparison has to use the root's
  // full 32-bit word, with the target's half-words widened to match. The next row, at x -3, needs
  // that widening to keep the sign.
  r.push_back(row(
      "92 does not jump for x 65536 against 0", S().op(92, 0, {8}),
      [](L& t) {
        t.at_point(65536, 0, 0);
        t.target(0, 0, 0);
      },
      4));
  r.push_back(row(
      "92 jumps on the point", S().op(92, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) {
        t.at_point(-3, 4, 5);
        t.target(-3, 4, 5);
      },
      8));
  r.push_back(row("93 writes the half-word after element 1's scale", S().op(93, 9, {1}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.half(Late::el(t.h(), 1) + 82), 9); }));
  r.push_back(row("94 sets the scale", S().op(94, 0, {-2}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.field(obj::kScale), -2); }));
  r.push_back(row("95 sets the flags", S().op(95, 0, {0x1234}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.half(t.o() + obj::kFlags), 0x1234); }));
  // Group 2's area is at 2 * 8 = 16 bytes into the table and holds x, z, x, z for its two corners.
  // Read unsigned, the x centre is (65534 + 2) / 2 = 32768, stored in the half-word as -32768.
  // Read signed it would be (-2 + 2) / 2 = 0. The z centre is (10 + 30) / 2 = 20.
  r.push_back(row(
      "96 centres on the group area, read unsigned", S().op(96),
      [](L& t) {
        t.slot(3, 2, 0, 0, 0);
        t.set_half(kSceneData + 256 + 16, 0xFFFE);
        t.set_half(kSceneData + 256 + 18, 10);
        t.set_half(kSceneData + 256 + 20, 2);
        t.set_half(kSceneData + 256 + 22, 30);
        t.target(1, 2, 3);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.tp(0), -32768);
        EXPECT_EQ(t.tp(1), 0);
        EXPECT_EQ(t.tp(2), 20);
      }));
  r.push_back(row(
      "96 for index 11 leaves the point", S().op(96),
      [](L& t) {
        t.set_byte(t.o() + obj::kIndex, 11);
        t.target(1, 2, 3);
      },
      2, [](L& t) { EXPECT_EQ(t.tp(0), 1); }));
  r.push_back(row(
      "97 jumps when group 24 + g has members", S().op(97, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) {
        t.slot(3, 2, 0, 0, 0);
        t.set_byte(kGroups + 4 * 26, 1);
      },
      8));
  r.push_back(row(
      "97 does not for an empty one", S().op(97, 0, {8}),
      [](L& t) {
        t.slot(3, 2, 0, 0, 0);
        t.set_byte(kGroups + 4 * 26, 0);
      },
      4));
  // Index 11 is past the eleven slots, so it has no group. Group 24 is given a member to show that
  // the command does not treat a missing slot as group 0.
  r.push_back(row(
      "97 for index 11 does not jump", S().op(97, 0, {8}),
      [](L& t) {
        t.set_byte(t.o() + obj::kIndex, 11);
        t.set_byte(kGroups + 4 * 24, 1);
      },
      4));
  r.push_back(row("98 sets element 1's rotation", S().op(98, 0, {1, 5, 6, 7}), nullptr, 10,
                  [](L& t) { EXPECT_EQ(t.half(Late::el(t.h(), 1) + part::kRotation + 4), 7); }));
  // The events start right after the command's own 4 bytes, at kScript + 4, and W1 gives the
  // distance from the command to where the script goes on. Here the 8 bytes between 4 and 12 stand
  // for the events and are not run as commands.
  r.push_back(row("99 plays the script's own events and jumps past them",
                  S().op(99, 2, {12}).op(1, 0, {9}).op(1, 0, {9}).op(1, 0, {9}), nullptr, 12,
                  [](L& t) {
                    EXPECT_EQ(t.field(obj::kAnimFrame), 0);
                    EXPECT_EQ(t.field(154), -1);
                    EXPECT_EQ(t.field(156), 0);
                    EXPECT_EQ(t.field(158), 2);
                    EXPECT_EQ(t.word(t.o() + 160), kScript + 4);
                  }));
  r.push_back(row("100 sets the surface gravity", S().op(100, 0, {-9}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.field(62), -9); }));
  // Camera look-at and eye moves.
  const auto view = [](L& t) {
    // All six values differ, 10 to 12 for the target and -20 to -22 for the eye, so a swapped
    // axis, or an eye used in place of a target, shows up in the channel's first three parameters.
    for (u32 k = 0; k < 3; k++) {
      t.set_half(kViewTarget + 2 * k, static_cast<u16>(10 + k));
      t.set_half(kViewEye + 2 * k, static_cast<u16>(-20 - static_cast<s32>(k)));
    }
  };
  r.push_back(row("101 with code 249 and no selection passes 13",
                  S().op(101, 3, {S::pair(6, 249), S::pair(0, 40), 4096}), view, 8, [](L& t) {
                    t.expect_channel(
                        7, 3, 6, {10, 11, 12, 3, static_cast<s16>(t.call(kObjectHeight, {3})), 13},
                        40);
                  }));
  // Mask 0x0120 has bits 5 and 8 set, and the lowest, 5, becomes the last parameter. With an empty
  // mask the row above expects 13 instead. Code 249 stands for the script's own object, which is
  // why the fourth parameter is 3.
  r.push_back(row(
      "101 with code 249 passes the lowest selected slot",
      S().op(101, 3, {S::pair(6, 249), S::pair(0, 40), 0}),
      [view](L& t) {
        view(t);
        t.set_half(kSelectedMask, 0x0120);
      },
      8,
      [](L& t) {
        t.expect_channel(7, 3, 6, {10, 11, 12, 3, 0, 5}, 40);
      }));
  r.push_back(row("101 with another code passes -1",
                  S().op(101, 3, {S::pair(6, 4), S::pair(0, 40), 0}), view, 8, [](L& t) {
                    t.expect_channel(7, 3, 6, {10, 11, 12, 4, 0, -1}, 40);
                  }));
  r.push_back(row("101 on an empty slot with -100 passes -1",
                  S().op(101, 3, {S::pair(6, 6), S::pair(0, 40), -100}), view, 8, [](L& t) {
                    t.expect_channel(7, 3, 6, {10, 11, 12, 6, -1, -1}, 40);
                  }));
  // For a fixed point the last three parameters are the point, with the third word added to its
  // height: y 2 + 5 = 7. The kind is 3 + 2 = 5, unlike the object codes above, where it is the
  // operand itself.
  r.push_back(row(
      "101 with 246 aims at the target point, kind A + 2",
      S().op(101, 3, {S::pair(6, 246), S::pair(0, 40), 5}),
      [view](L& t) {
        view(t);
        t.target(1, 2, 3);
      },
      8,
      [](L& t) {
        t.expect_channel(7, 5, 6, {10, 11, 12, 1, 7, 3}, 40);
      }));
  // The pair's number is the first byte of the second word, 2 here, and the 40 beside it is the
  // duration. The third word is again added to the height, -5 + 5 = 0.
  r.push_back(row(
      "102 with 244 moves the eye to the pair's second point",
      S().op(102, 3, {S::pair(6, 244), S::pair(2, 40), 5}),
      [view, pair](L& t) {
        view(t);
        pair(t, 2, {1, 2, 3, 4, -5, 6});
      },
      8,
      [](L& t) {
        t.expect_channel(8, 5, 6, {-20, -21, -22, 4, 0, 6}, 40);
      }));
  r.push_back(row(
      "102 with 245 to its first", S().op(102, 3, {S::pair(6, 245), S::pair(2, 40), 5}),
      [view, pair](L& t) {
        view(t);
        pair(t, 2, {1, 2, 3, 4, -5, 6});
      },
      8,
      [](L& t) {
        t.expect_channel(8, 5, 6, {-20, -21, -22, 1, 7, 3}, 40);
      }));
  // Command 103: s = (facing + a) AND 0xFFF; a shortest turn to b - a.
  const auto facing = [](L& t) {
    // The object's yaw of 500 and the camera's 0x1010 are chosen to be far apart. The camera value
    // counts modulo 4096, so it is 0x10, and a start taken from the wrong one of the two is easy
    // to see.
    t.set_half(t.h() + part::kRotation + 2, 500);
    t.set_half(kOrbitYaw, 0x1010);
  };
  // The start is 500 + 100 = 600. The way from 100 to 4000 is 3900, and the shorter way round is
  // 3900 - 4096 = -196, so the move ends at 404. The next row turns this about: (500 + 4000)
  // modulo 4096 = 404, ending at 600.
  r.push_back(row("103 from s to s - 196",
                  S().op(103, 1, {S::pair(9, 0), S::pair(0, 30), 100, 4000}), facing, 10, [](L& t) {
                    t.expect_channel(0, 3, 9, {600, 0, 0, 404, 0, 0}, 30);
                  }));
  r.push_back(row("103 from s to s + 196",
                  S().op(103, 1, {S::pair(9, 0), S::pair(0, 30), 4000, 100}), facing, 10, [](L& t) {
                    t.expect_channel(0, 3, 9, {404, 0, 0, 600, 0, 0}, 30);
                  }));
  r.push_back(row("103 with bit 5 of A ignores the facing",
                  S().op(103, 0x21, {S::pair(9, 1), S::pair(0, 30), 100, 200}), facing, 10,
                  [](L& t) {
                    t.expect_channel(1, 3, 9, {100, 0, 0, 200, 0, 0}, 30);
                  }));
  r.push_back(row("103 on channel 2 never adds it",
                  S().op(103, 1, {S::pair(9, 2), S::pair(0, 30), 100, 200}), facing, 10, [](L& t) {
                    t.expect_channel(2, 3, 9, {100, 0, 0, 200, 0, 0}, 30);
                  }));
  // The flag moves the start to the camera's 16 + 100 = 116, but the end is still worked out from
  // the facing: 600 - 196 = 404. Start and end are chosen separately, so the distance turned is no
  // longer the 196 of the first row.
  r.push_back(row("103 with flag bit 5 starts from the camera value",
                  S().op(103, 1, {S::pair(9, 0), S::pair(0x20, 30), 100, 4000}), facing, 10,
                  [](L& t) {
                    t.expect_channel(0, 3, 9, {0x10 + 100, 0, 0, 600 - 196, 0, 0}, 30);
                  }));
  r.push_back(row("103 with flag bits 5 and 6 ends at b plus the value",
                  S().op(103, 1, {S::pair(9, 0), S::pair(0x60, 30), 100, 7}), facing, 10, [](L& t) {
                    t.expect_channel(0, 3, 9, {0x10 + 100, 0, 0, 0x10 + 7, 0, 0}, 30);
                  }));
  // The end is the start plus b, 600 + 7 = 607, with no search for a shortest turn. In the row
  // before, with both flags, the camera's value takes that place: 16 + 7 = 23.
  r.push_back(row("103 with flag bit 6 alone ends at b plus s",
                  S().op(103, 1, {S::pair(9, 0), S::pair(0x40, 30), 100, 7}), facing, 10, [](L& t) {
                    t.expect_channel(0, 3, 9, {600, 0, 0, 607, 0, 0}, 30);
                  }));
  // Distances are scaled by the half-word at 836, where 4096 is one. At 2048 the words 100 and 300
  // become 50 and 150, so the move goes from 50 to 50 + 150 = 200. The table test puts the scale
  // back to 4096 before the next row.
  r.push_back(row(
      "103 on a distance with flag bit 6 alone ends at b' + a'",
      S().op(103, 2, {S::pair(9, 3), S::pair(0x40, 30), 100, 300}),
      [](L& t) { t.set_half(kSceneData + 836, 2048); }, 10,
      [](L& t) {
        t.expect_channel(3, 4, 9, {50, 0, 0, 200, 0, 0}, 30);
      }));
  // The value 65535 plus 100 is 65635, which is stored in 16 bits as 99. The end is b alone, since
  // bit 6 is clear.
  r.push_back(row(
      "103 on a distance from the value with bit 5",
      S().op(103, 2, {S::pair(9, 6), S::pair(0x20, 30), 100, 300}),
      [](L& t) {
        t.set_half(kOrbitHeight, 0xFFFF);
        t.set_half(kSceneData + 836, 4096);
      },
      10,
      [](L& t) {
        t.expect_channel(6, 4, 9, {static_cast<s16>(100 + 65535), 0, 0, 300, 0, 0}, 30);
      }));
  r.push_back(row("103 on channel 9 starts nothing",
                  S().op(103, 2, {S::pair(9, 9), S::pair(0, 30), 100, 300}), nullptr, 10, [](L& t) {
                    for (u32 n = 0; n < 9; n++) EXPECT_EQ(t.channel(n), 0u);
                  }));
  r.push_back(row(
      "103 starts nothing while the camera is held",
      S().op(103, 2, {S::pair(9, 4), S::pair(0, 30), 100, 300}),
      [](L& t) { t.set_byte(kCameraHold, 1); }, 10, [](L& t) { EXPECT_EQ(t.channel(4), 0u); }));
  // A move on channel 3 and values other than the defaults are put in first, so that each thing
  // the reset clears can be seen to change. From the eye at the origin to the target at x 100 the
  // yaw is a quarter turn, and both yaws have to take it while the other camera values go to 0.
  r.push_back(row(
      "104 resets the camera along the current view", S().op(104),
      [](L& t) {
        t.camera_move(3);
        t.set_half(kViewEye, 0);
        t.set_half(kViewEye + 4, 0);
        t.set_half(kViewTarget, 100);
        t.set_half(kViewTarget + 4, 0);
        for (u32 a : {kOrbitPitch, kOrbitDistance, kOrbitHeight, kLookDistance, kLookHeight})
          t.set_half(a, 5);
        t.set_byte(kSnap, 1);
        t.set_byte(kWaitKind, 3);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.channel(3), 0u);
        ASSERT_EQ(t.calls_of(kTagCameraMode).size(), 1u);
        EXPECT_EQ(t.calls_of(kTagCameraMode)[0].args[0], 4u);
        EXPECT_EQ(t.byte(kChannelsActive), 1);
        EXPECT_EQ(t.byte(kWaitKind), 0xFF);
        const u16 yaw = static_cast<u16>(t.atan(100, 0) & 0xFFF);
        EXPECT_EQ(t.half(kOrbitYaw), yaw);
        EXPECT_EQ(t.half(kLookYaw), yaw);
        for (u32 a : {kOrbitPitch, kOrbitDistance, kOrbitHeight, kLookDistance, kLookHeight})
          EXPECT_EQ(t.half(a), 0);
        EXPECT_EQ(t.byte(kSnap), 0);
      }));
  // The first run stores the tag and waits even though nothing is running. The second run, started
  // from the check below, finds the wait state at 0, goes on and puts the tag back to 0xFF, which
  // means that no wait is pending.
  r.push_back(row("105 waits once with no channel, then continues", S().op(105, 6), nullptr, kWaits,
                  [](L& t) {
                    EXPECT_EQ(t.byte(kWaitKind), 6);
                    t.run();
                    EXPECT_EQ(t.word(t.o() + obj::kScriptPc), kScript + 2);
                    EXPECT_EQ(t.byte(kWaitKind), 0xFF);
                  }));
  r.push_back(row(
      "105 waits while its channel runs", S().op(105, 6),
      [](L& t) {
        t.set_byte(kWaitKind, 6);
        t.set_byte(kWaitState, 1);
      },
      kWaits));
  r.push_back(row("106 snaps", S().op(106), nullptr, 2, [](L& t) { EXPECT_EQ(t.byte(kSnap), 1); }));
  r.push_back(row("107 sets element 2's rotation order", S().op(107, 1, {2}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.byte(Late::el(t.h(), 2) + 6), 1); }));
  r.push_back(row("107 past the hierarchy changes nothing", S().op(107, 1, {3}), nullptr, 4));
  r.push_back(row(
      "108 waits for the disc", S().op(108), [](L& t) { t.set(kPendingReads, 1); }, kWaits));
  r.push_back(row("108 continues once no read is pending", S().op(108), nullptr, 2));
  r.push_back(row("109 keeps bit 0", S().op(109, 3), nullptr, 2,
                  [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kBusy), 1); }));
  r.push_back(row(
      "110 with W1 3 waits while the target is busy", S().op(110, 4, {3}),
      [](L& t) { t.set_byte(t.object(4) + obj::kBusy, 1); }, kWaits));
  r.push_back(row("110 goes on once it is not", S().op(110, 4, {3}), nullptr, 4));
  r.push_back(row("110 goes on at once for an empty slot", S().op(110, 6, {0}), nullptr, 4));
  r.push_back(row(
      "111 keeps the selected mask", S().op(111, 1),
      [](L& t) { t.set_half(kSelectedMask, 0x0030); }, 2,
      [](L& t) { EXPECT_EQ(t.half(t.o() + obj::kSavedMask), 0x0030); }));
  r.push_back(row(
      "112 after 111 with A 0 never jumps", S().op(111, 0).op(112, 0, {8}),
      [](L& t) { t.set_half(kSelectedMask, 0xFFFF); }, 6));
  // The command is at offset 2, so its jump of 8 leads to 10 and not to 8. The run ends there, and
  // the position is only stored: the 109 at offset 6 is not reached and the busy byte stays 0.
  r.push_back(row(
      "112 with the same mask ends the run at P + W1", S().op(111, 1).op(112, 0, {8}).op(109, 1),
      [](L& t) { t.set_half(kSelectedMask, 0x0030); }, 10,
      [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kBusy), 0); }));
  // The saved 0x8001 is read as -32767 and the selected mask as 32769, so equal bits compare as
  // different and the command goes on. A mask with bit 15 set can therefore not match.
  r.push_back(row(
      "112 compares the saved mask sign-extended", S().op(112, 0, {8}),
      [](L& t) {
        t.set_half(t.o() + obj::kSavedMask, 0x8001);
        t.set_half(kSelectedMask, 0x8001);
      },
      4));
  r.push_back(row(
      "112 with bit 15 in the mask does not jump", S().op(111, 1).op(112, 0, {8}),
      [](L& t) { t.set_half(kSelectedMask, 0x8001); }, 6));
  r.push_back(row("113 with A 0 stores the action", S().op(113, 0, {321}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.half(kRequested), 321); }));
  r.push_back(row(
      "113 with A 1 stores nothing", S().op(113, 1, {321}), [](L& t) { t.set_half(kRequested, 5); },
      4, [](L& t) { EXPECT_EQ(t.half(kRequested), 5); }));
  r.push_back(row(
      "114 waits while the action is not done", S().op(114),
      [](L& t) { t.set_byte(kActionDone, 0); }, kWaits));
  // The command 109 behind it would set the busy byte if the same run went on. The byte stays 0,
  // so 114 gives up the rest of the run even when it does not have to wait. The row for 115 uses
  // the same means.
  r.push_back(row(
      "114 once done ends the run after it", S().op(114).op(109, 1),
      [](L& t) { t.set_byte(kActionDone, 1); }, 2,
      [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kBusy), 0); }));
  r.push_back(row(
      "115 posts the action, clears done and ends the run", S().op(115).op(109, 1),
      [](L& t) {
        t.set_half(kRequested, 77);
        t.set_byte(kActionDone, 1);
      },
      2,
      [](L& t) {
        EXPECT_EQ(t.half(kActionRequest), 77);
        EXPECT_EQ(t.byte(kActionDone), 0);
        EXPECT_EQ(t.byte(t.o() + obj::kBusy), 0);
      }));
  // The command raises both counters, and object 11 goes when the hit count reaches 2. The run
  // returns without storing a position, so the object's script position still names the 116.
  r.push_back(row(
      "116 at the second hit frees object 11", S().op(116),
      [](L& t) {
        t.make(11);
        t.set_half(kHits, 1);
        t.set_half(kPendingHits, 4);
      },
      kReturns,
      [](L& t) {
        EXPECT_EQ(t.word(t.o() + obj::kScriptPc), kScript) << "the position is not stored";
        EXPECT_EQ(t.half(kHits), 2);
        EXPECT_EQ(t.half(kPendingHits), 5);
        EXPECT_EQ(t.object(11), 0u);
      }));
  r.push_back(row(
      "116 at the third only counts", S().op(116),
      [](L& t) {
        t.make(11);
        t.set_half(kHits, 2);
      },
      kReturns,
      [](L& t) {
        EXPECT_EQ(t.half(kHits), 3);
        EXPECT_NE(t.object(11), 0u);
        // The table test frees only objects 3 and 4 between rows. A row that creates another
        // object and expects it to survive has to free it itself.
        t.call(kFreeObject, {11});
      }));
  r.push_back(row(
      "117 compares the yaw modulo 4096", S().op(117, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
      [](L& t) {
        t.at_point(100, 0, 0);
        t.target(0, 0, 0);
        // The heading is the arc tangent of 100 over 0, 1024, and a full turn is added to give
        // 5120. The command has to reduce the yaw before comparing, because angles are not kept
        // below 4096.
        t.set_half(t.h() + part::kRotation + 2, static_cast<u16>(4096 + (t.atan(100, 0) & 0xFFF)));
      },
      8));
  r.push_back(row(
      "117 does not jump off the heading", S().op(117, 0, {8}),
      [](L& t) {
        t.at_point(100, 0, 0);
        t.target(0, 0, 0);
        t.set_half(t.h() + part::kRotation + 2, 0);
      },
      4));
  return r;
}

TEST_F(Late, EveryCommandFromFortyTwoTo117) {
  std::vector<bool> seen(118, false);
  std::vector<Row> all = rows();
  for (Row& more : rows_from_81()) all.push_back(std::move(more));
  for (const Row& row : all) {
    SCOPED_TRACE(row.name);
    // The reset from here to the call of make undoes what the rows change outside their objects. A
    // new row that sets another global needs a line here, or the rows after it will start with its
    // value.
    for (u32 i : {3u, 4u}) call(kFreeObject, {i});
    set(kActiveTasks, 0);
    set(kPendingReads, 0);
    set_byte(kCameraHold, 0);
    set_half(kSelectedMask, 0);
    set(kAreaEventIndex, 0);
    set_half(kKnockedOut, 0);
    set_byte(kStartMode, 0);
    call(kReleaseChannels, {kPool});
    for (u32 a : {kOrbitYaw, kOrbitPitch, kOrbitDistance, kOrbitHeight, kLookYaw, kLookDistance,
                  kLookHeight})
      set_half(a, 0);
    set_byte(kWaitKind, 0xFF);
    set_byte(kWaitState, 0);
    set_byte(kSnap, 0);
    set_half(kSceneData + 836, 4096);
    for (u32 i = 0; i < kEventBytes * 32; i++) set_byte(kEvents + i, 0);
    make(3);
    make(4);
    const Bytes words = row.words.bytes();
    // The first byte of the words is the opcode of the row's first command. A command that appears
    // only later in a row does not count as covered.
    seen[words[0]] = true;
    put(kScript, words);
    // Writes a command 0 with operand 0 behind the row's words. The run stops on it with the
    // position left there, so for a row without a jump the stored offset is the length of the
    // words.
    set_half(kScript + static_cast<u32>(words.size()), 0);
    // The log is cleared before the row's setup and not after it, so machine calls made by a setup
    // count too when a check looks at the calls of a tag.
    clear_log();
    // The setup has to come before the position is set, since camera_move runs a script of its own
    // and leaves the position in it.
    if (row.before) row.before(*this);
    set(o() + obj::kScriptPc, kScript);
    run();
    if (row.ends == kWaits) {
      EXPECT_EQ(word(o() + obj::kScriptPc), kScript);
    } else if (row.ends != kReturns) {
      EXPECT_EQ(word(o() + obj::kScriptPc), kScript + row.ends);
    }
    if (row.after) row.after(*this);
  }
  for (u32 c = 42; c <= 117; c++) {
    if (c == 48 || c == 49) continue;  // the loop test below
    EXPECT_TRUE(seen[c]) << "no row for command " << c;
  }
}

// The start queue as the machine keeps it: a start at depth 0 runs at once (each script here
// sets the depth to 3 with command 91 and waits, so that the later calls queue into entries the
// replay has still to read), a later one is queued one level up, never past level 5. The replay
// starts the entries in order, reading each again before its call.
struct QueueModel {
  u8 depth = 0;
  // Entry k holds the start for level k + 2, because level 1 is the script that runs and has no
  // entry. The four entries cover levels 2 to 5.
  u8 objects[4] = {};
  u8 scripts[4] = {};
  s32 running = -1;
  void start(u8 object, u8 script) {
    if (depth == 0) {
      running = script;
      depth = 3;
      return;
    }
    u32 level = 5;
    // At depth 5 or more the level stays at 5 and the depth is not changed, so a further start
    // replaces the last entry. At depth 3 the start goes to level 4, which is entry 2.
    if (depth < 5) level = ++depth;
    objects[level - 2] = object;
    scripts[level - 2] = script;
  }
  void replay(u32 d) {
    depth = 0;
    // Reading an entry just before its start matters, because the earlier starts write into the
    // queue. With scripts 3, 2, 1, 0 at depth 5, script 3 runs and sets depth 3, and script 2 is
    // queued over entry 2. That copy is read next and queued over entry 3, so the queue ends as 3,
    // 2, 2, 2. A depth above 5 is read as 5.
    for (u32 k = 1; k < (d < 5 ? d : 5); k++) start(objects[k - 1], scripts[k - 1]);
  }
};

TEST_F(Late, ReplaysStartTheQueuedScriptsInTheQueuesOrder) {
  gear_kit::ScriptFile f;
  f.animations = {test_animation()};
  for (s32 k = 0; k < 4; k++)
    f.entries.push_back(EffectScript().op(91, 3).op(1, 0, {60 + k}).bytes());
  const Bytes scripts = gear_kit::build_script_file(f).bytes;
  struct Case {
    u8 command, operand, depth;
  };
  std::vector<Case> cases;
  // Depth d has d - 1 queued entries, so 2 to 5 covers one to four of them. As entry k holds
  // script 3 - k, the last queued one is script 5 - d: 3 at depth 2 and 0 at depth 5. Command 61
  // waits for nothing here, as its operand is in the queue and sets off the replay.
  for (u8 d = 2; d <= 5; d++) {
    cases.push_back({91, 2, d});
    cases.push_back({61, static_cast<u8>(5 - d), d});  // the last queued script, 3 - (d - 2)
  }
  cases.push_back({91, 2, 9});  // a depth a script set past the five levels
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " at depth " + std::to_string(c.depth));
    for (u32 i : {3u, 4u}) call(kFreeObject, {i});
    make(3);
    // The queue names object 4 as the one whose scripts are started, so it needs the file with the
    // four scripts. Object 3 keeps the usual file and runs the command.
    create(4, 0, scripts, gear_kit::build_model_file(model_file(3)).bytes);
    QueueModel model;
    model.depth = c.depth;
    for (u32 k = 0; k < 4; k++) {
      model.objects[k] = 4;
      // The scripts are numbered against the order of the queue, so the first start is script 3. A
      // replay that went by script number would start script 0 instead.
      model.scripts[k] = static_cast<u8>(3 - k);
      set_byte(o() + obj::kRequestObjects + k, 4);
      set_byte(o() + obj::kRequestScripts + k, static_cast<u8>(3 - k));
    }
    set_byte(o() + obj::kDepth, c.depth);
    put(kScript, EffectScript().op(c.command, c.operand).op(1, 0, {9}).bytes());
    set(o() + obj::kScriptPc, kScript);
    run();
    model.replay(c.depth);
    ASSERT_GE(model.running, 0);
    const u32 started = word(word(object(4) + obj::kScripts) + 4 * static_cast<u32>(model.running));
    // The started script belongs to object 4's file but runs on object 3. Its first command, 91,
    // is 2 bytes long, and the run then stops at the command 1 behind it.
    EXPECT_EQ(word(o() + obj::kScriptPc), started + 2) << "the replay's first start runs";
    EXPECT_EQ(byte(o() + obj::kDepth), model.depth);
    // Only the entries below the current depth are compared: a depth of 3 covers entries 0 and 1.
    // What lies above it is left over and has no meaning.
    for (u32 k = 0; k + 2 <= model.depth; k++) {
      EXPECT_EQ(byte(o() + obj::kRequestScripts + k), model.scripts[k]) << "entry " << k;
      EXPECT_EQ(byte(o() + obj::kRequestObjects + k), model.objects[k]) << "entry " << k;
    }
  }
}

// End to end through the frame double: a counted loop of turns toward the target point while
// the root accelerates along z, a camera move waited for by its tag (the test sets the wait
// state as the battle frame does), a disc wait the double's reads finish, and a single action
// posted and waited for until the test sets its done flag as the battle frame does. Each frame
// the root's z is the host model's: the velocity grows by the acceleration, then moves the root
// (identity world matrix, unit scales), from the frame after the commands set them to the frame
// after command 12 stops them.
TEST_F(Late, AScriptLoopsTurnsMovesAndWaitsForCameraDiscAndAction) {
  EffectScript s;
  s.op(80, 0, {0, 0, 1000}).op(75, 0, {0, 0, 10}).op(77, 0, {0, 0, 1});           // 0, 8, 16
  // The loop's end is at offset 34, and its -10 leads to 24, the command 48 itself and not the
  // first command of the body. The counter is the word of that command, at offset 26, and is read
  // at the end of the test. Inserting a command in this script shifts the offsets below.
  s.op(48, 3, {0}).op(67, 1).op(1, 0, {2}).op(49, 0, {-10});                      // 24, 28, 30, 34
  s.op(103, 0, {EffectScript::pair(5, 4), EffectScript::pair(0, 10), 100, 200});  // 38
  s.op(105, 5).op(108).op(113, 0, {40}).op(115).op(114).op(12).op(1, 0, {1000});  // 48 ... 62
  const u32 kCameraWait = 48, kDiscWait = 50, kActionWait = 58, kEnd = 62;
  // Starts as done, so that the check for 0 at the action wait proves that command 115 cleared it.
  set_byte(kActionDone, 1);
  set_byte(kWaitKind, 0xFF);  // no camera wait pending, as command 104 leaves it
  put(kScript, s.bytes());
  set(o() + obj::kScriptPc, kScript);
  set_byte(o() + obj::kVisible, 0);
  set(kReadFrames, 0);
  at_point(0, 0, 0);
  s32 z = 0, velocity = 0, acceleration = 0;
  bool moving = false;
  u32 camera_frames = 0, disc_frames = 0, action_frames = 0, turns = 0;
  std::vector<u32> stops;
  for (u32 frame = 0; frame < 60; frame++) {
    SCOPED_TRACE(frame);
    // The model moves before the machine's frame is run, and raises the speed before it moves the
    // root. From the start speed 10 and acceleration 1, the first moving frame adds 11 and the
    // second 12, which puts z at 11 and then 23.
    if (moving) {
      velocity += acceleration;
      z += velocity;
    }
    call(kRunFrames, {1});
    const u32 at = word(o() + obj::kScriptPc) - kScript;
    if (stops.empty() || stops.back() != at) stops.push_back(at);
    EXPECT_EQ(tr(2), z);
    if (at == 30) {
      turns++;
      // The root is still short of z 1000 in these frames, so the second argument is negative and
      // the x difference is 0, which makes the expected yaw a half turn.
      EXPECT_EQ(static_cast<s16>(half(h() + part::kRotation + 2)), atan(0, tr(2) - 1000))
          << "faces the point";
    }
    // The first frame sets the speed but does not yet move the root, so the model starts moving
    // only after that frame's check of z.
    if (!moving && at != 0) {
      moving = true;
      velocity = 10;
      acceleration = 1;
    }
    // This has to follow the block above. In the frames spent at the end the model is not moving
    // and the offset is not 0, so that block sets it going again each time and this line stops it
    // before the next frame.
    if (at == kEnd) moving = false;
    if (at == kCameraWait) {
      // The camera's channel runs through the next two frames, then ends; the disc is read
      // meanwhile and finishes a frame later.
      expect_channel(4, 2, 5, {100, 0, 0, 200, 0, 0}, 10);
      set_byte(kWaitState, ++camera_frames <= 2 ? 1 : 0);
      // The reads are set pending on the last camera frame, before the script reaches command 108.
      // Set later, the disc wait would go straight on and its offset would be missing from the
      // list of stops.
      if (camera_frames == 3) set(kPendingReads, 2);
    }
    if (at == kDiscWait) disc_frames++;
    if (at == kActionWait) {
      EXPECT_EQ(half(kActionRequest), 40);
      EXPECT_EQ(byte(kActionDone), 0);
      // The first frame counted is the one in which 115 posts the action and ends the run at 58.
      // Command 114 then waits in the next two, and the flag set here lets it go on in the frame
      // after.
      if (++action_frames == 3) set_byte(kActionDone, 1);
    }
  }
  EXPECT_EQ(stops,
            (std::vector<u32>{30, kCameraWait, kDiscWait, kActionWait, kActionWait + 2, kEnd}));
  EXPECT_EQ(half(kScript + 26), 3) << "three passes counted in the loop's word";
  EXPECT_EQ(turns, 3u);
  EXPECT_EQ(camera_frames, 3u) << "waits once to take the tag and twice while it runs";
  EXPECT_EQ(disc_frames, 1u);
  EXPECT_EQ(action_frames, 3u);
  EXPECT_FALSE(moving);
}

// A counted loop: the body runs max(count, 1) times in one run, the counter word holding the
// number of passes.
TEST_F(Late, CountedLoopsRunTheirBodyCountOrOnceTimes) {
  for (u8 count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    EffectScript s;
    // The 77 in the loop's word is a leftover value that must not count as passes already made.
    // The end of the loop is at 8 and its -8 leads back to the 48 at 0. Each pass adds 5 to the
    // radius, so 3 passes give 15, and a count of 0 still gives 5.
    s.op(48, count, {77}).op(86, 0, {5}).op(49, 0, {-8}).op(1, 0, {9});
    put(kScript, s.bytes());
    set_half(o() + obj::kRadius, 0);
    set(o() + obj::kScriptPc, kScript);
    run();
    const u32 passes = count == 0 ? 1 : count;
    EXPECT_EQ(field(obj::kRadius), static_cast<s16>(5 * passes));
    EXPECT_EQ(half(kScript + 2), passes);
    // The loop does not wait between passes: a single run gets through them and stops at the
    // command behind the loop, at 4 + 4 + 4 = 12.
    EXPECT_EQ(word(o() + obj::kScriptPc), kScript + 12);
  }
}

}  // namespace
}  // namespace battle_effect_late_commands_test
}  // namespace battle_object_life_test
