// Faces placed by hand at exact screen positions for the draw loops' suites: an unrotated view
// whose screen distance equals the vertices' depth, the records, packets and ordering table at
// fixed addresses, and readers of the table's chains.
#pragma once

#include "models_fixture.h"

namespace models_test {

constexpr s16 kDepth = 256;
constexpr u32 kVertices = 0x80090000;
constexpr u32 kRecords = 0x80092000;
constexpr u32 kPackets = 0x80094000;
constexpr u32 kOtBase = 0x80100000;  // 16,384 entries for a depth shift of 2
constexpr u32 kOtEntries = 0x4000;

struct Vertex {
  s16 x, y, z = kDepth;
};

class FaceTest : public ModelsTest {
 protected:
  void SetUp() override {
    ModelsTest::SetUp();
    plain_view(kDepth);
    call(kSetScreenBounds, {320, 240});
    set(kOtDepthShift, 2);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOtBase + 4 * i, kTerminator);
    set(kCurrentVertices, kVertices);
    set(kOt, kOtBase);
    set(kCurrentPacket, kPackets);
    set(kDrawnCount, 0);
    set(kCalls, 0);
  }
  // Faces of the given vertices, one record each.
  void faces(std::initializer_list<std::vector<Vertex>> list) {
    u32 v = 0, r = 0;
    for (const auto& face : list) {
      for (u32 k = 0; k < 4; ++k)
        set_half(kRecords + 8 * r + 2 * k, static_cast<u16>(v + (k < face.size() ? k : 0)));
      for (const Vertex& p : face) set_svector(kVertices + 8 * v++, p.x, p.y, p.z);
      ++r;
    }
    count = r;
  }
  void draw(kit::Kind kind, u32 order) {
    call(kDraw, {kit::kind_info(kind).draw[order], kRecords, count});
  }
  u32 packet(const kit::Kind kind, u32 i) const {
    return kPackets + kit::kind_info(kind).packet_bytes * i;
  }
  // The packets linked at entry `index`, first sent first.
  std::vector<u32> chain(u32 index) const {
    std::vector<u32> out;
    for (u32 link = word(kOtBase + 4 * index) & 0xFFFFFF; link != kTerminator && out.size() < 100;
         link = word(0x80000000 | link) & 0xFFFFFF)
      out.push_back(0x80000000 | link);
    return out;
  }
  std::vector<u32> linked_entries() const {
    std::vector<u32> out;
    for (u32 i = 0; i < kOtEntries; ++i)
      if (word(kOtBase + 4 * i) != kTerminator) out.push_back(i);
    return out;
  }
  static u32 xy(s32 x, s32 y) { return static_cast<u32>(x & 0xFFFF) | static_cast<u32>(y) << 16; }

  u32 count = 0;
};

// A front-facing triangle (clockwise on screen, y down) at depth 256.
inline std::vector<Vertex> front(s16 x, s16 y) {
  return {{x, y}, {static_cast<s16>(x + 20), y}, {x, static_cast<s16>(y + 20)}};
}
inline std::vector<Vertex> front_quad(s16 x, s16 y) {
  return {{x, y},
          {static_cast<s16>(x + 20), y},
          {x, static_cast<s16>(y + 20)},
          {static_cast<s16>(x + 20), static_cast<s16>(y + 20)}};
}

}  // namespace models_test
