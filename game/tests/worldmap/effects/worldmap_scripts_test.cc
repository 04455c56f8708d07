// The script runner: instructions back to back until one waits, the wait's counts, the exit,
// and every operation through the generated dispatcher with the kit's handler table, the
// three in-place ones with all their operands; an unknown handler stops the game.
#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_effects_fixture.h"

namespace worldmap_effects_test {
namespace worldmap_scripts_test {
namespace {

using kit::ScriptInstruction;
using Op = kit::ScriptOp;

constexpr u32 kActorSlots = game_globals::worldmap_actor_slots;
constexpr u32 kSlotTable = 0x80140000;
constexpr u32 kScript = 0x80150000;
constexpr u32 kLoopRunning = game_globals::worldmap_loop_running,
              kLoopResult = game_globals::worldmap_loop_result;
constexpr u32 kFadeRate = game_globals::worldmap_screen_fade_rate,
              kFadeStep = game_globals::worldmap_screen_fade_step;
constexpr u32 kPlayerPosition = game_globals::worldmap_player_position;
constexpr u32 kEffectBank = game_globals::field_sound_effect_bank, kBank = 0x80160000;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kEmitterPosition = 0x1F8000A0;
constexpr u32 kHandlers = kit::EffectTables::kScriptHandlers;
constexpr u32 kSlot = 5;

// Each test writes a script into memory, points actor slot 5's record at it, runs the runner once
// per frame, then reads the record, the globals and the logged calls.
class WorldmapScripts : public WorldmapEffects {
 protected:
  void SetUp() override {
    WorldmapEffects::SetUp();
    w.set(kActorSlots, kSlotTable);
    w.set(kEffectBank, kBank);
    // The sound tests find this id in the upper half of the sound number: argument 0x0102 is
    // logged as 0x00420102.
    w.set_half(kBank + 20, 0x0042);  // the bank's id
    w.set(kMusicSeq, 0x80171234);
    // Both loop words start nonzero so that the exit instruction's clearing of them shows.
    w.set(kLoopRunning, 1);
    w.set(kLoopResult, 7);
  }
  // Slot records are 128 bytes apart. The tests use the halfword at +34 as the wait counter and
  // the word at +80 as the script pointer.
  u32 record() const { return kSlotTable + 128 * kSlot; }
  void load(std::initializer_list<ScriptInstruction> script) {
    const auto bytes = kit::assemble_script(std::vector<ScriptInstruction>(script));
    w.put(kScript, bytes.data(), bytes.size());
    w.set(record() + 80, kScript);
  }
  // Byte offset of the instruction the script stands on, counted from its start.
  u32 at() const { return w.word(record() + 80) - kScript; }
  s16 counter() const { return w.shalf(record() + 34); }
  u32 frame() { return w.call(kRunScript, kSlot); }
};

TEST_F(WorldmapScripts, AWaitHoldsTheScriptForItsFramesThenGoesOnWithinTheFrame) {
  // A zero counter takes the wait's count and holds; a nonzero one is decremented, and the script
  // goes on once it is zero or below. So 3 counts 3, 2, 1, 0 and goes on in frame 4, while 0
  // reloads itself every frame and never ends. With -2, frame 2 makes it -3, which ends the wait
  // but stays in the counter.
  struct Case {
    s16 frames;
    int goes_on;  // the frame that runs the next instruction, 0 for none within six
    s16 counter;  // after six frames
  } cases[] = {{0, 0, 0}, {1, 2, 0}, {3, 4, 0}, {-2, 2, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    // One word write clears both halfwords, since a counter left by the previous case would
    // shorten this one's wait.
    w.set(record() + 32, 0);  // phase and counter
    w.set(kFadeRate, 0);
    load({{Op::kWait, c.frames}, {Op::kSetFade, 9, 10}, {Op::kExit}});
    int went_on = 0;
    for (int f = 1; f <= 6; ++f) {
      EXPECT_EQ(frame(), 1u);
      if (!went_on && w.word(kFadeRate) == 9) went_on = f;
    }
    EXPECT_EQ(went_on, c.goes_on);
    EXPECT_EQ(counter(), c.counter);
    // The exit stands at 12: 4 bytes of wait and 8 of set fade.
    EXPECT_EQ(at(), c.goes_on ? 12u : 0u);
  }
}

TEST_F(WorldmapScripts, ANegativeWaitLeavesTheCounterSoTheNextWaitEndsAtOnce) {
  load({{Op::kWait, -2}, {Op::kWait, 5}, {Op::kSetFade, 1, 2}, {Op::kExit}});
  frame();
  EXPECT_EQ(counter(), -2);
  EXPECT_EQ(at(), 0u);
  // The first wait ends at -3. The second finds a nonzero counter, so it never loads its 5: it
  // decrements to -4 and ends in the same frame. The exit is at 4 + 4 + 8 = 16.
  frame();
  EXPECT_EQ(counter(), -4);
  EXPECT_EQ(w.word(kFadeRate), 1u);
  EXPECT_EQ(at(), 16u);
}

TEST_F(WorldmapScripts, LeavingTheWorldMapStaysOnItsInstruction) {
  // The fade after the exit must not run, so the rate and step checked below stay 3 and 4.
  load({{Op::kSetFade, 3, 4}, {Op::kExit}, {Op::kSetFade, 5, 6}});
  for (int f = 0; f < 3; ++f) EXPECT_EQ(frame(), 1u);
  EXPECT_EQ(at(), 8u);
  EXPECT_EQ(w.word(kLoopRunning), 0u);
  EXPECT_EQ(w.word(kLoopResult), 0u);
  EXPECT_EQ(w.word(kFadeRate), 3u);
  EXPECT_EQ(w.word(kFadeStep), 4u);
}

// Play sound is 4 bytes: its arg_b and arg_c are the next instruction's op and arg, unread.
TEST_F(WorldmapScripts, AFourByteInstructionIsFollowedByTheNextOneItsLastHalvesUnread) {
  load({{Op::kPlaySound, 0x0102}, {Op::kStopEmitters, 1}, {Op::kPlaySound, 3}, {Op::kExit}});
  frame();
  EXPECT_EQ(w.calls(), (std::vector<LoggedCall>{{kPlayEffect, 0x00420102, 0, 0},
                                                {kPlayEffect, 0x00420003, 0, 0}}));
  EXPECT_EQ(at(), 12u);
}

TEST_F(WorldmapScripts, TheEmitterPositionThenAStartPlacesTheGroupInOneFrame) {
  w.call(kAllocSlots);
  w.clear_calls();
  w.set_half(kEmitterPosition + 6, 0x1234);
  load({{Op::kSetEmitterPosition, 100, -20, 300}, {Op::kStartEmitters, 5}, {Op::kExit}});
  frame();
  EXPECT_EQ(w.shalf(kEmitterPosition), 100);
  EXPECT_EQ(w.shalf(kEmitterPosition + 2), -20);
  EXPECT_EQ(w.shalf(kEmitterPosition + 4), 300);
  EXPECT_EQ(w.half(kEmitterPosition + 6), 0x1234) << "the fourth halfword is left";
  // A group is eight emitters, so group 5 is 8 * 5 = 40 to 47; 39 and 48 are checked as the
  // untouched neighbours.
  for (u32 n = 40; n < 48; ++n) {
    const Emitter e = w.emitter(n);
    EXPECT_EQ(e.flags & 0x80, 0x80) << n;
    EXPECT_EQ((std::array<s16, 4>{e.position[0], e.position[1], e.position[2], e.position[3]}),
              (std::array<s16, 4>{100, -20, 300, 0x1234}));
    EXPECT_EQ(e.angles[0] | e.angles[1] | e.angles[2], 0);
  }
  EXPECT_EQ(w.emitter(39).flags, 0);
  EXPECT_EQ(w.emitter(48).flags, 0);
}

TEST_F(WorldmapScripts, EveryOperationRunsThroughTheDispatcherWithItsOperands) {
  w.call(kAllocSlots);
  // Group 3 is switched on beforehand so that the stop instruction has something to clear.
  for (u32 n = 24; n < 32; ++n) {
    Emitter e;
    e.flags = 0x80;
    w.set_emitter(n, e);
  }
  Particle p{};
  // Emitter 33 lies in group 4 (32 to 39), so stopping that group's effects must end this
  // particle.
  p.emitter = 33, p.life = 5, p.shape = 2;
  w.set_particle(17, p);
  w.clear_calls();
  load({{Op::kSendActor, 9, 0x33, 0x77},
        {Op::kSetPlayerPosition, 1, -2, 3},
        {Op::kSetEmitterPosition, 4, 5, -6},
        {Op::kStartEmitters, 2},
        {Op::kStopEmitters, 3},
        {Op::kStopEffects, 4},
        {Op::kFadeMusic, 60, 90, 5},
        {Op::kPlaySound, -1},
        {Op::kSlideSoundVolume, 0x21, 100, -30},
        {Op::kSetFade, -8, 16, 1},
        {Op::kExit}});
  EXPECT_EQ(frame(), 1u);
  // Sound -1 goes through as 0xFFFFFFFF, without the bank's id. The third operands of the actor
  // request (0x77) and the music fade (5) do not appear in the logged calls.
  EXPECT_EQ(w.calls(), (std::vector<LoggedCall>{{kActorRequest, 9, 0x33, 0},
                                                {kSeqFade, 0x80171234, 60, 90},
                                                {kPlayEffect, 0xFFFFFFFF, 0, 0},
                                                {kSlideVolume, 0x00420021, 100, u32(-30)}}));
  // Script coordinates are whole units; the player's position keeps 12 fractional bits.
  EXPECT_EQ(w.sword(kPlayerPosition), 1 << 12);
  EXPECT_EQ(w.sword(kPlayerPosition + 4), -2 << 12);
  EXPECT_EQ(w.sword(kPlayerPosition + 8), 3 << 12);
  EXPECT_EQ(w.emitter(16).position[2], -6) << "group 2 started at the emitter position";
  EXPECT_EQ(w.emitter(16).flags, 0x80);
  EXPECT_EQ(w.emitter(24).flags, 0) << "group 3 stopped";
  EXPECT_EQ(w.particle(17).life, 0) << "group 4's particles end";
  EXPECT_EQ(w.sword(kFadeRate), -8);
  EXPECT_EQ(w.sword(kFadeStep), 16);
  EXPECT_EQ(w.word(kLoopRunning), 0u);
  // The sum is 64, the exit's offset: the script stays on it.
  EXPECT_EQ(at(), 8u * 3 + 4 * 3 + 8 + 4 + 8 + 8);
}

TEST_F(WorldmapScripts, AHandlerTheMapDoesNotKnowStopsTheGameWithTheDispatchReport) {
  struct Case {
    // Operation 3 has its real entry overwritten; 12 is the first index past the twelve handlers.
    u16 op;
    u32 handler;  // written into the table's entry, or past it
  } cases[] = {{3, 0x80076000}, {12, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    // Each case ends in a failure and alters the handler table, so it gets its own world.
    EffectsWorld fresh;
    ASSERT_FALSE(fresh.start());
    fresh.set(kActorSlots, kSlotTable);
    fresh.set(kHandlers + 4 * c.op, c.handler);
    fresh.set(kScript, c.op);
    fresh.set(kSlotTable + 128 * kSlot + 80, kScript);
    fresh.call(kRunScript, kSlot);
    ASSERT_TRUE(fresh.failure);
    // The report gives the handler's address in decimal, so 0x80076000 is looked for as
    // 2147966976.
    EXPECT_NE(fresh.failure->find("bad_call " + std::to_string(c.handler) + " 8"),
              std::string::npos)
        << *fresh.failure;
  }
}

// The table holds twelve handlers; the words after it are other data, here a routine's address.
TEST_F(WorldmapScripts,
       AnOperationPastTheTableStopsTheGameAsAnUnknownHandlerDoesWithoutRunningWhatFollows) {
  for (const u16 op : {u16{12}, u16{13}, u16{0xFFFF}}) {
    SCOPED_TRACE(op);
    EffectsWorld fresh;
    ASSERT_FALSE(fresh.start());
    fresh.set(kActorSlots, kSlotTable);
    fresh.set(kLoopRunning, 1);
    // The exit's handler is planted where an unchecked lookup would read it. Were it run, it would
    // clear the loop flag, which is why that flag is set to 1 first and checked last.
    fresh.set(kHandlers + 4 * op, fresh.word(kHandlers + 4 * static_cast<u32>(Op::kExit)));
    fresh.set(kScript, op);
    fresh.set(kSlotTable + 128 * kSlot + 80, kScript);
    fresh.call(kRunScript, kSlot);
    ASSERT_TRUE(fresh.failure) << "the routine after the table ran";
    // The reported handler is 0 although the word at that index is not, so the planted address was
    // not used.
    EXPECT_NE(fresh.failure->find("bad_call 0 8"), std::string::npos) << *fresh.failure;
    EXPECT_EQ(fresh.word(kLoopRunning), 1u);
  }
}

}  // namespace
}  // namespace worldmap_scripts_test
}  // namespace worldmap_effects_test
