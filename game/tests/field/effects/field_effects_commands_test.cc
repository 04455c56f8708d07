// The template commands, the effect commands and the emitter light, each run as one step of the
// interpreter (or called) on the kit's overlay.
#include <algorithm>

#include "field_effects_fixture.h"

namespace field_effects_test {
namespace field_effects_commands_test {
namespace {

using CommandsTest = EffectsTest;

Launch launch(const EffectsTest& t) { return t.read<Launch>(kLaunch); }
// Rewrites the whole launch record with one field changed, so the actor, frame and layer values
// already there survive. It bypasses the selection command, so the template itself is not cleared
// or given a count.
void select_record(EffectsTest& t, s32 record) {
  Launch l = launch(t);
  l.record = record;
  t.write(kLaunch, l);
}

// Modes 1, 2 and 3 are stored shifted left by four, as 16, 32 and 48, while 0, 4 and 48 are stored
// as given. Actor 255 becomes actor 0, both in the launch record and in the templates.
TEST_F(CommandsTest, BeginStoresTheLaunchResetsTheTemplatesAndTurnsModesIntoAttachBits) {
  struct Case {
    s32 actor, mode;
    s32 launch_actor, frame;
  };
  for (const Case c : {Case{2, 0, 2, 0}, Case{1, 1, 1, 16}, Case{3, 2, 3, 32}, Case{1, 3, 1, 48},
                       Case{2, 48, 2, 48}, Case{0, 4, 0, 4}, Case{255, 2, 0, 32}}) {
    SCOPED_TRACE(::testing::Message() << "actor " << c.actor << " mode " << c.mode);
    // Dirtied again for each case, so the zero count expected below can come only from this
    // command's own reset.
    edit(5, [](Template& t) { t.count = 9; });
    const Outcome o =
        command("field_event_begin_effect",
                {O::immediate(c.actor), O::immediate(c.mode), O::immediate(7), O::immediate(11)});
    // Nine bytes are the opcode and four two-byte operands; after adds one more if the opcode has
    // the extended prefix.
    EXPECT_EQ(o.pc, after("field_event_begin_effect", 9));
    EXPECT_EQ(o.budget_raise, 4);
    const Launch l = launch(*this);
    EXPECT_EQ(l.actor, c.launch_actor);
    EXPECT_EQ(l.frame, c.frame);
    EXPECT_EQ(l.layer_actor, 7);
    EXPECT_EQ(l.layer_node, 11);
    EXPECT_EQ(edited(5).count, 0) << "reset";
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(edited(k).actor, c.launch_actor);
  }
}

// The command runs as actor 3, which is what the current-actor byte must resolve to. Party slot 1
// was set to actor 2, and a plain byte of 1 names actor 1 directly. Mode 3 gives frame 48, as in
// the command with an immediate actor.
TEST_F(CommandsTest, BeginForAnActorByteResolvesTheActorAndTakesAPartySlots255AsActor0) {
  set(L::kModePartyActors + 4, 2);  // party slot 1
  struct Case {
    s32 byte;
    s32 actor;
  };
  for (const Case c : {Case{O::kCurrentActor, 3}, Case{O::party_slot(1), 2},
                       Case{O::party_slot(0), 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.byte);
    // The actor operand takes one byte here instead of two, hence a length of 8 where the other
    // form has 9.
    const Outcome o =
        command("field_event_begin_effect_actor",
                {O::actor(c.byte), O::immediate(3), O::immediate(0), O::immediate(0)}, 3);
    EXPECT_EQ(o.pc, after("field_event_begin_effect_actor", 8));
    EXPECT_EQ(o.budget_raise, 4);
    EXPECT_EQ(launch(*this).actor, c.actor);
    EXPECT_EQ(launch(*this).frame, 48);
    EXPECT_EQ(edited(0).actor, c.actor);
  }
}

TEST_F(CommandsTest, SelectionSetsTheRecordAndTheTemplatesCountsAndClearsItsOffsets) {
  reset(0);
  // The templates were reset for actor 0, so finding actor 2 in the selected one shows that the
  // selection takes it from the launch record.
  Launch l = launch(*this);
  l.actor = 2;
  write(kLaunch, l);
  // Each of these values differs from what the selection must leave, so a field that was merely
  // skipped would show up.
  edit(6, [](Template& t) {
    t.speed_factor = 9;
    t.angle = 300;
    t.unused_00 = 5;
    t.facing_offsets[3][1] = 44;
  });
  set(L::kEventVariables + 2 * 20, 17);
  const Outcome o =
      command("field_event_select_emitter_template",
              {O::immediate(6), O::immediate(5), O::variable(20), O::immediate(0x7FFF)});
  EXPECT_EQ(o.pc, after("field_event_select_emitter_template", 9));
  EXPECT_EQ(o.budget_raise, 4);
  EXPECT_EQ(launch(*this).record, 6);
  EXPECT_EQ(sword(kTemplateActor), 2);
  const Template t = edited(6);
  EXPECT_EQ(t.speed_factor, 1);
  EXPECT_EQ(t.actor, 2);
  EXPECT_EQ(t.unused_00, 0);
  EXPECT_EQ(t.angle, 0);
  EXPECT_EQ(t.count, 5);
  EXPECT_EQ(t.start_delay, 17);
  EXPECT_EQ(t.emit_frames, 0x7FFF);
  EXPECT_EQ(t.facing_offsets[3][1], 0);
}

// Indexes past the table would write past it: the selection and every edit change nothing.
TEST_F(CommandsTest, ATemplateIndexOutsideTheTableChangesNothing) {
  struct Edit {
    std::string_view routine;
    std::vector<O> operands;
    u16 length;
  };
  // Shared by the three commands that take six selected operands and a flag byte: 1 + 6 * 2 + 1 =
  // 14 bytes.
  const std::vector<O> six = {O::selected_immediate(1),
                              O::selected_immediate(2),
                              O::selected_immediate(3),
                              O::selected_immediate(4),
                              O::selected_immediate(5),
                              O::selected_immediate(6),
                              O::flag_byte()};
  const std::vector<Edit> edits = {
      {"field_event_select_emitter_template",
       {O::immediate(0), O::immediate(3), O::immediate(4), O::immediate(5)},
       9},
      {"field_event_set_template_08", six, 14},
      {"field_event_set_template_vectors", six, 14},
      {"field_event_set_template_6a", six, 14},
      {"field_event_set_template_24", {O::immediate(1), O::immediate(2), O::immediate(3)}, 7},
      {"field_event_set_template_56",
       {O::immediate(1), O::immediate(2), O::immediate(3), O::immediate(4), O::immediate(1)},
       11},
      {"field_event_set_template_5a",
       {O::selected_immediate(1), O::selected_immediate(2), O::selected_immediate(3),
        O::selected_immediate(4), O::flag_byte()},
       10},
      {"field_event_set_template_flag", {O::immediate(1), O::half(0), O::half(0)}, 7},
      {"field_event_set_template_pairs",
       {O::selected_immediate(1), O::selected_immediate(2), O::selected_immediate(3),
        O::selected_immediate(4), O::selected_immediate(5), O::selected_immediate(6),
        O::selected_immediate(7), O::selected_immediate(8), O::flag_byte()},
       18}};
  for (const s32 index : {8, 255}) {
    reset(1);
    // What the commands set themselves, set before the picture is taken.
    make_current(0, 0);
    select_record(*this, index);
    // Covers every address an unchecked index up to 255 could reach: 255 * 120 + 120 = 256 * 120 =
    // 30,720 bytes from the start of the table.
    const auto templates = bytes(kTemplates, 256 * kTemplateBytes);
    for (const Edit& e : edits) {
      SCOPED_TRACE(::testing::Message() << index << " " << e.routine);
      std::vector<O> operands = e.operands;
      // The table's first operand for the selection is a placeholder, since the index under test
      // is known only inside the loop.
      if (e.routine == "field_event_select_emitter_template") operands[0] = O::immediate(index);
      select_record(*this, index);
      const Outcome o = command(e.routine, operands);
      // A refused command must still step over all its operands, or the interpreter would go on to
      // decode operand bytes as opcodes.
      EXPECT_EQ(o.pc, after(e.routine, e.length));
      EXPECT_EQ(o.budget_raise, 4);
      EXPECT_EQ(launch(*this).record, index);
      EXPECT_EQ(bytes(kTemplates, 256 * kTemplateBytes), templates);
    }
  }
}

TEST_F(CommandsTest, TheSettersFillTheSelectedTemplateFromImmediatesAndVariables) {
  reset(0);
  select_record(*this, 3);
  set(L::kEventVariables + 2 * 30, 0xFFF6);  // -10 (signed variables)
  set(L::kEventVariables + 2 * 31, 700);
  // Variables are halfwords but set stores a whole word, so variable 30 has to be written before
  // 31: in the other order the upper half of 0x0000FFF6 would overwrite the 700 with zero.
  auto o = command("field_event_set_template_08",
                   {O::selected_immediate(-2), O::selected_variable(30), O::selected_immediate(3),
                    O::selected_immediate(-4), O::selected_variable(31), O::selected_immediate(99),
                    O::flag_byte()});
  EXPECT_EQ(o.pc, after("field_event_set_template_08", 14));
  Template t = edited(3);
  EXPECT_EQ(t.speed, -2) << "sign-extended";
  // The expected pad is taken from the value just read, which leaves the padding out of the
  // comparison.
  EXPECT_EQ(t.acceleration, (Vec16{-10, 3, -4, t.acceleration.pad}));
  EXPECT_EQ(t.spawn_radius, 700);
  EXPECT_EQ(t.aim_spread, 99);

  o = command("field_event_set_template_vectors",
              {O::selected_immediate(1), O::selected_immediate(-2), O::selected_immediate(3),
               O::selected_variable(30), O::selected_immediate(5), O::selected_immediate(-600),
               O::flag_byte()});
  EXPECT_EQ(o.pc, after("field_event_set_template_vectors", 14));
  t = edited(3);
  EXPECT_EQ(t.spawn_offset, (Vec16{1, -2, 3, t.spawn_offset.pad}));
  EXPECT_EQ(t.aim_point, (Vec16{-10, 5, -600, t.aim_point.pad}));

  // Colours keep the low byte of their operand, so 0x1FF is stored as 0xFF. The steps are signed
  // bytes, and variable 30 arrives as -10.
  o = command("field_event_set_template_6a",
              {O::selected_immediate(250), O::selected_immediate(0x1FF), O::selected_immediate(7),
               O::selected_immediate(-3), O::selected_immediate(2), O::selected_variable(30),
               O::flag_byte()});
  EXPECT_EQ(o.pc, after("field_event_set_template_6a", 14));
  t = edited(3);
  EXPECT_EQ(std::vector<u8>(t.color, t.color + 3), (std::vector<u8>{250, 0xFF, 7})) << "low bytes";
  EXPECT_EQ(std::vector<s8>(t.color_step, t.color_step + 3), (std::vector<s8>{-3, 2, -10}));

  // Nonzero z values planted first, so the zeros expected below prove that the command writes z
  // although it has no operand for it.
  edit(3, [](Template& e) { e.particle_scale.z = 77, e.scale_step.z = 78; });
  o = command("field_event_set_template_5a",
              {O::selected_immediate(300), O::selected_immediate(400), O::selected_immediate(-5),
               O::selected_variable(31), O::flag_byte()});
  EXPECT_EQ(o.pc, after("field_event_set_template_5a", 10));
  t = edited(3);
  EXPECT_EQ(t.particle_scale, (Vec16{300, 400, 0, t.particle_scale.pad})) << "z always 0";
  EXPECT_EQ(t.scale_step, (Vec16{-5, 700, 0, t.scale_step.pad}));
  // The other seven templates must still have the radius the reset gave them; just template 3
  // received the 700.
  for (u32 k : {0u, 1u, 2u, 4u, 5u, 6u, 7u}) EXPECT_EQ(edited(k).spawn_radius, 0) << k;
}

// The blend operand goes into the high byte of the flags, so 5 gives 0x0500. The second command
// then stores a new word instead of merging: 0x01 | 48 | (3 << 1) = 0x37, with 48 taken from the
// launch frame. Scripts that need both therefore depend on the order of the two commands.
TEST_F(CommandsTest, Set56AssignsTheWholeFlagsWordSoTheBlendOf24IsLost) {
  // Actor 1, frame 48, layer actor 6, layer node 9, record 2. The second command copies frame,
  // layer actor and layer node from here into the template.
  Launch l{1, 48, 6, 9, 2};
  write(kLaunch, l);
  reset(1);
  auto o =
      command("field_event_set_template_24", {O::immediate(3), O::immediate(5), O::immediate(900)});
  EXPECT_EQ(o.pc, after("field_event_set_template_24", 7));
  EXPECT_EQ(o.budget_raise, 4);
  Template t = edited(2);
  EXPECT_EQ(t.speed_factor, 3);
  EXPECT_EQ(t.flags, 0x0500);
  EXPECT_EQ(t.angle, 900);
  o = command("field_event_set_template_56", {O::immediate(2), O::immediate(40), O::immediate(4),
                                              O::immediate(0x01), O::immediate(3)});
  EXPECT_EQ(o.pc, after("field_event_set_template_56", 11));
  t = edited(2);
  EXPECT_EQ(t.spawn_interval, 2);
  EXPECT_EQ(t.life, 40);
  EXPECT_EQ(t.sprite, 4);
  EXPECT_EQ(t.flags, 0x01 | 48 | (3 << 1)) << "no blend selector left";
  EXPECT_EQ(t.gear_actor, 6);
  EXPECT_EQ(t.gear_node, 9);
}

TEST_F(CommandsTest, TheFlagCommandSetsTheFlatOrExactCircleAndIgnoresOtherValues) {
  struct Case {
    s32 v;
    u16 flags;
  };
  // Value 2 sets 0x40 and value 1 sets 0x80; 0 and 3 leave the flags at the zero of the reset. The
  // two trailing halves are all ones and must not affect the result.
  for (const Case c : {Case{2, 0x40}, Case{1, 0x80}, Case{3, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.v);
    reset(0);
    select_record(*this, 0);
    const Outcome o = command("field_event_set_template_flag",
                              {O::immediate(c.v), O::half(0xFFFF), O::half(0xFFFF)});
    EXPECT_EQ(o.pc, after("field_event_set_template_flag", 7));
    EXPECT_EQ(o.budget_raise, 4);
    EXPECT_EQ(edited(0).flags, c.flags);
  }
}

// The pairs command's two forms share one routine; the kit's assembler writes the form of the
// higher handler address, the second (pairs 4 to 7). The first is written by hand.
TEST_F(CommandsTest, ThePairsFormsWriteFacingOffsets0To3And4To7) {
  std::vector<qel_testkit::field::Handler> forms;
  for (const auto& h : field_suite::overlay().handlers()) {
    if (h.routine == "field_event_set_template_pairs") forms.push_back(h);
  }
  ASSERT_EQ(forms.size(), 2u);
  // Ordered by handler address, so form 0 is the one writing pairs 0 to 3 and form 1 the one
  // writing pairs 4 to 7.
  std::sort(forms.begin(), forms.end(),
            [](const auto& a, const auto& b) { return a.address < b.address; });
  for (u32 form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    reset(0);
    select_record(*this, 7);
    // Row k is filled with -1 - k, so an untouched row can be told both from the operands and from
    // its neighbours.
    edit(7, [](Template& t) {
      for (u32 k = 0; k < 8; ++k)
        t.facing_offsets[k][0] = t.facing_offsets[k][1] = static_cast<s16>(-1 - k);
    });
    auto a = ScriptAssembler(field_suite::overlay());
    a.op("field_event_set_template_pairs",
         {O::selected_immediate(10), O::selected_immediate(-11), O::selected_immediate(12),
          O::selected_immediate(13), O::selected_immediate(14), O::selected_immediate(15),
          O::selected_immediate(16), O::selected_variable(40), O::flag_byte()});
    auto code = a.assemble();
    ASSERT_TRUE(code);
    const auto& opcode = forms[form].opcode;
    // Just the opcode number is replaced below, which works only if both forms have the extended
    // prefix or both lack it.
    ASSERT_EQ(opcode.extended, forms[1 - form].opcode.extended);
    (*code)[opcode.extended ? 1 : 0] = opcode.number;
    // The steps of command are spelled out here because the opcode has to be changed between
    // assembling and loading.
    load(ScriptAssembler(field_suite::overlay()).raw(*code));
    set(L::kEventVariables + 2 * 40, 17);
    make_current(0, 0);
    set(L::kEventBatchLimit, 8);
    call(kStep);
    EXPECT_EQ(pc(0), after("field_event_set_template_pairs", 18));
    const Template t = edited(7);
    const u32 first = form == 0 ? 0 : 4;
    const s16 want[4][2] = {{10, -11}, {12, 13}, {14, 15}, {16, 17}};
    for (u32 k = 0; k < 8; ++k) {
      // For form 1, row 5 must hold want[1] = {12, 13}, while row 2 must still hold -3 in both
      // halves.
      const bool written = k >= first && k < first + 4;
      EXPECT_EQ(t.facing_offsets[k][0], written ? want[k - first][0] : -1 - static_cast<s32>(k))
          << k;
      EXPECT_EQ(t.facing_offsets[k][1], written ? want[k - first][1] : -1 - static_cast<s32>(k))
          << k;
    }
  }
}

// Unlike the template commands, this one leaves the batch limit as it was.
TEST_F(CommandsTest, EffectsKeptStoresTheChannelMaskWithoutABudgetCost) {
  const Outcome o = command("field_event_set_effects_kept", {O::immediate(5)});
  EXPECT_EQ(o.pc, after("field_event_set_effects_kept", 3));
  EXPECT_EQ(o.budget_raise, 0);
  EXPECT_EQ(half(kWorkEffectsKept), 5);
}

TEST_F(CommandsTest, StartEffectStartsOneForTheRunningActorUnlessThePartyIsRebuilt) {
  reset(0);
  edit(0, [](Template& t) { t.count = 1; });
  set(kPartyRebuilding, 1);
  // While the party is being rebuilt the command still advances pc and raises the budget, but no
  // slot becomes active. The same command then starts an effect once the flag is cleared.
  Outcome o = command("field_event_start_effect", {}, 2);
  EXPECT_EQ(o.pc, after("field_event_start_effect", 1));
  EXPECT_EQ(o.budget_raise, 4);
  EXPECT_EQ(active_slots(), 0u);
  set(kPartyRebuilding, 0);
  o = command("field_event_start_effect", {}, 2);
  EXPECT_EQ(o.pc, after("field_event_start_effect", 1));
  EXPECT_EQ(o.budget_raise, 4);
  ASSERT_EQ(active_slots(), 1u);
  EXPECT_EQ(owner(0), 2);
}

TEST_F(CommandsTest, StopEffectsStopsTheRunningActorsWithTheKillByte) {
  reset(0);
  edit(0, [](Template& t) { t.count = 1; });
  // Slot 0 goes to actor 2 and slot 1 to actor 1, so the checks below can tell the stopped effect
  // from the one that must go on.
  start(2);
  start(1);
  stages(2);  // the particles placed and flying
  const Outcome o = command("field_event_stop_effects", {O::byte(1)}, 2);
  EXPECT_EQ(o.pc, after("field_event_stop_effects", 2));
  EXPECT_EQ(o.budget_raise, 4);
  // Stopping ends the emission at once, and the kill byte cuts the flying particle's life to 1.
  // Actor 1's effect keeps its 126 remaining frames and its particle's life.
  EXPECT_EQ(copy(0, 0).emit_frames, 0);
  EXPECT_EQ(particle(0, 0, 0).life, 1);
  EXPECT_EQ(copy(1, 0).emit_frames, 126);
  EXPECT_NE(particle(1, 0, 0).life, 1);
}

// Light 1 of colour (4,096, 2,048, 0) over base (0, 0, 0), radius 1,000, at (100, -50, 30).
TEST_F(CommandsTest, TheEmitterLightFadesItsColumnWithDistanceToZeroAtTheRadius) {
  struct Case {
    s32 dx;  // the point's distance along x
    std::array<s16, 3> column;
    u16 base[3];
  };
  for (const Case c :
       {Case{250, {3071, 1535, 0}, {0, 0, 0}}, Case{0, {4095, 2047, 0}, {0, 0, 0}},
        Case{1000, {0, 0, 0}, {0, 0, 0}}, Case{1500, {-2048, -1024, 0}, {0, 0, 0}},
        Case{-250, {3071, 1535, 0}, {0, 0, 0}}, Case{250, {0, 0, 0}, {4096, 2048, 0}}}) {
    SCOPED_TRACE(c.dx);
    const u16 color[4] = {4096, 2048, 0, 0};
    const u16 base[4] = {c.base[0], c.base[1], c.base[2], 0};
    const s16 position[4] = {100, -50, 30, 0};
    // The offsets of 8 and 4 bytes select light 1's entry in each array, matching the index passed
    // to the call.
    write(kWorkLightColor + 8, color);
    write(kWorkLightBase + 8, base);
    set(kWorkLightRadius + 4, 1000);
    write(kWorkLightPosition + 8, position);
    // Fills the whole matrix with a marker, because light 1 may write column 1 and nothing else.
    for (u32 k = 0; k < 9; ++k) set_half(kWorkLayerColorMatrix + 2 * k, 0x5555);
    set(kScratch, static_cast<u32>(100 + c.dx) << 16);
    set(kScratch + 4, static_cast<u32>(-50) << 16);
    set(kScratch + 8, static_cast<u32>(30) << 16);
    // The point is in 16.16 fixed point while the light's position is in whole units. Both share y
    // = -50 and z = 30, so the distance is just |dx|, and -250 must give the same column as 250.
    call(kLight, {1, kScratch});
    // Rows are three halfwords, so column 1 lies at byte offsets 2, 8 and 14.
    for (u32 r = 0; r < 3; ++r) {
      EXPECT_EQ(shalf(kWorkLayerColorMatrix + 6 * r + 2), c.column[r]) << "row " << r;
      EXPECT_EQ(half(kWorkLayerColorMatrix + 6 * r), 0x5555) << "column 0 left";
      EXPECT_EQ(half(kWorkLayerColorMatrix + 6 * r + 4), 0x5555) << "column 2 left";
    }
  }
}

}  // namespace
}  // namespace field_effects_commands_test
}  // namespace field_effects_test
