// The loading transitions: host models of the burst's two patterns and of the shatter's shards,
// written from the sheet's rules, against the module's blocks after every frame; the pieces a
// frame links; the whole transition's length, set-up steps and clear colour over the real CD
// drive; and its frames as a picture, the GPU device's against the reference rasteriser's.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <set>

#include "battle/global_addresses.h"
#include "battle_setup_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/battle/transitions.h"
#include "system/global_addresses.h"
#include "tests/shared/host/gpu_picture.h"
#include "tests/shared/host/heap_blocks.h"

namespace battle_setup_test {
namespace battle_setup_transitions_test {
namespace {

using s32 = std::int32_t;
using s64 = std::int64_t;

constexpr u32 kSineTable =
    game_globals::system_cossin_tbl;  // sine in the low half, cosine in the high half
constexpr u32 kRootTable = game_globals::system_root_table;  // by mantissa 64 to 255
constexpr u32 kBurstBytes = 69540, kShatterBytes = 17420;
constexpr u32 kPieceBytes = 124, kPieces = 560, kShards = 140;
constexpr u32 kBurstOt = game_globals::battle_setup_burst_current_ot,
              kShatterOt = game_globals::battle_setup_shatter_current_ot;
constexpr u32 kBufferField = offsetof(kit::BattleArea, buffer);

s32 s32_at(const Bytes& b, u32 offset) {
  s32 v = 0;
  std::memcpy(&v, &b[offset], 4);
  return v;
}
s16 s16_at(const Bytes& b, u32 offset) {
  s16 v = 0;
  std::memcpy(&v, &b[offset], 2);
  return v;
}

// The sheet's parameters as the rules advance them.
struct Sheet {
  s32 brightness = 128, phase = 0, amplitude = 0, frame = 0, speed = 64, z = 8192;
  void advance(bool rolling) {
    frame += 1;
    if (rolling) {
      speed += 1;
      phase += 160;
      z -= 60;
      if (frame > 66) {
        brightness -= 24;
      } else {
        amplitude += 128;
      }
      return;
    }
    speed += 10;
    amplitude += 1536;
    z -= speed;
    if (frame > 24) brightness -= 20;
  }
};

// A corner of piece (h, r, c) in sheet space, from the kit's template.
struct Point {
  s32 x, y, z;
};
Point corner(const kit::TransitionTriangles& t, u32 h, u32 r, u32 c, u32 k) {
  const kit::Corner& from = (h == 0 ? t.burst_upper_left : t.burst_lower_right)[k];
  const s32 x0 = h == 0 ? -2480 : -2384, y0 = h == 0 ? -1712 : -1616;
  return {from.x + x0 + 256 * static_cast<s32>(c), from.y + y0 + 256 * static_cast<s32>(r), from.z};
}
// The console's integer root: the value normalised to an even shift, its mantissa's entry of
// the root table, shifted back by half the shift.
s32 root(s32 a, const std::array<u16, 256>& table) {
  if (a == 0 || a == -1) return 0;
  const s32 c = std::countl_zero(static_cast<u32>(a < 0 ? ~a : a));
  const s32 e = c & ~1;
  const s32 m = c <= 23 ? a >> (24 - e) : a << (e - 24);
  const u32 t =
      static_cast<u32>(static_cast<s32>(static_cast<s16>(table[static_cast<u32>(m) & 255])));
  return static_cast<s32>((t << ((30 - e) / 2)) >> 12);
}
// A cell's corner texels: the upper-left triangle's top-left, top-right, bottom-left; the
// lower-right one's top-right, bottom-right, bottom-left.
std::pair<u32, u32> texel(u32 h, u32 r, u32 c, u32 k, u32 cell) {
  const u32 w = (cell * c) % 64, v = cell * r;
  const u32 right[2][3] = {{0, 1, 0}, {1, 1, 0}}, down[2][3] = {{0, 0, 1}, {0, 1, 1}};
  return {w + cell * right[h][k], v + cell * down[h][k]};
}

class Transitions : public BattleSetup {
 protected:
  void SetUp() override {
    boot_battle(sample_battle());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kit::put_transition_triangles(memory(), triangles));
    for (u32 a = 0; a < 4096; ++a) sine[a] = word(kSineTable + 4 * a);
    for (u32 m = 64; m < 256; ++m) roots[m] = half(kRootTable + 2 * m);
    ASSERT_EQ(static_cast<s16>(sine[1024]), 4096) << "no sine table";
  }
  u32 start(u32 kind, u8 choice) {
    set_byte(kind == 0 ? kit::kBurstVariant : kit::kShatterInPlace, choice);
    return command(entry(kStartPieces), {kind});
  }
  void frame(u32 kind, u32 block) { command(entry(kPiecesFrame), {kind, block}); }
  u32 buffer() { return word(kit::area_field(kBufferField)) & 1; }
  // The primitives the current table links, from its last entry down.
  std::set<u32> linked(u32 ot_global, u32 most) {
    std::set<u32> out;
    const u32 ot = word(ot_global);
    u32 link = word(ot + 4 * 4095) & 0xFFFFFF;
    for (u32 n = 0; link != 0xFFFFFF && n < 4096 + most; ++n) {
      const u32 address = 0x80000000u | link;
      if (address < ot || address >= ot + 4 * 4096) out.insert(address);
      link = word(address) & 0xFFFFFF;
    }
    return out;
  }
  s16 sin_of(s32 a) { return static_cast<s16>(sine[static_cast<u32>(a) & 4095]); }
  s16 cos_of(s32 a) { return static_cast<s16>(sine[static_cast<u32>(a) & 4095] >> 16); }

  kit::TransitionTriangles triangles = kit::standard_transition_triangles();
  std::array<u32, 4096> sine{};
  std::array<u16, 256> roots{};  // by mantissa, 64 to 255
};

TEST_F(Transitions, BothBurstPatternsFollowTheSheetsRulesEveryFrame) {
  for (const u8 rolling : {u8{0}, u8{1}}) {
    SCOPED_TRACE(rolling ? "pattern 1" : "pattern 0");
    const u32 block = start(0, rolling);
    EXPECT_EQ(command(entry(kBlockSize), {block}), kBurstBytes);
    Bytes b = bytes(block, kBurstBytes);
    EXPECT_EQ(s32_at(b, 4), static_cast<s32>(block));
    EXPECT_EQ(s32_at(b, 32), static_cast<s32>(block));
    // Each piece: its corners from the template and its cell, the phases from their distance
    // to the sheet's centre, both primitives textured from its cell of the grabbed picture.
    std::array<std::array<s32, 3>, kPieces> phases{};
    for (u32 h = 0; h < 2; ++h) {
      for (u32 r = 0; r < 14; ++r) {
        for (u32 c = 0; c < 20; ++c) {
          const u32 n = 280 * h + 20 * r + c, piece = 100 + kPieceBytes * n;
          for (u32 k = 0; k < 3; ++k) {
            const Point p = corner(triangles, h, r, c, k);
            ASSERT_EQ(s16_at(b, piece + 84 + 8 * k), p.x) << n;
            ASSERT_EQ(s16_at(b, piece + 86 + 8 * k), p.y) << n;
            const s32 d = root(p.x * p.x + p.y * p.y, roots);
            phases[n][k] = rolling ? 2 * d : 3 * d / 5;
            ASSERT_EQ(s32_at(b, piece + 108 + 4 * k), phases[n][k]) << n;
            for (u32 f = 0; f < 2; ++f) {
              const u32 prim = piece + 4 + 40 * f;
              const auto [u, v] = texel(h, r, c, k, 16);
              ASSERT_EQ(b[prim + 12 + 12 * k], u) << n;
              ASSERT_EQ(b[prim + 13 + 12 * k], v) << n;
              ASSERT_EQ(b[prim + 7], 0x36) << n;  // shaded, textured, semi-transparent
              ASSERT_EQ(b[prim + 3], 9) << n;
              const u16 page =
                  static_cast<u16>(gpu_picture::words::page_word(2, 0, 704 + 16 * c, 256));
              ASSERT_EQ(static_cast<u16>(s16_at(b, prim + 26)), page) << n;
            }
          }
        }
      }
    }
    Sheet sheet;
    if (rolling) sheet.phase = 1792, sheet.amplitude = 1024;
    for (u32 f = 1; f <= 82; ++f) {
      SCOPED_TRACE(f);
      Bytes before = b;
      frame(0, block);
      b = bytes(block, kBurstBytes);
      sheet.advance(rolling);
      ASSERT_EQ(s32_at(b, 56), sheet.brightness);
      ASSERT_EQ(s32_at(b, 60), sheet.phase);
      ASSERT_EQ(s32_at(b, 64), sheet.amplitude);
      ASSERT_EQ(s32_at(b, 68), sheet.frame);
      ASSERT_EQ(s32_at(b, 72), sheet.speed);
      ASSERT_EQ(s32_at(b, 84), sheet.z);
      const u32 drawn = buffer();
      ASSERT_EQ(drawn, f & 1);
      for (u32 n = 0; n < kPieces; ++n) {
        const u32 piece = 100 + kPieceBytes * n, prim = piece + 4 + 40 * drawn;
        for (u32 k = 0; k < 3; ++k) {
          const s32 t = rolling ? sin_of(sheet.phase + phases[n][k]) : cos_of(phases[n][k]);
          const s32 w = sheet.amplitude * t / 4096;
          const s32 level = std::clamp((w >> 7) + sheet.brightness, 0, 255);
          ASSERT_EQ(s16_at(b, piece + 88 + 8 * k), w >> 2) << n;
          for (u32 ch = 0; ch < 3; ++ch) ASSERT_EQ(b[prim + 4 + 12 * k + ch], level) << n;
        }
        // The other buffer's primitive waits for its own frame.
        const u32 other = piece + 4 + 40 * (1 - drawn);
        ASSERT_TRUE(
            std::equal(b.begin() + other + 4, b.begin() + other + 40, before.begin() + other + 4))
            << n;
      }
    }
    command(entry(kFreeBlock), {block});
  }
}

// A piece whose projection overflows to the left of the screen (the flag's bit 15: the screen
// x's sum below -2^31) is not linked; its neighbours further right are. With the amplitude
// held at 0 and the sheet one unit in front, every corner's depth is 1 and the projection's
// quotient saturates at 0x1FFFF, so bit 15 is 160 * 65536 + (corner x - 16400) * 0x1FFFF below
// -2^31 for any corner: the sheet's left half.
TEST_F(Transitions, APieceWhoseProjectionSetsFlagBit15IsNotLinked) {
  const u32 block = start(0, 0);
  set(block + 64, static_cast<u32>(-1536));
  set(block + 76, static_cast<u32>(-16400));
  set(block + 84, 75);  // the first frame's step is 74
  frame(0, block);
  ASSERT_EQ(static_cast<s32>(word(block + 84)), 1);
  const std::set<u32> links = linked(kBurstOt, kPieces);
  u32 skipped = 0;
  for (u32 h = 0; h < 2; ++h) {
    for (u32 r = 0; r < 14; ++r) {
      for (u32 c = 0; c < 20; ++c) {
        const u32 n = 280 * h + 20 * r + c;
        bool overflow = false;
        for (u32 k = 0; k < 3; ++k) {
          const s64 x = corner(triangles, h, r, c, k).x - 16400;
          overflow |= 160LL * 65536 + x * 0x1FFFF < -(1LL << 31);
        }
        skipped += overflow;
        const u32 prim = block + 100 + kPieceBytes * n + 4 + 40 * buffer();
        EXPECT_EQ(links.count(prim) == 0, overflow) << "piece " << n;
      }
    }
  }
  EXPECT_GT(skipped, 0u);
  EXPECT_LT(skipped, kPieces);
  command(entry(kFreeBlock), {block});
}

TEST_F(Transitions, TheShardsDimAndFlyByTheirRulesEveryFrame) {
  for (const u8 in_place : {u8{0}, u8{1}}) {
    SCOPED_TRACE(in_place ? "in place" : "moving");
    const u32 block = start(1, in_place);
    EXPECT_EQ(command(entry(kBlockSize), {block}), kShatterBytes);
    Bytes b = bytes(block, kShatterBytes);
    for (u32 n = 0; n < kShards; ++n) {
      const u32 h = n / 70, r = n % 70 / 10, c = n % 10, shard = 60 + kPieceBytes * n;
      ASSERT_EQ(s32_at(b, shard + 16), (h == 0 ? -2400 : -2208) + 512 * static_cast<s32>(c));
      ASSERT_EQ(s32_at(b, shard + 20), (h == 0 ? -1632 : -1440) + 512 * static_cast<s32>(r));
      ASSERT_EQ(s32_at(b, shard + 24), 8192);
      for (u32 f = 0; f < 2; ++f) {
        const u32 prim = shard + 36 + 32 * f;
        ASSERT_EQ(b[prim + 7], 0x26) << n;
        ASSERT_EQ(b[prim + 4], 128) << n;
        const u16 page = static_cast<u16>(gpu_picture::words::page_word(2, 1, 704 + 32 * c, 256));
        ASSERT_EQ(static_cast<u16>(s16_at(b, prim + 22)), page) << n;
        for (u32 k = 0; k < 3; ++k) {
          const auto [u, v] = texel(h, r, c, k, 32);
          ASSERT_EQ(b[prim + 12 + 8 * k], u) << n;
          ASSERT_EQ(b[prim + 13 + 8 * k], v) << n;
        }
      }
    }
    // A shard's primitive dims by 3 on the frames that draw it; moving, it nears by 64 a frame
    // and is linked while its distance is above 63.
    std::array<s32, 2> level{128, 128};
    for (u32 f = 1; f <= 130; ++f) {
      SCOPED_TRACE(f);
      frame(1, block);
      b = bytes(block, kShatterBytes);
      const u32 drawn = buffer();
      level[drawn] = std::max(level[drawn] - 3, 0);
      const s32 z = in_place ? 8192 : 8192 - 64 * static_cast<s32>(f);
      ASSERT_EQ(s32_at(b, 56), static_cast<s32>(f));
      const std::set<u32> links = linked(kShatterOt, kShards);
      for (u32 n = 0; n < kShards; ++n) {
        const u32 shard = 60 + kPieceBytes * n;
        ASSERT_EQ(s32_at(b, shard + 24), z) << n;
        for (u32 buf = 0; buf < 2; ++buf) {
          for (u32 ch = 0; ch < 3; ++ch)
            ASSERT_EQ(b[shard + 36 + 32 * buf + 4 + ch], level[buf]) << n;
        }
        ASSERT_EQ(links.count(block + shard + 36 + 32 * drawn) == 1, z > 63) << n;
      }
    }
    command(entry(kFreeBlock), {block});
  }
}

struct RunCase {
  const char* name;
  u32 kind;
  u8 choice;
  bool quick;
};

class TransitionRun : public Transitions {
 protected:
  struct Frame {
    u32 pending, done, clear;
  };
  std::vector<Frame> run(const RunCase& c) {
    cd().set_fast_disc(c.quick);
    // The screen before the battle, and the steps' marks cleared.
    const auto picture = kit::transition_picture();
    std::vector<u32> words{0xA0000000, 0, 320 | 224 << 16};
    for (std::size_t i = 0; i < picture.size(); i += 2)
      words.push_back(picture[i] | static_cast<u32>(picture[i + 1]) << 16);
    gpu().core().write_gp0_words(words);
    set(kit::kEnemyReadList, 0);
    set_byte(kit::kPartyMemberCount, 0);
    set(kit::kDirectionArrows, 0);
    set_byte(c.kind == 0 ? kit::kBurstVariant : kit::kShatterInPlace, c.choice);
    EXPECT_TRUE(gpu().core().display().enabled);
    const u32 n = command(entry(kRunTransition), {c.kind}, 4000);
    std::vector<Frame> out;
    for (u32 f = 0; f < std::min(n, kTransitionFrameLimit); ++f) {
      const u32 at = kTransitionFrames + 4 + 12 * f;
      out.push_back({word(at), word(at + 4), word(at + 8)});
    }
    // The grabbed screen, its semi-transparency bit set, at 704, 256 (from 768 on, phase 3 has
    // put the glyph sheet over it since).
    const auto vram = gpu().vram();
    u32 differing = 0;
    for (u32 y = 0; y < 224; ++y)
      for (u32 x = 0; x < 64; ++x)
        differing += vram[1024 * (256 + y) + 704 + x] != (picture[320 * y + x] | 0x8000);
    EXPECT_EQ(differing, 0u);
    return out;
  }
};

// Over the real drive: quick reads leave the transition its 82 frames; at the drive's own speed
// an enemy set of 900 KB keeps reads pending past them, and the transition ends on the frame of
// the last step.
TEST_F(TransitionRun, LastsEightyTwoFramesOrUntilTheLastSetUpStep) {
  const RunCase cases[] = {{"burst", 0, 0, true},
                           {"burst pattern 1", 0, 1, true},
                           {"shatter", 1, 0, true},
                           {"shatter in place", 1, 1, true},
                           {"burst, slow reads", 0, 0, false},
                           {"shatter, slow reads", 1, 0, false}};
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    kit::SetupBattle b = sample_battle();
    if (!c.quick) b.enemy_set.entries[0].data = Bytes(900 * 1024, 7);
    boot_battle(b);
    ASSERT_TRUE(kit::put_transition_triangles(memory(), triangles));
    const std::vector<Frame> frames = run(c);
    ASSERT_FALSE(frames.empty());
    // The steps, one a frame, in order; a frame without a step had reads pending.
    u32 done = 0, last_step = 0;
    for (u32 f = 0; f < frames.size(); ++f) {
      const u32 now = frames[f].done;
      EXPECT_EQ(now & done, done) << f;
      const u32 added = now & ~done;
      if (added != 0) {
        EXPECT_EQ(added, done + 1) << "not the next step alone at frame " << f;
        last_step = f;
      } else if (done != 15) {
        EXPECT_NE(frames[f].pending, 0u) << "a frame without reads and without a step: " << f;
      }
      done = now;
      // Black stays black under the frames' dimming.
      EXPECT_EQ(frames[f].clear, 0u) << f;
    }
    EXPECT_EQ(done, 15u);
    if (c.quick) {
      EXPECT_LT(last_step, 81u);
      EXPECT_EQ(frames.size(), 82u);
    } else {
      EXPECT_GT(frames.size(), 82u);
      EXPECT_EQ(last_step + 1, frames.size());
    }
    // Phase 3 ran after every read, the display off: the digit images are made.
    EXPECT_FALSE(gpu().core().display().enabled);
    EXPECT_EQ(command(entry(kPendingReads)), 0u);
    EXPECT_NE(word(kit::kDigitTextImages), 0u);
  }
}

// The battle mode's own transition: the screen shatter's block cut once with both task headers
// naming it, updated and drawn on every frame's table for at least 86 frames (or until the last
// step on slow reads), then freed; the set-up steps as in the other two.
TEST_F(TransitionRun, TheModesScreenShatterLastsEightySixFramesOverItsOwnBlock) {
  const RunCase cases[] = {{"screen shatter", 2, 0, true},
                           {"screen shatter, slow reads", 2, 0, false}};
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    kit::SetupBattle b = sample_battle();
    if (!c.quick) b.enemy_set.entries[0].data = Bytes(900 * 1024, 7);
    boot_battle(b);
    const std::vector<Frame> frames = run(c);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().done, 15u);
    if (c.quick) {
      EXPECT_EQ(frames.size(), 86u);
    } else {
      EXPECT_GT(frames.size(), 86u);
      EXPECT_NE(frames[frames.size() - 2].done, 15u);
    }
    EXPECT_EQ(word(kShatterCuts), 1u);
    const u32 block = word(kShatterBlock);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(word(kShatterUpdates), frames.size());
    EXPECT_EQ(word(kShatterDraws), frames.size());
    EXPECT_EQ(word(kShatterStrayCalls), 0u);
    const std::vector<u32> used = heap_test::used_blocks(memory());
    EXPECT_EQ(std::find(used.begin(), used.end(), block), used.end());
    EXPECT_FALSE(gpu().core().display().enabled);
    EXPECT_NE(word(kit::kDigitTextImages), 0u);
  }
}

// The transitions' frames as pictures: the module's table handed to the GPU device draws what
// the reference rasteriser draws walking the same table over the same grabbed picture.
TEST_F(Transitions, FramesDrawnByTheDeviceMatchTheReferenceAndTheGoldens) {
  const auto picture = kit::transition_picture();
  std::vector<u16> grabbed(picture.size());
  for (std::size_t i = 0; i < picture.size(); ++i) grabbed[i] = picture[i] | 0x8000;
  struct Case {
    const char* name;
    u32 kind;
    u8 choice;
  };
  const Case cases[] = {
      {"burst0", 0, 0}, {"burst1", 0, 1}, {"shatter", 1, 0}, {"shatter_in_place", 1, 1}};
  for (const Case& c : cases) {
    const u32 block = start(c.kind, c.choice);
    u32 shown = 0;
    for (u32 f = 1; f <= 81; ++f) {
      frame(c.kind, block);
      if (f != 1 && f != 20 && f != 60 && f != 81) continue;
      SCOPED_TRACE(std::string(c.name) + " frame " + std::to_string(f));
      gpu_picture::PictureMemory pic{320, 224};
      pic.load(704, 256, 320, 224, grabbed);
      const u32 last = word(c.kind == 0 ? kBurstOt : kShatterOt) + 4 * 4095;
      const u32 drawn = pic.draw_reference_list(memory(), last, 4096 + kPieces + 1);
      pic.expect_golden(
          std::filesystem::path(QEL_BATTLE_SETUP_GOLDEN_DIR) /
              ("transition_" + std::string(c.name) + "_" + std::to_string(f) + ".png"),
          [](const std::string& png) { return kit::digest_of(png); });
      pic.draw_module(memory(), last);
      EXPECT_EQ(pic.differing(), 0u);
      shown += drawn;
    }
    EXPECT_GT(shown, 0u);
    command(entry(kFreeBlock), {block});
  }
}

}  // namespace
}  // namespace battle_setup_transitions_test
}  // namespace battle_setup_test
