// The dialogue screen end to end through the real GPU device with the slice kit's font: four
// windows revealed frame by frame, the front one with a choice and its cursor, the window on
// top waiting with its page prompt, shown on the display and compared pixel for pixel with a
// golden picture.
#include <filesystem>

#include "dialogue/global_addresses.h"
#include "field_dialogue_fixture.h"
#include "qel_testkit/font_globals.h"
#include "qel_testkit/slice/font.h"
#include "qel_toolkit_testkit/golden.h"

namespace field_dialogue_test {
namespace field_dialogue_screen_test {
namespace {

constexpr u32 kPlane0Clut = game_globals::text_plane0_clut;
constexpr u32 kPlane1Clut = game_globals::text_plane1_clut;
constexpr u32 kOnTopFlag = 1042;
constexpr u8 kNewLine = 1;

class Screen : public FieldDialogue {
 protected:
  void SetUp() override {
    FieldDialogue::SetUp();
    if (HasFatalFailure()) return;
    run(kStartScreen);
    install_font();
    // Text planes at (0, 480) and (16, 480): body white, outline dark blue.
    std::vector<u16> text(32);
    for (u32 i = 0; i < 32; i++) {
      const u32 bits = i < 16 ? (i & 3) : (i >> 2 & 3);
      text[i] = bits == 0 ? 0 : bits == 1 ? 0x7FFF : bits == 2 ? 0x3000 : 0x7FFF;
    }
    load(0, 480, 32, 1, text);
    set_half(kPlane0Clut, 480 << 6 | 0);
    set_half(kPlane1Clut, 480 << 6 | 1);
    // The border's palette at (256, 244), the cursor's and prompt's at (256, 246).
    std::vector<u16> border(16, 0), marks(16, 0);
    border[1] = 0x4210;
    border[2] = 0x7FFF;
    marks[3] = 0x03FF;  // yellow
    marks[4] = 0x7FE0;  // cyan
    load(256, 244, 16, 1, border);
    load(256, 246, 16, 1, marks);
    // The border, the cursor and the prompt share the 4-bit page at (640, 256); their texture
    // windows pick columns 0 to 63 (the border's eight pieces: a checker of the two greys),
    // 64 to 103 (the cursor's five frames: a right-pointing triangle) and 104 to 143 (the
    // prompt's: a downward one).
    load(640, 256, 64, 256, texels(64, 256, [](u32 u, u32 v) -> u32 {
           const u32 lu = u % 8, lv = v % 8;
           if (u < 64) return 1 + (u + v) % 2;
           if (u < 104) return lu <= std::min(lv, 7 - lv) ? 3 : 0;
           if (u < 144) return lv < 7 && lu >= lv / 2 && lu + lv / 2 <= 7 ? 4 : 0;
           return 0;
         }));
  }

  void install_font() {
    const Bytes font = qel_testkit::slice::font();
    qel_testkit::install_font_globals(memory, stage(font));
  }

  template <typename Texel>
  static std::vector<u16> texels(u32 width, u32 height, Texel texel) {
    std::vector<u16> out;
    for (u32 y = 0; y < height; y++) {
      for (u32 x = 0; x < width; x++) {
        u16 h = 0;
        for (u32 n = 0; n < 4; n++) h = static_cast<u16>(h | texel(4 * x + n, y) << (4 * n));
        out.push_back(h);
      }
    }
    return out;
  }
  void load(u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels) {
    const s16 rect[4] = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w),
                         static_cast<s16>(h)};
    Bytes r(8), p(2 * pixels.size());
    std::memcpy(r.data(), rect, 8);
    std::memcpy(p.data(), pixels.data(), p.size());
    run(kLoadImage, {stage(r), stage(p)});
  }

  qel_toolkit::Frame displayed() {
    const qel_gpu::Rgba8Picture shown = hosted.gpu.display_rgba8();
    qel_toolkit::Frame f;
    f.width = shown.width;
    f.height = shown.height;
    f.rgba = shown.pixels;
    return f;
  }
};

std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) {
    if (!out.empty()) out.push_back(static_cast<char>(kNewLine));
    out.append(p);
  }
  return out;
}

TEST_F(Screen, FourWindowsWithAChoiceCursorAndAPagePrompt) {
  open_by_hand(0, 0, 0, lines({"NORTH", "SOUTH"}));
  open_by_hand(1, 1, 1, lines({"THE ROAD FORKS", "HERE."}));
  open_by_hand(2, 2, 2, "QUIET.");
  open_by_hand(3, 3, 0, lines({"READ THIS", "FIRST."}));
  set_half(win(3) + kOnTopFlag, 1);
  // One frame of opening each: the text is queued on the frame the timer runs out.
  for (u32 k = 0; k < 4; k++) set_half(win(k) + kTimer, 1);
  // The front window's choice: both its lines, the cursor on the second, placed as beside a
  // portrait (whose page is empty, so none shows) to stand clear of the text.
  set_byte(win(0) + kPortraitShown, 1);
  set_half(win(0) + kChoiceStatus, 0);
  set_half(win(0) + kChoiceFirst, 0);
  set_half(win(0) + kChoiceCount, 2);
  set_half(win(0) + kChoiceIndex, 1);
  set(kTickCount, 1);  // the cursor's and prompt's frame stays 0
  for (u32 frame = 0; frame < 40; frame++) {
    // The window on top stays in front of the ordered ones, so its prompt may show.
    set_half(win(3) + kAge, 0);
    set(kTickCount, 1);
    run(kScreenFrame, {frame & 1, 24 | 24 << 8 | 72 << 16});
  }
  ASSERT_NE(word(win(3) + kPromptSprite) & 0xFFFFFF, 0xFFFFFFu) << "the prompt is linked";
  const auto matched = qel_toolkit_testkit::match_golden(
      displayed(), std::filesystem::path(FIELD_DIALOGUE_GOLDEN) / "field_dialogue_screen.png",
      FIELD_DIALOGUE_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace field_dialogue_screen_test
}  // namespace field_dialogue_test
