// The battle menus end to end: each menu opens, browses, chooses (or backs out) and closes with
// the real windows, glyphs (the kit's menu art), list page, arrows, command-name strip, texts (the
// slice kit's font), uploads and GPU device, a frame double that presents every battle frame's
// HUD table to the device, and turn doubles driving the pages as the turn code does. At chosen
// frames the device's picture equals the reference rasteriser's walk of the same table from the
// same video memory, and that picture is the golden; after the close the heap's blocks are the
// ones before the opening.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menus_run_ids.h"
#include "battle_menus_run_setup.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/text_tables.h"
#include "system/global_addresses.h"
#include "tests/battle/menus/battle_menus_memory.h"
#include "tests/shared/host/call_log.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_menus_run_test {
namespace {

using namespace battle_menus_test;
namespace kit = qel_testkit::battle;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using call_log::Call;

constexpr u32 kWidth = 320, kHeight = 240, kVramWidth = 1024;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368, kEp = 80,
              kMaxEp = 82;
constexpr u32 kPartyCommands = kWork + 4184, kDescriptorBytes = 40, kCost = 19;
constexpr u32 kGameData = game_globals::game_data, kSkills = kGameData + 0x16C0;
constexpr u32 kCharacters = kGameData + 0x26C, kRecordBytes = 164, kAmmo = kGameData + 8888;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids;
constexpr u32 kItemIds = game_globals::battle_item_ids,
              kItemCounts = game_globals::battle_item_counts,
              kItemEffects = game_globals::battle_item_effects;
constexpr u32 kChosenRow = game_globals::battle_item_menu_chosen_row,
              kChosenColumn = game_globals::battle_item_menu_chosen_column;
constexpr u32 kComboGlyphIds = game_globals::battle_combo_menu_glyph_ids,
              kComboGlyphX = game_globals::battle_combo_menu_glyph_x,
              kComboGlyphY = game_globals::battle_combo_menu_glyph_y;
constexpr u32 kTargetSlot = 60, kApLeft = 724, kApTotal = 725, kChoice = 742;
constexpr u32 kConfirmed = 745;
constexpr u32 kEvents = game_globals::battle_area + 312, kEventBytes = 72, kEventType = 71,
              kEventMask = 22;
constexpr u32 kPageKind = 183, kCommandGlyphs = 203, kApGlyphsShown = 175;
constexpr u8 kRight = 0, kDown = 1, kLeft = 2, kConfirm = 4, kCancel = 5, kNone = 8;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

class MenusRun : public qel_testkit::ModuleTest {
 public:
  void SetUp() override {
    hosted.attach(imports);
    imports.on("yield", [this](const auto& call, auto& ram) {
      hosted.run_due_events(ram);
      if (!call.args.empty() && call.args[0] == kYieldPresent) present(ram);
      return qel_core::module::ImportResult::done();
    });
    const auto done = set_up_run(module, hosted, art, kWidth, kHeight);
    ASSERT_TRUE(done) << done.error();
  }

  void pool_text(u32 slot, const std::string& s) {
    ASSERT_LT(s.size(), 32u);
    battle_menus_run_test::pool_text(memory, slot, s);
  }
  // A text resource table of ASCII lines at `a`.
  void table(u32 a, const std::vector<std::string>& lines) {
    std::vector<qel_testkit::text::Bytes> entries;
    for (const std::string& s : lines) {
      qel_testkit::text::Bytes b(s.begin(), s.end());
      b.push_back(0);
      entries.push_back(b);
    }
    const auto bytes = qel_testkit::text::resource_table(0, entries);
    ASSERT_LE(bytes.size(), 0x1000u);
    std::memcpy(memory + a, bytes.data(), bytes.size());
  }

  void load(u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels) {
    load_image(hosted, x, y, w, h, pixels);
  }
  // Dusk bands with a dark ground: the picture's backdrop before each frame is drawn.
  void load_backdrop() {
    std::vector<u16> pixels(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x) {
        const bool ground = y > 150;
        pixels[kWidth * y + x] =
            static_cast<u16>(ground ? (3 + (x / 20 + y / 10) % 2) | 5 << 5 | 4 << 10
                                    : (4 + y / 20) | (2 + y / 16) << 5 | (12 + y / 12) << 10);
      }
    load(0, 0, kWidth, kHeight, pixels);
  }

  // The frame double's table presented to the device over the backdrop; at a chosen frame the
  // reference's walk of it from the same video memory first, then both pictures compared.
  void present(qel_core::memory::GameMemory& ram) {
    load_backdrop();
    hosted.finish_due_work(ram);
    const u32 frame = word(kFramesRun), last = word(kFrameOt) + 4 * (kOtEntries - 1);
    const auto chosen = pictures.find(frame);
    std::optional<gpu_picture::PictureMemory> reference;
    if (chosen != pictures.end()) {
      reference.emplace(kWidth, kHeight);
      const auto v = hosted.gpu.vram();
      reference->vram.assign(v.begin(), v.end());
      packets[frame] = reference->draw_reference_list(ram, last, 4096);
    }
    std::vector<qel_core::devices::Interrupt> interrupts;
    std::optional<std::string> error;
    qel_core::devices::DeviceContext context{ram, interrupts, error, hosted.cycle};
    const std::array<u32, 3> dma{last & 0xFFFFFF, 0, 0x01000401};
    ASSERT_TRUE(hosted.gpu.import("dma", dma, context)) << error.value_or("");
    hosted.finish_due_work(ram);
    presented += 1;
    if (!reference) return;
    SCOPED_TRACE("frame " + std::to_string(frame) + ", " + chosen->second);
    const auto shown = hosted.gpu.vram();
    u32 differing = 0;
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        differing += shown[kVramWidth * y + x] != reference->vram[kVramWidth * y + x];
    EXPECT_EQ(differing, 0u);
    reference->expect_golden(
        std::filesystem::path(QEL_BATTLE_MENUS_GOLDEN_DIR) / (chosen->second + ".png"),
        [](const std::string& png) { return kit::digest_of(png); });
  }

  // The heap's blocks after merging free neighbours: each block's address and header word.
  std::vector<std::pair<u32, u32>> heap_blocks() {
    call(kHeapCoalesce);
    std::vector<std::pair<u32, u32>> out;
    u32 b = word(kHeapFirstBlock);
    for (u32 n = 0; n < 4096 && b >= kHeapStart && b <= kHeapEnd; ++n) {
      out.emplace_back(b, word(b - 4));
      if (b == kHeapEnd) break;
      b = word(b - 8);
    }
    return out;
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    return word(kResult);
  }
  // A run of one entry with its key script: the heap before and after, the frames presented.
  u32 run(u32 entry, u32 slot, const std::vector<u8>& keys) {
    const auto before = heap_blocks();
    EXPECT_EQ(before.size(), 2u) << "one free block and the end";
    presented = 0;
    const u32 result = run_menu_entry(module, entry, {slot}, keys);
    EXPECT_EQ(heap_blocks(), before) << "the heap ends as it started";
    EXPECT_GE(word(kKeysUsed), keys.size()) << "the script ran to its end";
    EXPECT_EQ(presented, word(kFramesRun));
    for (const auto& [frame, name] : pictures) {
      EXPECT_TRUE(packets.contains(frame)) << name << " never drawn";
    }
    return result;
  }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const Call& c : kCalls.read(memory, {kTagSound})) out.push_back(c.args[0]);
    return out;
  }
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }

  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  static u32 record(u32 slot) { return kWork + kCombatantBytes * slot; }

  // The choice's candidates and each one's neighbour right, down, left and up.
  void candidates(std::initializer_list<u8> slots) {
    for (u32 k = 0; k < 12; ++k) set_byte(kChoiceCandidates + k, 255);
    u32 k = 0;
    for (const u8 s : slots) set_byte(kChoiceCandidates + k++, s);
  }
  void neighbours(u8 slot, std::array<u8, 4> by_direction) {
    for (u32 d = 0; d < 4; ++d) set_byte(kNeighbours + 4 * slot + d, by_direction[d]);
  }

  const kit::MenuHudArt art = kit::menu_hud_art();
  qel_testkit::HostedGpu hosted;
  std::map<u32, std::string> pictures;  // frame of the run, golden's name
  std::map<u32, u32> packets;           // frame, packets the reference drew
  u32 presented = 0;
};

// ---------------------------------------------------------------------------------------------
// The art menu.

class ArtMenuRun : public MenusRun {
 public:
  static constexpr u32 kSlot = 1, kCharacter = 3, kOpeningFrames = 5;
  void SetUp() override {
    MenusRun::SetUp();
    struct Art {
      u32 a;
      const char* name;
      u8 cost;
      u16 targeting;
    };
    const Art arts[] = {
        {0, "FLARE", 7, 0x0001},       {1, "RISING ARC", 12, 0x1002},  {2, "MOON BLADE", 5, 0x4000},
        {3, "IRON SWEEP", 30, 0x0002}, {5, "STORM", 9, 0x1001},        {8, "EMBER", 3, 0x0000},
        {11, "TIDE", 15, 0x4002},      {13, "LAST LIGHT", 12, 0x1001}, {14, "NOVA", 40, 0x0002}};
    u16 learned = 0;
    std::vector<std::string> lines(2 * 16 + 32 * kCharacter + 2);
    for (const Art& art : arts) {
      pool_text(art.a, art.name);
      const u32 d = kPartyCommands + kDescriptorBytes * (38 * kSlot + 22 + art.a);
      set_half(d, art.targeting);
      set_byte(d + kCost, art.cost);
      learned = static_cast<u16>(learned | 1u << art.a);
      lines[2 * art.a + 32 * kCharacter] = std::string(art.name) + " STRIKES";
      lines[2 * art.a + 32 * kCharacter + 1] = "COST " + std::to_string(art.cost) + " EP";
    }
    table(kTextTable, lines);
    set_half(kSkills + 32 * kCharacter + 2, learned);
    set_half(record(kSlot) + kEp, 40);
    set_half(record(kSlot) + kMaxEp, 45);
    candidates({4, 5, 6});
    neighbours(4, {5, 255, 255, 255});
    neighbours(5, {6, 255, 4, 255});
  }
};

// Browsing past an unknown art (refused) to art 11, a row's scroll to art 13, the target choice
// moved once and confirmed: art 13 is chosen and its 12 EP taken.
TEST_F(ArtMenuRun, OpensBrowsesScrollsAndChoosesArtThirteen) {
  // Four windows opened at once, each after a frame, and the opening's own frame.
  std::vector<u8> keys(kOpeningFrames, kNone);
  const u32 first = kOpeningFrames + 1;
  keys.insert(keys.end(),
              {kNone, kRight, kDown, kDown, kLeft, kConfirm, kRight, kDown, kDown, kDown, kDown});
  // The row's scroll glides a pixel a frame for sixteen frames.
  const u32 scroll_starts = static_cast<u32>(keys.size()) + 1;
  keys.insert(keys.end(), 16, kNone);
  const u32 arrived = static_cast<u32>(keys.size()) + 1;
  keys.insert(keys.end(), {kConfirm, kRight, kConfirm});
  pictures = {{first, "battle_menus_art_open"},
              {scroll_starts - 1, "battle_menus_art_before_scroll"},
              {scroll_starts + 8, "battle_menus_art_scrolling"},
              {arrived, "battle_menus_art_thirteen"}};
  EXPECT_EQ(run(kArtMenu, kSlot, keys), 1u);
  EXPECT_EQ(half(record(kSlot) + kEp), 28);
  EXPECT_EQ(byte(turn(kChoice)), 13);
  EXPECT_EQ(sounds(), std::vector<u32>{79}) << "the unknown art 4 refused";
  EXPECT_EQ(calls({kTagChoice}), (std::vector<Call>{{kTagChoice, {0x1001, kSlot, 1, 0}}}));
  EXPECT_EQ(byte(kUiBlock + kPageKind), 0);
  EXPECT_EQ(byte(kUiBlock + kCommandGlyphs), 0);
}

// Backing out of the target choice shows the menu again with the camera on the member and its
// last target; the cancel that follows leaves with no EP taken and the commands back.
TEST_F(ArtMenuRun, BackingOutOfTheChoiceShowsTheMenuAgainAndLeavesWithNoEpTaken) {
  set_byte(turn(kTargetSlot + 64 * kSlot), 5);
  std::vector<u8> keys(kOpeningFrames, kNone);
  keys.insert(keys.end(), {kRight, kConfirm, kLeft, kCancel, kNone, kCancel});
  const u32 shown_again = kOpeningFrames + 5;
  pictures = {{kOpeningFrames + 3, "battle_menus_art_choosing"},
              {shown_again, "battle_menus_art_shown_again"}};
  EXPECT_EQ(run(kArtMenu, kSlot, keys), 0u);
  EXPECT_EQ(half(record(kSlot) + kEp), 40);
  EXPECT_EQ(calls({kTagChoice}), (std::vector<Call>{{kTagChoice, {0x1002, kSlot, 0, 0}}}));
  EXPECT_EQ(calls({kTagCameraMove, kTagSlotHighlight}),
            (std::vector<Call>{{kTagCameraMove, {1u << kSlot | 1u << 5, 0, 0, 0}},
                               {kTagSlotHighlight, {1u << 5, 0, 0, 0}}}));
  EXPECT_EQ(byte(kUiBlock + kCommandGlyphs), 1);
  EXPECT_EQ(byte(kUiBlock + kPageKind), 0);
}

// ---------------------------------------------------------------------------------------------
// The item menu.

class ItemMenuRun : public MenusRun {
 public:
  static constexpr u32 kSlot = 1, kOpeningFrames = 3;
  void SetUp() override {
    MenusRun::SetUp();
    struct Item {
      u32 j;
      u8 id, count;
      const char* name;
      u16 targeting;
    };
    const Item items[] = {{0, 1, 9, "POTION", 0x0001},    {1, 2, 12, "ETHER DROP", 0x1002},
                          {3, 3, 1, "MEDKIT", 0x0000},    {16, 4, 99, "FUEL CELL", 0x4001},
                          {17, 5, 10, "REPAIR", 0x1000},  {29, 6, 3, "SMOKE", 0x4002},
                          {30, 7, 5, "ANTIDOTE", 0x1001}, {31, 8, 2, "FLASH", 0x0002},
                          {47, 9, 1, "ELIXIR", 0x4000}};
    std::vector<std::string> lines(10);
    for (const Item& item : items) {
      pool_text(38 + item.id, item.name);
      set_byte(kItemIds + item.j, item.id);
      set_byte(kItemCounts + item.j, item.count);
      set_half(kItemEffects + 16 * item.id + 4, item.targeting);
      lines[item.id] = std::string("USE ") + item.name;
    }
    table(kItemTextTable, lines);
    candidates({0, 1, 2});
    neighbours(0, {1, 0, 0, 0});
    neighbours(1, {2, 1, 0, 1});
  }
};

// An empty slot refused, slot 15 to 29 a whole row a step, slot 29 to 30 switching the list to
// plane 1, the target confirmed: item 7 of slot 30 is chosen at row 8, column 14.
TEST_F(ItemMenuRun, OpensBrowsesIntoPlaneOneAndChoosesSlotThirty) {
  std::vector<u8> keys(kOpeningFrames, kNone);
  const u32 first = kOpeningFrames + 1;
  keys.insert(keys.end(), {kNone, kRight, kRight, kConfirm, kLeft});
  keys.insert(keys.end(), 7, kDown);  // slot 15
  const u32 at_fifteen = static_cast<u32>(keys.size()) + 1;
  keys.insert(keys.end(), 7, kDown);  // slot 29, row 7
  const u32 at_29 = static_cast<u32>(keys.size()) + 1;
  keys.insert(keys.end(), {kRight, kConfirm, kRight, kConfirm});
  pictures = {{first, "battle_menus_item_open"},
              {at_fifteen, "battle_menus_item_fifteen"},
              {at_29, "battle_menus_item_29"},
              {at_29 + 1, "battle_menus_item_30"}};
  EXPECT_EQ(run(kItemMenu, kSlot, keys), 1u);
  EXPECT_EQ(byte(turn(kChoice)), 7);
  EXPECT_EQ(byte(kChosenRow), 8);
  EXPECT_EQ(byte(kChosenColumn), 14);
  EXPECT_EQ(sounds(), std::vector<u32>{79}) << "the empty slot 2 refused";
  EXPECT_EQ(calls({kTagChoice}), (std::vector<Call>{{kTagChoice, {0x1001, kSlot, 1, 0}}}));
  EXPECT_EQ(byte(kUiBlock + kCommandGlyphs), 0);
}

// ---------------------------------------------------------------------------------------------
// The attack page, driven as the turn code drives it.

class AttackTurnRun : public MenusRun {
 public:
  void SetUp() override {
    MenusRun::SetUp();
    candidates({3, 4, 5});
    neighbours(3, {4, 3, 3, 3});
    neighbours(4, {5, 4, 3, 4});
    neighbours(5, {5, 5, 4, 5});
    // Character 4 with weapons 52 and 55 on foot.
    const u32 r = kCharacters + kRecordBytes * 4;
    set_byte(r + 111, 52);
    set_byte(r + 114, 55);
    set_byte(kAmmo + 2, 105);
    set_byte(kAmmo + 5, 7);
    pool_text(48 + 52 % 8, "RIFLE");
    pool_text(48 + 55 % 8, "PISTOL");
    set_byte(turn(kApLeft), 3);
    set_byte(turn(kApTotal), 5);
  }
  std::vector<u32> masks(u32 tag) const {
    std::vector<u32> out;
    for (const Call& c : calls({tag})) out.push_back(c.args[0]);
    return out;
  }
  u32 events_of_type(u8 type) const {
    u32 n = 0;
    for (u32 e = 0; e < 32; ++e) n += byte(kEvents + kEventBytes * e + kEventType) == type;
    return n;
  }
};

TEST_F(AttackTurnRun, EachTurnFramesItsTargetsAndConfirmsOrBacksOut) {
  struct Case {
    const char* what;
    u8 slot, character;
    std::vector<u8> keys;
    u32 result;
    u8 remembered, attacks;
    std::vector<u32> sounds;
    std::vector<u32> camera, highlights;  // the masks framed and marked, in order
    std::map<u32, std::string> pictures;
  };
  // Character 4's first frame opens its ammunition window, which waits a frame.
  const Case cases[] = {
      {"character 4 moves right and confirms",
       0,
       4,
       {kNone, kNone, kRight, kNone, kConfirm},
       1,
       5,
       0,
       {76, 77},
       {16, 16, 32, 32, 33},
       {16, 16, 32, 32, 0},
       {{2, "battle_menus_attack_ammo"},
        {4, "battle_menus_attack_moved"},
        {6, "battle_menus_attack_confirmed"}}},
      {"character 3 confirms its remembered target",
       1,
       3,
       {kNone, kConfirm},
       1,
       4,
       1,
       {77},
       {16, 16, 18},
       {16, 16, 0},
       {}},
      {"character 3 moves left and backs out",
       1,
       3,
       {kLeft, kCancel},
       0,
       4,
       0,
       {76},
       {16, 8},
       {16, 8},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    set_byte(kPartyCharacterIds + c.slot, c.character);
    set_byte(turn(kTargetSlot + 64 * c.slot), 4);
    pictures = c.pictures;
    EXPECT_EQ(run(kAttackTurn, c.slot, c.keys), c.result);
    EXPECT_EQ(byte(turn(kTargetSlot + 64 * c.slot)), c.remembered);
    EXPECT_EQ(byte(turn(kConfirmed)), c.result);
    EXPECT_EQ(events_of_type(253), c.attacks);
    if (c.attacks != 0) {
      EXPECT_EQ(half(kEvents + kEventMask), 1u << c.remembered);
    }
    EXPECT_EQ(sounds(), c.sounds);
    EXPECT_EQ(masks(kTagCameraMove), c.camera);
    EXPECT_EQ(masks(kTagSlotHighlight), c.highlights);
    EXPECT_EQ(byte(kUiBlock + kPageKind), 0);
    EXPECT_EQ(byte(kUiBlock + kApGlyphsShown), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The combo page, driven as the turn code drives it.

class ComboTurnRun : public MenusRun {
 public:
  static constexpr u32 kSlot = 1;
  void SetUp() override {
    MenusRun::SetUp();
    const u8 names[8] = {0, 2, 5, 255, 255, 255, 255, 255};
    const u8 costs[8] = {7, 12, 0, 0, 0, 0, 0, 0};
    for (u32 j = 0; j < 8; ++j) {
      set_byte(kComboNames + j, names[j]);
      set_byte(kComboNames + 8 + j, costs[j]);
    }
    pool_text(56 + 0, "CROSS CUT");
    pool_text(56 + 2, "TWIN FANG");
    pool_text(56 + 5, "FINISHER");
    for (u32 i = 0; i < 16; ++i) {
      set_byte(kComboGlyphIds + i, static_cast<u8>(kit::kMenuComboCells + i));
      set(kComboGlyphX + 4 * i, (i < 8 ? 44 : 34) + 140 * (i % 2));
      set(kComboGlyphY + 4 * i, 102 + 16 * (i % 8 / 2) + (i < 8 ? 0 : 4));
    }
    set_byte(kComboAp, 3);
  }
};

// Both windows grow, the page with its three filled cells, the fixed cell and the meter at 3
// AP, two steps of the meter, then confirm takes the page down.
TEST_F(ComboTurnRun, BothWindowsGrowThenThePageShowsItsCellsAndMeter) {
  std::vector<u8> keys(14, kNone);
  keys.insert(keys.end(), {kRight, kRight, kNone, kConfirm});
  pictures = {{3, "battle_menus_combo_growing"},
              {14, "battle_menus_combo_page"},
              {17, "battle_menus_combo_meter"}};
  EXPECT_EQ(run(kComboTurn, kSlot, keys), 1u);
  EXPECT_EQ(byte(kComboAp), 5);
  EXPECT_EQ(byte(kUiBlock + kPageKind), 0);
}

}  // namespace
}  // namespace battle_menus_run_test
