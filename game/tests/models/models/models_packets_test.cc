// Packet building: the two buffers, the walk over the groups with its command words and
// overrides, the lighting modes and the lit cache, the prepare routines' packet fields for
// every kind, and the face normal.
#include "models_fixture.h"

namespace models_test {
namespace models_packets_test {
namespace {

constexpr u32 kLightMatrix = kStaging + 0x100, kColourMatrix = kStaging + 0x120;
constexpr u32 kTpage = 0x0196, kClut = 0x7A4B;

// Full light from -z for every light row, a white colour matrix, no background: a normal of
// (0, 0, -4096) is lit to full and one of (0, 0, 4096) to black.
class Packets : public ModelsTest {
 protected:
  void SetUp() override {
    ModelsTest::SetUp();
    for (u32 row = 0; row < 3; ++row) {
      set_half(kLightMatrix + 6 * row + 4, static_cast<u16>(-4096));
      set_half(kColourMatrix + 8 * row, 4096);  // the diagonal
    }
    call(kLoadLights, {kLightMatrix, kColourMatrix, 0, 0, 0});
    set(kClutOverrideDisabled, 1);
  }

  // Vertex 0..2 a front-lit triangle (normal (0, 0, -4096)), 3..5 a back-lit one; normals 0
  // and 1 front and back.
  static kit::Model base_model() {
    kit::Model m;
    m.vertices = {{0, 0, 0},   {100, 0, 0}, {0, 100, 0}, {0, 0, 0},
                  {0, 100, 0}, {100, 0, 0}, {5, 5, 5}};
    m.normals = {{0, 0, -4096}, {0, 0, 4096}};
    return m;
  }
  u32 model_at(u32 group) const { return group + 16; }
  u32 build(const kit::Model& m, s32 lighting, u32* packets = nullptr) {
    blob = kit::build_group(std::vector<kit::Model>{m});
    const u32 g = place(blob);
    call(kRelocateGroup, {g});
    const u32 model = model_at(g);
    call(kAllocPacketBuffers, {model, kStaging, kStaging + 4});
    if (packets) *packets = word(kStaging);
    call(kBuildPackets, {model, word(kStaging), static_cast<u32>(lighting)});
    return model;
  }
  u32 rgb(u32 a) const { return word(a) & 0xFFFFFF; }

  kit::Blob blob;
};

TEST_F(Packets, BothBuffersShareOneBlockOfClassThirtySeven) {
  set(kStaging + 0x200 + off::kPacketSize, 24);
  call(kAllocPacketBuffers, {kStaging + 0x200, kStaging, kStaging + 4});
  const u32 first = word(kStaging);
  EXPECT_EQ(word(kStaging + 4), first + 24);
  EXPECT_EQ(call(kHeapBlockSize, {first}), 48u);
  EXPECT_EQ((word(first - 4) >> 26) & 0x3F, 37u);
}

TEST_F(Packets, AModelWithoutGroupsStillAllocatesCountsAndDisarms) {
  const u32 model = kStaging + 0x200;
  set_half(model + off::kPrimitiveCount, 7);
  set(model + off::kAuxSize, 40);
  set(kSubmittedCount, 5);
  set(kTpageOverrideMode, 1);
  set(kClutOverrideDisabled, 0);
  call(kBuildPackets, {model, kStaging + 0x400, 2});
  EXPECT_EQ(half(model + off::kFlags), 0x0003u);  // owned and, lighting 2, marked filled
  const u32 cache = word(model + off::kLitCache);
  EXPECT_EQ(call(kHeapBlockSize, {cache}), 40u);
  EXPECT_EQ((word(cache - 4) >> 26) & 0x3F, 38u);
  EXPECT_EQ(word(kSubmittedCount), 12u);
  EXPECT_EQ(word(kTpageOverrideMode), 0u);
  EXPECT_EQ(word(kClutOverrideDisabled), 1u);
  EXPECT_EQ(word(kCurrentPacket), kStaging + 0x400);
}

TEST_F(Packets, CommandWordsAreArithmeticOnTheOverrides) {
  struct Case {
    u32 mode, override_bits, disabled, clut_override, command, tpage, clut;
  };
  const Case cases[] = {
      {1, 0x0005, 1, 0, 0xC4000000 | 0x0196, 0x0185, 0},
      {2, 0x0125, 1, 0, 0xC4000000 | 0x0196, 0x0125, 0},
      {0, 0x0125, 1, 0, 0xC4FF0196, 0x0196, 0},  // bits 16-23 are not read
      {0, 0, 0, 0x7800, 0xC8000000 | 0x7A4B, 0, 0x780B},
      {0, 0, 1, 0x7800, 0xC8000000 | 0x7A4B, 0, 0x7A4B},
  };
  for (const Case& c : cases) {
    set(kTpageOverrideMode, c.mode);
    set(kTpageOverride, c.override_bits);
    set(kClutOverrideDisabled, c.disabled);
    set(kClutOverride, c.clut_override);
    set(kEffectiveTpage, 0);
    set(kEffectiveClut, 0);
    set(kStaging, c.command);
    EXPECT_EQ(call(kApplyOverrideCommand, {kStaging}), 0u);
    EXPECT_EQ(half(kEffectiveTpage), c.tpage) << std::hex << c.command;
    EXPECT_EQ(half(kEffectiveClut), c.clut) << std::hex << c.command;
  }
  set(kStaging, 0xC5000196);
  EXPECT_EQ(call(kApplyOverrideCommand, {kStaging}), 1u);
  EXPECT_EQ(half(kEffectiveTpage), 0u);
}

TEST_F(Packets, TheSettersArmOnePositionOverrideEach) {
  call(kSetTpageOverride, {640, 256});
  EXPECT_EQ(word(kTpageOverride), 0x001Au);
  EXPECT_EQ(word(kTpageOverrideMode), 1u);
  call(kSetClutOverride, {16, 480});
  EXPECT_EQ(word(kClutOverride), 0x7800u);
  EXPECT_EQ(word(kClutOverrideDisabled), 0u);
}

// One group of every kind (and an empty group among them), the textured ones behind a
// texture-page and a CLUT command word.
kit::Model every_kind() {
  kit::Model m;
  m.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {50, 50, 0}};
  m.normals = {{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}};
  const std::vector<u8> colour = {40, 80, 120, 0x20};
  const std::vector<u8> uv3 = {9, 10, 0xEE, 0x24, 1, 2, 3, 4};
  const std::vector<u8> uv4 = {40, 80, 120, 0x2C, 1, 2, 3, 4, 5, 6, 7, 8};
  for (u8 k = 0; k < kit::kKindCount; ++k) {
    const auto kind = static_cast<kit::Kind>(k);
    const auto& info = kit::kind_info(kind);
    kit::Primitive p{{0, 1, 2, 3},
                     {},
                     info.aux_bytes == 4   ? colour
                     : info.aux_bytes == 8 ? uv3
                                           : uv4};
    if (kind == kit::kFt3) p.commands = {0xC4000000 | kTpage, 0xC8000000 | kClut};
    m.groups.push_back({kind, {p}});
    if (kind == kit::kF4) m.groups.push_back({kit::kF3, {}});
  }
  return m;
}

TEST_F(Packets, EveryKindGetsItsLengthCodeTextureWordsAndColours) {
  u32 p = 0;
  const u32 model = build(every_kind(), 1, &p);
  EXPECT_EQ(word(kCurrentPacket), p + word(model + off::kPacketSize));
  EXPECT_EQ(word(kCurrentAuxData), word(model + off::kAux) + 92);  // two command words too
  const u32 first_uv = kClut << 16 | 0x0201, second_uv = kTpage << 16 | 0x0403;
  const u32 lit = 0x00FFFFFF, coloured = 0x785028;  // full light, and the aux colour
  struct Expect {
    u32 length, code;
    std::vector<std::pair<u32, u32>> rgb;    // offset, low 24 bits
    std::vector<std::pair<u32, u32>> words;  // offset, whole word
    std::vector<std::pair<u32, u32>> halves;
  };
  const Expect expects[kit::kKindCount] = {
      {4, 0x20, {}, {{4, 0x20785028}}, {}},                                    // f3
      {4, 0x20, {{4, coloured}}, {}, {}},                                      // f3 lit
      {5, 0x20, {}, {{4, 0x20785028}}, {}},                                    // f4
      {7, 0x24, {{4, 0}}, {{12, first_uv}, {20, second_uv}}, {{28, 0x0A09}}},  // ft3
      {7, 0x24, {{4, lit}}, {{12, first_uv}, {20, second_uv}}, {{28, 0x0A09}}},
      {9,
       0x2C,
       {},
       {{4, 0x2C785028}, {12, first_uv}, {20, second_uv}},
       {{28, 0x0605}, {36, 0x0807}}},
      {9, 0x2C, {{4, lit}}, {{12, first_uv}, {20, second_uv}}, {{28, 0x0605}, {36, 0x0807}}},
      {6, 0x20, {{4, coloured}, {12, coloured}, {20, coloured}}, {}, {}},  // g3 lit
      {6, 0x20, {{4, coloured}, {12, coloured}, {20, coloured}}, {}, {}},
      {8, 0x20, {{4, coloured}, {12, coloured}, {20, coloured}, {28, coloured}}, {}, {}},
      {9,
       0x24,
       {{4, lit}, {16, lit}, {28, lit}},
       {{12, first_uv}, {24, second_uv}},
       {{36, 0x0A09}}},
      {12,
       0x2C,
       {{4, lit}, {16, lit}, {28, lit}, {40, lit}},
       {{12, first_uv}, {24, second_uv}},
       {{36, 0x0605}, {48, 0x0807}}},
      {7, 0x25, {}, {}, {{14, 0}, {22, 0x0080}}},  // ft3 envmap: no overrides armed
  };
  u32 at = p;
  for (u8 k = 0; k < kit::kKindCount; ++k) {
    const Expect& e = expects[k];
    const char* name = kit::kind_info(static_cast<kit::Kind>(k)).name;
    EXPECT_EQ(byte(at + 3), e.length) << name;
    EXPECT_EQ(byte(at + 7), e.code) << name;
    for (const auto& [o, v] : e.rgb) EXPECT_EQ(rgb(at + o), v) << name << " +" << o;
    for (const auto& [o, v] : e.words) EXPECT_EQ(word(at + o), v) << name << " +" << o;
    for (const auto& [o, v] : e.halves) EXPECT_EQ(half(at + o), v) << name << " +" << o;
    at += kit::kind_info(static_cast<kit::Kind>(k)).packet_bytes;
  }
}

TEST_F(Packets, APrepareRoutineTakesTwoCommandWordsBeforeItsRecord) {
  const u32 aux = kStaging + 0x300, packet = kStaging + 0x400;
  set(aux, 0xC4000000 | kTpage);
  set(aux + 4, 0xC8000000 | kClut);
  set(aux + 8, 0x24000A09);
  set(aux + 12, 0x04030201);
  set(kCurrentPacket, packet);
  const u32 ft3_plain = kit::kind_info(kit::kFt3).prepare;
  EXPECT_EQ(call(kPrepare, {ft3_plain, aux, 0, 0}), 0u);
  EXPECT_EQ(call(kPrepare, {ft3_plain, aux + 4, 0, 0}), 0u);
  EXPECT_EQ(byte(packet + 3), 0u);  // untouched so far
  EXPECT_EQ(call(kPrepare, {ft3_plain, aux + 8, 0, 0}), 1u);
  EXPECT_EQ(word(packet + 12), kClut << 16 | 0x0201);
  EXPECT_EQ(word(packet + 20), kTpage << 16 | 0x0403);
  // Before an untextured kind the same word is the colour word.
  const u32 f3 = kit::kind_info(kit::kF3).prepare;
  EXPECT_EQ(call(kPrepare, {f3, aux, 0, 0}), 1u);
  EXPECT_EQ(word(packet + 4), 0xC4000000 | kTpage);
}

TEST_F(Packets, AnOverrideReachesTheOneBuildAfterIt) {
  kit::Model m = base_model();
  m.groups = {{kit::kFt3, {{{0, 1, 2}, {0xC4000000 | kTpage, 0xC8000000 | kClut}, {}}}}};
  call(kSetTpageOverride, {640, 256});
  call(kSetClutOverride, {16, 480});
  u32 p = 0;
  const u32 model = build(m, 0, &p);
  EXPECT_EQ(word(p + 20) >> 16, (kTpage & 0xFFE0) | 0x1Au);
  EXPECT_EQ(word(p + 12) >> 16, 0x780Bu);
  call(kBuildPackets, {model, p, 0});
  EXPECT_EQ(word(p + 20) >> 16, kTpage);
  EXPECT_EQ(word(p + 12) >> 16, kClut);
}

TEST_F(Packets, LightingPicksTheModeFromTheCacheFlags) {
  // A back-lit flat lit triangle: lit modes darken it, mode 0 keeps the aux colour word.
  kit::Model m = base_model();
  m.groups = {{kit::kF3Lit, {{{3, 4, 5}, {}, {40, 80, 120, 0x20}}}}};
  constexpr u32 kAux = 0x20785028, kDark = 0x20000000;
  struct Case {
    s32 lighting;
    std::optional<s32> aux_size;
    u16 flags_after;
    u32 colour;
  };
  const Case cases[] = {
      {2, 0, 0, kDark},             // mode 1, nothing cached
      {3, 0, 0, kAux},              // mode 0
      {1, std::nullopt, 1, kDark},  // mode 1, the cache allocated
      {2, std::nullopt, 3, kDark},  // mode 3, filled
      {3, std::nullopt, 3, kDark},  // mode 3
      {0, std::nullopt, 0, kAux},
  };
  for (const Case& c : cases) {
    m.aux_size = c.aux_size;
    u32 p = 0;
    const u32 model = build(m, c.lighting, &p);
    EXPECT_EQ(half(model + off::kFlags), c.flags_after) << c.lighting;
    EXPECT_EQ(word(p + 4), c.colour) << c.lighting;
  }
}

TEST_F(Packets, ASecondLightingTwoBuildReadsTheNormalsTheFirstCached) {
  kit::Model m = base_model();
  m.groups = {{kit::kF3Lit, {{{0, 1, 2}, {}, {40, 80, 120, 0x20}}}},
              {kit::kFt3Lit, {{{0, 1, 2}, {}, {1, 2, 3, 0x24}}}},
              {kit::kG3Lit, {{{0, 0, 0}, {}, {40, 80, 120, 0x30}}}}};
  u32 p = 0;
  const u32 model = build(m, 2, &p);
  EXPECT_EQ(half(model + off::kFlags), 3u);
  const u32 cache = word(model + off::kLitCache);
  EXPECT_EQ(word(cache), 0x20785028u);  // f3 lit: colour, then its normal
  EXPECT_EQ(shalf(cache + 4), 0);
  EXPECT_EQ(shalf(cache + 6), 0);
  EXPECT_NEAR(shalf(cache + 8), -4096, 8);  // the kit's root tables are its own
  EXPECT_EQ(shalf(cache + 12), 0);          // ft3 lit: its normal
  EXPECT_EQ(shalf(cache + 14), 0);
  EXPECT_NEAR(shalf(cache + 16), -4096, 8);
  EXPECT_EQ(word(cache + 20), 0x30785028u);  // g3 lit: its colour word
  EXPECT_EQ(word(kLitColorCache), cache + 24);
  // Turn the cached normals away: the second build lights from the cache (mode 4).
  set_half(cache + 8, 4096);
  set_half(cache + 16, 4096);
  call(kBuildPackets, {model, p, 2});
  EXPECT_EQ(rgb(p + 4), 0u);
  EXPECT_EQ(rgb(p + 20 + 4), 0u);
  EXPECT_EQ(rgb(p + 52 + 4), 0x785028u);  // g3 lights from its vertex normals
  // g3 lit neither reads nor steps over its entry in mode 4.
  EXPECT_EQ(word(kLitColorCache), cache + 20);
}

TEST_F(Packets, ModeZeroWritesNoTexturedLitColourYetStepsTheCache) {
  const u32 packet = kStaging + 0x400, aux = kStaging + 0x300;
  set(packet + 4, 0x11223344);
  set(aux, 0x24000A09);
  set(kCurrentPacket, packet);
  set(kLitColorCache, 0x80100000);
  set(kEffectiveTpage, kTpage);
  EXPECT_EQ(call(kPrepare, {kit::kind_info(kit::kFt3Lit).prepare, aux, kStaging, 0}), 1u);
  EXPECT_EQ(rgb(packet + 4), 0x223344u);
  EXPECT_EQ(byte(packet + 7), 0x24u);
  EXPECT_EQ(word(kLitColorCache), 0x80100008u);
  EXPECT_EQ(call(kPrepare, {kit::kind_info(kit::kFt4Lit).prepare, aux, kStaging, 0}), 1u);
  EXPECT_EQ(word(kLitColorCache), 0x80100010u);
}

TEST_F(Packets, FaceNormalsAreUnitLengthAndADegenerateFaceGivesMinusOnes) {
  const u32 a = kStaging, b = a + 8, c = a + 16, n = a + 24;
  set_svector(a, 0, 0, 0);
  set_svector(b, 100, 0, 0);
  set_svector(c, 0, 100, 0);
  set(n + 4, 0xABCD0000);
  call(kComputeFaceNormal, {a, b, c, n});
  EXPECT_EQ(shalf(n), 0);
  EXPECT_EQ(shalf(n + 2), 0);
  EXPECT_NEAR(shalf(n + 4), -4096, 8);  // the kit's root tables are its own
  EXPECT_EQ(half(n + 6), 0xABCDu);      // the fourth half-word is not written
  set_svector(c, 200, 0, 0);            // on the line through a and b
  call(kComputeFaceNormal, {a, b, c, n});
  const s16 x = shalf(n);
  EXPECT_EQ(shalf(n + 2), x);
  EXPECT_EQ(shalf(n + 4), x);
  EXPECT_NEAR(x, -2365, 2);  // 4096 / sqrt(3), negative
}

TEST_F(Packets, TheLargestComponentKeepsItsSignAndTiesGoToTheEarlier) {
  struct Case {
    s32 x, y, z, want;
  };
  for (const Case& c : {Case{5, -5, 3, 5}, Case{2, -7, 7, -7}, Case{0, 0, 0, 0}, Case{1, 2, -3, -3},
                        Case{-9, 4, 9, -9}}) {
    EXPECT_EQ(
        static_cast<s32>(call(kLargestComponent, {static_cast<u32>(c.x), static_cast<u32>(c.y),
                                                  static_cast<u32>(c.z)})),
        c.want)
        << c.x << "," << c.y << "," << c.z;
  }
}

}  // namespace
}  // namespace models_packets_test
}  // namespace models_test
