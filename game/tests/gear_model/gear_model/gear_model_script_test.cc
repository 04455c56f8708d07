// The effect script: one table of instruction cases (script, fields, status word and ticks
// against where the script parks and the fields after), entry calls with their queue, calls on
// other actors, the nesting limit, motion against a host model through the host reference of
// the geometry coprocessor, and runs whose polls yield.
#include <array>
#include <random>

#include "gear_model_fixture.h"
#include "system/global_addresses.h"
#include "tests/gte/gte/gte_reference.h"

namespace gear_model_test {
namespace gear_model_script_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;

// Scripts under test are copied here, apart from the actors' own script files, so a parked
// `script_pc` is checked as kScript plus the byte offset of a label in the assembler.
constexpr u32 kScript = kStaging + 0x2000;
constexpr u32 kSeed = game_globals::system_rand_seed;
constexpr u8 kMarker = 8;  // a command of the next step: its double logs it and goes one word on

// A field of actor 0 (or of its root, its record 1, or actor 1).
enum Base : u8 { kActor, kRoot, kRecord1, kOther };
// One value in console memory, used both to prepare a case and to check it. The address is
// base(base) + offset. The value is held as s32, and write cuts it down to `size` bytes, so -1 in
// a 2-byte field is stored as 0xFFFF and read back as -1.
struct Field {
  Base base;
  u32 offset;
  u8 size;
  s32 value;
};

// One row of the table that EachInstructionCaseParksWhereItSaysWithItsFields runs. `set` is
// applied on top of that test's defaults, so a row names just the fields in which it differs. A
// `status` of -1 stands for the run made by an entry call, where the waits must not count.
struct Case {
  const char* name;
  kit::Assembler script;
  std::vector<Field> set;
  s32 status;
  s32 ticks;
  const char* parks;  // the label the script parks at; nullptr: the run ended, `script_pc` kept
  // Checked after the run. A field left out here is not checked, even if the instruction changes
  // it.
  std::vector<Field> expect;
  u32 markers = 0;
};

// Ends the script with a parking word under the label "park". It changes the assembler it is given
// and returns the same one, so callers can chain further labelled blocks after it as jump targets.
kit::Assembler& park(kit::Assembler& a) { return a.label("park").op(0); }

// Builds instructions that take no operand words, as pairs of opcode and argument byte.
kit::Assembler script(std::initializer_list<std::pair<u8, u8>> ops) {
  kit::Assembler a;
  for (const auto& [op, arg] : ops) a.op(op, arg);
  return a;
}

Bytes idle_entry() { return kit::Assembler().op(0).bytes(); }

class Script : public GearModelTest {
 protected:
  // Runs after the base fixture has its module ready, as kInit is an entry of that module. The 64
  // is the number of tweens. YieldingScript calls this again for each scenario to start over.
  void SetUp() override {
    GearModelTest::SetUp();
    call(kInit, {64});
  }
  // Two actors whose entries are the given scripts (entry 0 parks at once).
  void two_actors(std::vector<Bytes> entries = {}) {
    // The idle script goes in front, so the scripts passed in are numbered from 1: with
    // two_actors({e1}), entry 0 parks at once and entry 1 is e1. Tests call entries by these
    // shifted numbers.
    entries.insert(entries.begin(), idle_entry());
    kit::ScriptFile f;
    f.animations = {Bytes(4, 0)};
    f.entries = entries;
    // Both slots get the same entries, but each has its own copy of the file. A test can therefore
    // tell whose entry ran by comparing `script_pc` with entry_address(0, d) or entry_address(1,
    // d).
    for (u32 slot = 0; slot < 2; ++slot) {
      layouts[slot] = kit::build_script_file(f);
      kit::ModelFile m = model_file();
      m.images.clear();
      create(slot, layouts[slot].bytes, kit::build_model_file(m).bytes);
      // Kept for each slot inside the loop, because entry_address adds the slot's layout offsets
      // to the address that belongs to that slot's file.
      scripts[slot] = script_at;
    }
  }
  // Address of the first word of entry d in the slot's script file. Script words are 2 bytes, so
  // entry_address(1, 1) + 2 is the place after a first instruction without operands.
  u32 entry_address(u32 slot, u32 d) const { return scripts[slot] + layouts[slot].entries[d]; }
  // Looked up at the time of use, because actor and node addresses exist only after two_actors has
  // created the actors.
  u32 base(Base b) const {
    switch (b) {
      case kActor:
        return actor(0);
      case kRoot:
        return nodes(0);
      case kRecord1:
        return node(0, 1);
      case kOther:
        return actor(1);
    }
    return 0;
  }
  // Sizes other than 1, 2 and 4 write nothing.
  void write(const Field& f) {
    const u32 a = base(f.base) + f.offset;
    if (f.size == 1) set_byte(a, static_cast<u8>(f.value));
    if (f.size == 2) set_half(a, static_cast<u16>(f.value));
    if (f.size == 4) set(a, static_cast<u32>(f.value));
  }
  // Two-byte fields are read as signed, which lets rows expect -1, as for the call mark.
  s32 read(const Field& f) const {
    const u32 a = base(f.base) + f.offset;
    if (f.size == 1) return byte(a);
    if (f.size == 2) return shalf(a);
    return sword(a);
  }
  // Counts the logged commands since the last clear_calls, whatever their opcode, so a test must
  // clear the log before the run it measures.
  u32 markers() const { return static_cast<u32>(calls_tagged(kCallCommand).size()); }

  kit::ScriptLayout layouts[2];
  u32 scripts[2] = {};
};

// A seed whose next `rand` is at least 0x4000.
u32 high_rand_seed() {
  // Tries seeds upwards with the generator's own step. Seed 1 gives 1103515245 + 12345 =
  // 1103527590, shifted right by 16 this is 16838, which is at least 0x4000 (16384), so the search
  // ends on its first try. Seed 0, used for the low branch, gives 12345 >> 16 = 0.
  for (u32 seed = 1;; ++seed) {
    if ((((seed * 1103515245u + 12345u) >> 16) & 0x7FFF) >= 0x4000) return seed;
  }
}

// Builds the table row by row. The assembler `a` is reused: add receives a copy of it, so clearing
// `a` for the next script leaves the earlier rows intact, and several rows can share one script
// with different fields, status or ticks.
std::vector<Case> cases() {
  std::vector<Case> out;
  const auto add = [&](Case c) { out.push_back(std::move(c)); };
  kit::Assembler a;

  // Waits on ticks.
  a = {};
  a.label("w").op(1, 0, {3});
  park(a);
  // The counter starts at 2 of 3 and the run has one tick, so counting it would pass the wait. The
  // row still expects 2 and the script parked, because the status is -1.
  add({"a wait on an entry call counts nothing",
       a,
       {{kActor, kWaitTicks, 2, 2}},
       -1,
       1,
       "w",
       {{kActor, kWaitTicks, 2, 2}}});
  add({"a wait counts the ticks", a, {}, 0, 2, "w", {{kActor, kWaitTicks, 2, 2}}});
  a = {};
  a.op(1, 0, {3}).label("w2").op(1, 0, {1});
  park(a);
  // 2 + 1 reaches 3, so the first wait passes and clears the counter. The single tick is then used
  // up: the second wait needs just 1 but parks at 0. Without this rule one tick could carry a
  // script through several waits.
  add({"a wait that passes leaves no ticks to the next",
       a,
       {{kActor, kWaitTicks, 2, 2}},
       0,
       1,
       "w2",
       {{kActor, kWaitTicks, 2, 0}}});
  a = {};
  a.op(1, 0, {3}).op(1, 0, {0}).op(kMarker);
  park(a);
  // The counterpart of the row above: with no ticks left, 0 still satisfies a wait for 0, so the
  // marker runs once.
  add({"the next wait passes only with n of 0",
       a,
       {{kActor, kWaitTicks, 2, 2}},
       0,
       1,
       "park",
       {{kActor, kWaitTicks, 2, 0}},
       1});
  a = {};
  a.op(109, 1);
  park(a);
  // With 0 ticks neither the script nor its watches advance: 109 would have set the signal, and
  // the armed timer watch would have had to leave `script_pc` at kScript for this row to hold.
  add({"no ticks, no run",
       a,
       {{kActor, kTimerWatch, 4, 0x10000}, {kActor, kTimer, 2, 0}},
       0,
       0,
       nullptr,
       {{kActor, kSignal, 1, 0}, {kActor, kTimer, 2, 0}}});

  // Tween waits.
  a = {};
  a.label("t").op(32).op(kMarker);
  park(a);
  // These rows tell two kinds of status bits apart. 0x100 holds 32 back, while 0x200 lets it pass.
  add({"32 waits while some tween runs", a, {}, 0x100, 1, "t", {}});
  add({"32 passes when none runs", a, {}, 0x200, 1, "park", {}, 1});
  a = {};
  a.label("t").op(33, 7);
  park(a);
  add({"33 waits on its tag", a, {}, 0x001, 1, "t", {{kActor, kWaitTag, 2, 7}}});
  // Another tween may still run, as 0x100 says; 33 looks at the bit of its own tag, 0x001, and
  // passes when that is clear. The tag is stored in both outcomes.
  add({"33 passes when the tagged tween is not running",
       a,
       {},
       0x100,
       1,
       "park",
       {{kActor, kWaitTag, 2, 7}}});
  a = {};
  a.label("r").op(34, 5, {2});
  park(a);
  // A status of -1 has the cycle bits set as well, so the entry call has to be recognised before
  // they are looked at. Neither the stored tag 9 nor the count may change.
  add({"34 on an entry call keeps its tag",
       a,
       {{kActor, kWaitTag, 2, 9}},
       -1,
       1,
       "r",
       {{kActor, kWaitTag, 2, 9}, {kActor, kRepeatTicks, 2, 0}}});
  add({"34 counts the tagged cycles",
       a,
       {},
       0x004,
       1,
       "r",
       {{kActor, kWaitTag, 2, 5}, {kActor, kRepeatTicks, 2, 1}}});
  // 1 + 1 reaches the operand 2, so the script goes on, and the count returns to 0 for the next
  // use of the instruction.
  add({"34 passes on the nth cycle",
       a,
       {{kActor, kRepeatTicks, 2, 1}},
       0x004,
       1,
       "park",
       {{kActor, kRepeatTicks, 2, 0}}});
  a = {};
  a.label("r").op(34, 255, {2});
  park(a);
  // Argument 255 counts on the bit 0x400 instead of the tagged 0x004 and leaves the stored tag at
  // 9. The last row of this group shows the reverse: 0x004 alone does not move its count.
  add({"34 with 255 counts any cycle",
       a,
       {{kActor, kWaitTag, 2, 9}},
       0x400,
       1,
       "r",
       {{kActor, kWaitTag, 2, 9}, {kActor, kRepeatTicks, 2, 1}}});
  add({"34 with 255 passes on the nth",
       a,
       {{kActor, kRepeatTicks, 2, 1}},
       0x400,
       1,
       "park",
       {{kActor, kRepeatTicks, 2, 0}}});
  add({"34 with 255 waits without a cycle",
       a,
       {{kActor, kRepeatTicks, 2, 1}},
       0x004,
       1,
       "r",
       {{kActor, kRepeatTicks, 2, 1}}});

  // Distances: the root at the origin, `target` 500 away.
  const std::vector<Field> far = {{kActor, kTarget, 2, 300}, {kActor, kTarget + 4, 2, 400}};
  // 144² + 192² = 57,600 = 225 << 8, a mantissa whose root the table holds exactly: the module
  // measures 240 (ThePositionsOfTheExactRowsMeasureExactly240 holds it).
  const std::vector<Field> exact = {{kActor, kTarget, 2, 144}, {kActor, kTarget + 4, 2, 192}};
  // Takes the list by value, so `far` and `exact` stay unchanged for later rows. The added fields
  // come last and are therefore written last, which lets them win over an earlier value for the
  // same field.
  const auto with = [](std::vector<Field> f, std::initializer_list<Field> more) {
    f.insert(f.end(), more);
    return f;
  };
  a = {};
  // The range is the argument times the distance unit, and the pair names a record and a tween
  // time. The test gives record 1 an entry at time 6, so this pair meets the time condition and
  // the rows differ by distance alone.
  a.label("d").op(40, 200, {kit::Assembler::pair(1, 6)});
  park(a);
  // A unit of 0 is replaced by 1 and stored, giving a range of 200 x 1, and 500 is not below that.
  add({"40 waits while 500 units are not below 200",
       a,
       with(far, {{kActor, kDistanceUnit, 2, 0}}),
       0,
       1,
       "d",
       {{kActor, kDistanceUnit, 2, 1}}});
  // 200 x 3 = 600, and 500 lies below it.
  add({"40 passes within range", a, with(far, {{kActor, kDistanceUnit, 2, 3}}), 0, 1, "park", {}});
  a = {};
  a.label("d").op(41, 200, {kit::Assembler::pair(1, 6)});
  park(a);
  add({"41 passes at or beyond range", a, far, 0, 1, "park", {}});
  a = {};
  // The distance of 500 would do for 41, but the record's entry stands at time 6, which satisfies
  // an operand of 6 and not one of 5.
  a.label("d").op(41, 200, {kit::Assembler::pair(1, 5)});
  park(a);
  add({"41 waits for its tween's time", a, far, 0, 1, "d", {}});
  a = {};
  a.label("d").op(41, 200, {kit::Assembler::pair(2, 6)});
  park(a);
  add({"41 waits on a record without tweens", a, far, 0, 1, "d", {}});
  a = {};
  a.label("d").op(42);
  park(a);
  add({"42 waits while the target is not nearer than the unit",
       a,
       with(far, {{kActor, kDistanceUnit, 2, 400}}),
       0,
       1,
       "d",
       {}});
  add({"42 passes nearer", a, with(far, {{kActor, kDistanceUnit, 2, 600}}), 0, 1, "park", {}});
  // Together with the equal row of 43 below, this pins both comparisons as strict: at a distance
  // of exactly 240 neither 42 nor 43 passes. The rows with 239 and 241 then show the change one
  // unit to either side.
  add({"42 waits at exactly the unit",
       a,
       with(exact, {{kActor, kDistanceUnit, 2, 240}}),
       0,
       1,
       "d",
       {}});
  add({"42 waits with the unit one short",
       a,
       with(exact, {{kActor, kDistanceUnit, 2, 239}}),
       0,
       1,
       "d",
       {}});
  add({"42 passes with the unit one over",
       a,
       with(exact, {{kActor, kDistanceUnit, 2, 241}}),
       0,
       1,
       "park",
       {}});
  a = {};
  a.label("d").op(43);
  park(a);
  add({"43 passes beyond the unit",
       a,
       with(far, {{kActor, kDistanceUnit, 2, 400}}),
       0,
       1,
       "park",
       {}});
  add({"43 waits within the unit", a, with(far, {{kActor, kDistanceUnit, 2, 600}}), 0, 1, "d", {}});
  add({"43 waits at exactly the unit",
       a,
       with(exact, {{kActor, kDistanceUnit, 2, 240}}),
       0,
       1,
       "d",
       {}});
  // 240 is beyond 239, so 43 passes where 42 waits with the same fields.
  add({"43 passes with the unit one short",
       a,
       with(exact, {{kActor, kDistanceUnit, 2, 239}}),
       0,
       1,
       "park",
       {}});
  add({"43 waits with the unit one over",
       a,
       with(exact, {{kActor, kDistanceUnit, 2, 241}}),
       0,
       1,
       "d",
       {}});

  // Watches.
  a = {};
  // The three targets sit behind the parking word, so the script cannot run into them; a watch
  // that fired would leave `script_pc` at one of these labels instead of at "park".
  a.op(46, 1, {"arrive"}).op(54, 1, {9, "timer"}).op(55, 1, {"land"}).op(kMarker);
  park(a).label("arrive").op(0).label("timer").op(0).label("land").op(0);
  // Reads `a` through a reference, so it gives the right addresses only until `a` is assigned the
  // next script.
  const auto address = [&](const char* label) { return static_cast<s32>(kScript + a.at(label)); };
  // Arming copies the distance unit, 77, into the arrival distance and restarts the timer from 0.
  // The root stands on the target here, well within 77, yet the arrival watch is still armed
  // afterwards: a watch set by the script is not tried in the same run.
  add({"46, 54 and 55 arm the watches",
       a,
       {{kActor, kDistanceUnit, 2, 77}, {kActor, kTimer, 2, 5}},
       0,
       1,
       "park",
       {{kActor, kArrivalDistance, 2, 77},
        {kActor, kTimer, 2, 0},
        {kActor, kTimerLimit, 2, 9},
        {kActor, kArrivalWatch, 4, address("arrive")},
        {kActor, kTimerWatch, 4, address("timer")},
        {kActor, kLandingWatch, 4, address("land")}},
       1});
  a = {};
  // The operands are still present with argument 0 and must be stepped over, or the script would
  // not reach "park".
  a.op(46, 0, {4}).op(54, 0, {9, 4}).op(55, 0, {4});
  park(a);
  // Armed watches that do not fire in this run: the target beyond reach, the root above the
  // ground, the timer short of its limit.
  add({"with arg 0 they disarm",
       a,
       {{kActor, kArrivalWatch, 4, 1},
        {kActor, kTimerWatch, 4, 1},
        {kActor, kLandingWatch, 4, 1},
        {kActor, kArrivalDistance, 2, -1},
        {kActor, kTimerLimit, 2, 100}},
       0,
       1,
       "park",
       {{kActor, kArrivalWatch, 4, 0},
        {kActor, kTimerWatch, 4, 0},
        {kActor, kLandingWatch, 4, 0}}});

  // Flow.
  a = {};
  a.op(50, 0, {"over"}).op(kMarker).label("over").op(kMarker);
  park(a);
  add({"50 jumps", a, {}, 0, 1, "park", {}, 1});
  a = {};
  // The label is on 48 itself, so 49 returns to the counting instruction and not to the body. The
  // operand word after 48, here 0, is where the count is kept.
  a.label("loop").op(48, 3, {0}).op(kMarker).op(49, 0, {"loop"});
  park(a);
  add({"a loop of 3 runs its body three times", a, {}, 0, 1, "park", {}, 3});
  a = {};
  a.label("loop").op(48, 1, {0}).op(kMarker).op(49, 0, {"loop"});
  park(a);
  add({"a loop of 1 runs once", a, {}, 0, 1, "park", {}, 1});
  a = {};
  // The count is compared after the body, so a loop of 0 still runs once, just like a loop of 1.
  a.label("loop").op(48, 0, {0}).op(kMarker).op(49, 0, {"loop"});
  park(a);
  add({"a loop of 0 runs once", a, {}, 0, 1, "park", {}, 1});
  a = {};
  a.op(53, 0, {"high"}).op(kMarker);
  park(a).label("high").op(kMarker).op(kMarker).op(0);
  add({"53 below 0x4000 goes on", a, {}, 0, 1, "park", {}, 1});
  a = {};
  a.op(92, 0, {"there"}).op(kMarker);
  park(a).label("there").op(0);
  add({"92 jumps when the root stands on the target",
       a,
       {{kRoot, n_off::kTranslation, 4, -3}, {kActor, kTarget, 2, -3}},
       0,
       1,
       "there",
       {}});
  // 65533 is 0xFFFD, whose low half equals -3 as an s16. The row expects no match, so the target
  // is widened with its sign and compared with the full 32-bit translation.
  add({"92 goes on elsewhere",
       a,
       {{kRoot, n_off::kTranslation, 4, 65533}, {kActor, kTarget, 2, -3}},
       0,
       1,
       "park",
       {},
       1});

  // Marks, signals and the disc.
  a = {};
  a.op(111, 1).op(112, 0, {"marked"});
  park(a).label("marked").op(0);
  add({"111 takes the mask and 112 jumps on it",
       a,
       {},
       0,
       1,
       "marked",
       {{kActor, kCallMark, 2, 0x00C5}}});
  a = {};
  a.op(111, 0).op(112, 0, {"marked"});
  park(a).label("marked").op(0);
  // -1 has every bit set and would share bits with the current mask 0x00C5, so it has to be
  // handled as "no mark" and not as a mask.
  add({"112 never jumps on a mark of -1", a, {}, 0, 1, "park", {{kActor, kCallMark, 2, -1}}});
  a = {};
  a.op(109, 3).label("s").op(110, 1, {1});
  park(a);
  // The signal ends up as 1 although the argument of 109 is 3. Instruction 110 then waits because
  // actor 1's signal equals the operand 1.
  add({"110 waits while the other's signal is op1",
       a,
       {{kOther, kSignal, 1, 1}},
       0,
       1,
       "s",
       {{kActor, kSignal, 1, 1}}});
  add({"110 goes on otherwise", a, {{kOther, kSignal, 1, 0}}, 0, 1, "park", {}});
  a = {};
  a.label("s").op(110, 7, {0});
  park(a);
  // The operand is 0 on purpose: an empty slot must not be taken for an actor whose signal is 0,
  // or the script would wait for good.
  add({"110 goes on for an empty slot", a, {}, 0, 1, "park", {}});
  a = {};
  a.label("s").op(110, 250, {0});
  park(a);
  add({"110 goes on for reference 250", a, {}, 0, 1, "park", {}});

  // Skipped words, parking words, commands and the current actor.
  a = script({{2, 0}, {106, 9}, {kMarker, 0}});
  // 51 brings an operand word along, which has to be skipped with it for the second marker to be
  // reached.
  a.op(51, 0, {1234}).op(kMarker);
  park(a);
  add({"words without an instruction are skipped", a, {}, 0, 1, "park", {}, 2});
  a = {};
  a.label("p").op(113);
  add({"an opcode above 112 parks", a, {}, 0, 1, "p", {}});
  a = {};
  a.op(31, 1).label("other").op(1, 0, {9});
  park(a);
  // Once 31 has switched actors, the wait counts on actor 1 and the parked address goes there too.
  // Actor 0's `script_pc` therefore still holds kScript, which is what nullptr in `parks` checks.
  add({"after 31 the script parks in the other actor",
       a,
       {},
       0,
       1,
       nullptr,
       {{kActor, kWaitTicks, 2, 0}, {kOther, kWaitTicks, 2, 1}}});
  a = {};
  a.op(31, 250).label("w").op(1, 0, {9});
  park(a);
  add({"31 with reference 250 names no actor and keeps the current one",
       a,
       {},
       0,
       1,
       "w",
       {{kActor, kWaitTicks, 2, 1}, {kOther, kWaitTicks, 2, 0}}});

  // The queue's busy mark and flush.
  a = {};
  a.op(91, 1).op(kMarker);
  park(a);
  add({"91 with 1 marks busy", a, {}, 0, 1, "park", {{kActor, kCallDepth, 1, 1}}, 1});
  add({"91 with 1 keeps queued calls",
       a,
       {{kActor, kCallDepth, 1, 3}},
       0,
       1,
       "park",
       {{kActor, kCallDepth, 1, 3}},
       1});
  a = {};
  a.op(91, 9);
  park(a);
  // 5 is the fullest state of the depth byte: 1 for busy plus four queued calls.
  add({"91 above 5 is clamped to 5", a, {}, 0, 1, "park", {{kActor, kCallDepth, 1, 5}}});
  a = {};
  a.op(91, 0);
  park(a);
  add({"91 with 0 drops the queue",
       a,
       {{kActor, kCallDepth, 1, 4}},
       0,
       1,
       "park",
       {{kActor, kCallDepth, 1, 0}}});
  a = {};
  a.op(91, 2).op(kMarker);
  park(a);
  // A depth of 1 means busy with an empty queue, so the flush has no call to start and just clears
  // the busy mark.
  add({"91 with 2 and nothing queued goes on",
       a,
       {{kActor, kCallDepth, 1, 1}},
       0,
       1,
       "park",
       {{kActor, kCallDepth, 1, 0}},
       1});
  a = {};
  a.op(61, 9).op(kMarker);
  park(a);
  // A depth of 3 means two queued calls, entries 4 and 6. The 9 in the third place lies past the
  // end of the queue and must not be found, so nothing is flushed and the depth stays 3.
  add({"61 goes on when its entry is not queued",
       a,
       {{kActor, kCallDepth, 1, 3},
        {kActor, kQueuedEntries, 1, 4},
        {kActor, kQueuedEntries + 1, 1, 6},
        {kActor, kQueuedEntries + 2, 1, 9}},
       0,
       1,
       "park",
       {{kActor, kCallDepth, 1, 3}},
       1});
  return out;
}

// Guards the rows of 42 and 43 built on `exact`: if the root of 57,600 came out as anything but
// 240, their rows at 239, 240 and 241 would test something else.
TEST_F(Script, ThePositionsOfTheExactRowsMeasureExactly240) {
  EXPECT_EQ(call(kSquareRoot, {144 * 144 + 192 * 192}), 240u);
}

TEST_F(Script, EachInstructionCaseParksWhereItSaysWithItsFields) {
  two_actors();
  // The pool's first word points to its tween entries. They are 20 bytes apart, so entries + 20 is
  // the second one, and its time is at + 16.
  const u32 entries = word(kTweenPool);
  for (Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes words = c.script.bytes();
    // Copied afresh for each row because 48 writes its count into the script itself.
    put(kScript, words);
    // Both actors are reset between rows, as instruction 31 lets a row change actor 1 as well.
    for (const u32 slot : {0u, 1u}) {
      const u32 a = actor(slot);
      for (u32 off : {kWaitTicks, kRepeatTicks, kTimer, kTimerLimit, kArrivalDistance, kAnchorMode})
        set_half(a + off, 0);
      for (u32 off : {kArrivalWatch, kTimerWatch, kLandingWatch}) set(a + off, 0);
      for (u32 off : {kCallDepth, kSignal}) set_byte(a + off, 0);
      for (u32 i = 0; i < 15; ++i) set_half(a + kAngularVelocity + 2 * i, 0);
      // A unit of 1 makes the argument of 40 and 41 the range itself.
      set_half(a + kDistanceUnit, 1);
      for (u32 i = 0; i < 3; ++i) set_half(a + kTarget + 2 * i, 0);
      set_half(a + kWaitTag, -1);
      set_half(a + kCallMark, 0);
      set(nodes(slot) + n_off::kTranslation, 0);
      set(nodes(slot) + n_off::kTranslation + 4, 0);
      set(nodes(slot) + n_off::kTranslation + 8, 0);
      set(a + kScriptPc, entry_address(slot, 0));
    }
    // Record 1's second tween slot holds an entry at time 6.
    set(node(0, 1) + n_off::kTweens, 0);
    set(node(0, 1) + n_off::kTweens + 4, entries + 20);
    // This is the time that the pairs (1, 6) and (1, 5) of instructions 40 and 41 are measured
    // against.
    set_half(entries + 20 + 16, 6);
    // The mask that 111 with argument 1 copies into the call mark.
    set_half(kCurrentMask, 0x00C5);
    set(kPendingReads, 0);
    set(kSeed, 0);
    // Has to follow the defaults, which would otherwise overwrite the row's own values.
    for (const Field& f : c.set) write(f);
    set(actor(0) + kScriptPc, kScript);
    // Drops what earlier rows logged, so that the marker count below belongs to this run.
    clear_calls();
    call(kRun, {actor(0), kTweenPool, static_cast<u32>(c.status), static_cast<u32>(c.ticks)});
    EXPECT_EQ(word(actor(0) + kScriptPc), c.parks ? kScript + c.script.at(c.parks) : kScript);
    for (const Field& f : c.expect) EXPECT_EQ(read(f), f.value) << "field +" << f.offset;
    EXPECT_EQ(markers(), c.markers);
  }
}

TEST_F(Script, ALoopCountsInTheScriptAndStartsAgainFromZero) {
  two_actors();
  kit::Assembler a;
  a.label("top")
      .op(48, 2, {0})
      .op(kMarker)
      .op(49, 0, {"top"})
      .label("w")
      .op(1, 0, {1})
      .op(50, 0, {"top"});
  const Bytes words = a.bytes();
  put(kScript, words);
  set(actor(0) + kScriptPc, kScript);
  clear_calls();
  call(kRun, {actor(0), kTweenPool, 0, 1});  // the loop twice, the wait passes, round again
  // The count is the operand word right after 48. It is back at 2 after the second round, not at
  // 4, so the loop started over from zero without the test resetting it.
  EXPECT_EQ(half(kScript + 2), 2);
  EXPECT_EQ(word(actor(0) + kScriptPc), kScript + a.at("w"));
  // Two rounds of two. The one tick passes the wait the first time and is then spent, so the
  // second arrival at "w" parks.
  EXPECT_EQ(markers(), 4u);
}

TEST_F(Script, RandomBranchesFollowTheSeed) {
  two_actors();
  kit::Assembler a;
  a.op(53, 0, {"high"}).label("low").op(0).label("high").op(0);
  put(kScript, a.bytes());
  for (const auto& [seed, where] :
       {std::pair<u32, const char*>{0, "low"}, {high_rand_seed(), "high"}}) {
    set(kSeed, seed);
    set(actor(0) + kScriptPc, kScript);
    call(kRun, {actor(0), kTweenPool, 0, 1});
    EXPECT_EQ(word(actor(0) + kScriptPc), kScript + a.at(where)) << seed;
    // The seed has moved by exactly one step, so the branch draws a single random number whichever
    // way it goes.
    EXPECT_EQ(word(kSeed), seed * 1103515245u + 12345u);
  }
}

TEST_F(Script, ThePendingDiscReadsHoldInstruction108) {
  two_actors();
  kit::Assembler a;
  a.label("w").op(108).label("after").op(0);
  put(kScript, a.bytes());
  for (const auto& [pending, where] : {std::pair<u32, const char*>{2, "w"}, {0, "after"}}) {
    set(kPendingReads, pending);
    set(actor(0) + kScriptPc, kScript);
    call(kRun, {actor(0), kTweenPool, 0, 1});
    EXPECT_EQ(word(actor(0) + kScriptPc), kScript + a.at(where)) << pending;
  }
}

// Watches fire in the order arrival, landing, timer; the first ends the step.
TEST_F(Script, TheFirstWatchToFireRedirectsTheScript) {
  two_actors();
  kit::Assembler a;
  a.label("parked").op(0).label("arrive").op(0).label("land").op(0).label("timer").op(0);
  put(kScript, a.bytes());
  struct Watches {
    const char* name;
    bool arrive, land, timer;
    const char* where;
  };
  // With all three armed, the conditions of all three hold at once, so the label reached shows the
  // order of the checks and not which condition happened to be true.
  for (const Watches& w : {Watches{"all three", true, true, true, "arrive"},
                           Watches{"landing and timer", false, true, true, "land"},
                           Watches{"timer", false, false, true, "timer"},
                           Watches{"none", false, false, false, "parked"}}) {
    const u32 t = actor(0);
    set(t + kScriptPc, kScript);
    set(t + kArrivalWatch, w.arrive ? kScript + a.at("arrive") : 0);
    set(t + kLandingWatch, w.land ? kScript + a.at("land") : 0);
    set(t + kTimerWatch, w.timer ? kScript + a.at("timer") : 0);
    // The target is at (3, 64) and the root at height 60, so the distance is the root of 3² + 4²,
    // which is 5. Had the landing moved the root to 50 first, it would be about 14, beyond the 10,
    // and the arrival would not fire.
    set_half(t + kArrivalDistance, 10);  // the target 5 away
    set_half(t + kTarget, 3);
    set_half(t + kTarget + 2, 64);
    set_half(t + kGroundY, 50);
    set(nodes(0) + n_off::kTranslation + 4, 60);  // below the ground
    // One tick takes the timer from 2 to its limit of 3, so it fires in this run if its turn
    // comes.
    set_half(t + kTimer, 2);
    set_half(t + kTimerLimit, 3);
    call(kRun, {t, kTweenPool, 0, 1});
    EXPECT_EQ(word(t + kScriptPc), kScript + a.at(w.where)) << w.name;
    EXPECT_EQ(word(t + kArrivalWatch), 0u) << w.name;
    // A watch that fires is cleared, but one that was passed over stays armed for a later run.
    EXPECT_EQ(word(t + kLandingWatch) != 0, w.arrive && w.land) << w.name;
    // Heights grow downwards, so 60 is below the ground at 50. The landing puts the root on the
    // ground, and does so only when no arrival came first.
    EXPECT_EQ(sword(nodes(0) + n_off::kTranslation + 4), w.land && !w.arrive ? 50 : 60) << w.name;
    // The timer advances just when it is armed and neither earlier watch has fired.
    EXPECT_EQ(shalf(t + kTimer), w.timer && !w.arrive && !w.land ? 3 : 2) << w.name;
    EXPECT_EQ(word(t + kTimerWatch) != 0, w.timer && (w.arrive || w.land)) << w.name;
  }
  // A negative tick count skips motion but still counts the timer, backwards.
  set(actor(0) + kScriptPc, kScript);
  set(actor(0) + kTimerWatch, kScript + a.at("timer"));
  // The timer starts at its limit. Going back to 4 before the comparison keeps the watch from
  // firing, so the script stays where it was.
  set_half(actor(0) + kTimer, 5);
  set_half(actor(0) + kTimerLimit, 5);
  set_half(actor(0) + kVelocity, 100);
  set(nodes(0) + n_off::kTranslation, 0);
  call(kRun, {actor(0), kTweenPool, 0, static_cast<u32>(-1)});
  EXPECT_EQ(shalf(actor(0) + kTimer), 4);
  EXPECT_EQ(word(actor(0) + kScriptPc), kScript);
  EXPECT_EQ(sword(nodes(0) + n_off::kTranslation), 0);
}

// `target` follows node k of the reference actor, through that node's world matrix.
TEST_F(Script, TheAnchorPlacesTheTargetAndAHomingTurnFollowsIt) {
  two_actors();
  const u32 t = actor(0);
  set(t + kScriptPc, kScript);
  put(kScript, kit::Assembler().op(0).bytes());
  // Actor 1's base: a quarter turn about y and a translation; its record 2 pose moved along x.
  const s16 base[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  // A matrix is nine half-words in row order, with its translation 20 bytes from its start. This
  // one maps (x, y, z) to (z, y, -x), which takes the offset (10, 20, 30) to (30, 20, -10).
  for (u32 i = 0; i < 9; ++i) set_half(nodes(1) + n_off::kLocal + 2 * i, static_cast<u16>(base[i]));
  for (u32 i = 0; i < 3; ++i)
    set(nodes(1) + n_off::kLocal + 20 + 4 * i,
        static_cast<u32>(std::array<s32, 3>{1000, 2000, 3000}[i]));
  const s16 identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  for (u32 i = 0; i < 9; ++i)
    set_half(node(1, 2) + n_off::kPose + 2 * i, static_cast<u16>(identity[i]));
  for (u32 i = 0; i < 3; ++i) set(node(1, 2) + n_off::kPose + 20 + 4 * i, i == 0 ? 100u : 0u);
  set_half(t + kAnchorOffset, 10);
  set_half(t + kAnchorOffset + 2, 20);
  set_half(t + kAnchorOffset + 4, 30);
  const u32 entries = word(kTweenPool);
  set(nodes(0) + n_off::kTweens, entries);
  struct Anchor {
    // Modes 1 and 2 are a slot number plus one, so 2 names actor 1. With 255 the actor comes from
    // `mask`, where 0x0002 is the bit of slot 1.
    u16 mode, node;
    u16 mask;  // `call_mask` of actor 0
    u8 kind;   // of the root's rotation tween
    bool moves;
    std::array<s16, 3> target;
  };
  // Node 0: base × offset + base translation = (30, 20, -10) + (1000, 2000, 3000).
  // Node 2: the pose adds 100 along x first: base × (110, 20, 30) + translation.
  const Anchor cases[] = {
      {2, 0, 0, 7, true, {1030, 2020, 2990}},
      {2, 2, 0, 8, true, {1030, 2020, 2890}},
      {255, 0, 0x0002, 3, true, {1030, 2020, 2990}},
      {255, 0, 0x0000, 7, false, {}},
      {1, 0, 0, 7, false, {}},  // slot 0: its own
      {250, 0, 0, 7, false, {}},
      {253, 0, 0, 7, false, {}},
      {2, 9, 0, 7, false, {}},
  };
  // The rows that must not move cover the actor's own slot, an empty mask, references that name no
  // actor for the anchor, and a node number of 9.
  for (const Anchor& c : cases) {
    set_half(t + kAnchorMode, c.mode);
    set_half(t + kAnchorNode, c.node);
    set_half(t + kCallMask, c.mask);
    set_byte(entries + 2, c.kind);
    for (u32 i = 0; i < 3; ++i) {
      // 7 and 5 appear in none of the expected targets, so an untouched field can be told from a
      // written one.
      set_half(t + kTarget + 2 * i, 7);
      set_half(entries + 4 + 2 * (3 + i), 5);
    }
    set(t + kScriptPc, kScript);
    call(kRun, {t, kTweenPool, 0, 1});
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(shalf(t + kTarget + 2 * i), c.moves ? c.target[i] : 7)
          << c.mode << " " << c.node << " " << i;
      const bool homing = c.moves && (c.kind == 7 || c.kind == 8);
      // The tween's second set of three values follows the target for kinds 7 and 8 alone. The row
      // with kind 3 moves the target but leaves the tween at 5.
      EXPECT_EQ(shalf(entries + 4 + 2 * (3 + i)), homing ? c.target[i] : 5) << c.mode << " " << i;
    }
  }
}

TEST_F(Script, AnEntryCallStartsAtOnceOrWaitsInTheQueue) {
  kit::Assembler e1;
  e1.op(kMarker).label("w").op(1, 0, {5});
  two_actors({e1.bytes()});
  const u32 t = actor(0), o = actor(1);
  set(t + kTimerWatch, 1);
  set(t + kLandingWatch, 1);
  set(t + kArrivalWatch, 0);
  set_half(t + kRepeatTicks, 3);
  set_byte(t + kUnk35, 9);
  set_half(kCurrentMask, 0x0006);
  clear_calls();
  // The entry number is looked up in the owner's file while the fields of the first actor change,
  // hence entry_address(1, 1) in actor 0's `script_pc`.
  call(kCallEntry, {t, o, kTweenPool, 1});  // the owner's entry 1, on actor 0
  EXPECT_EQ(word(t + kScriptPc), entry_address(1, 1) + 2);
  // The call runs the new script with one tick, but its wait does not count on an entry call.
  EXPECT_EQ(shalf(t + kWaitTicks), 0);
  EXPECT_EQ(shalf(t + kRepeatTicks), 0);
  EXPECT_EQ(word(t + kTimerWatch), 0u);
  EXPECT_EQ(word(t + kLandingWatch), 0u);
  EXPECT_EQ(half(t + kCallMask), 0x0006);
  EXPECT_EQ(byte(t + kUnk35), 0);
  ASSERT_EQ(calls_tagged(kCallCommand).size(), 1u);
  EXPECT_EQ(static_cast<s32>(calls_tagged(kCallCommand)[0].args[4]),
            -1);                                         // the entry call's status
  EXPECT_EQ(calls_tagged(kCallCommand)[0].args[5], 1u);  // and its one tick

  // Busy: calls queue up to four, the fourth overwritten after.
  set_byte(t + kCallDepth, 1);
  // From a depth of 1, entries 10 to 13 fill the four places and bring it to 5. Entry 14 finds no
  // room and replaces 13 together with its owner, so the last queued actor is 0 and not 1. The
  // numbers need no matching script here, since a queued call is just recorded.
  for (u32 d = 10; d < 15; ++d) call(kCallEntry, {t, d % 2 ? o : t, kTweenPool, d});
  EXPECT_EQ(byte(t + kCallDepth), 5);
  EXPECT_EQ(bytes(t + kQueuedEntries, 4), (std::vector<u8>{10, 11, 12, 14}));
  EXPECT_EQ(bytes(t + kQueuedActors, 4), (std::vector<u8>{0, 1, 0, 0}));
  EXPECT_EQ(word(t + kScriptPc), entry_address(1, 1) + 2);

  // Null actors do nothing.
  call(kCallEntry, {0, o, kTweenPool, 1});
  call(kCallEntry, {t, 0, kTweenPool, 1});
  // Still 5, and a null target or owner has not replaced the last queued call either.
  EXPECT_EQ(byte(t + kCallDepth), 5);
}

TEST_F(Script, EntriesFromEightyComeFromTheSharedScriptFile) {
  kit::Assembler e1;
  e1.label("w").op(1, 0, {5});
  two_actors({e1.bytes()});
  const u32 t = actor(0);
  set(t + kScriptPc, 0x80012340);
  // Entries from 80 on are numbered from 0 in the shared file, so 81 is its entry 1. Without such
  // a file the running script must be left where it is.
  call(kCallEntry, {t, t, kTweenPool, 81});  // no shared file: nothing at all
  EXPECT_EQ(word(t + kScriptPc), 0x80012340u);
  set(t + kSharedScript, scripts[1]);
  call(kCallEntry, {t, t, kTweenPool, 81});  // entry 1 of actor 1's file
  EXPECT_EQ(word(t + kScriptPc), entry_address(1, 1));
}

TEST_F(Script, SelectAndCallRecordsTheSlotAndMaskAndCallsTheActorsOwnEntry) {
  kit::Assembler e1;
  e1.op(111, 1).label("w").op(1, 0, {5});
  two_actors({e1.bytes()});
  set_byte(actor(1) + kBusy, 1);
  call(kSelectAndCall, {1, 0x0030, 1});
  EXPECT_EQ(half(kCurrentIndex), 1);
  EXPECT_EQ(half(kCurrentMask), 0x0030);
  EXPECT_EQ(byte(actor(1) + kBusy), 0);
  EXPECT_EQ(word(actor(1) + kScriptPc), entry_address(1, 1) + 2);
  // Instruction 111 at the head of the entry sees the new mask, so the mask is stored before the
  // entry runs.
  EXPECT_EQ(shalf(actor(1) + kCallMark), 0x0030);
  EXPECT_EQ(half(actor(1) + kCallMask), 0x0030);
  // No actor takes the call, yet the index and the mask are still recorded.
  call(kSelectAndCall, {7, 0x0003, 1});  // an empty slot
  EXPECT_EQ(half(kCurrentIndex), 7);
  EXPECT_EQ(half(kCurrentMask), 0x0003);
}

// Instruction 20: entry e of the owner on every actor its mask names; 253 calls on itself.
TEST_F(Script, Instruction20CallsEntriesOnTheActorsItsReferencesName) {
  kit::Assembler mark1, mark2;
  mark1.op(109, 1).label("w").op(1, 0, {5});
  mark2.op(111, 1).label("w").op(1, 0, {5});
  two_actors({mark1.bytes(), mark2.bytes()});
  const u32 t = actor(0), o = actor(1);
  struct Call20 {
    u8 arg, owner, entry;
    bool ends;
  };
  // 249: actor 0 itself, owner actor 1; 1: actor 1 with its own entries (owner 255); 253: itself.
  for (const Call20& c :
       {Call20{249, 1, 1, false}, Call20{1, 255, 2, false}, Call20{253, 1, 1, true}}) {
    kit::Assembler a;
    a.op(20, c.arg, {kit::Assembler::pair(c.owner, c.entry)}).label("after").op(0);
    put(kScript, a.bytes());
    for (const u32 x : {t, o}) {
      set_byte(x + kSignal, 0);
      set(x + kScriptPc, kScript + a.at("after"));
      set_byte(x + kCallDepth, 0);
    }
    set_half(kCurrentMask, 0x0003);
    set(t + kScriptPc, kScript);
    // Makes actor 0 busy with one queued call, so a call that reaches it through the ordinary path
    // has to queue.
    set_byte(t + kCallDepth, 2);  // kept around the calls, except with 253
    call(kRun, {t, kTweenPool, 0, 1});
    if (c.arg == 249) {
      EXPECT_EQ(byte(t + kCallDepth), 2);
      // At a depth of 2 the next free place is index 1, where the call is written. The depth is
      // put back to 2 afterwards, so that call does not stay counted.
      EXPECT_EQ(byte(t + kQueuedEntries + 1), 1) << "queued while busy, then the depth restored";
      EXPECT_EQ(word(t + kScriptPc), kScript + a.at("after"));
    }
    if (c.arg == 1) {
      EXPECT_EQ(word(o + kScriptPc), entry_address(1, 2) + 2) << "own entries with owner 255";
      // Entry 2 begins with 111, so the mark shows that the entry ran and received the current
      // mask 0x0003.
      EXPECT_EQ(shalf(o + kCallMark), 0x0003);
      EXPECT_EQ(word(t + kScriptPc), kScript + a.at("after"));
    }
    if (c.ends) {
      // With 253 the entry starts at once although the actor is busy, and the calling script does
      // not come back to "after".
      EXPECT_EQ(word(t + kScriptPc), entry_address(1, 1) + 2) << "the call replaced the script";
      EXPECT_EQ(byte(t + kSignal), 1);
      EXPECT_EQ(byte(t + kCallDepth), 2);
    }
  }
}

// The busy actor's queued calls run in order when 91 with 2 flushes them; 61 flushes when it
// finds its entry.
TEST_F(Script, AFlushRunsTheQueuedCallsInOrder) {
  kit::Assembler e1, e2, busy;
  e1.op(10).label("w").op(1, 0, {5});
  e2.op(11).op(91, 1).label("w").op(1, 0, {5});  // makes the actor busy again
  busy.op(91, 1).label("w").op(1, 0, {5});
  two_actors({e1.bytes(), e2.bytes(), busy.bytes()});
  const u32 t = actor(0), o = actor(1);
  for (const u8 flush : {91, 61}) {
    SCOPED_TRACE(flush);
    // Entry 3 marks actor 0 busy, so the three calls after it are queued and raise the depth from
    // 1 to 4.
    call(kCallEntry, {t, t, kTweenPool, 3});
    ASSERT_EQ(byte(t + kCallDepth), 1);
    call(kCallEntry, {t, o, kTweenPool, 1});
    call(kCallEntry, {t, t, kTweenPool, 2});
    call(kCallEntry, {t, o, kTweenPool, 1});
    ASSERT_EQ(byte(t + kCallDepth), 4);
    kit::Assembler a;
    // The 2 has two meanings: for 91 it asks for a flush, for 61 it is the entry to look for,
    // which is the second one queued.
    a.op(flush, 2).op(0);
    put(kScript, a.bytes());
    set(t + kScriptPc, kScript);
    clear_calls();
    call(kRun, {t, kTweenPool, 0, 1});
    const auto commands = calls_tagged(kCallCommand);
    // Just two commands run out of three calls. Entry 2 sets the busy mark while the flush is
    // under way, so the third call goes back into the queue as its first place, giving a depth of
    // 2.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].args[0], 10u);  // entry 1 of actor 1
    EXPECT_EQ(commands[1].args[0], 11u);  // entry 2, which made the actor busy again
    EXPECT_EQ(byte(t + kCallDepth), 2) << "the last call queued again";
    EXPECT_EQ(byte(t + kQueuedEntries), 1);
    EXPECT_EQ(byte(t + kQueuedActors), 1);
    // Entry 2 is parked at its wait, past the one-word command and the one-word 91.
    EXPECT_EQ(word(t + kScriptPc), entry_address(0, 2) + 4);
    // Otherwise the next round's first call would be queued instead of started.
    set_byte(t + kCallDepth, 0);
  }
}

// Entry calls that never yield nest sixteen runs deep; the seventeenth call does nothing.
TEST_F(Script, RunsNestSixteenDeep) {
  kit::Assembler self;
  // The entry logs its depth and then calls itself before it can park, with 249 naming the actor
  // both as target and as owner.
  self.op(kMarker).op(20, 249, {kit::Assembler::pair(249, 1)}).label("w").op(0);
  two_actors({self.bytes()});
  clear_calls();
  call(kCallEntry, {actor(0), actor(0), kTweenPool, 1});
  const auto commands = calls_tagged(kCallCommand);
  ASSERT_EQ(commands.size(), 16u);
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(commands[k].args[6], k + 1);
  // When the seventeenth call is refused, the sixteenth run goes on to its parking word: 2 bytes
  // for the marker and 4 for instruction 20 with its operand.
  EXPECT_EQ(word(actor(0) + kScriptPc), entry_address(0, 1) + 6);
}

// The run's motion against a host model: angular and linear velocity integrated per tick,
// angles by velocity >> 3, the velocity scaled by the root's scale, turned by its pose through
// the host reference and scaled by the actor's scale.
TEST_F(Script, MotionOverAThousandTicksFollowsTheHostModel) {
  two_actors();
  // A fixed seed repeats the same values and tick counts in each test run.
  std::mt19937 random(108);
  const auto between = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const u32 t = actor(0), root = nodes(0);
  for (u32 round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Held as s16 like the console's fields, so that sums which overflow wrap around in the model
    // in the same way.
    s16 av[3], aa[3], v[3], acc[3], angles[3], scale[3];
    s32 pos[3];
    s16 rotation[9];
    for (u32 i = 0; i < 3; ++i) {
      av[i] = static_cast<s16>(between(-3000, 3000));
      aa[i] = static_cast<s16>(between(-40, 40));
      v[i] = static_cast<s16>(between(-2000, 2000));
      acc[i] = static_cast<s16>(between(-30, 30));
      angles[i] = static_cast<s16>(between(-4096, 4096));
      scale[i] = static_cast<s16>(between(512, 8192));
      pos[i] = between(-100000, 100000);
    }
    for (s16& r : rotation) r = static_cast<s16>(between(-4096, 4096));
    const s16 actor_scale = static_cast<s16>(between(256, 16384));
    for (u32 i = 0; i < 3; ++i) {
      set_half(t + kAngularVelocity + 2 * i, static_cast<u16>(av[i]));
      set_half(t + kAngularAcceleration + 2 * i, static_cast<u16>(aa[i]));
      set_half(t + kVelocity + 2 * i, static_cast<u16>(v[i]));
      set_half(t + kAcceleration + 2 * i, static_cast<u16>(acc[i]));
      set_half(root + n_off::kAngles + 2 * i, static_cast<u16>(angles[i]));
      set_half(root + n_off::kScale + 2 * i, static_cast<u16>(scale[i]));
      set(root + n_off::kTranslation + 4 * i, static_cast<u32>(pos[i]));
    }
    for (u32 i = 0; i < 9; ++i)
      set_half(root + n_off::kPose + 2 * i, static_cast<u16>(rotation[i]));
    set_half(t + kScale, static_cast<u16>(actor_scale));
    gte_test::GteState st;
    const auto pair = [](s16 lo, s16 hi) {
      return static_cast<u32>(static_cast<u16>(lo)) | static_cast<u32>(static_cast<u16>(hi)) << 16;
    };
    // Loaded once for a round. The angles change from tick to tick, but these runs do not rebuild
    // the pose from them, so the rotation stays the same for the thousand ticks.
    st.regs[32 + 0] = pair(rotation[0], rotation[1]);
    st.regs[32 + 1] = pair(rotation[2], rotation[3]);
    st.regs[32 + 2] = pair(rotation[4], rotation[5]);
    st.regs[32 + 3] = pair(rotation[6], rotation[7]);
    st.regs[32 + 4] = static_cast<u32>(static_cast<s32>(rotation[8]));
    for (u32 ticks_run = 0; ticks_run < 1000;) {
      // One to three ticks a run, cut at the end so that the total is exactly 1000. This shows
      // that a run of several ticks integrates them one by one.
      const u32 ticks = std::min<u32>(static_cast<u32>(between(1, 3)), 1000 - ticks_run);
      set(t + kScriptPc, kScript);
      put(kScript, kit::Assembler().op(0).bytes());
      call(kRun, {t, kTweenPool, 0, ticks});
      for (u32 k = 0; k < ticks; ++k) {
        s16 scaled[3];
        for (u32 i = 0; i < 3; ++i) {
          // The acceleration is added first, so the angle and the position of a tick already use
          // its new velocity. The shift rounds downwards: an angular velocity of -20 turns by -3,
          // not -2.
          av[i] = static_cast<s16>(av[i] + aa[i]);
          v[i] = static_cast<s16>(v[i] + acc[i]);
          angles[i] = static_cast<s16>(angles[i] + (av[i] >> 3));
          // Scales are in 4096ths, and the result is cut to 16 bits: 8192 x 32000 >> 12 is 64000,
          // which wraps to -1536.
          scaled[i] = static_cast<s16>(scale[i] * v[i] >> 12);
        }
        st.regs[0] = pair(scaled[0], scaled[1]);
        st.regs[1] = static_cast<u32>(static_cast<s32>(scaled[2]));
        gte_test::reference_execute(st, 0x00086012);
        for (u32 i = 0; i < 3; ++i) {
          const s32 w = static_cast<s32>(st.regs[25 + i]);
          // Multiplied as unsigned to make any wrap well defined, then shifted as signed so that
          // negative movement keeps its sign.
          const s32 product =
              static_cast<s32>(static_cast<u32>(w) * static_cast<u32>(s32{actor_scale}));
          pos[i] = static_cast<s32>(static_cast<u32>(pos[i]) + static_cast<u32>(product >> 12));
        }
      }
      ticks_run += ticks;
      // Compared after each run and not just at the end, so a failure names the first tick count
      // at which module and model part.
      for (u32 i = 0; i < 3; ++i) {
        ASSERT_EQ(shalf(t + kAngularVelocity + 2 * i), av[i]) << ticks_run;
        ASSERT_EQ(shalf(t + kVelocity + 2 * i), v[i]) << ticks_run;
        ASSERT_EQ(shalf(root + n_off::kAngles + 2 * i), angles[i]) << ticks_run;
        ASSERT_EQ(sword(root + n_off::kTranslation + 4 * i), pos[i]) << ticks_run << " " << i;
      }
    }
  }
}

// The same actors and entry calls with polls yielding every nth time end in the same memory.
class YieldingScript : public Script {
 protected:
  // Plays one fixed sequence on a new module and returns the whole console memory. `every` is the
  // number of polls between yields, with 0 for plain calls. Nothing may carry over from the
  // previous scenario, or the memory compared by the test would differ for other reasons.
  std::vector<u8> scenario(u32 every) {
    module = qel_game::native::NativeModule::create();
    imports.clear();
    Script::SetUp();
    imports.on("yield",
               [](const auto&, auto&) { return qel_core::module::ImportResult::suspend(); });
    kit::Assembler e1, e2;
    // Meant to pass many polls: a loop of six, a call of actor 1's own entry 2 through owner 255,
    // and a flush, before it settles in a long wait.
    e1.label("loop")
        .op(48, 6, {0})
        .op(109, 1)
        .op(91, 1)
        .op(49, 0, {"loop"})
        .op(20, 1, {kit::Assembler::pair(255, 2)})
        .op(91, 2)
        .label("w")
        .op(1, 0, {40});
    e2.op(46, 1, {4})
        .label("loop")
        .op(48, 3, {0})
        .op(kMarker)
        .op(49, 0, {"loop"})
        .label("w")
        .op(1, 0, {2});
    two_actors({e1.bytes(), e2.bytes()});
    // Gives both actors some motion, so that the integration runs between the yields too.
    set_half(actor(0) + kVelocity, 300);
    set_half(actor(1) + kAngularVelocity + 2, 77);
    set_half(kCurrentMask, 0x0003);
    const auto run = [&](u32 entry, std::initializer_list<u32> args) {
      if (every == 0) {
        call(entry, args);
      } else {
        yields += call_yielding(entry, args, every);
      }
    };
    run(kSelectAndCall, {0, 3, 1});
    run(kCallEntry, {actor(1), actor(0), kTweenPool, 2});
    // Ticks go through 1, 2 and 3, and the status changes with them, so the waits pass at
    // different frames.
    for (u32 frame = 0; frame < 30; ++frame) {
      for (u32 slot = 0; slot < 2; ++slot)
        run(kRun, {actor(slot), kTweenPool, frame % 3 ? 0x100u : 0u, 1 + frame % 3});
    }
    // Freeing an actor belongs to the sequence as well, so its effect on memory is compared too.
    run(kFree, {1});
    // The full 2 MiB of RAM, so a difference shows up in whichever field or table it lies.
    return bytes(0x80000000, 0x200000);
  }
  u32 yields = 0;
};

TEST_F(YieldingScript, PollsThatYieldChangeNothing) {
  const std::vector<u8> plain = scenario(0);
  for (const u32 every : {1u, 2u, 3u}) {
    // scenario adds to the counter, so it is cleared before each rate.
    yields = 0;
    EXPECT_EQ(scenario(every), plain) << every;
    // Proves that the calls really were suspended; without yields the comparison above would hold
    // trivially.
    EXPECT_GT(yields, 40u) << every;
  }
}

}  // namespace
}  // namespace gear_model_script_test
}  // namespace gear_model_test
