// TMD objects of every kind from the battle kit: packet sizes, packets built at every blend,
// and drawing under turning transforms checked against a host model on the coprocessor's host
// reference: which primitives are linked at which entries, their positions and lit colours,
// and the blend pages before them.
#include <map>
#include <set>

#include "battle_objects_fixture.h"
#include "gte/gte.h"
#include "qel_gpu/gpu.h"
#include "qel_testkit/battle/objects.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_objects_test {
namespace battle_objects_tmd_test {
namespace {

namespace bkit = qel_testkit::battle;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;

// Places TMD models in module memory, has the module build and draw their packets, and compares
// the result with a host model. The usual order is place_model, build, load, clear_ot and queue,
// then draw; primitive and packet walk the placed model to find addresses. load also copies the
// module's coprocessor control registers into host, so expect is meaningful only after it. The
// tests then compare expect's answers with the lists ot_lists reads, and the last one feeds both
// sides to software GPUs and compares video memory.
constexpr u32 kTmd = 0x80040000;
constexpr u32 kPackets = 0x80050400;
constexpr u32 kOt = 0x80060000;  // 4096 entries
constexpr u32 kOtEntries = 4096;
constexpr u32 kQueue = 0x80070000;
// The three matrices sit 32 bytes apart, at offsets 0, 32 and 64.
constexpr u32 kMatrices = kStaging;  // transform, light matrix, colour matrix
// The end mark of a primitive list, in the 24 address bits of a tag.
constexpr u32 kEnd = 0x00FFFFFF;
constexpr u32 kGteControl = gte::kControl;
// Turns an averaged depth into a table index: 900 >> 2 is 225. SetUp gives the module the same
// shift.
constexpr s32 kShift = 2;

// The low six bits of a coprocessor command choose the operation, 0x06 for NCLIP and 0x30 for
// RTPT.
constexpr u32 kNclip = 0x4B400006, kAvsz3 = 0x4B58002D, kAvsz4 = 0x4B68002E;
constexpr u32 kRtpt = 0x00080030, kRtps = 0x00080001, kNcs = 0x4AC8041E, kNct = 0x4AD80420;

// Every kind, lit and unlit.
std::vector<bkit::TmdKind> every_kind() {
  // Each bit of k sets one flag, the lowest bit the last one. The order matters to
  // TheLastRateBuiltStaysInTheModel, which picks a kind by its index.
  std::vector<bkit::TmdKind> kinds;
  for (u32 k = 0; k < 16; k++)
    kinds.push_back({(k & 8) != 0, (k & 4) != 0, (k & 2) != 0, (k & 1) != 0});
  return kinds;
}

struct Model {
  std::vector<bkit::TmdVector> vertices, normals;
  std::vector<bkit::TmdPrimitive> primitives;
};

// One primitive per kind, side by side at depths that differ, half of them wound backwards.
Model every_kind_model(u32 copies = 1) {
  // Each copy adds sixteen primitives, one per kind. Their values all derive from the running
  // number k, so a packet filled from the wrong primitive shows up.
  Model m;
  m.normals = {{0, 0, -4096}, {2896, 0, -2896}, {0, -4096, 0}, {-1000, 3000, -2000}};
  u32 k = 0;
  for (u32 copy = 0; copy < copies; copy++) {
    for (const bkit::TmdKind& kind : every_kind()) {
      // Cells are 50 apart, eight to a row, with centres from -175 to 175; k = 9 lands at (-125,
      // -125).
      const s16 cx = static_cast<s16>(static_cast<s32>(k % 8) * 50 - 175);
      const s16 cy = static_cast<s16>(static_cast<s32>(k / 8 % 8) * 50 - 175);
      const s16 z = static_cast<s16>(static_cast<s32>(k % 13) * 40 - 200);
      // It applies to k = 2, 5, 8 and so on. Swapping left and right reverses the winding, so one
      // view has both facings to keep and to drop.
      const s16 s = (k % 3 == 2) ? -20 : 20;  // a mirrored one faces the other way
      // Four vertices are added even for triangles, so primitive k starts at vertex 4k.
      const u16 base = static_cast<u16>(m.vertices.size());
      m.vertices.push_back({static_cast<s16>(cx - s), static_cast<s16>(cy - 20), z});
      m.vertices.push_back(
          {static_cast<s16>(cx + s), static_cast<s16>(cy - 20), static_cast<s16>(z + 7)});
      m.vertices.push_back(
          {static_cast<s16>(cx - s), static_cast<s16>(cy + 20), static_cast<s16>(z - 5)});
      m.vertices.push_back({static_cast<s16>(cx + s), static_cast<s16>(cy + 20), z});
      bkit::TmdPrimitive p;
      p.kind = kind;
      // Alternates the low mode bit, which the packet test expects to be replaced according to the
      // shading argument.
      p.mode_bits = static_cast<u8>(k & 1);
      p.vertices = {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2),
                    static_cast<u16>(base + 3)};
      p.normals = {static_cast<u16>(k % 4), static_cast<u16>((k + 1) % 4),
                   static_cast<u16>((k + 2) % 4)};
      for (u32 c = 0; c < 4; c++) {
        p.colors[c] = {static_cast<u8>(10 + k), static_cast<u8>(20 * c + 1),
                       static_cast<u8>(200 - k)};
        p.uv[c] = {static_cast<u8>(4 * c + k), static_cast<u8>(8 * c)};
      }
      p.cba = static_cast<u16>(0x7800 + k);
      // Bits 5 and 6 hold a blend rate that differs from one primitive to the next: k = 2 gives
      // 0x0145. This lets a build with blend 0 be checked for keeping each primitive's own rate.
      p.tsb = static_cast<u16>(0x0105 | (k & 3) << 5);
      m.primitives.push_back(p);
      k++;
    }
  }
  return m;
}

class Tmd : public BattleObjectsTest {
 protected:
  void SetUp() override {
    BattleObjectsTest::SetUp();
    set(kOtDepthShift, kShift);
  }
  // Sets object, which primitive, packet, build and draw rely on. It also restores the texture
  // page words, as build writes blend rates into them.
  void place_model(const Model& m) {
    const auto blob = bkit::build_tmd(m.vertices, m.normals, m.primitives);
    put(kTmd, blob);
    object = call(kTmdGetObject, {kTmd});
  }
  // Primitives vary in size, so they are walked from the first, whose offset at object + 16 is
  // relative to the object. Byte 1 counts the words after the 4-byte header: a count of 5 means a
  // step of 24 bytes.
  u32 primitive(u32 k) const {
    u32 p = object + word(object + 16);
    for (u32 i = 0; i < k; i++) p += 4 * (byte(p + 1) + 1u);
    return p;
  }
  // Packets lie end to end in model order. Byte 0 of a primitive is its packet's length in words,
  // to which the tag adds one.
  u32 packet(u32 k) const {
    u32 at = kPackets;
    for (u32 i = 0; i < k; i++) at += 4 * (byte(primitive(i)) + 1u);
    return at;
  }

  // The view: a rotation about x by a then about y by b (4.12 from the kit's table), pushed
  // back along z; lights from the kit's normals.
  HostMatrix view(u32 a, u32 b) {
    const s32 ca = qel_testkit::geometry_tables::cosine(a),
              sa = qel_testkit::geometry_tables::sine(a);
    const s32 cb = qel_testkit::geometry_tables::cosine(b),
              sb = qel_testkit::geometry_tables::sine(b);
    HostMatrix m;
    // Ry x Rx, products back to 4.12.
    m.m = {static_cast<s16>(cb),
           static_cast<s16>((sb * sa) >> 12),
           static_cast<s16>((sb * ca) >> 12),
           0,
           static_cast<s16>(ca),
           static_cast<s16>(-sa),
           static_cast<s16>(-sb),
           static_cast<s16>((cb * sa) >> 12),
           static_cast<s16>((cb * ca) >> 12)};
    // No vertex is more than about 400 units from the model's origin, so at a distance of 900 each
    // stays in front of the viewer however the model turns.
    m.t = {7, -11, 900};
    return m;
  }
  void load(const HostMatrix& m) {
    for (u32 i = 0; i < 9; i++) set_half(kMatrices + 2 * i, static_cast<u16>(m.m[i]));
    // Nine halfwords take 18 bytes and two more align the translation, which therefore starts at
    // byte 20.
    for (u32 i = 0; i < 3; i++) set(kMatrices + 20 + 4 * i, w(m.t[i]));
    // The general setup comes first, so the offset, screen distance and matrices set after it are
    // the ones left in the registers.
    call(kInitGeom);
    call(kSetGeomOffset, {160, 120});
    call(kSetGeomScreen, {300});
    call(kLoadTransform, {kMatrices});
    // Lights: one from the front-left, white; back colour dim.
    const s16 light[9] = {1000, -2000, -3000, 0, 0, 0, 0, 0, 0};
    const s16 color[9] = {4096, 0, 0, 3000, 0, 0, 2000, 0, 0};
    for (u32 i = 0; i < 9; i++) {
      set_half(kMatrices + 32 + 2 * i, static_cast<u16>(light[i]));
      set_half(kMatrices + 64 + 2 * i, static_cast<u16>(color[i]));
    }
    call(kLoadLights, {kMatrices + 32, kMatrices + 64, 20, 30, 40});
    // The host reference starts from the module's control registers as the calls left them.
    host = HostGte();
    // Copying all 32 registers gives expect the same rotation, lights, projection and depth
    // factors as the module. Loading another view without this step would leave host on the old
    // one.
    for (u32 r = 0; r < 32; r++) host.set_control(r, word(kGteControl + 4 * r));
  }
  // Each entry gets its own end mark instead of a link to its neighbour, so every list can be read
  // separately.
  void clear_ot() {
    for (u32 i = 0; i < kOtEntries; i++) set(kOt + 4 * i, kEnd);
  }
  // Every entry's list, head first.
  std::map<u32, std::vector<u32>> ot_lists() const {
    std::map<u32, std::vector<u32>> lists;
    // An entry with nothing linked gets no key, so the size of the map is the number of entries in
    // use.
    for (u32 i = 0; i < kOtEntries; i++) {
      u32 v = word(kOt + 4 * i) & 0xFFFFFF;
      // The guard ends the walk after 4096 links if a broken tag makes the list circular.
      for (u32 guard = 0; v != kEnd && guard < 4096; guard++) {
        // Tags keep only 24 address bits; the top byte is the packet length. Setting the high bit
        // gives back an address the readers accept.
        lists[i].push_back(0x80000000 | v);
        v = word(0x80000000 | v) & 0xFFFFFF;
      }
    }
    return lists;
  }

  struct Expected {
    bool linked = false;
    u32 entry = 0;
    std::array<u32, 4> xy{};
    std::array<u32, 3> rgb{};  // lit colours, when the kind lights
  };
  // The host model of one primitive's drawing under the loaded view.
  Expected expect(const Model& m, const bkit::TmdPrimitive& p, s32 depth_offset) {
    const bkit::TmdLayout& l = bkit::tmd_layout(p.kind);
    Expected e;
    auto normal = [&](u32 i) { return m.normals[p.normals[i]]; };
    // Lighting runs before the facing test, so rgb is filled even when the primitive is then
    // dropped. The drawing test compares colours for those too.
    if (l.normals == 1) {
      host.set_v(0, normal(0).x, normal(0).y, normal(0).z);
      host.run(kNcs);
      // Register 22 is the newest of the three colour results. A single normal leaves its colour
      // there, while three normals fill 20 to 22. The mask removes the code byte.
      e.rgb[0] = host.st.regs[22] & 0xFFFFFF;
    } else if (l.normals == 3) {
      for (u32 i = 0; i < 3; i++) host.set_v(i, normal(i).x, normal(i).y, normal(i).z);
      host.run(kNct);
      for (u32 i = 0; i < 3; i++) e.rgb[i] = host.st.regs[20 + i] & 0xFFFFFF;
    }
    auto v = [&](u32 c) { return m.vertices[p.vertices[c]]; };
    for (u32 c = 0; c < 3; c++) host.set_v(c, v(c).x, v(c).y, v(c).z);
    host.run(kRtpt);
    // FLAG is rewritten by each command, so it has to be read before NCLIP runs.
    const u32 flag = host.flag();
    host.run(kNclip);
    const s32 opz = host.d(24);
    s32 z = 0;
    if (l.corners == 3) {
      // Triangles are dropped when facing away or edge-on, and also when FLAG bit 14 says the last
      // screen x was clamped. Quads go by facing alone.
      if ((flag & (1u << 14)) != 0 || opz <= 0) return e;
      host.run(kAvsz3);
      z = host.d(7);
      for (u32 c = 0; c < 3; c++) e.xy[c] = host.st.regs[12 + c];
    } else {
      if (opz <= 0) return e;
      // These three must be saved now: RTPS pushes the fourth corner into the same queue, which
      // shifts the first one out and leaves the new one in register 14.
      for (u32 c = 0; c < 3; c++) e.xy[c] = host.st.regs[12 + c];
      host.set_v(0, v(3).x, v(3).y, v(3).z);
      host.run(kRtps);
      e.xy[3] = host.st.regs[14];
      host.run(kAvsz4);
      z = host.d(7);
    }
    // A depth of 900 with offset -60 gives 225 - 60 = 165. Anything below 5 is raised to 5, while
    // anything above 4095 is dropped, since the table has no such entry.
    s32 i = (z >> kShift) + depth_offset;
    if (i < 5) i = 5;
    if (i > 4095) return e;
    e.linked = true;
    e.entry = static_cast<u32>(i);
    return e;
  }

  // blend 0 leaves the primitives opaque and a higher value selects a rate; shading 1 sets the low
  // bit of the packet code and 0 clears it.
  void build(s32 blend, s32 shading = 0) {
    call(kTmdBuildPackets, {object, kPackets, w(blend), w(shading)});
  }
  void draw(s32 depth_offset, s32 blend) {
    call(kTmdDrawObject, {object, kPackets, kOt, w(depth_offset), w(blend)});
  }
  // Sets the area from which drawing takes its blend pages. It must be called before each draw
  // that blends, or pages continue from where the last draw stopped.
  void queue(u32 bytes) {
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + bytes);
  }

  u32 object = 0;
  HostGte host;
};

TEST_F(Tmd, PacketSizesFollowTheOutputLengths) {
  Model m = every_kind_model();
  place_model(m);
  // The object table follows the 12-byte TMD header.
  EXPECT_EQ(object, kTmd + 12);
  u32 expected = 0;
  for (const auto& p : m.primitives) expected += 4 * (bkit::tmd_layout(p.kind).output_words + 1);
  EXPECT_EQ(call(kTmdPacketSize, {object}), expected);

  // No primitives: size 0, and building and drawing touch nothing.
  place_model(Model{});
  EXPECT_EQ(call(kTmdPacketSize, {object}), 0u);
  set(kPackets, 0x12345678);
  clear_ot();
  build(3);
  queue(64);
  draw(0, 3);
  // The mark survives only if neither building nor drawing wrote a packet for the empty model.
  EXPECT_EQ(word(kPackets), 0x12345678u);
  EXPECT_TRUE(ot_lists().empty());
}

TEST_F(Tmd, PacketsTakeEveryKindsValuesAndTheBlendRate) {
  const Model m = every_kind_model();
  for (s32 blend : {0, 1, 4, 5, 7}) {
    // The model is placed anew for each blend because build writes the rate back into it, and
    // blend 0 takes its rate from there.
    place_model(m);
    build(blend, blend == 4 ? 1 : 0);
    for (u32 k = 0; k < m.primitives.size(); k++) {
      const bkit::TmdPrimitive& p = m.primitives[k];
      const bkit::TmdLayout& l = bkit::tmd_layout(p.kind);
      const u32 at = packet(k);
      SCOPED_TRACE(testing::Message() << "blend " << blend << " primitive " << k);
      EXPECT_EQ(byte(at + 3), l.output_words);
      u8 code = bkit::tmd_mode(p);
      // Bit 0 follows the shading argument, which is 1 only in the round with blend 4. Bit 1 marks
      // the primitive semi-transparent.
      code = static_cast<u8>(blend == 4 ? code | 1 : code & ~1);
      if (blend > 0) code |= 2;
      EXPECT_EQ(byte(at + 7), code);
      // A zero offset ends the list of colours, since byte 0 of a packet is part of its tag.
      for (u32 c = 0; c < 4 && l.packet_color[c] != 0; c++) {
        // Kinds without a colour of their own get 0x80, at which the GPU leaves texture brightness
        // unchanged.
        const bool lit_textured = l.color[0] == 0;
        for (u32 i = 0; i < 3; i++) {
          EXPECT_EQ(byte(at + l.packet_color[c] + i), lit_textured ? 0x80 : p.colors[c][i]) << c;
        }
      }
      if (l.uv[0] == 0) continue;
      for (u32 c = 0; c < l.corners; c++) {
        EXPECT_EQ(byte(at + l.packet_uv[c]), p.uv[c][0]);
        EXPECT_EQ(byte(at + l.packet_uv[c] + 1), p.uv[c][1]);
      }
      EXPECT_EQ(half(at + l.packet_clut), p.cba);
      // Blends 1 to 4 map to rates 0 to 3 and then repeat, so 5 is rate 0 and 7 is rate 2.
      const u16 rate = static_cast<u16>(blend > 0 ? (blend + 3) % 4 : (p.tsb >> 5) & 3);
      // The mask clears bits 5 and 6 only: 0x0145 with blend 4 becomes 0x0165.
      const u16 tsb = static_cast<u16>((p.tsb & 0xFF9F) | rate << 5);
      EXPECT_EQ(half(at + l.packet_tpage), tsb);
      EXPECT_EQ(half(primitive(k) + l.tsb), tsb) << "written back into the model";
    }
  }
}

TEST_F(Tmd, TheLastRateBuiltStaysInTheModel) {
  const Model m = every_kind_model();
  place_model(m);
  build(2);
  build(0);
  const u32 k = 1;  // unlit FT3
  const bkit::TmdLayout& l = bkit::tmd_layout(m.primitives[k].kind);
  EXPECT_EQ((half(primitive(k) + l.tsb) >> 5) & 3, 1u);
  EXPECT_EQ((half(packet(k) + l.packet_tpage) >> 5) & 3, 1u);
}

TEST_F(Tmd, DrawingLinksWhatTheHostModelKeepsUnderEveryBlend) {
  const Model m = every_kind_model(3);
  for (s32 blend = 0; blend < 8; blend++) {
    place_model(m);
    build(blend);
    load(view(static_cast<u32>(300 * blend), static_cast<u32>(450 * blend + 100)));
    clear_ot();
    // Ample room: 48 primitives with a page of 8 bytes each need at most 384 bytes.
    queue(4096);
    const s32 depth_offset = blend * 3 - 60;
    draw(depth_offset, blend);

    std::map<u32, std::vector<u32>> expected;
    std::set<u32> colors;
    u32 linked = 0;
    for (u32 k = 0; k < m.primitives.size(); k++) {
      const bkit::TmdPrimitive& p = m.primitives[k];
      const bkit::TmdLayout& l = bkit::tmd_layout(p.kind);
      const Expected e = expect(m, p, depth_offset);
      SCOPED_TRACE(testing::Message() << "blend " << blend << " primitive " << k);
      const u32 at = packet(k);
      for (u32 i = 0; i < l.normals; i++) {
        EXPECT_EQ(word(at + l.packet_color[i]) & 0xFFFFFF, e.rgb[i]);
        colors.insert(e.rgb[i]);
      }
      // Lit colours go into the low three bytes of the same word, so this shows that they left the
      // code byte alone.
      EXPECT_EQ(byte(at + 7), (bkit::tmd_mode(p) & ~1) | (blend > 0 ? 2 : 0)) << "the code kept";
      if (!e.linked) continue;
      linked++;
      auto& list = expected[e.entry];
      // Each new packet is linked at the head, so later primitives come first. The page goes in
      // after its primitive and so ends up just before it, where the GPU meets it first.
      list.insert(list.begin(), at);
      if (blend > 0) list.insert(list.begin(), 0);  // a blend page, checked below
      for (u32 c = 0; c < l.corners; c++) EXPECT_EQ(word(at + l.packet_xy[c]), e.xy[c]) << c;
      EXPECT_EQ(byte(at + 3), l.output_words) << "the tag's length";
    }
    ASSERT_GT(linked, 8u) << "the view keeps some";
    EXPECT_GT(colors.size(), 3u) << "the lights tell the normals apart";
    ASSERT_LT(linked, m.primitives.size()) << "and drops some";
    auto lists = ot_lists();
    // With equal sizes here and for each list below, walking the expected entries alone also rules
    // out extra links.
    ASSERT_EQ(lists.size(), expected.size()) << "blend " << blend;
    for (auto& [entry, list] : expected) {
      ASSERT_EQ(lists[entry].size(), list.size()) << entry;
      for (u32 i = 0; i < list.size(); i++) {
        if (list[i] != 0) {
          EXPECT_EQ(lists[entry][i], list[i]);
          continue;
        }
        const u32 page = lists[entry][i];
        EXPECT_GE(page, kQueue);
        EXPECT_LT(page, kQueue + 4096);
        EXPECT_EQ(byte(page + 3), 1u);
        // A draw mode command with the rate in bits 5 and 6: blend 3 is rate 2, giving 0xE1000040.
        EXPECT_EQ(word(page + 4), 0xE1000000u | static_cast<u32>((blend + 3) % 4) << 5);
      }
    }
    // Each linked primitive takes one 8-byte page when blending, and a dropped one takes none.
    EXPECT_EQ(word(kQueueNextFree), kQueue + (blend > 0 ? 8 * linked : 0));
    if (blend > 0) {
      EXPECT_EQ(word(kBlendTpage + 4), 0xE1000000u | static_cast<u32>((blend + 3) % 4) << 5);
    }
  }
}

TEST_F(Tmd, LowIndicesGoToEntryFiveHighOnesAreDroppedAndAFullAreaDropsOnlyThePage) {
  const Model m = every_kind_model();
  place_model(m);
  build(1);
  load(view(0, 0));
  std::vector<Expected> kept;
  // The offset outweighs any index this view produces, so each kept primitive lands on entry 5.
  for (const auto& p : m.primitives) kept.push_back(expect(m, p, -4000));
  clear_ot();
  // A third page would end at byte 24, past the 17 bytes given.
  queue(8 * 2 + 1);  // room for two pages
  draw(-4000, 1);
  auto lists = ot_lists();
  ASSERT_EQ(lists.size(), 1u);
  const auto& at5 = lists[5];
  u32 linked = 0;
  for (const Expected& e : kept) linked += e.linked;
  EXPECT_EQ(at5.size(), linked + 2) << "every primitive, only two pages";
  EXPECT_EQ(word(kQueueNextFree), kQueue + 16);

  clear_ot();
  // Depth is never negative, so the index is at least 5000.
  draw(5000, 0);
  EXPECT_TRUE(ot_lists().empty()) << "every index above 4095";
}

// The GPU device draws the module's table as it draws the host model's packets, which are
// made here from the primitives, the blend rate and the host model's positions and colours.
TEST_F(Tmd, TheDeviceDrawsTheTableAsItDrawsTheHostModelsPackets) {
  const Model m = every_kind_model(2);
  // The blank device gets the same setup but no primitives. Without it, two pictures that were
  // both empty would pass as equal.
  qel_gpu::Gpu module_gpu, host_gpu, blank;
  for (qel_gpu::Gpu* gpu : {&module_gpu, &host_gpu, &blank}) {
    // Draw area over the whole of video memory, no offset; a texture pattern to sample.
    for (const u32 word : {0xE3000000u, 0xE407FFFFu, 0xE5000000u, 0xE6000000u})
      gpu->write_gp0(word);
    gpu->write_gp0(0xA0000000);
    gpu->write_gp0(0);
    gpu->write_gp0(256u << 16 | 512);
    // Each word carries two pixels, hence half of 512 x 256. The OR keeps every pixel non-zero,
    // because a texel of 0 is not drawn; the model's texture pages use 15-bit texels, so they read
    // these halfwords directly.
    for (u32 i = 0; i < 512 * 256 / 2; ++i) gpu->write_gp0(((i * 2654435761u) >> 7) | 0x00010001);
  }
  // Video memory is not cleared between rounds, so the final comparison covers the three pictures
  // drawn over one another.
  for (s32 blend : {0, 2, 5}) {
    place_model(m);
    build(blend);
    load(view(static_cast<u32>(200 + 300 * blend), static_cast<u32>(450 * blend)));
    clear_ot();
    queue(4096);
    draw(0, blend);
    std::map<u32, std::vector<std::vector<u32>>> host_lists;
    for (const bkit::TmdPrimitive& p : m.primitives) {
      const bkit::TmdLayout& l = bkit::tmd_layout(p.kind);
      const Expected e = expect(m, p, 0);
      if (!e.linked) continue;
      // Includes room for the tag, so that the layout's offsets apply unchanged; the tag itself
      // stays zero and is left out of the words sent.
      std::vector<u8> packet(4 * (l.output_words + 1), 0);
      auto put32 = [&](u32 at, u32 v) { std::memcpy(packet.data() + at, &v, 4); };
      auto put16 = [&](u32 at, u16 v) { std::memcpy(packet.data() + at, &v, 2); };
      for (u32 c = 0; c < 4 && l.packet_color[c] != 0; c++) {
        for (u32 i = 0; i < 3; i++) {
          u8 v = l.color[0] == 0 ? 0x80 : p.colors[c][i];
          // Corners with a normal take the lit colour, red in the lowest byte.
          if (c < l.normals) v = static_cast<u8>(e.rgb[c] >> (8 * i));
          packet[l.packet_color[c] + i] = v;
        }
      }
      packet[7] = static_cast<u8>((bkit::tmd_mode(p) & ~1) | (blend > 0 ? 2 : 0));
      if (l.uv[0] != 0) {
        for (u32 c = 0; c < l.corners; c++) {
          packet[l.packet_uv[c]] = p.uv[c][0];
          packet[l.packet_uv[c] + 1] = p.uv[c][1];
        }
        put16(l.packet_clut, p.cba);
        const u16 rate = static_cast<u16>(blend > 0 ? (blend + 3) % 4 : (p.tsb >> 5) & 3);
        put16(l.packet_tpage, static_cast<u16>((p.tsb & 0xFF9F) | rate << 5));
      }
      for (u32 c = 0; c < l.corners; c++) put32(l.packet_xy[c], e.xy[c]);
      std::vector<u32> words(l.output_words);
      std::memcpy(words.data(), packet.data() + 4, 4 * l.output_words);
      auto& list = host_lists[e.entry];
      list.insert(list.begin(), words);
      // Inserted after its primitive, so the rate is set before the primitive is drawn.
      if (blend > 0)
        list.insert(list.begin(), {0xE1000000u | static_cast<u32>((blend + 3) % 4) << 5});
    }
    const auto lists = ot_lists();
    // Runs from entry 4095 down to 0, far to near, so nearer primitives cover those behind. Both
    // devices must get the same order, as overlaps and blending depend on it.
    for (u32 i = kOtEntries; i-- > 0;) {
      if (const auto it = lists.find(i); it != lists.end()) {
        for (const u32 at : it->second) {
          // Skips the tag, whose top byte gives the number of words to send.
          const u32* w = reinterpret_cast<const u32*>(memory + at + 4);
          module_gpu.write_gp0_words(std::vector<u32>(w, w + byte(at + 3)));
        }
      }
      if (const auto it = host_lists.find(i); it != host_lists.end()) {
        for (const auto& words : it->second) host_gpu.write_gp0_words(words);
      }
    }
  }
  const auto a = module_gpu.vram(), h = host_gpu.vram(), b = blank.vram();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), h.begin(), h.end())) << "the same picture";
  EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "something was drawn";
}

}  // namespace
}  // namespace battle_objects_tmd_test
}  // namespace battle_objects_test
