// Both screens visited on the kit's menu data with their real frames on the real GPU device, the
// pad states queued one a vertical blank: the member change swaps a fourth member, who joined
// outside the party, into slot 0 and leaves; in every picture once the window is open the screen
// equals the host's compositing of the kit's cells at the laid-out rectangles, and the one before
// the leaving the golden picture; `GameData.party` reads back. The name entry types two letters
// from the grid and confirms with Start: the picture with the typed name equals its golden one
// and the name's three slots read back the typed text. Both leave the heap as it was.
#include <filesystem>
#include <functional>

#include "dialogue/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_toolkit_testkit/golden.h"
#include "system/global_addresses.h"
#include "tests/menu/frame/menu_frame_entries.h"
#include "tests/menu/screens/menu_screens_fixture.h"
#include "tests/menu/widgets/menu_widgets_compositing.h"

namespace menu_screen_visits_test {
namespace {

using menu_screens_test::MenuScreensVisitTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::menu;
namespace mf = menu_frame_test;

constexpr u16 kRight = 0x2000, kLeft = 0x8000, kCircle = 0x20, kCross = 0x40, kStart = 0x800;
constexpr u32 kFrameWait = 1;

struct Pad {
  u16 pressed = 0, repeated = 0;
};
constexpr Pad press(u16 bits) { return {bits, 0}; }
constexpr Pad hold(u16 bits) { return {0, bits}; }

class Visit : public menu_widgets_test::Compositing<MenuScreensVisitTest> {
 protected:
  void SetUp() override {
    Compositing::SetUp();
    set(mf::kFrameYields, 1);
    set(mf::kFrameLimit, 3000);
    set(mf::kFrames, 0);
    set(mf::kPadScript, 0);
    set(kNoDebugWord, 0xFFFFFFFF);
    set(kDiscModePointer, kNoDebugWord);
    set(kMovePacket, 0x04FFFFFF);
    set(kMovePacket + 4, 0x80000000);
    // The kit's codes are the characters they show (its grid's letters, digits and marks), its
    // blanks, row ends and end cell a space.
    for (u32 c = 0; c < 256; ++c) {
      set_byte(menu_screens_test::kCodePairs + 2 * c, 0);
      set_byte(menu_screens_test::kCodePairs + 2 * c + 1, shown_code(static_cast<u8>(c)));
    }
    // The text palette the screens upload: plane 0's texts yellow, plane 1's cyan.
    for (u32 i = 0; i < 16; ++i) {
      set_half(kTextPalette + 2 * i, (i & 1) != 0 ? kPlane0Text : 0);
      set_half(kTextPalette + 32 + 2 * i, (i & 2) != 0 ? kPlane1Text : 0);
    }
    imports.on("yield", [this](const auto& c, auto& ram) {
      hosted.run_due_events(ram);
      return c.arg(0) == kFrameWait ? qel_core::module::ImportResult::suspend()
                                    : qel_core::module::ImportResult::done();
    });
  }
  static u8 shown_code(u8 code) { return code >= 0x20 && code <= 0x7E ? code : ' '; }
  // The kit's digit cells drawn as digits.
  void begin(u32 screen, kit::Options options) {
    options.digit_glyphs = true;
    start(screen, options);
    call(mf::kSetUpDisplay);
  }
  // The pad states, one queued at each vertical blank from the first on.
  void pad(const std::vector<Pad>& states) {
    set(mf::kPadScript, static_cast<u32>(states.size()));
    set(mf::kPadScript + 4, 0);
    for (u32 k = 0; k < states.size(); ++k) {
      set(mf::kPadScript + 8 + 4 * k, states[k].pressed | static_cast<u32>(states[k].repeated)
                                                              << 16);
    }
  }
  static void idle(std::vector<Pad>& states, u32 frames) {
    states.insert(states.end(), frames, {});
  }

  // Each vertical blank hands control back: the picture the frame before drew is finished then.
  void enter(u32 entry) override {
    set(menu_widgets_test::kPollCount, 0);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 3000, [this] {
      if (at_blank) at_blank(word(mf::kFrames));
    });
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
  }
  // At a blank the frame before is finished: its table is the other buffer's, its picture in
  // the half the current frame does not draw.
  void look_back() {
    const u32 first = state + menu_widgets_test::ms::kDrawBuffers;
    const u32 other = draw_buffer() == first ? first + 180 : first;
    set(state + menu_widgets_test::ms::kDrawBuffer, other);
  }
  qel_toolkit::Frame picture() const {
    qel_toolkit::Frame f;
    f.width = menu_widgets_test::kWidth;
    f.height = menu_widgets_test::kHeight;
    f.rgba.resize(std::size_t{f.width} * f.height * 4);
    for (u32 y = 0; y < f.height; ++y) {
      for (u32 x = 0; x < f.width; ++x) {
        const u16 p = pixel(x, picture_top + y);
        u8* out = &f.rgba[(std::size_t{y} * f.width + x) * 4];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = p >> (5 * i) & 31;
          out[i] = static_cast<u8>(c << 3 | c >> 2);
        }
        out[3] = 255;
      }
    }
    return f;
  }
  void expect_golden(const qel_toolkit::Frame& f, const char* name) const {
    const auto matched = qel_toolkit_testkit::match_golden(
        f, std::filesystem::path(MENU_SCREEN_VISITS_GOLDEN) / name, MENU_SCREEN_VISITS_TEST_OUTPUT,
        {.channel = 0, .differing = 0});
    EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
  }

  // The picture against the compositing, but where the window's eight edge quads lie: the kit's
  // edges read the sheet's page across several cells' blocks, which the compositing's plain
  // quads do not model (the widget suite's scene holds the edges).
  void expect_picture_but_edges() {
    const std::vector<u16> want = composite();
    const u32 window = panel(2), copy = byte(window + menu_widgets_test::mp::kBuffer);
    std::vector<Box> edges;
    for (u32 k = 4; k < 12; ++k) edges.push_back(box_of(window + 80 * k + 40 * copy, 8, 8));
    u32 wrong = 0, compared = 0;
    for (u32 y = 0; y < menu_widgets_test::kHeight; ++y) {
      for (u32 x = 0; x < menu_widgets_test::kWidth; ++x) {
        const bool edge = std::any_of(edges.begin(), edges.end(), [&](const Box& b) {
          return s32(x) >= b.x0 && s32(x) < b.x1 && s32(y) >= b.y0 && s32(y) < b.y1;
        });
        if (edge) continue;
        ++compared;
        const u16 got = pixel(x, picture_top + y) & 0x7FFF;
        if (got != (want[y * menu_widgets_test::kWidth + x] & 0x7FFF) && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got
                        << " where the compositing gives "
                        << want[y * menu_widgets_test::kWidth + x];
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(compared, 60000u);
  }

  static constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer,
                       kNoDebugWord = 0x80048930;
  static constexpr u32 kMovePacket = game_globals::gpu_move_packet, kWindowOpened = 17;
  static constexpr u32 kTextPalette = game_globals::text_palette;
  static constexpr u16 kPlane0Text = 0x03FF, kPlane1Text = 0x7FE0;
  std::function<void(u32)> at_blank;
};

TEST_F(Visit, TheMemberChangeSwapsTheFourthMemberInAndItsPicturesAreTheKitsCells) {
  begin(1, {.party = {0, 1, 2}});
  set_members(0x000F, 0x000F);  // member 3 has joined outside the party
  std::vector<Pad> states;
  std::vector<u32> inputs;
  const auto input = [&](Pad p) {
    inputs.push_back(static_cast<u32>(states.size()));
    states.push_back(p);
  };
  idle(states, 24);
  input(hold(kRight));  // to the member list
  idle(states, 8);
  input(press(kCircle));  // pick member 3 in row 0: the cursor goes to slot 0
  idle(states, 8);
  input(press(kCircle));  // the exchange
  idle(states, 16);
  const u32 before_leaving = static_cast<u32>(states.size());
  states.push_back(press(kCross));
  idle(states, 40);
  pad(states);
  u32 compared = 0;
  qel_toolkit::Frame last;
  at_blank = [&](u32 frame) {
    const u32 window = word(state + menu_widgets_test::ms::kGrowRecords + 8);
    if (frame > before_leaving || frame < 12 || byte(window + kWindowOpened) == 0) return;
    // State k is read by frame k + 2; what it lays out (the markers, the rebuilt panels) goes
    // into copies the frames just drawn may have linked, so those pictures are left out.
    const bool settling = std::any_of(inputs.begin(), inputs.end(), [frame](u32 k) {
      return frame - 1 >= k + 2 && frame - 1 <= k + 6;
    });
    if (settling) return;
    const u32 kept = draw_buffer();
    look_back();
    picture_top = buffer_index() == 0 ? 0 : 224;
    SCOPED_TRACE(::testing::Message() << "the picture of frame " << frame - 1);
    expect_picture_but_edges();
    ++compared;
    if (frame == before_leaving) last = picture();
    set(state + menu_widgets_test::ms::kDrawBuffer, kept);
  };
  run(menu_screens_test::kMemberChangeMain);
  EXPECT_EQ(std::vector<u8>(game_data().party, game_data().party + 3), (std::vector<u8>{3, 1, 2}));
  EXPECT_GE(compared, 20u);
  ASSERT_FALSE(last.rgba.empty());
  expect_golden(last, "menu_member_change_visit.png");
}

TEST_F(Visit, TheNameEntryTakesTwoLettersFromTheGridAndStoresThemInItsSlots) {
  begin(3, {});
  set_byte(menu_screens_test::kScreenParameter, 3);
  std::vector<Pad> states;
  idle(states, 70);
  for (int k = 0; k < 2; ++k) {
    states.push_back(hold(kLeft));
    idle(states, 4);
    states.push_back(press(kCircle));
    idle(states, 4);
  }
  const u32 typed = static_cast<u32>(states.size());
  idle(states, 4);
  states.push_back(press(kStart));
  idle(states, 120);
  pad(states);
  qel_toolkit::Frame shown;
  at_blank = [&](u32 frame) {
    if (frame != typed + 2) return;
    picture_top = buffer_index() == 0 ? 0 : 224;
    shown = picture();
  };
  run(menu_screens_test::kNameEntryMain);
  // Columns 21 and 20 of row 4, left of the end cell where the cursor starts, then the name's
  // seven untyped places, whose code the kit shows as a space.
  const std::vector<u8> text = {shown_code(grid(21, 4)), shown_code(grid(20, 4))};
  std::vector<u8> stored(20, 0);
  std::copy(text.begin(), text.end(), stored.begin());
  std::fill(stored.begin() + 2, stored.begin() + 9, ' ');
  EXPECT_EQ(name(3), stored);
  ASSERT_FALSE(shown.rgba.empty());
  expect_golden(shown, "menu_name_entry_visit.png");
}

}  // namespace
}  // namespace menu_screen_visits_test
