// The booted battle's figures: at the first party turn each member and the enemy stand on screen
// where the game drew them. Each sprite's quad is found in the ordering table the sprites were
// last drawn into, at the entry of the sprite's depth, by its palette; the picture that table's
// buffer drew holds the figure's body colour inside that quad, its legs at the quad's bottom and
// its head at the top.
#include "battle_run.h"
#include "qel_core/readers/context.h"
#include "qel_testkit/battle/loads.h"
#include "sprite/global_addresses.h"

namespace battle_run {
namespace battle_run_figures_test {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
constexpr std::uint8_t kShatter = 1;
constexpr int kFrameLimit = 1200;
constexpr u32 kRingPage = 1, kScreenWidth = 320, kScreenHeight = 224;
constexpr u32 kSpriteOt = game_globals::sprite_ot;  // the ordering table sprites are drawn into
constexpr u32 kOtEntries = 4096, kMostPackets = 64;
constexpr u32 kSpriteRenderer = 32, kSpriteDepth = 46, kRendererParts = 44, kPartClut = 12;
constexpr u32 kQuadWords = 9, kQuadCode = 0x2C;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int height() const { return bottom - top; }
};

class BattleFiguresRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start(QEL_BATTLE_RUN_DESCRIPTION, kShatter);
    ASSERT_TRUE(started) << started.error();
  }
  bool at_ring() {
    const auto c = qel_core::context::read_context(run.runtime().memory(), kBattle);
    const auto* b = std::get_if<qel_core::context::Battle>(&c);
    return b != nullptr && b->page == kRingPage && !b->attack && !b->targeting;
  }
  u16 half(u32 address) { return run.runtime().memory().read_u16(address).value_or(0); }
  // The tallest textured quad of the sprite's palette linked at its depth's entry of the
  // ordering table at `ot`, as the game projected it.
  std::optional<Box> quad_of(u32 slot, u32 ot) {
    const u32 sprite = run.word(bk::area_field(offsetof(bk::BattleArea, sprites) + 4 * slot));
    if (sprite == 0) return std::nullopt;
    const u32 depth = half(sprite + kSpriteDepth);
    const u32 parts = run.word(run.word(sprite + kSpriteRenderer) + kRendererParts + 4);
    if (depth == 0 || depth >= kOtEntries || parts == 0) return std::nullopt;
    const u16 clut = half(parts + kPartClut);
    std::optional<Box> tallest;
    u32 link = run.word(ot + 4 * depth) & 0xFFFFFF;
    for (u32 n = 0; n < kMostPackets; ++n) {
      const u32 packet = 0x80000000 | link;
      if (link == 0xFFFFFF || (packet >= ot && packet < ot + 4 * kOtEntries)) break;
      const u32 tag = run.word(packet);
      if (tag >> 24 == kQuadWords && (run.byte(packet + 7) & 0xFC) == kQuadCode &&
          half(packet + 14) == clut) {
        Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        for (const u32 vertex : {8u, 16u, 24u, 32u}) {
          const int x = static_cast<std::int16_t>(half(packet + vertex));
          const int y = static_cast<std::int16_t>(half(packet + vertex + 2));
          b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
               std::max(b.bottom, y + 1)};
        }
        if (!tallest || b.height() > tallest->height()) tallest = b;
      }
      link = tag & 0xFFFFFF;
    }
    return tallest;
  }
  BattleRun run;
};

TEST_F(BattleFiguresRun, EachMemberAndTheEnemyStandInTheirColoursWhereTheirQuadsWereDrawn) {
  for (int n = 0; n < kFrameLimit && !at_ring(); ++n) ASSERT_TRUE(run.frame());
  ASSERT_TRUE(at_ring()) << "the ring never showed";
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(run.frame());
  // The table the sprites were drawn into last, and the area of video memory its buffer draws
  // (buffer 0 at line 0, buffer 1 at line 224).
  const u32 ot = run.word(kSpriteOt);
  const u32 drawn = ot == bk::buffer_address(1) + offsetof(bk::FrameBuffer, ot) ? 1 : 0;
  ASSERT_EQ(ot, bk::buffer_address(drawn) + offsetof(bk::FrameBuffer, ot));
  const u32 shown_y = drawn == 0 ? 0 : kScreenHeight;
  const auto vram = run.gpu().vram();
  const auto colour_at = [&](int x, int y) {
    return static_cast<u16>(vram[1024 * (shown_y + static_cast<u32>(y)) + static_cast<u32>(x)] &
                            0x7FFF);
  };
  // The figures' colours as the scene's light shades them (every channel alike): the body's
  // strongest channel stands well above the others (blue, green, red), the pale head's red and
  // green stand above its blue.
  enum Channel { kRed, kGreen, kBlue };
  const auto channel = [](u16 c, Channel k) { return static_cast<int>(c >> (5 * k) & 31); };
  const auto strongest = [&](u16 c, Channel k) {
    const int v = channel(c, k);
    for (const Channel o : {kRed, kGreen, kBlue}) {
      if (o != k && v < channel(c, o) + 8) return false;
    }
    return true;
  };
  const auto head = [&](u16 c) {
    return channel(c, kRed) >= 16 && channel(c, kGreen) >= 16 &&
           channel(c, kBlue) + 4 < channel(c, kGreen);
  };
  // The kit's own colours fall in those classes.
  ASSERT_TRUE(strongest(bk::kMemberBodies[0], kBlue));
  ASSERT_TRUE(strongest(bk::kMemberBodies[1], kGreen));
  ASSERT_TRUE(strongest(bk::kEnemyBody, kRed));
  ASSERT_TRUE(head(bk::kFigureHead));
  const struct {
    u32 slot;
    Channel body;
  } figures[] = {{0, kBlue}, {1, kGreen}, {3, kRed}};
  for (const auto& f : figures) {
    SCOPED_TRACE(testing::Message() << "slot " << f.slot);
    const auto quad = quad_of(f.slot, ot);
    ASSERT_TRUE(quad) << "no quad of the sprite's palette at its depth";
    ASSERT_GT(quad->height(), 16);
    ASSERT_GE(quad->left, 0);
    ASSERT_GE(quad->top, 0);
    ASSERT_LE(quad->right, static_cast<int>(kScreenWidth));
    ASSERT_LE(quad->bottom, static_cast<int>(kScreenHeight));
    // The body's colour fills a good part of the quad; the head's shows in its upper third, the
    // legs' in its lower sixth (the figure stands on the quad's bottom edge).
    u32 body = 0, head_above = 0, head_below = 0, legs = 0;
    const int third = quad->top + quad->height() / 3, sixth = quad->bottom - quad->height() / 6;
    for (int y = quad->top; y < quad->bottom; ++y) {
      for (int x = quad->left; x < quad->right; ++x) {
        const u16 c = colour_at(x, y);
        if (c != 0 && strongest(c, f.body)) {
          ++body;
          if (y >= sixth) ++legs;
        }
        if (head(c)) ++(y < third ? head_above : head_below);
      }
    }
    const u32 area_pixels = static_cast<u32>(quad->height() * (quad->right - quad->left));
    EXPECT_GT(body * 5, area_pixels) << "a fifth of the quad in the body's colour";
    EXPECT_GT(legs, 0u);
    EXPECT_GT(head_above, 0u);
    EXPECT_EQ(head_below, 0u);
  }
}

}  // namespace
}  // namespace battle_run_figures_test
}  // namespace battle_run
