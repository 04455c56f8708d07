// The script commands' suites: two actors made from the kit's files (a model of four nodes:
// node 1 without a parent, node 2 under it, node 3 under node 2, node 4 under node 1; six
// animations; a sound-effect bank), a script placed by hand and run on actor 0, and fields and
// logged calls written as symbols for the addresses the module chooses.
#pragma once

#include <string>
#include <vector>

#include "gear_model/global_addresses.h"
#include "gear_model_fixture.h"
#include "sprite/global_addresses.h"

namespace gear_model_test {

constexpr u32 kScript = kStaging + 0x2000;
constexpr u32 kInstantKeyframes = game_globals::gear_model_instant_keyframes;
constexpr u32 kSpriteSoundBank = game_globals::sprite_script_sound_bank;
constexpr u16 kBankId = 0x0123;
constexpr u32 kRecords = 5;
constexpr u32 kAnimations = 6;

// Where a field lies: an actor, a record of an actor's node block, a tween pool entry, or an
// absolute address.
enum Base : u8 {
  kActor0,
  kActor1,
  kRoot0,
  kRec1,
  kRec2,
  kRec3,
  kRec4,
  kRoot1,
  kRec1Of1,
  kEntry,
  kAbsolute
};
struct Field {
  Base base;
  u32 offset;
  u8 size;
  s32 value;
  u32 entry = 0;  // the pool entry, for kEntry
};

// Values the module chooses, written as symbols: actors, the pool, records, entries, animations.
enum Symbol : u32 {
  kSymbols = 0x5E000000,
  kSymActor0 = kSymbols,
  kSymActor1,
  kSymPool,
  kSymRecord0,                          // + k: record k of actor 0
  kSymEntry0 = kSymRecord0 + kRecords,  // + k: pool entry k
  kSymAnimation0 = kSymEntry0 + 64,     // + a: animation a of actor 0
  kSymEnd = kSymAnimation0 + kAnimations,
};

struct Expected {
  u32 tag;
  std::vector<u32> args;  // the first arguments of the call, symbols resolved
};

// Animation a: loop frames 10 + a at +2, travel 100 (a + 1) at +16 (negative for odd a), two
// frame events (none for odd a) counted at +18 and listed from the offset at +20.
inline Bytes animation(u32 a) {
  Bytes b(32, 0);
  const auto put16 = [&](u32 at, s32 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
  };
  put16(2, 10 + static_cast<s32>(a));
  put16(16, (a % 2 ? -100 : 100) * static_cast<s32>(a + 1));
  put16(18, a % 2 ? 0 : 2);
  put16(20, 24);
  return b;
}

inline kit::ModelFile four_node_model() {
  kit::ModelFile m = model_file();
  m.images.clear();
  m.nodes.push_back({0, 0});
  return m;
}

class CommandTest : public GearModelTest {
 protected:
  void SetUp() override {
    GearModelTest::SetUp();
    make_actors();
  }
  // A fresh module with the two actors.
  void reset() {
    module = qel_game::native::NativeModule::create();
    imports.clear();
    GearModelTest::SetUp();
    make_actors();
  }
  void make_actors() {
    call(kInit, {64});
    kit::ScriptFile f;
    for (u32 a = 0; a < kAnimations; ++a) f.animations.push_back(animation(a));
    f.entries = entries();
    f.effect_bank = effect_bank(kBankId);
    layout = kit::build_script_file(f);
    for (u32 slot = 0; slot < 2; ++slot) {
      create(slot, layout.bytes, kit::build_model_file(four_node_model()).bytes);
      scripts[slot] = script_at;
    }
  }
  // Entry 0 parks at once; entry 1 raises the signal, entry 2 marks the call.
  virtual std::vector<Bytes> entries() const {
    return {kit::Assembler().op(0).bytes(), kit::Assembler().op(109, 1).op(0).bytes(),
            kit::Assembler().op(111, 1).op(0).bytes()};
  }

  u32 entry_address(u32 slot, u32 d) const { return scripts[slot] + layout.entries[d]; }
  u32 animation_address(u32 a) const { return scripts[0] + layout.animations[a]; }
  u32 pool_entry(u32 k) const { return word(kTweenPool) + 20 * k; }

  u32 value(u32 v) const {
    if (v < kSymbols || v >= kSymEnd) return v;
    if (v == kSymActor0) return actor(0);
    if (v == kSymActor1) return actor(1);
    if (v == kSymPool) return kTweenPool;
    if (v < kSymEntry0) return node(0, v - kSymRecord0);
    if (v < kSymAnimation0) return pool_entry(v - kSymEntry0);
    return animation_address(v - kSymAnimation0);
  }
  u32 address(const Field& f) const {
    switch (f.base) {
      case kActor0:
        return actor(0) + f.offset;
      case kActor1:
        return actor(1) + f.offset;
      case kRoot0:
        return node(0, 0) + f.offset;
      case kRec1:
        return node(0, 1) + f.offset;
      case kRec2:
        return node(0, 2) + f.offset;
      case kRec3:
        return node(0, 3) + f.offset;
      case kRec4:
        return node(0, 4) + f.offset;
      case kRoot1:
        return node(1, 0) + f.offset;
      case kRec1Of1:
        return node(1, 1) + f.offset;
      case kEntry:
        return pool_entry(f.entry) + f.offset;
      case kAbsolute:
        return f.offset;
    }
    return 0;
  }
  void write(const Field& f) {
    const u32 a = address(f);
    const u32 v = value(static_cast<u32>(f.value));
    if (f.size == 1) set_byte(a, static_cast<u8>(v));
    if (f.size == 2) set_half(a, static_cast<u16>(v));
    if (f.size == 4) set(a, v);
  }
  s32 read(const Field& f) const {
    const u32 a = address(f);
    if (f.size == 1) return byte(a);
    if (f.size == 2) return f.value < 0 ? shalf(a) : half(a);
    return sword(a);
  }
  s32 expected(const Field& f) const {
    const u32 v = value(static_cast<u32>(f.value));
    if (f.size == 1) return static_cast<u8>(v);
    if (f.size == 2) return f.value < 0 ? static_cast<s16>(v) : static_cast<u16>(v);
    return static_cast<s32>(v);
  }

  // The script placed at kScript and run once on actor 0 with status 0 and one tick.
  void run_script(const kit::Assembler& a, s32 status = 0) {
    put(kScript, a.bytes());
    set(actor(0) + actor_off::kScriptPc, kScript);
    clear_calls();
    call(kRun, {actor(0), kTweenPool, static_cast<u32>(status), 1});
  }
  // The logged calls of the commands' doubles, in order.
  std::vector<Call> command_calls() const {
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag >= kCallReleasePart || c.tag == kCallReleaseTransient) out.push_back(c);
    }
    return out;
  }
  void expect_calls(const std::vector<Expected>& want) const {
    const std::vector<Call> got = command_calls();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(got[k].tag, want[k].tag) << "call " << k;
      for (std::size_t i = 0; i < want[k].args.size(); ++i) {
        EXPECT_EQ(got[k].args[i], value(want[k].args[i])) << "call " << k << " argument " << i;
      }
    }
  }

  kit::ScriptLayout layout;
  u32 scripts[2] = {};
};

// Three fields of s16 (or s32) in a row.
inline std::vector<Field> triple(Base base, u32 offset, s32 x, s32 y, s32 z, u8 size = 2) {
  return {
      {base, offset, size, x}, {base, offset + size, size, y}, {base, offset + 2u * size, size, z}};
}

}  // namespace gear_model_test
