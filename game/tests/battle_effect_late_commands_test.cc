// Effect script commands 42 to 117: one table, a row per command (the fields, globals and words
// before; whether it continued where, waited or returned; the fields, channel entries and
// globals after), carrying the rules' edge cases. Expected values are worked from the rules.
#include <functional>
#include <string>

#include "tests/battle_object_life_fixture.h"

namespace battle_object_life_test {
namespace {

// Each script under test is put at this one address, so the handler addresses that commands 46, 54
// and 55 store can be written as kScript plus an offset.
constexpr u32 kScript = kStaging + 0x400;
// The two markers lie far beyond any offset a row's few words can reach, so Row::ends can hold
// either a marker or a byte offset.
constexpr u32 kWaits = 0xFFFFFFFE;
constexpr u32 kReturns = 0xFFFFFFFD;
constexpr u32 kRandSeed = 0x8005A1FC;
constexpr u32 kStartMode = 0x800C397E;
constexpr u32 kAreaEventIndex = 0x800C360C;
// The rows write two places in a record: one code byte per slot from +24, which command 62 tests,
// and the last byte, +71, the type that command 58 looks at.
constexpr u32 kEvents = 0x800C3FE8, kEventBytes = 72;
constexpr u32 kSlots = 0x800C3EB4, kSlotBytes = 28;
// A u16 with one bit per object index: bit 3 stands for object 3, and an index of 16 has no bit.
constexpr u32 kKnockedOut = 0x800C48E8;
constexpr u32 kGroups = 0x800D301C;
constexpr u32 kViewEye = 0x800D3354, kViewTarget = 0x800D335C;
constexpr u32 kOrbitYaw = 0x800C3B90, kOrbitPitch = 0x800C3B94, kOrbitDistance = 0x800C3B98;
constexpr u32 kOrbitHeight = 0x800C3B9C, kLookYaw = 0x800C3BA0, kLookDistance = 0x800C3BA4;
constexpr u32 kLookHeight = 0x800C3BA8, kSnap = 0x800C3B8C, kWaitKind = 0x800C3B84;
constexpr u32 kWaitState = 0x800C3B88;
constexpr u32 kHits = 0x800D2D4C, kPendingHits = 0x800D36BC, kRequested = 0x800D39E4;
constexpr u32 kActionRequest = 0x800591B4, kActionDone = 0x800591B1;
// Entry fields of a camera channel.
constexpr u32 kEntryKind = 2, kEntryTag = 3, kEntryParams = 4, kEntryTime = 16, kEntryDuration = 18;

using battle_kit::EffectScript;

// The seed that makes the next rand() give r: the state after the step holds r in bits 16-30.
u32 seed_for(u32 r) {
  // The inverse of one generator step, state * a + 12345, modulo 2^32. The multiplier is odd, so
  // it has an inverse there.
  const u32 a = 1103515245u;
  u32 inverse = a;
  // Newton's iteration: each pass doubles the number of correct low bits. An odd number is its own
  // inverse modulo 8, so starting from a gives 3 bits, then 6, 12, 24 and 48; four passes already
  // cover 32 bits.
  for (int i = 0; i < 5; i++) inverse *= 2 - a * inverse;
  // Solves seed * a + 12345 = r << 16, with unsigned wraparound doing the modulo. For r 16384 the
  // state after the step is 0x40000000, whose bits 16-30 are 16384 again.
  return ((r << 16) - 12345u) * inverse;
}

Bytes scripts_file() {
  gear_kit::ScriptFile f;
  f.animations = {test_animation()};
  // Four scripts, each a command 1 with its own word, 50 to 53, and then a command 0.
  for (s32 k = 0; k < 4; k++) f.entries.push_back(EffectScript().op(1, 0, {50 + k}).op(0).bytes());
  return gear_kit::build_script_file(f).bytes;
}

// The rows act on object 3; object 4 stands beside it as a second live object, and slot 5 stays
// empty, which command 62 with operand 8 relies on.
class Late : public ObjectLifeTest {
 public:
  void SetUp() override {
    ObjectLifeTest::SetUp();
    make(3);
    make(4);
  }
  // Builds an object from the same script and model files each time, so that every row starts from
  // equal objects.
  void make(u32 index) {
    create(index, 0, scripts_file(), gear_kit::build_model_file(model_file(3)).bytes);
    const u32 h = root(index);
    for (u32 k = 0; k < 3; k++) {
      // Clears the 32 bytes of the part's world matrix, then writes 4096, which is 1.0, to the
      // halfwords at 0, 8 and 16: the diagonal of a 3 by 3 matrix of s16. The result is no
      // rotation and no translation.
      for (u32 i = 0; i < 32; i += 4) set(el(h, k) + part::kWorld + i, 0);
      for (u32 i = 0; i < 3; i++) set_half(el(h, k) + part::kWorld + 8 * i, 4096);
    }
  }
  // Looked up on each use and not kept: the row loop frees and makes the objects again, so an
  // address held from one row could be stale in the next.
  u32 o() const { return object(3); }
  u32 h() const { return root(3); }
  void at_point(s32 x, s32 y, s32 z) {
    set(h() + part::kTranslation, static_cast<u32>(x));
    set(h() + part::kTranslation + 4, static_cast<u32>(y));
    set(h() + part::kTranslation + 8, static_cast<u32>(z));
  }
  // The target point is three s16, while the root's translation set by at_point is three s32;
  // hence the two widths here and in tr and tp.
  void target(s16 x, s16 y, s16 z) {
    set_half(o() + obj::kTargetPoint, static_cast<u16>(x));
    set_half(o() + obj::kTargetPoint + 2, static_cast<u16>(y));
    set_half(o() + obj::kTargetPoint + 4, static_cast<u16>(z));
  }
  s32 tr(u32 k) const { return static_cast<s32>(word(h() + part::kTranslation + 4 * k)); }
  s16 tp(u32 k) const { return static_cast<s16>(half(o() + obj::kTargetPoint + 2 * k)); }
  // Expected distances go through the program's own root and arc tangent, so a row tests the
  // command's rule and does not depend on how these two round.
  s32 sqrt(s32 v) { return static_cast<s32>(call(kSquareRoot, {static_cast<u32>(v)})); }
  s16 atan(s32 y, s32 x) { return static_cast<s16>(call(kArcTangent, {static_cast<u32>(y), static_cast<u32>(x)})); }
  s16 field(u32 offset) const { return static_cast<s16>(half(o() + offset)); }
  void run() { call(kRunScript, {o(), kPool, 0, 1, 0}); }
  u32 channel(u32 n) const { return word(kCameraChannels + 4 * n); }
  std::vector<s16> params(u32 n) const {
    std::vector<s16> p;
    for (u32 k = 0; k < 6; k++) p.push_back(static_cast<s16>(half(channel(n) + kEntryParams + 2 * k)));
    return p;
  }
  // The channel's kind, tag, six parameters and duration.
  void expect_channel(u32 n, u8 kind, u8 tag, std::vector<s16> p, u16 duration) const {
    ASSERT_NE(channel(n), 0u) << "channel " << n;
    EXPECT_EQ(byte(channel(n)), 1);
    EXPECT_EQ(byte(channel(n) + kEntryKind), kind);
    EXPECT_EQ(byte(channel(n) + kEntryTag), tag);
    EXPECT_EQ(params(n), p);
    EXPECT_EQ(half(channel(n) + kEntryTime), 0);
    EXPECT_EQ(half(channel(n) + kEntryDuration), duration);
  }
  // The record holds x, z, y in that order at +10, +12 and +14, and the parameters follow it:
  // slot(4, 0, -100, 50, 9) is x -100, z 50, y 9.
  void slot(u32 n, u8 group, s16 x, s16 z, s16 y) {
    set_byte(kSlots + kSlotBytes * n, group);
    set_half(kSlots + kSlotBytes * n + 10, static_cast<u16>(x));
    set_half(kSlots + kSlotBytes * n + 12, static_cast<u16>(z));
    set_half(kSlots + kSlotBytes * n + 14, static_cast<u16>(y));
  }
};

// One case of the table. Both functions may be null: before when the fresh objects and cleared
// globals are enough, after when the place where the script stopped says it all.
struct Row {
  std::string name;
  EffectScript words;
  std::function<void(Late&)> before;
  u32 ends;  // continue: the offset the run stopped at (the word after); or kWaits / kReturns
  std::function<void(Late&)> after;
};

// The words after every row's own: a command 1 that waits, so that a continuing command shows
// where it went on.
Row row(std::string name, EffectScript s, std::function<void(Late&)> before, u32 ends,
        std::function<void(Late&)> after = nullptr) {
  return {std::move(name), std::move(s), std::move(before), ends, std::move(after)};
}

// Offsets in the rows count bytes: a command with its operand takes 2 and each further word 2
// more, so a command with three words ends at 8. The lambdas run after this function has returned,
// so what they use from here must be captured by value.
std::vector<Row> rows() {
  using L = Late;
  using S = EffectScript;
  std::vector<Row> r;
  // Distance waits: with radius 1 only distance 0 lets 42 go on; 43 needs 2; equal waits.
  r.push_back(row("42 radius 1 at distance 0 continues", S().op(42), [](L& t) { t.at_point(5, 0, 0); t.target(5, 0, 0); }, 2));
  // No row for 42 or 43 sets a radius; they rely on the 1 that a newly made object has.
  r.push_back(row("42 radius 1 at distance 1 waits", S().op(42), [](L& t) { t.at_point(4, 0, 0); t.target(5, 0, 0); }, kWaits));
  r.push_back(row("43 radius 1 at distance 1 waits", S().op(43), [](L& t) { t.at_point(4, 0, 0); t.target(5, 0, 0); }, kWaits));
  r.push_back(row("43 radius 1 at distance 2 continues", S().op(43), [](L& t) { t.at_point(3, 0, 0); t.target(5, 0, 0); }, 2));
  // The point comes from the command's words: 30, 40, 0 seen from the origin is the root of 2500
  // away. This row and the next set radius to that distance and to one more, so the pair pins the
  // comparison as strict.
  r.push_back(row("44 at distance equal to radius waits", S().op(44, 0, {30, 40, 0}),
                  [](L& t) { t.at_point(0, 0, 0); t.set_half(t.o() + obj::kRadius, t.sqrt(2500)); }, kWaits));
  r.push_back(row("44 closer than radius continues after its three words", S().op(44, 0, {30, 40, 0}),
                  [](L& t) { t.at_point(0, 0, 0); t.set_half(t.o() + obj::kRadius, t.sqrt(2500) + 1); }, 8));
  // The mirror of the two rows for 44: equal still waits, and here a radius one smaller lets the
  // command go on.
  r.push_back(row("45 at distance equal to radius waits", S().op(45, 0, {30, 40, 0}),
                  [](L& t) { t.at_point(0, 0, 0); t.set_half(t.o() + obj::kRadius, t.sqrt(2500)); }, kWaits));
  r.push_back(row("45 farther than radius continues", S().op(45, 0, {30, 40, 0}),
                  [](L& t) { t.at_point(0, 0, 0); t.set_half(t.o() + obj::kRadius, t.sqrt(2500) - 1); }, 8));
  // Handlers are armed from the arming command's own address.
  r.push_back(row("46 arms P + W1 and copies radius", S().op(46, 1, {40}), [](L& t) { t.set_half(t.o() + obj::kRadius, 77); }, 4,
                  [](L& t) {
                    EXPECT_EQ(t.word(t.o() + obj::kProximityHandler), kScript + 40);
                    EXPECT_EQ(t.half(t.o() + obj::kProximityRadius), 77);
                  }));
  // The handler is preset to 5 so that the 0 found afterwards must have been written by the
  // command.
  r.push_back(row("46 with A 0 disarms and still copies radius", S().op(46, 0, {40}),
                  [](L& t) { t.set(t.o() + obj::kProximityHandler, 5); t.target(1000, 0, 0); t.set_half(t.o() + obj::kRadius, 9); }, 4, [](L& t) {
                    EXPECT_EQ(t.word(t.o() + obj::kProximityHandler), 0u);
                    EXPECT_EQ(t.half(t.o() + obj::kProximityRadius), 9);
                  }));
  r.push_back(row("47 waits while a task runs", S().op(47), [](L& t) { t.set(kActiveTasks, 2); }, kWaits));
  r.push_back(row("47 continues with no task", S().op(47), nullptr, 2));
  r.push_back(row("50 with W1 4 goes on after its own words", S().op(50, 0, {4}), nullptr, 4));
  r.push_back(row("50 jumps back by a negative offset to the word before", S().op(1, 0, {9}).op(50, 0, {-4}), nullptr, kWaits));
  // The two filler commands tell the outcomes apart: falling through stops at offset 4, a taken
  // jump at 8. Rows that must not jump need no filler and end at 4.
  r.push_back(row("51 jumps when the start mode is set", S().op(51, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [](L& t) { t.set_byte(kStartMode, 2); }, 8));
  r.push_back(row("51 goes on when it is 0", S().op(51, 0, {8}), nullptr, 4));
  r.push_back(row("52 jumps for an object not made from files", S().op(52, 0, {8}).op(1, 0, {9}).op(1, 0, {9}), nullptr, 8));
  r.push_back(row("52 goes on for one made from files", S().op(52, 0, {8}), [](L& t) { t.set_byte(t.o() + obj::kFromFiles, 1); }, 4));
  // rand() gives 0 to 32767, so 16383 and 16384 are the values on each side of the middle. The
  // seed is worked backwards to make the next call return exactly that.
  r.push_back(row("53 does not jump on 16383", S().op(53, 0, {8}), [](L& t) { t.set(kRandSeed, seed_for(16383)); }, 4));
  r.push_back(row("53 jumps on 16384", S().op(53, 0, {8}).op(1, 0, {9}).op(1, 0, {9}), [](L& t) { t.set(kRandSeed, seed_for(16384)); }, 8));
  // The length 0xFFFF shows that the word is stored whole. The handler offset is the second word,
  // again counted from the command: kScript + 12.
  r.push_back(row("54 resets the count, sets the length and arms P + W2", S().op(54, 1, {0xFFFF, 12}),
                  [](L& t) { t.set_half(t.o() + obj::kTimerCount, 5); }, 6, [](L& t) {
                    EXPECT_EQ(t.half(t.o() + obj::kTimerCount), 0);
                    EXPECT_EQ(t.half(t.o() + obj::kTimerLength), 0xFFFF);
                    EXPECT_EQ(t.word(t.o() + obj::kTimerHandler), kScript + 12);
                  }));
  // The offset is signed: -2 must give the address just before the script, where an unsigned
  // reading would give 65534 bytes after it.
  r.push_back(row("55 arms the ground handler at P + W1", S().op(55, 1, {-2}), nullptr, 4,
                  [](L& t) { EXPECT_EQ(t.word(t.o() + obj::kGroundHandler), kScript - 2); }));
  r.push_back(row("56 starts a homing turn on the root", S().op(56, 3, {S::pair(4, 5)}), [](L& t) { t.target(100, 0, 0); }, 4,
                  [](L& t) { EXPECT_NE(t.word(t.h() + part::kRotationTween), 0u); }));
  r.push_back(row("58 with a pending end report waits as 47", S().op(58),
                  [](L& t) { t.set_byte(t.o() + obj::kFromFiles, 1); t.set_byte(t.o() + obj::kNotify, 1); t.set(kActiveTasks, 1); },
                  kWaits));
  // One task is active, so waiting as 47 does would stop here; going on shows that the type
  // decided. Record 2 with 247 is passed over and record 3 with 253 settles it.
  r.push_back(row("58 with a record of type 253 after skipped ones goes on at once", S().op(58),
                  [](L& t) {
                    t.set_byte(t.o() + obj::kFromFiles, 1);
                    t.set(kActiveTasks, 1);
                    t.set_byte(kEvents + kEventBytes * 2 + 71, 247);
                    t.set_byte(kEvents + kEventBytes * 3 + 71, 253);
                  },
                  2));
  r.push_back(row("58 with type 254 waits", S().op(58),
                  [](L& t) { t.set_byte(t.o() + obj::kFromFiles, 1); t.set(kActiveTasks, 1); t.set_byte(kEvents + kEventBytes * 2 + 71, 254); },
                  kWaits));
  // The search ends at record 31. With nothing found there the command falls back to the task
  // count, which is 1, and waits.
  r.push_back(row("58 with every record 2 to 31 skipped waits as 47", S().op(58),
                  [](L& t) {
                    t.set_byte(t.o() + obj::kFromFiles, 1);
                    t.set(kActiveTasks, 1);
                    for (u32 k = 2; k < 32; k++) t.set_byte(kEvents + kEventBytes * k + 71, 247);
                  },
                  kWaits));
  // The object's index is 3, so bit 3 of the mask is its own.
  r.push_back(row("59 jumps when its own slot is knocked out", S().op(59, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [](L& t) { t.set_half(kKnockedOut, 1u << 3); }, 8));
  // Every bit of the mask is set, so a test that wrapped 16 round to bit 0 would jump.
  r.push_back(row("59 never jumps for index 16", S().op(59, 0, {8}),
                  [](L& t) { t.set_byte(t.o() + obj::kIndex, 16); t.set_half(kKnockedOut, 0xFFFF); }, 4));
  // The operand 2 picks the bank. Its id, 7 << 16, plus the effect number 5 names the sound, and
  // the volume slides to 0 over 30.
  r.push_back(row("60 fades the bank's effect to silence", S().op(60, 2, {S::pair(5, 30)}), [](L& t) { t.set(kSoundBankId, 7u << 16); }, 4,
                  [](L& t) {
                    const auto ids = t.calls_of(kTagSoundBankId);
                    // An ASSERT in a lambda leaves only the lambda: it keeps ids[0] from being
                    // read when the list is empty, and the row loop goes on.
                    ASSERT_EQ(ids.size(), 1u);
                    EXPECT_EQ(ids[0].args[1], 2u);
                    const auto slides = t.calls_of(kTagSlideVolume);
                    ASSERT_EQ(slides.size(), 1u);
                    EXPECT_EQ(slides[0].args[0], (7u << 16) + 5);
                    EXPECT_EQ(slides[0].args[1], 0u);
                    EXPECT_EQ(slides[0].args[2], 30u);
                  }));
  r.push_back(row("61 at depth 1 continues whatever its operand", S().op(61, 2), [](L& t) { t.set_byte(t.o() + obj::kDepth, 1); }, 2));
  // The two queued scripts are 1 and 3, so operand 2 is not among them, and the depth of 3 must be
  // left as it was.
  r.push_back(row("61 with its script not queued continues", S().op(61, 2),
                  [](L& t) { t.set_byte(t.o() + obj::kDepth, 3); t.set_byte(t.o() + obj::kRequestScripts, 1); t.set_byte(t.o() + obj::kRequestScripts + 1, 3); },
                  2, [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kDepth), 3); }));
  // Command 62: classes 0 0 5 5 4 5 4...
  const auto event = [](L& t, u32 slot, u8 code) {
    // The index counts from 1: index 2 selects record 1. Index 0 means that there is no record,
    // which a later row uses.
    t.set(kAreaEventIndex, 2);
    t.set_byte(kEvents + kEventBytes * 1 + 24 + slot, code);
  };
  // With no slot selected there is none that could fail the test, so the jump is taken.
  r.push_back(row("62 with an empty mask jumps", S().op(62, 1, {8}).op(1, 0, {9}).op(1, 0, {9}), [](L& t) { t.set_half(kSelectedMask, 0); }, 8));
  // Codes map to the classes 0, 4 and 5 alone, and the operand is compared with the class, not the
  // code. Code 2 has class 5, so even operand 2 fails on it; the same holds for 3, 6 and 7.
  // Operand 1 is tried with code 0, whose class is 0.
  for (u8 a : {1, 2, 3, 6, 7}) {
    r.push_back(row("62 operand " + std::to_string(a) + " never passes a selected slot", S().op(62, a, {8}),
                    [event, a](L& t) { t.set_half(kSelectedMask, 1u << 4); event(t, 4, a == 1 ? 0 : a); }, 4));
  }
  // Two slots are selected and both must pass: code 4 and code 200 are both of class 4.
  r.push_back(row("62 operand 4 passes codes 4 and 6 up", S().op(62, 4, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [event](L& t) { t.set_half(kSelectedMask, (1u << 4) | (1u << 12)); event(t, 4, 4); event(t, 12, 200); }, 8));
  r.push_back(row("62 operand 4 fails a code 5", S().op(62, 4, {8}), [event](L& t) { t.set_half(kSelectedMask, 1u << 4); event(t, 4, 5); }, 4));
  r.push_back(row("62 operand 5 passes 2, 3 and 5", S().op(62, 5, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [event](L& t) { t.set_half(kSelectedMask, 7u << 2); event(t, 2, 2); event(t, 3, 3); event(t, 4, 5); }, 8));
  r.push_back(row("62 operand 0 passes 0 and 1", S().op(62, 0, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [event](L& t) { t.set_half(kSelectedMask, 3u); event(t, 0, 0); event(t, 1, 1); }, 8));
  // The records are zeroed before each row, and a code of 0 would pass operand 0. The failure
  // therefore comes from the missing record.
  r.push_back(row("62 without an event record fails the code tests", S().op(62, 0, {8}),
                  [](L& t) { t.set_half(kSelectedMask, 1u); t.set(kAreaEventIndex, 0); }, 4));
  r.push_back(row("62 operand 8 passes objects with flag bit 1", S().op(62, 8, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [](L& t) { t.set_half(kSelectedMask, 1u << 3); t.set_half(t.o() + obj::kFlags, 2); }, 8));
  // Only objects 3 and 4 exist, so slot 5 has no object whose flag could be set.
  r.push_back(row("62 operand 8 fails an empty slot", S().op(62, 8, {8}), [](L& t) { t.set_half(kSelectedMask, 1u << 5); }, 4));
  // The same empty slot as in the row before, and no event record either: operand 9 looks at
  // neither.
  r.push_back(row("62 operand 9 always jumps", S().op(62, 9, {8}).op(1, 0, {9}).op(1, 0, {9}),
                  [](L& t) { t.set_half(kSelectedMask, 1u << 5); t.set(kAreaEventIndex, 0); }, 8));
  r.push_back(row("63 asks for the results", S().op(63), nullptr, 2, [](L& t) { EXPECT_EQ(t.calls_of(kTagShowResults).size(), 1u); }));
  r.push_back(row("64 with 1 frame sets the angles at once", S().op(64, 1, {10, 20, 30}), nullptr, 8, [](L& t) {
    EXPECT_EQ(t.half(t.h() + part::kRotation), 10);
    EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 20);
    EXPECT_EQ(t.half(t.h() + part::kRotation + 4), 30);
  }));
  // A full turn is 4096, and the sum 4200 is kept as it is, not reduced to 104.
  r.push_back(row("65 asks for 4200 from 4000 plus 200", S().op(65, 1, {0, 200, 0}), [](L& t) { t.set_half(t.h() + part::kRotation + 2, 4000); }, 8,
                  [](L& t) { EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 4200); }));
  // The two angles take their differences in opposite directions. Pitch uses target y minus root
  // y, 100, over the level distance 100; yaw uses root minus target, 0 in x and 100 in z, which
  // gives 0.
  r.push_back(row("66 faces the point: pitch target minus root, yaw root minus target", S().op(66, 1),
                  [](L& t) { t.at_point(0, 0, 0); t.target(0, 100, -100); }, 2, [](L& t) {
                    EXPECT_EQ(static_cast<s16>(t.half(t.h() + part::kRotation)), t.atan(100, t.sqrt(100 * 100)));
                    EXPECT_EQ(static_cast<s16>(t.half(t.h() + part::kRotation + 2)), t.atan(0, 100));
                  }));
  // With no direction to face, the yaw preset to 77 must stay; a turn to angle 0 would overwrite
  // it.
  r.push_back(row("66 on the point starts no turn", S().op(66, 1), [](L& t) { t.at_point(1, 2, 3); t.target(1, 2, 3); t.set_half(t.h() + part::kRotation + 2, 77); }, 2,
                  [](L& t) { EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 77); }));
  r.push_back(row("67 starts none when only the heights differ", S().op(67, 1),
                  [](L& t) { t.at_point(1, 2, 3); t.target(1, 90, 3); t.set_half(t.h() + part::kRotation + 2, 77); }, 2,
                  [](L& t) { EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 77); }));
  // The x difference is 100 and the z difference 0, which is a quarter turn, 1024. The height
  // difference of 500 must leave the pitch at 0.
  r.push_back(row("67 turns in yaw only", S().op(67, 1), [](L& t) { t.at_point(100, 0, 0); t.target(0, 500, 0); }, 2, [](L& t) {
    EXPECT_EQ(t.half(t.h() + part::kRotation), 0);
    EXPECT_EQ(t.half(t.h() + part::kRotation + 2), 1024);
  }));
  r.push_back(row("68 sets spin", S().op(68, 0, {1, -2, 3}), nullptr, 8, [](L& t) { EXPECT_EQ(t.field(obj::kSpin + 2), -2); }));
  r.push_back(row("69 wraps 32767 plus 1", S().op(69, 0, {1, 0, 0}), [](L& t) { t.set_half(t.o() + obj::kSpin, 32767); }, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kSpin), -32768); }));
  r.push_back(row("70 sets the spin step", S().op(70, 0, {4, 5, 6}), nullptr, 8, [](L& t) { EXPECT_EQ(t.field(obj::kSpinStep + 4), 6); }));
  r.push_back(row("71 adds to it", S().op(71, 0, {4, 5, 6}), [](L& t) { t.set_half(t.o() + obj::kSpinStep + 4, 10); }, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kSpinStep + 4), 16); }));
  r.push_back(row("72 sets the child byte", S().op(72, 9), nullptr, 2, [](L& t) { EXPECT_EQ(t.byte(t.o() + obj::kChildOfFile), 9); }));
  r.push_back(row("73 sets the root's translation sign-extended", S().op(73, 0, {-5, 6, -7}), nullptr, 8,
                  [](L& t) { EXPECT_EQ(t.tr(0), -5); EXPECT_EQ(t.tr(1), 6); EXPECT_EQ(t.tr(2), -7); }));
  // The slot's x is read as a u16: -100 becomes 65536 - 100 = 65436. The root keeps its own
  // height, 2, and does not take the slot's 9.
  r.push_back(row("74 on a slot with a negative x takes it unsigned", S().op(74, 4), [](L& t) { t.slot(4, 0, -100, 50, 9); t.at_point(1, 2, 3); }, 2,
                  [](L& t) { EXPECT_EQ(t.tr(0), 65436); EXPECT_EQ(t.tr(1), 2); EXPECT_EQ(t.tr(2), 50); }));
  // Slots run from 0 to 10, so operand 12 names none of them.
  r.push_back(row("74 with a slot past the eleven leaves the root", S().op(74, 12), [](L& t) { t.at_point(1, 2, 3); }, 2,
                  [](L& t) { EXPECT_EQ(t.tr(0), 1); EXPECT_EQ(t.tr(2), 3); }));
  // The distance is 500 and the divisor one more, 501: 30000 / 501 gives 59 and 40000 / 501 gives
  // 79. The object so lands slightly inside the radius of 100.
  r.push_back(row("74 with 251 lands at about radius on the line", S().op(74, 251),
                  [](L& t) { t.at_point(300, 0, 400); t.target(0, 0, 0); t.set_half(t.o() + obj::kRadius, 100); }, 2,
                  [](L& t) {
                    const s32 d = t.sqrt(300 * 300 + 400 * 400);
                    EXPECT_EQ(t.tr(0), 100 * 300 / (d + 1));
                    EXPECT_EQ(t.tr(1), 0);
                    EXPECT_EQ(t.tr(2), 100 * 400 / (d + 1));
                  }));
  // The distance is 0 here, the case in which dividing by the plain distance would fail.
  r.push_back(row("74 with 251 on the point stays", S().op(74, 251), [](L& t) { t.at_point(7, 8, 9); t.target(7, 8, 9); t.set_half(t.o() + obj::kRadius, 100); }, 2,
                  [](L& t) { EXPECT_EQ(t.tr(0), 7); EXPECT_EQ(t.tr(1), 8); EXPECT_EQ(t.tr(2), 9); }));
  r.push_back(row("75 sets velocity", S().op(75, 0, {1, 2, 3}), nullptr, 8, [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), 3); }));
  // 0x8001 is -32767; minus 2 it leaves the s16 range and comes round to 32767.
  r.push_back(row("76 adds to it, wrapping", S().op(76, 0, {0, 0, -2}), [](L& t) { t.set_half(t.o() + obj::kVelocity + 4, 0x8001); }, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), 32767); }));
  r.push_back(row("77 sets acceleration", S().op(77, 0, {1, 2, 3}), nullptr, 8, [](L& t) { EXPECT_EQ(t.field(obj::kAcceleration), 1); }));
  r.push_back(row("78 adds to it", S().op(78, 0, {1, 2, 3}), [](L& t) { t.set_half(t.o() + obj::kAcceleration, 5); }, 8,
                  [](L& t) { EXPECT_EQ(t.field(obj::kAcceleration), 6); }));
  // 79: d 400 over 0 frames as over 1; size 4096; v = 400 * 4096 / 4096 / 2 = 200, negated when
  // the yaw lies within a quarter turn of the heading from the target to the object.
  r.push_back(row("79 with A 0 as A 1, facing away from the target", S().op(79, 0),
                  [](L& t) { t.at_point(0, 0, 0); t.target(0, 0, 400); t.set_half(t.h() + part::kRotation + 2, 0); }, 2,
                  [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), t.sqrt(400 * 400) / 2); }));
  // The yaw of 2048 is half a turn from the row before, with the same points, so the speed is the
  // same 200 and only its sign changes.
  r.push_back(row("79 toward the object's own side negates", S().op(79, 1),
                  [](L& t) { t.at_point(0, 0, 0); t.target(0, 0, 400); t.set_half(t.h() + part::kRotation + 2, 2048); }, 2,
                  [](L& t) { EXPECT_EQ(t.field(obj::kVelocity + 4), -(t.sqrt(400 * 400) / 2)); }));
  r.push_back(row("80 sets the point and clears the code", S().op(80, 0, {-1, 2, 3}), [](L& t) { t.set_half(t.o() + obj::kTargetCode, 0); }, 8,
                  [](L& t) { EXPECT_EQ(t.tp(0), -1); EXPECT_EQ(t.tp(2), 3); }));
  return r;
}

TEST_F(Late, EveryCommandFromFortyTwoToEighty) {
  // Indexed by command number, 0 to 117. Only the first command of a row counts as covered;
  // fillers and later commands do not.
  std::vector<bool> seen(118, false);
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // Rows overwrite object fields, even the index, so both objects are freed and made anew. The
    // random seed, the slot records and the sound bank id are not reset here: a row that depends
    // on one of them has to set it, as those for 53, 74 and 60 do.
    for (u32 i : {3u, 4u}) call(kFreeObject, {i});
    set(kActiveTasks, 0);
    set(kPendingReads, 0);
    set_byte(kCameraHold, 0);
    set_half(kSelectedMask, 0);
    set(kAreaEventIndex, 0);
    set_half(kKnockedOut, 0);
    set_byte(kStartMode, 0);
    // Clears all 32 records, so that types and codes left by the rows for 58 and 62 cannot decide
    // a later one.
    for (u32 i = 0; i < kEventBytes * 32; i++) set_byte(kEvents + i, 0);
    make(3);
    make(4);
    const Bytes words = row.words.bytes();
    seen[words[0]] = true;
    put(kScript, words);
    // Ends the script with a command 0. Without it, a command that continues would run on into
    // words left by a longer row before it.
    set_half(kScript + static_cast<u32>(words.size()), 0);
    // Cleared after the objects are made, so that the calls counted in a row's after come from its
    // own setup and run.
    clear_log();
    if (row.before) row.before(*this);
    set(o() + obj::kScriptPc, kScript);
    run();
    if (row.ends == kWaits) {
      // A waiting command leaves the script position on itself, so that the next run tries it
      // again.
      EXPECT_EQ(word(o() + obj::kScriptPc), kScript);
    } else if (row.ends != kReturns) {
      EXPECT_EQ(word(o() + obj::kScriptPc), kScript + row.ends);
    }
    // Checked even when the position was wrong, since EXPECT does not stop the test; one run
    // reports every failing row.
    if (row.after) row.after(*this);
  }
  // Keeps the table complete: removing the last row that starts with a command in this range fails
  // here.
  for (u32 c = 42; c <= 80; c++) {
    if (c == 48 || c == 49 || c == 57) continue;  // the loop test below; 57 as 56
    EXPECT_TRUE(seen[c]) << "no row for command " << c;
  }
}

// A counted loop: the body runs max(count, 1) times in one run, the counter word holding the
// number of passes.
TEST_F(Late, CountedLoopsRunTheirBodyCountOrOnceTimes) {
  for (u8 count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    EffectScript s;
    // The 48 is at offset 0, the body at 4, the 49 at 8 and the waiting command 1 at 12. The -8
    // leads from the 49 back to the 48, whose word at +2 is the counter; it starts as 77 to show
    // that the old value does not matter.
    s.op(48, count, {77}).op(86, 0, {5}).op(49, 0, {-8}).op(1, 0, {9});
    put(kScript, s.bytes());
    // The body adds 5 to radius on each pass, so from 0 the radius counts the passes: 15 for a
    // count of 3, and 5 for both 0 and 1.
    set_half(o() + obj::kRadius, 0);
    set(o() + obj::kScriptPc, kScript);
    run();
    const u32 passes = count == 0 ? 1 : count;
    EXPECT_EQ(field(obj::kRadius), static_cast<s16>(5 * passes));
    EXPECT_EQ(half(kScript + 2), passes);
    // The position has reached the command 1 after the loop, so a single run made all the passes.
    EXPECT_EQ(word(o() + obj::kScriptPc), kScript + 12);
  }
}

}  // namespace
}  // namespace battle_object_life_test
