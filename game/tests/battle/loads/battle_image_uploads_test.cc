// Portraits and the requested image uploads, through the real GPU device: each member's portrait
// lands at the place its glyph cell gives, moved right by 6 for each slot number; the battle's
// image list is read again only when a sprite command asked for it.
#include "battle_loads_fixture.h"
#include "qel_testkit/gear_model/gear_files.h"

namespace battle_loads_test {
namespace {

constexpr s32 kFirstCell = 97;
constexpr u32 kPortraits = 12;

// Cells 97 to 99: 4-bit pages side by side, palettes on rows of their own.
const std::map<u32, kit::GlyphCell>& cells() {
  static const std::map<u32, kit::GlyphCell> c = {
      {97, {.u = 32, .v = 8, .mode = 0, .clut_x = 16, .clut_y = 480, .page_x = 704, .page_y = 256}},
      {98,
       {.u = 64, .v = 40, .mode = 0, .clut_x = 48, .clut_y = 481, .page_x = 768, .page_y = 256}},
      {99,
       {.u = 12, .v = 72, .mode = 1, .clut_x = 80, .clut_y = 482, .page_x = 832, .page_y = 256}},
  };
  return c;
}

// Where a member's images go: the palette at the cell's palette place; the pixels at
// the page's column plus the cell's u in words, moved by 6 for each slot, and the cell's row.
struct Place {
  u32 clut_x, clut_y, x, y;
};
Place place_of(u32 member) {
  const kit::GlyphCell& c = cells().at(static_cast<u32>(kFirstCell) + member);
  const s32 column = (c.page_x & ~63) + (static_cast<s16>(c.u) >> (c.mode != 0 ? 2 : 4));
  const s32 row = c.v + (c.page_y >> 8) * 256;
  return {static_cast<u32>(c.clut_x), static_cast<u32>(c.clut_y),
          static_cast<u32>(column + 6 * static_cast<s32>(member)), static_cast<u32>(row)};
}

std::vector<u16> halves_of(const Bytes& b) {
  std::vector<u16> out(b.size() / 2);
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = static_cast<u16>(b[2 * k] | b[2 * k + 1] << 8);
  return out;
}

class BattleImageUploads : public BattleLoads {
 protected:
  std::vector<u16> vram(u32 x, u32 y, u32 w, u32 h) {
    const auto pixels = gpu().vram();
    std::vector<u16> out;
    for (u32 row = 0; row < h; ++row) {
      for (u32 col = 0; col < w; ++col) out.push_back(pixels[(y + row) * 1024 + x + col]);
    }
    return out;
  }
};

// An empty slot gets no portrait and the next member still moves by 6 times its own slot; a
// fixed party's second and third members show portrait 11. Each case on a fresh boot, so that
// video memory is clear around it.
TEST_F(BattleImageUploads, EachMembersPortraitLandsAtItsCellsPlace) {
  struct Case {
    const char* name;
    std::array<u8, 3> party;
    u8 fixed;
    std::array<s32, 3> portrait;  // -1: none
  };
  const Case cases[] = {
      {"an empty middle slot", {2, 127, 5}, 0, {2, -1, 5}},
      {"a fixed party", {3, 4, 6}, 1, {3, 11, 11}},
      {"an empty first slot", {127, 0, 9}, 0, {-1, 0, 9}},
  };
  for (const Case& c : cases) {
    boot({});
    set(kit::kGlyphTable, block_of(kit::glyph_sheet(cells())));
    for (u32 m = 0; m < 3; ++m) set_byte(kit::kPartyCharacterIds + m, c.party[m]);
    set_byte(kit::kUsesFixedParty, c.fixed);
    command(kUploadPortraits,
            {block_of(kit::portrait_block(kPortraits)), static_cast<u32>(kFirstCell)});
    for (u32 m = 0; m < 3; ++m) {
      const Place p = place_of(m);
      const std::vector<u16> pixels = vram(p.x, p.y, kit::kPortraitWords, kit::kPortraitRows);
      const std::vector<u16> palette = vram(p.clut_x, p.clut_y, 16, 1);
      if (c.portrait[m] < 0) {
        EXPECT_EQ(pixels, std::vector<u16>(pixels.size(), 0)) << c.name << " " << m;
        EXPECT_EQ(palette, std::vector<u16>(16, 0)) << c.name << " " << m;
        continue;
      }
      const u32 portrait = static_cast<u32>(c.portrait[m]);
      EXPECT_EQ(pixels, halves_of(kit::portrait_pixels(portrait))) << c.name << " " << m;
      EXPECT_EQ(palette, kit::portrait_palette(portrait)) << c.name << " " << m;
    }
  }
}

TEST_F(BattleImageUploads, TheImageListIsReadAgainOnlyWhenRequested) {
  namespace gm = qel_testkit::gear_model;
  std::vector<u16> pixels(8 * 4);
  for (u32 k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<u16>(0x4210 + 3 * k);
  kit::BattleFiles files;
  files.image_list = gm::image_list(
      {{.kind = 0x1100, .x = 512, .y = 300, .width = 8, .height = 4, .pixels = pixels}});
  boot(files);
  const u32 ticks = word(kFramesRun);
  command(kUploadRequested);
  EXPECT_EQ(reads_of(kit::kBattleDirectory, 1), 0u);
  EXPECT_EQ(word(kFramesRun), ticks);
  EXPECT_EQ(vram(512, 300, 8, 4), std::vector<u16>(32, 0));

  set_byte(kit::kImageUploadRequested, 1);
  const std::size_t used = used_blocks();
  command(kUploadRequested);
  EXPECT_EQ(reads_of(kit::kBattleDirectory, 1), 1u);
  EXPECT_GT(word(kFramesRun), ticks);
  EXPECT_EQ(vram(512, 300, 8, 4), pixels);
  EXPECT_EQ(byte(kit::kImageUploadRequested), 0u);
  EXPECT_EQ(used_blocks(), used);
}

}  // namespace
}  // namespace battle_loads_test
