// Amounts and lookups: each amount's digits from the 10^8 place, blanks taking no quad, so the
// units always at X + 64; the notice total at 107, 84, waiting for its notice; the count owned
// of an id by its first entry; and the holders of an id among the present members' worn bytes.
#include "item_shop_screen_fixture.h"
#include "menu/screens/shop_places.h"

namespace item_shop_screen_test {
namespace {

class ItemShopPrices : public ItemShopScreenTest {
 protected:
  // The x of each laid-out digit quad of a group, and its cell (the synthetic digits' blocks
  // are the first ten of the sheet).
  std::vector<std::pair<s32, u32>> digits(u32 group, u32 count, u32 buffer) const {
    std::vector<std::pair<s32, u32>> out;
    for (u32 k = 0; k < count; ++k) {
      const u32 q = details + group + 80 * k + 40 * buffer;
      const u32 u0 = byte(q + 12);
      out.emplace_back(shalf(q + 8), (u0 - 4) / 24);
    }
    return out;
  }
};

TEST_F(ItemShopPrices, AmountsAreRightAlignedDigitsWithoutBlanks) {
  set_buffer_index(1);
  call(kGoldNumbers, {0, 1234, 99'999'999});
  const u32 gb = details + sd::kGoldBytes;
  EXPECT_EQ(byte(gb), 1u);
  EXPECT_EQ(digits(sd::kGoldDigits, byte(gb + 1), 1),
            (std::vector<std::pair<s32, u32>>{{kGoldX + 64, 0}}));
  EXPECT_EQ(digits(sd::kTotalDigits, byte(gb + 3), 1),
            (std::vector<std::pair<s32, u32>>{
                {kTotalX + 40, 1}, {kTotalX + 48, 2}, {kTotalX + 56, 3}, {kTotalX + 64, 4}}));
  const auto nines = digits(sd::kNewGoldDigits, byte(gb + 5), 1);
  ASSERT_EQ(nines.size(), 8u);
  for (u32 k = 0; k < 8; ++k)
    EXPECT_EQ(nines[k], (std::pair<s32, u32>{kNewGoldX + 8 + 8 * s32(k), 9}));
  for (const u32 at : {0u, 2u, 4u}) EXPECT_EQ(byte(gb + at), 1u) << "stamped with the half";
}

TEST_F(ItemShopPrices, TheNoticeTotalWaitsAtItsPlaceForTheNotice) {
  call(kNoticeTotal, {305});
  EXPECT_EQ(flag(kNoticeTotalState), 2u);
  EXPECT_EQ(digits(sd::kNoticeTotalDigits, byte(details + sd::kNoticeTotalCount), 0),
            (std::vector<std::pair<s32, u32>>{{107 + 48, 3}, {107 + 56, 0}, {107 + 64, 5}}));
  EXPECT_EQ(shalf(details + sd::kNoticeTotalDigits + 10), 84);
  // Drawn only once its notice has opened, each digit from the half it was laid out in: the walk
  // of the frame's table that finds all three then finds none while the total waits or after the
  // notice has closed.
  const u32 laid_out_in = byte(details + sd::kNoticeTotalBuffer);
  struct Drawn {
    u8 state;
    u32 digits;
  };
  using namespace menu::screens;
  for (const Drawn c :
       {Drawn{kNoticeTotalLaidOut, 0}, Drawn{kNoticeTotalShown, 3}, Drawn{kNoticeTotalHidden, 0}}) {
    SCOPED_TRACE(::testing::Message() << "notice total state " << u32{c.state});
    set_flag(kNoticeTotalState, c.state);
    script({});
    call(kRunFrame);
    u32 digits = 0, other_half = 0;
    for (const u32 p : whole_table()) {
      if (p < details + sd::kNoticeTotalDigits || p >= details + sd::kNewGoldDigits) continue;
      ++((p - details - sd::kNoticeTotalDigits) % 80 == 40 * laid_out_in ? digits : other_half);
    }
    EXPECT_EQ(digits, c.digits);
    EXPECT_EQ(other_half, 0u);
  }
}

TEST_F(ItemShopPrices, TheCountOwnedIsTheFirstEntrysOfTheId) {
  const u32 ids = kArguments + 0x400, counts = ids + 16;
  const u8 id_values[5] = {7, 9, 12, 9, 0}, count_values[5] = {3, 0, 5, 8, 0};
  for (u32 k = 0; k < 5; ++k)
    set_byte(ids + k, id_values[k]), set_byte(counts + k, count_values[k]);
  struct Case {
    s32 length;
    u32 id, count;
  };
  for (const Case c : {Case{5, 7, 3}, Case{5, 12, 5}, Case{5, 9, 0}, Case{5, 33, 0}, Case{0, 7, 0},
                       Case{-1, 7, 0}, Case{2, 12, 0}}) {
    EXPECT_EQ(call(kFindCount, {ids, counts, u(c.length), c.id}), c.count)
        << "id " << c.id << " in " << c.length;
  }
}

TEST_F(ItemShopPrices, HoldersAreThePresentMembersWearingTheId) {
  set_present({0, 1, 2, 4});
  set_byte(character(0) + kWeaponsAt + 2, 49);
  set_byte(character(1) + kEntryItemsAt + 4, 50);
  set_byte(character(2) + kWeaponsAt, 50);  // a weapon id above 49 is looked for elsewhere
  set_byte(character(3) + kWeaponsAt, 49);  // not present
  set_byte(character(4) + kAccessoriesAt + 2, 49);
  set_byte(character(4) + kEntryItemsAt, 49);
  const u16* masks = item_shop_widgets_test::kBitMasks.data();
  struct Case {
    u32 id, kind;
    u16 mask;
  };
  for (const Case c : {Case{49, 0, masks[0]}, Case{50, 0, masks[1]}, Case{49, 1, masks[4]},
                       Case{49, 2, 0}, Case{49, 3, 0}, Case{0, 0, 0}, Case{0, 1, 0}}) {
    EXPECT_EQ(call(kFindHolders, {c.id, c.kind}), c.mask) << "id " << c.id << " kind " << c.kind;
  }
  // Id 0 has no holders even where every byte is 0.
  EXPECT_EQ(call(kFindHolders, {0, 0}), 0u);
}

}  // namespace
}  // namespace item_shop_screen_test
