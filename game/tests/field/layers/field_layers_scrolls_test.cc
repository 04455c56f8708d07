// The texture scroll and panorama commands: scrolls registered up to 32 and none during a party
// rebuild, strip speeds set only inside a registered scroll, a model's texture shifted in both
// packet buffers with the model format's own groups skipped, and the panorama's parameters with
// their operand orders, the colours that turn it on, and the depth kept inside the tables.
#include "field_layers_fixture.h"

namespace field_layers_test {
namespace {

// The list starts with its count, followed by 32 record pointers, 32 buffer pointers from 0x84 and
// 32 halfword lengths from 0x104, which ends it at 0x144, or 324 bytes.
constexpr u32 kScrollRecords = kTextureScrolls + 4;
constexpr u32 kScrollBuffers = kTextureScrolls + 0x84;
constexpr u32 kScrollLengths = kTextureScrolls + 0x104;

class Scrolls : public LayersTest {
 protected:
  // Eight two-byte operands after the opcode make 17 bytes. The rectangle's x, y and width and the
  // second position are fixed; the tests vary only the height, strip count and speed.
  Outcome add(s32 h, s32 strips, s32 speed) {
    return command("field_event_add_texture_scroll",
                   {O::half(640), O::half(256), O::half(64), O::half(h), O::half(strips),
                    O::half(704), O::half(260), O::half(speed)});
  }
  s16 count() const { return shalf(kTextureScrolls); }
};

TEST_F(Scrolls, AScrollTakesItsRectangleStripsAndSpeeds) {
  const Outcome o = add(30, 4, 0x1F3);
  EXPECT_EQ(o.pc, after("field_event_add_texture_scroll", 17));
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(shalf(kScrollLengths), 4);
  const u32 record = word(kScrollRecords);
  const u32 speeds = word(kScrollBuffers);
  // The fifth word is worked out, not given: the height 30 over 4 strips, truncated to 7. The
  // strip count follows it.
  const u16 expected[] = {640, 256, 64, 30, 7, 4, 704, 260};
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(half(record + 2 * k), expected[k]) << "word " << k;
  EXPECT_EQ(word(record + 16), speeds) << "the speeds are the scroll's buffer";
  // The speed is one byte per strip, so 0x1F3 is cut to 0xF3 and every strip starts with the same
  // value.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(byte(speeds + k), 0xF3) << "strip " << k;
  // The phases have a table of their own, one halfword per strip, reached through the record's
  // word at offset 20, and they start at 0.
  const u32 phases = word(record + 20);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(half(phases + 2 * k), 0) << "phase " << k;
}

TEST_F(Scrolls, TheThirtyThirdAndOnesDuringARebuildChangeNothing) {
  for (u32 k = 0; k < 32; ++k) add(8, 1, 1);
  ASSERT_EQ(count(), 32);
  // The whole list is captured, with its count and all three tables, so the refused scroll may not
  // overwrite an entry either.
  const auto list = bytes(kTextureScrolls, 324);
  Outcome o = add(8, 1, 1);
  EXPECT_EQ(o.pc, after("field_event_add_texture_scroll", 17));
  EXPECT_EQ(bytes(kTextureScrolls, 324), list);

  // The count goes down to 3 so that the full list can't be the reason for the second refusal.
  set_half(kTextureScrolls, 3);
  set(kPartyRebuilding, 1);
  o = add(8, 1, 1);
  EXPECT_EQ(o.pc, after("field_event_add_texture_scroll", 17));
  EXPECT_EQ(count(), 3);
}

TEST_F(Scrolls, AStripSpeedChangesOnlyInsideARegisteredScroll) {
  add(40, 4, 2);
  // The scroll has four strips, so valid strip numbers are 0 to 3.
  const u32 speeds = word(kScrollBuffers);
  set_half(L::kEventVariables + 2 * 5, 0xFFFF);  // -1
  struct Case {
    O scroll, strip;
    bool changes;
  };
  const Case cases[] = {
      {O::immediate(0), O::immediate(3), true},
      {O::immediate(0), O::immediate(4), false},  // equal to the strip count
      {O::immediate(0), O::variable(5), false},   // negative
      {O::immediate(1), O::immediate(0), false},  // no such scroll (mended)
      {O::variable(5), O::immediate(0), false},
  };
  for (const Case& c : cases) {
    // One byte more than the four speeds, so a write at strip 4 would show.
    const auto before = bytes(speeds, 5);
    const Outcome o = command("field_event_set_scroll_byte", {c.scroll, c.strip, O::half(0x1AB)});
    // Refused or not, the command takes its opcode and three two-byte operands, so the script goes
    // on at the next command.
    EXPECT_EQ(o.pc, after("field_event_set_scroll_byte", 7));
    if (c.changes) {
      EXPECT_EQ(byte(speeds + 3), 0xAB);
    } else {
      EXPECT_EQ(bytes(speeds, 5), before);
    }
  }
}

// The running actor's model: group 0 of two textured quads, a group of the format's own type
// 0xC4 (skipped, its count unread), and group 2 of one triangle; packets in two buffers.
class TextureShift : public LayersTest {
 protected:
  static constexpr u32 kInstance = kModel;
  static constexpr u32 kMesh = kModel + 0x40;
  static constexpr u32 kGroups = kModel + 0x80;
  static constexpr u32 kPackets[2] = {kModel + 0x200, kModel + 0x400};
  // Builds the smallest model that has each kind of group. A group's header holds its count in the
  // upper half and its type below. The two quads take 8 bytes each after their header, but the
  // 0xC4 group is its header alone: if its count of 3 were used, the triangle behind it would be
  // missed.
  void SetUp() override {
    LayersTest::SetUp();
    set(kInstance + 4, kMesh);
    set(kInstance + 8, kPackets[0]);
    set(kInstance + 12, kPackets[1]);
    set_half(kMesh + 6, 3);
    set(kMesh + 0x10, kGroups);
    u32 t = kGroups;
    set(t, 2u << 16 | 0x2C), t += 4 + 16;
    set(t, 3u << 16 | 0xC4), t += 4;
    set(t, 1u << 16 | 0x24);
    // Each byte holds its own offset, so a byte that moved or was overwritten can be recognised by
    // its value.
    for (u32 b = 0; b < 2; ++b) {
      for (u32 k = 0; k < 0x100; ++k) set_byte(kPackets[b] + k, static_cast<u8>(k));
    }
    DescriptorRecord d = descriptor(0);
    d.instance = kInstance;
    set_descriptor(0, d);
  }
  // The uv offsets of each shifted packet: two quads of 40 bytes, then a triangle.
  static std::vector<u32> shifted_u() {
    // Gives 12, 20, 28 and 36 for the first quad, 52 to 76 for the second, and 92, 100 and 108 for
    // the triangle, whose packet starts at 80. The v byte follows each u.
    std::vector<u32> out;
    for (u32 p = 0; p < 2; ++p) {
      for (u32 c = 0; c < 4; ++c) out.push_back(40 * p + 12 + 8 * c);
    }
    for (u32 c = 0; c < 3; ++c) out.push_back(80 + 12 + 8 * c);
    return out;
  }
};

TEST_F(TextureShift, EveryCornerMovesInTheCurrentBufferAndTheOtherTakesTheSameBytes) {
  for (const u32 buffer : {0u, 1u}) {
    SCOPED_TRACE(buffer);
    set(kDrawBufferIndex, buffer);
    // The first pass has shifted both buffers, so the current one is filled again; the other keeps
    // whatever it held and is captured below.
    for (u32 k = 0; k < 0x100; ++k) set_byte(kPackets[buffer] + k, static_cast<u8>(k));
    // Makes this corner differ between the buffers, which tells a copy from a second shift: in the
    // first pass the other buffer's 12 must become 4, where its own shift would give 6.
    set_byte(kPackets[buffer] + 12, 10);
    const auto other_before = bytes(kPackets[buffer ^ 1], 0x100);
    // Both operands act as signed bytes in effect: 250 moves u by -6 and 0xFFFD moves v by -3,
    // with wrapping at 256.
    const Outcome o = command("field_event_scroll_texture", {O::half(250), O::half(0xFFFD)});
    EXPECT_EQ(o.pc, after("field_event_scroll_texture", 5));
    EXPECT_EQ(byte(kPackets[buffer] + 12), 4) << "10 + 250 wraps to 4";
    std::vector<u8> expected(0x100);
    for (u32 k = 0; k < 0x100; ++k) expected[k] = static_cast<u8>(k);
    expected[12] = 10;
    for (const u32 uv : shifted_u()) {
      expected[uv] = static_cast<u8>(expected[uv] + 250);
      expected[uv + 1] = static_cast<u8>(expected[uv + 1] - 3);
    }
    EXPECT_EQ(bytes(kPackets[buffer], 0x100), expected);
    auto other = other_before;
    // The expected bytes come from the current buffer's result, and everything around them must
    // keep its old value.
    for (const u32 uv : shifted_u()) other[uv] = expected[uv], other[uv + 1] = expected[uv + 1];
    EXPECT_EQ(bytes(kPackets[buffer ^ 1], 0x100), other) << "only the uv bytes copied";
  }
}

TEST_F(TextureShift, AnActorWithoutAModelInstanceShiftsNothing) {
  DescriptorRecord d = descriptor(0);
  d.instance = 0;
  set_descriptor(0, d);
  // The packets can't be compared here, as there is no instance to reach them by, so this low
  // window is watched for a stray write instead.
  const auto low_memory = bytes(0x80000000, 0x100);
  const Outcome o = command("field_event_scroll_texture", {O::half(1), O::half(1)});
  EXPECT_EQ(o.pc, after("field_event_scroll_texture", 5));
  EXPECT_EQ(bytes(0x80000000, 0x100), low_memory);
}

class Panorama : public LayersTest {
 protected:
  // All parameters lie in one block that is read by byte offset. The halfword at 0x32 is the
  // enable switch that the colour command sets.
  s16 parameter(u32 offset) const { return shalf(kPanoramaParameters + offset); }
  s16 enabled() const { return parameter(0x32); }
};

TEST_F(Panorama, TheWordsGoToTheirPlacesAWidthOfZeroBecomesOne) {
  // The command writes eight words from seven operands, the fifth being a 0 of its own; the 99
  // proves that it is really written.
  set_half(kPanoramaParameters + 8, 99);
  for (const s32 width : {0, 200}) {
    SCOPED_TRACE(width);
    const Outcome o = command("field_event_set_panorama",
                              {O::half(768), O::half(256), O::half(width), O::half(64),
                               O::half(480), O::half(2), O::half(0xFFFF)});
    EXPECT_EQ(o.pc, after("field_event_set_panorama", 15));
    // The operand 480 therefore lands in the sixth word, not the fifth, and 0xFFFF reads back as
    // -1.
    const s16 expected[] = {768, 256, static_cast<s16>(width == 0 ? 1 : width), 64, 0, 480, 2, -1};
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(parameter(2 * k), expected[k]) << "word " << k;
  }
}

TEST_F(Panorama, ThePositionComesAsXThenZThenY) {
  const Outcome o = command("field_event_set_panorama_position",
                            {O::selected_immediate(10), O::selected_immediate(20),
                             O::selected_immediate(30), O::flag_byte()});
  EXPECT_EQ(o.pc, after("field_event_set_panorama_position", 8));
  // Stored as full words in x, y, z order, so the second operand, 20, ends up last.
  EXPECT_EQ(sword(kPanoramaParameters + 0x10), 10);
  EXPECT_EQ(sword(kPanoramaParameters + 0x14), 30);
  EXPECT_EQ(sword(kPanoramaParameters + 0x18), 20);
}

TEST_F(Panorama, OnlyTheColoursTurnThePanoramaOn) {
  command("field_event_set_panorama",
          {O::half(1), O::half(2), O::half(3), O::half(4), O::half(5), O::half(6), O::half(7)});
  command("field_event_set_panorama_position", {O::selected_immediate(1), O::selected_immediate(2),
                                                O::selected_immediate(3), O::flag_byte()});
  command("field_event_set_panorama_depth", {O::immediate(100)});
  command("field_event_set_no_panorama", {O::byte(1)});
  // Every other panorama command has run by now, so the switch can only come from the colours.
  EXPECT_EQ(enabled(), 0);

  std::vector<O> operands;
  // The nine values run from 250 to 274 and pass 256 on the way, so the byte cut shows: 250, 253,
  // then 0 for 256 and 3 for 259.
  for (s32 k = 0; k < 9; ++k) operands.push_back(O::immediate(250 + 3 * k));
  for (const s32 v : {40, 50, 60}) operands.push_back(O::immediate(v));
  const Outcome o = command("field_event_set_panorama_colors", operands);
  EXPECT_EQ(o.pc, after("field_event_set_panorama_colors", 25));
  EXPECT_EQ(enabled(), 1);
  // Three colours of three bytes each, four bytes apart; the fourth byte of each is not checked.
  for (u32 c = 0; c < 3; ++c) {
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(byte(kPanoramaParameters + 0x20 + 4 * c + k),
                static_cast<u8>(250 + 3 * (3 * c + k)));
    }
  }
  // The last three operands are kept as halfwords behind the colours, without the cut to a byte.
  EXPECT_EQ(parameter(0x2C), 40);
  EXPECT_EQ(parameter(0x2E), 50);
  EXPECT_EQ(parameter(0x30), 60);
}

TEST_F(Panorama, TheDepthStaysInsideTheTablesAndTheReturnSwitchIsTheByte) {
  set_half(L::kEventVariables + 2 * 3, 0xFFFB);  // -5
  struct Case {
    O depth;
    s16 stored;
  };
  // Mended: 0 would link the backdrop at entry -1, and past 4096 outside both tables.
  const Case cases[] = {{O::immediate(500), 500},   {O::immediate(1), 1},
                        {O::immediate(0), 1},       {O::variable(3), 1},
                        {O::immediate(4096), 4096}, {O::immediate(9000), 4096}};
  // The stored depth is held between 1 and 4096. The stage links the panorama one entry short of
  // it, so these limits give entries 0 and 4095.
  for (const Case& c : cases) {
    const Outcome o = command("field_event_set_panorama_depth", {c.depth});
    EXPECT_EQ(o.pc, after("field_event_set_panorama_depth", 3));
    EXPECT_EQ(shalf(kWorkPanoramaDepth), c.stored);
  }
  const Outcome o = command("field_event_set_no_panorama", {O::byte(7)});
  EXPECT_EQ(o.pc, after("field_event_set_no_panorama", 2));
  // The byte is stored as it comes, widened to a word: 7 stays 7 and is not reduced to 1.
  EXPECT_EQ(sword(kNoPanoramaAfterReturn), 7);
}

}  // namespace
}  // namespace field_layers_test
