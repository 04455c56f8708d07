// The Graphics section's Look card in a panel: the profile's slots, the resolution and quality
// rows, what each edit calls and when, the card's life with the renderer, the narrow card, and
// the pictures of the section under the profiles.

#include "qel_ui/cards/graphics/look_card.h"

#include "graphics_harness.h"
#include "qel_ui/cards/graphics/picture_card.h"

namespace qel_ui::cards {
namespace look_card_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

// One string serves as the drawn caption, the first text of its cell and the name the switch is
// read by.
constexpr const char* kSprites = "Full-resolution sprites in large-scale areas";

// Renderer 1 is set before each test because the card does not exist under renderer 0.
class LookCard : public GraphicsHarness {
 protected:
  void SetUp() override {
    GraphicsHarness::SetUp();
    panel->set_gfx_renderer(1);
    update();
  }
  // Sets the profile as the host would, which calls nothing back. Tests of a user's pick go
  // through `pick_entry` instead.
  void profile(int p) {
    panel->set_gfx_profile(p);
    update();
  }
};

// Console drops both the resolution and the quality row, and Modern only the quality row. A
// profile outside the list, such as 7, gets Modern's rows while its drop-down reads as empty.
TEST_F(LookCard, TheProfileDecidesWhichRowsTheCardHolds) {
  const Strings modern = {"Profile", "-", "Resolution", "-", kSprites};
  const Strings all = {"Profile", "-", "Resolution", "-", "Vellum quality", "-", kSprites};
  const struct {
    int profile;
    Strings cells;
    const char* shown;
  } cases[] = {{0, modern, "Modern"},
               {1, all, "Vellum"},
               {2, {"Profile", "-", kSprites}, "Console"},
               {3, all, "Custom"},
               {7, modern, ""}};
  for (const auto& c : cases) {
    profile(c.profile);
    EXPECT_EQ(cells_of("Look"), c.cells) << c.profile;
    EXPECT_EQ(node_of(Role::ComboBox, "Graphics profile").value, c.shown) << c.profile;
    // The card asks for its cells and their gaps: 12 above, 14 below, 12 between.
    float cells = 26 - 12;
    // Adds a gap of 12 for every cell, one more than there are, which is why the sum starts at 26
    // - 12. For Console's three cells that is 14 + 36 = 50, the same as 26 and two gaps.
    for (Element* cell : cell_elements("Look")) cells += cell->geometry().height + 12;
    const Rect box = card("Look")->geometry();
    EXPECT_FLOAT_EQ(box.height, cells) << c.profile;
    // The card is laid out at just the height it asks for at that width, neither stretched nor
    // squeezed by the column.
    EXPECT_FLOAT_EQ(box.height, height_for_width(*card("Look"), box.width)) << c.profile;
  }
  EXPECT_TRUE(calls.empty()) << "the bridge's writes call nothing";
}

TEST_F(LookCard, APickOfAProfileMovesTheSlotsAtOnceAndReportsEveryPick) {
  profile(0);
  // Read inside the handler, so the values show whether the property was stored before the call
  // went out.
  property_read_at_call = [this] { return panel->get_gfx_profile(); };
  pick_entry("Graphics profile", "Console");
  EXPECT_EQ(cells_of("Look"), (Strings{"Profile", "-", kSprites}));
  pick_entry("Graphics profile", "Custom");
  EXPECT_EQ(cells_of("Look"),
            (Strings{"Profile", "-", "Resolution", "-", "Vellum quality", "-", kSprites}));
  // Custom is already the profile, yet picking it again is reported again.
  pick_entry("Graphics profile", "Custom");
  EXPECT_EQ(calls, (Strings{"profile 2", "profile 3", "profile 3"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{2, 3, 3})) << "stored before the call";
}

TEST_F(LookCard, TheResolutionAndQualityRowsSendTheirKeysWithEveryPick) {
  profile(1);
  panel->set_gfx_scale(3);
  panel->set_gfx_quality(2);
  update();
  EXPECT_EQ(node_of(Role::ComboBox, "Internal resolution").value, "3x");
  EXPECT_EQ(node_of(Role::ComboBox, "Vellum quality").value, "Medium");
  // Packs both properties into one number so that one read checks the two. Quality stays below 10
  // and keeps the last digit to itself.
  property_read_at_call = [this] { return panel->get_gfx_scale() * 10 + panel->get_gfx_quality(); };
  // Each pick starts from what the one before it left. From scale 3 and quality 2, Auto gives 0 *
  // 10 + 2 = 2, then 8x gives 82, Ultra 84 and the quality's Auto 80.
  const struct {
    const char* field;
    const char* entry;
    const char* called;
    int seen;  // scale * 10 + quality, as the handler reads them
  } picks[] = {{"Internal resolution", "Auto", "scale 0", 2},
               {"Internal resolution", "8x", "scale 8", 82},
               {"Internal resolution", "8x", "scale 8", 82},
               {"Vellum quality", "Ultra", "quality 4", 84},
               {"Vellum quality", "Auto", "quality 0", 80}};
  Strings expected;
  std::vector<int> seen;
  for (const auto& p : picks) {
    pick_entry(p.field, p.entry);
    expected.push_back(p.called);
    seen.push_back(p.seen);
  }
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(seen_when_called, seen);
  // A write from outside moves the drop-down to 4x without adding a call.
  panel->set_gfx_scale(4);
  update();
  EXPECT_EQ(node_of(Role::ComboBox, "Internal resolution").value, "4x");
  EXPECT_EQ(calls.size(), expected.size()) << "a write from the bridge calls nothing";
}

// Auto names the scale the host says it takes, and follows it while the row shows; a pick of
// it still sends 0.
TEST_F(LookCard, AutoNamesTheScaleItTakes) {
  profile(1);
  panel->set_gfx_scale(0);
  // An automatic scale of 0 leaves the plain word. The last case returns to 0 to show that the
  // number goes away again.
  const struct {
    int auto_scale;
    const char* shown;
  } cases[] = {{0, "Auto"}, {1, "Auto (1x)"}, {3, "Auto (3x)"}, {0, "Auto"}};
  for (const auto& c : cases) {
    panel->set_gfx_auto_scale(c.auto_scale);
    update();
    EXPECT_EQ(node_of(Role::ComboBox, "Internal resolution").value, c.shown) << c.auto_scale;
  }
  // With 4x chosen the field does not name the automatic scale, but the entry in the opened list
  // does, so the pick has to use "Auto (2x)".
  panel->set_gfx_auto_scale(2);
  panel->set_gfx_scale(4);
  update();
  EXPECT_EQ(node_of(Role::ComboBox, "Internal resolution").value, "4x");
  pick_entry("Internal resolution", "Auto (2x)");
  EXPECT_EQ(calls, (Strings{"scale 0"}));
  // Auto comes first, so an entry's place in the list is the scale it sends: 0 for Auto, 8 for 8x.
  EXPECT_EQ(resolution_options(3),
            (Strings{"Auto (3x)", "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x"}));
}

TEST_F(LookCard, TheSpritesSwitchReportsItsNewState) {
  property_read_at_call = [this] { return panel->get_gfx_full_size_sprites() ? 1 : 0; };
  // The switch starts off, so two flips send 1 and then 0, with the property already changed at
  // each call.
  flip(kSprites);
  flip(kSprites);
  EXPECT_EQ(calls, (Strings{"full-size-sprites 1", "full-size-sprites 0"}));
  EXPECT_EQ(seen_when_called, (std::vector<int>{1, 0}));
}

TEST_F(LookCard, AssistiveTechnologyReadsTheFieldsByTheirLongerNames) {
  profile(1);
  EXPECT_TRUE(find(Role::GroupBox, "Look"));
  // The first pair is spelled out because the braced list takes its element type from it.
  for (const auto& [shown, read] : {std::pair{"Profile", "Graphics profile"},
                                    {"Resolution", "Internal resolution"},
                                    {"Vellum quality", "Vellum quality"}}) {
    EXPECT_TRUE(find(Role::Text, shown)) << shown;
    EXPECT_TRUE(find(Role::ComboBox, read)) << read;
  }
  // The short labels are drawn as text only. A drop-down read by one of them would have lost its
  // longer name.
  EXPECT_FALSE(find(Role::ComboBox, "Resolution"));
  EXPECT_FALSE(find(Role::ComboBox, "Profile"));
  EXPECT_FALSE(find(Role::Text, "Look")) << "the card's name is never drawn";
}

TEST_F(LookCard, OstravelBringsTheCardAtOnceAndOriginalTakesIt) {
  panel->set_gfx_renderer(0);
  update();
  EXPECT_EQ(shown_cards(), (Strings{"Picture", "Headset"}));
  // Written while the card is away. When it is made, it must read the properties as they stand, so
  // Vellum and the switched-on sprites show at once.
  panel->set_gfx_profile(1);
  panel->set_gfx_full_size_sprites(true);
  pick_segment("Ostravel");
  EXPECT_EQ(shown_cards(), (Strings{"Picture", "Look", "Effects", "Motion and framing",
                                    "Texture Filtering", "Headset"}))
      << "before any answer of a bridge";
  EXPECT_EQ(node_of(Role::ComboBox, "Graphics profile").value, "Vellum");
  EXPECT_TRUE(node_of(Role::Switch, kSprites).checked);
  EXPECT_TRUE(find(Role::ComboBox, "Vellum quality"));
  pick_segment("Original");
  EXPECT_EQ(shown_cards(), (Strings{"Picture", "Headset"}));
  // Only the two picks of a renderer are reported; the host's writes in between are not.
  EXPECT_EQ(calls, (Strings{"renderer 1", "renderer 0"}));
}

// In the narrowest panel the two-word label and the switch's caption wrap and their rows grow
// with them; the drop-downs stay 150 wide, at least 32 high and centred.
TEST_F(LookCard, ANarrowCardWrapsItsLabels) {
  open_graphics_at(280, 560, 1);
  profile(1);
  // The geometry of the row that holds the quality label. If no row has that label the rectangle
  // is empty, and the height check below fails.
  const Rect wide_row = [&] {
    for (Element* cell : cell_elements("Look"))
      if (first_text(*cell) == "Vellum quality") return cell->window_geometry();
    return Rect{};
  }();
  Element& label = reads(Role::Text, "Vellum quality");
  // A width of 1000 gives the label room for a single line. Two lines come to about twice that
  // height, so 1.5 tells wrapped from unwrapped with room to spare.
  const float line = height_for_width(label, 1000);
  EXPECT_GT(label.geometry().height, 1.5f * line) << "wrapped";
  // The row is as high as the taller of its two parts, the wrapped label or the drop-down's 32.
  EXPECT_FLOAT_EQ(wide_row.height, std::max(32.0f, label.geometry().height));
  EXPECT_GT(reads(Role::Text, kSprites).geometry().height, 1.5f * line);
  for (const char* field : {"Graphics profile", "Internal resolution", "Vellum quality"}) {
    const Rect c = reads(Role::ComboBox, field).window_geometry();
    EXPECT_FLOAT_EQ(c.width, kRowChoiceWidth) << field;
    EXPECT_GE(c.height, 32) << field;
  }
  const Rect quality = reads(Role::ComboBox, "Vellum quality").window_geometry();
  // Compares the middles of the drop-down and the row, allowing half a unit for rounding.
  EXPECT_NEAR(quality.y + quality.height / 2, wide_row.y + wide_row.height / 2, 0.5);
}

// The section under the fullest and the barest profile, at both harness sizes.
TEST_F(LookCard, TheGraphicsSectionUnderTheProfiles) {
  for (auto arrangement : {panel::Arrangement::Wide, panel::Arrangement::Narrow}) {
    // Vellum has every row and Console the fewest. The scale and quality set below can only show
    // under Vellum, as Console has neither row.
    for (int p : {1, 2}) {
      open_graphics(arrangement);
      panel->set_gfx_renderer(1);
      panel->set_gfx_profile(p);
      panel->set_gfx_scale(2);
      panel->set_gfx_quality(3);
      // The Look card in view.
      ScrollView scroll = panel->elements().section_scroll;  // handles
      // A fixed offset keeps the same part of the section in view on every run, which a comparison
      // with stored pictures needs.
      scroll.offset_y.set(220);
      update();
      settle();
      expect_golden(p == 1 ? "graphics_vellum" : "graphics_console");
    }
  }
}

}  // namespace
}  // namespace look_card_test
}  // namespace qel_ui::cards
