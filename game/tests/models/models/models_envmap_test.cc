// Environment-mapped triangles: the mapping words, the prepared packet, the texture coordinates
// of front faces from their rotated corner normals (checked against the host reference on a
// turning model), back and zero-depth faces, the packet pointer per record and the hooks.
#include "models/global_addresses.h"
#include "models_faces.h"
#include "models_posed.h"

namespace models_test {
namespace models_envmap_test {
namespace {

// Drives the mapped-triangle routines through module memory: tests write mapping words, corner
// normals and faces, call an entry, then read back packets, ordering-table chains and the doubles'
// log. The Envmap tests use hand-placed faces in an unrotated view, so expected bytes can be
// worked out by hand, while the EnvmapModel test turns a whole model and takes its expected values
// from the host's coprocessor reference. The mapping lives in globals that the draw reads, so
// tests of fresh coordinates set it before drawing. These arrays are indexed by corner.
constexpr u32 kUShift[3] = {game_globals::model_envmap_u_shift0,
                            game_globals::model_envmap_u_shift1,
                            game_globals::model_envmap_u_shift2};
constexpr u32 kUOffset[3] = {game_globals::model_envmap_u_offset0,
                             game_globals::model_envmap_u_offset1,
                             game_globals::model_envmap_u_offset2};
constexpr u32 kVShift[3] = {game_globals::model_envmap_v_shift0,
                            game_globals::model_envmap_v_shift1,
                            game_globals::model_envmap_v_shift2};
constexpr u32 kVOffset[3] = {game_globals::model_envmap_v_offset0,
                             game_globals::model_envmap_v_offset1,
                             game_globals::model_envmap_v_offset2};
// Between the vertices at 0x80090000 and the records at 0x80092000; the 0x1000 bytes up to the
// records hold 512 normals of 8 bytes.
constexpr u32 kNormals = 0x80091000;

const kit::KindInfo& mapped() { return kit::kind_info(kit::kFt3Envmap); }

class Envmap : public FaceTest {
 protected:
  // The base goes first because it readies module memory; it sets the vertex pointer but not the
  // normals pointer.
  void SetUp() override {
    FaceTest::SetUp();
    set(kCurrentNormals, kNormals);
  }
  void draw() { call(kDraw, {mapped().draw[0], kRecords, count}); }
  // Mapping words as an executable would hold them: instruction bits around the shift field.
  void executable_words(u32 shift_bits) {
    // The shift field is bits 6 to 10, so 31 fills it: the first u word becomes 0x000217FF. The
    // offsets' low halves start at values other than 64, so a replacement shows.
    for (u32 k = 0; k < 3; ++k) {
      set(kUShift[k], 0x00021000u | shift_bits << 6 | 0x3F);
      set(kVShift[k], 0x00041000u | shift_bits << 6 | 0x02);
      set(kUOffset[k], 0x24420000u | 0x7FF0);
      set(kVOffset[k], 0x24630000u | 0x0010);
    }
  }
  u32 packet(u32 i) const { return kPackets + 32 * i; }
  // Corner k has u at 12 + 8k and v one byte later; the halves at 14 and 22 between them hold the
  // clut and the texture page.
  std::vector<u8> uvs(u32 i) const {
    return {byte(packet(i) + 12), byte(packet(i) + 13), byte(packet(i) + 20),
            byte(packet(i) + 21), byte(packet(i) + 28), byte(packet(i) + 29)};
  }
};

TEST_F(Envmap, TheMappingSetsEveryCornersShiftsAndOffsetsAndNothingElse) {
  executable_words(31);
  // Starting from all ones proves the old shift is cleared, not just ORed over: 0x000217FF must
  // become 0x0002117F for a shift of 5.
  call(kSetEnvmapMapping, {5, 4});
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(word(kUShift[k]), 0x00021000u | 5 << 6 | 0x3F) << k;
    EXPECT_EQ(word(kVShift[k]), 0x00041000u | 4 << 6 | 0x02) << k;
    EXPECT_EQ(word(kUOffset[k]), 0x24420000u | 64) << k;
    EXPECT_EQ(word(kVOffset[k]), 0x24630000u | 64) << k;
  }
}

TEST_F(Envmap, ThePreparedPacketIsARawTexturedTriangleOnTheOverridesPageAndClut) {
  set(kTpageOverride, 0xABCD001A);
  set(kClutOverride, 0x12347810);
  set(kCurrentPacket, kPackets);
  EXPECT_EQ(call(kPrepare, {mapped().prepare, 0, 0, 0}), 1u);
  EXPECT_EQ(byte(kPackets + 3), 7u);
  EXPECT_EQ(byte(kPackets + 7), 0x25u);
  // Only the override's low half is used, with bit 7 set for 8-bit texels: 0x001A becomes 0x009A.
  // The junk in the high halves must not reach the packet.
  EXPECT_EQ(half(kPackets + 22), 0x009Au);
  EXPECT_EQ(half(kPackets + 14), 0x7810u);
  EXPECT_EQ(word(kCurrentPacket), kPackets);  // packet building moves it on
}

TEST_F(Envmap, CornerCoordinatesComeFromTheRotatedNormalsShiftedAndOffset) {
  executable_words(0);
  call(kSetEnvmapMapping, {5, 3});
  faces({front(50, 10)});
  // Unrotated view: MAC1 and MAC2 are the normals' x and y.
  set_svector(kNormals, 0, 0, -4096);         // u 64 whatever the shift
  set_svector(kNormals + 8, -4096, 1024, 0);  // u (64 + 0x07FFFF80) mod 256 = 192
  set_svector(kNormals + 16, 2048, -2048, 0);
  draw();
  // -2048 is 0xFFFFF800; shifted right by 3 it is 0x1FFFFF00, and adding 64 leaves a low byte of
  // 64.
  const u8 v2 = static_cast<u8>(64 + (static_cast<u32>(-2048) >> 3));
  EXPECT_EQ(uvs(0), (std::vector<u8>{64, 64, 192, 64 + 128, 64 + 64, v2}));
  EXPECT_EQ(linked_entries().size(), 1u);
  EXPECT_EQ(word(kDrawnCount), 1u);
  EXPECT_EQ(word(packet(0)) >> 24, 7u);
}

TEST_F(Envmap, BackAndZeroDepthFacesKeepTheirCoordinatesAndAreNotLinked) {
  call(kSetEnvmapMapping, {2, 2});
  // Wound like front(), so its depth and not its facing gets it dropped.
  const std::vector<Vertex> zero = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};  // average depth 0
  faces({{{10, 10}, {10, 30}, {30, 10}}, zero});
  // With shifts of 2 these normals would map to u 58 and v 52, so a stray write could not pass for
  // the 0xEE filler.
  for (u32 v = 0; v < 6; ++v) set_svector(kNormals + 8 * v, 1000, 2000, -3000);
  for (u32 i = 0; i < 2; ++i) {
    for (u32 o = 8; o < 32; o += 4) set(packet(i) + o, 0xEEEEEEEE);
  }
  draw();
  EXPECT_TRUE(linked_entries().empty());
  EXPECT_EQ(word(kDrawnCount), 0u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(uvs(i), std::vector<u8>(6, 0xEE)) << i;
    EXPECT_NE(word(packet(i) + 8), 0xEEEEEEEEu) << i;  // x0 y0 and x1 y1 are rewritten
    EXPECT_NE(word(packet(i) + 16), 0xEEEEEEEEu) << i;
  }
  EXPECT_EQ(word(packet(0) + 24), 0xEEEEEEEEu);  // the back face's x2 y2 is not
  EXPECT_NE(word(packet(1) + 24), 0xEEEEEEEEu);
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  // Dropped faces are still reported, one call each in record order. The args leave out the tag,
  // so args[i] is word i + 1 of the logged record.
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(c[i].tag, kCallDropped);
    EXPECT_EQ(c[i].args[2], 8u);
    EXPECT_EQ(c[i].args[3], 0x07000000u);
    EXPECT_EQ(c[i].args[4], 0u);
    EXPECT_EQ(c[i].args[11], packet(i));
    EXPECT_EQ(c[i].args[13], 6u);
  }
}

TEST_F(Envmap, ThePacketPointerMovesOnePacketPerRecordAndNotForNone) {
  faces({front(10, 10), front(50, 10), front(90, 10)});
  for (u32 v = 0; v < 9; ++v) set_svector(kNormals + 8 * v, 0, 0, -4096);
  draw();
  EXPECT_EQ(word(kCurrentPacket), packet(3));
  EXPECT_EQ(word(kDrawnCount), 3u);
  const auto entries = linked_entries();
  ASSERT_EQ(entries.size(), 1u);
  // Equal depths share one table entry and each new packet goes to its head, so the last record is
  // sent first.
  EXPECT_EQ(chain(entries[0]), (std::vector<u32>{packet(2), packet(1), packet(0)}));
  set(kDrawnCount, 5);
  // Starting from 5, the drawn count would show a reset as well as a stray increment.
  count = 0;
  draw();
  EXPECT_EQ(word(kCurrentPacket), packet(3));
  EXPECT_EQ(word(kDrawnCount), 5u);
}

TEST_F(Envmap, AnOffScreenFaceGoesToTheWideViewWithTheMappedRevealKind) {
  set(kTracking, 1);
  set(kWideViewSwitch, 300 | 300 << 16);
  // Front-facing, but with every y at -50 or less it lies wholly above the screen, so only the
  // bounds can keep it out of the table.
  faces({{{-200, -100}, {500, -100}, {-200, -50}}});
  draw();
  const auto c = calls();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].tag, kCallKept);
  EXPECT_EQ(c[0].args[1], 3u);
  EXPECT_EQ(c[0].args[2], 8u);
  EXPECT_EQ(c[0].args[3], 7u);
  EXPECT_EQ(c[0].args[5], 0u);
  EXPECT_EQ(c[0].args[13], 6u);
  EXPECT_TRUE(linked_entries().empty());
}

using EnvmapModel = PosedModel;

TEST_F(EnvmapModel, OnATurningModelFrontFacesTakeTheHostsMappingAndBackFacesKeepTheirs) {
  // Overrides must be set before place_model, since the packets are checked for them right after
  // it.
  call(kSetTpageOverride, {640, 256});
  call(kSetClutOverride, {0, 480});
  place_model(cloud({kit::kFt3Envmap}, 106), 0);
  const u32 tpage = word(kTpageOverride) & 0xFFFF, clut = word(kClutOverride) & 0xFFFF;
  const u32 faces_count = static_cast<u32>(model_data.groups[0].primitives.size());
  for (u32 i = 0; i < faces_count; ++i) {
    EXPECT_EQ(byte(buffer + 32 * i + 7), 0x25u);
    EXPECT_EQ(half(buffer + 32 * i + 22), tpage | 0x80);
    EXPECT_EQ(half(buffer + 32 * i + 14), clut);
  }
  // These shifts must match the >> 2 and >> 3 in the expected values below.
  call(kSetEnvmapMapping, {2, 3});
  const u32 normals = word(model + off::kNormals);
  u32 mapped_faces = 0, kept = 0;
  std::vector<u8> before = bytes(buffer, 32 * faces_count);
  for (u32 frame = 0; frame < 5; ++frame) {
    pose(kTurn * frame / 9);
    draw(frame & 1, 0);
    EXPECT_EQ(chains(frame & 1), expected_frame(0).chains) << "frame " << frame;
    // Being linked decides the expectation: a linked face needs fresh coordinates, and any other
    // must still hold its earlier ones.
    const std::set<u32> linked_packets = linked(frame & 1);
    for (u32 i = 0; i < faces_count; ++i) {
      const u32 p = buffer + 32 * i;
      const kit::Primitive& face = model_data.groups[0].primitives[i];
      std::vector<u8> want(6);
      if (linked_packets.contains(p)) {
        ++mapped_faces;
        for (u32 k = 0; k < 3; ++k) {
          // A fresh state for each corner, as executing a command changes the registers.
          auto st = reference();
          load(st, 0, normals + 8 * face.indices[k]);
          // No translation is added and the product is shifted right by 12, so an unrotated view
          // would return the normal's own x and y in registers 25 and 26.
          gte_test::reference_execute(st, 0x00086012);  // the rotation times the normal
          want[2 * k] = static_cast<u8>(64 + (st.regs[25] >> 2));
          want[2 * k + 1] = static_cast<u8>(64 + (st.regs[26] >> 3));
        }
      } else {
        ++kept;
        for (u32 k = 0; k < 3; ++k) {
          want[2 * k] = before[32 * i + 12 + 8 * k];
          want[2 * k + 1] = before[32 * i + 13 + 8 * k];
        }
      }
      const std::vector<u8> got = {byte(p + 12), byte(p + 13), byte(p + 20),
                                   byte(p + 21), byte(p + 28), byte(p + 29)};
      EXPECT_EQ(got, want) << "frame " << frame << " face " << i;
    }
    // Taken again after each frame, so a face that turns away must keep the coordinates from the
    // last frame that mapped it.
    before = bytes(buffer, 32 * faces_count);
  }
  // Totals over all five frames; they stop the test from passing with one of the two branches
  // hardly run.
  EXPECT_GT(mapped_faces, 40u);
  EXPECT_GT(kept, 40u);
}

}  // namespace
}  // namespace models_envmap_test
}  // namespace models_test
