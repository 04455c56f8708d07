// The lit and depth-cued draw routines on faces placed at exact screen positions, checked
// against the host reference of the coprocessor: the colour words of each row, the lighting
// records stepped per face, the zero-depth and counting rules, the hooks' arguments, and the
// model lights and colour.
#include <array>
#include <optional>
#include <string>

#include "models/global_addresses.h"
#include "models_faces.h"
#include "models_posed.h"
#include "tests/gte/gte/gte_reference.h"

namespace models_test {
namespace models_lighting_test {
namespace {

// SetUp points the module's current normals and lighting record pointer at these two areas. Vertex
// normals are 8-byte SVECTORs, so normal i sits at kNormals + 8 * i, while the step between
// records in kCache depends on the row being drawn.
constexpr u32 kNormals = 0x80091000;
constexpr u32 kCache = 0x80093000;
// The three 20-byte records end at +0x23C. The single-light test puts its own record 100 bytes in,
// at +0x264, which still ends below kRotation at +0x300.
constexpr u32 kLightRecords = kStaging + 0x200;  // three ModelLight records
constexpr u32 kRotation = kStaging + 0x300;
constexpr u32 kLightDirections = game_globals::model_light_directions,
              kLightColors = game_globals::model_light_colors,
              kModelColor = game_globals::model_color;
// Coprocessor command words for the host reference. NCS and NCT light one and three normals, and
// NCCS and NCCT also multiply by the colour in RGBC.
constexpr u32 kNcs = 0xC8041E, kNccs = 0x108041B, kNct = 0xD80420, kNcct = 0x118043F;
constexpr u32 kDpcs = 0x780010;
// The first four are data registers and index GteState::regs directly. The k names are control
// registers, numbered from 0 as gte_control takes them; in GteState::regs they would sit 32
// higher.
enum : u32 { RGBC = 6, IR0 = 8, RGB0 = 20, RGB2 = 22, kRbk = 13, kRfc = 21, kDqa = 27, kDqb = 28 };

// The routines by their dispatch map addresses, with their rows.
struct Row {
  const char* name;
  u32 routine;
  // xy_stride is the distance between vertices inside a packet, and in the Gouraud rows also
  // between their colour words. The top byte of tag counts the words after the tag, so 0x04 goes
  // with 4 * (4 + 1) = 20 packet bytes. record_bytes is the step per face in kCache: 12 is a
  // colour word and a normal, 8 a normal, 4 a colour word, 0 no step. An order of 1 marks the rows
  // that sort by the largest depth.
  u32 vertices, xy_stride, tag, packet_bytes, reveal_kind, record_bytes, order;
};
constexpr Row kF3Lit = {"f3_lit", 0x8002ED20, 3, 4, 0x04000000, 20, 3, 12, 0};
constexpr Row kFt3Lit = {"ft3_lit", 0x8002F2E0, 3, 8, 0x07000000, 32, 2, 8, 0};
constexpr Row kF4Lit = {"f4_lit", 0x8002F8D0, 4, 4, 0x05000000, 24, 3, 12, 0};
constexpr Row kFt4Lit = {"ft4_lit", 0x8002FAE8, 4, 8, 0x09000000, 40, 2, 8, 0};
constexpr Row kG3Lit = {"g3_lit", 0x8002F6B4, 3, 8, 0x06000000, 28, 5, 4, 0};
constexpr Row kGt3Lit = {"gt3_lit", 0x8002F4B4, 3, 12, 0x09000000, 40, 4, 0, 0};
constexpr Row kFt3Cued = {"ft3_cued", 0x8002EF0C, 3, 8, 0x07000000, 32, 1, 0, 0};
constexpr Row kFt3CuedFar = {"ft3_cued_far", 0x8002F0E4, 3, 8, 0x07000000, 32, 1, 0, 1};
constexpr Row kFt4Cued = {"ft4_cued", 0x8002FCFC, 4, 8, 0x09000000, 40, 1, 0, 0};
constexpr Row kFt4CuedFar = {"ft4_cued_far", 0x8002FF0C, 4, 8, 0x09000000, 40, 1, 0, 1};
constexpr Row kRows[] = {kF3Lit,  kFt3Lit,  kF4Lit,      kFt4Lit,  kG3Lit,
                         kGt3Lit, kFt3Cued, kFt3CuedFar, kFt4Cued, kFt4CuedFar};

// The direction is the way the light shines and need not have unit length, since setting the light
// normalises it. In the colours 4096 stands for full strength.
struct Light {
  s32 x, y, z;
  u16 r, g, b;
};

class Lit : public FaceTest {
 protected:
  // Tests that loop over rows call this again for each row, because a draw can move the lighting
  // record pointer and leaves its counts, links and log behind.
  void SetUp() override {
    FaceTest::SetUp();
    set(kCurrentNormals, kNormals);
    set(kLitColorCache, kCache);
    // Three lights shining into the screen (toward +z), from the left, above and straight on.
    set_lights(
        {{1, 0, 2, 4096, 2048, 1024}, {0, 1, 3, 1024, 4096, 2048}, {0, 0, 1, 2000, 2000, 4000}});
    // The background colour, with 4096 as full strength. It is different in each channel and never
    // zero, so swapped channels show up and a face turned from the lights still gets a colour.
    gte_control(kRbk, 0x200);
    gte_control(kRbk + 1, 0x300);
    gte_control(kRbk + 2, 0x100);
  }
  // Writes each light as a 20-byte record, three 32-bit direction words and then three 16-bit
  // colours at +12, and sets it under its position in the list. Slots past the end of the list
  // keep what they held, and the module takes three lights at most.
  void set_lights(std::initializer_list<Light> lights) {
    u32 n = 0;
    for (const Light& l : lights) {
      const u32 at = kLightRecords + 20 * n;
      const s32 d[3] = {l.x, l.y, l.z};
      const u16 c[3] = {l.r, l.g, l.b};
      for (u32 i = 0; i < 3; ++i) set(at + 4 * i, static_cast<u32>(d[i] * 1000));
      for (u32 i = 0; i < 3; ++i) set_half(at + 12 + 2 * i, c[i]);
      call(kSetLight, {n, at});
      ++n;
    }
    // With 4096 as 1.0, the identity makes the light matrix equal the stored directions, so
    // normals given in a test are already in the space of the lights.
    const u16 identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    for (u32 i = 0; i < 9; ++i) set_half(kRotation + 2 * i, identity[i]);
    // This call leaves the light directions in the rotation registers, so a draw straight after it
    // would project vertices through them. The view has to be loaded after the lights, not before.
    call(kLoadLightMatrix, {kRotation});
    plain_view(kDepth);  // the drawing's own rotation again
  }
  void draw(const Row& row) { call(kDraw, {row.routine, kRecords, count}); }
  u32 packet_of(const Row& row, u32 i) const { return kPackets + row.packet_bytes * i; }

  // The coprocessor as the module holds it, for the reference.
  gte_test::GteState reference() const {
    gte_test::GteState st;
    for (u32 r = 0; r < 32; ++r) st.regs[r] = gte_data(r);
    for (u32 r = 0; r < 32; ++r) st.regs[32 + r] = word(kGteControl + 4 * r);
    return st;
  }
  // A vector takes two data registers, x and y packed in the first and z alone in the second. The
  // z must be sign-extended from 16 bits, as most normals here have a negative one.
  void load_normal(gte_test::GteState& st, u32 slot, u32 address) const {
    st.regs[2 * slot] = word(address);
    st.regs[2 * slot + 1] = static_cast<u32>(static_cast<s32>(shalf(address + 4)));
  }
  // The lighting rule of one normal: NCS, or NCCS of a colour word.
  u32 flat(u32 normal, std::optional<u32> colour) const {
    auto st = reference();
    load_normal(st, 0, normal);
    if (colour) st.regs[RGBC] = *colour;
    gte_test::reference_execute(st, colour ? kNccs : kNcs);
    return st.regs[RGB2];
  }
  // The triple commands push one colour per normal, so the FIFO ends with the first vertex in RGB0
  // and the third in RGB2.
  std::array<u32, 3> vertex(std::array<u32, 3> normals, std::optional<u32> colour) const {
    auto st = reference();
    for (u32 k = 0; k < 3; ++k) load_normal(st, k, normals[k]);
    if (colour) st.regs[RGBC] = *colour;
    gte_test::reference_execute(st, colour ? kNcct : kNct);
    return {st.regs[RGB0], st.regs[RGB0 + 1], st.regs[RGB2]};
  }
  void set_normal(u32 i, s16 x, s16 y, s16 z) { set_svector(kNormals + 8 * i, x, y, z); }
  // A back face, then two front faces: each linked face is lit with its own record.
  void back_then_two_front(u32 vertices) {
    // The first face winds the opposite way to the front ones. It is culled but still owns packet
    // 0 and record 0, so a routine that stepped its pointers for linked faces alone would give
    // face 1 the wrong record.
    if (vertices == 3) {
      faces({{{10, 10}, {10, 30}, {30, 10}}, front(50, 10), front(90, 10)});
    } else {
      faces({{{10, 10}, {10, 30}, {30, 10}, {30, 30}}, front_quad(50, 10), front_quad(90, 10)});
    }
  }
};

TEST_F(Lit, FlatFacesTakeTheLightOfTheirOwnRecordWhateverWasCulledBefore) {
  const std::array<s16, 3> normals[3] = {{0, 0, -4096}, {-2000, 1000, -3000}, {300, -4000, -800}};
  for (const Row& row : {kF3Lit, kFt3Lit, kF4Lit, kFt4Lit}) {
    SetUp();
    back_then_two_front(row.vertices);
    const bool coloured = row.record_bytes == 12;
    for (u32 k = 0; k < 3; ++k) {
      const u32 r = kCache + row.record_bytes * k;
      // Red and blue change with k (200, 199, 198 and 40, 41, 42), so a colour taken from a
      // neighbouring record does not match.
      if (coloured) set(r, 0x20000000u | (40u + k) << 16 | 90u << 8 | (200u - k));
      const u32 n = coloured ? r + 4 : r;
      set_half(n, static_cast<u16>(normals[k][0]));
      set_half(n + 2, static_cast<u16>(normals[k][1]));
      set_half(n + 4, static_cast<u16>(normals[k][2]));
      set(packet_of(row, k) + 4, 0x2D000000u | 0x123456);  // the prepared code byte
    }
    draw(row);
    EXPECT_EQ(word(packet_of(row, 0) + 4), 0x2D123456u) << row.name;  // culled: not coloured
    for (u32 k = 1; k < 3; ++k) {
      const u32 r = kCache + row.record_bytes * k;
      // A record with a colour supplies the whole word, so its code byte 0x20 replaces the
      // prepared 0x2D. Without one, the three colour bytes change and 0x2D stays.
      const u32 want =
          coloured ? flat(r + 4, word(r)) : (0x2D000000u | (flat(r, std::nullopt) & 0xFFFFFF));
      EXPECT_EQ(word(packet_of(row, k) + 4), want) << row.name << " face " << k;
      EXPECT_NE(want & 0xFFFFFF, 0u) << row.name;  // the lights reach it
    }
    // The pointer passes the culled face's record too: for f3_lit it ends at kCache + 3 * 12 =
    // kCache + 36.
    EXPECT_EQ(word(kLitColorCache), kCache + 3 * row.record_bytes) << row.name;
    EXPECT_EQ(word(kDrawnCount), 2u) << row.name;
    // Both front faces lie at the same depth and so share one ordering table entry, though two
    // faces were counted.
    EXPECT_EQ(linked_entries().size(), 1u) << row.name;
  }
}

TEST_F(Lit, GouraudFacesTakeTheLightOfTheirVertexNormals) {
  for (const Row& row : {kG3Lit, kGt3Lit}) {
    SetUp();
    back_then_two_front(3);
    // Nine different normals, three to a face: face k uses numbers 3k to 3k + 2, which start at
    // kNormals + 24 * k. Their z runs from -4000 to -3200, so they all point back toward the
    // viewer and the lights reach them.
    for (u32 v = 0; v < 9; ++v)
      set_normal(v, static_cast<s16>(-400 * v), static_cast<s16>(300 * v - 1200),
                 static_cast<s16>(-4000 + 100 * v));
    for (u32 k = 0; k < 3; ++k) {
      set(kCache + 4 * k, 0x30000000u | (100u + 20 * k) << 16 | 150u << 8 | 60u);
      set(packet_of(row, k) + 4, 0x34000000u);
    }
    draw(row);
    const bool coloured = row.record_bytes == 4;
    for (u32 k = 1; k < 3; ++k) {
      const u32 p = packet_of(row, k);
      const std::array<u32, 3> n = {kNormals + 24 * k, kNormals + 24 * k + 8,
                                    kNormals + 24 * k + 16};
      const auto want =
          vertex(n, coloured ? std::optional<u32>(word(kCache + 4 * k)) : std::nullopt);
      EXPECT_EQ(word(p + 4), coloured ? want[0] : (0x34000000u | (want[0] & 0xFFFFFF)))
          << row.name << k;
      // The second and third colour words are compared whole. For gt3_lit their top byte comes
      // from RGBC, which the reference copied as the draw left it.
      EXPECT_EQ(word(p + 4 + row.xy_stride), want[1]) << row.name << k;
      EXPECT_EQ(word(p + 4 + 2 * row.xy_stride), want[2]) << row.name << k;
    }
    EXPECT_EQ(word(packet_of(row, 0) + 4), 0x34000000u) << row.name;
    // The last face's normals stay in the scratchpad for the wide view's hook.
    EXPECT_EQ(word(0x1F800000), kNormals + 48) << row.name;
    EXPECT_EQ(word(0x1F800008), kNormals + 64) << row.name;
    // Only the untextured row steps and keeps the record pointer.
    EXPECT_EQ(word(kLitColorCache), coloured ? kCache + 12 : kCache) << row.name;
  }
}

TEST_F(Lit, ANormalTurnedFromEveryLightGetsTheBackgroundColour) {
  faces({front(50, 10), front(90, 10)});
  set(kCache, 0x20000000u | 200u << 16 | 100u << 8 | 50u);
  // Record 0 has its colour at +0 and its normal at +4, so +8 is the normal's z. The products with
  // the lights come out negative and are clamped to 0, which leaves the background alone, the same
  // as for the zero normal in record 1.
  set_half(kCache + 8, 4096);  // +z: all three lights shine toward +z, so it faces away
  set(kCache + 12, word(kCache));
  set(kCache + 16, 0);  // a normal of length 0
  set(kCache + 20, 0);
  draw(kF3Lit);
  const u32 away = word(packet_of(kF3Lit, 0) + 4), none = word(packet_of(kF3Lit, 1) + 4);
  // Both come out as 0x200C1206: red 50 * 512 / 4096 = 6.25 is cut to 6, green 18.75 to 18 and
  // blue 12.5 to 12.
  EXPECT_EQ(away, none);
  // The background level (0x200, 0x300, 0x100 of 4096) times the face colour.
  EXPECT_EQ(away, 0x20000000u | (200 * 0x100 >> 12) << 16 | (100 * 0x300 >> 12) << 8 |
                      (50 * 0x200 >> 12));
}

TEST_F(Lit, DepthZeroLinksTheLitFlatTriangleAtEntryZeroAndDropsTheOthers) {
  // At depth 1 the face projects inside the screen and its average depth is 0.
  const std::vector<Vertex> near = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  for (const Row& row : {kF3Lit, kFt3Lit, kG3Lit, kGt3Lit, kFt3Cued}) {
    SetUp();
    faces({near});
    draw(row);
    // Of the rows in this loop, f3_lit alone accepts an average depth of 0 and links the face at
    // entry 0. The others hand it to the dropped hook, so the log holds one call for them and none
    // for f3_lit.
    const bool links = row.routine == kF3Lit.routine;
    EXPECT_EQ(linked_entries(), links ? std::vector<u32>{0} : std::vector<u32>{}) << row.name;
    EXPECT_EQ(calls_tagged(kCallDropped), links ? 0u : 1u) << row.name;
    // The Gouraud rows count only what they link; the others every face past both tests.
    const bool gouraud = row.routine == kG3Lit.routine || row.routine == kGt3Lit.routine;
    EXPECT_EQ(word(kDrawnCount), gouraud ? 0u : 1u) << row.name;
  }
}

TEST_F(Lit, TheDepthCueFadesTheModelColourTowardTheFarColourByIr0) {
  call(kSetColor, {80, 160, 240});
  // The far colour registers carry four fraction bits, hence the factor 16: the far colour is (20,
  // 60, 100).
  gte_control(kRfc, 16 * 20);
  gte_control(kRfc + 1, 16 * 60);
  gte_control(kRfc + 2, 16 * 100);
  struct Case {
    s32 dqb;  // with DQA 0, IR0 = DQB >> 12
    u32 rgb;
  };
  // The blend is model + (far - model) * IR0 / 4096. At 2048 it lies halfway: red (80 + 20) / 2 =
  // 50, green 110, blue 170. 0x7FFFFFFF >> 12 is far above 4096 and is clamped to it, so it gives
  // the far colour exactly.
  const Case cases[] = {{0, 240u << 16 | 160u << 8 | 80u},
                        {4096 << 12, 100u << 16 | 60u << 8 | 20u},
                        {0x7FFFFFFF, 100u << 16 | 60u << 8 | 20u},  // beyond the far distance
                        {2048 << 12, 170u << 16 | 110u << 8 | 50u}};
  for (const Row& row : {kFt3Cued, kFt4Cued}) {
    for (const Case& c : cases) {
      row.vertices == 3 ? faces({front(50, 10)}) : faces({front_quad(50, 10)});
      set(kCurrentPacket, kPackets);
      gte_control(kDqa, 0);
      gte_control(kDqb, static_cast<u32>(c.dqb));
      set(kPackets + 4, 0x2F000000u | 0x0A0B0C);  // the lowest code bit set when prepared
      draw(row);
      // The lowest code bit of a textured polygon switches colour modulation off, so the cued rows
      // clear it, 0x2F becoming 0x2E; otherwise the faded colour would not show.
      EXPECT_EQ(word(kPackets + 4), 0x2E000000u | c.rgb) << row.name << " " << c.dqb;
    }
  }
}

TEST_F(Lit, TheCueTakesIr0OfTheLastVertexProjected) {
  call(kSetColor, {10, 20, 250});
  gte_control(kRfc, 16 * 255);
  gte_control(kRfc + 1, 16 * 128);
  gte_control(kRfc + 2, 0);
  // A negative DQA makes IR0 grow with depth: it is 0x1400000 >> 12 = 5120 less a term that
  // shrinks as the vertex moves away. Vertices at different depths then give different factors.
  gte_control(kDqa, static_cast<u32>(-200));
  gte_control(kDqb, 0x1400000);
  for (const Row& row : {kFt3Cued, kFt3CuedFar, kFt4Cued, kFt4CuedFar}) {
    const u32 last = row.vertices - 1;
    std::vector<Vertex> face = row.vertices == 3 ? front(50, 10) : front_quad(50, 10);
    face[last].z = 400;  // the last vertex lies deeper than the others
    faces({face});
    set(kCurrentPacket, kPackets);
    set(kPackets + 4, 0x24000000u);
    draw(row);
    auto st = reference();
    // Projects the last vertex alone on the reference, x and y packed in register 0 and z in
    // register 1, to get the IR0 that the routine's final projection should have left.
    st.regs[0] = static_cast<u16>(face[last].x) | static_cast<u32>(static_cast<u16>(face[last].y))
                                                      << 16;
    st.regs[1] = static_cast<u32>(face[last].z);
    gte_test::reference_execute(st, 0x0180001);  // RTPS: its IR0
    st.regs[RGBC] = word(kModelColor);
    gte_test::reference_execute(st, kDpcs);
    // A factor clamped to 0 or 4096 would be the same for many depths and could not tell which
    // vertex it came from.
    EXPECT_GT(st.regs[IR0], 0u) << row.name;
    EXPECT_LT(st.regs[IR0], 4096u) << row.name;
    EXPECT_EQ(word(kPackets + 4), 0x24000000u | (st.regs[RGB2] & 0xFFFFFF)) << row.name;
  }
}

TEST_F(Lit, AFarthestCuedTriangleWithAVertexAtDepthZeroIsLinkedByItsLargestDepth) {
  // The largest depth, 512, gives entry 512 >> 4 = 32, where the average of 256 would give 16. One
  // vertex at depth 0 does not drop the face in this row; the hook test below shows that three do.
  faces({{{0, 0, 0}, {100, 0, 256}, {0, 100, 512}}});
  draw(kFt3CuedFar);
  EXPECT_EQ(linked_entries(), std::vector<u32>{512 >> 4});
  EXPECT_EQ(word(kDrawnCount), 1u);
}

// Each row's hooks: a back face, a face off the screen (with the wide view on) and, for the
// rows that drop them, one at depth 0; each sees its own packet and the record pointer past its
// own record.
TEST_F(Lit, TheHooksReceiveEachRowsTagStrideOrderAndRevealKind) {
  const std::vector<Vertex> back3 = {{10, 10}, {10, 30}, {30, 10}};
  const std::vector<Vertex> back4 = {{10, 10}, {10, 30}, {30, 10}, {30, 30}};
  // These faces wind to the front but lie wholly above the screen, with every y negative, so they
  // pass the facing test and fail the screen test.
  const std::vector<Vertex> off3 = {{-200, -100}, {500, -100}, {-200, -50}};
  const std::vector<Vertex> off4 = {{-200, -100}, {500, -100}, {-200, -50}, {500, -50}};
  std::vector<Vertex> zero3 = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}};
  std::vector<Vertex> zero4 = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {20, 20, 0}};
  for (const Row& row : kRows) {
    SetUp();
    set(kTracking, 1);
    set(kWideViewSwitch, 300 | 300 << 16);
    set(kWideViewSwitch + 8, 1);  // the host keeps all geometry
    const bool quad = row.vertices == 4;
    faces({quad ? back4 : back3, quad ? off4 : off3, quad ? zero4 : zero3});
    draw(row);
    const auto c = calls();
    const bool drops_zero = row.routine != kF3Lit.routine;
    ASSERT_EQ(c.size(), drops_zero ? 3u : 2u) << row.name;
    // A quad culled by its facing reports its fourth vertex through a hook of its own, while a
    // quad at depth 0 goes through the same dropped hook as a triangle.
    const u32 tags[3] = {quad ? kCallDroppedQuad : kCallDropped, kCallKept, kCallDropped};
    for (u32 k = 0; k < c.size(); ++k) {
      const Call& h = c[k];
      EXPECT_EQ(h.tag, tags[k]) << row.name << " face " << k;
      EXPECT_EQ(h.args[2], row.xy_stride) << row.name << " face " << k;
      if (h.tag == kCallKept) {
        EXPECT_EQ(h.args[1], row.vertices) << row.name;
        // The kept hook takes the tag's length byte alone and the dropped hooks the full tag word.
        // The order is argument 5 here and 4 below, because the kept call carries the projection
        // counter before it.
        EXPECT_EQ(h.args[3], row.tag >> 24) << row.name;
        EXPECT_EQ(h.args[5], row.order) << row.name;
      } else {
        if (h.tag == kCallDroppedQuad) {
          // The back face comes first, so its fourth vertex is number 3 in the 8-byte vertex
          // array.
          EXPECT_EQ(h.args[1], kVertices + 8 * 3) << row.name;
        }
        EXPECT_EQ(h.args[3], row.tag) << row.name << " face " << k;
        EXPECT_EQ(h.args[4], row.order) << row.name;
      }
      // Arguments 0 to 9 are the call's own, and the run record's source, packet, color_records
      // and reveal_kind follow as 10 to 13.
      EXPECT_EQ(h.args[11], packet_of(row, k)) << row.name << " face " << k;
      EXPECT_EQ(h.args[12], kCache + row.record_bytes * (k + 1)) << row.name << " face " << k;
      EXPECT_EQ(h.args[13], row.reveal_kind) << row.name << " face " << k;
    }
    EXPECT_TRUE(drops_zero ? linked_entries().empty() : linked_entries() == std::vector<u32>{0})
        << row.name;
  }
}

TEST_F(Lit, NoRecordsDrawNothingAndKeepTheGlobals) {
  for (const Row& row : kRows) {
    set(kCurrentPacket, 0x80095554);
    set(kDrawnCount, 7);
    // There is no SetUp between the rows, so the record pointer set once at the start has to
    // survive all ten empty draws.
    count = 0;
    draw(row);
    EXPECT_EQ(word(kCurrentPacket), 0x80095554u) << row.name;
    EXPECT_EQ(word(kDrawnCount), 7u) << row.name;
    EXPECT_EQ(word(kLitColorCache), kCache) << row.name;
  }
  EXPECT_TRUE(linked_entries().empty());
}

TEST_F(Lit, SettingALightChangesOnlyItsRowItsColumnAndTheColourMatrix) {
  const auto directions = bytes(kLightDirections, 18);
  const auto colours = bytes(kLightColors, 18);
  const u32 light = kLightRecords + 100;
  set(light, 0);
  set(light + 4, static_cast<u32>(-3000));  // shining up the screen: toward the light is +y
  set(light + 8, 0);
  set_half(light + 12, 111);
  set_half(light + 14, 222);
  set_half(light + 16, 333);
  call(kSetLight, {1, light});
  // Steps through nine 16-bit elements by byte offset. A light owns a row of the directions, bytes
  // 6 to 11 for light 1, but a column of the colours, here bytes 2, 8 and 14 for its red, green
  // and blue.
  for (u32 i = 0; i < 18; i += 2) {
    const bool row1 = i >= 6 && i < 12;
    if (!row1) {
      EXPECT_EQ(half(kLightDirections + i), directions[i] | directions[i + 1] << 8) << i;
    }
    const bool column1 = (i / 2) % 3 == 1;
    if (!column1) {
      EXPECT_EQ(half(kLightColors + i), colours[i] | colours[i + 1] << 8) << i;
    }
  }
  EXPECT_EQ(shalf(kLightDirections + 6), 0);
  EXPECT_NEAR(shalf(kLightDirections + 8), 4096, 8);  // the library's normalisation
  EXPECT_EQ(shalf(kLightDirections + 10), 0);
  EXPECT_EQ(half(kLightColors + 2), 111);
  EXPECT_EQ(half(kLightColors + 8), 222);
  EXPECT_EQ(half(kLightColors + 14), 333);
  // The light colour matrix registers hold the matrix's nine elements.
  for (u32 r = 0; r < 4; ++r)
    EXPECT_EQ(word(kGteControl + 4 * (16 + r)), word(kLightColors + 4 * r)) << r;
  EXPECT_EQ(word(kGteControl + 4 * 20) & 0xFFFF, half(kLightColors + 16));
  // A fourth light would spill into the other elements: it changes nothing.
  const auto matrices = bytes(kLightDirections, 64);
  const auto registers = bytes(kGteControl + 4 * 16, 20);
  call(kSetLight, {3, light});
  EXPECT_EQ(bytes(kLightDirections, 64), matrices);
  EXPECT_EQ(bytes(kGteControl + 4 * 16, 20), registers);
  // The low half of 0x10002 is 2, so the red value lands in column 2 of the first colour row, at
  // byte 4, and the y direction in row 2, at byte 12 + 2.
  call(kSetLight, {0x10002, light});  // n is read as 16 bits: light 2
  EXPECT_EQ(half(kLightColors + 4), 111);
  EXPECT_NEAR(shalf(kLightDirections + 14), 4096, 8);
}

TEST_F(Lit, TheLightMatrixIsTheDirectionsTurnedByTheRotation) {
  // A quarter turn about y.
  const s16 turn[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  for (u32 i = 0; i < 9; ++i) set_half(kRotation + 2 * i, static_cast<u16>(turn[i]));
  call(kLoadLightMatrix, {kRotation});
  s16 l[9], want[9];
  for (u32 i = 0; i < 9; ++i) l[i] = shalf(kLightDirections + 2 * i);
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 3; ++c) {
      s32 sum = 0;
      // The directions stand on the left of the product. Light 0 is stored as about (-1832, 0,
      // -3664), the reverse of the way it shines, and this turn makes it about (3664, 0, -1832).
      for (u32 k = 0; k < 3; ++k) sum += l[3 * r + k] * turn[3 * k + c];
      want[3 * r + c] = static_cast<s16>(sum >> 12);
    }
  for (u32 i = 0; i < 9; ++i) {
    // The matrix registers hold two elements each, the even one in the low half, so element 8 is
    // alone in the low half of the fifth register.
    const u32 reg = kGteControl + 4 * (8 + i / 2);
    EXPECT_EQ(static_cast<s16>(i % 2 ? word(reg) >> 16 : word(reg)), want[i]) << i;
    // The rotation registers keep the directions.
    const u32 rot = kGteControl + 4 * (i / 2);
    EXPECT_EQ(static_cast<s16>(i % 2 ? word(rot) >> 16 : word(rot)), l[i]) << i;
  }
}

TEST_F(Lit, TheModelColourKeepsItsCodeByte) {
  set(kModelColor, 0xAB000000);
  // The arguments are cut to 8 bits, 0x112 to 0x12, and red goes in the lowest byte.
  call(kSetColor, {0x112, 0x234, 0x356});
  EXPECT_EQ(word(kModelColor), 0xAB563412u);
}

}  // namespace
}  // namespace models_lighting_test
}  // namespace models_test

namespace models_test {
namespace models_lighting_test {
namespace {

using LitModel = PosedModel;

TEST_F(LitModel, EveryLinkedFaceIsColouredByTheLightingRuleAndTheKthFaceUsesTheKthRecord) {
  place_model(cloud({kit::kF3Lit, kit::kFt3Lit, kit::kFt4Lit, kit::kG3Lit, kit::kGt3Lit}, 47), 3);
  const u32 cache = word(model + off::kLitCache);
  const s32 lights[3][6] = {{1000, -500, 2000, 4096, 3000, 1000},
                            {-2000, 0, 1000, 500, 4096, 2000},
                            {0, 3000, 500, 1500, 1500, 4096}};
  for (u32 n = 0; n < 3; ++n) {
    const u32 at = kStaging + 0x200 + 20 * n;
    for (u32 i = 0; i < 3; ++i) set(at + 4 * i, static_cast<u32>(lights[n][i]));
    for (u32 i = 0; i < 3; ++i) set_half(at + 12 + 2 * i, static_cast<u16>(lights[n][3 + i]));
    call(kSetLight, {n, at});
  }
  gte_control(13, 0x180);
  gte_control(14, 0x100);
  gte_control(15, 0x280);
  u32 coloured = 0, culled = 0;
  for (u32 frame = 0; frame < 4; ++frame) {
    pose(kTurn * frame / 7);
    // The light matrix depends on the rotation, so it has to be loaded again after each new pose
    // and before the draw.
    call(kLoadLightMatrix, {kPose});
    draw(frame & 1, 3);
    EXPECT_EQ(chains(frame & 1), expected_frame(0).chains) << "frame " << frame;
    const std::set<u32> faces = linked(frame & 1);
    const u32 normals = word(model + off::kNormals);
    // The packet and record pointers walk all faces in group order and step for culled ones as
    // well, which ties the k-th face to the k-th record.
    u32 p = buffer, record = cache;
    for (const kit::Group& g : model_data.groups) {
      const kit::KindInfo& info = kit::kind_info(g.kind);
      for (const kit::Primitive& face : g.primitives) {
        const std::string where = std::string(info.name) + " packet " + std::to_string(p - buffer);
        const u32 step = info.xy_stride;
        if (!faces.contains(p)) {
          ++culled;
          // The check on untouched packets holds for the first frame; later, a face culled now may
          // still carry the colour of a frame in which it was linked.
          if (frame == 0) {
            EXPECT_EQ(word(p + 4), built_word(p + 4)) << where;
          }
        } else {
          ++coloured;
          auto st = reference();
          const u32 code = built_word(p + 4) & 0xFF000000;
          if (info.gouraud) {
            for (u32 k = 0; k < 3; ++k) load(st, k, normals + 8 * face.indices[k]);
            const bool untextured = !info.textured;
            if (untextured) st.regs[6] = word(record);
            gte_test::reference_execute(st, untextured ? 0x118043F : 0xD80420);
            EXPECT_EQ(word(p + 4), untextured ? st.regs[20] : (code | (st.regs[20] & 0xFFFFFF)))
                << where;
            // Without a colour word the FIFO's code byte is whatever RGBC held: not significant.
            const u32 mask = untextured ? 0xFFFFFFFF : 0xFFFFFF;
            EXPECT_EQ(word(p + 4 + step) & mask, st.regs[21] & mask) << where;
            EXPECT_EQ(word(p + 4 + 2 * step) & mask, st.regs[22] & mask) << where;
          } else if (info.cache_bytes == 12) {
            st.regs[6] = word(record);
            load(st, 0, record + 4);
            gte_test::reference_execute(st, 0x108041B);
            EXPECT_EQ(word(p + 4), st.regs[22]) << where;
          } else {
            load(st, 0, record);
            gte_test::reference_execute(st, 0xC8041E);
            EXPECT_EQ(word(p + 4), code | (st.regs[22] & 0xFFFFFF)) << where;
          }
        }
        p += info.packet_bytes;
        record += info.cache_bytes;
      }
    }
    EXPECT_EQ(word(kLitColorCache), record) << "frame " << frame;
  }
  // Guards against poses that leave nearly everything linked or nearly everything culled, which
  // would let one of the two branches pass untested.
  EXPECT_GT(coloured, 100u);
  EXPECT_GT(culled, 100u);
}

TEST_F(LitModel, DepthCuedFacesBlendTowardTheFarColourAtTheirLastVertexsIr0) {
  place_model(cloud({kit::kFt3, kit::kFt4}, 48), 0);
  call(kSetColor, {200, 40, 120});
  gte_control(21, 16 * 10);
  gte_control(22, 16 * 90);
  gte_control(23, 16 * 250);
  gte_control(27, static_cast<u32>(-900));  // fades over the model's depths
  gte_control(28, 0x1800000);
  u32 coloured = 0;
  // Variant 4 is compared with the expected links of variant 0 and variant 5 with those of variant
  // 2, so the cue may change colours but not the links.
  for (const u32 variant : {4u, 5u}) {
    pose(kTurn / 5);
    draw(0, variant);
    EXPECT_EQ(chains(0), expected_frame(variant == 4 ? 0 : 2).chains) << variant;
    const std::set<u32> faces = linked(0);
    std::set<u32> factors;
    u32 p = buffer;
    for (const kit::Group& g : model_data.groups) {
      const kit::KindInfo& info = kit::kind_info(g.kind);
      for (const kit::Primitive& face : g.primitives) {
        if (faces.contains(p)) {
          ++coloured;
          auto st = reference();
          const kit::Svector& v = model_data.vertices[face.indices[info.vertices - 1]];
          st.regs[0] = static_cast<u16>(v.x) | static_cast<u32>(static_cast<u16>(v.y)) << 16;
          st.regs[1] = static_cast<u32>(static_cast<s32>(v.z));
          gte_test::reference_execute(st, 0x0180001);  // its depth-cue factor
          factors.insert(st.regs[8]);
          st.regs[6] = word(game_globals::model_color);
          gte_test::reference_execute(st, 0x780010);
          // The mask leaves out the lowest code bit, which the cued routines clear in the packet.
          const u32 code = built_word(p + 4) & 0xFE000000;
          EXPECT_EQ(word(p + 4), code | (st.regs[22] & 0xFFFFFF))
              << info.name << " packet " << p - buffer;
        }
        p += info.packet_bytes;
      }
    }
    EXPECT_GT(factors.size(), 10u);  // the faces lie at many depths
  }
  EXPECT_GT(coloured, 40u);
}

}  // namespace
}  // namespace models_lighting_test
}  // namespace models_test
