// The Audio section's Sound card in a panel: the master volume, the sound mode and the five
// binaural items, what each edit calls, and the pictures of the section.

#include "qel_ui/cards/sound_card.h"

#include <optional>

#include "panel_harness.h"
#include "qel_toolkit/layout.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards {
namespace sound_card_test {
namespace {

using namespace qel_toolkit;

// The handlers here record and write nothing back, so a property that has changed after an edit
// was stored by the card's own controls.
class SoundCard : public panel::PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open(panel::Arrangement::Wide, panel_cards());
    panel->on_master_volume_edited(
        [this](int n) { calls.push_back("volume " + std::to_string(n)); });
    panel->on_audio_output_edited([this](int n) { calls.push_back("mode " + std::to_string(n)); });
    panel->on_binaural_edited([this](std::string key, int n) {
      calls.push_back(key + " " + std::to_string(n));
      // Reading the property inside the call shows whether the switch had already stored its new
      // state by then.
      if (key == "music") music_at_call.push_back(panel->get_binaural_music());
    });
  }
  // The element assistive technology reads with that role and label.
  Element& reads(Role role, const std::string& label) {
    // The tree is read afresh on each call because the binaural rows come and go with the mode. An
    // element found before a mode change should be looked up again after it.
    for (const auto& node : tree()) {
      if (node.role == role && node.label == label) return *node.element;
    }
    ADD_FAILURE() << "nothing reads as " << label;
    // A failed lookup is recorded but does not stop the test, so the caller still needs an element
    // to use. It is static so that the returned reference stays valid.
    static ElementPtr none = make_group();
    return *none;
  }
  // This one matches a label in any role and records no failure, so it can check that a row is
  // absent.
  bool reads_any(const std::string& label) {
    for (const auto& node : tree()) {
      if (node.label == label) return true;
    }
    return false;
  }
  Element& volume() { return reads(Role::Slider, "Master volume"); }
  Element& immersion() { return reads(Role::Slider, "Music immersion"); }
  std::string readout_of(Element& slider) {
    // The readout is the slider row's label line's second text.
    Element* row = slider.parent();
    while (row && row->id != "slider-row") row = row->parent();
    // Returning words instead of following a null pointer makes the comparison in the test fail
    // with a readable reason.
    if (!row) return "no slider row";
    return row->children()[0]->children()[1]->text().text.get();
  }
  void pick(const std::string& mode) {
    // The update after the action lays the card out again, so the binaural rows and the card
    // height are current when the test reads them.
    invoke(reads(Role::RadioButton, mode), Action::Default);
    update();
  }
  void give(Element& slider, const std::string& value) {
    invoke(slider, Action::SetValue, value);
    update();
  }
  void press_on(Element& slider, Key k) {
    window.set_focus(slider);
    tap(k);
    update();
  }
  float card_height() { return card("Sound")->geometry().height; }

  std::vector<std::string> calls;
  std::vector<bool> music_at_call;
};

TEST_F(SoundCard, TheVolumeReadoutIsTheRoundedPercentage) {
  // 79.5 rounds up to 80 and 62.4 down to 62. The readout is compared straight after the write,
  // without an update between them.
  for (const auto& [held, shown] :
       {std::pair{79.5f, "80%"}, {80.0f, "80%"}, {0.0f, "0%"}, {100.0f, "100%"}, {62.4f, "62%"}}) {
    panel->set_master_volume(held);
    EXPECT_EQ(readout_of(volume()), shown) << held;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(SoundCard, AMoveOfTheVolumeStoresItAndCallsWithTheRoundedValue) {
  give(volume(), "62.7");
  // The property keeps the fraction that the slider was given; the callback and the readout get
  // 63.
  EXPECT_FLOAT_EQ(panel->get_master_volume(), 62.7f);
  EXPECT_EQ(readout_of(volume()), "63%");
  EXPECT_EQ(calls, std::vector<std::string>{"volume 63"});
}

TEST_F(SoundCard, KeysStepTheVolumeByFiveWithinItsRange) {
  // Steps are counted from the value held and not from a multiple of five, so Left from 97 gives
  // 92 and not 95. At either end the value cannot change, and then nothing is called.
  const struct {
    float from;
    Key key;
    float to;
    std::vector<std::string> called;
  } cases[] = {{100, Key::Right, 100, {}},
               {97, Key::Left, 92, {"volume 92"}},
               {0, Key::Left, 0, {}},
               {50, Key::End, 100, {"volume 100"}}};
  for (const auto& c : cases) {
    // The volume slider follows its property, so this write places it. Clearing the log after it
    // leaves just the key's own call.
    panel->set_master_volume(c.from);
    calls.clear();
    press_on(volume(), c.key);
    EXPECT_FLOAT_EQ(panel->get_master_volume(), c.to) << c.from;
    EXPECT_EQ(calls, c.called) << c.from;
  }
}

TEST_F(SoundCard, WritesFromTheBridgeMoveTheControlsAndCallNothing) {
  // Binaural is picked and updated first, so that the rows already exist when the writes below
  // reach them.
  panel->set_audio_output(kBinauralMode);
  update();
  panel->set_master_volume(40);
  // The mode leaves Binaural and returns before the next update. The rows must still end up with
  // the values written after that, and the radio button with the last mode.
  panel->set_audio_output(1);  // Stereo, then back
  panel->set_audio_output(kBinauralMode);
  panel->set_binaural_immersion(55);
  panel->set_binaural_music(false);
  panel->set_binaural_head(true);
  update();
  EXPECT_EQ(volume().accessibility()->value.get(), "40");
  EXPECT_EQ(readout_of(volume()), "40%");
  EXPECT_EQ(immersion().accessibility()->value.get(), "55");
  EXPECT_EQ(readout_of(immersion()), "55%");
  EXPECT_TRUE(reads(Role::RadioButton, "Binaural").accessibility()->checked.get());
  EXPECT_FALSE(reads(Role::Switch, "Spatial music").accessibility()->checked.get());
  EXPECT_TRUE(reads(Role::Switch, "VR: Stationary music").accessibility()->checked.get());
  EXPECT_TRUE(calls.empty());
}

TEST_F(SoundCard, BinauralAddsFiveItemsAndTheirGapsAndWideRemovesThem) {
  panel->set_audio_output(1);
  update();
  const float without = card_height();
  // The card is 28 wider than its content, so this is the width at which the rows are measured
  // below.
  const float content = card("Sound")->geometry().width - 28;
  EXPECT_FLOAT_EQ(without, height_for_width(*card("Sound"), content + 28));
  EXPECT_FALSE(reads_any("Spatial music"));

  pick("Binaural");
  EXPECT_EQ(calls, std::vector<std::string>{"mode 3"}) << "and no binaural call";
  // The items, made on their own: a rule, three toggle rows and a slider row.
  float items = 1 + 5 * 12;
  // The sum starts at 61, for a rule 1 high and a gap of 12 for each of the five items. The toggle
  // rows are built outside the panel and measured at the content width, so their heights do not
  // come from the card under test.
  for (const char* label : {"Spatial music", "Positional effects", "VR: Stationary music"})
    items += height_for_width(*widgets::make_toggle_row(label).root, content);
  // The volume's row, three parents above its slider, is measured in place of the immersion row,
  // which is taken to be equally high.
  const float slider_row = height_for_width(*volume().parent()->parent()->parent(), content);
  items += slider_row;
  EXPECT_FLOAT_EQ(card_height(), without + items);
  // Tree order is the order in which a screen reader meets the controls, so the binaural rows must
  // follow the volume with immersion between the last two switches.
  std::vector<std::string> order;
  for (const auto& node : tree()) {
    if (node.role == Role::Switch || node.role == Role::Slider) order.push_back(node.label);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Master volume", "Spatial music", "Positional effects",
                                             "Music immersion", "VR: Stationary music"}));

  calls.clear();
  pick("Binaural");
  EXPECT_TRUE(calls.empty()) << "the mode already picked calls nothing";
  pick("Wide");
  EXPECT_EQ(calls, std::vector<std::string>{"mode 2"});
  // An exact return to the first height shows that the rule and the gaps went together with the
  // rows.
  EXPECT_FLOAT_EQ(card_height(), without);
  EXPECT_FALSE(reads_any("Spatial music"));
}

TEST_F(SoundCard, TheBinauralRowsReportTheirKeys) {
  panel->set_audio_output(kBinauralMode);
  // Starting from 70 makes 72.4 a real change, which is then called as 72 while the slider holds
  // the fraction.
  panel->set_binaural_immersion(70);
  update();
  give(immersion(), "72.4");
  EXPECT_EQ(readout_of(immersion()), "72%");
  give(immersion(), "72.5");
  EXPECT_EQ(readout_of(immersion()), "73%");
  // The property holds 72.5 although the call carried 73, just as the volume keeps its fraction.
  EXPECT_FLOAT_EQ(panel->get_binaural_immersion(), 72.5f);
  invoke(reads(Role::Switch, "Spatial music"), Action::Default);
  invoke(reads(Role::Switch, "Positional effects"), Action::Default);
  invoke(reads(Role::Switch, "VR: Stationary music"), Action::Default);
  EXPECT_FALSE(panel->get_binaural_music());
  EXPECT_EQ(music_at_call, std::vector<bool>{false}) << "the switch moves before the call";
  EXPECT_TRUE(panel->get_binaural_head());
  panel->set_binaural_immersion(100);
  // Right at 100 has nowhere to go, so the log below ends with "head 1" and has no further
  // immersion call.
  press_on(immersion(), Key::Right);
  EXPECT_EQ(calls, (std::vector<std::string>{"immersion 72", "immersion 73", "music 0", "effects 0",
                                             "head 1"}));
}

// The section at both harness sizes, with and without the binaural rows.
TEST_F(SoundCard, TheAudioSection) {
  for (auto arrangement : {panel::Arrangement::Wide, panel::Arrangement::Narrow}) {
    // Each arrangement is pictured first in Stereo and then in Binaural. The mode is set before
    // the update so that the binaural rows are laid out when the picture is taken.
    for (bool binaural : {false, true}) {
      open(arrangement, panel_cards());
      panel->set_master_volume(80);
      panel->set_audio_output(binaural ? kBinauralMode : 1);
      update();
      settle();
      expect_golden(std::string("audio_") + (binaural ? "binaural" : "stereo"));
    }
  }
}

}  // namespace
}  // namespace sound_card_test
}  // namespace qel_ui::cards
