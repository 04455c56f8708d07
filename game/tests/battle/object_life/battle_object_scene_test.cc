// An object built from files with two children, run by the frame double for 300 battle frames:
// it reads and sets up an extra effect file, tweens a part and animates, waits on time, detaches
// a copy into slot 19 that gives its part back, waits on distance at a tween's frame and reports
// its end to the event thread; the timeline follows the rules' counts frame by frame. The same
// run with the poll point yielding every few passes leaves memory byte for byte the same.
#include "battle_object_life_fixture.h"

namespace battle_object_life_test {
namespace battle_object_scene_test {
namespace {

using battle_kit::EffectScript;

constexpr u32 kDiscSource = 0x80024000;
constexpr u32 kExtraFileNumber = 30;
constexpr s32 kReadLatency = 3;
constexpr u32 kFramesRun = 300;
constexpr u32 kTweenFrame = 30;  // command 40 waits for the position tween's 30th step

// Script 0's commands and where they lie.
constexpr u32 kLoad = 0, kSetUp = 4, kAnimate = 6, kTween = 10, kWaitTen = 30, kDetach = 34;
constexpr u32 kWaitTwenty = 38, kNearer = 42, kReport = 46, kEnd = 48;

Bytes scene_scripts() {
  gear_kit::ScriptFile f;
  f.animations = {test_animation()};
  EffectScript s;
  s.op(4, 0, {0})
      .op(5)
      .op(17, 0, {EffectScript::pair(2, 0)})
      .op(29, 1, {EffectScript::pair(1, 0), EffectScript::pair(3, 0), 0, 0, 0, 0, 0, 64, 40})
      .op(1, 0, {10})
      .op(21, 1, {2})
      .op(1, 0, {20})
      .op(40, 1, {EffectScript::pair(1, kTweenFrame)})
      .op(3)
      .op(0);
  EXPECT_EQ(s.here(), kEnd + 2);
  f.entries = {s.bytes(), EffectScript().op(1, 0, {5}).op(22, 255).bytes()};
  return gear_kit::build_script_file(f).bytes;
}

Bytes child_scripts() {
  gear_kit::ScriptFile f;
  f.animations = {test_animation()};
  f.entries = {EffectScript().op(1, 0, {1000}).bytes()};
  return gear_kit::build_script_file(f).bytes;
}

struct Frame {
  u32 pc;
  bool copy;
  u32 copy_pc;
  u8 report;
  u16 tween_time;
  s32 part_z;
};

class Scene : public ObjectLifeTest {
 public:
  void SetUp() override {
    ObjectLifeTest::SetUp();
    battle_kit::ExtraEffectFile x;
    x.animations = {test_animation()};
    x.scripts = {EffectScript().op(1, 0, {4}).bytes()};
    x.effect_bank = effect_bank(61);
    x.images = gear_kit::image_list({{0x1100, 0, 0, 0, 0, 1, 1, {3}}});
    extra = battle_kit::build_extra_effect_file(x);
    put(kDiscSource, extra.bytes);
    set(kDiscFiles, kExtraFileNumber);
    set(kDiscFiles + 4, kDiscSource);
    set(kDiscFiles + 8, static_cast<u32>(extra.bytes.size()));
    set_byte(kExtraFileBases, kExtraFileNumber);
    set(kReadFrames, static_cast<u32>(kReadLatency));
    const Bytes child =
        battle_kit::child_file({{{{1, 0, 0, 0}}}, {{{2, 0, 0, 0}}}}, child_scripts(),
                               gear_kit::build_model_file(model_file(2)).bytes);
    const u32 list = call(kHeapAlloc, {24});
    set(list + 4, place(gear_kit::build_model_file(model_file(3)).bytes));
    set(list + 12, place(scene_scripts()));
    set(list + 20, place(child));
    set(kFileList, list);
    call(kCreateFromFiles, {1, 640, 0, 480});
    script = word(word(object(1) + obj::kScripts));
    set_byte(object(1) + obj::kNotify, 1);
  }
  u32 at(u32 offset) const { return script + offset; }
  Frame frame() const {
    const u32 o = object(1);
    const u32 e = word(el(root(1), 1) + part::kPositionTween);
    return {word(o + obj::kScriptPc) - script,
            object(19) != 0,
            object(19) != 0 ? word(object(19) + obj::kScriptPc) : 0,
            byte(kThreadStates + 56 + 52),
            static_cast<u16>(e != 0 ? half(e + 16) : 0xFFFF),
            sword(el(root(1), 1) + part::kTranslation + 8)};
  }
  u32 script = 0;
  battle_kit::ExtraLayout extra;
};

TEST_F(Scene, AFileBuiltObjectRunsItsScriptsForThreeHundredFrames) {
  const u32 o = object(1);
  ASSERT_NE(o, 0u);
  ASSERT_NE(object(15), 0u);
  ASSERT_NE(object(16), 0u);
  EXPECT_EQ(frame().pc, kSetUp) << "the creation's first run waits for the read";
  std::vector<Frame> frames{frame()};
  for (u32 f = 1; f <= kFramesRun; f++) {
    call(kRunFrames, {1});
    frames.push_back(frame());
  }
  // The read takes three frames; the set-up run waits once more; frame 4 goes on to the waits.
  for (u32 f = 1; f <= 3; f++) EXPECT_EQ(frames[f].pc, kSetUp) << f;
  EXPECT_EQ(frames[4].pc, kWaitTen);
  // Ten steps counted from frame 4: the copy is made in frame 13 and counts five of its own.
  for (u32 f = 4; f <= 12; f++) EXPECT_EQ(frames[f].pc, kWaitTen) << f;
  EXPECT_EQ(frames[13].pc, kWaitTwenty);
  for (u32 f = 13; f <= 16; f++) EXPECT_TRUE(frames[f].copy) << f;
  EXPECT_FALSE(frames[12].copy);
  EXPECT_FALSE(frames[17].copy) << "the copy gave its part back and freed itself";
  for (u32 f = 13; f <= 31; f++) EXPECT_EQ(frames[f].pc, kWaitTwenty) << f;
  EXPECT_EQ(frames[32].pc, kNearer);
  // The distance wait passes at the frame the tween's counter shows its 30th step.
  u32 passed = 0;
  for (u32 f = 32; f <= kFramesRun && passed == 0; f++) {
    if (frames[f].pc == kEnd) passed = f;
  }
  ASSERT_NE(passed, 0u);
  EXPECT_EQ(frames[passed].tween_time, kTweenFrame);
  EXPECT_NE(frames[passed - 1].tween_time, kTweenFrame);
  EXPECT_EQ(frames[passed].report, 1) << "the event thread of object 1 heard the end";
  EXPECT_EQ(frames[passed - 1].report, 0);
  EXPECT_EQ(frames[kFramesRun].pc, kEnd) << "it stays on the invalid word";
  // The tween brought part 1 to its end point; the extra file was set up once.
  EXPECT_EQ(frames[kFramesRun].part_z, 64);
  EXPECT_EQ(word(o + obj::kExtraAnimations), word(o + obj::kExtraFile) + extra.animations);
  const auto images = calls_of(kTagImageList);
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images.back().args,
            (std::vector<u32>{word(o + obj::kExtraFile) + extra.images, 1, 896, 256, 1, 0, 464}));
  EXPECT_EQ(calls_of(kTagBankAdded).size(), 1u) << "the extra file's bank, once";
  EXPECT_EQ(calls_of(kTagReadFile).size(), 1u);
  // Freeing the parent frees the children and the extra file with its bank.
  call(kFreeObject, {1});
  EXPECT_EQ(calls_of(kTagBankRemoved).size(), 1u) << "the extra file's bank went with it";
  for (u32 k = 0; k < 32; k++) EXPECT_EQ(object(k), 0u);
  EXPECT_EQ(heap_blocks(), heap_start);
}

TEST_F(Scene, YieldingPollsLeaveMemoryAsARunWithout) {
  const auto snapshot = [&] { return bytes(0x80000000, 0x200000); };
  const Bytes ram0 = snapshot();
  call(kRunFrames, {60});
  const Bytes straight = snapshot();
  put(0x80000000, ram0);
  // Every seventh poll yields; the host only counts the yield and lets the device catch up.
  u32 yields = 0;
  imports.on("yield", [&](const auto&, auto& ram) {
    ++yields;
    set(kPollCount, 0x10000 - 7);
    hosted.run_due_events(ram);
    return qel_core::module::ImportResult::done();
  });
  set(kArgs, 60);
  set(kPollCount, 0x10000 - 7);
  ASSERT_TRUE(qel_testkit::call_test(module, kRunFrames).has_value());
  EXPECT_GT(yields, 100u);
  const Bytes yielded = snapshot();
  u32 differing = 0, first = 0;
  for (u32 i = 0; i < straight.size(); i++) {
    if (straight[i] != yielded[i] && differing++ == 0) first = 0x80000000 + i;
  }
  EXPECT_EQ(differing, 0u) << std::hex << "first at 0x" << first;
}

}  // namespace
}  // namespace battle_object_scene_test
}  // namespace battle_object_life_test
