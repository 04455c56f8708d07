// The script commands: one table with a row for every command (the actors', records' and pool
// entries' fields and the operands before; the fields, records, tween entries, the doubles'
// calls and where the script goes on after), then the keyframe switch.
//
// Each row's command is followed by a probe: instruction 32 yields while the status word
// has bit 0x100, so a script parked on the probe ("probe") went on at the right address and
// left the status word at -1; one parked on the word after ("next") went on at the right
// address with the status word unchanged.
#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "gear_model_command_fixture.h"

namespace gear_model_test {
namespace gear_model_commands_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;

// Offsets within a 20-byte pool entry: four single bytes come first, then six 16-bit params at 4
// to 15, the time at 16 and the duration at 18.
constexpr u32 kEntryParams = 4, kEntryTime = 16, kEntryDuration = 18;

// One table case. `before` is written in list order after a reset, the script runs once, and then
// `after` is read back. `calls` must match the logged calls in number and order, but only the
// arguments listed are compared, so a row can leave trailing ones out.
struct Row {
  const char* name;
  kit::Assembler script;
  std::vector<Field> before;
  std::vector<Field> after;
  std::vector<Expected> calls;
  const char* parks;  // the label the script parks at; nullptr: the run ended
};

// Builds the one-command script most rows use. The run starts with status 0, which lacks bit
// 0x100, so the probe lets it through to `next` unless the command changed the status; -1 has
// every bit set and stops it at `probe`. A command that goes on at a wrong address parks at
// neither label.
kit::Assembler command(u8 op, u8 arg = 0, std::initializer_list<kit::Operand> operands = {}) {
  kit::Assembler a;
  a.op(op, arg, operands).label("probe").op(32).label("next").op(0);
  return a;
}

// Keeps the order of the parts. In a `before` list a later field therefore overwrites an earlier
// one at the same address.
std::vector<Field> join(std::initializer_list<std::vector<Field>> parts) {
  std::vector<Field> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A pool entry as the commands fill it: used, repeat, kind, tag, six params, time, duration.
std::vector<Field> entry(u32 k, u8 repeat, u8 kind, u8 tag, std::array<s32, 6> params,
                         s32 duration) {
  // Params and duration may be given as signed values or as raw 16-bit ones: a negative
  // expectation is read back sign-extended and any other zero-extended, so -9 and 0xFFF7 describe
  // the same stored half-word.
  std::vector<Field> out = {
      {kEntry, 0, 1, 1, k},          {kEntry, 1, 1, repeat, k},
      {kEntry, 2, 1, kind, k},       {kEntry, 3, 1, tag, k},
      {kEntry, kEntryTime, 2, 0, k}, {kEntry, kEntryDuration, 2, duration, k}};
  for (u32 i = 0; i < 6; ++i) out.push_back({kEntry, kEntryParams + 2 * i, 2, params[i], k});
  return out;
}
// Checks the used byte alone; whatever else a released entry still holds is ignored.
Field unused(u32 k) { return {kEntry, 0, 1, 0, k}; }
// The value is 0 for an empty slot or an entry symbol, which becomes an address only when the
// field is written or checked. As the tween rows show, slot 0 serves the angles, slot 1 the
// translation and slot 2 the scale.
Field slot_of(Base record, u32 slot, s32 value) {
  return {record, n_off::kTweens + 4 * slot, 4, value};
}
// An entry as a leftover of an earlier tween: used, with a time past 0.
std::vector<Field> stale(u32 k) { return {{kEntry, 0, 1, 1, k}, {kEntry, kEntryTime, 2, 77, k}}; }

// Symbols stand in for addresses because the rows are built before the reset that creates their
// actors. The index must stay inside its range (5 records, 64 entries, 6 animations), or the
// symbol runs into the next range and resolves to something else.
u32 sym_record(u32 k) { return kSymRecord0 + k; }
u32 sym_entry(u32 k) { return kSymEntry0 + k; }
u32 sym_animation(u32 a) { return kSymAnimation0 + a; }
u32 w(s32 v) { return static_cast<u32>(v); }

// The module's own SquareRoot0 and ratan2, which the commands compose.
struct Geometry {
  // Rows take their expected roots and angles from the module, so they test how a command combines
  // these functions and not how the functions round.
  std::function<s32(s32)> root;
  std::function<s32(s32, s32)> angle;
};

// Rows for motion, placement and distance. Fields are seeded with values other than the expected
// result wherever a missing write could otherwise pass unnoticed.
std::vector<Row> motion_rows(const Geometry& g) {
  std::vector<Row> out;
  const auto add = [&](Row r) { out.push_back(std::move(r)); };
  add({"12 stops all motion",
       command(12),
       join({triple(kActor0, kAngularVelocity, 1, 2, 3),
             triple(kActor0, kAngularAcceleration, 4, 5, 6), triple(kActor0, kVelocity, 7, 8, 9),
             triple(kActor0, kAcceleration, 10, 11, 12)}),
       join({triple(kActor0, kAngularVelocity, 0, 0, 0),
             triple(kActor0, kAngularAcceleration, 0, 0, 0), triple(kActor0, kVelocity, 0, 0, 0),
             triple(kActor0, kAcceleration, 0, 0, 0)}),
       {},
       "next"});
  const struct {
    u8 op;
    u32 offset;
    bool add;
  } triples[] = {{68, kAngularVelocity, false},
                 {69, kAngularVelocity, true},
                 {70, kAngularAcceleration, false},
                 {71, kAngularAcceleration, true},
                 {75, kVelocity, false},
                 {76, kVelocity, true},
                 {77, kAcceleration, false},
                 {78, kAcceleration, true}};
  // The third component starts at 32767 so that adding 7 overflows 16 bits: 32774 - 65536 =
  // -32762. The setting commands must ignore the seeded values altogether.
  for (const auto& t : triples) {
    add({t.add ? "adds to a motion triple, wrapping" : "sets a motion triple",
         command(t.op, 0, {5, -6, 7}),
         triple(kActor0, t.offset, 1, 1, 32767),
         t.add ? triple(kActor0, t.offset, 6, -5, -32762) : triple(kActor0, t.offset, 5, -6, 7),
         {},
         "next"});
  }
  // The operands are 16-bit and the root's translation is 32-bit, so -200 must arrive as a full
  // negative word and not as 65336.
  add({"73 places the root, sign-extended",
       command(73, 0, {100, -200, 300}),
       triple(kRoot0, n_off::kTranslation, 5, 5, 5, 4),
       triple(kRoot0, n_off::kTranslation, 100, -200, 300, 4),
       {},
       "next"});
  // The root is (300, 0, -400) from target, a squared length of 250000. Each component is scaled
  // by distance_unit / (root + 1) and added to target. With a root of 500, x is 30000 / 501 + 10 =
  // 69 and z is -40000 / 501 + 30 = -49, both divisions truncating toward zero. The added 1 also
  // keeps the divisor from being zero.
  add({"74 with 251 pulls the root to distance_unit from target",
       command(74, 251),
       join({triple(kRoot0, n_off::kTranslation, 310, 20, -370, 4),
             triple(kActor0, kTarget, 10, 20, 30),
             {{kActor0, kDistanceUnit, 2, 100}}}),
       triple(kRoot0, n_off::kTranslation, 30000 / (g.root(250000) + 1) + 10, 20,
              -40000 / (g.root(250000) + 1) + 30, 4),
       {},
       "next"});
  add({"74 with another arg does nothing",
       command(74, 250),
       join({triple(kRoot0, n_off::kTranslation, 310, 20, -370, 4),
             {{kActor0, kDistanceUnit, 2, 100}}}),
       triple(kRoot0, n_off::kTranslation, 310, 20, -370, 4),
       {},
       "next"});
  // 79: target 1000 ahead along z; the bearing from target to root is a half turn.
  const struct {
    // The yaws bracket the edges of the forward half circle: -1023 to 1024 count as facing target,
    // while 1025 and -1024 already give a negative speed. Zero ticks appear because they must act
    // as one tick instead of dividing by zero.
    u8 ticks;
    s16 yaw;
    s16 scale;
    bool forward;
  } speeds[] = {{4, 0, 4096, true},     {0, 1000, 4096, true},  {1, 1024, 4096, true},
                {1, 1025, 4096, false}, {1, -1023, 4096, true}, {1, -1024, 4096, false},
                {1, 2048, 4096, false}, {2, 0, 8192, true}};
  for (const auto& s : speeds) {
    // The order of the integer divisions matters for rounding: distance by ticks first, then the
    // shift, the scale and the final halving. With a root of 1000, 4 ticks and scale 4096 give 250
    // and then 125; 2 ticks at scale 8192 give 500, 250 and also 125.
    const s32 v = ((g.root(1000000) / std::max<s32>(s.ticks, 1)) << 12) / s.scale / 2;
    add({"79 gives the speed to reach target in arg ticks, backward when facing away",
         command(79, s.ticks),
         join({triple(kActor0, kTarget, 0, 0, 1000),
               {{kRoot0, n_off::kAngles + 2, 2, s.yaw}},
               {{kActor0, kScale, 2, s.scale}, {kActor0, kVelocity + 4, 2, 9}}}),
         {{kActor0, kVelocity + 4, 2, s.forward ? v : -v}},
         {},
         "next"});
  }
  add({"80 sets target and drops the anchor",
       command(80, 0, {1, -2, 3}),
       {{kActor0, kAnchorMode, 2, 5}},
       join({triple(kActor0, kTarget, 1, -2, 3), {{kActor0, kAnchorMode, 2, 0}}}),
       {},
       "next"});
  // A scale of 4096 stands for 1, so the root's z scale of 8192 doubles the operand from 2048 to
  // 4096.
  add({"84 sets distance_unit from the model's scale",
       command(84, 0, {2048}),
       {{kRoot0, n_off::kScale + 4, 2, 8192}},
       {{kActor0, kDistanceUnit, 2, 4096}},
       {},
       "next"});
  // Here the actor's own scale does the work: 2048 * 2048 / 4096 = 1024, added to the 10 already
  // there. Together with the row for 84 this shows that both the root's scale and the actor's
  // count.
  add({"85 adds to distance_unit from the model's scale",
       command(85, 0, {2048}),
       {{kActor0, kScale, 2, 2048}, {kActor0, kDistanceUnit, 2, 10}},
       {{kActor0, kDistanceUnit, 2, 1034}},
       {},
       "next"});
  add({"86 adds to distance_unit",
       command(86, 0, {-5}),
       {{kActor0, kDistanceUnit, 2, 10}},
       {{kActor0, kDistanceUnit, 2, 5}},
       {},
       "next"});
  // The size comes from the actor in slot 1 while the sum goes to the running actor. The other
  // root's z scale of 8192 doubles the depth, which adds 40 to the seeded 10.
  add({"87 adds another actor's shadow depth at its scale",
       command(87, 1),
       {{kActor0, kDistanceUnit, 2, 10}, {kRoot1, n_off::kScale + 4, 2, 8192}},
       {{kActor0, kDistanceUnit, 2, 50}},
       {},
       "next"});
  // The z scale stays at 8192 while x is 2048, so scaling the width by the wrong axis would give
  // four times the expected 15.
  add({"87 uses the shadow width when the other's flags have 0x0008",
       command(87, 1),
       {{kActor0, kDistanceUnit, 2, 10},
        {kRoot1, n_off::kScale + 4, 2, 8192},
        {kActor1, kFlags, 2, 0x0008},
        {kRoot1, n_off::kScale, 2, 2048}},
       {{kActor0, kDistanceUnit, 2, 25}},
       {},
       "next"});
  // Only slots 0 and 1 hold actors, so slot 5 must be recognised as empty before anything is read
  // through it.
  add({"87 with an empty slot adds nothing",
       command(87, 5),
       {{kActor0, kDistanceUnit, 2, 10}},
       {{kActor0, kDistanceUnit, 2, 10}},
       {},
       "next"});
  return out;
}

std::vector<Row> pose_rows() {
  std::vector<Row> out;
  const auto add = [&](Row r) { out.push_back(std::move(r)); };
  // Releasing must both free the entry and clear the slot that names it; a slot left pointing at a
  // freed entry would share it with the next tween to take it. The two calls are also expected in
  // this order.
  add({"8 releases every tween and stops the object animation",
       command(8),
       join({stale(0), {slot_of(kRec1, 0, sym_entry(0)), {kActor0, kAnimFrame, 2, 3}}}),
       {unused(0), slot_of(kRec1, 0, 0), {kActor0, kAnimFrame, 2, -1}},
       {{kCallReleaseTransient, {kSymPool, sym_record(0)}}, {kCallStopAnimation, {kSymActor0}}},
       "next"});
  // Bit i of the mask stands for tween slot i, so 7 releases all three, 1 the angles and 2 the
  // translation.
  const struct {
    u8 op;
    u32 mask;
  } parts[] = {{10, 7}, {13, 1}, {14, 2}};
  for (const auto& p : parts) {
    std::vector<Field> before = join({stale(0), stale(1), stale(2)});
    std::vector<Field> after;
    // All three slots start out occupied, so the row also proves that slots outside the mask keep
    // both their pointer and their used entry.
    for (u32 s = 0; s < 3; ++s) {
      before.push_back(slot_of(kRec2, s, sym_entry(s)));
      const bool released = (p.mask & (1u << s)) != 0;
      after.push_back(slot_of(kRec2, s, released ? 0 : sym_entry(s)));
      after.push_back({kEntry, 0, 1, released ? 0 : 1, s});
    }
    add({"10, 13 and 14 release the slots of record arg",
         command(p.op, 2),
         before,
         after,
         {{kCallReleasePart, {kSymPool, sym_record(0), 2, p.mask}}},
         "next"});
  }
  {
    // The root carries angles of 9 that must survive, and record 3 holds the only running tween,
    // in its translation slot, so the release has to reach beyond the first records and the first
    // slot.
    std::vector<Field> before = join(
        {triple(kRoot0, n_off::kAngles, 9, 9, 9), stale(0), {slot_of(kRec3, 1, sym_entry(0))}});
    std::vector<Field> after = join({triple(kRoot0, n_off::kAngles, 9, 9, 9), {unused(0)}});
    // Both dirty bytes are cleared beforehand, so finding them at 1 shows that the command marks
    // each node for recomputation as well as zeroing it.
    for (const Base r : {kRec1, kRec2, kRec3, kRec4}) {
      before = join({before,
                     triple(r, n_off::kAngles, 5, 5, 5),
                     triple(r, n_off::kTranslation, 7, 7, 7, 4),
                     {{r, n_off::kDirty, 1, 0}, {r, n_off::kAnglesDirty, 1, 0}}});
      after = join({after,
                    triple(r, n_off::kAngles, 0, 0, 0),
                    triple(r, n_off::kTranslation, 0, 0, 0, 4),
                    {{r, n_off::kDirty, 1, 1}, {r, n_off::kAnglesDirty, 1, 1}}});
    }
    add({"11 releases every tween and zeroes the nodes but the root",
         command(11),
         before,
         after,
         {{kCallReleaseTransient, {kSymPool, sym_record(0)}}},
         "next"});
  }
  add({"16 applies animation arg's first frame",
       command(16, 3),
       {},
       {},
       {{kCallApplyFrame, {sym_record(0), sym_animation(3)}}},
       "next"});
  // Animation 2 has a travel of 300, which the root's z scale of 2048 halves to 150. The first
  // value of the pair becomes the tag and the second the mode, which is also passed on as the loop
  // flag; with looping on, the loop frame is the animation's own 10 + 2 = 12.
  add({"17 starts animation arg's tracks and its object animation",
       command(17, 2, {kit::Assembler::pair(9, 1)}),
       {{kRoot0, n_off::kScale + 4, 2, 2048}},
       {{kActor0, kDistanceUnit, 2, 150},
        {kActor0, kAnimFrame, 2, 0},
        {kActor0, kAnimFrame + 2, 2, 12},
        {kActor0, kAnimFrame + 6, 2, 2}},
       {{kCallStartTracks, {kSymPool, sym_record(0), sym_animation(2), 1, 9}},
        {kCallStartAnimation, {kSymActor0, sym_animation(2), 1}}},
       "probe"});
  // Animation 3 travels -100 * 4 = -400 and distance_unit takes the magnitude. It lists no frame
  // events, so starting its object animation leaves the frame at -1.
  add({"17 keeps distance_unit positive for a backward travel",
       command(17, 3, {kit::Assembler::pair(4, 0)}),
       {},
       {{kActor0, kDistanceUnit, 2, 400}, {kActor0, kAnimFrame, 2, -1}},
       {{kCallStartTracks, {kSymPool, sym_record(0), sym_animation(3), 0, 4}},
        {kCallStartAnimation, {kSymActor0, sym_animation(3), 0}}},
       "probe"});
  // Nothing here writes animation_byte, so the row depends on bit 7 being set when the actor is
  // created. Parking on `next` shows that the skipped command leaves the status word alone.
  add({"17 with reference 254 and bit 7 of animation_byte skips",
       command(17, 254, {kit::Assembler::pair(9, 1)}),
       {{kActor0, kDistanceUnit, 2, 10}},
       {{kActor0, kDistanceUnit, 2, 10}},
       {},
       "next"});
  // With bit 7 clear the byte itself is the animation's number: 5, whose travel of -600 gives 600.
  add({"17 with reference 254 and bit 7 clear starts animation_byte's animation",
       command(17, 254, {kit::Assembler::pair(9, 1)}),
       {{kActor0, kAnimationByte, 1, 0x05}},
       {{kActor0, kDistanceUnit, 2, 600}},
       {{kCallStartTracks, {kSymPool, sym_record(0), sym_animation(5), 1, 9}},
        {kCallStartAnimation, {kSymActor0, sym_animation(5), 1}}},
       "probe"});
  add({"19 tweens to animation op1's first frame",
       command(19, 1, {kit::Assembler::pair(4, 7), kit::Assembler::pair(1, 16)}),
       {{kActor0, kAnimFrame, 2, 3}},
       {{kActor0, kAnimFrame, 2, -1}},
       {{kCallTweenToFrame, {kSymPool, sym_record(0), sym_animation(4), 16, 1, 1, 7}},
        {kCallStopAnimation, {kSymActor0}}},
       "probe"});
  // The switch replaces the tween by applying the frame directly, so the duration of 16 goes
  // unused. The object animation is still stopped and the status word still becomes -1, exactly as
  // on the tween path.
  add({"19 under instant keyframes poses at once",
       command(19, 0, {kit::Assembler::pair(4, 7), kit::Assembler::pair(0, 16)}),
       {{kAbsolute, kInstantKeyframes, 4, 1}, {kActor0, kAnimFrame, 2, 3}},
       {{kActor0, kAnimFrame, 2, -1}},
       {{kCallApplyFrame, {sym_record(0), sym_animation(4)}}, {kCallStopAnimation, {kSymActor0}}},
       "probe"});
  add({"24 starts animation arg's object animation",
       command(24, 2, {1}),
       {},
       {{kActor0, kAnimFrame, 2, 0},
        {kActor0, kAnimFrame + 2, 2, 12},
        {kActor0, kAnimFrame + 4, 2, 0},
        {kActor0, kAnimFrame + 6, 2, 2}},
       {{kCallStartAnimation, {kSymActor0, sym_animation(2), 1}}},
       "next"});
  add({"25 stops the object animation",
       command(25),
       {{kActor0, kAnimFrame, 2, 3}},
       {{kActor0, kAnimFrame, 2, -1}},
       {{kCallStopAnimation, {kSymActor0}}},
       "next"});
  add({"39 poses now",
       command(39),
       {{kActor0, kScale, 2, 2048}},
       {},
       {{kCallPose, {sym_record(0), 2048}}},
       "next"});
  // The flag chooses which posing function is called. The scale passed along is the actor's own,
  // here 4096 because the row does not change it.
  add({"39 poses with node scales when scaled_pose is set",
       command(39),
       {{kActor0, kScaledPose, 1, 1}},
       {},
       {{kCallPoseScaled, {sym_record(0), 4096}}},
       "next"});
  {
    // The two words after the command are event data and must not be executed; the operand names
    // the address to go on at. `after` and `probe` mark the same place, so a wrong jump would run
    // the data or miss the probe.
    kit::Assembler a;
    a.op(99, 3, {"after"})
        .op(0x11, 0x11)
        .op(0x22, 0x22)
        .label("after")
        .label("probe")
        .op(32)
        .label("next")
        .op(0);
    // The event cursor is kScript + 4, just past the command word and its one operand. The count
    // is the arg, 3, taken as given, and a loop frame of -1 means no loop. The base pointer for an
    // animation's own events must keep its seeded 0x1234.
    add({"99 takes the frame events that follow it",
         a,
         {{kActor0, kAnimEvents, 4, 0x1234}},
         {{kActor0, kAnimFrame, 2, 0},
          {kActor0, kAnimFrame + 2, 2, -1},
          {kActor0, kAnimFrame + 4, 2, 0},
          {kActor0, kAnimFrame + 6, 2, 3},
          {kActor0, kAnimFrame + 8, 4, static_cast<s32>(kScript + 4)},
          {kActor0, kAnimEvents, 4, 0x1234}},
         {},
         "next"});
  }
  return out;
}

std::vector<Row> tween_rows(const Geometry& g) {
  std::vector<Row> out;
  const auto add = [&](Row r) { out.push_back(std::move(r)); };
  // Command 29 with a fixed tag of 5, repeat 1 and duration 8. The low bits of the flags choose
  // what is tweened: 0 the angles, 1 the translation and 7 the scale. The shape sets how the end
  // is stored, and the entry's kind is 3 + shape.
  const auto tween = [](u8 record, u8 flags, u8 shape, std::array<int, 3> start,
                        std::array<int, 3> end) {
    return command(29, record,
                   {kit::Assembler::pair(flags, shape), kit::Assembler::pair(5, 1), start[0],
                    start[1], start[2], end[0], end[1], end[2], 8});
  };
  // The params hold the start and then the distance to cover, 110 - 10 = 100 for x. The entry's
  // time is seeded with 77 to show that starting a tween sets it back to 0.
  add({"29 shape 0: end less start, the node takes the start",
       tween(1, 0x01, 0, {10, 20, 30}, {110, 220, 330}),
       join({triple(kRec1, n_off::kTranslation, 1000, 2000, 3000, 4),
             {{kEntry, kEntryTime, 2, 77, 0}}}),
       join({entry(0, 1, 3, 5, {10, 20, 30, 100, 200, 300}, 8),
             {slot_of(kRec1, 1, sym_entry(0))},
             triple(kRec1, n_off::kTranslation, 10, 20, 30, 4)}),
       {},
       "probe"});
  add({"29 shape 1: the end, the node takes the start",
       tween(1, 0x00, 1, {10, -20, 30}, {110, 220, 330}),
       triple(kRec1, n_off::kAngles, 1, 2, 3),
       join({entry(0, 1, 4, 5, {10, -20, 30, 110, 220, 330}, 8),
             {slot_of(kRec1, 0, sym_entry(0))},
             triple(kRec1, n_off::kAngles, 10, -20, 30)}),
       {},
       "probe"});
  add({"29 shape 2: the node keeps its value",
       tween(1, 0x07, 2, {10, 20, 30}, {110, 220, 330}),
       triple(kRec1, n_off::kScale, 1, 2, 3),
       join({entry(0, 1, 5, 5, {10, 20, 30, 110, 220, 330}, 8),
             {slot_of(kRec1, 2, sym_entry(0))},
             triple(kRec1, n_off::kScale, 1, 2, 3)}),
       {},
       "probe"});
  // Only the low half of the old translation takes part: 0x12345 gives 0x2345 = 9029, and adding
  // 10 makes 9039. For -70000 the low half is -4464, and adding 20 makes -4444, stored as 0xEEA4
  // in the entry and sign-extended in the node. The end is not shifted by this flag.
  add({"29 0x20 on translation adds the low 16 bits",
       tween(1, 0x21, 1, {10, 20, 30}, {110, 220, 330}),
       triple(kRec1, n_off::kTranslation, 0x12345, -70000, 5, 4),
       join({entry(0, 1, 4, 5, {9039, 0xEEA4, 35, 110, 220, 330}, 8),
             triple(kRec1, n_off::kTranslation, 9039, -4444, 35, 4)}),
       {},
       "probe"});
  // The end is measured from the node's value before the tween: 1000 + 100 = 1100, less the start
  // of 10, is 1090. The old value must therefore be read before the start is written over it; the
  // other order would give 100.
  add({"29 0x40 makes the end relative",
       tween(1, 0x40, 0, {10, 20, 30}, {100, 200, 300}),
       triple(kRec1, n_off::kAngles, 1000, 2000, 3000),
       join({entry(0, 1, 3, 5, {10, 20, 30, 1090, 2180, 3270}, 8),
             triple(kRec1, n_off::kAngles, 10, 20, 30)}),
       {},
       "probe"});
  add({"29 0x80 on a childless record covers it alone",
       tween(3, 0x80, 2, {10, 20, 30}, {1, 2, 3}),
       {},
       join({entry(0, 1, 5, 5, {10, 20, 30, 1, 2, 3}, 8),
             {slot_of(kRec3, 0, sym_entry(0)), unused(1)}}),
       {},
       "probe"});
  {
    // Record 1 hangs on the root: its subtree, depth first in record order, is 1, 2, 3, 4.
    std::vector<Field> after = join({entry(0, 1, 5, 5, {10, 20, 30, 1, 2, 3}, 8), {unused(5)}});
    // Entries are taken in visiting order, so record k must hold entry k. Records 2 and 3 come
    // before 4 because 3 hangs on 2; a breadth-first walk would give record 4 the entry expected
    // in record 3.
    const Base order[] = {kRoot0, kRec1, kRec2, kRec3, kRec4};
    for (u32 k = 0; k < 5; ++k) {
      after.push_back(slot_of(order[k], 0, sym_entry(k)));
      after.push_back({kEntry, 0, 1, 1, k});
    }
    // Record 1 normally has no parent, so the row links it to the root by hand; without that link
    // the walk from the root would not reach it.
    add({"29 0x80 on the root covers its children and their subtrees",
         tween(0, 0x80, 2, {10, 20, 30}, {1, 2, 3}),
         {{kRec1, n_off::kParent, 4, static_cast<s32>(sym_record(0))}},
         after,
         {},
         "probe"});
  }
  // Entry 5 belongs to the slot already, so it is refilled in place and its stale time reset.
  // Entry 0, the next free one, must stay unused, or each restart would use up another entry.
  add({"29 reuses the slot's entry",
       tween(1, 0x00, 2, {10, 20, 30}, {1, 2, 3}),
       join({stale(5), {slot_of(kRec1, 0, sym_entry(5))}}),
       join({entry(5, 1, 5, 5, {10, 20, 30, 1, 2, 3}, 8),
             {slot_of(kRec1, 0, sym_entry(5)), unused(0)}}),
       {},
       "probe"});
  // Setting the pool's next index to 64, its capacity, makes each new allocation fail. Records 1
  // and 3 then keep an empty slot, and record 1 its translation, but record 2 already owns entry 7
  // and is refilled: 1 - 10 = -9, 2 - 20 = -18, 3 - 30 = -27. A walk that stopped at the first
  // failure would never get there.
  add({"29 with the pool exhausted starts none and still walks the subtree",
       tween(1, 0x81, 0, {10, 20, 30}, {1, 2, 3}),
       join({{{kAbsolute, kTweenPool + 4, 2, 64}},
             triple(kRec1, n_off::kTranslation, 7, 7, 7, 4),
             stale(7),
             {slot_of(kRec2, 1, sym_entry(7))}}),
       join({triple(kRec1, n_off::kTranslation, 7, 7, 7, 4),
             {slot_of(kRec1, 1, 0), slot_of(kRec3, 1, 0)},
             entry(7, 1, 3, 5, {10, 20, 30, -9, -18, -27}, 8),
             triple(kRec2, n_off::kTranslation, 10, 20, 30, 4)}),
       {},
       "probe"});
  // The block holds records 0 to 4, so 9 must be rejected before a slot is read. The status word
  // still becomes -1, as for a tween that started.
  add({"29 on a record past the block starts nothing",
       tween(9, 0x00, 0, {10, 20, 30}, {1, 2, 3}),
       {},
       {unused(0)},
       {},
       "probe"});
  // The root stands at the origin, so the squared distance to target is 900 + 1600 = 2500, and the
  // first param is its root plus 1. The arg and the first value of the pair pass through as the
  // next two params.
  add({"56 starts a homing turn toward target",
       command(56, 9, {kit::Assembler::pair(3, 20)}),
       triple(kActor0, kTarget, 30, 40, 0),
       join({entry(0, 0, 7, 254, {g.root(2500) + 1, 9, 3, 30, 40, 0}, 20),
             {slot_of(kRoot0, 0, sym_entry(0))}}),
       {{kCallHomingTurn, {kSymPool, sym_record(0), 0, 9, 3, 20, 30, 40, 0}}},
       "next"});
  add({"57 starts the other homing turn",
       command(57, 9, {kit::Assembler::pair(3, 20)}),
       triple(kActor0, kTarget, 30, 40, 0),
       entry(0, 0, 8, 254, {g.root(2500) + 1, 9, 3, 30, 40, 0}, 20),
       {{kCallHomingTurn, {kSymPool, sym_record(0), 1, 9, 3, 20, 30, 40, 0}}},
       "next"});
  add({"64 turns the root to the angles",
       command(64, 8, {100, 200, 300}),
       {},
       entry(0, 0, 3, 254, {0, 0, 0, 100, 200, 300}, 8),
       {{kCallTurn, {kSymPool, sym_record(0), 8, 100, 200, 300}}},
       "probe"});
  // The call receives the plain sums, 30 + 3000 = 3030, and the shortest way round is worked out
  // when the entry is filled: 3000 exceeds half of the 4096-unit circle, so it becomes 3000 - 4096
  // = -1096, which is 0xFBB8.
  add({"65 turns the root by the angles",
       command(65, 8, {100, 200, 3000}),
       triple(kRoot0, n_off::kAngles, 10, 20, 30),
       entry(0, 0, 3, 254, {10, 20, 30, 100, 200, 0xFBB8}, 8),
       {{kCallTurn, {kSymPool, sym_record(0), 8, 110, 220, 3030}}},
       "probe"});
  // Pitch is the angle of the height difference over the horizontal distance, hence the root of x
  // and z alone. Yaw takes root minus target for both its arguments, while the height is target
  // minus root.
  add({"66 faces target with its pitch",
       command(66, 6),
       triple(kActor0, kTarget, 1000, -1000, 0),
       {},
       {{kCallTurn,
         {kSymPool, sym_record(0), 6, w(g.angle(-1000, g.root(1000000))), w(g.angle(-1000, 0)),
          0}}},
       "probe"});
  // Without a distance there is no direction to face, so no call is made, and the script parks on
  // `next` because the status word is left alone.
  add({"66 with the root on target starts no turn",
       command(66, 6),
       join({triple(kActor0, kTarget, 5, 6, 7), triple(kRoot0, n_off::kTranslation, 5, 6, 7, 4)}),
       {unused(0)},
       {},
       "next"});
  add({"67 faces target level",
       command(67, 6),
       triple(kActor0, kTarget, 1000, -1000, 0),
       {},
       {{kCallTurn, {kSymPool, sym_record(0), 6, 0, w(g.angle(-1000, 0)), 0}}},
       "probe"});
  // Guards the test for standing on target: x is equal here, so a check that gave up when either
  // coordinate matched would wrongly skip the turn.
  add({"67 turns when z alone differs",
       command(67, 6),
       join(
           {triple(kActor0, kTarget, 5, 6, 1000), triple(kRoot0, n_off::kTranslation, 5, 6, 7, 4)}),
       {},
       {{kCallTurn, {kSymPool, sym_record(0), 6, 0, w(g.angle(0, 7 - 1000)), 0}}},
       "probe"});
  // The heights differ by 93, yet a level turn has no use for height, so this counts as being on
  // target.
  add({"67 compares x and z only",
       command(67, 6),
       join({triple(kActor0, kTarget, 5, 6, 7), triple(kRoot0, n_off::kTranslation, 5, 99, 7, 4)}),
       {unused(0)},
       {},
       "next"});
  return out;
}

std::vector<Row> attach_and_flag_rows() {
  std::vector<Row> out;
  const auto add = [&](Row r) { out.push_back(std::move(r)); };
  // The fields written belong to the actor named in the pair, slot 1, and the running actor's
  // slot, 0, becomes the one it follows. The seeded 0xFF is the value for following nobody.
  add({"37 makes the named actor follow a node at an offset",
       command(37, 2, {kit::Assembler::pair(1, 3), 11, -12, 13}),
       {{kActor1, kAttachActor, 1, 0xFF}},
       join({{{kActor1, kAttachNode, 2, 3},
              {kActor1, kAttachActor, 1, 0},
              {kActor1, kAttachRotation, 1, 2},
              {kActor1, kAttached, 1, 1}},
             triple(kActor1, kAttachOffset, 11, -12, 13)}),
       {},
       "next"});
  // Slot 6 is empty, so the command must write nothing, but its operands still have to be stepped
  // over for the script to reach `next`.
  add({"37 with an empty slot changes nothing",
       command(37, 0, {kit::Assembler::pair(6, 3), 11, -12, 13}),
       {{kActor1, kAttachActor, 1, 0xFF}},
       {{kActor1, kAttachActor, 1, 0xFF}, {kActor1, kAttached, 1, 0}},
       {},
       "next"});
  add({"38 makes the named actor stop following",
       command(38, 1),
       {{kActor1, kAttachActor, 1, 0}},
       {{kActor1, kAttachActor, 1, 0xFF}},
       {},
       "next"});
  add({"30 sets scaled_pose", command(30, 1), {}, {{kActor0, kScaledPose, 1, 1}}, {}, "next"});
  // Record 2 hangs on record 1 and stays shown, so without 0x80 the change is confined to the
  // named node.
  add({"35 shows or hides a node",
       command(35, 0, {1}),
       {},
       {{kRec1, n_off::kShown, 1, 0}, {kRec2, n_off::kShown, 1, 1}},
       {},
       "next"});
  add({"35 with 0x80 hides the subtree",
       command(35, 0x80, {1}),
       {},
       {{kRec1, n_off::kShown, 1, 0},
        {kRec2, n_off::kShown, 1, 0},
        {kRec3, n_off::kShown, 1, 0},
        {kRec4, n_off::kShown, 1, 0}},
       {},
       "next"});
  // An arg of 2 has bit 0 clear and so disables, which storing the arg whole would not do. Command
  // 72 below does store its whole arg, 5.
  add({"36 sets enabled from bit 0", command(36, 2), {}, {{kActor0, kEnabled, 1, 0}}, {}, "next"});
  add({"72 sets attached", command(72, 5), {}, {{kActor0, kAttached, 1, 5}}, {}, "next"});
  add({"93 sets a node's billboard",
       command(93, 2, {3}),
       {},
       {{kRec3, n_off::kBillboard, 2, 2}},
       {},
       "next"});
  // Nine records on from the root lies outside the five-record block; the 0x55 placed there
  // reveals a write made without checking the record number.
  add({"93 on a record past the block writes nothing",
       command(93, 2, {9}),
       {{kRoot0, 9 * n_off::kBytes + n_off::kBillboard, 2, 0x55}},
       {{kRoot0, 9 * n_off::kBytes + n_off::kBillboard, 2, 0x55}},
       {},
       "next"});
  add({"94 sets scale", command(94, 0, {2048}), {}, {{kActor0, kScale, 2, 2048}}, {}, "next"});
  add({"95 sets flags", command(95, 0, {-32767}), {}, {{kActor0, kFlags, 2, 0x8001}}, {}, "next"});
  // The flags read as in command 29: 1 selects the translation and 0x20 adds to the current value,
  // so 1 + 10 = 11. Both dirty bytes are set even though only the translation changes.
  add({"98 sets a node's transform",
       command(98, 0x21, {2, 10, 20, 30}),
       join({triple(kRec2, n_off::kTranslation, 1, 1, 1, 4), {{kRec2, n_off::kDirty, 1, 0}}}),
       join({triple(kRec2, n_off::kTranslation, 11, 21, 31, 4),
             {{kRec2, n_off::kDirty, 1, 1}, {kRec2, n_off::kAnglesDirty, 1, 1}}}),
       {},
       "next"});
  add({"100 sets wind_y", command(100, 0, {-7}), {}, {{kActor0, kWindY, 2, -7}}, {}, "next"});
  add({"107 sets a node's rotation order",
       command(107, 1, {2}),
       {},
       {{kRec2, n_off::kOrderYxz, 1, 1}},
       {},
       "next"});
  return out;
}

std::vector<Row> copy_image_and_sound_rows() {
  std::vector<Row> out;
  const auto add = [&](Row r) { out.push_back(std::move(r)); };
  // The subtree is records 2 and 3, which go hidden in the source while 1 and 4 stay shown. Slot 9
  // staying empty shows that no second actor was made after the one in slot 8.
  add({"21 detaches node 2's subtree into slot 8",
       command(21, 255, {2}),
       {},
       {{kRec1, n_off::kShown, 1, 1},
        {kRec2, n_off::kShown, 1, 0},
        {kRec3, n_off::kShown, 1, 0},
        {kRec4, n_off::kShown, 1, 1},
        {kAbsolute, kActors + 4 * 9, 4, 0}},
       {},
       "next"});
  {
    // Actor 0 is dressed up as a copy of actor 1. All of actor 1's nodes start hidden, and only
    // those still shown in the copy may reappear, so record 1, hidden in both, must stay hidden.
    std::vector<Field> before = {{kActor0, kSourceIndex, 1, 1}, {kRec1, n_off::kShown, 1, 0}};
    for (u32 k = 1; k < kRecords; ++k)
      before.push_back({kRoot1, n_off::kBytes * k + n_off::kShown, 1, 0});
    std::vector<Field> after = {{kAbsolute, kActors, 4, 0}};
    for (u32 k = 1; k < kRecords; ++k)
      after.push_back({kRoot1, n_off::kBytes * k + n_off::kShown, 1, k == 1 ? 0 : 1});
    // Only the pool argument is listed. Symbols are resolved after the run, when actor 0's slot is
    // already 0, so a record symbol of the freed actor could no longer be turned into its old
    // address.
    add({"22 hands the shown records back and frees the copy",
         command(22, 255),
         before,
         after,
         {{kCallReleaseTransient, {kSymPool}}},
         nullptr});
  }
  add({"23 frees the actor",
       command(23),
       {},
       {{kAbsolute, kActors, 4, 0}},
       {{kCallReleaseTransient, {kSymPool}}},
       nullptr});
  add({"26 in the texture area of a copy does nothing",
       command(26, 1, {8, 0, 20, 30, 1, 1}),
       {{kActor0, kVramX, 2, -1}},
       {},
       {},
       "next"});
  // The banks lie 0x1000 and more past the script in the staging area, so placing the script after
  // the fields are written does not overwrite them.
  const u32 table = kStaging + 0x3000, alt_bank = kStaging + 0x3100,
            sprite_bank = kStaging + 0x3200;
  // Each bank gets a different id at offset 20, so the id in the logged call tells which bank the
  // command chose.
  const std::vector<Field> banks = {{kAbsolute, table + 8, 4, static_cast<s32>(alt_bank)},
                                    {kAbsolute, alt_bank + 20, 2, 0x0456},
                                    {kAbsolute, kSpriteSoundBank, 4, static_cast<s32>(sprite_bank)},
                                    {kAbsolute, sprite_bank + 20, 2, 0x0789},
                                    {kActor0, kAltSoundTable, 4, static_cast<s32>(table)}};
  // The effect id is the bank's id in the upper half and the effect number in the lower: 0x0123
  // and 5 make 0x01230005. Args 0, 1 and 2 pick the sprite bank, the script's own bank and the
  // alternative bank; 3 and 200 both give a plain 7, without the effect number.
  const struct {
    u8 arg;
    u32 id;
  } fades[] = {{0, 0x07890005}, {1, (u32{kBankId} << 16) + 5}, {2, 0x04560005}, {3, 7}, {200, 7}};
  for (const auto& f : fades) {
    add({"60 fades an effect of the bank arg names out",
         command(60, f.arg, {kit::Assembler::pair(5, 30)}),
         banks,
         {},
         {{kCallSlideVolume, {f.id, 0, 30}}},
         "next"});
  }
  return out;
}

// Adds nothing to the fixture; it gives the table a suite name of its own.
class CommandTable : public CommandTest {};

// Builds all the rows first, then checks that every command has one, and finally runs each row in
// a module of its own. A new command needs both a row and its number in the set below.
TEST_F(CommandTable, EveryCommandChangesWhatItsRowSays) {
  // These call into the module that exists before the loop. The rows keep only the resulting
  // numbers, so replacing the module for each row does not affect them.
  const Geometry g = {[&](s32 v) { return static_cast<s32>(call(kSquareRoot, {w(v)})); },
                      [&](s32 y, s32 x) {
                        return static_cast<s32>(call(kRatan2, {w(y), w(x)}));
                      }};
  std::vector<Row> rows;
  for (auto part : {motion_rows(g), pose_rows(), tween_rows(g), attach_and_flag_rows(),
                    copy_image_and_sound_rows()}) {
    for (Row& r : part) rows.push_back(std::move(r));
  }
  std::set<u32> commands;
  // The first byte of a script is its opcode, which is why each row's script must begin with the
  // command it tests.
  for (const Row& r : rows) commands.insert(r.script.bytes()[0]);
  const std::set<u32> every = {8,  10, 11, 12, 13, 14, 16, 17, 19, 21,  22, 23, 24, 25,
                               26, 29, 30, 35, 36, 37, 38, 39, 56, 57,  60, 64, 65, 66,
                               67, 68, 69, 70, 71, 72, 73, 74, 75, 76,  77, 78, 79, 80,
                               84, 85, 86, 87, 93, 94, 95, 98, 99, 100, 107};
  EXPECT_EQ(commands, every) << "a row for every command";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh module for each row keeps tweens, freed actors and switches such as the instant
    // keyframes from leaking into the next one. It must come before the writes, whose addresses
    // depend on the new actors.
    reset();
    for (const Field& f : row.before) write(f);
    run_script(row.script);
    if (row.parks != nullptr) {
      EXPECT_EQ(word(actor(0) + kScriptPc), kScript + row.script.at(row.parks));
    } else {
      // A command that ends the run frees the actor, so there is no script position left to
      // compare; the emptied slot is the evidence.
      EXPECT_EQ(actor(0), 0u) << "the run ended with its actor freed";
    }
    // Symbols in the expected values are resolved only now, against the state after the run.
    for (const Field& f : row.after) {
      EXPECT_EQ(read(f), expected(f))
          << "base " << int{f.base} << " offset " << f.offset << " entry " << f.entry;
    }
    expect_calls(row.calls);
  }
}

// A subtree tween on the root of a random tree visits the records depth first, children in
// record order (whether a child comes before or after its parent), taking the pool's entries in
// that order until they run out; in a block small enough for listed children and in one that
// is scanned.
TEST_F(CommandTest, ASubtreeTweenVisitsTheRecordsDepthFirstInRecordOrder) {
  // The fixed seed makes a failing tree come up again on the next run. The counts step across 256
  // one at a time, and all but 40 need more entries than the pool's 64.
  std::mt19937 random(109);
  for (const u32 count : {40u, 255u, 256u, 257u, 300u}) {
    SCOPED_TRACE(count);
    reset();
    // The block replaces actor 0's own nodes. It is zeroed so that no record starts with a parent
    // or a tween slot already filled, since a filled slot would be reused instead of taking a new
    // entry.
    const u32 block = call(kHeapAlloc, {n_off::kBytes * count, 0});
    std::vector<u8> zero(n_off::kBytes * count, 0);
    put(block, zero);
    // The record count is read from the number field of record 0, so it must be set for the walk
    // to know where the block ends.
    set_half(block + n_off::kNumber, static_cast<u16>(count));
    // Holds records 1 to count - 1 in random order; record 0 is left out because it is the root of
    // the tree.
    std::vector<u32> order(count - 1);
    for (u32 k = 0; k + 1 < count; ++k) order[k] = k + 1;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::vector<u32>> children(count);
    for (u32 i = 0; i < order.size(); ++i) {
      // A parent is drawn only from records already placed, so no cycle can form and every record
      // is reachable from record 0, which has order[0] as its single direct child. Because the
      // order is shuffled, a parent's number may be higher than its child's.
      const u32 parent = i == 0 ? 0 : order[std::uniform_int_distribution<u32>(0, i - 1)(random)];
      set(block + n_off::kBytes * order[i] + n_off::kParent, block + n_off::kBytes * parent);
      children[parent].push_back(order[i]);
    }
    std::vector<u32> visits;
    // The expected order: a record, then each child with its whole subtree. The children were
    // collected in shuffled order and have to be sorted first, since the walk takes siblings by
    // record number.
    const std::function<void(u32)> visit = [&](u32 k) {
      visits.push_back(k);
      std::vector<u32> c = children[k];
      std::sort(c.begin(), c.end());
      for (const u32 child : c) visit(child);
    };
    visit(0);
    set(actor(0) + kNodes, block);
    // Flags 0x80 select the subtree and the angles, so the tweens land in slot 0. Shape 2 leaves
    // the nodes' own values alone.
    run_script(command(
        29, 0, {kit::Assembler::pair(0x80, 2), kit::Assembler::pair(1, 0), 0, 0, 0, 1, 2, 3, 4}));
    // Starts at count, which no visit index can equal, to mean that no mismatch was found.
    // Reporting only the first one avoids hundreds of failures after a single misplaced record.
    u32 first_wrong = count;
    for (u32 i = 0; i < visits.size() && first_wrong == count; ++i) {
      const u32 tween = word(block + n_off::kBytes * visits[i] + n_off::kTweens);
      // The first 64 visits must hold entries 0 to 63 in turn, and the later ones an empty slot
      // because the pool has run out.
      if (tween != (i < 64 ? pool_entry(i) : 0u)) first_wrong = i;
    }
    EXPECT_EQ(first_wrong, count) << "the first visit out of order";
  }
}

// The keyframe switch stores bit 0 of its value and nothing else.
TEST_F(CommandTest, TheKeyframeSwitchKeepsBitZero) {
  // 2 and 0xFFFFFFFE are nonzero with bit 0 clear, so they must store 0, which a plain test for
  // nonzero would get wrong; 3 must store 1. Ending with 0 after a run of other values checks that
  // the switch can be turned off.
  for (const u32 v : {1u, 2u, 3u, 0xFFFFFFFEu, 0u}) {
    set(kInstantKeyframes + 4, 0xA5A5A5A5);
    call(kSetInstantKeyframes, {v});
    // The whole word is compared, so leftover upper bits would show, and the pattern in the word
    // after it reveals a store that is too wide.
    EXPECT_EQ(word(kInstantKeyframes), v & 1) << v;
    EXPECT_EQ(word(kInstantKeyframes + 4), 0xA5A5A5A5u);
  }
}

}  // namespace
}  // namespace gear_model_commands_test
}  // namespace gear_model_test
