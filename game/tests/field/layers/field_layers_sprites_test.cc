// The actor sprite presentation commands: a sprite made from the map's sprite table, picture
// positions in the sequencer's buffer and the actor's words, blend, angles, draw modes, scales,
// tints, the hidden bits, and the overlay sprite set with its sub-codes and their refusals.
#include "field_layers_fixture.h"

namespace field_layers_test {
namespace field_layers_sprites_test {
namespace {

// Runs single field commands through the fixture and then checks where the script's program
// counter stopped, which doubles were called with which arguments, and what the records in memory
// hold. The Sprites tests look at actor, descriptor and sprite records, while OverlaySprites
// follows a pointer cell to GPU packets. That overlay set has to be made with sub-code 0 before
// the show and tint forms have anything to change. Several tests share one body between a table of
// cases and put the touched state back at the top of the loop.
constexpr u32 kLayerShadowHidden = 0x800;
// Bit 25, apart from the shadow's bit 11, so a command can change one of the two and leave the
// other.
constexpr u32 kLayerSpriteHidden = 0x2000000;
// 33 x 2 draw modes of 12 bytes make 792, and 33 x 2 sprites of 20 bytes make 1320, together 2112
// bytes.
constexpr u32 kOverlaySet = 2112;

class Sprites : public LayersTest {
 protected:
  // Sprite slot k's data lies 0x100 x (k + 1) into the table (its word k + 1), after the offsets.
  void SetUp() override {
    LayersTest::SetUp();
    // Eight words serve slots 0 to 6, because slot k reads word k + 1. Slot 3 reads word 4, which
    // holds 0x400.
    for (u32 k = 0; k < 8; ++k) set(kSpriteTable + 4 * k, 0x100 * k);
  }
};

// Both forms must end in the same actor state; they differ in the palette and deferred arguments
// they pass on and in their length.
TEST_F(Sprites, SettingASpriteMakesItFromTheSlotsDataAndShowsTheActorAndItsShadow) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u32 palette, deferred, length;
  };
  const Case cases[] = {
      {"field_event_set_sprite", {O::immediate(3)}, 0, 0, 3},
      {"field_event_set_sprite_parameter", {O::immediate(3), O::immediate(2)}, 2, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    DescriptorRecord d = descriptor(1);
    // Starts with more bits than may remain, so that the exact comparison with 0x0200 below also
    // proves the clearing.
    d.flags = 0x0FA0;
    set_descriptor(1, d);
    edit_actor(1, [](ActorRecord& a) {
      a.flags = 0x80;
      // Both hidden bits start set, since the command has to clear the shadow's and leave the
      // sprite's.
      a.layer_flags = kLayerShadowHidden | kLayerSpriteHidden;
    });
    const Outcome o = command(c.routine, c.operands, 1);
    EXPECT_EQ(o.pc, after(c.routine, c.length));
    EXPECT_FALSE(o.yielded);
    // The arguments run index, slot, resource, kind, bank, source, deferred. The source is the
    // slot with bit 0x80 added, 0x83 here. The position sync takes no argument; its double logs
    // the current event actor, so the 1 shows which actor was current.
    EXPECT_EQ(calls(),
              (std::vector<Call>{logged(kCallCreateSprite, {1, 3, kSpriteTable + 0x400, 0,
                                                            c.palette, 3 | 0x80, c.deferred}),
                                 logged(kCallSyncPosition, {1})}));
    EXPECT_EQ(descriptor(1).flags, 0x0200) << "sprite bits cleared, made, enabled";
    EXPECT_EQ(actor(1).flags, 0x100u);
    EXPECT_EQ(actor(1).layer_flags, kLayerSpriteHidden) << "the shadow shows";
  }
}

// The same positions are kept twice: as plain halves in the sequencer's buffer, and packed into
// bit fields of the actor's state and layout words.
TEST_F(Sprites, PicturePositionsGoToTheBufferAndTheActorsWords) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u32 count, length;
    u16 buffer[4];
    // The state word takes the count at bit 16 and the first x at bit 18. The layout word takes
    // the first y at bit 0, the second x at bit 9 and the second y at bit 19. A y keeps nine bits
    // there, so 528 is stored as 528 - 512 = 16, while the buffer holds the full 528.
    u32 state, layout;
  };
  // (0x25, 16): x = 5 x 64 = 320, y = 2 x 256 + 16 = 528; (0x13, 7): x 192, y 263.
  const Case cases[] = {
      {"field_event_set_sprite_sequence",
       {O::immediate(0x25), O::immediate(16)},
       1,
       5,
       {320, 528, 0, 0},
       320u << 18 | 1u << 16,
       16},
      {"field_event_set_sprite_sequence2",
       {O::immediate(0x25), O::immediate(16), O::immediate(0x13), O::immediate(7)},
       2,
       9,
       {320, 528, 192, 263},
       320u << 18 | 2u << 16,
       16 | 192u << 9 | 263u << 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    // Zeroes the positions so that the one-picture case can expect 0 in the two halves it does not
    // write.
    std::memset(memory + kPagePositions, 0, 16);
    edit_actor(2, [](ActorRecord& a) {
      a.state = 0xF0000003;  // bits outside the positions stay
      a.sprite_layout = 0xF0000000;
    });
    const Outcome o = command(c.routine, c.operands, 2);
    EXPECT_EQ(o.pc, after(c.routine, c.length));
    // One position more than the command names is asked for, because the first place in the buffer
    // is not the command's to fill.
    EXPECT_EQ(calls(),
              (std::vector<Call>{logged(kCallSequencerBuffer, {field.sprite(2), c.count + 1})}));
    // A position is two halves, so the command's own positions begin 4 bytes in, after the first
    // one.
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(half(kPagePositions + 4 + 2 * k), c.buffer[k]) << k;
    EXPECT_EQ(actor(2).state, 0xF0000003 | c.state);
    EXPECT_EQ(actor(2).sprite_layout, 0xF0000000 | c.layout);
  }
}

TEST_F(Sprites, BlendAnglesAndDrawModes) {
  Outcome o = command("field_event_set_sprite_blend", {O::immediate(2)}, 1);
  EXPECT_EQ(o.pc, after("field_event_set_sprite_blend", 3));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallBlendRate, {field.sprite(1), 2})}));

  // Three selected immediates of two bytes and the closing flag byte, with the opcode, make the
  // length 8.
  o = command("field_event_set_sprite_angles",
              {O::selected_immediate(10), O::selected_immediate(20), O::selected_immediate(30),
               O::flag_byte()});
  EXPECT_EQ(o.pc, after("field_event_set_sprite_angles", 8));
  // The operands come as x, z, y but the halves lie in the order x, y, z, so the second operand
  // lands at offset 4 and the third at offset 2.
  EXPECT_EQ(shalf(kWorkSpriteAngles), 10) << "x";
  EXPECT_EQ(shalf(kWorkSpriteAngles + 4), 20) << "z from the second operand";
  EXPECT_EQ(shalf(kWorkSpriteAngles + 2), 30) << "y from the third";

  o = command("field_event_set_sprite_draw_mode",
              {O::selected_immediate(5), O::selected_immediate(40), O::flag_byte()}, 1);
  EXPECT_EQ(o.pc, after("field_event_set_sprite_draw_mode", 6));
  // The mode has two bits, 5 and 6. Mode 5 loses its high bit and becomes 1, which gives 0x20.
  EXPECT_EQ(actor(1).split_flags, 1u << 5) << "mode 5 & 3";
  EXPECT_EQ(actor(1).split_row, 40);

  // Sets the bits around the mode field, so that a command writing the whole word would be
  // noticed.
  edit_actor(3, [](ActorRecord& a) { a.split_flags = 0x9F; });
  // The actor form's words stand at even offsets: laid by hand, both immediate (flags 0xC0).
  o = command("field_event_set_actor_sprite_draw_mode",
              {O::actor(3), O::half(2), O::half(0xFFF8), O::byte(0xC0)}, 1);
  EXPECT_EQ(o.pc, after("field_event_set_actor_sprite_draw_mode", 7));
  // 0x9F has bits 5 and 6 clear already; mode 2 adds 0x40 and the result is 0xDF.
  EXPECT_EQ(actor(3).split_flags, (0x9Fu & ~0x60u) | 2u << 5);
  // The row is signed: the operand 0xFFF8 reads back as -8.
  EXPECT_EQ(actor(3).split_row, -8);

  // Party slot 0 is empty: nothing changes, the command still advances.
  const ActorRecord before = actor(1);
  // Actor 1 runs the command, so comparing actor 1 shows that an empty party slot does not fall
  // back to the running actor.
  o = command("field_event_set_actor_sprite_draw_mode",
              {O::actor(O::party_slot(0)), O::half(3), O::half(9), O::byte(0xC0)}, 1);
  EXPECT_EQ(o.pc, after("field_event_set_actor_sprite_draw_mode", 7));
  EXPECT_EQ(actor(1).split_flags, before.split_flags);
  EXPECT_EQ(actor(1).split_row, before.split_row);
}

// The uniform form gives the sprite three quarters of the actor's scale: 4096 becomes 3072 and 64
// becomes 48. The form with three values ends with 3072 whatever its values are here; three
// quarters of 100, 200 or 8000 would be 75, 150 or 6000.
TEST_F(Sprites, ScalesSizeTheActorAndTheSpriteAndRebuildTheMatrix) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u32 length;
    s16 scale[3];
    s16 sprite_scale;
  };
  const Case cases[] = {
      {"field_event_set_scale", {O::immediate(4096)}, 3, {4096, 4096, 4096}, 3072},
      {"field_event_set_scale", {O::immediate(64)}, 3, {64, 64, 64}, 48},
      {"field_event_set_scale_xyz",
       {O::immediate(100), O::immediate(200), O::immediate(8000)},
       7,
       {100, 200, 8000},
       3072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const Outcome o = command(c.routine, c.operands, 2);
    EXPECT_EQ(o.pc, after(c.routine, c.length));
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(actor(2).scale[k], c.scale[k]) << k;
    EXPECT_EQ(sprite(2).scale, c.sprite_scale);
    // The scale feeds the descriptor's matrix, so one rebuild for the same actor has to follow the
    // change.
    EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallRebuildMatrix, {2})}));
  }
}

TEST_F(Sprites, ColoursFollowTheSelectorBitsAndKeepTheLowBytes) {
  struct Case {
    // Bit 0 selects color0 and bit 1 selects color1; with 0 the command still advances but stores
    // no colour.
    u8 selector;
    u8 color0[3], color1[3];
  };
  const Case cases[] = {
      {0, {1, 2, 3}, {4, 5, 6}},
      {1, {44, 20, 0}, {4, 5, 6}},
      {2, {1, 2, 3}, {44, 20, 0}},
      {3, {44, 20, 0}, {44, 20, 0}},
  };
  for (const bool named : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << (named ? "actor form " : "own form ") << int(c.selector));
      // Seeds 1 to 6 again for each case, so an unselected colour can be told from one written by
      // the case before.
      edit_actor(3, [](ActorRecord& a) {
        for (u8 k = 0; k < 3; ++k)
          a.color0[k] = static_cast<u8>(1 + k), a.color1[k] = static_cast<u8>(4 + k);
      });
      // Components are stored as bytes: 300 becomes 300 - 256 = 44, 20 stays, and 256 becomes 0.
      const std::vector<O> values = {O::immediate(300), O::immediate(20), O::immediate(256)};
      std::vector<O> operands = {O::byte(c.selector)};
      // The actor byte stands between the selector and the values and makes the command 9 bytes
      // long instead of 8.
      if (named) operands.push_back(O::actor(3));
      operands.insert(operands.end(), values.begin(), values.end());
      const char* routine = named ? "field_event_set_actor_colors" : "field_event_set_colors";
      // The actor form runs from actor 0 while naming actor 3, so a command that coloured its own
      // actor would fail.
      const Outcome o = command(routine, operands, named ? 0 : 3);
      EXPECT_EQ(o.pc, after(routine, named ? 9 : 8));
      const ActorRecord a = actor(3);
      for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(a.color0[k], c.color0[k]) << k;
        EXPECT_EQ(a.color1[k], c.color1[k]) << k;
      }
    }
  }
}

TEST_F(Sprites, TheShadowShowsAgainButTheSpriteStaysHidden) {
  Outcome o = command("field_event_hide_sprite_and_shadow", {}, 1);
  EXPECT_EQ(o.pc, after("field_event_hide_sprite_and_shadow", 1));
  // Masks the word down to the two hidden bits, as the test makes no claim about the others.
  EXPECT_EQ(actor(1).layer_flags & (kLayerSpriteHidden | kLayerShadowHidden),
            kLayerSpriteHidden | kLayerShadowHidden);
  o = command("field_event_set_shadow_hidden", {O::immediate(0)}, 1);
  EXPECT_EQ(o.pc, after("field_event_set_shadow_hidden", 3));
  // Operand 0 clears the shadow's bit alone, so after hiding both, this command does not bring the
  // sprite back.
  EXPECT_EQ(actor(1).layer_flags & (kLayerSpriteHidden | kLayerShadowHidden), kLayerSpriteHidden);
  command("field_event_set_shadow_hidden", {O::immediate(1)}, 1);
  EXPECT_NE(actor(1).layer_flags & kLayerShadowHidden, 0u);

  o = command("field_event_hide_actor_sprite_and_shadow", {O::actor(4)}, 1);
  EXPECT_EQ(o.pc, after("field_event_hide_actor_sprite_and_shadow", 2));
  EXPECT_EQ(actor(4).layer_flags & (kLayerSpriteHidden | kLayerShadowHidden),
            kLayerSpriteHidden | kLayerShadowHidden);
}

// The overlay set: 33 draw modes per buffer pair, then 33 sprites per buffer pair.
class OverlaySprites : public LayersTest {
 protected:
  // Reads the pointer cell at each call, so the helpers below follow the set once sub-code 0 has
  // stored it.
  u32 set_address() const { return word(kOverlaySprites); }
  // The two buffers' packets of one index lie side by side: index 7 in buffer 1 is packet 15, at
  // offset 180.
  u32 draw_mode(u32 i, u32 b) const { return set_address() + 12 * (2 * i + b); }
  // The sprites start after the 792 bytes of draw modes. The last one, index 32 in buffer 1, lies
  // at 792 + 20 x 65 = 2092 and ends at 2112.
  u32 sprt(u32 i, u32 b) const { return set_address() + 792 + 20 * (2 * i + b); }
  // Keeps the link part of the list's first word. A link equal to kLink itself marks an empty list
  // in these tests.
  u32 overlay_head() const { return word(kDrawBlock + kBlockOverlayOt) & kLink; }
  Outcome form(u8 sub, std::vector<O> values = {}) {
    std::vector<O> operands = {O::byte(sub)};
    operands.insert(operands.end(), values.begin(), values.end());
    return command("field_event_overlay_sprites", operands);
  }
  // Gives the full program counter expected after the command, not a byte count. Opcode and
  // sub-code take 2 bytes; showing and tinting add four operands of two bytes.
  static u32 length(u8 sub) {
    return after("field_event_overlay_sprites", sub == 1 || sub == 3 ? 10 : 2);
  }
};

TEST_F(OverlaySprites, MakingTheSetLaysOutEverySpriteForBothBuffers) {
  const Outcome o = form(0);
  EXPECT_EQ(o.pc, length(0));
  ASSERT_NE(set_address(), 0u);
  // Sprite 0 has its own size and texture row; 1 and 32 are the first and last of the others.
  for (const u32 i : {0u, 1u, 32u}) {
    SCOPED_TRACE(i);
    const auto first = bytes(sprt(i, 0), 20);
    EXPECT_EQ(bytes(sprt(i, 1), 20), first) << "buffer 1 a copy of buffer 0";
    // The length counts the words after the tag: 20 bytes are one tag word and four more.
    EXPECT_EQ(byte(sprt(i, 0) + 3), 4) << "length";
    EXPECT_EQ(byte(sprt(i, 0) + 7), 0x64) << "sprite code";
    for (u32 k = 4; k < 7; ++k) EXPECT_EQ(byte(sprt(i, 0) + k), 128);
    EXPECT_EQ(shalf(sprt(i, 0) + 8), 160);
    EXPECT_EQ(shalf(sprt(i, 0) + 10), 112);
    EXPECT_EQ(byte(sprt(i, 0) + 12), 224);
    EXPECT_EQ(byte(sprt(i, 0) + 13), i == 0 ? 112 : 96);
    // A palette's x counts in steps of 16 and its y starts at bit 6: 247 x 64 + 256 / 16 = 15824.
    EXPECT_EQ(half(sprt(i, 0) + 14), 247 << 6 | 256 >> 4) << "palette (256, 247)";
    EXPECT_EQ(shalf(sprt(i, 0) + 16), i == 0 ? 16 : 8);
    EXPECT_EQ(shalf(sprt(i, 0) + 18), i == 0 ? 16 : 8);
    for (u32 b = 0; b < 2; ++b) {
      EXPECT_EQ(byte(draw_mode(i, b) + 3), 2) << "draw mode length";
      EXPECT_EQ(word(draw_mode(i, b) + 4) >> 24, 0xE1u) << "texture page command";
      // Of 0x1F the low four bits give x as 15 x 64 = 960 and bit 4 gives y 256; bits 7 and 8 at
      // zero mean 4-bit colour.
      EXPECT_EQ(word(draw_mode(i, b) + 4) & 0x1FF, 0x1Fu) << "4-bit page at x 960, y 256 or 320";
      EXPECT_EQ(word(draw_mode(i, b) + 8) >> 24, 0xE2u) << "texture window command";
    }
  }
}

TEST_F(OverlaySprites, ShowingPlacesBySpriteModeAndLinksTheDrawModeFirst) {
  form(0);
  struct Case {
    u32 mode, buffer;
    s16 x, y;
  };
  // Mode 0 moves the sprite by -4 and -12, mode 1 by -4 both ways, which centres an 8 x 8 sprite.
  // Mode 2 and the large value leave the position as given. The mode 2 case draws in buffer 1 to
  // show that the current buffer's packets are used.
  const Case cases[] = {{0, 0, 96, 188}, {1, 0, 96, 196}, {2, 1, 100, 200}, {0x7FFF, 0, 100, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    set(kDrawBufferIndex, c.buffer);
    set(kDrawBlock + kBlockOverlayOt, kLink);
    const Outcome o = form(1, {O::immediate(7), O::immediate(100), O::immediate(200),
                               O::immediate(static_cast<s32>(c.mode))});
    EXPECT_EQ(o.pc, length(1));
    EXPECT_EQ(shalf(sprt(7, c.buffer) + 8), c.x);
    EXPECT_EQ(shalf(sprt(7, c.buffer) + 10), c.y);
    // The list runs from the head to the draw mode, then the sprite, then the old head. The other
    // order would draw the sprite before its texture page is set.
    EXPECT_EQ(overlay_head(), draw_mode(7, c.buffer) & kLink) << "the draw mode runs first";
    EXPECT_EQ(word(draw_mode(7, c.buffer)) & kLink, sprt(7, c.buffer) & kLink);
    EXPECT_EQ(word(sprt(7, c.buffer)) & kLink, kLink);
  }
}

TEST_F(OverlaySprites, ColouringTintsBothBuffersAndFreeingSyncsAndKeepsThePointer) {
  form(0);
  // Index 32 is the last valid one, and 300 again keeps just its low byte, 44.
  Outcome o = form(3, {O::immediate(32), O::immediate(10), O::immediate(20), O::immediate(300)});
  EXPECT_EQ(o.pc, length(3));
  for (u32 b = 0; b < 2; ++b) {
    EXPECT_EQ(byte(sprt(32, b) + 4), 10);
    EXPECT_EQ(byte(sprt(32, b) + 5), 20);
    EXPECT_EQ(byte(sprt(32, b) + 6), 44);
  }
  const u32 kept = set_address();
  o = form(2);
  EXPECT_EQ(o.pc, length(2));
  // Sub-code 2 waits for drawing to finish, as the GPU may still be reading the packets.
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallSync)}));
  EXPECT_EQ(set_address(), kept);
}

TEST_F(OverlaySprites, AnUnknownSubCodeStays) {
  form(0);
  const Outcome o = form(4);
  // The counter stays on the opcode, so the same command would be run again.
  EXPECT_EQ(o.pc, start_pc("field_event_overlay_sprites"));
  EXPECT_TRUE(calls().empty());
}

// Mended: without a set, or for an index past the 33, the forms change nothing and advance.
TEST_F(OverlaySprites, FormsWithoutASetOrPastTheSetChangeNothing) {
  // Sub-code 0 has not run yet, so the pointer is zero for the first half of the test.
  ASSERT_EQ(set_address(), 0u);
  set(kDrawBlock + kBlockOverlayOt, kLink);
  // Address 0 and 0x80000000 reach the same RAM. A write through a zero pointer would land in
  // these 4096 bytes, which are more than a whole set covers.
  const auto low_memory = bytes(0x80000000, 0x1000);
  for (const u8 sub : {u8{1}, u8{2}, u8{3}}) {
    SCOPED_TRACE(int(sub));
    std::vector<O> values;
    if (sub != 2) values = {O::immediate(0), O::immediate(50), O::immediate(60), O::immediate(2)};
    const Outcome o = form(sub, values);
    EXPECT_EQ(o.pc, length(sub));
    EXPECT_TRUE(calls().empty()) << "no free, no sync";
    EXPECT_EQ(overlay_head(), kLink);
  }
  EXPECT_EQ(bytes(0x80000000, 0x1000), low_memory);

  form(0);
  // Taken after the set is made, to catch a write to any packet in it, not just to the one
  // indexed.
  const auto set_bytes = bytes(set_address(), kOverlaySet);
  // 33 is the first index past the end, and 1000 lies well beyond the set's memory.
  for (const s32 index : {33, 1000}) {
    for (const u8 sub : {u8{1}, u8{3}}) {
      SCOPED_TRACE(::testing::Message() << index << " " << int(sub));
      const Outcome o =
          form(sub, {O::immediate(index), O::immediate(50), O::immediate(60), O::immediate(2)});
      EXPECT_EQ(o.pc, length(sub));
      EXPECT_EQ(overlay_head(), kLink);
    }
  }
  // A variable holding -1 names no sprite either.
  set_half(L::kEventVariables + 2 * 9, 0xFFFF);
  // -1 passes a signed test against 33, so the lower end matters too: sprite -1 would lie at
  // offset 752, among the draw modes.
  form(1, {O::variable(9), O::immediate(50), O::immediate(60), O::immediate(2)});
  EXPECT_EQ(overlay_head(), kLink);
  EXPECT_EQ(bytes(set_address(), kOverlaySet), set_bytes);
}

}  // namespace
}  // namespace field_layers_sprites_test
}  // namespace field_layers_test
