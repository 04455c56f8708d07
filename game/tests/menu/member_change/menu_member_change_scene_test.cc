// The screens' widgets through the real GPU device: a panel growing open under its own view and
// one under the menu's view, their rows the status panels of a party slot and two member list
// rows (the test kit's layouts and members' figures, the kit sheet's cell numbers, names in
// letters), the command, list, row and extra labels, the notice labels and a row marker, drawn
// by the screens' drawers in the frames' order with the fade. Over 60 frames entry 4 holds them
// in that order and the picture equals a host compositing of the sheet's cells and label images
// at the laid-out rectangles; the last picture reads as laid out and equals the golden one. The
// fade alone lowers every channel of what lies behind it by 128.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "menu_member_change_fixture.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/slice/screen_text.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_member_change_test {
namespace {

namespace kit = qel_testkit::menu;
namespace slice = qel_testkit::slice;

// The members' names, one a character, each in letters the font draws.
constexpr std::array<std::string_view, 11> kNames = {"ARDEN", "BRISK", "CORVIN", "DALE",
                                                     "EMBER", "FINCH", "GARRET", "HOLLIS",
                                                     "IVO",   "JUNO",  "KESTREL"};
// Who is shown where: a party slot's panel (the party's layout) and two rows of the member list's
// (its layout), each row's panel block by its place among MenuState's nine.
struct Shown {
  u32 block, member, row;
  bool party;
};
constexpr Shown kShown[] = {{7, 1, 1, true}, {4, 4, 4, false}, {5, 7, 5, false}};

class ScreenScene : public MemberChangeTest {
 protected:
  void SetUp() override {
    MemberChangeTest::SetUp();
    const u32 ids = kArguments + 0x300;
    for (u32 k = 0; k < 4; ++k) set_byte(ids + k, static_cast<u8>(2 + 3 * k));
    call(kLabelRenderPairs, {state + ms::kStartLabels, ids});
    for (u32 k = 0; k < 4; ++k) {
      place(label(ms::kStartLabels, k), 24 + 70 * k, 8);
      set_flag(fb::kStartLabelsShown + k, 1);
    }
    // Labels of the other layers showing the same images, each as wide as its slot's text, so
    // that its quad shows one colour.
    const u32 list = label(ms::kCommandLabels, 1), row = label(ms::kRowLabels, 0);
    const u32 extra = label(st::kExtraLabels, 2);
    for (const auto& [l, slot] : {std::pair{list, 1u}, {row, 2u}, {extra, 3u}}) {
      set_byte(l + lb::kWidth, byte(label(ms::kStartLabels, slot) + lb::kWidth));
      call(kLabelInitQuads, {l, slot, 0, 0});
    }
    place(list, 230, 40);
    set_flag(fl::kListLabels + 1, 1);
    call(kSetRectVerts, {row + lb::kVerts, 230, 60, 48, 13});
    set_byte(row + lb::kProjected, 1);
    set_flag(fb::kRowLabels, 1);
    place(extra, 230, 80);
    set_byte(extra + lb::kBuffer, 1);
    set_flag(fl::kExtraLabels + 2, 1);
    for (u32 k = 0; k < 4; ++k) {
      notice[k] = zeroed(128);
      set(state + ms::kNoticeLabels + 4 * k, notice[k]);
      set_byte(notice[k] + lb::kWidth, byte(label(ms::kStartLabels, k) + lb::kWidth));
      call(kLabelInitQuads, {notice[k], k, 0, 0});
      place(notice[k], 30 + 50 * k, 214);
    }
    call(kSetRectVerts, {notice[0] + lb::kVerts, 30, 180, 24, 13});
    set_byte(notice[0] + lb::kProjected, 1);
    set_flag(fb::kNoticeShown, 1);
    for (u32 k = 0; k < 9; ++k) set(kRowMarkerX + 4 * k, 8), set(kRowMarkerY + 4 * k, 100 + 16 * k);
    call(kMarkerPlace, {1, 1, 0});
    call(kPanelOpen, {2, 120, 140, 188, 64, 0});
    call(kPanelOpen, {3, 0, 68, 120, 62, 1});
    stage_status_panels();
  }
  // The cells the status panels draw added to the sheet (as the kit's sheet numbers them: its
  // label words and the members' portraits, plain fills, the portraits each of the palette colour
  // 1 + the member), the member change program's layout, label image and name image tables
  // from the kit's, the kit's game data with the names in letters rendered in pairs, and the
  // status panels built as the screen builds them.
  void stage_status_panels() {
    std::vector<Cell> cells = widget_cells();
    u8 colour = 9;
    for (const u32 image : kit::member_change_label_images()) {
      if (image != kit::kNoPart) cells.push_back({image, 16, 8, 0, 0, colour++});
    }
    for (u32 m = 0; m < kit::kMemberPortraits; ++m) {
      cells.push_back({kit::kMemberPortraitCell + m, 16, 16, 0, 0, static_cast<u8>(1 + m)});
    }
    make_sheet(cells);
    upload_sheet();
    // Figures past their places and short of them: the panels show the last three digits, two
    // of EP, and leave blank places blank.
    kit::Options options;
    options.members[1] = {.hp = 1234, .max_hp = 1500, .ep = 5, .max_ep = 120, .level = 7};
    options.members[7] = {.hp = 0, .max_hp = 64, .ep = 99, .max_ep = 99, .level = 42};
    set_ = kit::make_menu_set(options);
    for (const auto& [table, words] : {std::pair{kit::tables::kMemberChangeMemberPanelX, 17u},
                                       {kit::tables::kMemberChangeMemberPanelY, 17u},
                                       {kit::tables::kMemberChangePartyPanelX, 17u},
                                       {kit::tables::kMemberChangePartyPanelY, 17u},
                                       {kit::tables::kMemberChangeStatusLayoutImages, 9u},
                                       {kNameImageX, 6u},
                                       {kNameImageY, 6u}}) {
      const auto from = set_.screen_programs[1].begin() + (table - kit::kScreenProgramAddress);
      set_bytes(table, std::vector<u8>(from, from + 4 * words));
    }
    put(kGameNames, set_.game_data);
    for (u32 m = 0; m < kNames.size(); ++m) {
      std::vector<u8> name(20, 0);
      std::copy(kNames[m].begin(), kNames[m].end(), name.begin());
      set_bytes(kGameNames + 20 * m, name);
    }
    for (u32 first = 0; first < kNames.size(); first += 2) call(kNameImageRender, {first, first});
    call(kAllocStatusPanels, {1});
    for (const Shown& s : kShown) {
      call(
          kStatusPanelBuild,
          {status_panel(s.block), s.member, s.row,
           s.party ? kit::tables::kMemberChangePartyPanelX : kit::tables::kMemberChangeMemberPanelX,
           s.party ? kit::tables::kMemberChangePartyPanelY : kit::tables::kMemberChangeMemberPanelY,
           s.party ? 56u : 32u});
    }
    set_flag(fb::kTargetPanels, 1);
  }
  // A label's quads of both copies at (x, y), as wide as its text.
  void place(u32 l, s32 x, s32 y) {
    const s32 w = byte(l + lb::kWidth);
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = l + 40 * b;
      const s32 xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + 13, y + 13};
      for (u32 i = 0; i < 4; ++i) {
        set_half(q + 8 + 8 * i, static_cast<u16>(xs[i]));
        set_half(q + 10 + 8 * i, static_cast<u16>(ys[i]));
      }
    }
  }
  std::vector<u32> expected_entry_4() const {
    std::vector<u32> out;
    const auto shown = [&](u32 l) { out.push_back(l + 40 * byte(l + lb::kBuffer)); };
    for (u32 k = 0; k < 4; ++k) shown(label(ms::kStartLabels, k));
    shown(label(ms::kCommandLabels, 1));
    shown(label(ms::kRowLabels, 0));
    shown(label(st::kExtraLabels, 2));
    for (u32 k = 0; k < 3; ++k) shown(notice[k]);
    out.push_back(word(state + ms::kMarkers) + 40 * byte(word(state + ms::kMarkers) + 328));
    for (u32 k = 0; k < 9; ++k) {
      const u32 p = status_panel(k);
      if (byte(p + sp::kShown) != 0) add_status_panel_quads(out, p);
    }
    for (const u32 slot : {2u, 3u}) {
      const u32 p = panel(slot), b = byte(p + mp::kBuffer);
      for (u32 k = 0; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
      out.push_back(p + mp::kFill + 36 * b);
      out.push_back(p + mp::kFillMode + 12 * b);
    }
    return out;
  }
  qel_toolkit::Frame frame() const {
    qel_toolkit::Frame f;
    f.width = kWidth;
    f.height = kHeight;
    f.rgba.resize(std::size_t{kWidth} * kHeight * 4);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u16 p = pixel(x, y);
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

  u32 notice[4] = {};
  // The layouts' entries of the portrait, the name and the figures.
  static constexpr u32 kPortraitEntry = 9, kLevelEntry = 10, kHpEntry = 12, kMaxHpEntry = 13;
  static constexpr u32 kEpEntry = 14, kMaxEpEntry = 15, kNameEntry = 16;
  struct Figure {
    u32 entry, value, places;
  };
  // A figure as a panel shows it: its last `places` digits, leading places blank.
  static std::string last_places(u32 value, u32 places) {
    const std::string digits = std::to_string(value);
    return digits.size() > places ? digits.substr(digits.size() - places)
                                  : std::string(places - digits.size(), ' ') + digits;
  }
  // Where a line's letters stand: a letter every 8 pixels from the area's corner, each glyph at
  // its offset into its cell (the text renderer's two in and three down, a digit cell's one in),
  // spaces unseen.
  struct Ink {
    u32 dx, dy;
  };
  static constexpr Ink kNameInk = {2, 3}, kDigitInk = {1, 0};
  static std::vector<slice::Letter> line_of(std::string_view text, slice::Area a, Ink ink) {
    std::vector<slice::Letter> out;
    for (u32 i = 0; i < text.size(); ++i) {
      if (text[i] != ' ') out.push_back({a.top + ink.dy, a.left + 8 * i + ink.dx, text[i]});
    }
    return out;
  }
  // The label planes' colours as the picture shows them.
  static bool plane_0(const u8* c) { return c[0] == 255 && c[1] == 0 && c[2] == 0; }
  static bool plane_1(const u8* c) { return c[0] == 0 && c[1] == 0 && c[2] == 255; }
  // The sheet's digit cells' colour as the picture shows it.
  static bool digit(const u8* c) {
    const u16 d = sheet_colour(kDigitColour);
    for (u32 i = 0; i < 3; ++i) {
      const u32 v = d >> (5 * i) & 31;
      if (c[i] != (v << 3 | v >> 2)) return false;
    }
    return true;
  }

  kit::MenuSet set_;
};

TEST_F(ScreenScene, SixtyFramesHoldTheScreensWidgetsInTheirOrderAndComposeAsLaidOut) {
  u32 opened = 0;
  for (u32 frame_number = 0; frame_number < 60; ++frame_number) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame_number);
    call(kSceneFrame);
    ASSERT_EQ(added(), expected_entry_4());
    ASSERT_EQ(added(8),
              (std::vector<u32>{word(state + ms::kHighlight) + 152 + 24 * buffer_index(),
                                word(state + ms::kHighlight) + 320 + 12 * buffer_index()}));
    call(kSceneShow);
    expect_picture();
    if (byte(grow(2) + mp::kDone) != 0 && opened == 0) opened = frame_number + 1;
    if (HasFailure()) break;
  }
  EXPECT_EQ(opened, 6u) << "the 188-wide panel opens in its sixth frame";
  // Spot checks of the last picture: the fill averaged with black, an edge, both planes.
  const u16 grey = static_cast<u16>(6 | 6 << 5 | 6 << 10);
  EXPECT_EQ(pixel(200, 170) & 0x7FFF, grey);
  EXPECT_EQ(pixel(200, 133) & 0x7FFF, sheet_colour(1)) << "panel 2's top edge";
  EXPECT_EQ(screen_unlike(24, 8, rendered_width(2), kPlane0Colour, "2"), 0u) << "command label 0";
  EXPECT_EQ(screen_unlike(94, 8, rendered_width(5), kPlane1Colour, "5"), 0u) << "command label 1";
  EXPECT_EQ(pixel(181, 216) & 0x7FFF, 0u) << "the fourth notice label is never drawn";
  // Each status panel's portrait, name and figures where its layout places them in its row.
  const qel_toolkit::Frame shown = frame();
  for (const Shown& s : kShown) {
    SCOPED_TRACE(::testing::Message() << "member " << s.member);
    const auto layout =
        s.party ? kit::member_change_party_layout() : kit::member_change_member_layout();
    const s32 row_y = static_cast<s32>(s.row) * (s.party ? 56 : 32);
    const auto at = [&](u32 e, u32 width, u32 height) {
      const u32 x = u(layout[e][0]), y = u(layout[e][1] + row_y);
      return slice::Area{x, y, x + width, y + height};
    };
    const slice::Area portrait = at(kPortraitEntry, 16, 16);
    EXPECT_EQ(pixel(portrait.left + 8, portrait.top + 8) & 0x7FFF, sheet_colour(1 + s.member));
    const slice::Area name = at(kNameEntry, 72, 13);
    EXPECT_EQ(slice::letters_in(shown, name, s.member % 2 ? plane_1 : plane_0),
              line_of(kNames[s.member], name, kNameInk))
        << "the name";
    const kit::CharacterRecord& c = set_.game_data.characters[s.member];
    const Figure figures[] = {{kLevelEntry, c.level, 3},
                              {kHpEntry, c.hp, 3},
                              {kMaxHpEntry, c.maxHp, 3},
                              {kEpEntry, c.ep, 2},
                              {kMaxEpEntry, c.maxEp, 2}};
    for (const Figure& f : figures) {
      const slice::Area places = at(f.entry, 8 * f.places, 8);
      EXPECT_EQ(slice::letters_in(shown, places, digit),
                line_of(last_places(f.value, f.places), places, kDigitInk))
          << "layout entry " << f.entry;
    }
  }
  const auto matched = qel_toolkit_testkit::match_golden(
      shown, std::filesystem::path(MENU_MEMBER_CHANGE_GOLDEN) / "menu_member_change_scene.png",
      MENU_MEMBER_CHANGE_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

TEST_F(ScreenScene, TheFadeLowersEveryChannelBehindItBy128) {
  struct Colour {
    u16 r, g, b;
  };
  const Colour colours[] = {{31, 31, 31}, {16, 17, 15}, {20, 3, 0}};
  const u32 row = zeroed(2 * 320);
  for (u32 k = 0; k < 3; ++k) {
    const u16 c = static_cast<u16>(colours[k].r | colours[k].g << 5 | colours[k].b << 10);
    for (u32 x = 0; x < 320; ++x) set_half(row + 2 * x, c);
    for (u32 y = 0; y < 224; y += 1) {
      if (y % 3 == k) upload(0, y, 320, 1, row);
    }
  }
  call(kClearOt);
  call(kDrawFade);
  call(kDrawOt);
  call(kSync);
  for (u32 k = 0; k < 3; ++k) {
    const auto lowered = [](u16 c) { return static_cast<u16>(c > 16 ? c - 16 : 0); };
    const u16 want = static_cast<u16>(lowered(colours[k].r) | lowered(colours[k].g) << 5 |
                                      lowered(colours[k].b) << 10);
    for (const auto& [x, y] : {std::pair{0u, k}, {319u, 219 + k}, {160u, 111 + k}}) {
      EXPECT_EQ(pixel(x, y) & 0x7FFF, want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace menu_member_change_test
