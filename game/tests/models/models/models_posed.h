// Models of the kit's builder placed, built and posed in front of the eye for the suites that
// check whole frames: a cloud of small faces, a turning pose, the ordering table's chains and
// linked packets, the host model's chains, and the coprocessor's registers for the reference.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "models_fixture.h"
#include "models_reference.h"
#include "tests/gte/gte/gte_reference.h"

namespace models_test {

constexpr u32 kOts[2] = {0x80100000, 0x80110000};
constexpr u32 kModelOtEntries = 0x4000;
constexpr u32 kPose = kStaging + 0x100;
constexpr double kTurn = 2 * 3.14159265358979323846;

// Small faces over a cloud of vertices in front of the eye, about half of them turned away and
// some beyond the screen's edges, in groups of the given kinds.
inline kit::Model cloud(std::initializer_list<kit::Kind> kinds, u32 seed) {
  std::mt19937 random(seed);
  const auto between = [&](int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(random);
  };
  kit::Model m;
  for (int i = 0; i < 120; ++i) {
    m.vertices.push_back({static_cast<s16>(between(-300, 300)),
                          static_cast<s16>(between(-220, 220)),
                          static_cast<s16>(between(-200, 200))});
    const double a = between(0, 4095) * kTurn / 4096, b = between(-1024, 1024) * kTurn / 8192;
    m.normals.push_back({static_cast<s16>(4096 * std::cos(b) * std::cos(a)),
                         static_cast<s16>(4096 * std::sin(b)),
                         static_cast<s16>(4096 * std::cos(b) * std::sin(a))});
  }
  for (const kit::Kind kind : kinds) {
    const kit::KindInfo& info = kit::kind_info(kind);
    kit::Group g{kind, {}};
    for (int f = 0; f < 30; ++f) {
      kit::Primitive p;
      const int base = between(0, 110);
      p.indices = {static_cast<u16>(base), static_cast<u16>(base + between(1, 3)),
                   static_cast<u16>(base + between(4, 6)), static_cast<u16>(base + between(7, 9))};
      for (u32 b = 0; b < info.aux_bytes; ++b) p.aux.push_back(static_cast<u8>(between(0, 255)));
      // The kind's GPU code, the textured ones with the raw-texture bit set.
      if (p.aux.size() > 3)
        p.aux[3] = static_cast<u8>((info.textured ? 0x25 : 0x20) | (info.vertices == 4 ? 0x08 : 0) |
                                   (info.gouraud ? 0x10 : 0));
      g.primitives.push_back(p);
    }
    m.groups.push_back(g);
  }
  m.box_min = {-300, -220, -200};
  m.box_max = {300, 220, 200};
  return m;
}

class PosedModel : public ModelsTest {
 protected:
  void place_model(const kit::Model& m, s32 lighting) {
    model_data = m;
    const u32 group = place(kit::build_group(std::vector<kit::Model>{m}));
    model = group + 16;
    ASSERT_EQ(call(kRelocateGroup, {group}), 1u);
    call(kAllocPacketBuffers, {model, kStaging, kStaging + 4});
    buffer = word(kStaging);
    set(kClutOverrideDisabled, 1);
    call(kBuildPackets, {model, buffer, static_cast<u32>(lighting)});
    built = bytes(buffer, word(model + off::kPacketSize));
    plain_view(256, 160, 120);
    call(kSetScreenBounds, {320, 240});
    set(kOtDepthShift, 2);
    set(kBoxTestMode, 0);
  }
  // A turn about y and a tilt about x, 600 units in front of the eye; every depth is positive.
  void pose(double turn) {
    const double t = 0.4;
    const double r[3][3] = {
        {std::cos(turn), 0, std::sin(turn)},
        {std::sin(t) * std::sin(turn), std::cos(t), -std::sin(t) * std::cos(turn)},
        {-std::cos(t) * std::sin(turn), std::sin(t), std::cos(t) * std::cos(turn)}};
    for (u32 i = 0; i < 3; ++i)
      for (u32 j = 0; j < 3; ++j)
        set_half(kPose + 6 * i + 2 * j, static_cast<u16>(std::lround(4096 * r[i][j])));
    set(kPose + 20, 0);
    set(kPose + 24, 0);
    set(kPose + 28, 600);
  }
  void draw(u32 b, u32 variant) {
    for (u32 i = 0; i < kModelOtEntries; ++i) set(kOts[b] + 4 * i, kTerminator);
    call(kLoadTransform, {kPose});
    call(kDrawSpriteModel, {model, buffer, kOts[b], variant});
  }
  std::set<u32> linked(u32 b) const {
    std::set<u32> out;
    for (u32 i = 0; i < kModelOtEntries; ++i)
      for (u32 link = word(kOts[b] + 4 * i) & 0xFFFFFF; link != kTerminator && out.size() < 5000;
           link = word(0x80000000 | link) & 0xFFFFFF)
        out.insert(0x80000000 | link);
    return out;
  }
  // The table's chains as the host model of the depth-ordered loops gives them.
  std::map<u32, std::vector<u32>> chains(u32 b) const {
    std::map<u32, std::vector<u32>> out;
    for (u32 i = 0; i < kModelOtEntries; ++i)
      for (u32 link = word(kOts[b] + 4 * i) & 0xFFFFFF; link != kTerminator && out[i].size() < 5000;
           link = word(0x80000000 | link) & 0xFFFFFF)
        out[i].push_back(0x80000000 | link);
    std::erase_if(out, [](const auto& e) { return e.second.empty(); });
    return out;
  }
  ReferenceFrame expected_frame(u32 variant) const {
    ReferenceView v;
    for (u32 r = 0; r < 32; ++r) v.control[r] = word(kGteControl + 4 * r);
    v.x_limit = word(kScreenXLimit);
    v.y_limit = word(kScreenYLimit);
    v.depth_shift = 2;
    return reference_frame(model_data, buffer, v, variant);
  }
  u32 built_word(u32 p) const {
    u32 w;
    std::memcpy(&w, built.data() + (p - buffer), 4);
    return w;
  }
  gte_test::GteState reference() const {
    gte_test::GteState st;
    for (u32 r = 0; r < 32; ++r) st.regs[32 + r] = word(kGteControl + 4 * r);
    return st;
  }
  void load(gte_test::GteState& st, u32 slot, u32 address) const {
    st.regs[2 * slot] = word(address);
    st.regs[2 * slot + 1] = static_cast<u32>(static_cast<s32>(shalf(address + 4)));
  }

  kit::Model model_data;
  u32 model = 0, buffer = 0;
  std::vector<u8> built;
};

}  // namespace models_test
