// The sprite-model replay over the drawer double: faces of a box-rejected model beside the
// picture come out only as reveal entries, the ordering tables stay as they were, and every
// console-visible register, global and word is put back.
#include "models/global_addresses.h"
#include "reveals_fixture.h"

namespace reveals_test {
namespace model_replay_test {
namespace {

constexpr u32 kModel = 0x80020000;
constexpr u32 kFaces = 0x80020100;
constexpr u32 kPackets = 0x80020400;
constexpr u32 kVertices = 0x80020800;
constexpr u32 kWork = 0x80021000;
constexpr u32 kWorkBytes = 64;
constexpr u32 kSavedGte = 0x80022000;
constexpr u32 kOt = 0x80030000;
constexpr u32 kOtSlots = 300;
constexpr u32 kScratch = 0x1F800000;
constexpr u32 kModelGlobals[] = {game_globals::model_box_test_mode,
                                 game_globals::model_drawn_primitive_count,
                                 game_globals::model_submitted_primitive_count,
                                 game_globals::model_current_vertices,
                                 game_globals::model_current_normals,
                                 game_globals::model_lit_color_cache,
                                 game_globals::model_current_primitive_group,
                                 game_globals::model_ot,
                                 game_globals::model_current_packet};

enum Kind : u32 { kTriangle, kQuad, kSprite, kOversized };
using Point = std::array<s32, 3>;

class ModelReplay : public Reveals {
 protected:
  void SetUp() override {
    Reveals::SetUp();
    settings({.reach_x = 64});
    set(kModel + kModelFaces, kFaces);
    set(kModel + kModelPackets, kPackets);
    set(kModel + kModelRejected, 1);
    set(kModel + kModelWorkSize, kWorkBytes);
    for (u32 i = 0; i < kWorkBytes / 4; i++) set(kWork + 4 * i, 0x3000 + i);
    for (u32 i = 0; i < kOtSlots; i++) set(kOt + 4 * i, i == 0 ? 0x00FFFFFF : kOt + 4 * (i - 1));
    // The registers the model is to be drawn with, kept by the caller; the current ones differ.
    const auto drawn_with = registers();
    for (u32 i = 0; i < 64; i++) set(kSavedGte + 4 * i, drawn_with[i]);
    for (u32 i = 0; i < 64; i++) reg(i, 0x01010101u * i);
    for (u32 i = 0; i < 9; i++) set(kModelGlobals[i], 0x4000 + i);
    set(kModelGlobals[0], 1);  // the box test on
    set(kModelGlobals[7], kOt);
    for (u32 i = 0; i < 3; i++) set(kScratch + 4 * i, 0x600 + i);
    for (u32 i = 0; i < 5; i++) set(kQueueWords + 4 * i, 0x700 + i);
  }
  void face(Kind kind, std::initializer_list<Point> points) {
    const u32 n = word(kModel + kModelFaceCount);
    const u32 f = kFaces + 20 * n;
    set(f, kind);
    u32 k = 0;
    for (const Point& p : points) {
      const u32 v = kVertices + 32 * n + 8 * k;
      svector(v, p[0], p[1], p[2]);
      set(f + 4 + 4 * k++, v);
    }
    set(kModel + kModelFaceCount, n + 1);
  }
  std::vector<u32> ot() { return words(kOt, kOtSlots); }
  // As a console caller: the drawer with its box test, then the replay when it rejects.
  void draw() {
    EXPECT_EQ(call(kDrawModel, {kModel, kWork, 0, 0}), 0u);
    call(kRevealModel, {kModel, kWork, 0, 0, kSavedGte});
  }
};

TEST_F(ModelReplay, ARejectedModelBesideThePictureShowsOnlyInTheRevealRing) {
  face(kTriangle, {{700, 0, 0}, {800, 0, 0}, {700, 100, 0}});  // right of it
  face(kQuad, {{700, -200, 0}, {800, -200, 0}, {700, -100, 0}, {800, -100, 0}});
  face(kTriangle, {{3000, 0, 0}, {3100, 0, 0}, {3000, 100, 0}});  // past the reach
  face(kTriangle, {{0, 453, 0}, {50, 453, 0}, {0, 460, 0}});      // y 236 of 240
  face(kTriangle, {{0, 500, 0}, {50, 500, 0}, {0, 510, 0}});      // y 248
  face(kSprite, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
  face(kOversized, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
  const auto before = ot();
  draw();
  EXPECT_EQ(ot(), before);
  ASSERT_EQ(reveal_count(), 3u);
  // Quads are told by bit 27 of the command; each entry is drawn with its slot's first packet.
  const u32 shapes[3] = {0x0304, 0x0405, 0x0304};
  // The placement's four markers first, then 3 or 4 projections a face.
  const u32 counts[3] = {107, 111, 117};
  const u32 slots[3] = {249, 250, 249};
  for (u32 i = 0; i < 3; i++) {
    const Reveal r = reveal(i);
    EXPECT_EQ(r.shape, shapes[i]) << i;
    EXPECT_EQ(r.projection_count, counts[i]) << i;
    EXPECT_EQ(r.link, (kOt + 4 * (slots[i] - 1)) & 0xFFFFFF) << i;
    EXPECT_EQ(r.words[0] >> 24, i == 1 ? 0x28u : 0x20u);
  }
  EXPECT_EQ(word(kDrawerCalls), 2u);
  EXPECT_EQ(word(kDrawerBoxMode), 0u);
  EXPECT_EQ(word(kCaptureFlag), 0u);
}

TEST_F(ModelReplay, EverythingTheConsoleSeesIsPutBack) {
  face(kTriangle, {{700, 0, 0}, {800, 0, 0}, {700, 100, 0}});
  const auto gte = registers();
  const auto work = words(kWork, kWorkBytes / 4);
  const auto scratch = words(kScratch, 3);
  const auto header = words(kQueueWords, 5);
  std::vector<u32> globals;
  for (const u32 g : kModelGlobals) globals.push_back(word(g));
  call(kRevealModel, {kModel, kWork, 0, 0, kSavedGte});
  ASSERT_EQ(reveal_count(), 1u);
  EXPECT_EQ(registers(), gte);
  EXPECT_EQ(words(kWork, kWorkBytes / 4), work);
  EXPECT_EQ(words(kScratch, 3), scratch);
  EXPECT_EQ(words(kQueueWords, 5), header);
  for (u32 i = 0; i < 9; i++) EXPECT_EQ(word(kModelGlobals[i]), globals[i]) << i;
  // The replay drew with the caller's registers: the face lies where they project it.
  EXPECT_EQ(word(kProjections + 40 * 104) & 0xFFFF, 160u + 700 * 256 / 1000);
}

TEST_F(ModelReplay, AWorkAreaPastTheSaveAreaIsNotReplayed) {
  face(kTriangle, {{700, 0, 0}, {800, 0, 0}, {700, 100, 0}});
  set(kModel + kModelWorkSize, 0x40004);
  const auto gte = registers();
  call(kRevealModel, {kModel, kWork, 0, 0, kSavedGte});
  EXPECT_EQ(word(kDrawerCalls), 0u);
  EXPECT_EQ(reveal_count(), 0u);
  EXPECT_EQ(word(kProjectionCount), 100u);
  EXPECT_EQ(registers(), gte);
}

}  // namespace
}  // namespace model_replay_test
}  // namespace reveals_test
