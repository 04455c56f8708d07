// The part labels (every case of the name table, list mode from the kept arrays, the uploads,
// the gear name image on the status page), the description lines, the keep and the close.
#include <algorithm>

#include "menu_equip_screen_fixture.h"

namespace menu_equip_screen_test {
namespace menu_equip_screen_labels_test {
namespace {

// The slot number and the character number differ, so a slot index taken for a character id reads
// another record.
constexpr u32 kMember = 2, kCharacter = 3;
// The same values SetUp writes into the row table, 30 + 14 r: rows 0 to 4 serve the status page, 5
// to 8 the first page and 9 to 12 the second.
constexpr u32 kRowY[13] = {30, 44, 58, 72, 86, 100, 114, 128, 142, 156, 170, 184, 198};

class LabelsTest : public MenuEquipScreenTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first: equip writes into the game data and the kept block that
    // it prepares.
    MenuEquipScreenTest::SetUp();
    equip(8);
  }
  // Character 3 in party slot 2 on gear g, with equipment of its own and a different kept copy.
  void equip(u32 g) {
    seat(kMember, kCharacter, g);
    const u32 c = character(kCharacter), r = gear(g);
    // The ids are kept apart by source: 11, 21 to 23 and 51 to 54 are the character's, 31, 34, 41
    // to 43 and 61 to 64 the gear's, 12, 24 to 26 and 55 to 58 the kept block's. A label read from
    // the wrong array therefore shows a wrong id.
    set_byte(c + ch::kWeapons, 11);
    for (u32 k = 0; k < 3; ++k) set_byte(c + ch::kAccessories + k, static_cast<u8>(21 + k));
    for (u32 k = 0; k < 4; ++k) set_byte(c + ch::kEntryItems + k, static_cast<u8>(51 + k));
    set_byte(r + gr::kWeapons, 31);
    set_byte(r + gr::kWeapons + 3, 34);
    for (u32 k = 0; k < 3; ++k) set_byte(r + gr::kParts + k, static_cast<u8>(41 + k));
    for (u32 k = 0; k < 4; ++k) set_byte(r + gr::kPartItems + k, static_cast<u8>(61 + k));
    keep(kb::kWeapons, {12, 0, 0, 0, 0});
    keep(kb::kAccessories, {24, 25, 26, 0, 0});
    keep(kb::kEntryItems, {55, 56, 57, 58, 0});
  }
  // Plane `plane` of the 40 x 13 image at (x, y) shows `letters` over the 96 pixels a label
  // shows.
  void expect_plane(u32 x, u32 y, u32 plane, const std::string& letters) {
    // At four pixels a word, 96 pixels are the left 24 words of the 40. Label images start only 32
    // words apart (320 and 352) and so overlap, but the compared parts do not.
    EXPECT_EQ(image_unlike(x, y, 96, plane, letters), 0u)
        << "(" << x << ", " << y << ") plane " << plane << " showing " << letters;
  }
};

// The names stand in label order, and their number is also the number of texts the layout must
// render.
struct LabelCase {
  const char* name;
  bool gear;
  s32 page, list_mode;
  std::vector<Name> names;
};

// The values index kNameTables, so they also serve as the table argument of name_width and
// name_code. For a gear, P names what lies in its weapons array and its part items, G what lies in
// its parts array.
constexpr u32 W = kWeaponName, A = kAccessoryName, P = kGearPartName, G = kGearAccessoryName;

TEST_F(LabelsTest, NamesOfEveryCase) {
  // With the list open the ids come from the kept block instead of the record, so the character
  // and gear cases share 12, 24 to 26 and 55 to 58 and differ only in the name table.
  const LabelCase cases[] = {
      {"character, status page", false, 0, 0, {{W, 11}, {A, 21}, {A, 22}, {A, 23}}},
      {"character, first page", false, 1, 0, {{W, 11}, {A, 21}, {A, 22}, {A, 23}}},
      {"character, first page, list open", false, 1, 1, {{W, 12}, {A, 24}, {A, 25}, {A, 26}}},
      {"character, second page", false, 2, 0, {{W, 51}, {W, 52}, {W, 53}, {W, 54}}},
      {"character, second page, list open", false, 2, 1, {{W, 55}, {W, 56}, {W, 57}, {W, 58}}},
      {"gear, status page", true, 0, 0, {{P, 31}, {P, 34}, {G, 41}, {G, 42}, {G, 43}}},
      {"gear, first page", true, 1, 0, {{P, 31}, {G, 41}, {G, 42}, {G, 43}}},
      {"gear, first page, list open", true, 1, 1, {{P, 12}, {G, 24}, {G, 25}, {G, 26}}},
      {"gear, second page", true, 2, 0, {{P, 61}, {P, 62}, {P, 63}, {P, 64}}},
      {"gear, second page, list open", true, 2, 1, {{P, 55}, {P, 56}, {P, 57}, {P, 58}}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The shown bytes start out opposite to what the four-label pages must leave: the first four
    // at 0, the fifth at 1.
    std::memset(memory + kept + kb::kShown, 0, 5);
    set_byte(kept + kb::kShown + 4, 1);
    set_flag(75, 0);
    set_buffer_index(1);
    clear_renders();
    call(kLabelsLayout, {kMember, u(c.page), u(c.list_mode), c.gear});
    const std::vector<Render> r = renders();
    // This stops the test on a mismatch, because the loop below indexes the expected names by the
    // number of renders. A character's status page renders four texts; its fifth label is an
    // image.
    ASSERT_EQ(r.size(), c.names.size());
    // Row 3 of the second page, for example, is 9 + 3 = 12, which gives y 198.
    const u32 base = c.page == 0 ? 0 : c.page == 1 ? 5 : 9;
    const s32 x = c.page == 0 ? 208 : 40;
    for (u32 i = 0; i < r.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(name_of(r[i].text), c.names[i]);
      EXPECT_EQ(r[i].plane, i % 2);
      EXPECT_EQ(r[i].width, 36u);
      const u32 w = name_width(c.names[i].table, c.names[i].id);
      EXPECT_EQ(byte(part_label(i) + lb::kWidth), w);
      EXPECT_EQ(rect(part_label(i)), (std::array<s32, 4>{x, static_cast<s32>(kRowY[base + i]),
                                                         static_cast<s32>(w), 13}));
      EXPECT_EQ(byte(kept + kb::kShown + i), 1);
    }
    // Only the status page has a fifth label, so the 1 planted above must be gone on the others.
    if (c.page != 0) {
      EXPECT_EQ(byte(kept + kb::kShown + 4), 0);
    }
    EXPECT_EQ(byte(kept + kb::kBuffer), 1);
    EXPECT_EQ(flag(75), 1u);
    // Labels 0 and 1 share the image at (320, 39), labels 2 and 3 the one at (352, 39).
    const auto code = [&](u32 i) { return name_code(c.names[i].table, c.names[i].id); };
    expect_plane(320, 39, 0, code(0));
    expect_plane(320, 39, 1, code(1));
    expect_plane(352, 39, 0, code(2));
    expect_plane(352, 39, 1, code(3));
  }
}

// The gear's fifth name goes up alone into (320, 52), beside what the buffer's other plane still
// holds; a character's status page uploads nothing there.
TEST_F(LabelsTest, FifthGearLabelIsUploadedAlone) {
  // The area is filled with a marker first, so that an upload there can be told from none.
  std::vector<u16> marker(40 * 13, 0xFFFF);
  const u32 pixels = zeroed(2 * 40 * 13);
  std::memcpy(memory + pixels, marker.data(), 2 * marker.size());
  const u32 area = zeroed(8);
  set_half(area, 320);
  set_half(area + 2, 52);
  set_half(area + 4, 40);
  set_half(area + 6, 13);
  call(wt::kLoadImage, {area, pixels});
  call(wt::kSync);
  call(kLabelsLayout, {kMember, 0, 0, 0});
  // Row 58 is the seventh of the 13 rows from 52; the marker still there means the character's
  // layout left the area alone.
  EXPECT_EQ(pixel(320, 58), 0xFFFF);
  call(kLabelsLayout, {kMember, 0, 0, 1});
  expect_plane(320, 52, 0, name_code(G, 43));
  // Label 4 is drawn in plane 0 over label 2's name, while plane 1 still holds label 3's, which is
  // 42.
  expect_plane(320, 52, 1, name_code(G, 42));
  EXPECT_EQ(rect(part_label(4)),
            (std::array<s32, 4>{208, 86, static_cast<s32>(name_width(G, 43)), 13}));
}

// The status page's fifth label of a character shows its gear's name image, from the plane the
// gear number chooses, in this frame's half only.
TEST_F(LabelsTest, StatusPageShowsTheGearNameImage) {
  // An odd and an even gear number cover both planes; the buffer index follows the same parity, so
  // both halves are covered too.
  for (u32 g : {7u, 8u}) {
    SCOPED_TRACE(g);
    equip(g);
    set_buffer_index(g % 2);
    call(kLabelsLayout, {kMember, 0, 0, 0});
    // A label begins with two 40-byte quads, one for each buffer, followed by its vertices at 80.
    const u32 quad = part_label(4) + 40 * (g % 2);
    const u32 other = part_label(4) + 40 * (1 - g % 2);
    // The image is entry 3 + party slot: for slot 2 that is entry 5, at x 129 and y 205. The left
    // u is 4 * 129 = 516, which is 4 in a byte, and the right one is 100.
    const u32 vx = 9 + 24 * (3 + kMember), vy = 200 + 3 + kMember;
    EXPECT_EQ(half(quad + 14), half(g % 2 != 0 ? wt::kPlane0Clut : wt::kPlane1Clut));
    EXPECT_EQ(half(quad + 22) & 0x1F, 384u / 64);  // the page at x 384
    const u32 uv[4][2] = {
        {4 * vx, vy}, {4 * vx + 96, vy}, {4 * vx, vy + 13}, {4 * vx + 96, vy + 13}};
    // Byte offsets of the four u, v pairs in a textured four-point primitive; the clut at 14 and
    // the page at 22 sit behind the first two.
    const u32 at[4] = {12, 20, 28, 36};
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(byte(quad + at[k]), uv[k][0] & 0xFF) << k;
      EXPECT_EQ(byte(quad + at[k] + 1), uv[k][1] & 0xFF) << k;
    }
    EXPECT_NE(byte(other + 13), uv[0][1] & 0xFF);
    EXPECT_EQ(byte(part_label(4) + lb::kWidth), 96);
    EXPECT_EQ(rect(part_label(4)), (std::array<s32, 4>{208, 86, 96, 13}));
  }
}

// ---- The description ----

struct DescriptionCase {
  const char* name;
  bool gear;
  s32 page, part;
  // Index into the work block's four table pointers. This is not the order of Names: the gear
  // weapon slot uses 2 here, but its name comes from table 3.
  u32 table;
};

TEST_F(LabelsTest, DescriptionLinesComeFromTheSlotsTable) {
  const DescriptionCase cases[] = {
      {"character weapon slot", false, 0, 0, 0}, {"character accessory slot", false, 0, 2, 1},
      {"character second page", false, 1, 2, 0}, {"gear weapon slot", true, 0, 0, 2},
      {"gear part slot", true, 0, 1, 3},         {"gear second page", true, 1, 3, 2},
  };
  // The tables lie 0x400 apart, so a text's address alone tells which table it came from.
  for (u32 t = 0; t < 4; ++t) set(work + wk::kTables + 4 * t, kDescriptionTables + 0x400 * t);
  for (u32 n = 0; n < 0x1000; ++n) set_byte(kDescriptionTables + n, static_cast<u8>(n % 5));
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The call below passes 3 and 2 for the list position, and their sum, 5, is the candidate that
    // must be described.
    set_byte(kCandidateIds + 5, 40);
    set_buffer_index(1);
    clear_renders();
    call(kShowDescription, {u(c.part), 3, 2, u(c.page), c.gear, 0, kMember});
    const std::vector<Render> r = renders();
    ASSERT_EQ(r.size(), 3u);
    for (u32 k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      // An item has three consecutive lines: item 40 begins at entry 120, and its last line is
      // entry 122.
      const u32 text = kDescriptionTables + 0x400 * c.table + 3 * 40 + k;
      EXPECT_EQ(r[k].text, text);
      EXPECT_EQ(r[k].plane, 0u);
      const u32 w = wt::rendered_width(byte(text));
      EXPECT_EQ(byte(description_label(k) + lb::kWidth), w);
      EXPECT_EQ(rect(description_label(k)),
                (std::array<s32, 4>{16, 150 + 16 * static_cast<s32>(k), static_cast<s32>(w), 13}));
      EXPECT_EQ(byte(description_label(k) + lb::kBuffer), 1);
      // Image slot 8 + k: (384 or 408, 180 + 13 (k / 2)).
      const u32 x = k % 2 == 0 ? 384 : 408, y = 180 + 13 * (k / 2);
      // Column 408 is 24 words into the page at 384, and 24 * 4 gives u 96.
      EXPECT_EQ(byte(description_label(k) + 12), (k % 2) * 96);
      EXPECT_EQ(byte(description_label(k) + 13), y);
      expect_plane(x, y, 0, code_shown(byte(text)));
    }
    EXPECT_EQ(byte(work + wk::kDescriptionShown), 1);
  }
}

TEST_F(LabelsTest, SlotDescriptionAndEmptyChoicesHideIt) {
  for (u32 t = 0; t < 4; ++t) set(work + wk::kTables + 4 * t, kDescriptionTables + 0x400 * t);
  // which = 1: the item in the slot (character 3's second accessory, 22).
  clear_renders();
  // Part 0 is the weapon, so part 2 is accessories[1], which holds 22 and starts at entry 66.
  call(kShowDescription, {2, 0, 0, 0, 0, 1, kMember});
  ASSERT_EQ(renders().size(), 3u);
  EXPECT_EQ(renders()[0].text, kDescriptionTables + 0x400 + 3 * 22);
  EXPECT_EQ(byte(work + wk::kDescriptionShown), 1);
  // The empty choice under the cursor hides the lines and leaves them laid out.
  const std::array<s32, 4> laid_out = rect(description_label(0));
  set_byte(kCandidateIds, 0);
  clear_renders();
  call(kShowDescription, {1, 0, 0, 0, 0, 0, kMember});
  EXPECT_TRUE(renders().empty());
  EXPECT_EQ(byte(work + wk::kDescriptionShown), 0);
  EXPECT_EQ(rect(description_label(0)), laid_out);
  // So does an empty slot.
  call(kShowDescription, {2, 0, 0, 0, 0, 1, kMember});
  // The call before this showed the lines again, so the 0 checked below cannot be left from the
  // empty choice.
  set_byte(character(kCharacter) + ch::kAccessories + 2, 0);
  call(kShowDescription, {3, 0, 0, 0, 0, 1, kMember});
  EXPECT_EQ(byte(work + wk::kDescriptionShown), 0);
}

// ---- Keep and close ----

TEST_F(LabelsTest, KeepCopiesValuesAndEquipmentOfTheMode) {
  for (u32 k = 0; k < 9; ++k) set_half(dir + 184 + 2 * k, static_cast<u16>(1000 + 7 * k));
  const u32 c = character(kCharacter);
  // Character mode copies five bytes from each array, though only three accessories exist; marked
  // bytes behind them show that the copy runs on.
  set_byte(c + ch::kAccessories + 3, 98);  // the two bytes after the accessories
  set_byte(c + ch::kAccessories + 4, 99);
  set_byte(c + ch::kWeapons + 4, 15);
  call(kKeepParts, {kMember, 0});
  for (u32 k = 0; k < 9; ++k) EXPECT_EQ(half(kept + 640 + 2 * k), 1000 + 7 * k) << k;
  for (u32 k = 0; k < 5; ++k) {
    EXPECT_EQ(byte(kept + kb::kWeapons + k), byte(c + ch::kWeapons + k)) << k;
    EXPECT_EQ(byte(kept + kb::kEntryItems + k), byte(c + ch::kEntryItems + k)) << k;
    EXPECT_EQ(byte(kept + kb::kAccessories + k), byte(c + ch::kAccessories + k)) << k;
  }
  // Gear mode: four bytes each, the parts' run ending with weapons[0]; the fifth stays.
  for (u32 o : {kb::kWeapons, kb::kEntryItems, kb::kAccessories}) set_byte(kept + o + 4, 0xAB);
  call(kKeepParts, {kMember, 1});
  const u32 r = gear(8);
  // Only weapons 0 and 3 were equipped, so the two between are 0. The fourth parts byte is the 31
  // of weapons[0].
  const u8 weapons[4] = {31, 0, 0, 34}, parts[4] = {41, 42, 43, 31};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(byte(kept + kb::kWeapons + k), weapons[k]) << k;
    EXPECT_EQ(byte(kept + kb::kEntryItems + k), byte(r + gr::kPartItems + k)) << k;
    EXPECT_EQ(byte(kept + kb::kAccessories + k), parts[k]) << k;
  }
  for (u32 o : {kb::kWeapons, kb::kEntryItems, kb::kAccessories}) {
    EXPECT_EQ(byte(kept + o + 4), 0xAB) << o;
  }
}

TEST_F(LabelsTest, CloseReleasesWhatTheScreenSetUp) {
  for (u32 p = 2; p <= 5; ++p) call(wt::kPanelOpen, {p, 20, 20, 40, 40, 0, 1, 0});
  u32 tables[4];
  for (u32 t = 0; t < 4; ++t) {
    // The pointers to these blocks are stored in the work block, which the close releases as well.
    tables[t] = zeroed(64);
    set(work + wk::kTables + 4 * t, tables[t]);
  }
  call(wt::kScrollBarShow, {148, 18, 100});
  for (u32 i = 0; i < 6; ++i) set_flag(64 + i, 1);
  set_flag(76, 1);
  // The frame count and block addresses are taken before the close, so the checks do not depend on
  // what it leaves in the state.
  const u32 frames_before = frames();
  const u32 bar = word(state + kScrollBar);
  std::vector<u32> panels;
  for (u32 p = 2; p <= 5; ++p) panels.push_back(word(state + ms::kPanels + 4 * p));
  call(kClose);
  EXPECT_EQ(flag(76), 0u);
  EXPECT_EQ(frames(), frames_before + 1);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(flag(64 + i), 0u) << i;
  for (u32 p = 2; p <= 5; ++p) EXPECT_EQ(flag(wt::fb::kPanelShown + p), 0u) << p;
  EXPECT_EQ(flag(wt::fb::kScrollBarShown), 0u);
  const std::vector<u32> used = used_blocks();
  // A block counts as freed when its address is no longer among the used ones.
  auto freed = [&](u32 block) { return std::find(used.begin(), used.end(), block) == used.end(); };
  EXPECT_TRUE(freed(work));
  EXPECT_TRUE(freed(bar));
  for (u32 t = 0; t < 4; ++t) EXPECT_TRUE(freed(tables[t])) << t;
  for (u32 b : panels) EXPECT_TRUE(freed(b));
  // The kept block is not the screen's to release and must outlive the close.
  EXPECT_FALSE(freed(kept));
}

}  // namespace
}  // namespace menu_equip_screen_labels_test
}  // namespace menu_equip_screen_test
