// The frame-rate overlay: which chips and card pieces exist for its properties, where the
// layout puts them, the kind icons, the counter's centring, and the pictures of its states.

#include "qel_ui/overlay/frame_rate_overlay.h"

#include <gtest/gtest.h>

#include "panel_test.h"
#include "qel_toolkit/text.h"

namespace qel_ui::overlay {
namespace frame_rate_overlay_test {
namespace {

using namespace qel_toolkit;
using widgets::near;
using widgets::over;
using widgets::Pixel;

// Nothing lies behind the overlay in these tests, so expected colours are blended over full
// transparency.
constexpr std::uint32_t kClear = 0x00000000;

// The first element with the id under `element`, depth first in drawing order.
Element* find(Element& element, const std::string& id) {
  // The element is tested before its children, so an outer match wins over an inner one with the
  // same id, and null means that no element in the subtree has it.
  if (element.id == id) return &element;
  for (const ElementPtr& child : element.children())
    if (Element* found = find(*child, id)) return found;
  return nullptr;
}

// Measured with the toolkit's own text engine, so the expected card widths follow the font in use
// instead of a number tied to one machine.
float title_width(const std::string& title) {
  return TextEngine::current().measure({FontFamily::Sans, 13, 600}, title).natural_width;
}

// A picture of `side` x `side` in quarters: red, green, blue, white.
ImagePtr quarters(std::uint32_t side) {
  // The four corners all differ, so a picture that is flipped, turned or has its colour channels
  // swapped cannot look right. With a side of 8 the colours change at pixel 4 in both directions.
  std::vector<std::uint32_t> pixels(side * side);
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x)
      pixels[y * side + x] = x < side / 2 ? (y < side / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                          : (y < side / 2 ? 0xFF0000FF : 0xFFFFFFFF);
  return *Image::from_pixels(side, side, std::move(pixels));
}

class OverlayTest : public widgets::PanelTest {
 protected:
  // The window gets its size in physical pixels before the overlay is created in it: a width of
  // 304 at scale 2 makes 608. A narrower width stands for an overlay that had to make room.
  void open(float scale = 1, float width = kOverlayWidth) {
    // The parameter hides the fixture's member of the same name, hence this->.
    this->scale = scale;
    golden_directory =
        std::filesystem::path(QEL_UI_GOLDEN).parent_path().parent_path() / "overlay" / "golden";
    window.resize(static_cast<std::uint32_t>(width * scale),
                  static_cast<std::uint32_t>(kOverlayHeight * scale), scale);
    overlay = FrameRateOverlay::create(window);
    overlay->show();
    update();
  }
  OverlayProperties& p() { return overlay->properties; }
  // Searches from the window's root, so the toolkit's inner ids such as "Icon::root" are found
  // too. Where several elements share an id, the first in drawing order is returned.
  Element* element(const std::string& id) { return find(window.root(), id); }
  // A missing element is reported and yields a rectangle that no layout produces, so the
  // comparison that follows fails as well and the test can go on.
  Rect box(const std::string& id) {
    Element* found = element(id);
    EXPECT_NE(found, nullptr) << id;
    return found ? found->window_geometry() : Rect{-1, -1, -1, -1};
  }
  // Sets every notice property on each call, so nothing of an earlier notice stays behind; leaving
  // out the badge clears it. The combined text is "title: detail", or the title alone when the
  // detail is empty.
  void notice(int kind, const std::string& title, const std::string& detail, ImagePtr badge = {}) {
    p().notice_kind.set(kind);
    p().notice_title.set(title);
    p().notice_detail.set(detail);
    p().notice_badge.set(std::move(badge));
    p().notice.set(detail.empty() ? title : title + ": " + detail);
    update();
  }

  std::unique_ptr<FrameRateOverlay> overlay;
};

TEST_F(OverlayTest, NothingSetLeavesTheWindowTransparent) {
  open();
  // The card depends on the combined notice text, so a title by itself must not bring it up.
  p().notice_title.set("A title without a notice");
  update();
  EXPECT_EQ(element("card"), nullptr);
  EXPECT_EQ(p().counter.get(), kNoRate);
  const Frame& frame = window.frame();
  ASSERT_EQ(frame.width, 304u);
  // Index 3 and each fourth byte after it are the alpha values, and i / 4 is the pixel's number.
  // ASSERT stops at the first bad pixel instead of reporting thousands.
  for (std::size_t i = 3; i < frame.rgba.size(); i += 4) ASSERT_EQ(frame.rgba[i], 0) << i / 4;
}

TEST_F(OverlayTest, ChipsPackFromTheLeftInOrderAndTheCardSitsBelowThem) {
  struct Expected {
    float x = -1;  // -1: absent
    float width = 0;
  };
  // Chips are 6 apart: after the counter of 88 the next starts at 94, and the one after that at 94
  // + 32 + 6 = 132. The card keeps the same gap below the row, 32 + 6 = 38, and moves up to 0 when
  // no chip is left.
  const struct {
    bool fps, fast, rewind;
    Expected counter, fast_chip, rewind_chip;
    float card_y;
  } cases[] = {
      {false, true, true, {}, {0, 32}, {38, 32}, 38},
      {true, true, true, {0, 88}, {94, 32}, {132, 32}, 38},
      {true, false, true, {0, 88}, {}, {94, 32}, 38},
      {false, false, true, {}, {}, {0, 32}, 38},
      {false, false, false, {}, {}, {}, 0},
  };
  // One overlay serves all the cases, so chips are also seen to leave and return, and the others
  // to close up around them, with the notice in place throughout.
  open();
  notice(kKindSuccess, "State saved", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << c.fast << c.rewind);
    p().show_fps.set(c.fps);
    p().fast_forward.set(c.fast);
    p().rewinding.set(c.rewind);
    update();
    const std::pair<const char*, Expected> chips[] = {{"counter-chip", c.counter},
                                                      {"fast-forward-chip", c.fast_chip},
                                                      {"rewind-chip", c.rewind_chip}};
    for (const auto& [id, expected] : chips) {
      if (expected.x < 0) {
        EXPECT_EQ(element(id), nullptr) << id;
        continue;
      }
      EXPECT_EQ(box(id), (Rect{expected.x, 0, expected.width, 32})) << id;
    }
    EXPECT_EQ(box("card").y, c.card_y);
  }
  // The last case switched every chip off, so this one has to be brought back before its label can
  // be read.
  p().rewinding.set(true);
  update();
  EXPECT_EQ(element("rewind-chip")->accessibility()->label.get(), "Rewinding");
}

TEST_F(OverlayTest, CardLayoutFollowsKindBadgeAndDetail) {
  // Height 72 and full width go with the two-line form. A detail brings it for every kind here but
  // success, and an achievement also gets it from a usable badge alone. An image of 0 by 0 is a
  // non-null pointer yet counts as no badge, so the icon takes its place. Kind 5 is outside the
  // known kinds and falls back to success.
  const struct {
    const char* name;
    int kind;
    ImagePtr badge;
    const char* detail;
    float height;
    bool full_width, badge_shown, icon_shown, detail_shown;
    // Not read where a badge is shown, because the kind icon does not exist then.
    const char* icon_path;
    std::uint32_t icon_color;
  } cases[] = {
      {"achievement with a badge and no detail", 2, quarters(8), "", 72, true, true, false, true,
       nullptr, 0},
      {"achievement with an empty badge and a detail", 2, *Image::from_pixels(0, 0, {}),
       "Beat the game", 72, true, false, true, true, kTrophyPath, kGold},
      {"achievement with an empty badge alone", 2, *Image::from_pixels(0, 0, {}), "", 32, false,
       false, true, false, kTrophyPath, kGold},
      {"a badge on a success is ignored", 0, quarters(8), "", 32, false, false, true, false,
       kCheckPath, kSuccessColor},
      {"success with a detail stays one line",
       0,
       {},
       "slot 2",
       32,
       false,
       false,
       true,
       false,
       kCheckPath,
       kSuccessColor},
      {"failure with a detail",
       1,
       {},
       "disk full",
       72,
       true,
       false,
       true,
       true,
       kAlertPath,
       kFailureColor},
      {"info with a detail",
       3,
       {},
       "Signed in",
       72,
       true,
       false,
       true,
       true,
       kInfoPath,
       0xFF60CDFF},
      {"kind 5 is a success", 5, {}, "", 32, false, false, true, false, kCheckPath, kSuccessColor},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = "Title";
    notice(c.kind, title, c.detail, c.badge);
    Rect card = box("card");
    EXPECT_EQ(card.x, 0);
    EXPECT_EQ(card.y, 0);
    EXPECT_EQ(card.height, c.height);
    // A one-line card hugs its title. The 46 is 10 of padding, 16 of icon and 8 of gap before the
    // text, which makes 34, plus 12 after it.
    EXPECT_FLOAT_EQ(card.width, c.full_width ? 304 : title_width(title) + 46);
    EXPECT_EQ(overlay->two_lines().get(), c.height == 72);
    EXPECT_EQ(overlay->has_badge().get(), c.badge_shown);
    EXPECT_EQ(element("badge") != nullptr, c.badge_shown);
    EXPECT_EQ(element("badge-frame") != nullptr, c.badge_shown);
    EXPECT_EQ(element("kind-icon") != nullptr, c.icon_shown);
    EXPECT_EQ(element("detail") != nullptr, c.detail_shown);
    EXPECT_EQ(element("card")->accessibility()->label.get(), p().notice.get());
    Rect line = box("FrameRateOverlay::line"), text = box("title");
    // The badge ends at 10 + 52 = 62, where the title line begins and takes the remaining 304 - 62
    // = 242. The text starts 10 further in at 72, and the detail shares that left edge so that the
    // two lines align.
    if (c.badge_shown) {
      EXPECT_EQ(box("badge"), (Rect{10, 10, 52, 52}));
      EXPECT_EQ(box("badge-image"), (Rect{10, 10, 52, 52}));
      EXPECT_EQ(box("badge-frame"), (Rect{10, 10, 52, 52}));
      EXPECT_EQ(line, (Rect{62, 4, 242, 32}));
      EXPECT_EQ(text.x, 72);
      EXPECT_EQ(box("detail"), (Rect{72, 32, 304 - 72 - 12, 32}));
    } else {
      EXPECT_EQ(line, (Rect{0, 0, card.width, 32}));
      EXPECT_EQ(box("kind-icon"), (Rect{10, 0, 16, 32}));
      // An icon of 16 centred in a line of 32 starts at (32 - 16) / 2 = 8.
      EXPECT_EQ(box("Icon::root").y, 8);
      EXPECT_EQ(box("Icon::root").width, 16);
      EXPECT_EQ(text.x, 34);
      auto* icon = element("Icon::root");
      EXPECT_EQ(icon->path().commands.get(), c.icon_path);
      EXPECT_EQ(icon->path().stroke.get(), Brush{Color::argb(c.icon_color)});
      if (c.detail_shown) {
        // Here the detail lines up with the title at 34, past the icon, and is left 304 - 34 - 12
        // = 258 of width.
        EXPECT_EQ(box("detail"), (Rect{34, 30, 304 - 34 - 12, 34}));
      }
    }
  }
}

TEST_F(OverlayTest, AnOverWideTitleTakesTheWindowWidthAndIsElided) {
  open(1, 242);
  const std::string title = "An achievement whose name runs far past the edge of the overlay";
  notice(kKindSuccess, title, "");
  EXPECT_EQ(box("card").width, 242);
  Rect text = box("title");
  EXPECT_EQ(text.x, 34);
  EXPECT_EQ(text.width, 242 - 34 - 12);
  // Lays the same title out again in the width the overlay gave it. This proves that the title
  // really does not fit, so the width checks above cannot pass on a text that was short enough
  // anyway.
  auto laid = TextEngine::current().lay_out({FontFamily::Sans, 13, 600}, title, Wrap::NoWrap,
                                            Overflow::Elide, text.width);
  EXPECT_TRUE(laid.elided);
}

TEST_F(OverlayTest, TheCounterStaysCentredAndSpillsPastBothEdges) {
  open();
  p().show_fps.set(true);
  // The chip stays 88 by 32 whatever the text, so the text's middle must stay at 44, 16. The empty
  // string checks that a width of zero is centred as well.
  for (const std::string& counter : {std::string(kNoRate), std::string("60 FPS"),
                                     std::string("123456789012 FPS"), std::string()}) {
    SCOPED_TRACE(counter);
    p().counter.set(counter);
    update();
    Rect chip = box("counter-chip"), text = box("HudText::root");
    EXPECT_EQ(chip, (Rect{0, 0, 88, 32}));
    float width = TextEngine::current().measure({FontFamily::Mono, 13, 600}, counter).natural_width;
    EXPECT_FLOAT_EQ(text.width, width);
    EXPECT_FLOAT_EQ(text.x + text.width / 2, 44);
    EXPECT_FLOAT_EQ(text.y + text.height / 2, 16);
    // Meant for the counter of 16 characters. Being centred, a text that starts left of the chip
    // runs past its right edge by the same amount.
    if (counter.size() > 10) {
      EXPECT_LT(text.x, 0);
    }
  }
  // Switched off and on, the chip comes back with the current text.
  p().counter.set("59 FPS");
  p().show_fps.set(false);
  update();
  EXPECT_EQ(element("counter-chip"), nullptr);
  p().show_fps.set(true);
  update();
  EXPECT_EQ(element("HudText::root")->text().text.get(), "59 FPS");
}

TEST_F(OverlayTest, ChipFillAndBorderOverTheGame) {
  open();
  p().fast_forward.set(true);
  update();
  // The expected value is computed by blending and compared with near, which leaves room for
  // rounding in the renderer.
  Pixel fill = over(kChipFill, kClear);
  // Between the icon and the border, and on the border halfway down the chip's left edge.
  EXPECT_TRUE(near(at(4, 16), fill));
  EXPECT_TRUE(near(at(0, 16), over(kChipBorder, kClear)));  // the fill lies inside the border
  // The chip covers x 0 to 31, so this point just past its right edge must still be fully
  // transparent.
  EXPECT_TRUE(near(at(33, 16), over(kClear, kClear)));
}

// Takes the fixture's helpers and adds the scale as a parameter, so the same sequence of states is
// drawn once for each value listed below.
class OverlayPictures : public OverlayTest, public testing::WithParamInterface<float> {};

TEST_P(OverlayPictures, MatchTheGoldens) {
  open(GetParam());
  p().show_fps.set(true);
  p().fast_forward.set(true);
  p().rewinding.set(true);
  p().counter.set("60 FPS");
  notice(kKindFailure, "Could not save state", "The disk is full, so nothing was written");
  expect_golden("chips_failure");
  // The pictures share one overlay and each starts from the state the last one left. The chips go
  // off here so that the next two pictures show the card alone at the top.
  p().show_fps.set(false);
  p().fast_forward.set(false);
  p().rewinding.set(false);
  notice(kKindAchievement, "First steps", "Leave the first town", quarters(16));
  expect_golden("badge");
  // Passing no badge also removes the one from the picture before.
  notice(kKindInfo, "A notice whose title is much too long for the overlay's width", "");
  expect_golden("elided");
  // Only the counter comes back, with a text too wide for its chip, to picture the spill past both
  // edges.
  p().show_fps.set(true);
  p().counter.set("1234567890123 FPS");
  notice(kKindSuccess, "State saved", "");
  expect_golden("wide_counter");
}

INSTANTIATE_TEST_SUITE_P(Scales, OverlayPictures, testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace frame_rate_overlay_test
}  // namespace qel_ui::overlay
