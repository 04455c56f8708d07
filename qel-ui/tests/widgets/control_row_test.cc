/*
 * Checks a row made of a caption and a list of key caps: its layout, the painted pixels, its
 * reaction to a changed key list, what accessibility reads out and its stored pictures. The
 * fixture builds a row, asks it for its height at a given width and shows it at (10, 10), so
 * expected window positions start from 10 and not from 0. Expected sizes come from measuring the
 * same strings in the same fonts, which keeps the checks independent of the font's actual glyph
 * widths. A change to the key list is followed by update() before the caps are read again.
 */
#include "qel_ui/widgets/control_row.h"

#include <numeric>
#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"

namespace qel_ui::widgets {
namespace control_row_test {
namespace {

using namespace qel_toolkit;

// Has to use the font size a cap's label uses, 11, or each expected cap width is off.
// ACapsLookFollowsWhetherItsNameIsEmpty checks that size on the label itself.
TextMetrics cap_text(const std::string& shown) {
  return TextEngine::current().measure({FontFamily::Sans, 11, 400}, shown);
}
// Captions are set larger than caps, at 12.5, so the two helpers can't stand in for each other.
TextMetrics caption_text(const std::string& caption) {
  return TextEngine::current().measure({FontFamily::Sans, 12.5f, 400}, caption);
}

class ControlRowTest : public PanelTest {
 protected:
  // The row gets exactly the height it asks for at this width, so a wrapped caption is neither cut
  // nor padded. The canvas adds 10 on every side: with the default width of 320 the row spans x
  // from 10 to 330 on a canvas 340 wide.
  void make(std::string label, std::vector<std::string> keys, float width = 320,
            float at_scale = 1) {
    row = make_control_row(std::move(label), std::move(keys));
    float height = height_for_width(*row.root, width);
    show(row.root, {10, 10, width, height}, width + 20, height + 20, at_scale);
  }
  // Each child of the caps layout is a slot that holds the cap, hence two nested loops; the result
  // is in the order of the key list. The pointers are borrowed from the element tree, so fetch
  // them again after the list is replaced.
  std::vector<Element*> caps() const {
    std::vector<Element*> found;
    for (const ElementPtr& slot : row.caps->children())
      for (const ElementPtr& cap : slot->children()) found.push_back(cap.get());
    return found;
  }
  Element& label_of(Element* cap) const { return *cap->children().at(0); }
  // Window coordinates let boxes at different depths of the tree be compared. Tests that call
  // lay_out directly read geometry() instead.
  Rect box(const Element* element) const { return element->window_geometry(); }

  ControlRow row;
};

TEST_F(ControlRowTest, WithoutKeysTheCaptionStandsAloneAndEndsTwelveBeforeTheEdge) {
  make("Open the panel", {});
  LayoutInfo vertical = layout_info(*row.root, Axis::Vertical, 320);
  float line = caption_text("Open the panel").line_height;
  // Guards the next check: if a line were 20 or taller, a minimum equal to the line would not show
  // that the caps' 20 is gone.
  ASSERT_LT(line, 20) << "a line is shorter than a cap";
  EXPECT_FLOAT_EQ(vertical.min, line) << "no 20 minimum without caps";
  EXPECT_FLOAT_EQ(vertical.preferred, line);
  EXPECT_EQ(vertical.max, kUnbounded);
  // The 12 at the caption's right stays even with no caps to separate it from: 320 - 12 = 308.
  EXPECT_FLOAT_EQ(box(row.caption.get()).width, 320 - 12);
  EXPECT_EQ(box(row.caps.get()).width, 0);
  EXPECT_TRUE(caps().empty());
}

TEST_F(ControlRowTest, CapsSitFlushRightAtTheTopEachTheirTextPlusTwelve) {
  std::vector<std::string> keys{"F11", "Alt+Return"};
  make("Fullscreen", keys);
  auto found = caps();
  ASSERT_EQ(found.size(), 2u);
  // The row's right edge in the window, 330. The loop walks from the last cap to the first and
  // moves this edge left as it goes, so one wrong width or gap also shows in the caps before it.
  float right = 10 + 320;
  // The test compares before it decrements, so an unsigned index works: with two caps the body
  // sees 1, then 0, and stops.
  for (std::size_t i = found.size(); i-- > 0;) {
    Rect cap = box(found[i]);
    TextMetrics text = cap_text(keys[i]);
    EXPECT_FLOAT_EQ(cap.width, text.natural_width + 12) << keys[i];
    EXPECT_EQ(cap.height, 20);
    EXPECT_EQ(cap.y, 10) << "at the row's top";
    EXPECT_NEAR(cap.x + cap.width, right, 1e-3) << keys[i];
    // Neighbouring caps are 4 apart, so the cap to the left must end here.
    right = cap.x - 4;
    // The label is its text's size, centred in the cap.
    Rect label = box(&label_of(found[i]));
    EXPECT_FLOAT_EQ(label.width, text.natural_width);
    EXPECT_FLOAT_EQ(label.height, text.line_height);
    EXPECT_FLOAT_EQ(label.x - cap.x, (cap.width - text.natural_width) / 2);
    EXPECT_FLOAT_EQ(label.y - cap.y, (20 - text.line_height) / 2);
  }
  // The 24 is the padding of both caps, 12 each, and the 4 is the single gap between them.
  float caps_width = cap_text("F11").natural_width + cap_text("Alt+Return").natural_width + 24 + 4;
  EXPECT_NEAR(box(row.caption.get()).width, 320 - 12 - caps_width, 1e-3);
  // A caps row given more than its natural width puts the spare before its first cap.
  lay_out(*row.caps, {0, 0, caps_width + 50, 20});
  // The layout now starts at 0, so the 50 spare units are the first cap's x. Its width stays the
  // same, which shows that the spare is not shared out among the caps.
  EXPECT_NEAR(found[0]->geometry().x, 50, 1e-3);
  EXPECT_FLOAT_EQ(found[0]->geometry().width, cap_text("F11").natural_width + 12);
  // A one-line caption beside caps: the row is 20 high and the caption centred in it.
  LayoutInfo vertical = layout_info(*row.root, Axis::Vertical, 320);
  EXPECT_EQ(vertical.min, 20);
  EXPECT_EQ(vertical.preferred, 20);
  EXPECT_EQ(vertical.max, 20);
  EXPECT_EQ(box(row.caption.get()).height, 20);
  EXPECT_EQ(row.caption->text().vertical_alignment.peek(), VerticalAlignment::Center);

  LayoutInfo horizontal = layout_info(*row.root, Axis::Horizontal);
  TextMetrics caption = caption_text("Fullscreen");
  // Only the caption can give way: the minimum and the preferred width both count the caps in full
  // and differ just in the caption's part.
  EXPECT_NEAR(horizontal.min, caption.min_width + caps_width + 12, 1e-3);
  EXPECT_NEAR(horizontal.preferred, caption.natural_width + caps_width + 12, 1e-3);
  EXPECT_EQ(horizontal.max, kUnbounded);
  EXPECT_EQ(horizontal.stretch, 1);
}

// One expected look: the name given to make_keycap, the text it shows, and the fill, border width
// and ink that go with it. Colours are written as ARGB, alpha in the top byte.
struct CapLook {
  const char* text;
  const char* shown;
  std::uint32_t fill;
  float border;
  std::uint32_t ink;
};

TEST_F(ControlRowTest, ACapsLookFollowsWhetherItsNameIsEmpty) {
  const CapLook looks[] = {
      {"Esc", "Esc", 0x12FFFFFF, 1, 0xEBFFFFFF},
      {"", "\u2014", 0x00FFFFFF, 0, 0x73FFFFFF},
  };
  // The empty name keeps a white fill but with alpha 0, and its ink drops from alpha 0xEB to 0x73.
  // The border colour is the same in both looks; a width of 0 is what removes the border.
  for (const CapLook& look : looks) {
    Keycap key = make_keycap(look.text);
    auto& face = key.root->rectangle();
    EXPECT_EQ(key.label->text().text.peek(), look.shown);
    // std::get throws if the background holds anything but a plain colour, so another kind of
    // brush fails the test as well.
    EXPECT_EQ(std::get<Color>(face.background.peek()), Color::argb(look.fill)) << look.shown;
    EXPECT_EQ(face.border_width.peek(), look.border) << look.shown;
    EXPECT_EQ(face.border_color.peek(), Color::argb(0x1FFFFFFF));
    EXPECT_EQ(face.border_radius.peek(), 4);
    EXPECT_EQ(key.label->text().color.peek(), Color::argb(look.ink));
    EXPECT_EQ(key.label->text().font_size.peek(), 11);
    LayoutInfo width = layout_info(*key.root, Axis::Horizontal);
    EXPECT_FLOAT_EQ(width.min, cap_text(look.shown).natural_width + 12) << look.shown;
    // A cap sets no upper limit to its own width, so it is the row's layout that keeps caps at
    // their text's width plus 12.
    EXPECT_EQ(width.max, kUnbounded);
    LayoutInfo height = layout_info(*key.root, Axis::Vertical);
    EXPECT_EQ(height.min, 20);
    EXPECT_EQ(height.max, 20);
  }
}

class KeycapPixels : public PanelTest, public ::testing::WithParamInterface<float> {
 protected:
  // A cap alone at (10, 10), as wide as a layout makes it.
  Keycap show_cap(const std::string& text) {
    Keycap key = make_keycap(text);
    // The minimum is the text plus 12, so the cap is drawn as narrow as a row would draw it.
    float width = layout_info(*key.root, Axis::Horizontal).min;
    show(key.root, {10, 10, width, 20}, width + 20, 40, GetParam());
    return key;
  }
  // The brightest red channel inside the cap, away from its edges.
  int brightest_inside(float x, float y, float width, float height) {
    int best = 0;
    // Logical coordinates are turned into device pixels, with 2 logical units left out on each
    // side so that the border can't count as text. At scale 2, x = 10 and width = 20 scan the
    // columns 24 to 55. A box no wider or higher than 4 has nothing to scan and gives 0.
    for (std::uint32_t py = std::uint32_t((y + 2) * scale);
         py < std::uint32_t((y + height - 2) * scale); ++py)
      for (std::uint32_t px = std::uint32_t((x + 2) * scale);
           px < std::uint32_t((x + width - 2) * scale); ++px)
        best = std::max(best, int(at(px, py)[0]));
    return best;
  }
};

TEST_P(KeycapPixels, ANamedCapHasItsBorderAndFill) {
  Keycap key = show_cap("Esc");
  settle();
  float width = key.root->geometry().width;
  EXPECT_TRUE(near(at_logical(10, 20), over(0x1FFFFFFF))) << "left border";
  EXPECT_TRUE(near(at_logical(10 + width / 2, 10), over(0x1FFFFFFF))) << "top border";
  // The border covers x from 10 to 11, so 11.5 is the first place where the fill shows alone.
  EXPECT_TRUE(near(at_logical(11.5f, 20), over(0x12FFFFFF))) << "fill just inside";
  EXPECT_TRUE(near(at_logical(9, 20), over(kPanelBackground, 0))) << "nothing outside";
  // The limit is the dim ink of an empty cap plus 20, so text drawn in the wrong ink fails here
  // even though it is visible.
  EXPECT_GT(brightest_inside(10, 10, width, 20), over(0x73FFFFFF)[0] + 20) << "bright text";
}

TEST_P(KeycapPixels, AnEmptyCapIsADimEmDashWithoutBorderOrFill) {
  Keycap key = show_cap("");
  settle();
  float width = key.root->geometry().width;
  EXPECT_FLOAT_EQ(width, cap_text("\u2014").natural_width + 12);
  Pixel background = over(kPanelBackground, 0);
  EXPECT_TRUE(near(at_logical(10, 20), background)) << "no border";
  // Sampled near the top, away from the height at which the dash runs.
  EXPECT_TRUE(near(at_logical(11.5f, 12), background)) << "no fill";
  EXPECT_TRUE(near(at_logical(10 + width / 2, 10), background));
  // The dash: a horizontal stroke in the dim ink across the cap's middle, nothing above it.
  int dash = brightest_inside(10, 10, width, 20);
  EXPECT_GT(dash, background[0] + 30) << "the dash is drawn";
  EXPECT_LE(dash, over(0x73FFFFFF)[0] + 2) << "in the dim ink, at most";
  EXPECT_TRUE(near(at_logical(10 + width / 2, 13), background)) << "above the dash";
  // Which pixel row the dash falls on depends on the font and the scale, so three samples around
  // the middle are added up. One row lit by more than 30 over the background is enough.
  EXPECT_GT(int(at_logical(10 + width / 2, 10 + 10.5f)[0]) +
                int(at_logical(10 + width / 2, 10 + 9.5f)[0]) +
                int(at_logical(10 + width / 2, 10 + 11.5f)[0]),
            3 * background[0] + 30)
      << "through the middle";
}

INSTANTIATE_TEST_SUITE_P(Scales, KeycapPixels, ::testing::Values(1.0f, 2.0f));

TEST_F(ControlRowTest, ALongNameMakesAWiderCapThatIsNeverShortened) {
  std::string name = "Ctrl+Shift+Alt+Backspace";
  make("Quit", {name}, 150);
  auto found = caps();
  ASSERT_EQ(found.size(), 1u);
  TextMetrics text = cap_text(name);
  EXPECT_FLOAT_EQ(box(found[0]).width, text.natural_width + 12);
  EXPECT_EQ(label_of(found[0]).text().text.peek(), name);
  EXPECT_EQ(label_of(found[0]).text().wrap.peek(), Wrap::NoWrap);
  EXPECT_EQ(label_of(found[0]).text().overflow.peek(), Overflow::Clip);
  // Narrower than the row can be: the caption keeps its minimum, the cap its width.
  lay_out(*row.root, {0, 0, 40, 20});
  EXPECT_FLOAT_EQ(found[0]->geometry().width, text.natural_width + 12);
  EXPECT_FLOAT_EQ(row.caption->geometry().width, caption_text("Quit").min_width);
}

TEST_F(ControlRowTest, ManyKeysStayOnOneLineWhileTheCaptionWraps) {
  std::vector<std::string> keys{"F1", "Ctrl+H", "Pad Select", "Pad L3", "Swipe up", "Alt+Return"};
  std::string caption = "Show or hide the frame-rate overlay in the corner of the window";
  make(caption, keys, 420);
  auto found = caps();
  ASSERT_EQ(found.size(), keys.size());
  // Six keys have five gaps between them, 20 in all; the loop then adds each cap's text and
  // padding.
  float caps_width = 4 * float(keys.size() - 1);
  for (const std::string& key : keys) caps_width += cap_text(key).natural_width + 12;
  Rect text = box(row.caption.get());
  EXPECT_NEAR(text.width, 420 - 12 - caps_width, 1e-3);
  // Measured at the width the caption really got, so the expected height wraps at the same places
  // as the row.
  float wrapped =
      TextEngine::current().height_for_width({FontFamily::Sans, 12.5f, 400}, caption, text.width);
  float line = caption_text(caption).line_height;
  // Without this the row's height could come from the caps' 20, and the checks below would say
  // nothing about wrapping.
  ASSERT_GT(wrapped, 20) << "the caption wraps past a cap's height";
  EXPECT_FLOAT_EQ(height_for_width(*row.root, 420), wrapped);
  EXPECT_EQ(layout_info(*row.root, Axis::Vertical, 420).max, wrapped);
  EXPECT_GE(wrapped, 2 * line);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(box(found[i]).y, 10) << "caps stay at the top: " << keys[i];
    EXPECT_EQ(box(found[i]).height, 20);
  }
  EXPECT_NEAR(box(found.back()).x + box(found.back()).width, 430, 1e-3);
}

TEST_F(ControlRowTest, CapsFollowTheListAndAChangedEntryRestylesOnlyItsCap) {
  make("Rewind", {"Backspace", "Pad L2", "Pad R2"});
  // The same model object that the row uses, so set() below edits the row's list in place and does
  // not replace it.
  auto model = row.keys.peek();
  std::vector<Element*> before = caps();
  model->set(1, "");
  update();
  std::vector<Element*> after = caps();
  // Compares element addresses: equal vectors mean that the caps were kept and only restyled.
  EXPECT_EQ(after, before) << "the same caps, none made afresh";
  std::vector<std::string> shown;
  for (Element* cap : after) shown.push_back(label_of(cap).text().text.peek());
  EXPECT_EQ(shown, (std::vector<std::string>{"Backspace", "\u2014", "Pad R2"}));
  EXPECT_EQ(after[1]->rectangle().border_width.peek(), 0);
  EXPECT_EQ(after[0]->rectangle().border_width.peek(), 1);
  EXPECT_EQ(after[2]->rectangle().border_width.peek(), 1);

  // Replaced by a list of another length: caps for the new list, in its order.
  row.keys.set(std::make_shared<ListModel<std::string>>(std::vector<std::string>{"Z", "Y"}));
  update();
  shown.clear();
  for (Element* cap : caps()) shown.push_back(label_of(cap).text().text.peek());
  EXPECT_EQ(shown, (std::vector<std::string>{"Z", "Y"}));
  // Edits to the new model are followed too. Both come before a single update: Z, Y becomes Z, Y,
  // X and then Y, X.
  row.keys.peek()->push_back("X");
  row.keys.peek()->erase(0);
  update();
  shown.clear();
  for (Element* cap : caps()) shown.push_back(label_of(cap).text().text.peek());
  EXPECT_EQ(shown, (std::vector<std::string>{"Y", "X"}));
  Rect last = box(caps().back());
  EXPECT_NEAR(last.x + last.width, 330, 1e-3) << "laid out again, flush right";
}

TEST_F(ControlRowTest, ReadsAsTheCaptionAndEachCapsShownText) {
  make("Take a screenshot", {"F12", ""});
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree.size(), 3u) << "the caption and two cap labels; no cap rectangle, no layout";
  // The entries come in reading order, the caption first and then the caps from left to right. An
  // empty name is read as the dash it shows, not skipped.
  EXPECT_EQ(tree[0].role, Role::Text);
  EXPECT_EQ(tree[0].label, "Take a screenshot");
  EXPECT_EQ(tree[1].role, Role::Text);
  EXPECT_EQ(tree[1].label, "F12");
  EXPECT_EQ(tree[2].role, Role::Text);
  EXPECT_EQ(tree[2].label, "\u2014");
  EXPECT_EQ(tree[2].element, &label_of(caps()[1]));
}

class ControlRowLook : public PanelTest, public ::testing::WithParamInterface<float> {};

TEST_P(ControlRowLook, ACardOfRowsMatchesItsGolden) {
  auto column = make_vertical_box();
  // The rows cover a cap pair, no caps, an empty name and a caption that has to share its width
  // with four caps.
  column->box().spacing.set(10);
  column->box().alignment.set(Alignment::Start);
  const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
      {"Fullscreen", {"F11", "Alt+Return"}},
      {"Open the panel", {}},
      {"Rewind", {"Backspace", ""}},
      {"Show or hide the frame-rate overlay in the corner of the window",
       {"F1", "Ctrl+H", "Pad Select", "Pad L3"}},
  };
  // The column is given only each row's root element; this vector keeps the rest of every
  // ControlRow alive until the picture is compared.
  std::vector<ControlRow> kept;
  for (const auto& [label, keys] : rows) {
    kept.push_back(make_control_row(label, keys));
    column->add(kept.back().root);
  }
  show(column, {12, 12, 336, 156}, 360, 180, GetParam());
  settle();
  expect_golden("control_rows");
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlRowLook, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace control_row_test
}  // namespace qel_ui::widgets
