// The generic commands in running sprite tasks: a script of speed, gravity, bounce and
// direction commands drives a task for 23 frames, its place at every frame against a hand
// table (a fall, a landing with rebound, a second landing and a rest); the two sound commands
// name the sprite to the host around the effect, also without a bank; the child commands make
// child tasks that start their animation; 0x96 ends the sprite's own tasks and 0xA4 starts its
// partner's animation.
#include <algorithm>

#include "sprite_commands_fixture.h"

namespace sprite_commands_test {
namespace sprite_commands_run_test {
namespace {

constexpr u32 kScript = 0x80037100;
constexpr u32 kOperands = 0x80037800;
constexpr u32 kVoice = 0x80037500;
constexpr u32 kHeaders = 0x80036000;
constexpr u32 kResourceBase = 0x80034000;

class CommandRun : public SpriteCommandsTest {
 protected:
  u32 parts_sprite(u32 slot) { return sprite_of_kind(0, image_record(slot, 1)); }
  u32 task_of(u32 s) const { return s - off::kSprite; }
  bool alive(u32 s) const {
    const auto tasks = list(kMainList);
    return std::find(tasks.begin(), tasks.end(), task_of(s)) != tasks.end();
  }
  // An animation header of kind 0 whose script pushes `mark` and waits.
  u32 child_header(u32 at, u8 mark) {
    set_half(at, 3);      // facing method 3: no facing table
    set_half(at + 2, 6);  // the script at at + 8
    set_half(at + 4, 0);
    set_bytes(at + 8, {0xB4, mark, 0x3F, 0x8E});
    return at;
  }
};

struct Place {
  s32 x, y, z;
};

TEST_F(CommandRun, SpeedGravityBounceAndDirectionDriveATaskFrameByFrame) {
  const u32 s = parts_sprite(0);
  set_position(s, 0, -8, 0);
  for (u32 o : {off::kSpeedX, off::kSpeedY, off::kSpeedZ, off::kSpeed, off::kGravity})
    set(s + o, 0);
  set_half(s + off::kGround, 0);
  set_half(s + off::kDirection, 0);
  set_half(s + off::kRate, 0);
  set_half(s + off::kGravityScale, 4096);
  set(s + off::kMotion, kNormalDivisor << kDivisorShift);
  set_bits(s + off::kRender, 1u << 26, false);  // on the ground
  set_bytes(kScript, {0xA0, 16,                 // one unit a step along x
                      0xAD, 128,                // half the speed back from a landing
                      0xA3, 32,                 // one unit a step more each step
                      0x35,                     // six frames
                      0xA8, 64,                 // a quarter turn: along -z
                      0x3F,                     // sixteen frames
                      0x8A, 0x8E});             // stop, end
  set(s + off::kScript, kScript);
  set_half(s + off::kCountdown, 1);
  const Place expected[] = {
      {1, -8, 0},  {2, -7, 0},  {3, -5, 0},  {4, -2, 0},  {5, 0, 0},   // falls, lands
      {6, -2, 0},  {6, -3, -1}, {6, -3, -2}, {6, -2, -3}, {6, 0, -4},  // rebounds, lands
      {6, -1, -5}, {6, -1, -6}, {6, 0, -7},  {6, 0, -8},  {6, 0, -9},  // a last hop, rests
      {6, 0, -10}, {6, 0, -11}, {6, 0, -12}, {6, 0, -13}, {6, 0, -14},
      {6, 0, -15}, {6, 0, -16}, {6, 0, -16}};  // stopped and ended
  for (u32 f = 0; f < std::size(expected); ++f) {
    SCOPED_TRACE(f + 1);
    ASSERT_TRUE(alive(s));
    call(kRunMainList);
    EXPECT_EQ(sword(s + off::kX), expected[f].x * 65536);
    EXPECT_EQ(sword(s + off::kY), expected[f].y * 65536);
    EXPECT_EQ(sword(s + off::kZ), expected[f].z * 65536);
  }
  EXPECT_FALSE(alive(s)) << "the script's end ends the task";
  EXPECT_EQ(heap_layout(), heap_start);
}

TEST_F(CommandRun, SoundCommandsNameTheSpriteAroundTheEffect) {
  const u32 s = parts_sprite(0);
  set_half(kVoice + 20, 3);
  set_half(kVoice + 0x40 + 20, 5);
  using Calls = std::vector<std::pair<std::string, u32>>;
  const auto sounds = [&](u32 opcode, u32 bank, u32 voice) {
    imports.clear();
    set(kScriptSoundBank, bank);
    set(s + off::kSoundBank, voice);
    set_bytes(kOperands, {7});
    generic(s, opcode, kOperands);
    return imports_of({"spu_sound_source", "spu_effect_started"});
  };
  EXPECT_EQ(
      sounds(0xB0, kVoice, 0),
      (Calls{{"spu_sound_source", s}, {"spu_effect_started", 0x30007}, {"spu_sound_source", 0}}));
  EXPECT_EQ(sounds(0xB0, 0, kVoice), (Calls{{"spu_sound_source", s}, {"spu_sound_source", 0}}))
      << "no script bank";
  EXPECT_EQ(
      sounds(0xB9, 0, kVoice + 0x40),
      (Calls{{"spu_sound_source", s}, {"spu_effect_started", 0x50007}, {"spu_sound_source", 0}}));
  EXPECT_EQ(sounds(0xB9, kVoice, 0), (Calls{{"spu_sound_source", s}, {"spu_sound_source", 0}}))
      << "no voice";
  EXPECT_EQ(sounds(0xB3, kVoice, kVoice), Calls{}) << "no other command names a source";

  // From a running script, through the tick.
  imports.clear();
  set(kScriptSoundBank, kVoice);
  set_bytes(kScript, {0xB0, 0x21, 0x40});
  set(s + off::kScript, kScript);
  set_half(s + off::kCountdown, 1);
  call(kTick, {s});
  EXPECT_EQ(
      imports_of({"spu_sound_source", "spu_effect_started"}),
      (Calls{{"spu_sound_source", s}, {"spu_effect_started", 0x30021}, {"spu_sound_source", 0}}));
}

TEST_F(CommandRun, ChildCommandsMakeChildTasksThatStartTheirAnimation) {
  const u32 s = parts_sprite(0);
  set_position(s, 4, 5, 6);
  set_bytes(kScript, {0x3F, 0x8E});  // the parent lives on while its children run
  set(s + off::kScript, kScript);
  set_half(s + off::kCountdown, 1);
  // 0xBD: the shared child table's entry 1 names a header 0x40 bytes behind the table.
  const u32 table = kHeaders;
  set(kSharedSource + 16, table);
  set_half(table + 4, 0x40);
  child_header(table + 0x40, 0x11);
  // 0xE0: a header 0x100 bytes before the operands.
  child_header(kOperands - 0x100, 0x22);
  set_bytes(kOperands, {0x00, 0xFF});

  const auto before = list(kMainList);
  set_bytes(kOperands + 0x10, {1});
  generic(s, 0xBD, kOperands + 0x10);
  generic(s, 0xE0, kOperands);
  const auto after = list(kMainList);
  ASSERT_EQ(after.size(), before.size() + 2);
  const u32 script_child = after[0] + off::kSprite, shared_child = after[1] + off::kSprite;
  for (const auto& [child, header] :
       {std::pair{shared_child, table + 0x40}, std::pair{script_child, kOperands - 0x100}}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(word(child + off::kParent), s);
    EXPECT_EQ(word(child - off::kSprite + off::kOwner), task_of(s));
    EXPECT_EQ(word(child + off::kImage), word(s + off::kImage)) << "the sprite's image record";
    EXPECT_EQ(word(child + off::kScript), header + 8) << "the animation started";
    EXPECT_EQ(half(child + off::kCountdown), 1u);
    EXPECT_EQ(sword(child + off::kX), 4 * 65536) << "at the parent";
  }
  call(kRunMainList);
  EXPECT_EQ(byte(shared_child + off::kStack + 15), 0x11) << "its script ran";
  EXPECT_EQ(byte(script_child + off::kStack + 15), 0x22);
  EXPECT_EQ(word(shared_child + off::kScript), table + 0x40 + 8 + 3);

  // 0x96 ends the tasks the sprite owns: both children.
  generic(s, 0x96, kOperands);
  EXPECT_EQ(list(kMainList), before);
}

TEST_F(CommandRun, StartsThePartnersAnimation) {
  const u32 s = parts_sprite(0);
  const u32 partner = parts_sprite(1);
  qel_testkit::sprite::AnimationResource resource;
  for (u8 n = 0; n < 3; ++n) resource.animations.push_back({3, {{1}}, {0xB4, n, 0x3F, 0x8E}});
  resource.frames.push_back({});
  auto memory = module.memory();
  const auto placed = resource.place(memory, kResourceBase);
  ASSERT_TRUE(placed.has_value()) << placed.error();
  set(partner + off::kAnimations, kResourceBase);
  set(s + off::kPartner, partner);
  set_bytes(kOperands, {2});
  generic(s, 0xA4, kOperands);
  EXPECT_EQ(word(partner + off::kMotion) >> 24, 2u);
  EXPECT_EQ(word(partner + off::kScript), placed->scripts[2]);
  EXPECT_EQ(half(partner + off::kCountdown), 1u);
}

}  // namespace
}  // namespace sprite_commands_run_test
}  // namespace sprite_commands_test
