// The host side of the gear shop's tests, on the item shop suite's visit: the kit's gear shop
// program (screen 5) and state image, the two large ordering tables' words, the shop number,
// the frames the shop spends without reading the pad, and readers of the shop's blocks and of
// the doubles' log.
#pragma once

#include <vector>

#include "menu/global_addresses.h"
#include "menu_item_shop_fixture.h"
#include "mode/global_addresses.h"

namespace menu_item_shop_test {

constexpr u32 kBigOts = game_globals::menu_state_big_ots;
constexpr u32 kBigOt0 = 0x80012340, kBigOt1 = 0x80016780;  // tokens: nothing here reads them
constexpr u32 kDebugValuesOn = kit::tables::kGearShopDebugValuesOn;
constexpr u32 kMemberCount = kit::tables::kGearShopMemberCount;
constexpr u32 kMemberIndex = kit::tables::kGearShopMemberIndex;
constexpr u32 kEditedGear = kit::tables::kGearShopEditedGear;
constexpr u32 kCameraMove = kit::tables::kGearShopCameraMove;
constexpr u32 kStockListCounts = kit::tables::kGearShopStockListCounts;
constexpr u32 kCharacters = game_globals::game_data + 620, kGears = game_globals::game_data + 2424;
enum : u8 { kR1 = 9, kL1 = 10 };

// MenuState offsets of the gear shop.
namespace gs {
constexpr u32 kViewAngles = 472, kViewZ = 488, kSecondRotation = 536, kSecondZ = 552;
constexpr u32 kLightMatrix = 664, kColorMatrix = 696, kBigOt0 = 284, kBigOt1 = 464;
constexpr u32 kGearScreen = 1108, kModelFilesSpare = 1112, kModelFiles = 1116;
constexpr u32 kMemberMarks = 1088, kLabelWork = 1368, kWindowLabels = 1760, kCommandLabels = 1248;
constexpr u32 kGearStockTable = 7824, kCardPorts = 820, kMarkerBlock = 1064;
}  // namespace gs
// Gear screen and shop details offsets.
namespace gd {
constexpr u32 kTitleQuads = 0, kTitleCell = 128, kPartPanels = 7896, kPartSteps = 7900;
constexpr u32 kPartMoves = 7906, kPanelX = 7920, kPanelY = 7922;
constexpr u32 kGoldDigits = 6080, kGoldBuffer = 18106, kGoldCount = 18107, kStockLists = 18208;
}  // namespace gd
// MenuFlagBlock bytes of the gear shop.
namespace gf {
constexpr u32 kMemberMarks = 83, kNoticeTotal = 91, kModelShown = 99, kGoldPanel = 100;
constexpr u32 kPartPanels = 101, kHomeValues = 102;
}  // namespace gf

// Frames the shop spends without reading the pad: the strip's opening (five steps of two), a
// window's opening (its first frame and four frames a row until a missing row), the part panels'
// opening before a command and the two frames of the return.
constexpr u32 kStripFrames = 10;
constexpr u32 kPanelsOpenFrames = 4;
constexpr u32 kReturnFrames = 2;
inline u32 window_frames(u32 command) { return 1 + 4 * kit::kGearShopChoiceRows[command]; }

class GearShopTest : public ItemShopTest {
 public:
  // A visit of gear shop `shop` on the kit's data; the heap's layout before it is kept for the
  // end.
  void open_gear(u32 shop, const kit::Options& options = {}) {
    start(5, options);
    set_byte(kShopNumber, static_cast<u8>(shop));
    set(kBigOts, kBigOt0);
    set(kBigOts + 4, kBigOt1);
    const u32 resource = word(menu_screens_test::kResourceFile);
    layout_before = heap_layout();
    std::erase_if(layout_before, [resource](const auto& b) { return b.first == resource; });
  }
  void set_up_gear(u32 shop = 0, const kit::Options& options = {}) {
    open_gear(shop, options);
    script({});
    call(kGearSetUp);
  }
  // The whole shop as the menu mode runs it; afterwards the heap is as it was but for MenuState.
  void visit_gear(const Script& script) {
    this->script(script.actions);
    call(kGearShopMain);
    EXPECT_EQ(actions_taken(), script.actions.size()) << "the shop was left at the script's end";
    std::vector<std::pair<u32, u32>> expected;
    for (const auto& b : layout_before) {
      if (b.first != state) expected.push_back(b);
    }
    EXPECT_EQ(heap_layout(), expected) << "the heap is back to its layout";
  }

  u32 gear_screen() const { return word(state + gs::kGearScreen); }
  // A character's and a gear's records in the state image.
  void set_gear_of(u32 character, u8 gear) { set_byte(kCharacters + 164 * character + 160, gear); }
  u32 gear_record(u32 gear) const { return kGears + 164 * gear; }

  // The gear shop frames' log (its own tag, in place of the item shop frames').
  std::vector<Call> frames_logged() const { return logged({kTagGearFrame}); }
  // The first arguments of each logged call with the tag.
  std::vector<u32> firsts(u32 tag) const {
    std::vector<u32> out;
    for (const Call& c : logged({tag})) out.push_back(c.args[0]);
    return out;
  }
  // The log's calls of these tags, in order, with the index of each among all logged calls.
  std::vector<u32> tag_sequence(std::initializer_list<u32> tags) const {
    return tags_of(logged(tags));
  }
  // Frames logged after the first call with `tag` (all frames when there is none).
  u32 frames_after(u32 tag) const {
    const std::vector<Call> all = log().read(memory, {tag, kTagGearFrame});
    u32 n = 0;
    bool seen = false;
    for (const Call& c : all) {
      if (c.tag == tag) seen = true;
      if (seen && c.tag == kTagGearFrame) n++;
    }
    return n;
  }
};

}  // namespace menu_item_shop_test
