// The effect script machine: one table of runs (object fields, script words, done flags, steps
// and catch-up against the fields, the script position and how the run ended), the queued
// starts, the script tables of 79 and 80, the starters other battle parts use, and the target
// codes.
#include <functional>
#include <string>

#include "battle_object_life_fixture.h"

namespace battle_object_life_test {
namespace battle_effect_machine_test {
namespace {

// The areas share one staging block, so size limits what a case may write: 0x100 bytes, or 128
// script words, before the first handler, and 0x40 bytes, or 32 words, between the two handlers.
constexpr u32 kScript = kStaging + 0x400;    // the words a case runs
constexpr u32 kHandler = kStaging + 0x500;   // a handler's words
constexpr u32 kHandler2 = kStaging + 0x540;  // a second handler's
constexpr u32 kMaskOut = kStaging + 0x600;

// Entry k waits k + 1 steps as its first command and then meets the invalid command 0. A started
// script therefore stays at its first word, and the script position alone tells a test which entry
// was started.
Bytes scripts_file(u32 count) {
  gear_kit::ScriptFile f;
  f.animations = {Bytes(4, 0)};
  for (u32 k = 0; k < count; k++) {
    f.entries.push_back(
        battle_kit::EffectScript().op(1, 0, {static_cast<s32>(k + 1)}).op(0).bytes());
  }
  return gear_kit::build_script_file(f).bytes;
}

// Each test gets a fresh object 3 from SetUp. Tests that loop over cases free and rebuild it
// themselves, so that handlers, counters and motion from one case do not leak into the next.
class Machine : public ObjectLifeTest {
 public:
  void SetUp() override {
    ObjectLifeTest::SetUp();
    make_object();
  }
  // Object 3 with eighty scripts, its root at the origin under an identity world matrix.
  void make_object() {
    // Eighty entries give the object's own table the numbers 0 to 79, which makes 80 the first one
    // it cannot serve.
    const auto files =
        create(3, 0, scripts_file(80), gear_kit::build_model_file(model_file(2)).bytes);
    script_file = files.first;
    o = object(3);
    r = root(3);
    // An identity world matrix at the origin, whole scales.
    for (u32 i = 0; i < 32; i += 4) set(r + part::kWorld + i, 0);
    // Matrix entries are 16-bit values with 4096 as one. Byte offsets 0, 8 and 16 are entries 0, 4
    // and 8 of the 3x3 part, its diagonal.
    for (u32 i = 0; i < 3; i++) set_half(r + part::kWorld + 8 * i, 4096);
    for (u32 i = 0; i < 3; i++) set(r + part::kTranslation + 4 * i, 0);
    for (u32 i = 0; i < 3; i++) set_half(r + part::kRotation + 2 * i, 0);
  }
  void words(u32 at, std::initializer_list<u16> ws) {
    u32 k = 0;
    for (u16 v : ws) set_half(at + 2 * k++, v);
  }
  void run(u32 done, s32 steps, s32 catch_up) {
    call(kRunScript, {o, kPool, done, w(steps), w(catch_up)});
  }
  // The object holds the address of a table of script addresses, hence two reads. Overwriting a
  // table word redirects that script number, which the nesting test relies on.
  u32 script_address(u32 n) const { return word(word(o + obj::kScripts) + 4 * n); }
  // A proximity handler armed with the target at (30, 0, 40) from the root, the radius the
  // geometry library's distance to it plus `beyond`.
  void target_at_radius(s32 beyond) {
    set(o + obj::kProximityHandler, kHandler);
    set_half(o + obj::kTargetPoint, 30);
    set_half(o + obj::kTargetPoint + 4, 40);
    // The true distance is 50, since 900 + 1600 = 2500. Asking the same square root routine keeps
    // the boundary cases exact to one unit whatever its rounding is.
    const s32 distance = static_cast<s32>(call(kSquareRoot, {30 * 30 + 40 * 40}));
    set_half(o + obj::kProximityRadius, static_cast<u16>(distance + beyond));
  }

  u32 script_file = 0;
  // Both addresses are refreshed by make_object, so callbacks must read them through the fixture
  // and not keep a copy from before an object was rebuilt.
  u32 o = 0, r = 0;
};

// One row of the run table. `before` works on the newly made object, and `after` checks it once
// the position has been compared; either may be null. The position is a byte offset, so 2 means
// that one command word was passed.
struct RunCase {
  std::string name;
  std::function<void(Machine&)> before;
  std::vector<u16> script;
  u32 done;
  s32 steps, catch_up;
  u32 pc;  // expected position: an offset from kScript, or an address
  bool from_script;
  std::function<void(Machine&)> after;
};

// Commands used: 1 (wait W1 steps), 12 (stop the motion), 31 (nothing); 0 is invalid.
TEST_F(Machine, RunsTableOfFieldsScriptsAndSteps) {
  const std::vector<RunCase> cases = {
      {"no steps: nothing moves",
       [](Machine& m) {
         // Spin step and acceleration are nonzero so that a stray motion step would show. The
         // expected position 0 means that the harmless command 31 did not run either.
         m.set_half(m.o + obj::kSpinStep, 80);
         m.set_half(m.o + obj::kAcceleration, 5);
       },
       {31, 0},
       0,
       0,
       0,
       0,
       true,
       [](Machine& m) {
         EXPECT_EQ(m.shalf(m.o + obj::kSpin), 0);
         EXPECT_EQ(m.shalf(m.o + obj::kVelocity), 0);
         EXPECT_EQ(m.sword(m.r + part::kTranslation), 0);
       }},
      {"catch-up 2: three motion steps before the script",
       [](Machine& m) {
         // One step plus a catch-up of 2 makes three motion steps. The rates grow before they are
         // applied: spin goes 8, 16, 24 and velocity 10, 20, 30.
         m.set_half(m.o + obj::kSpinStep + 2, 8);
         m.set_half(m.o + obj::kAcceleration, 10);
         m.set_half(m.o + obj::kScale, 2048);
       },
       {31, 0},
       0,
       1,
       2,
       2,
       true,
       [](Machine& m) {
         EXPECT_EQ(m.shalf(m.o + obj::kSpin + 2), 24);
         // Each step turns the root by an eighth of the spin: 8, 16 and 24 add 1, 2 and 3.
         EXPECT_EQ(m.shalf(m.r + part::kRotation + 2), 1 + 2 + 3);
         EXPECT_EQ(m.shalf(m.o + obj::kVelocity), 30);
         EXPECT_EQ(m.sword(m.r + part::kTranslation), 5 + 10 + 15)
             << "halved by the object's scale";
       }},
      {"catch-up -1: no motion at all",
       [](Machine& m) {
         // One step plus a catch-up of -1 leaves zero motion steps, yet the script still runs and
         // passes its first word.
         m.set_half(m.o + obj::kSpinStep, 8);
         m.set_half(m.o + obj::kVelocity + 4, 100);
       },
       {31, 0},
       0,
       1,
       -1,
       2,
       true,
       [](Machine& m) {
         EXPECT_EQ(m.shalf(m.o + obj::kSpin), 0);
         EXPECT_EQ(m.sword(m.r + part::kTranslation + 8), 0);
       }},
      {"the root's scale and world matrix turn the velocity",
       [](Machine& m) {
         // The root's scale of 2048 halves the velocity of 100 to 50. The matrix entry at byte 12
         // is the z row's x factor, here minus one, so the whole movement arrives as -50 on z.
         m.set_half(m.o + obj::kVelocity, 100);
         m.set_half(m.r + part::kScale, 2048);
         // A quarter turn about y: x goes to -z.
         m.set_half(m.r + part::kWorld, 0);
         m.set_half(m.r + part::kWorld + 4, 4096);
         m.set_half(m.r + part::kWorld + 12, static_cast<u16>(-4096));
         m.set_half(m.r + part::kWorld + 16, 0);
       },
       {31, 0},
       0,
       1,
       0,
       2,
       true,
       [](Machine& m) {
         EXPECT_EQ(m.sword(m.r + part::kTranslation), 0);
         EXPECT_EQ(m.sword(m.r + part::kTranslation + 8), -50);
       }},
      {"proximity and timer due together: only proximity fires, the timer does not count",
       [](Machine& m) {
         m.set(m.o + obj::kProximityHandler, kHandler);
         m.set_half(m.o + obj::kProximityRadius, 10);
         m.set(m.o + obj::kTimerHandler, kHandler2);
         // With length 0 and count 3 the timer is already due. The count must stay 3 through this
         // run, then reach 3 + 2 = 5 in the second run, which `after` makes itself.
         m.set_half(m.o + obj::kTimerLength, 0);
         m.set_half(m.o + obj::kTimerCount, 3);
       },
       {31, 0},
       0,
       2,
       0,
       kHandler,
       false,
       [](Machine& m) {
         EXPECT_EQ(m.word(m.o + obj::kProximityHandler), 0u);
         EXPECT_EQ(m.word(m.o + obj::kTimerHandler), kHandler2);
         EXPECT_EQ(m.half(m.o + obj::kTimerCount), 3);
         m.run(0, 2, 0);
         EXPECT_EQ(m.word(m.o + obj::kScriptPc), kHandler2) << "the timer fires at the next run";
         EXPECT_EQ(m.half(m.o + obj::kTimerCount), 5);
       }},
      {"proximity fires with the target exactly at its radius",
       [](Machine& m) { m.target_at_radius(0); },
       {31, 0},
       0,
       1,
       0,
       kHandler,
       false,
       [](Machine& m) { EXPECT_EQ(m.word(m.o + obj::kProximityHandler), 0u); }},
      {"and not one unit beyond it",
       [](Machine& m) { m.target_at_radius(-1); },
       {31, 0},
       0,
       1,
       0,
       2,
       true,
       [](Machine& m) { EXPECT_EQ(m.word(m.o + obj::kProximityHandler), kHandler); }},
      {"proximity is compared signed: a radius of -1 never fires",
       [](Machine& m) {
         m.set(m.o + obj::kProximityHandler, kHandler);
         // Read unsigned, 0xFFFF would be a radius of 65535 and the handler would fire at once.
         // Read as -1, it is below any distance.
         m.set_half(m.o + obj::kProximityRadius, 0xFFFF);
       },
       {31, 0},
       0,
       1,
       0,
       2,
       true,
       [](Machine& m) { EXPECT_EQ(m.word(m.o + obj::kProximityHandler), kHandler); }},
      {"the timer counts steps and fires at its length",
       [](Machine& m) {
         m.set(m.o + obj::kTimerHandler, kHandler);
         // Count 4 plus 3 steps is exactly 7, so reaching the length is enough to fire. The
         // handler field is then cleared, which makes it fire once per arming.
         m.set_half(m.o + obj::kTimerLength, 7);
         m.set_half(m.o + obj::kTimerCount, 4);
       },
       {31, 0},
       0,
       3,
       0,
       kHandler,
       false,
       [](Machine& m) { EXPECT_EQ(m.word(m.o + obj::kTimerHandler), 0u); }},
      {"the ground handler with the root at ground height does not fire",
       [](Machine& m) { m.set(m.o + obj::kGroundHandler, kHandler); },
       {31, 0},
       0,
       1,
       0,
       2,
       true,
       [](Machine& m) { EXPECT_EQ(m.word(m.o + obj::kGroundHandler), kHandler); }},
      {"the ground handler below the ground puts the root on it and fires",
       [](Machine& m) {
         m.set(m.o + obj::kGroundHandler, kHandler);
         // Y grows downward here: 25 is below ground height 0, and the run is expected to lift the
         // root back to 0 before the handler takes over.
         m.set(m.r + part::kTranslation + 4, 25);
       },
       {31, 0},
       0,
       1,
       0,
       kHandler,
       false,
       [](Machine& m) {
         EXPECT_EQ(m.sword(m.r + part::kTranslation + 4), 0);
         EXPECT_EQ(m.shalf(m.o + obj::kGroundTriangle), -1);
       }},
      {"a wait at the first run of a script does not count",
       nullptr,
       {1, 3, 0},
       0xFFFFFFFF,
       1,
       0,
       0,
       true,
       [](Machine& m) { EXPECT_EQ(m.half(m.o + obj::kWaitCount), 0); }},
      {"commands run on until one ends the run; an invalid one stays",
       nullptr,
       {31, 12, 31 | 0x4500, 0x76, 31},
       0,
       1,
       0,
       6,
       true,
       nullptr},
      {"command 118 is invalid too", nullptr, {31, 118}, 0, 1, 0, 2, true, nullptr},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Freeing and rebuilding comes first because it replaces the object's fields and may change
    // `o` and `r`. The case's own settings and the script position must be written after it.
    call(kFreeObject, {3});
    make_object();
    if (c.before) c.before(*this);
    words(kScript, {});
    // Words of an earlier, longer script stay in memory behind this one, so each script needs its
    // own word that ends the run.
    for (u32 k = 0; k < c.script.size(); k++) set_half(kScript + 2 * k, c.script[k]);
    // Command 0 is invalid and stays put, so a fired handler leaves the position exactly at its
    // own address.
    words(kHandler, {0});
    words(kHandler2, {0});
    set(o + obj::kScriptPc, kScript);
    run(c.done, c.steps, c.catch_up);
    EXPECT_EQ(word(o + obj::kScriptPc), c.from_script ? kScript + c.pc : c.pc);
    if (c.after) c.after(*this);
  }
}

TEST_F(Machine, ARunWithNoScriptDoesNothing) {
  set(o + obj::kScriptPc, 0);
  // A zero script position stops the run before motion as well: with this step the spin would
  // otherwise become 8.
  set_half(o + obj::kSpinStep, 8);
  run(0, 1, 0);
  EXPECT_EQ(shalf(o + obj::kSpin), 0);
}

// The start call takes the object that runs the script, the object whose table supplies it, the
// pool and the script number. Stale values are planted first, so each field expected to be zero
// proves that the start cleared it.
TEST_F(Machine, ATopLevelStartClearsTheCountersRunsOnceAndKeepsTheMotion) {
  set_half(o + obj::kLoopCount, 4);
  set_half(o + obj::kWaitCount, 4);
  set(o + obj::kTimerHandler, kHandler);
  set(o + obj::kGroundHandler, kHandler);
  set(o + obj::kProximityHandler, kHandler);
  set_byte(o + obj::kExtraFileStage, 1);
  set_half(o + obj::kSpinStep, 16);
  // A start copies the global selected mask into the object's target mask, which is checked below.
  set_half(kSelectedMask, 0x0019);
  call(kStartScript, {o, o, kPool, 2});
  EXPECT_EQ(word(o + obj::kScriptPc), script_address(2)) << "waiting at its first command";
  for (u32 f : {obj::kLoopCount, obj::kWaitCount}) EXPECT_EQ(half(o + f), 0);
  for (u32 f : {obj::kTimerHandler, obj::kGroundHandler, obj::kProximityHandler})
    EXPECT_EQ(word(o + f), 0u);
  EXPECT_EQ(byte(o + obj::kExtraFileStage), 0);
  EXPECT_EQ(half(o + obj::kTargetMask), 0x0019);
  EXPECT_EQ(shalf(o + obj::kSpin), 16) << "one motion step in the first run";
  EXPECT_EQ(half(o + obj::kSpinStep), 16);
}

TEST_F(Machine, StartsWhileARequestIsPendingQueueUpToLevelFive) {
  // A depth of 1 stands for a request already in progress, so the starts below are stored and not
  // run.
  set_byte(o + obj::kDepth, 1);
  const u32 before = word(o + obj::kScriptPc);
  create(6, 0, scripts_file(2), gear_kit::build_model_file(model_file(2)).bytes);
  // Each start raises the depth by one, from 1 to 5 over the four calls. Scripts 10 to 13 are
  // accepted although object 6 has just two, so the number is not checked when it is queued.
  for (u32 s : {10u, 11u, 12u, 13u}) call(kStartScript, {o, object(6), kPool, s});
  EXPECT_EQ(byte(o + obj::kDepth), 5);
  // At depth 5 a further start does not grow the queue but takes over the last slot, so object 3
  // stands there and script 13 is gone. The number is kept in a byte: 0x1FF becomes 0xFF.
  call(kStartScript, {o, o, kPool, 0x1FF});
  EXPECT_EQ(byte(o + obj::kDepth), 5);
  EXPECT_EQ(bytes(o + obj::kRequestObjects, 4), (std::vector<u8>{6, 6, 6, 3}));
  EXPECT_EQ(bytes(o + obj::kRequestScripts, 4), (std::vector<u8>{10, 11, 12, 0xFF}));
  EXPECT_EQ(word(o + obj::kScriptPc), before) << "nothing ran";
}

TEST_F(Machine, ScriptsFrom80ComeFromTheExtraFileAndNeedOne) {
  call(kStartScript, {o, o, kPool, 79});
  EXPECT_EQ(word(o + obj::kScriptPc), script_address(79));
  const u32 before = word(o + obj::kScriptPc);
  call(kStartScript, {o, o, kPool, 80});
  EXPECT_EQ(word(o + obj::kScriptPc), before) << "no extra file: nothing starts";
  battle_kit::ExtraEffectFile x;
  x.scripts = {battle_kit::EffectScript().op(1, 0, {4}).bytes(),
               battle_kit::EffectScript().op(1, 0, {5}).bytes()};
  const auto layout = battle_kit::build_extra_effect_file(x);
  const u32 extra = place(layout.bytes);
  call(kRelocate, {extra});
  // The word at offset 4 is read after the first relocation, so the second call works on the
  // relocated address. Swapping the two calls would pass it the unrelocated value.
  call(kRelocate, {word(extra + 4)});
  set(o + obj::kExtraFile, extra);
  // Extra scripts are numbered from 80, so 81 picks entry 81 - 80 = 1. Starting 81 before 80 makes
  // each start move the position, which a start that did nothing could not do.
  call(kStartScript, {o, o, kPool, 81});
  EXPECT_EQ(word(o + obj::kScriptPc), extra + layout.scripts[1]);
  call(kStartScript, {o, o, kPool, 80});
  EXPECT_EQ(word(o + obj::kScriptPc), extra + layout.scripts[0]);
  // The table holds the animation list and two scripts: 82 lies past it.
  call(kStartScript, {o, o, kPool, 82});
  EXPECT_EQ(word(o + obj::kScriptPc), extra + layout.scripts[0]);
}

TEST_F(Machine, StartsOnMissingObjectsDoNothing) {
  const u32 before = word(o + obj::kScriptPc);
  call(kStartScript, {0, o, kPool, 1});
  call(kStartScript, {o, 0, kPool, 1});
  EXPECT_EQ(word(o + obj::kScriptPc), before);
  // These values differ from the 0x3 and 9 passed below, which lets the checks tell restored
  // globals from ones left overwritten. The two starters differ in just that when the object is
  // absent.
  set_half(kSelectedMask, 0x10);
  set_half(kSelectedObject, 2);
  call(kStartSlotOwnScript, {9, 0x3, 1});
  EXPECT_EQ(half(kSelectedMask), 0x10);
  EXPECT_EQ(half(kSelectedObject), 2);
  call(kStartObjectScript, {9, 0x3, 1});
  EXPECT_EQ(half(kSelectedMask), 0x3) << "it leaves the globals set";
  EXPECT_EQ(half(kSelectedObject), 9);
}

TEST_F(Machine, TheSlotStarterSkipsTheLowestSelectedSlotButClearsItsReport) {
  set_half(kSelectedMask, 0x10);
  set_byte(o + obj::kNotify, 1);
  const u32 before = word(o + obj::kScriptPc);
  // Mask 0x18 has bits 3 and 4, and its lowest bit names slot 3 itself, so the script is not
  // started, though the notify byte is cleared.
  call(kStartSlotOwnScript, {3, 0x18, 1});
  EXPECT_EQ(byte(o + obj::kNotify), 0);
  EXPECT_EQ(word(o + obj::kScriptPc), before);
  EXPECT_EQ(half(kSelectedMask), 0x10) << "restored";
  // The lowest bit of 0x30 is 4, which is not slot 3, so the start goes ahead. Slot 3 need not be
  // in the mask at all.
  call(kStartSlotOwnScript, {3, 0x30, 1});
  EXPECT_EQ(word(o + obj::kScriptPc), script_address(1));
}

TEST_F(Machine, TheOwnStackStarterGivesItsBlockBack) {
  const auto heap = heap_blocks();
  set_byte(o + obj::kNotify, 1);
  // The upper halves of the first two arguments are dropped: 0x10003 selects object 3 and 0x10005
  // gives mask 5. Unlike the slot starter, this one leaves both globals set.
  call(kStartOnOwnStack, {0x10003, 0x10005, 1});
  EXPECT_EQ(word(o + obj::kScriptPc), script_address(1));
  EXPECT_EQ(byte(o + obj::kNotify), 0);
  EXPECT_EQ(half(kSelectedMask), 5);
  EXPECT_EQ(half(kSelectedObject), 3);
  EXPECT_EQ(heap_blocks(), heap);
}

TEST_F(Machine, TargetCodesNameObjectsAndMasks) {
  set_byte(o + obj::kSourceIndex, 9);
  // The high byte must be ignored: code 254 yields 5 from 0x0105. Code 255 takes the lowest set
  // bit of the mask, which for 0x0140, bits 6 and 8, is 6.
  set_half(kSelectedObject, 0x0105);
  set_half(kSelectedMask, 0x0140);
  struct Case {
    u32 code, index;
    u16 mask;
  };
  // The mask is one shifted by the resulting index, and zero from index 16 up. Codes 247 and 248
  // add twice the object's index to 14 and 13, giving 20 and 19 for object 3.
  const Case cases[] = {
      {0, 0, 0x0001},   {15, 15, 0x8000}, {31, 31, 0},      {246, 246, 0}, {247, 14 + 6, 0},
      {248, 13 + 6, 0}, {249, 3, 0x0008}, {250, 31, 0},     {251, 251, 0}, {252, 9, 0x0200},
      {253, 3, 0x0008}, {254, 5, 0x0020}, {255, 6, 0x0040},
  };
  for (const Case& c : cases) {
    // A nonzero filler shows that the resolver really writes a zero mask and does not merely leave
    // the word alone.
    set_half(kMaskOut, 0xAAAA);
    EXPECT_EQ(call(kResolveTarget, {o, c.code, kMaskOut}), c.index) << c.code;
    EXPECT_EQ(half(kMaskOut), c.mask) << c.code;
  }
  // The children's codes wrap in 8 bits.
  set_byte(o + obj::kIndex, 125);
  // Twice 125 is 250, so the sums 264 and 263 wrap to 8 and 7.
  EXPECT_EQ(call(kResolveTarget, {o, 247, kMaskOut}), (14u + 250u) & 0xFF);
  EXPECT_EQ(call(kResolveTarget, {o, 248, kMaskOut}), (13u + 250u) & 0xFF);
}

// A command 50 with offset 0 jumps to itself: the run stops at it after its bound, with one line
// in the debug log, and the next run stops there again.
TEST_F(Machine, AJumpToItselfEndsTheRunAtItsWordWithOneLogLine) {
  words(kScript, {50, 0});
  set(o + obj::kScriptPc, kScript);
  for (u32 n = 1; n <= 2; n++) {
    // The probe comes first so that an endless run fails the test and does not hang it. The run is
    // then repeated for its effects, and a log count of exactly n relies on the probe adding no
    // line here.
    ASSERT_TRUE(qel_testkit::ends_within([&] { run(0, 1, 0); })) << "run " << n;
    run(0, 1, 0);
    EXPECT_EQ(word(o + obj::kScriptPc), kScript);
    EXPECT_EQ(imports.count("debug_break"), n);
  }
}

// Scripts that start themselves again inside their own first run: command 20 on the object
// itself (249) or restarting it (253), and a replay of requests naming the same script (91 with
// A = 2 after setting the depth, which replays four requests a round). Each start nests a first
// run in the last one: past the nesting bound the start is refused, and the commands of the whole
// tree of first runs stop at theirs, each bound with one line in the debug log.
TEST_F(Machine, SelfHandOversInsideTheFirstRunStopNestingAtTheBound) {
  constexpr u32 kSelfScript = 5;
  struct Case {
    const char* name;
    std::vector<u16> script;
  };
  // A command word holds its number in the low byte and A in the high byte. For command 20 the
  // second word packs the script number above the code of the object that supplies it.
  const Case cases[] = {
      {"command 20 on itself", {20 | 249 << 8, kSelfScript << 8 | 249, 0}},
      {"command 20 restarting itself", {20 | 253 << 8, kSelfScript << 8 | 249, 0}},
      {"a replay of its own request", {91 | 5 << 8, 91 | 2 << 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call(kFreeObject, {3});
    make_object();
    // The log count is checked per case, so lines from the previous case must go first.
    imports.clear();
    for (u32 k = 0; k < c.script.size(); k++) set_half(kScript + 2 * k, c.script[k]);
    set(word(o + obj::kScripts) + 4 * kSelfScript, kScript);
    // All four request slots name object 3 and script 5, so whichever one the replay case takes
    // starts the same script again.
    for (u32 k = 0; k < 4; k++) set_byte(o + obj::kRequestObjects + k, 3);
    for (u32 k = 0; k < 4; k++) set_byte(o + obj::kRequestScripts + k, kSelfScript);
    ASSERT_TRUE(qel_testkit::ends_within([&] { call(kStartScript, {o, o, kPool, kSelfScript}); }));
    call(kStartScript, {o, o, kPool, kSelfScript});
    EXPECT_GE(imports.count("debug_break"), 1u);
    // One line may come from the nesting bound and one from the command bound. More would mean
    // that the nested first runs each report on their own.
    EXPECT_LE(imports.count("debug_break"), 2u);
  }
}

TEST_F(Machine, TheEventThreadHearsItsEffectIsDone) {
  call(kMarkEventThread, {4});
  // Thread records are 56 bytes apart with the done flag at byte 52. Checking record 3 as well
  // catches a wrong index or stride that would mark a neighbour.
  EXPECT_EQ(byte(kThreadStates + 56 * 4 + 52), 1);
  EXPECT_EQ(byte(kThreadStates + 56 * 3 + 52), 0);
}

}  // namespace
}  // namespace battle_effect_machine_test
}  // namespace battle_object_life_test
