// The wide-view actor redraw: an actor whose projection overflowed in the game's pass and that the
// widened view shows is drawn again with the game's sprite routines; its textured quads become
// kept-primitive records naming their corners' projections, and every byte the drawing touched
// (draw block, sprite, renderer, parts, corners, queue, registers, ring header) ends as the game's
// pass left it, also when a save is refused.
#include "field_views_fixture.h"
#include "mode/global_addresses.h"

namespace field_views_test {
namespace {

constexpr u32 kHeader = 0x70000004;
constexpr u32 kKeptShape = 0x409;
constexpr u32 kEntryOfFarActor = 29;  // depth 500: 125 >> 2, less 2
constexpr u32 kOldPacket = 0x80028000;

class WideRedraw : public FieldViewsTest {
 protected:
  void SetUp() override {
    FieldViewsTest::SetUp();
    for (u32 k = 0; k < 5; ++k) set(kHeader + 4 * k, 0x100 + k);
  }
  // Actor i far right of the picture (its projection overflows), or ahead.
  void add_far_actor(u32 i, s32 z = 500) { add_actor(i, translation(3000, 0, z)); }
  // The game's pass, then the redraw; the memory the redraw must leave is the pass's.
  struct Redrawn {
    bool memory_kept;
    bool header_kept;
    std::vector<Call> draws;
  };
  Redrawn redraw() {
    call(kActorSprites);
    clear_calls();
    const std::vector<u8> before = game_memory();
    const std::vector<u8> header = bytes(kHeader, 20);
    call(kWideRedraw);
    return {game_memory() == before, bytes(kHeader, 20) == header, calls({kCallSpriteDraw})};
  }
  u32 kept() const { return word(kKeptCount); }
};

TEST_F(WideRedraw, AnOverflowedActorTheWidenedViewShowsIsKeptForTheHostAlone) {
  const struct {
    u32 depth_offset, first_person;
    bool entry_held;
  } cases[] = {{2500, 0, false}, {0, 1, false}, {2500, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.depth_offset << " " << c.first_person << " " << c.entry_held);
    set(kKeptCount, 0);
    set(scene_entry(kEntryOfFarActor), c.entry_held ? kOldPacket & kEnd : kEnd);
    set(kOldPacket, kEnd);
    widen(64, c.depth_offset, c.first_person);
    add_far_actor(0);
    const Redrawn r = redraw();
    EXPECT_TRUE(r.memory_kept);
    EXPECT_TRUE(r.header_kept);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(r.draws[0].args[1], scene_entry(kEntryOfFarActor));
    ASSERT_EQ(kept(), 1u) << "the quad, not the triangle";
    const u32 k = kept_at(0);
    EXPECT_EQ(word(k), c.entry_held ? kOldPacket & kEnd : scene_entry(kEntryOfFarActor) & kEnd);
    EXPECT_EQ(word(k + 4), kKeptShape);
    EXPECT_EQ(word(k + 16), kQuadCommand);
    EXPECT_EQ(word(k + 20 + 4), 0x10u << 8 | 0x7800u << 16) << "uv0 and palette";
    const u32 newest = word(k + 8);
    for (u32 j = 0; j < 4; ++j) {
      const u32 behind = word(k + 12) >> (8 * j) & 0xFF;
      ASSERT_GE(behind, 1u);
      // The projection record behind the corner gave the corner's screen word.
      const u32 index = newest + 1 - behind;
      EXPECT_EQ(word(record_at(index - 1)), word(k + 20 + 8 * j)) << j;
    }
    EXPECT_EQ(word(kRecordCount), newest) << "the corners are the newest projections";
  }
}

TEST_F(WideRedraw, NothingIsRedrawnWithoutAWidenedViewToShowIt) {
  const struct {
    u32 margins, depth_offset, first_person, revealing;
  } cases[] = {{0, 2500, 1, 0}, {64, 0, 0, 0}, {64, 2500, 0, 1}, {64, 100, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.margins << " " << c.depth_offset << " " << c.revealing);
    widen(c.margins, c.depth_offset, c.first_person);
    set(kRevealing, c.revealing);
    add_far_actor(0);
    const Redrawn r = redraw();
    EXPECT_TRUE(r.memory_kept);
    EXPECT_TRUE(r.draws.empty());
    EXPECT_EQ(kept(), 0u);
  }
}

TEST_F(WideRedraw, AnActorTheGamesPassDrewIsNeverRedrawn) {
  widen(64, 0, 1);
  add_actor(0, translation(0, 0, 500));
  call(kActorSprites);
  ASSERT_EQ(calls({kCallSpriteDraw}).size(), 1u) << "the game's pass drew it";
  const Redrawn r = redraw();
  EXPECT_TRUE(r.memory_kept);
  EXPECT_TRUE(r.draws.empty());
  EXPECT_EQ(kept(), 0u);
}

TEST_F(WideRedraw, HiddenGearModelAndUndrawnActorsAreNoCandidates) {
  widen(64, 0, 1);
  const struct {
    u16 descriptor_flags;
    u32 layer_flags;
    u32 hide_sprites;
  } cases[] = {{0x60, 0, 0}, {0x40, 0x2000, 0}, {0x40, 0x2000000, 0}, {0x40, 0, 1}, {0x00, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.descriptor_flags << " " << c.layer_flags);
    add_far_actor(0);
    auto d = get<kit::DescriptorRecord>(descriptor_at(0));
    d.flags = c.descriptor_flags;
    put(descriptor_at(0), d);
    edit_actor(0, [&](kit::ActorRecord& a) { a.layer_flags = c.layer_flags; });
    set(game_globals::mode_debug_hide_sprites, c.hide_sprites);
    call(kWideRedraw);
    EXPECT_TRUE(calls({kCallSpriteDraw}).empty());
    EXPECT_EQ(kept(), 0u);
  }
}

TEST_F(WideRedraw, ARefusedSaveRestoresWhatWasSaved) {
  // Save 1 is the draw block; 2 to 8 the first actor's seven ranges; 9 to 15 the second's.
  widen(64, 2500, 0);
  add_far_actor(0);
  add_far_actor(1, 600);
  for (u32 refused = 1; refused <= 16; ++refused) {
    SCOPED_TRACE(refused);
    set(kKeptCount, 0);
    set(kSaveCalls, 0);
    set(kSaveFailsAt, refused);
    const Redrawn r = redraw();
    EXPECT_TRUE(r.memory_kept);
    EXPECT_TRUE(r.header_kept);
    std::vector<u32> drawn;
    for (const Call& c : r.draws) drawn.push_back(c.args[0]);
    const std::vector<u32> want = refused == 1    ? std::vector<u32>{}
                                  : refused <= 8  ? std::vector<u32>{sprite_at(1)}
                                  : refused <= 15 ? std::vector<u32>{sprite_at(0)}
                                                  : std::vector<u32>{sprite_at(0), sprite_at(1)};
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(kept(), want.size());
  }
}

}  // namespace
}  // namespace field_views_test
