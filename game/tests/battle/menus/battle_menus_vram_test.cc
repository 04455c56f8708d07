// The menus' video memory after an opening: the art and item menus, the combo page and the
// ammunition window run with the real command-name strip, uploads and text renderer on the GPU
// device; at the opening's frame (or once the page is built), the whole of video memory equals
// a model that starts from the same noise and applies the
// openings' uploads in their order, each text image rendered by the module's own renderer from
// the slice kit's font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menus_ids.h"
#include "battle_menus_memory.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/font_globals.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/slice/font.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"

namespace battle_menus_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

constexpr u32 kVramWidth = 1024, kVramHeight = 512;
constexpr u32 kGpuMaxSize = game_globals::gpu_max_width;
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kEp = 80, kMaxEp = 82;
constexpr u32 kPartyCommands = kWork + 4184, kDescriptorBytes = 40, kCost = 19;
constexpr u32 kGameData = game_globals::game_data, kSkills = kGameData + 0x16C0;
constexpr u32 kDigitImages = game_globals::battle_digit_text_images,
              kIconCells = game_globals::battle_icon_cells;
constexpr u32 kItemIds = game_globals::battle_item_ids,
              kItemCounts = game_globals::battle_item_counts;
constexpr u8 kCancel = 5, kNone = 8;
constexpr u32 kSlot = 1, kCharacter = 3;  // as the common set-up leaves it

// Staging: the noise, a rectangle, the model's scratch image.
constexpr u32 kNoise = kStaging, kRect = kStaging + 0x30000, kScratch = kStaging + 0x30100;
constexpr u32 kNoiseX = 896, kNoiseWidth = 128;
constexpr u32 kNameImageHalves = 30 * 13, kBlankHalves = 60 * 13, kDigitHalves = 6 * 13;

using Image = std::vector<u16>;

class MenuVram : public qel_testkit::ModuleTest {
 public:
  void SetUp() override {
    hosted.attach(imports);
    imports.on("yield", [this](const auto& call, auto& ram) {
      hosted.run_due_events(ram);
      if (!call.args.empty() && call.args[0] == kYieldFrame && on_frame) on_frame();
      return qel_core::module::ImportResult::done();
    });
    set_up_menu_memory(memory);
    set(kGpuMaxSize, kVramWidth | kVramHeight << 16);
    set_half(kWork + kCombatantBytes * kSlot + kEp, 40);
    set_half(kWork + kCombatantBytes * kSlot + kMaxEp, 45);
    install_font();
    // The battle set-up's digits: images whose every column differs, so that the strip's
    // overlapping uploads show which one landed last.
    for (u32 d = 0; d < 10; ++d) {
      const u32 image = kDigitImageBase + 0x100 * d;
      set(kDigitImages + 4 * d, image);
      for (u32 i = 0; i < kDigitHalves; ++i) {
        set_half(image + 2 * i, static_cast<u16>((d + 1) << 12 | (i * 37 + 5) % 0xFFF | 1));
      }
    }
    // Battle messages 10 to 31 and the arts' names.
    for (u32 m = 10; m < 32; ++m) text(16 + m % 22, "MSG " + std::to_string(m));
    // Noise where the menus write, so that every clearing upload shows.
    for (u32 y = 0; y < kVramHeight; ++y) {
      for (u32 x = 0; x < kNoiseWidth; ++x) {
        set_half(kNoise + 2 * (kNoiseWidth * y + x),
                 static_cast<u16>(0x8001 | ((x * 73 + y * 151) * 2654435761u >> 17)));
      }
    }
    upload(kNoiseX, 0, kNoiseWidth, kVramHeight, kNoise);
    model = vram();
  }

  void install_font() {
    const std::vector<u8> font = qel_testkit::slice::font();
    ASSERT_LE(font.size(), 0x8000u);
    std::memcpy(memory + kFontBlock, font.data(), font.size());
    qel_testkit::install_font_globals(memory, kFontBlock);
  }
  void text(u32 slot, const std::string& s) {
    ASSERT_LT(s.size(), 32u);
    std::memset(memory + kTextPool + 32 * slot, 0, 32);
    std::memcpy(memory + kTextPool + 32 * slot, s.data(), s.size());
  }

  u32 call(u32 entry, std::initializer_list<u32> args, std::initializer_list<u8> keys = {}) {
    return run_menu_entry(module, entry, args, std::vector<u8>(keys));
  }
  void upload(u32 x, u32 y, u32 w, u32 h, u32 image) {
    set_half(kRect, static_cast<u16>(x));
    set_half(kRect + 2, static_cast<u16>(y));
    set_half(kRect + 4, static_cast<u16>(w));
    set_half(kRect + 6, static_cast<u16>(h));
    call(kUploadImage, {kRect, image});
  }
  Image vram() {
    const auto v = hosted.gpu.vram();
    return Image(v.begin(), v.end());
  }

  // A 27-character image with the given texts rendered into their planes by the module's
  // renderer; the widths it answered.
  std::pair<Image, std::vector<u32>> rendered(std::initializer_list<std::pair<u32, u32>> texts) {
    std::memset(memory + kScratch, 0, 2 * kNameImageHalves);
    std::vector<u32> widths;
    for (const auto& [slot, plane] : texts) {
      widths.push_back(call(kRenderLine, {kTextPool + 32 * slot, kScratch, 27, plane}));
    }
    Image out(kNameImageHalves);
    for (u32 i = 0; i < kNameImageHalves; ++i) out[i] = half(kScratch + 2 * i);
    return {out, widths};
  }
  Image digit(u32 d) {
    Image out(kDigitHalves);
    for (u32 i = 0; i < kDigitHalves; ++i) out[i] = half(kDigitImageBase + 0x100 * d + 2 * i);
    return out;
  }
  static Image blank() { return Image(kBlankHalves, 0); }
  // An upload of w x h halfwords, row by row, into the model.
  void put(u32 x, u32 y, u32 w, u32 h, const Image& image) {
    ASSERT_LE(w * h, image.size());
    for (u32 r = 0; r < h; ++r) {
      for (u32 c = 0; c < w; ++c) model[kVramWidth * (y + r) + x + c] = image[w * r + c];
    }
  }
  // The command-name strip: eleven images of two messages each, then the ten digits from the
  // left, each covering the right part of the one before.
  void model_strip() {
    for (u32 k = 0; k < 11; ++k) {
      const auto [image, widths] = rendered({{16 + (10 + k) % 22, 0}, {16 + (21 + k) % 22, 1}});
      put(990, 269 + 13 * k, 30, 13, image);
      strip_widths.push_back(widths[0] & 0xFF);
      strip_widths.push_back(widths[1] & 0xFF);
    }
    for (u32 d = 0; d < 10; ++d) put(990 + 2 * d, 256, 6, 13, digit(d));
  }
  // The strip's cell table as the strip's rules give it.
  void expect_cells() {
    for (u32 k = 0; k < 11; ++k) {
      SCOPED_TRACE(k);
      for (u32 plane = 0; plane < 2; ++plane) {
        const u32 cell = kIconCells + 4 * (11 * plane + k);
        EXPECT_EQ(byte(cell), strip_widths[2 * k + plane]);
        EXPECT_EQ(byte(cell + 1), plane);
        EXPECT_EQ(byte(cell + 2), 120);
        EXPECT_EQ(byte(cell + 3), 13 + 13 * k);
      }
    }
  }
  // Video memory as the module left it against the model, pixel for pixel.
  void expect_vram_is_model(const Image& shown) const {
    ASSERT_EQ(shown.size(), model.size());
    u32 differing = 0, first = 0;
    for (u32 i = 0; i < model.size(); ++i) {
      if (shown[i] != model[i] && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at (" << first % kVramWidth << ", " << first / kVramWidth
                             << ")";
  }
  // Texels of one plane set in an image.
  static u32 texels_set(const Image& image, u32 plane) {
    u32 n = 0;
    for (const u16 h : image) {
      for (u32 t = 0; t < 4; ++t) n += (h >> (4 * t + 2 * plane) & 3) != 0;
    }
    return n;
  }

  qel_testkit::HostedGpu hosted;
  std::function<void()> on_frame;
  Image model;
  std::vector<u32> strip_widths;
};

// Arts known and not, costs of one and two places, 0 and an unknown art's cost; names of
// different lengths in both columns.
TEST_F(MenuVram, ArtMenuOpeningLeavesTheStripAndListTextureOfItsUploads) {
  struct Art {
    u32 a;
    bool known;
    u8 cost;
    std::string name;
  };
  const std::vector<Art> arts = {{0, true, 7, "FLARE"},
                                 {1, false, 9, "UNSEEN"},
                                 {2, true, 12, "RISING ARC"},
                                 {4, true, 0, "I"},
                                 {5, true, 30, "WIDE SWEEP OF IRON"},
                                 {10, true, 99, "STORM"},
                                 {11, true, 5, "MOON, BLADE!"},
                                 {15, true, 40, "LAST"}};
  u16 learned = 0;
  for (const Art& art : arts) {
    text(art.a, art.name);
    set_byte(kPartyCommands + kDescriptorBytes * (38 * kSlot + 22 + art.a) + kCost, art.cost);
    if (art.known) learned = static_cast<u16>(learned | 1u << art.a);
  }
  set_half(kSkills + 32 * kCharacter + 2, learned);

  model_strip();
  put(960, 0, 60, 13, blank());
  u32 name_texels = 0;
  for (u32 a = 0; a < 16; ++a) {
    const u32 r = a / 2, c = a % 2;
    u8 cost = 0;
    bool known = false;
    for (const Art& art : arts) {
      if (art.a == a && art.known) known = true, cost = art.cost;
    }
    put(896 + 30 * c, 256 + 16 * r, 27, 16, blank());
    if (known) {
      const Image name = rendered({{a, 0}}).first;
      name_texels += texels_set(name, 0);
      put(896 + 30 * c, 258 + 16 * r, 30, 13, name);
    }
    if (c == 0) put(960, 256 + 16 * r, 27, 16, blank());
    put(960 + 16 * c, 258 + 16 * r, 6, 13, cost < 10 ? blank() : digit(cost / 10));
    put(962 + 16 * c, 258 + 16 * r, 6, 13, known ? digit(cost % 10) : blank());
  }
  EXPECT_GT(name_texels, 7u * 20) << "the names drew";

  Image shown;
  on_frame = [&] {
    if (shown.empty()) shown = vram();
  };
  EXPECT_EQ(call(kRunArtMenu, {kSlot}, {kNone, kCancel}), 0u);
  ASSERT_FALSE(shown.empty());
  expect_vram_is_model(shown);
  expect_cells();
  EXPECT_EQ(word(kImagesMade), word(kImagesFreed));
  // A second opening, over the first one's description and a scrambled cell table, leaves the
  // same video memory and cells: the strip and the list are built from nothing left behind.
  for (u32 b = 0; b < 4 * 22; ++b) set_byte(kIconCells + b, static_cast<u8>(b * 29 + 3));
  shown.clear();
  EXPECT_EQ(call(kRunArtMenu, {kSlot}, {kNone, kCancel}), 0u);
  ASSERT_FALSE(shown.empty());
  expect_vram_is_model(shown);
  expect_cells();
}

// Slots in both planes of a cell, an empty slot beside a full one, counts of one and two
// places, the last slot in plane 1 of the last cell.
TEST_F(MenuVram, ItemMenuOpeningLeavesTheStripAndBothPlanesOfItsListTexture) {
  struct Slot {
    u32 j;
    u8 id, count;
    std::string name;
  };
  const std::vector<Slot> slots = {{0, 1, 9, "POTION"},   {1, 2, 12, "ETHER DROP"},
                                   {16, 3, 1, "MEDKIT"},  {29, 4, 99, "FUEL CELL"},
                                   {30, 5, 10, "REPAIR"}, {47, 6, 3, "SMOKE"}};
  u8 ids[48] = {}, counts[48] = {};
  for (const Slot& s : slots) {
    text(38 + s.id % 10, s.name);
    ids[s.j] = s.id;
    counts[s.j] = s.count;
  }
  for (u32 j = 0; j < 48; ++j) {
    set_byte(kItemIds + j, ids[j]);
    set_byte(kItemCounts + j, counts[j]);
  }

  model_strip();
  put(960, 0, 60, 13, blank());
  for (u32 j = 0; j < 32; ++j) {
    const u32 r = j / 2, c = j % 2, y = 256 + 13 * r;
    std::memset(memory + kScratch, 0, 2 * kNameImageHalves);
    if (ids[j] != 0) call(kRenderLine, {kTextPool + 32 * (38 + ids[j] % 10), kScratch, 27, 0});
    if (ids[j + 16] != 0) {
      call(kRenderLine, {kTextPool + 32 * (38 + ids[j + 16] % 10), kScratch, 27, 1});
    }
    Image cell(kNameImageHalves);
    for (u32 i = 0; i < kNameImageHalves; ++i) cell[i] = half(kScratch + 2 * i);
    if (j == 0) {
      EXPECT_GT(texels_set(cell, 0), 20u);
      EXPECT_GT(texels_set(cell, 1), 20u);
    }
    put(896 + 30 * c, y, 30, 13, cell);
    const u32 upper = j + 16;
    put(960 + 16 * c, y, 6, 13, counts[j] > 9 ? digit(counts[j] / 10) : blank());
    put(962 + 16 * c, y, 6, 13, ids[j] != 0 ? digit(counts[j] % 10) : blank());
    put(964 + 16 * c, y, 6, 13, counts[upper] > 9 ? digit(counts[upper] / 10) : blank());
    put(966 + 16 * c, y, 6, 13, ids[upper] != 0 ? digit(counts[upper] % 10) : blank());
  }

  Image shown;
  on_frame = [&] {
    if (shown.empty()) shown = vram();
  };
  call(kRunItemMenu, {kSlot}, {kNone, kCancel});
  ASSERT_FALSE(shown.empty());
  expect_vram_is_model(shown);
  expect_cells();
  EXPECT_EQ(word(kImagesMade), word(kImagesFreed));
}

// Three named cells (costs of two places, one and 0), empty cells and the fixed cell 7: the
// strip, the cleared description row, the names in plane 0 and the costs' places.
TEST_F(MenuVram, ComboPageBuildLeavesTheStripAndItsCellsUploads) {
  const u8 names[8] = {0, 3, 6, 255, 255, 255, 255, 255};
  const u8 costs[8] = {12, 7, 0, 0, 0, 0, 0, 0};
  text(56 + 0, "CROSS CUT");
  text(56 + 3, "TWIN FANG");
  text(56 + 6, "FINISHER");
  for (u32 j = 0; j < 8; ++j) {
    set_byte(kLists + j, names[j]);
    set_byte(kLists + 16 + j, costs[j]);
  }
  model_strip();
  put(960, 0, 60, 13, blank());
  for (u32 j = 0; j < 8; ++j) {
    const u32 c = j % 2, y = 256 + 16 * (j / 2);
    put(896 + 30 * c, y, 27, 16, blank());
    const u32 slot = j == 7 ? 16 + 10 : 56 + names[j] % 8;  // cell 7: battle message 10
    if (j == 7 || names[j] != 255) put(896 + 30 * c, y + 2, 30, 13, rendered({{slot, 0}}).first);
    if (c == 0) put(960, y, 27, 16, blank());
    if (j == 7) {
      put(976, 306, 6, 13, blank());
      put(978, 306, 6, 13, blank());
      break;
    }
    put(960 + 16 * c, y + 2, 6, 13, costs[j] < 10 ? blank() : digit(costs[j] / 10));
    put(962 + 16 * c, y + 2, 6, 13, names[j] == 255 ? blank() : digit(costs[j] % 10));
  }
  call(kComboBuild, {kSlot});
  auto ram = module.memory();
  hosted.finish_due_work(ram);
  expect_vram_is_model(vram());
  expect_cells();
  EXPECT_EQ(word(kImagesMade), word(kImagesFreed));
}

// Character 4's window with rounds of three places and of one: the strip, each weapon's name
// and its rounds' places, blank where a place leads with nothing.
TEST_F(MenuVram, AmmunitionWindowLeavesTheStripAndBothWeaponsRounds) {
  constexpr u32 kCharacters = kGameData + 0x26C, kRecordBytes = 164, kAmmo = kGameData + 8888;
  constexpr u32 kTurnTarget = 744, kArrows = game_globals::battle_direction_arrows;
  const u8 ids[2] = {52, 55};
  const u8 rounds[2] = {105, 7};
  set_byte(game_globals::battle_party_character_ids, 4);  // party slot 0 is character 4, on foot
  set_byte(kCharacters + kRecordBytes * 4 + 111, ids[0]);
  set_byte(kCharacters + kRecordBytes * 4 + 114, ids[1]);
  for (u32 k = 0; k < 2; ++k) set_byte(kAmmo + ids[k] - 50, rounds[k]);
  text(48 + ids[0] % 8, "RIFLE");
  text(48 + ids[1] % 8, "PISTOL");
  set_byte(kTurnStateBlock + kTurnTarget, 6);
  ASSERT_NE(word(kArrows), 0u);
  model_strip();
  for (u32 k = 0; k < 2; ++k) {
    const u32 y = 256 + 16 * k;
    put(896, y, 27, 16, blank());
    put(896, y + 2, 30, 13, rendered({{48 + ids[k] % 8, 0}}).first);
    put(960, y, 27, 16, blank());
    const u32 hundreds = rounds[k] / 100, tens = rounds[k] / 10 % 10;
    put(960, y + 2, 6, 13, hundreds == 0 ? blank() : digit(hundreds));
    put(962, y + 2, 6, 13, hundreds == 0 && tens == 0 ? blank() : digit(tens));
    put(964, y + 2, 6, 13, digit(rounds[k] % 10));
  }
  call(kFrameTarget, {0});
  auto ram = module.memory();
  hosted.finish_due_work(ram);
  expect_vram_is_model(vram());
  expect_cells();
  EXPECT_EQ(word(kImagesMade), word(kImagesFreed));
}

}  // namespace
}  // namespace battle_menus_test
