// The model commands: 0xF5 to 0xF7 install a synthetic model in a model sprite's renderer (its
// packets built into the first buffer and copied into the second), and the sprite task then
// draws it through the real model drawer and the real GPU device; the tint that ends 0xF2 on an
// unlit TMD sprite's packets; and 0xFC's image list, landing in video memory at the sprite's
// texture position.
#include <algorithm>

#include "sprite/global_addresses.h"
#include "sprite_commands_fixture.h"
#include "system/global_addresses.h"

namespace sprite_commands_test {
namespace sprite_models_test {
namespace {

namespace kit = qel_testkit::models;

constexpr u32 kOperands = 0x80037800;
constexpr u32 kBlob = 0x80038000;  // the model, 0x800 bytes behind the operands
constexpr u32 kRecordHolder = game_globals::sprite_record_holder, kRecord = 0x80036F00;
constexpr u32 kOwnerTag = game_globals::heap_owner_tag;
constexpr u16 kBlue = 0x7C00;
constexpr s32 kDistance = 256;

class ModelCommands : public SpriteCommandsTest {
 protected:
  void SetUp() override {
    SpriteCommandsTest::SetUp();
    call(kGpuStart, {160, 120, kDistance});
    call(kScreenBounds, {320, 240});
    call(kSetViewMatrix, {identity_view(0, 0, kDistance)});
  }
  // A flat blue square 40 units wide, facing the eye.
  static kit::Model square() {
    kit::Model m;
    m.vertices = {{-20, -20, 0}, {20, -20, 0}, {-20, 20, 0}, {20, 20, 0}};
    kit::Primitive p;
    p.indices = {0, 1, 2, 3};
    p.aux = {0x00, 0x00, 0xF8, 0x28};  // blue, an opaque flat quad
    m.groups.push_back({kit::kF4, {p}});
    m.box_min = {-20, -20, 0};
    m.box_max = {20, 20, 0};
    return m;
  }
  void place_blob(const kit::Blob& blob) { set_bytes(kBlob, blob.bytes); }
  // The command with the blob's offset from its operands.
  void install(u32 s, u32 opcode) {
    const u32 offset = kBlob - kOperands;
    set_bytes(kOperands, {static_cast<u8>(offset), static_cast<u8>(offset >> 8),
                          static_cast<u8>(offset >> 16)});
    generic(s, opcode, kOperands);
  }
  // A model sprite at the origin, its orientation to be built from no turn and scale 1.
  u32 model_sprite() {
    const u32 s = sprite_of_kind(2, image_record(0, 1));
    set_position(s, 0, 0, 0);
    set_half(s + off::kRate, 0);
    const u32 r = renderer(s);
    for (u32 o : {off::kAngleX, off::kAngleY, off::kAngleZ}) set_half(r + o, 0);
    for (u32 o : {off::kScaleX, off::kScaleY, off::kScaleZ}) set_half(r + o, 4096);
    set_bits(s + off::kFlags, 1u, false);
    set_bits(s + off::kRender, kDirty, true);
    set_bits(s + off::kRender, kNoView, false);
    return s;
  }
  u32 tag_of(u32 block) const { return (word(block - 4) >> 21) & 0xF; }
  // A group of one model installed by `opcode` under owner tag 9: the buffers' tag and the
  // record word afterwards as given; the model then draws.
  void install_group(u32 opcode, u32 tag, u32 record_word) {
    const kit::Blob blob = kit::build_group(std::vector<kit::Model>{square()});
    place_blob(blob);
    set(kRecordHolder, kRecord);
    set(kRecord + 4, 0xABCD);
    set_half(kOwnerTag, 9);
    const u32 s = model_sprite();
    const u32 r = renderer(s);
    install(s, opcode);
    EXPECT_EQ(word(r + off::kEntries), kBlob + 16) << "the group's first model";
    EXPECT_EQ(word(kBlob + 4) & 1, 1u) << "the group relocated";
    EXPECT_EQ(word(kBlob + 16 + 8), kBlob + blob.models[0].vertices);
    const u32 first = word(r + off::kFirstBuffer);
    EXPECT_EQ(word(r + off::kSecondBuffer), first + word(kBlob + 16 + 52));
    EXPECT_EQ(tag_of(first), tag);
    EXPECT_EQ(word(kRecord + 4), record_word);
    draw();
    EXPECT_EQ(pixel(160, 120), kBlue);
  }
  // The draw list once, the table drawn by the GPU.
  void draw() {
    call(kClearOt, {kOt, kOtEntries});
    call(kRunDrawList);
    call(kDrawOt, {entry(kOtEntries - 1)});
    call(kSync);
  }
};

TEST_F(ModelCommands, F5InstallsASpriteModelThatDrawsThroughTheModelDrawer) {
  const kit::Blob blob = kit::build_sprite_model(square());
  place_blob(blob);
  const u32 s = model_sprite();
  const u32 r = renderer(s);
  ASSERT_EQ(word(r + off::kFirstBuffer), 0u);
  install(s, 0xF5);
  const u32 first = word(r + off::kFirstBuffer), second = word(r + off::kSecondBuffer);
  const u32 size = word(kBlob + 52);
  EXPECT_EQ(word(r + off::kEntries), kBlob) << "the model";
  EXPECT_NE(half(kBlob) & 0x20, 0u) << "relocated";
  EXPECT_EQ(word(kBlob + 8), kBlob + blob.models[0].vertices);
  EXPECT_EQ(second, first + size);
  EXPECT_EQ(tag_of(first), 5u) << "the buffers carry owner tag 5";
  EXPECT_EQ(byte(first + 3), 5u) << "a flat quad's packet: five words";
  EXPECT_EQ(word(first + 4), 0x28F80000u) << "its colour word";
  EXPECT_EQ(bytes(second, size), bytes(first, size)) << "the second buffer a copy";

  draw();
  for (const auto& [x, y] : {std::pair{160, 120}, {142, 102}, {178, 138}}) {
    EXPECT_EQ(pixel(x, y), kBlue) << x << ", " << y;
  }
  EXPECT_NE(pixel(150, 90), kBlue) << "outside the square";
  EXPECT_NE(pixel(190, 120), kBlue);

  // Installed again, the old buffers go first: the heap holds as many blocks as before.
  const auto layout = heap_layout();
  install(s, 0xF5);
  EXPECT_EQ(heap_layout(), layout);
  EXPECT_EQ(word(r + off::kFirstBuffer), first);
}

// A model sprite task drawn by its draw row through the real model drawer, at its place and
// from the packet buffer of the queue in use.
TEST_F(ModelCommands, AModelSpriteTaskDrawsAtItsPlaceFromTheBufferOfEachFrame) {
  place_blob(kit::build_sprite_model(square()));
  const u32 s = model_sprite();
  install(s, 0xF5);
  const u32 r = renderer(s);
  for (u32 f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    set_position(s, f == 0 ? 30 : -40, f == 0 ? -10 : 25, 0);
    call(kStartFill, {f});
    draw();
    const s32 x = f == 0 ? 190 : 120, y = f == 0 ? 110 : 145;
    EXPECT_EQ(pixel(x, y), kBlue) << "the square's middle";
    EXPECT_EQ(pixel(x - 18, y + 18), kBlue);
    EXPECT_NE(pixel(x - 22, y), kBlue) << "past its left edge";
    EXPECT_NE(pixel(160, 120), kBlue) << "not at the origin";
    const u32 used = word(r + (f == 0 ? off::kFirstBuffer : off::kSecondBuffer));
    EXPECT_NE(word(used + 8), 0u) << "this frame's buffer holds the projected corners";
  }
}

TEST_F(ModelCommands, F6InstallsAGroupsFirstModel) { install_group(0xF6, 5, 0xABCD); }

TEST_F(ModelCommands, F7InstallsAsF6KeepingTheOwnerTagAndClearsTheRecordsWord) {
  install_group(0xF7, 9, 0);
}

// A TMD object of four primitives: records of 4 + 4 x byte 1 bytes, packets of 4 + 4 x byte 0.
struct Primitive {
  u8 packet_words, record_words, flags, code;
  std::vector<u32> colours;  // those the record holds
};
const std::vector<Primitive> kPrimitives = {
    {7, 6, 0, 0x24, {}},                                                  // flat textured
    {12, 10, 1, 0x3C, {0x000A0B0C, 0x00805020, 0x00FFFFFF, 0x00000001}},  // shaded textured quad
    {4, 2, 0, 0x20, {}},                                                  // flat untextured
    {6, 5, 1, 0x30, {0x00102030, 0x00405060, 0x00708090}},                // shaded triangle
};

TEST_F(ModelCommands, TheTintOfF2ColoursAnUnlitTmdSpritesPackets) {
  const u32 s = sprite_of_kind(15, image_record(0, 1));
  const u32 r = renderer(s);
  constexpr u32 kObject = 0x80036000, kRecords = 0x80036100;
  constexpr u32 kFirst = 0x80036400, kSecond = 0x80036600;
  set(kObject + 16, kRecords - kObject);
  set(kObject + 20, static_cast<u32>(kPrimitives.size()));
  u32 record = kRecords, packet = 0;
  std::vector<u32> packets;
  for (const Primitive& p : kPrimitives) {
    set_bytes(record, {p.packet_words, p.record_words, p.flags, p.code});
    const u32 texture_words = (p.code & 4) ? ((p.code & 8) ? 4 : 3) : 0;
    for (u32 i = 0; i < p.colours.size(); ++i)
      set(record + 4 + 4 * texture_words + 4 * i, p.colours[i]);
    packets.push_back(packet);
    record += 4 + 4 * p.record_words;
    packet += 4 + 4 * p.packet_words;
  }
  for (u32 i = 0; i < packet; ++i) {
    set_byte(kFirst + i, 0xEE);
    set_byte(kSecond + i, 0xDD);
  }
  set(r + off::kFirstBuffer, kFirst);
  set(r + off::kSecondBuffer, kSecond);
  set(r + off::kEntries, kObject);
  for (u32 i = 0; i < 3; ++i) set_half(r + off::kColourOffsets + 2 * i, 0);
  set_bytes(kOperands, {0x80, 0x7F, 0x00});  // offsets -128, +127, 0
  const auto untouched = bytes(kFirst, packet);
  generic(s, 0xF2, kOperands);
  EXPECT_EQ(shalf(r + 56), -128);
  EXPECT_EQ(shalf(r + 58), 127);

  // The packet bytes each colour lands on, as (packet, byte offset, red, green, blue).
  struct Colour {
    u32 primitive, at;
    u8 red, green, blue;
  };
  const std::vector<Colour> tinted = {
      {0, 4, 0, 255, 128},  // 128 + the offsets
      {1, 4, 0, 138, 10},  {1, 16, 0, 207, 128}, {1, 28, 127, 255, 255}, {1, 40, 0, 127, 0},
      {3, 4, 0, 159, 16},  {3, 12, 0, 207, 64},  {3, 20, 16, 255, 112},
  };
  std::vector<u8> expected = untouched;
  for (const Colour& c : tinted) {
    const u32 at = packets[c.primitive] + c.at;
    expected[at] = c.red;
    expected[at + 1] = c.green;
    expected[at + 2] = c.blue;
  }
  EXPECT_EQ(bytes(kFirst, packet), expected) << "only the colours change";
  for (const Colour& c : tinted) {
    const u32 at = kSecond + packets[c.primitive] + c.at;
    EXPECT_EQ(bytes(at, 3), (std::vector<u8>{c.red, c.green, c.blue})) << "copied into the second";
  }
  EXPECT_EQ(byte(kSecond + packets[2] + 4), 0xDD) << "an untextured primitive of its own colour";

  // The sprite's own light, or another kind, leaves the packets alone.
  const auto after = bytes(kFirst, packet);
  set_bits(s + off::kFlags, 1u << 1, true);
  set_bytes(kOperands, {0x10, 0x10, 0x10});
  generic(s, 0xF2, kOperands);
  EXPECT_EQ(bytes(kFirst, packet), after);
  set_bits(s + off::kFlags, 1u << 1, false);
  set(s + off::kFlags, (word(s + off::kFlags) & ~(0xFu << 13)) | 2u << 13);
  generic(s, 0xF2, kOperands);
  EXPECT_EQ(bytes(kFirst, packet), after);
}

TEST_F(ModelCommands, FCLoadsAnImageListAtTheSpritesTexturePosition) {
  const u32 s = sprite_of_kind(0, image_record(0, 1));
  const u32 image = word(s + off::kImage);
  set_half(image + off::kTextureX, 704);
  set_half(image + off::kTextureY, 256);
  constexpr u32 kList = kOperands + 0x40;
  set(kList, 1);
  set(kList + 4, 0);
  const u32 record = kList + 8;
  set(record, 0x1100);  // placed at the base plus its own position
  set_half(record + 8, 2);
  set_half(record + 10, 1);
  set_half(record + 12, 4);
  set_half(record + 14, 2);
  const u16 pixels[8] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0401, 0x0402, 0x0403, 0x0404};
  for (u32 i = 0; i < 8; ++i) set_half(record + 16 + 2 * i, pixels[i]);
  set_bytes(kOperands, {0x40, 0x00, 0x00});
  const auto layout = heap_layout();
  generic(s, 0xFC, kOperands);
  call(kSync);
  EXPECT_EQ(word(kImageList), kList);
  EXPECT_EQ(word(kImageListPosition), 704u | 256u << 16);
  for (u32 row = 0; row < 2; ++row) {
    for (u32 col = 0; col < 4; ++col) {
      EXPECT_EQ(pixel(706 + col, 257 + row), pixels[4 * row + col]) << col << ", " << row;
    }
  }
  EXPECT_EQ(pixel(705, 257), 0u);
  EXPECT_EQ(heap_layout(), layout) << "both work blocks freed";
}

}  // namespace
}  // namespace sprite_models_test
}  // namespace sprite_commands_test
