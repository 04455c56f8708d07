// The layer and layer model commands: registrations into the four slots, the model's files read
// and its creation waiting for the disc and the music stream, pause and free, the script entry
// call, node attachment, the driven bit, turn step and image shift, the model turns and the
// sprite's size factor.
#include "field_layers_fixture.h"

namespace field_layers_test {
namespace field_layers_models_test {
namespace {

// Bits of the actor's layer_flags. This one has the same value as 1 << kSlotShift, but the slot
// number is kept in the state word, so the two never share a field.
constexpr u32 kLayerGear = 0x2000;
constexpr u32 kLayerDriven = 0x20000;
constexpr u32 kLayerShadowHidden = 0x800;
// The slot fills three bits of the actor's state from bit 13 up: slot 2 is 0x4000.
constexpr u32 kSlotShift = 13;

class Models : public LayersTest {
 protected:
  // The sprite table's second word is an offset from the table's start; the create call below is
  // expected to get the table address plus this 0x40.
  void SetUp() override {
    LayersTest::SetUp();
    set(kSpriteTable + 4, 0x40);
  }
  u32 slot_of(u32 i) { return (actor(i).state >> kSlotShift) & 7; }
  // The layer model command as its own script: the form, and for the load form the create form
  // right after it, whose value word carries the model number. The load reads that word at
  // offset 5, where it lies when the create form comes through the extended prefix; where the
  // kit's overlay gives the command a primary opcode, a byte stands in for the prefix.
  void load_model_script(u8 sub, s32 number = 0) {
    auto a = ScriptAssembler(field_suite::overlay());
    const bool extended = field_suite::overlay().opcode("field_event_layer_model").value().extended;
    std::vector<O> first = {O::byte(sub)};
    if (sub == 1 && !extended) first.push_back(O::byte(field_suite::overlay().prefix()));
    a.op("field_event_layer_model", first);
    if (sub == 1) a.op("field_event_layer_model", {O::byte(2), O::immediate(number)});
    load(a);
  }
  u32 gear_record(u32 k) const { return kGearActorRecords + kGearActorStride * k; }
  // A read request is 8 bytes: the file number in the first halfword and the destination address
  // in the second word.
  std::pair<u16, u32> request(u32 k) const {
    return {half(kLayerFileRequests + 8 * k), word(kLayerFileRequests + 8 * k + 4)};
  }
};

TEST_F(Models, TwoRegistrationsTakeSlotsZeroAndOneAndTheirOwnFiles) {
  const s32 numbers[] = {3, 7};
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The shadow bit is set beforehand so that the exact comparison of the flags below proves the
    // registration clears it.
    edit_actor(i, [](ActorRecord& a) { a.layer_flags = kLayerShadowHidden; });
    const Outcome o = command("field_event_set_layer_sprite", {O::immediate(numbers[i])}, i);
    EXPECT_EQ(o.pc, after("field_event_set_layer_sprite", 3));
    EXPECT_FALSE(o.yielded);
    EXPECT_EQ(calls(), (std::vector<Call>{
                           logged(kCallCreateSprite, {i, 0, kSpriteTable + 0x40, 0, 0, 128, 1}),
                           logged(kCallSyncPosition, {i})}));
    EXPECT_EQ(slot_of(i), i);
    EXPECT_EQ(actor(i).layer_flags, kLayerGear) << "a gear-model actor, its shadow shown";
    EXPECT_NE(actor(i).flags & 0x100, 0u);
    // The number is stored doubled, 3 as 6 and 7 as 14, because each model has a pair of
    // consecutive files; the load adds this value to 1722 and 1723.
    EXPECT_EQ(shalf(kWorkLayerModelNumbers + 2 * i), 2 * numbers[i]);
  }
  EXPECT_EQ(sword(kWorkLayerSlotCount), 2);

  // Actor 1 loads its model anew: the files of its own number n, 1722 + 2n and 1723 + 2n.
  make_current(1, 0);
  load_model_script(1, numbers[1]);
  const Outcome o = step(1);
  // Only the load form's two bytes are passed. The yield leaves the create form for a later step,
  // when the files may have arrived.
  EXPECT_EQ(o.pc, after("field_event_layer_model", 2));
  EXPECT_TRUE(o.yielded);
  // Actor 1 took slot 1, so its addresses are the second words of both tables.
  const u32 script_file = word(kLayerScriptFiles + 4), model_file = word(kLayerModelFiles + 4);
  EXPECT_EQ(request(0), std::make_pair(u16(1722 + 14), script_file));
  EXPECT_EQ(request(1), std::make_pair(u16(1723 + 14), model_file));
  // A file number of 0 ends the list, after files 1736 and 1737.
  EXPECT_EQ(request(2).first, 0);
  // The comparisons above would also hold for two null addresses, so the buffers are checked to
  // exist.
  EXPECT_NE(script_file, 0u);
  EXPECT_NE(model_file, 0u);
  // The order matters: the directory is chosen before the read that depends on it, and the slot's
  // old model is freed before new files are asked for.
  EXPECT_EQ(calls(),
            (std::vector<Call>{logged(kCallSelectDirectory, {4, 0}), logged(kCallGearFree, {1}),
                               logged(kCallReadFileList, {kLayerFileRequests, 0})}));
}

// Mended: a fifth registration finds no slot and writes no slot table past the four.
TEST_F(Models, AFifthRegistrationWritesNoSlotTable) {
  set(kWorkLayerSlotCount, 4);
  // Taken after the count is set to 4, so the count itself must stay at 4 as well.
  const auto work = bytes(L::kWork, 740);
  const Outcome o = command("field_event_set_layer_sprite", {O::immediate(9)}, 5);
  EXPECT_EQ(o.pc, after("field_event_set_layer_sprite", 3));
  EXPECT_EQ(bytes(L::kWork, 740), work);
  // The actor gets its gear bit even when no slot was left for it.
  EXPECT_EQ(actor(5).layer_flags & kLayerGear, kLayerGear);
}

TEST_F(Models, TheModelWaitsForTheMusicStreamAndTheDiscWithItsBitKept) {
  set(gear_record(0) + 52, 1);
  set(kGearModelActors, gear_record(0));
  edit_actor(0, [](ActorRecord& a) { a.layer_flags = kLayerGear; });
  // The pause form is used here, which shows that the wait comes before the form is acted on.
  load_model_script(0);
  const u32 start = start_pc("field_event_layer_model");
  // One obstacle at a time: first the stream runs with the disc idle, then the disc is busy with
  // no stream. Either must hold the command back.
  for (const bool stream : {true, false}) {
    SCOPED_TRACE(stream ? "stream running" : "disc busy");
    set(kMusicStreamRunning, stream ? 1 : 0);
    set(kStreamBusy, stream ? 0 : static_cast<u32>(-1));
    const Outcome o = step(0);
    // Going back one byte lets the next step read the whole command again, so the script retries
    // by itself until both are free.
    EXPECT_EQ(o.pc, static_cast<u16>(start - 1)) << "back onto the prefix";
    EXPECT_TRUE(o.yielded);
    EXPECT_EQ(actor(0).layer_flags, kLayerGear);
    EXPECT_TRUE(calls().empty());
  }
  set(kMusicStreamRunning, 0);
  set(kStreamBusy, 0);
  // The script is not loaded again: this step succeeds only because the waiting steps left the pc
  // at the command's beginning.
  const Outcome o = step(0);
  EXPECT_EQ(o.pc, after("field_event_layer_model", 2));
  EXPECT_TRUE(o.yielded);
  EXPECT_EQ(actor(0).layer_flags, 0u) << "cleared even for the pause form";
  EXPECT_EQ(byte(gear_record(0) + 52), 0) << "the model's state byte";
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallSelectDirectory, {4, 0})}));
}

TEST_F(Models, CreationWaitsForTheReadsThenPlacesTheModelBySlotShiftAndActor) {
  // Actor 3 stands in slot 1 with image shift 2, scale 64, at (100, -20, 300).
  edit_actor(3, [](ActorRecord& a) {
    // Slot 1 for actor 3, so a mix-up of actor number and slot number can't pass unseen.
    a.state = 1u << kSlotShift;
    a.scale[0] = 64;
    a.place(100, -20, 300);
  });
  set_byte(kWorkImageShifts + 1, 2);
  set(kLayerScriptFiles + 4, 0x80123400);
  // A real block from the game's allocator, so that its release can be seen at the end of the
  // test.
  const u32 model_file = call(kAlloc, {256});
  set(kLayerModelFiles + 4, model_file);
  set_half(kCreatedScale, 777);
  auto a = ScriptAssembler(field_suite::overlay());
  a.op("field_event_layer_model", {O::byte(2), O::immediate(5)});
  load(a);
  set(kPendingReads, 1);
  Outcome o = step(3);
  EXPECT_EQ(o.pc, static_cast<u16>(start_pc("field_event_layer_model") - 1));
  EXPECT_TRUE(o.yielded);
  // While a read is pending the model file may be incomplete, so nothing may be created from it
  // yet.
  EXPECT_TRUE(calls({kCallGearCreate}).empty());

  set(kPendingReads, 0);
  o = step(3);
  EXPECT_EQ(o.pc, after("field_event_layer_model", 4));
  EXPECT_TRUE(o.yielded);
  // Layer positions are 8 bytes apart, which puts slot 1's at byte 8.
  const u32 position = kWorkLayerPositions + 8;
  EXPECT_EQ(calls({kCallGearCreate}),
            (std::vector<Call>{
                logged(kCallGearCreate, {1, 0x80123400, model_file, 384, 256, 253, position})}))
      << "column 576 - 64 x (1 + 2), palette row 252 + 1";
  EXPECT_EQ(sword(kWorkLayerScales + 4), 777) << "the size word the model was made with";
  // Asking for the same size again returns the same address only if the creation gave the block
  // back.
  EXPECT_EQ(call(kAlloc, {256}), model_file) << "the model file's block is free again";
  const u32 m = gear_record(1);
  EXPECT_EQ(shalf(m + 28), 5) << "64 x 5 / 64";
  // The position is split: the height goes to the model's own record, while x and z go to its root
  // node.
  EXPECT_EQ(shalf(m + 96), -20) << "y";
  EXPECT_EQ(sword(m + kGearRootOffset + 92), 100) << "root x";
  EXPECT_EQ(sword(m + kGearRootOffset + 100), 300) << "root z";
  EXPECT_EQ(actor(3).layer_flags & kLayerGear, kLayerGear);
}

TEST_F(Models, AnUnknownModelFormOnlyYields) {
  load_model_script(7);
  const Outcome o = step(0);
  // Unlike the waiting cases, which step back one byte, the pc stays on the command's opcode.
  EXPECT_EQ(o.pc, start_pc("field_event_layer_model"));
  EXPECT_TRUE(o.yielded);
}

TEST_F(Models, TheLayerCommandPausesOrFreesAndCountsTheSlotOff) {
  set(kGearModelActors + 8, gear_record(2));
  set_byte(gear_record(2) + 52, 1);
  set(kWorkLayerSlotCount, 3);
  edit_actor(1, [](ActorRecord& a) {
    // Actor 1 holds slot 2, so the free call has to take its number from the state word.
    a.state = 2u << kSlotShift;
    a.layer_flags = kLayerGear;
  });
  struct Case {
    u8 sub;
    bool advances;
    std::vector<Call> calls;
    s32 count;
  };
  // The cases run in order on the same state: pausing keeps the count at 3, freeing takes it to 2,
  // and the unknown form 9 leaves it there and does not advance.
  const Case cases[] = {
      {0, true, {}, 3},
      {1, true, {logged(kCallGearFree, {2})}, 2},
      {9, false, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sub));
    const Outcome o = command("field_event_layer", {O::byte(c.sub)}, 1);
    EXPECT_EQ(o.pc, c.advances ? after("field_event_layer", 2) : start_pc("field_event_layer"));
    EXPECT_TRUE(o.yielded);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(sword(kWorkLayerSlotCount), c.count);
    EXPECT_EQ(actor(1).layer_flags & kLayerGear, 0u);
  }
  // The byte was set to 1 at the start, so the pause form must have cleared it.
  EXPECT_EQ(byte(gear_record(2) + 52), 0);
}

TEST_F(Models, TheLayerScriptCallWaitsForFramesAndNamesOnlyTheFourSlots) {
  set(L::kEventRunsPerFrame, 0);
  // With no event runs per frame the command is still read in full, five bytes, but makes no call.
  Outcome o = command("field_event_call_layer_script", {O::immediate(2), O::immediate(6)});
  EXPECT_EQ(o.pc, after("field_event_call_layer_script", 5));
  EXPECT_FALSE(o.yielded);
  EXPECT_TRUE(calls().empty()) << "set-up run";
  set(L::kEventRunsPerFrame, 1);
  o = command("field_event_call_layer_script", {O::immediate(2), O::immediate(6)});
  EXPECT_EQ(o.pc, after("field_event_call_layer_script", 5));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallGearEntry, {2, 0, 6})}));
  // The entry number is also kept per slot, in halfwords, so slot 2's lies at byte 4.
  EXPECT_EQ(shalf(kWorkGearActorAnimation + 4), 6);
  // Mended: slot 4 lies past the layer slots' tables.
  const auto work = bytes(L::kWork, 740);
  o = command("field_event_call_layer_script", {O::immediate(4), O::immediate(6)});
  EXPECT_EQ(o.pc, after("field_event_call_layer_script", 5));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(bytes(L::kWork, 740), work);
}

TEST_F(Models, AttachmentDrivingTurnStepAndImageShift) {
  struct Attach {
    s32 slot, node;
    u16 stored;
  };
  // The slot goes into the top four bits and the node into the low twelve: 2 and 7 make 0x2007.
  // Slot 17 keeps only its low four bits and is stored as slot 1, 0x1001.
  for (const Attach& c : {Attach{15, 4095, 0xFFFF}, Attach{2, 7, 0x2007}, Attach{17, 1, 0x1001}}) {
    SCOPED_TRACE(c.slot);
    const Outcome o =
        command("field_event_attach_to_layer_node", {O::immediate(c.slot), O::immediate(c.node)});
    EXPECT_EQ(o.pc, after("field_event_attach_to_layer_node", 5));
    EXPECT_EQ(actor(0).attached_layer_node, c.stored);
  }
  // The operand works the opposite way round from what one might expect: 0 sets the driven bit and
  // 1 clears it.
  Outcome o = command("field_event_set_layer_driven", {O::byte(0)});
  EXPECT_EQ(o.pc, after("field_event_set_layer_driven", 2));
  EXPECT_EQ(actor(0).layer_flags & kLayerDriven, kLayerDriven);
  command("field_event_set_layer_driven", {O::byte(1)});
  EXPECT_EQ(actor(0).layer_flags & kLayerDriven, 0u);

  o = command("field_event_set_layer_turn_step", {O::immediate(64)});
  EXPECT_EQ(o.pc, after("field_event_set_layer_turn_step", 3));
  EXPECT_EQ(shalf(kWorkLayerTurnStep), 64);

  o = command("field_event_set_layer_row", {O::immediate(1), O::immediate(0x102)});
  EXPECT_EQ(o.pc, after("field_event_set_layer_row", 5));
  EXPECT_EQ(byte(kWorkImageShifts + 1), 2) << "the low byte";
  // Mended: slot 4's byte would be the slot count's.
  const auto work = bytes(L::kWork, 740);
  o = command("field_event_set_layer_row", {O::immediate(4), O::immediate(9)});
  EXPECT_EQ(o.pc, after("field_event_set_layer_row", 5));
  EXPECT_EQ(bytes(L::kWork, 740), work);
}

TEST_F(Models, TurnsSetTheModeAndAngleAndTheSizeFactorDoubles) {
  struct Case {
    const char* routine;
    u32 mode;
  };
  for (const Case& c :
       {Case{"field_event_rotate_model_x", 1}, Case{"field_event_rotate_model_y", 2},
        Case{"field_event_rotate_model_z", 3}}) {
    SCOPED_TRACE(c.routine);
    // The upper half is filled so that the test shows the mode replacing only the low bits of the
    // state.
    edit_actor(2, [](ActorRecord& a) { a.state = 0xABCD0000; });
    const Outcome o = command(c.routine, {O::immediate(1024)}, 2);
    EXPECT_EQ(o.pc, after(c.routine, 3));
    EXPECT_EQ(actor(2).state, 0xABCD0000 | c.mode);
    EXPECT_EQ(actor(2).model_turn_angle, 1024);
  }
  const Outcome o = command("field_event_set_model_82", {O::immediate(2048)}, 2);
  EXPECT_EQ(o.pc, after("field_event_set_model_82", 3));
  // The factor is stored doubled on the sprite, not on the actor: 2048 becomes 4096.
  EXPECT_EQ(sprite(2).word82, 4096);
}

}  // namespace
}  // namespace field_layers_models_test
}  // namespace field_layers_test
