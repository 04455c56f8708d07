// Effect script commands 1 to 41: one table, a row per command (the fields and words before,
// whether it continued, waited or returned, the fields after), carrying the rules' cases.
#include <functional>
#include <string>

#include "battle_object_life_fixture.h"
#include "sprite/global_addresses.h"

namespace battle_object_life_test {
namespace battle_effect_commands_test {
namespace {

// Scripts under test are written here, while helper scripts for preparation go 0x100 bytes higher.
// A row's words must stay below that gap, or a helper called from its preparation would overwrite
// them.
constexpr u32 kScript = kStaging + 0x400;
constexpr u32 kDiscSource = kStaging + 0x1000;
// Both markers sit far above any real byte offset, so one field can hold either an offset or a
// marker.
constexpr u32 kWaits = 0xFFFFFFFE;    // the run ended on the command itself
// The common check reads no script position for such a row, because its object may have been freed
// or its script replaced; the row's own check decides.
constexpr u32 kReturns = 0xFFFFFFFD;  // the run ended without storing a position
// Written straight into the object table to make a slot look taken. No object stands behind it, so
// it has to be set back to 0 rather than freed.
constexpr u32 kSentinel = 0x80020F00;
constexpr s16 kRadiusWord = 0x0600;

using battle_kit::EffectScript;

// Gives each test objects 3 and 4, plus helpers that start tweens and camera moves by running real
// script commands instead of writing the entries by hand.
class Commands : public ObjectLifeTest {
 public:
  void SetUp() override {
    ObjectLifeTest::SetUp();
    model = gear_kit::build_model_file(model_file(3)).bytes;
    make(3);
    make(4);
  }
  void make(u32 index) {
    gear_kit::ModelFile f = model_file(3);
    // Two image animations make indices 0 and 1 valid. The rows for command 27 rely on this: index
    // 1 is filled in, index 2 is the first one past the end.
    f.header.image_anim_count = 2;
    create(index, 0, waiting_scripts_file(), gear_kit::build_model_file(f).bytes);
    identity_world(index);
  }
  // Looked up in the object table at each call, since the objects are freed and created again
  // between rows and a kept address could go stale.
  u32 o() const { return object(3); }
  u32 h() const { return root(3); }
  u32 script_address(u32 index, u32 n) const {
    // Two reads: the object's field gives the address of its script table, and the table holds one
    // 4-byte address per script, so script 2 is read 8 bytes in.
    return word(word(object(index) + obj::kScripts) + 4 * n);
  }
  // Runs object 3's script once. The done word carries the tween state that commands 32 to 34
  // test; the default 0 reports nothing running and nothing restarted.
  void run(u32 done = 0, s32 steps = 1) { call(kRunScript, {o(), kPool, done, w(steps), 0}); }
  // Starts a tween through command 29 on object 3. It leaves the object's script position in the
  // helper area, so a caller must set the position again before running its own words.
  void tween(u32 part_number, u32 slot, u32 tag, s32 duration = 8) {
    EffectScript s;
    s.op(29, static_cast<u8>(part_number),
         {EffectScript::pair(static_cast<u8>(slot), 0), EffectScript::pair(static_cast<u8>(tag), 0),
          0, 0, 0, 10, 20, 30, duration})
        .op(0);
    // The trailing command 0 ends the run right after the tween starts, so nothing else in the
    // helper area is executed.
    put(kScript + 0x100, s.bytes());
    set(o() + obj::kScriptPc, kScript + 0x100);
    run();
  }
  // A move started on a camera channel through command 103.
  void camera_move(u32 channel) {
    EffectScript s;
    s.op(103, 0, {EffectScript::pair(0, static_cast<u8>(channel)), 0, 10, 20}).op(0);
    put(kScript + 0x100, s.bytes());
    set(o() + obj::kScriptPc, kScript + 0x100);
    run();
    // A fatal assertion in a helper returns from the helper only; the calling row still carries on
    // and its later checks run as well.
    ASSERT_NE(word(kCameraChannels + 4 * channel), 0u);
  }
  u32 tween_of(u32 part_number, u32 slot) const {
    // The slots are consecutive words in the part: slot 0 is the rotation entry and slot 1 the
    // position entry. The result is 0 when the slot has no tween.
    return word(el(h(), part_number) + part::kRotationTween + 4 * slot);
  }

  Bytes model;
};

// One case of the table. The members are filled by position in the braces, so their order here is
// part of every row; trailing ones left out keep their defaults.
struct Row {
  std::string name;
  EffectScript words;
  // Runs after the words are in place but before the script position is set, so it may run helper
  // scripts on the same object. An empty function is skipped.
  std::function<void(Commands&)> before;
  // In the rows below, bit 0 means a tagged tween runs and bit 2 that one restarted; bits 8 and 10
  // say the same for any tween. 0xFFFFFFFF marks a first run.
  u32 done = 0;
  s32 steps = 1;
  // Offsets are in bytes: 2 for the command and its A byte, plus 2 for each further word. Command
  // 37 with four words therefore ends at 10, command 27 with fifteen at 32.
  u32 ends = 0;  // continue: the next command's offset; or kWaits / kReturns
  std::function<void(Commands&)> after;
  // Looked up only after the preparation has run, so it can name an object that the preparation
  // creates, as the row for command 22 does with 19.
  u32 on = 3;  // the object whose script runs the words
};

std::vector<Row> rows() {
  using C = Commands;
  std::vector<Row> r;
  r.push_back({"1 with W1 0 continues at once", EffectScript().op(1, 0, {0}), nullptr, 0, 1, 4,
               [](C& t) { EXPECT_EQ(t.half(t.o() + obj::kWaitCount), 0); }});
  // The count goes up by one each run: 1 after the first, still waiting after the second, and on
  // reaching 3 the third run moves on and sets it back to 0 for the next wait.
  r.push_back({"1 with W1 3 waits two runs and continues in the third",
               EffectScript().op(1, 0, {3}), nullptr, 0, 1, kWaits, [](C& t) {
                 EXPECT_EQ(t.half(t.o() + obj::kWaitCount), 1);
                 t.run();
                 EXPECT_EQ(t.word(t.o() + obj::kScriptPc), kScript);
                 t.run();
                 EXPECT_EQ(t.word(t.o() + obj::kScriptPc), kScript + 4);
                 EXPECT_EQ(t.half(t.o() + obj::kWaitCount), 0);
               }});
  r.push_back({"1 at a first run waits without counting", EffectScript().op(1, 0, {3}), nullptr,
               0xFFFFFFFF, 1, kWaits, [](C& t) { EXPECT_EQ(t.half(t.o() + obj::kWaitCount), 0); }});
  // The long wait after the command keeps the run from reaching the end word, so the position
  // stops at 2 and shows that the command itself went on.
  r.push_back({"2 without a report signals the menu when the run ends",
               EffectScript().op(2).op(1, 0, {9}),
               [](C& t) {
                 t.set(kCurrentMenu, kMenu);
                 t.set(kMenu + 52, 6);
               },
               0, 1, 2, [](C& t) { EXPECT_EQ(t.word(kMenu + 52), 7u); }});
  r.push_back({"3 without a report does not", EffectScript().op(3).op(1, 0, {9}),
               [](C& t) {
                 t.set(kCurrentMenu, kMenu);
                 t.set(kMenu + 52, 6);
               },
               0, 1, 2, [](C& t) { EXPECT_EQ(t.word(kMenu + 52), 6u); }});
  // With the notify byte set, a running task holds the script on the command, and the event
  // thread's byte must stay 0 until the report is really made.
  r.push_back({"2 reporting waits while a battle task runs", EffectScript().op(2),
               [](C& t) {
                 t.set_byte(t.o() + obj::kNotify, 1);
                 t.set(kActiveTasks, 1);
               },
               0, 1, kWaits, [](C& t) { EXPECT_EQ(t.byte(kThreadStates + 56 * 3 + 52), 0); }});
  // Object 3 reports in record 3 of the 56-byte thread states, at byte 52. Reporting also clears
  // the notify byte, the main count and the new-task flag, which is why each starts out nonzero.
  r.push_back({"3 reports to the event thread of its own number", EffectScript().op(3),
               [](C& t) {
                 t.set_byte(t.o() + obj::kNotify, 1);
                 t.set(kActiveMainCount, 4);
                 t.set_byte(kNewTasksActive, 1);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_EQ(t.byte(kThreadStates + 56 * 3 + 52), 1);
                 EXPECT_EQ(t.byte(t.o() + obj::kNotify), 0);
                 EXPECT_EQ(t.word(kActiveMainCount), 0u);
                 EXPECT_EQ(t.byte(kNewTasksActive), 0);
               }});
  // Base 10 for W1 1 plus A 2 gives file 12. The second, identical command finds the extra file
  // already held, so both are passed, 8 bytes in all, with a single read.
  r.push_back({"4 reads the extra file of base W1 plus A in directory 42, once",
               EffectScript().op(4, 2, {1}).op(4, 2, {1}),
               [](C& t) {
                 t.set_byte(kExtraFileBases + 1, 10);
                 t.set(kDiscFiles, 12);
                 t.set(kDiscFiles + 4, kDiscSource);
                 t.set(kDiscFiles + 8, 22);
                 t.set(kSelectedDirectory, 7);
                 t.set(kSelectedDirectory + 4, 3);
               },
               0, 1, 8,
               [](C& t) {
                 const u32 extra = t.word(t.o() + obj::kExtraFile);
                 ASSERT_NE(extra, 0u);
                 const auto reads = t.calls_of(kTagReadFile);
                 ASSERT_EQ(reads.size(), 1u);
                 EXPECT_EQ(reads[0].args[0], 12u);
                 EXPECT_EQ(reads[0].args[1], extra);
                 const auto dirs = t.calls_of(kTagSelectDirectory);
                 // The first call selects the directory as 40 and 2; the second puts back the 7
                 // and 3 that were selected before, so the command leaves the selection as it
                 // found it.
                 ASSERT_EQ(dirs.size(), 2u);
                 EXPECT_EQ(dirs[0].args[0], 40u);
                 EXPECT_EQ(dirs[0].args[1], 2u);
                 EXPECT_EQ(dirs[1].args[0], 7u);
                 EXPECT_EQ(dirs[1].args[1], 3u);
               }});
  // The file address only has to be nonzero here. While a read is pending the command must not set
  // the file up, which the animation pointer still being 0 shows.
  r.push_back({"5 waits while the file is still being read", EffectScript().op(5),
               [](C& t) {
                 t.set(t.o() + obj::kExtraFile, 0x80030000);
                 t.set(kPendingReads, 1);
               },
               0, 1, kWaits, [](C& t) { EXPECT_EQ(t.word(t.o() + obj::kExtraAnimations), 0u); }});
  r.push_back({"5 with no file continues", EffectScript().op(5), nullptr, 0, 1, 2, nullptr});
  r.push_back({"6 releases the extra file", EffectScript().op(6),
               [](C& t) { t.set(t.o() + obj::kExtraFile, t.call(kHeapAlloc, {16})); }, 0, 1, 2,
               [](C& t) { EXPECT_EQ(t.word(t.o() + obj::kExtraFile), 0u); }});
  r.push_back({"7 stops the disc", EffectScript().op(7), nullptr, 0, 1, 2,
               [](C& t) { EXPECT_EQ(t.calls_of(kTagStopRead).size(), 1u); }});
  // A frame of -1 means that no event list is running; the 2 set beforehand makes the stop
  // visible.
  r.push_back({"8 releases the transient entries and stops the animation", EffectScript().op(8),
               [](C& t) {
                 t.tween(1, 0, 3);
                 t.set_half(t.o() + obj::kAnimFrame, 2);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_EQ(t.tween_of(1, 0), 0u);
                 EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), -1);
               }});
  // Two tweens with different tags, 5 and 6, prove that the tag selects what is released: the
  // second has to survive.
  r.push_back({"9 releases the entries of tag A only", EffectScript().op(9, 5),
               [](C& t) {
                 t.tween(1, 0, 5);
                 t.tween(2, 0, 6);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_EQ(t.tween_of(1, 0), 0u);
                 EXPECT_NE(t.tween_of(2, 0), 0u);
               }});
  r.push_back({"10 releases every slot of part A", EffectScript().op(10, 1),
               [](C& t) {
                 t.tween(1, 0, 3);
                 t.tween(1, 1, 3);
                 t.tween(2, 0, 3);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_EQ(t.tween_of(1, 0), 0u);
                 EXPECT_EQ(t.tween_of(1, 1), 0u);
                 EXPECT_NE(t.tween_of(2, 0), 0u);
               }});
  // Part 2 loses its rotation and translation and gets both dirty flags, so that the next posing
  // recomputes it. The root's 77 must survive, since the root is left out of the reset.
  r.push_back({"11 resets every part but the root", EffectScript().op(11),
               [](C& t) {
                 t.set_half(t.h() + part::kRotation, 77);
                 t.set_half(t.el(t.h(), 2) + part::kRotation + 2, 55);
                 t.set(t.el(t.h(), 2) + part::kTranslation, 66);
                 t.set_byte(t.el(t.h(), 2) + part::kTransformDirty, 0);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_EQ(t.shalf(t.h() + part::kRotation), 77);
                 EXPECT_EQ(t.shalf(t.el(t.h(), 2) + part::kRotation + 2), 0);
                 EXPECT_EQ(t.word(t.el(t.h(), 2) + part::kTranslation), 0u);
                 EXPECT_EQ(t.byte(t.el(t.h(), 2) + part::kTransformDirty), 1);
                 EXPECT_EQ(t.byte(t.el(t.h(), 2) + part::kRotationDirty), 1);
               }});
  // The motion fields are twelve consecutive halfwords, 24 bytes from the spin on; all are made
  // nonzero first so that a shorter clear would show.
  r.push_back({"12 stops the motion", EffectScript().op(12),
               [](C& t) {
                 for (u32 i = 0; i < 24; i += 2) t.set_half(t.o() + obj::kSpin + i, 9);
               },
               0, 1, 2,
               [](C& t) {
                 for (u32 i = 0; i < 24; i += 2) EXPECT_EQ(t.half(t.o() + obj::kSpin + i), 0);
               }});
  r.push_back({"13 releases the rotation entry only", EffectScript().op(13, 1),
               [](C& t) {
                 t.tween(1, 0, 3);
                 t.tween(1, 1, 3);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_EQ(t.tween_of(1, 0), 0u);
                 EXPECT_NE(t.tween_of(1, 1), 0u);
               }});
  r.push_back({"14 releases the position entry only", EffectScript().op(14, 1),
               [](C& t) {
                 t.tween(1, 0, 3);
                 t.tween(1, 1, 3);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_NE(t.tween_of(1, 0), 0u);
                 EXPECT_EQ(t.tween_of(1, 1), 0u);
               }});
  // The hold byte is set after the camera move has started, so the move is there to release.
  // Channel 3 is the word 12 bytes into the channel table.
  r.push_back({"15 under the event script's camera only releases the channels",
               EffectScript().op(15),
               [](C& t) {
                 t.camera_move(3);
                 t.set_byte(kCameraHold, 1);
                 t.set_byte(kChannelsActive, 1);
               },
               0, 1, 2,
               [](C& t) {
                 EXPECT_TRUE(t.calls_of(kTagCameraMode).empty());
                 EXPECT_EQ(t.word(kCameraChannels + 12), 0u);
                 EXPECT_EQ(t.byte(kChannelsActive), 0);
               }});
  r.push_back(
      {"15 otherwise sets camera mode 1", EffectScript().op(15), nullptr, 0, 1, 2, [](C& t) {
         ASSERT_EQ(t.calls_of(kTagCameraMode).size(), 1u);
         EXPECT_EQ(t.calls_of(kTagCameraMode)[0].args[0], 1u);
       }});
  r.push_back({"16 sets the animation's base pose at once", EffectScript().op(16, 0), nullptr, 0, 1,
               2, [](C& t) { EXPECT_EQ(t.shalf(t.el(t.h(), 1) + part::kRotation), 100); }});
  r.push_back({"17 starts the tracks, the radius and the event list",
               EffectScript().op(17, 0, {EffectScript::pair(4, 1)}),
               [](C& t) { t.set_half(t.o() + obj::kScale, 2048); }, 0, 1, 4,
               [](C& t) {
                 const u32 record = t.word(t.word(t.o() + obj::kAnimations) + 4);
                 // The scale 2048 is half of 4096, so the factor comes to 2048 and the radius to
                 // half the halfword at byte 16 of the animation's record.
                 const s32 x = ((4096 * 2048) >> 12) * t.shalf(record + 16);
                 // The shift rounds down and the sign is then dropped, so the two signs differ:
                 // 6144 gives 1, but -6144 shifts to -2 and gives 2.
                 EXPECT_EQ(t.shalf(t.o() + obj::kRadius),
                           static_cast<s16>(x >= 0 ? x >> 12 : -(x >> 12)));
                 EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), 0);
               }});
  // Even when nothing starts, both words of the command are consumed. The radius 33 and frame -1
  // are the values from before the run.
  r.push_back({"17 on a mirrored idle stance starts nothing", EffectScript().op(17, 254, {0}),
               [](C& t) {
                 t.set_byte(t.o() + obj::kIdle, 0x80);
                 t.set_half(t.o() + obj::kRadius, 33);
               },
               0, 1, 4,
               [](C& t) {
                 EXPECT_EQ(t.shalf(t.o() + obj::kRadius), 33);
                 EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), -1);
               }});
  // The counterpart of command 17: the radius is replaced, but the frame stays -1 because no event
  // list begins.
  r.push_back({"18 starts the tracks and the radius but no event list",
               EffectScript().op(18, 0, {0}), [](C& t) { t.set_half(t.o() + obj::kRadius, 33); }, 0,
               1, 4,
               [](C& t) {
                 EXPECT_NE(t.shalf(t.o() + obj::kRadius), 33);
                 EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), -1);
               }});
  r.push_back({"19 tweens to the animation's frame and stops the event list",
               EffectScript().op(19, 0, {EffectScript::pair(0, 9), EffectScript::pair(0, 12)}),
               [](C& t) { t.set_half(t.o() + obj::kAnimFrame, 4); }, 0, 1, 6,
               [](C& t) {
                 EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), -1);
                 EXPECT_NE(t.tween_of(1, 0), 0u);
               }});
  r.push_back({"20 starts the target's own script 1",
               EffectScript().op(20, 4, {EffectScript::pair(255, 1)}), nullptr, 0, 1, 4, [](C& t) {
                 EXPECT_EQ(t.word(t.object(4) + obj::kScriptPc), t.script_address(4, 1));
               }});
  // A 253 names the running object itself. Its position now points into its own script 2, so the
  // run must not store one for the old words, and the command 31 behind is there to be left
  // behind.
  r.push_back({"20 with 253 restarts the object's own script and keeps its depth",
               EffectScript().op(20, 253, {EffectScript::pair(249, 2)}).op(31),
               [](C& t) { t.set_byte(t.o() + obj::kDepth, 2); }, 0, 1, kReturns,
               [](C& t) {
                 EXPECT_EQ(t.word(t.o() + obj::kScriptPc), t.script_address(3, 2));
                 EXPECT_EQ(t.byte(t.o() + obj::kDepth), 2);
               }});
  r.push_back({"20 past object 12 starts nothing",
               EffectScript().op(20, 13, {EffectScript::pair(255, 1)}), nullptr, 0, 1, 4, nullptr});
  // Slot 19 is marked as taken, so the copy must land in 20. It shares the source's script table
  // but holds no script file or model group of its own, and its hierarchy is a separate block.
  r.push_back({"21 detaches a part into the first free copy slot", EffectScript().op(21, 255, {1}),
               [](C& t) { t.set(kObjects + 4 * 19, kSentinel); }, 0, 1, 4,
               [](C& t) {
                 const u32 copy = t.object(20);
                 ASSERT_NE(copy, 0u);
                 t.set(kObjects + 4 * 19, 0);
                 EXPECT_EQ(t.byte(copy + obj::kIndex), 20);
                 EXPECT_EQ(t.byte(copy + obj::kSourceIndex), 3);
                 EXPECT_EQ(t.word(copy + obj::kScriptPc), 0u);
                 EXPECT_EQ(t.shalf(copy + obj::kImageX), -1);
                 EXPECT_EQ(t.word(copy + obj::kModelGroup), 0u);
                 EXPECT_EQ(t.word(copy + obj::kScriptFile), 0u);
                 EXPECT_EQ(t.byte(copy + obj::kMachine), 107);
                 EXPECT_EQ(t.byte(copy + obj::kSurfaceCount), 0);
                 EXPECT_EQ(t.byte(copy + obj::kImageAnimCount), 0);
                 EXPECT_EQ(t.word(copy + obj::kScripts), t.word(t.o() + obj::kScripts));
                 const u32 ch = t.word(copy + obj::kHierarchy);
                 EXPECT_NE(ch, t.h());
                 // Part 2's parent has to be part 1 of the new hierarchy; a plain byte copy would
                 // leave it pointing into the source's parts.
                 EXPECT_EQ(t.word(t.el(ch, 2) + part::kParent), t.el(ch, 1))
                     << "parents point into the copy";
                 EXPECT_EQ(t.byte(t.el(ch, 0) + part::kVisible), 0);
               }});
  // Copy slots are 19 to 30. Slot 31 is left empty on purpose: it must still be 0 afterwards,
  // which shows that the search stops at 30.
  r.push_back({"21 with every copy slot taken does nothing", EffectScript().op(21, 1, {1}),
               [](C& t) {
                 for (u32 k = 19; k <= 30; k++) t.set(kObjects + 4 * k, kSentinel);
               },
               0, 1, 4,
               [](C& t) {
                 for (u32 k = 19; k <= 30; k++) {
                   EXPECT_EQ(t.object(k), kSentinel);
                   t.set(kObjects + 4 * k, 0);
                 }
                 EXPECT_EQ(t.object(31), 0u);
               }});
  // The preparation detaches a copy into slot 19, then makes part 2 visible in the copy and hidden
  // in the source. The command runs on the copy and must hand that visibility back.
  r.push_back({"22 gives the visible parts back, frees the copy and starts the source's script",
               EffectScript().op(22, 1),
               [](C& t) {
                 EffectScript s;
                 s.op(21, 255, {1}).op(0);
                 t.put(kScript + 0x100, s.bytes());
                 t.set(t.o() + obj::kScriptPc, kScript + 0x100);
                 t.run();
                 const u32 copy = t.object(19);
                 t.set_byte(t.el(t.word(copy + obj::kHierarchy), 2) + part::kVisible, 1);
                 t.set_byte(t.el(t.h(), 2) + part::kVisible, 0);
               },
               0, 1, kReturns,
               [](C& t) {
                 EXPECT_EQ(t.object(19), 0u);
                 EXPECT_EQ(t.byte(t.el(t.h(), 2) + part::kVisible), 1);
                 EXPECT_EQ(t.word(t.o() + obj::kScriptPc), t.script_address(3, 1));
               },
               19});
  // Ends as a return because the object is gone: its table slot is 0 and its script position no
  // longer means anything.
  r.push_back({"23 frees the object itself", EffectScript().op(23), nullptr, 0, 1, kReturns,
               [](C& t) { EXPECT_EQ(t.object(3), 0u); }});
  r.push_back({"24 starts the event list with its loop", EffectScript().op(24, 0, {1}), nullptr, 0,
               1, 4, [](C& t) { EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), 0); }});
  r.push_back({"25 stops the event list", EffectScript().op(25),
               [](C& t) { t.set_half(t.o() + obj::kAnimFrame, 3); }, 0, 1, 2,
               [](C& t) { EXPECT_EQ(t.shalf(t.o() + obj::kAnimFrame), -1); }});
  // A 1 adds the images' position, 640 and 0, to both corners: x 10 becomes 650 and 30 becomes
  // 670. Each packet word holds y above x, or height above width; the width 5 is rounded up to 6,
  // the height 7 stays.
  r.push_back({"26 copies a rectangle rounded to an even width, relative to the images",
               EffectScript().op(26, 1, {10, 20, 30, 40, 5, 7}), nullptr, 0, 1, 14, [](C& t) {
                 EXPECT_EQ(t.word(kMovePacket + 8), (20u + 0) << 16 | (10u + 640));
                 EXPECT_EQ(t.word(kMovePacket + 12), (40u + 0) << 16 | (30u + 640));
                 EXPECT_EQ(t.word(kMovePacket + 16), 7u << 16 | 6u);
               }});
  // An image x of 0xFFFF reads as -1 and means no images. The size word is cleared first because
  // the row before leaves a filled packet there; the command still steps over all its 14 bytes.
  r.push_back({"26 relative on an object without images copies nothing",
               EffectScript().op(26, 1, {1, 2, 3, 4, 5, 6}),
               [](C& t) {
                 t.set_half(t.o() + obj::kImageX, 0xFFFF);
                 t.set(kMovePacket + 16, 0);
               },
               0, 1, 14, [](C& t) { EXPECT_EQ(t.word(kMovePacket + 16), 0u); }});
  // Index 2 is one past the two animations. The fifteen words must be skipped all the same, or the
  // script would go on in the middle of them.
  r.push_back({"27 past the image animations does nothing",
               EffectScript().op(27, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), nullptr, 0,
               1, 32, nullptr});
  // In W1 the top bit asks for relative positions and the low byte 255 names no source animation;
  // in W2 the high byte 2 selects the curve.
  r.push_back({"27 relative to the palettes with W2 0x11 moves all three position pairs",
               EffectScript().op(27, 1,
                                 {static_cast<s16>(0x8000 | 255), 0x0211, 1, 2, 0, 3, 4, 0, 100, 10,
                                  4, 4, 7, 8, 9}),
               [](C& t) { t.set_half(t.o() + obj::kClutX, 16); }, 0, 1, 32,
               [](C& t) {
                 // Records are 48 bytes long, so this is image animation 1, the one A names.
                 const u32 anim = t.word(t.o() + obj::kImageAnims) + 48;
                 EXPECT_EQ(t.half(anim + 26), 1) << "active";
                 EXPECT_EQ(t.word(anim + 0), 0u) << "no source animation";
                 EXPECT_EQ(t.byte(anim + 16), 0) << "the mode is W1's high byte without bit 7";
                 // The palettes' position is added to the given 100 and 10, giving 116 and 490.
                 EXPECT_EQ(t.shalf(anim + 40), 100 + 16);
                 EXPECT_EQ(t.shalf(anim + 42), 10 + 480);
                 EXPECT_EQ(t.half(anim + 22), 7) << "speed";
                 EXPECT_EQ(t.shalf(anim + 32), 8) << "divisor";
                 EXPECT_EQ(t.shalf(anim + 34), 9) << "base";
                 EXPECT_EQ(t.word(anim + 36), 0x800A3578u) << "curve 2, the fall";
                 EXPECT_NE(t.word(anim + 4), 0u) << "the pixels its flags asked for";
               }});
  // The low byte of W1 is 0, a valid index, so the record's first word holds the address of
  // animation 0 instead of 0.
  r.push_back({"27 with a source below the count feeds that animation",
               EffectScript().op(27, 1, {0, 0, 0, 0, 0, 0, 0, 0, 100, 10, 4, 4, 1, 1, 0}), nullptr,
               0, 1, 32, [](C& t) {
                 const u32 anims = t.word(t.o() + obj::kImageAnims);
                 EXPECT_EQ(t.word(anims + 48), anims);
                 EXPECT_EQ(t.shalf(anims + 48 + 40), 100) << "not relative: no offset";
               }});
  r.push_back({"28 past the image animations does nothing", EffectScript().op(28, 5), nullptr, 0, 1,
               2, nullptr});
  // The first byte of each pair gives the slot, 1, and the tag, 7; the last word is the duration.
  // Ten words make the 20 bytes.
  r.push_back(
      {"29 starts a part tween",
       EffectScript().op(
           29, 2, {EffectScript::pair(1, 0), EffectScript::pair(7, 0), 0, 0, 0, 10, 20, 30, 8}),
       nullptr, 0, 1, 20, [](C& t) {
         const u32 e = t.tween_of(2, 1);
         ASSERT_NE(e, 0u);
         EXPECT_EQ(t.byte(e + 3), 7) << "its tag";
         EXPECT_EQ(t.half(e + 18), 8) << "its duration";
       }});
  r.push_back({"30 sets the scaled posing", EffectScript().op(30, 1), nullptr, 0, 1, 2,
               [](C& t) { EXPECT_EQ(t.byte(t.o() + obj::kPoseScaled), 1); }});
  r.push_back({"31 changes nothing", EffectScript().op(31, 0xEE), nullptr, 0, 1, 2, nullptr});
  r.push_back(
      {"32 waits while any tween runs", EffectScript().op(32), nullptr, 0x100, 1, kWaits, nullptr});
  r.push_back({"32 goes on when none runs", EffectScript().op(32), nullptr, 0x201, 1, 2, nullptr});
  // The tag is stored even though the command waits, so it is in place while the script stays
  // here.
  r.push_back({"33 sets the tag and waits while a tagged entry runs", EffectScript().op(33, 9),
               nullptr, 0x001, 1, kWaits,
               [](C& t) { EXPECT_EQ(t.half(t.o() + obj::kTweenTag), 9); }});
  // 0x100 reports a running tween without the tag, which must not hold this command although it
  // holds command 32.
  r.push_back(
      {"33 goes on when none runs", EffectScript().op(33, 9), nullptr, 0x100, 1, 2, nullptr});
  r.push_back({"34 at a first run waits", EffectScript().op(34, 255, {1}), nullptr, 0xFFFFFFFF, 1,
               kWaits, nullptr});
  // Two restarts are wanted: the first run counts 1, the tagged restart in between leaves it at 1,
  // and the next 0x400 completes the count, moves on and resets it.
  r.push_back({"34 with 255 counts restarts of any entry", EffectScript().op(34, 255, {2}), nullptr,
               0x400, 1, kWaits, [](C& t) {
                 EXPECT_EQ(t.half(t.o() + obj::kLoopCount), 1);
                 t.run(0x004);
                 EXPECT_EQ(t.half(t.o() + obj::kLoopCount), 1) << "a tagged restart is not any";
                 t.run(0x400);
                 EXPECT_EQ(t.word(t.o() + obj::kScriptPc), kScript + 4);
                 EXPECT_EQ(t.half(t.o() + obj::kLoopCount), 0);
               }});
  // The reverse of the row before: 0x400 leaves the count at 0, and a single 0x004 satisfies W1 1.
  r.push_back({"34 with a tag counts only the tagged restarts", EffectScript().op(34, 6, {1}),
               nullptr, 0x400, 1, kWaits, [](C& t) {
                 EXPECT_EQ(t.half(t.o() + obj::kTweenTag), 6);
                 EXPECT_EQ(t.half(t.o() + obj::kLoopCount), 0);
                 t.run(0x004);
                 EXPECT_EQ(t.word(t.o() + obj::kScriptPc), kScript + 4);
               }});
  r.push_back({"35 shows a part", EffectScript().op(35, 1, {2}), nullptr, 0, 1, 4,
               [](C& t) { EXPECT_EQ(t.byte(t.el(t.h(), 2) + part::kVisible), 1); }});
  // A 2 has bit 0 clear, so the object becomes hidden although A is not zero.
  r.push_back({"36 sets the visibility from bit 0", EffectScript().op(36, 2), nullptr, 0, 1, 2,
               [](C& t) { EXPECT_EQ(t.byte(t.o() + obj::kVisible), 0); }});
  // The target's root is moved 100 along x beforehand, and that offset has to come back in the
  // child parameters, 100 in the first direction and 0 in the other two.
  r.push_back({"37 attaches the target to a part, five words long",
               EffectScript().op(37, 3, {EffectScript::pair(4, 1), 0, 0, 0}),
               [](C& t) { t.set(t.root(4) + part::kTranslation, 100); }, 0, 1, 10,
               [](C& t) {
                 EXPECT_EQ(t.shalf(t.object(4) + obj::kChildParam0), 1);
                 EXPECT_EQ(t.byte(t.object(4) + obj::kParentIndex), 3);
                 EXPECT_EQ(t.byte(t.object(4) + obj::kParentMode), 2);
                 EXPECT_EQ(t.byte(t.object(4) + obj::kChildOfFile), 1);
                 // The normal is unit length in 4.12, which may cost the last unit.
                 EXPECT_NEAR(t.shalf(t.object(4) + obj::kChildParam1), 100, 1);
                 EXPECT_EQ(t.shalf(t.object(4) + obj::kChildParam2), 0);
                 EXPECT_EQ(t.shalf(t.object(4) + obj::kChildParam3), 0);
               }});
  r.push_back({"38 detaches the target", EffectScript().op(38, 4),
               [](C& t) { t.set_byte(t.object(4) + obj::kParentIndex, 3); }, 0, 1, 2,
               [](C& t) { EXPECT_EQ(t.byte(t.object(4) + obj::kParentIndex), 255); }});
  // The translation is written directly into memory, so the dirty flag is raised by hand; the
  // posed result appears 20 bytes into the world matrix.
  r.push_back({"39 poses the hierarchy now", EffectScript().op(39),
               [](C& t) {
                 t.set(t.h() + part::kTranslation, 500);
                 t.set_byte(t.h() + part::kTransformDirty, 1);
               },
               0, 1, 2, [](C& t) { EXPECT_EQ(t.sword(t.h() + part::kWorld + 20), 500); }});
  // A position tween on part 1 at frame `time`; the target point `d` from the root along x.
  const auto tween_at = [](C& t, u16 time, s16 radius, u16 d) {
    // Slot 1 is the position entry that commands 40 and 41 look at. A duration of 40 leaves frame
    // 5 well inside the tween. The rows capture this helper by value because they outlive the
    // function that builds them.
    t.tween(1, 1, 3, 40);
    t.set_half(t.tween_of(1, 1) + 16, time);
    t.set_half(t.o() + obj::kRadius, static_cast<u16>(radius));
    t.set_half(t.o() + obj::kTargetPoint, d);
  };
  // The radius 0 is raised to 1 and stored, so the limit is 65 times 1, and the distance 64 is
  // just below it.
  r.push_back({"40 continues nearer than A radii; a radius of 0 counts as 1",
               EffectScript().op(40, 65, {EffectScript::pair(1, 5)}),
               [tween_at](C& t) { tween_at(t, 5, 0, 64); }, 0, 1, 4,
               [](C& t) { EXPECT_EQ(t.shalf(t.o() + obj::kRadius), 1); }});
  // 128 times the radius 2 is 256, exactly the distance; being equal does not count as nearer.
  r.push_back({"40 waits at A radii", EffectScript().op(40, 128, {EffectScript::pair(1, 5)}),
               [tween_at](C& t) { tween_at(t, 5, 2, 256); }, 0, 1, kWaits, nullptr});
  // The distance 256 is well under 200 times 2, so the frame alone, 5 against the wanted 4, keeps
  // the script waiting.
  r.push_back({"40 waits while the tween's frame is another",
               EffectScript().op(40, 200, {EffectScript::pair(1, 4)}),
               [tween_at](C& t) { tween_at(t, 5, 2, 256); }, 0, 1, kWaits, nullptr});
  r.push_back({"40 waits while the part has no tween",
               EffectScript().op(40, 200, {EffectScript::pair(2, 0)}), nullptr, 0, 1, kWaits,
               nullptr});
  // The limit is 256 again, and here an equal distance is enough: commands 40 and 41 split the
  // range with no gap or overlap.
  r.push_back({"41 continues at A radii", EffectScript().op(41, 128, {EffectScript::pair(1, 5)}),
               [tween_at](C& t) { tween_at(t, 5, 2, 256); }, 0, 1, 4, nullptr});
  // 129 times 2 is 258, just above the distance 256, so the script still waits.
  r.push_back({"41 waits nearer", EffectScript().op(41, 129, {EffectScript::pair(1, 5)}),
               [tween_at](C& t) { tween_at(t, 5, 2, 256); }, 0, 1, kWaits, nullptr});
  return r;
}

// Runs each row on freshly made objects and cleared globals, so rows do not depend on their order,
// then checks that every command number had a row.
TEST_F(Commands, EveryCommandFromOneToFortyOne) {
  // Indices 1 to 41 are the commands; index 0 takes any first byte outside the range, so a stray
  // row cannot write past the end.
  std::vector<bool> seen(42, false);
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    for (u32 i : {3u, 4u}) call(kFreeObject, {i});
    // Copy slots are zeroed without freeing, since they may hold the sentinel instead of an
    // object. Slot 31 is included because one row checks it.
    for (u32 k = 19; k <= 31; k++) set(kObjects + 4 * k, 0);
    set(kActiveTasks, 0);
    set(kPendingReads, 0);
    set(kCurrentMenu, 0);
    set_byte(kCameraHold, 0);
    for (u32 i = 0; i < 16 * 56; i += 4) set(kThreadStates + i, 0);
    make(3);
    make(4);
    const Bytes words = row.words.bytes();
    // The first byte of the words is the command number, so a row counts for the command it starts
    // with, whatever its name says.
    seen[words[0] < 42 ? words[0] : 0] = true;
    put(kScript, words);
    set_half(kScript + static_cast<u32>(words.size()), 0);  // the run ends on the word after
    // Cleared after the objects are made, so their creation leaves no calls in the log, but before
    // the preparation, whose own calls do remain in it.
    clear_log();
    if (row.before) row.before(*this);
    const u32 runner = object(row.on);
    ASSERT_NE(runner, 0u);
    // Taken after the preparation, so the comparison for command 31 sees changes made by the run
    // and not those of the set-up.
    const Bytes object_before = bytes(runner, obj::kBytes);
    set(runner + obj::kScriptPc, kScript);
    // The script position was set just above, after the preparation, because the tween and camera
    // helpers leave it in their own area.
    call(kRunScript, {runner, kPool, row.done, w(row.steps), 0});
    if (row.ends == kWaits) {
      EXPECT_EQ(word(runner + obj::kScriptPc), kScript);
    } else if (row.ends != kReturns) {
      EXPECT_EQ(word(runner + obj::kScriptPc), kScript + row.ends);
    }
    // The trailing space keeps the match to command 31's row. Of the whole object, just the four
    // bytes of the script position may differ, so they are copied back from the earlier image
    // before comparing.
    if (row.name.rfind("31 ", 0) == 0) {
      Bytes now = bytes(runner, obj::kBytes);
      for (u32 i = 0; i < 4; i++) now[obj::kScriptPc + i] = object_before[obj::kScriptPc + i];
      EXPECT_EQ(now, object_before);
    }
    if (row.after) row.after(*this);
  }
  for (u32 c = 1; c <= 41; c++) EXPECT_TRUE(seen[c]) << "no row for command " << c;
}

// Command 5 sets the file up over two runs: relocated, images at (896, 256), its bank
// registered once, the block cut at the sound table's entry 3, the sprite resources resolved.
TEST_F(Commands, TheExtraFileIsSetUpInOneRunAndContinuesInTheNext) {
  // A small extra file with one animation, one script, filler sprite resources, a bank and an
  // image. The builder's layout gives the offsets that the checks add to the file's address.
  battle_kit::ExtraEffectFile x;
  x.animations = {test_animation()};
  x.scripts = {EffectScript().op(1, 0, {4}).bytes()};
  x.sprite_resources = Bytes(8, 0x5A);
  x.effect_bank = effect_bank(44);
  x.images = gear_kit::image_list({{0x1100, 0, 0, 0, 0, 1, 1, {3}}});
  const auto layout = battle_kit::build_extra_effect_file(x);
  const u32 extra = place(layout.bytes);
  set(o() + obj::kExtraFile, extra);
  EffectScript s;
  // The long wait behind command 5 stops the script at offset 2 once the command goes on, so the
  // two outcomes are easy to tell apart.
  s.op(5).op(1, 0, {30});
  put(kScript, s.bytes());
  clear_log();
  set(o() + obj::kScriptPc, kScript);
  run();
  EXPECT_EQ(word(o() + obj::kScriptPc), kScript) << "the set-up run ends on the command";
  EXPECT_EQ(byte(o() + obj::kExtraFileStage), 1);
  // The pointers are now absolute addresses: the file's own address plus the offset from the
  // layout.
  EXPECT_EQ(word(o() + obj::kExtraAnimations), extra + layout.animations);
  EXPECT_EQ(word(o() + obj::kExtraSoundTable), word(extra + 8));
  EXPECT_EQ(byte(o() + obj::kHasExtraBank), 1);
  const auto images = calls_of(kTagImageList);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].args, (std::vector<u32>{extra + layout.images, 1, 896, 256, 1, 0, 464}));
  const auto banks = calls_of(kTagBankAdded);
  ASSERT_EQ(banks.size(), 1u);
  EXPECT_EQ(banks[0].args[0], extra + layout.bank);
  const auto resolved = calls_of(kTagResolveResource);
  ASSERT_EQ(resolved.size(), 1u);
  // The image position is packed with y above x, 256 over 896, and the same way 464 over 0 for the
  // other; the file's 8 filler bytes are never inspected here, just their address.
  EXPECT_EQ(resolved[0].args,
            (std::vector<u32>{game_globals::sprite_effect_source, extra + layout.sprite_resources,
                              256u << 16 | 896u, 464u << 16, 0, 0, 0}));
  // The block now ends where the sound table's entry 3 pointed.
  EXPECT_EQ(word(extra - 8) - extra - 8, (layout.kept + 3) & ~3u);
  // The next run, with no read pending, goes on; the script 80 start reads the relocated table.
  set(kPendingReads, 1);
  // The set-up is done, yet a pending read still holds the command in its second stage.
  run();
  EXPECT_EQ(word(o() + obj::kScriptPc), kScript);
  set(kPendingReads, 0);
  run();
  EXPECT_EQ(word(o() + obj::kScriptPc), kScript + 2);
  // The stage returns to 0 when the command goes on, so a later command 5 starts again from the
  // set-up.
  EXPECT_EQ(byte(o() + obj::kExtraFileStage), 0);
  // Script number 80 is the first script of the extra file, so the new position must be inside
  // that file and not in the object's own table.
  call(kStartScript, {o(), o(), kPool, 80});
  EXPECT_EQ(word(o() + obj::kScriptPc), extra + layout.scripts[0]);
  // A second object setting up a file with the same bank registers nothing more.
  const u32 second = place(layout.bytes);
  set(object(4) + obj::kExtraFile, second);
  put(kScript, s.bytes());
  set(object(4) + obj::kScriptPc, kScript);
  // Called directly because the run helper is tied to object 3.
  call(kRunScript, {object(4), kPool, 0, 1, 0});
  EXPECT_EQ(byte(object(4) + obj::kHasExtraBank), 0);
  // The log has not been cleared since the first object's run, so a count of 1 covers both
  // set-ups; the second object also does not mark the bank as its own.
  EXPECT_EQ(calls_of(kTagBankAdded).size(), 1u);
}

}  // namespace
}  // namespace battle_effect_commands_test
}  // namespace battle_object_life_test
