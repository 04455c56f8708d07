// The gear shop on the kit's disc with the menu program's real routines: the set-up reads the
// first member's gear's two model files from directory 4 and the animator draws its cube
// through the GPU device under the command strip (the first golden picture); L1 shows the last
// member's gear in its place; the sell command's accessories turn the camera to the part while
// the sell list opens over the model (the second), the kit's one accessory is sold for half its
// price after the question (the third, over the model), and the camera turns home again, each
// move arriving within the frames its steps plan; leaving frees the shop's and the model's
// blocks. A visit of 120 frames with the refuel question over the model; and the buy list's
// cart, install and a sale of a part a gear carries, against a host model of the rules. The
// questions' words and totals and the buy list's names and prices are read off the pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "gear_model/global_addresses.h"
#include "menu/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/slice/screen_text.h"
#include "qel_testkit/slice/system_text.h"
#include "qel_testkit/window_memory.h"
#include "qel_toolkit_testkit/golden.h"
#include "tests/menu/main/menu_main_disc.h"
#include "tests/shared/host/heap_blocks.h"

namespace menu_gear_shop_disc_test {
namespace {

using namespace menu_main_disc;

constexpr u32 kGearShop = 5;
constexpr u32 kModelFiles = 1116;
constexpr u32 kActors = game_globals::gear_model_actors;
constexpr u32 kVramWidth = 1024, kWidth = 320, kHeight = 224;
constexpr u32 kEditedGear = game_globals::gear_shop_edited_gear;
constexpr u32 kCameraMove = game_globals::gear_shop_camera_move;
constexpr u32 kViewTranslation = 544, kCameraAxes = 809, kScreenRunning = 807;
constexpr u32 kCommandCursor = 822, kCommandCursorShown = 823, kChoiceCursorShown = 825;
constexpr u32 kChoiceCursor = 824;
constexpr u32 kSellCommand = 1, kListsShown = 90, kTableDirectory = 816;
constexpr u32 kGold = kGameData + 0x1924, kAccessoryCounts = kGameData + 0x2184;
constexpr u32 kAccessoryIds = kGameData + 0x221A;
constexpr std::uint16_t kPadLeft = 0x0080, kPadL1 = 0x0800;
// What the shop's texts show: a question's notice inside its frame, the sale's and the refuel's
// questions from their first labels, the buy list's rows of text lines from y 54, each a name
// from x 36 and a price from x 140 up to the list panel's side at 208.
namespace slice = qel_testkit::slice;
constexpr slice::Area kNoticeArea = {64, 68, 260, 136};
constexpr u32 kSaleQuestion = 149, kRefuelQuestion = 166;
constexpr u32 kListRowsTop = 54, kTextLineHeight = 13, kNameX = 36, kPriceX = 140, kListRight = 208;
constexpr u32 kAccessoryList = 4, kListRows = 8;
std::vector<std::string> words_of(std::initializer_list<u32> labels) {
  std::vector<std::string> lines;
  for (const u32 n : labels) lines.push_back(slice::seen(menu_kit::label_text(n)));
  return lines;
}
slice::Area list_row(u32 r, u32 left, u32 right) {
  const u32 y = kListRowsTop + kTextLineHeight * r - 4;
  return {left, y, right, y + kTextLineHeight};
}

class GearShopDisc : public ::testing::Test {
 protected:
  qel_toolkit::Frame picture() {
    auto& gpu = dynamic_cast<qel_core::devices::gpu::Gpu&>(*run.runtime().services().devices.gpu);
    const auto [x0, y0] = gpu.display_start();
    const auto pixels = gpu.core().pixels.deref();
    qel_toolkit::Frame f;
    f.width = kWidth;
    f.height = kHeight;
    f.rgba.resize(std::size_t{kWidth} * kHeight * 4);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u16 p = pixels[((y0 + y) % 512) * kVramWidth + (x0 + x) % kVramWidth];
        u8* out = &f.rgba[(std::size_t{y} * kWidth + x) * 4];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = p >> (5 * i) & 31;
          out[i] = static_cast<u8>(c << 3 | c >> 2);
        }
        out[3] = 255;
      }
    }
    return f;
  }
  // The models' primitive kinds in the executable, as the game's own image holds them, and the
  // models' screen bounds the field leaves (320 x 240) before it opens the shop.
  static void primitive_types(boot_disc::DiscExtras& extras) {
    namespace models_kit = qel_testkit::models;
    const u32 bytes = models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount;
    qel_testkit::WindowMemory table(models_kit::kPrimitiveTypes, bytes);
    (void)models_kit::install_primitive_types(table);
    const auto kinds = table.bytes(models_kit::kPrimitiveTypes, bytes);
    extras.executable.push_back({models_kit::kPrimitiveTypes, Bytes(kinds->begin(), kinds->end())});
    extras.executable.push_back(
        {game_globals::model_screen_x_limit, boot_disc::words({320, (240u << 16) - 0x10000})});
  }
  // The shop set up: the model loaded, the strip open, its cursor drawn.
  bool shop_open() {
    const u32 s = run.word(kStateCurrent);
    if (s == 0 || run.word(s + kModelFiles) == 0) return false;
    return run.byte(run.word(s + kModelFiles) + 18) == 1 && run.byte(s + kScreenRunning) == 1 &&
           run.byte(s + kCommandCursorShown) == run.byte(s + kCommandCursor);
  }
  // The middle of the picture shows a face of gear g's cube: one of its six shades.
  bool shows_gear(u32 g) {
    const qel_toolkit::Frame f = picture();
    const u8* p = &f.rgba[(std::size_t{120} * kWidth + 160) * 4];
    const auto c = menu_kit::gear_model_colour(g);
    for (u32 shade = 6; shade <= 11; ++shade) {
      bool same = true;
      for (u32 i = 0; i < 3; ++i) {
        const u32 v = c[i] * shade / 11 >> 3;
        same = same && p[i] == static_cast<u8>(v << 3 | v >> 2);
      }
      if (same) return true;
    }
    return false;
  }
  void press_and_release(std::uint16_t buttons) {
    run.press(buttons);
    run.idle(1);
    run.press(0);
  }
  // The move the shop just planned: each axis's frames replayed from its steps as the frame
  // advances them, and the axes all arrived (their bits clear, the view at its targets) by the
  // slower one's count.
  void arrives_as_planned(u32 state) {
    const auto axis_frames = [&](u32 axis, u32 subs) {
      const s32 from = static_cast<s32>(run.word(kCameraMove + 4 * axis));
      const s32 to = static_cast<s32>(run.word(kCameraMove + 12 + 4 * axis));
      const s32 step = static_cast<s32>(run.word(kCameraMove + 24 + 4 * axis));
      const bool negative = run.byte(kCameraMove + 48 + axis) != 0;
      std::int64_t offset = 0;
      for (int n = 1; n < 4096; ++n) {
        offset += std::int64_t{step} * subs;
        const std::int64_t p = negative ? from - offset / 65536 : from + offset / 65536;
        if (negative ? p <= to : p >= to) return n;
      }
      return 4096;
    };
    const u32 subs = run.byte(kCameraMove + 51);
    const int planned = std::max(axis_frames(0, subs), axis_frames(1, subs));
    const s32 to0 = static_cast<s32>(run.word(kCameraMove + 12));
    const s32 to1 = static_cast<s32>(run.word(kCameraMove + 16));
    const int took = run.frames_until([&] { return run.byte(state + kCameraAxes) == 0; }, 300);
    ASSERT_GE(took, 0) << run.error;
    EXPECT_LE(took, planned + 1) << "planned " << planned;
    EXPECT_EQ(static_cast<s32>(run.word(state + kViewTranslation + 8)), to0);
    EXPECT_EQ(static_cast<s32>(run.word(state + kViewTranslation + 4)), to1);
  }
  void match(const char* name) {
    const auto matched = qel_toolkit_testkit::match_golden(
        picture(), std::filesystem::path(GEAR_SHOP_DISC_GOLDEN) / name, GEAR_SHOP_DISC_TEST_OUTPUT,
        {.channel = 0, .differing = 0});
    EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
  }
  std::vector<u32> used() { return heap_test::used_blocks(run.runtime().memory()); }
  Runner run{[] {
               qel_game::boot::BootOptions o;
               o.stub_list = QEL_STUB_LIST_FILE;
               return o;
             }(),
             primitive_types};
};

TEST_F(GearShopDisc, AVisitShowsEachMembersGearSellsFromAPartsViewAndLeaves) {
  ASSERT_TRUE(run.ready()) << run.error;
  ASSERT_TRUE(run.enter_screen(kGearShop)) << run.error;
  ASSERT_GE(run.frames_until([&] { return shop_open(); }, 300), 0) << run.error;
  const u32 state = run.word(kStateCurrent);
  const u32 first = run.byte(kEditedGear);
  const u32 files = run.word(state + kModelFiles);
  // The first member's gear: the actor in slot 1 keeps the script file's block.
  const u32 actor = run.word(kActors + 4);
  ASSERT_NE(actor, 0u) << "the actor in slot 1";
  const std::vector<u32> blocks = used();
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), run.word(files)), blocks.end()) << "kept";
  EXPECT_EQ(std::find(blocks.begin(), blocks.end(), run.word(files + 4)), blocks.end()) << "freed";
  EXPECT_TRUE(shows_gear(first)) << "gear " << first << "'s model in the middle";
  match("menu_gear_shop_disc_model.png");
  // L1: the previous member (the last of the three), the model of their gear in place of the
  // first, read and made between the switch's frames.
  run.tap(kPadL1);
  ASSERT_GE(run.frames_until(
                [&] { return run.byte(files + 18) == 1 && run.byte(kEditedGear) != first; }, 300),
            0)
      << run.error;
  const u32 second = run.byte(kEditedGear);
  EXPECT_EQ(run.word(game_globals::gear_shop_current_member_index), 2u);
  run.idle(2);
  EXPECT_TRUE(shows_gear(second)) << "gear " << second;
  EXPECT_FALSE(shows_gear(first));
  // Sell (command 1), gear accessories: the camera turns to the part while the list opens, the
  // list is left with Cross and the camera turns home.
  ASSERT_TRUE(run.set(kGold, 1000));
  for (int k = 0; k < 4 && run.byte(state + kCommandCursor) != kSellCommand; ++k) run.tap(kPadUp);
  ASSERT_EQ(run.byte(state + kCommandCursor), kSellCommand);
  run.tap(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.byte(state + kChoiceCursorShown) == 0; }, 60), 0)
      << "the window open, its first row drawn " << run.error;
  run.idle(2);
  press_and_release(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.byte(state + kCameraAxes) != 0; }, 30), 0)
      << "the move to the part starts " << run.error;
  arrives_as_planned(state);
  ASSERT_GE(run.frames_until([&] { return run.flag(kListsShown) == 1; }, 60), 0) << run.error;
  run.idle(4);
  match("menu_gear_shop_disc_sell_list.png");
  // The kit's one accessory (id 6, one unit in slot 0) marked and sold after a yes: half its
  // buying price (the data set's gear part record) is paid and the slot freed; the sale leaves
  // the list.
  const u32 gold = 1000;
  ASSERT_EQ(run.byte(kAccessoryIds), 6u);
  const u32 price = run.word(run.word(state + kTableDirectory) + 20) + 28 * 6 + 4;
  const u32 unit = (run.word(price) & 0xFFFF) / 2;
  run.tap(kPadRight);
  run.tap(kPadCircle);
  run.idle(20);
  run.tap(kPadLeft);
  match("menu_gear_shop_disc_question.png");  // the notice's question, yes marked
  const qel_toolkit::Frame selling = picture();
  EXPECT_EQ(slice::read_lines(selling, kNoticeArea, slice::sheet_digit),
            std::vector<std::string>{std::to_string(unit)});
  EXPECT_EQ(slice::read_lines(selling, kNoticeArea, slice::label_white),
            words_of({kSaleQuestion + 1, kSaleQuestion + 2}));
  run.tap(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.byte(state + kCameraAxes) != 0; }, 30), 0)
      << "the move home starts " << run.error;
  arrives_as_planned(state);
  EXPECT_EQ(static_cast<s32>(run.word(state + kViewTranslation + 8)), 1024);
  EXPECT_EQ(static_cast<s32>(run.word(state + kViewTranslation + 4)), 0);
  EXPECT_EQ(run.word(kGold), gold + unit);
  EXPECT_EQ(run.byte(kAccessoryIds), 0u) << "the slot sold out is freed";
  EXPECT_EQ(run.byte(kAccessoryCounts), 0u);
  // Out of the window and out of the shop: its blocks and the model's are freed.
  const std::vector<u32> shop_blocks = {state, files, run.word(files), run.word(kActors + 4)};
  run.tap(kPadCross);
  run.idle(4);
  run.tap(kPadCross);
  run.restarts.clear();
  ASSERT_GE(run.frames_until([&] { return !run.restarts.empty(); }, 300), 0)
      << "the menu mode ends " << run.error;
  EXPECT_EQ(run.word(kActors + 4), 0u) << "the animator shut down";
  const std::vector<u32> after = used();
  for (const u32 b : shop_blocks) {
    EXPECT_EQ(std::find(after.begin(), after.end(), b), after.end()) << std::hex << b;
  }
  EXPECT_TRUE(run.error.empty()) << run.error;
}

// A visit of 120 frames over the kit's real model: the strip over the cube, then the third
// command's refuel: its question with the fuel's price over the model (the golden picture, yes
// marked), answered yes, the tank filled and paid for, the notice gone by the last frame with
// the camera home and the model back in the middle.
TEST_F(GearShopDisc, AVisitOf120FramesShowsTheStripAndARefuelQuestionOverTheModel) {
  constexpr u32 kFitCommand = 3, kNoticeShown = 46;
  constexpr u32 kGears = kGameData + 2424, kGearBytes = 164;
  ASSERT_TRUE(run.ready()) << run.error;
  ASSERT_TRUE(run.enter_screen(kGearShop)) << run.error;
  ASSERT_GE(run.frames_until([&] { return shop_open(); }, 300), 0) << run.error;
  const int start = run.frames;
  const u32 state = run.word(kStateCurrent);
  const u32 gear = run.byte(kEditedGear);
  const u32 record = kGears + kGearBytes * gear;
  EXPECT_TRUE(shows_gear(gear)) << "the strip over the model";
  ASSERT_TRUE(run.set(kGold, 1000));
  const u32 fuel = run.word(record + 0x38) & 0xFFFF, max_fuel = run.word(record + 0x38) >> 16;
  ASSERT_LT(fuel, max_fuel);
  const u32 price = 10 * std::max(1u, (max_fuel - fuel) / 100);
  for (int k = 0; k < 4 && run.byte(state + kCommandCursor) != kFitCommand; ++k) run.tap(kPadUp);
  run.tap(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.byte(state + kChoiceCursorShown) == 3; }, 60), 0)
      << "the window opens on refuel " << run.error;
  run.idle(2);
  press_and_release(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.flag(kNoticeShown) == 1; }, 120), 0) << run.error;
  run.idle(6);
  run.tap(kPadLeft);
  EXPECT_FALSE(shows_gear(gear)) << "the notice lies over the model";
  match("menu_gear_shop_disc_refuel_question.png");
  const qel_toolkit::Frame refuelling = picture();
  EXPECT_EQ(slice::read_lines(refuelling, kNoticeArea, slice::sheet_digit),
            std::vector<std::string>{std::to_string(price)});
  EXPECT_EQ(slice::read_lines(refuelling, kNoticeArea, slice::label_white),
            words_of({kRefuelQuestion, kRefuelQuestion + 2}));
  run.tap(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.flag(kNoticeShown) == 0; }, 30), 0) << run.error;
  EXPECT_EQ(run.word(kGold), 1000 - price);
  EXPECT_EQ(run.word(record + 0x38) & 0xFFFF, max_fuel) << "the tank filled";
  const int used_frames = run.frames - start;
  ASSERT_LT(used_frames, 120);
  run.idle(120 - used_frames);
  EXPECT_EQ(run.frames - start, 120);
  EXPECT_EQ(run.byte(state + kCameraAxes), 0) << "the camera home";
  EXPECT_EQ(run.flag(kNoticeShown), 0);
  EXPECT_TRUE(shows_gear(gear)) << "the model back in the middle";
  match("menu_gear_shop_disc_scene_end.png");
  EXPECT_TRUE(run.error.empty()) << run.error;
}

// The buy list's three visits on the kit's data with every real routine of the screen: the cart
// over the accessories (the golden picture of the list over the model), bought after the
// question; the first frame that fits the edited gear installed with half the old frame's price
// credited (the install list's golden picture with the trade-in row); and a gear part that a
// gear also carries sold from the inventory, the gear keeping its own. Gold, the inventories and
// the gear follow a host model of the rules, and the heap is back to the strip's layout after each
// visit.
class GearShopDiscBuy : public GearShopDisc {
 protected:
  void set_byte(u32 address, u8 v) { (void)run.runtime().memory().write(address, Bytes{v}); }
  u16 half(u32 address) { return static_cast<u16>(run.word(address) & 0xFFFF); }
  u32 table(u32 word) { return run.word(run.word(state + kTableDirectory) + word); }
  // Top command `command`, its window's choice `choice`, and the list it opens once shown.
  void open_list(u32 command, u32 choice) {
    for (int k = 0; k < 4 && run.byte(state + kCommandCursor) != command; ++k) run.tap(kPadUp);
    ASSERT_EQ(run.byte(state + kCommandCursor), command);
    run.tap(kPadCircle);
    ASSERT_GE(run.frames_until([&] { return run.byte(state + kChoiceCursorShown) != 255; }, 60), 0)
        << run.error;
    for (int k = 0; k < 4 && run.byte(state + kChoiceCursor) != choice; ++k) run.tap(kPadUp);
    ASSERT_EQ(run.byte(state + kChoiceCursor), choice);
    run.idle(2);
    press_and_release(kPadCircle);
    ASSERT_GE(run.frames_until([&] { return run.flag(kListsShown) == 1; }, 120), 0) << run.error;
    run.idle(20);  // the portraits revealed
  }
  // The question answered yes (a first notice closed before it), the camera home, the window
  // left for the strip.
  void answer_yes_and_leave(bool first_notice) {
    run.idle(20);
    if (first_notice) {
      run.tap(kPadCircle);
      run.idle(20);
    }
    run.tap(kPadLeft);
    run.tap(kPadCircle);
    ASSERT_GE(
        run.frames_until(
            [&] { return run.byte(state + kCameraAxes) == 0 && run.flag(kListsShown) == 0; }, 200),
        0)
        << run.error;
    run.idle(10);
    run.tap(kPadCross);
    ASSERT_GE(run.frames_until(
                  [&] {
                    return run.byte(state + kCommandCursorShown) ==
                           run.byte(state + kCommandCursor);
                  },
                  60),
              0);
    run.idle(10);
  }
  u32 state = 0;
};

TEST_F(GearShopDiscBuy, ACartPurchaseAnInstallWithItsCreditAndASaleOfACarriedPart) {
  constexpr u32 kBuyCommand = 2, kFitCommand = 3;
  constexpr u32 kPartIds = kGameData + 0x2120, kPartCounts = kGameData + 0x20BC;
  constexpr u32 kGears = kGameData + 2424, kGearBytes = 164;
  constexpr u32 kAccessoryTable = 20, kFrameTable = 16, kWeaponTable = 24;
  ASSERT_TRUE(run.ready()) << run.error;
  ASSERT_TRUE(run.enter_screen(kGearShop)) << run.error;
  ASSERT_GE(run.frames_until([&] { return shop_open(); }, 300), 0) << run.error;
  state = run.word(kStateCurrent);
  const u32 gear = run.byte(kEditedGear);
  const u32 record = kGears + kGearBytes * gear;
  const std::vector<u32> layout = used();
  // Room in the accessory inventory after the kit's one accessory, and gold for the prices.
  for (u32 i = 1; i < 150; ++i) set_byte(kAccessoryIds + i, 0);
  u32 gold = 900000;
  ASSERT_TRUE(run.set(kGold, gold));

  // Cart: two of accessory 1 and one of accessory 2.
  open_list(kBuyCommand, 0);
  match("menu_gear_shop_disc_buy_list.png");
  const auto accessory_price = [&](u32 id) { return half(table(kAccessoryTable) + 28 * id + 4); };
  // The rows as the player reads them: the stock's accessories by name and price.
  const qel_toolkit::Frame buying = picture();
  for (u32 r = 0; r < kListRows; ++r) {
    SCOPED_TRACE(::testing::Message() << "row " << r);
    const u32 id = menu_kit::kGearStockFirst[kAccessoryList] + r;
    EXPECT_EQ(slice::screen_text(buying, list_row(r, kNameX, kPriceX)),
              slice::seen(slice::shop_name(slice::NamedKind::kGearAccessory, id)));
    EXPECT_EQ(slice::screen_text(buying, list_row(r, kPriceX, kListRight)),
              std::to_string(accessory_price(id)));
  }
  const u32 cart = 2 * accessory_price(1) + accessory_price(2);
  run.tap(kPadRight), run.tap(kPadRight), run.tap(kPadDown), run.tap(kPadRight);
  run.tap(kPadCircle);
  answer_yes_and_leave(false);
  gold -= cart;
  EXPECT_EQ(run.word(kGold), gold);
  EXPECT_EQ(run.byte(kAccessoryIds + 1), 1u);
  EXPECT_EQ(run.byte(kAccessoryCounts + 1), 2u);
  EXPECT_EQ(run.byte(kAccessoryIds + 2), 2u);
  EXPECT_EQ(run.byte(kAccessoryCounts + 2), 1u);
  EXPECT_EQ(used(), layout) << "the cart's blocks all freed";

  // Install: the list's frames (2 to 6) fit gears by their records' masks; the kit's fit none
  // of the first member's gear, so frame 3's record is made to fit every gear.
  const u32 frames = table(kFrameTable);
  const auto frame_price = [&](u32 id) { return half(frames + 20 * id + 4); };
  const u32 old_frame = run.byte(record + 8);
  for (u32 id = 2; id <= 6; ++id) EXPECT_EQ(run.word(frames + 20 * id) >> gear & 1, 0u) << id;
  const u32 row = 1, id = 3;
  ASSERT_TRUE(run.set(frames + 20 * id, 0xFFFFFFFF));
  ASSERT_LE(frame_price(id), gold);
  open_list(kFitCommand, 0);
  for (u32 k = 0; k < row; ++k) run.tap(kPadDown);
  run.idle(2);
  match("menu_gear_shop_disc_install_list.png");
  run.tap(kPadCircle);
  answer_yes_and_leave(old_frame >= id);
  gold = gold + (frame_price(old_frame) >> 1) - frame_price(id);
  EXPECT_EQ(run.word(kGold), gold);
  EXPECT_EQ(run.byte(record + 8), id);
  EXPECT_EQ(half(record + 0x70), half(frames + 20 * id + 8)) << "the new frame's defence";
  EXPECT_EQ(half(record + 0x72), half(frames + 20 * id + 10)) << "and armour";
  EXPECT_EQ(used(), layout);

  // Sale: the kit's gear part 5, which the edited gear's first weapon slot carries too.
  set_byte(record + 12, 5);
  ASSERT_EQ(run.byte(kPartIds), 5u);
  const u32 part_price = half(table(kWeaponTable) + 20 * 5 + 8);
  open_list(1, 1);
  run.tap(kPadRight);
  run.tap(kPadCircle);
  answer_yes_and_leave(false);
  gold += part_price / 2;
  EXPECT_EQ(run.word(kGold), gold);
  EXPECT_EQ(run.byte(kPartIds), 0u);
  EXPECT_EQ(run.byte(kPartCounts), 0u);
  EXPECT_EQ(run.byte(record + 12), 5u) << "the gear keeps its own";
  EXPECT_EQ(used(), layout);
  EXPECT_TRUE(run.error.empty()) << run.error;
}

}  // namespace
}  // namespace menu_gear_shop_disc_test
