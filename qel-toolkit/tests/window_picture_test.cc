// A rounded group drawn first onto the cleared window writes its inside to the frame alone; the
// window's own pixels there are brought up from the frame before anything reads them. After
// each kind of reader the frame equals a full render of the same tree, and the window's picture
// equals its frame.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "qel_toolkit/window.h"

namespace qel_toolkit {
namespace window_picture_test {
namespace {

// A panel whose rounded inside is written whole where a frame's damage keeps off its corners, a
// card and a mark in it, and siblings drawn after it over its inside: one that fades, one that
// shows opaque, one translucent.
struct Scene {
  Window window;
  ElementPtr panel = make_rectangle(), card = make_rectangle(), mark = make_rectangle();
  ElementPtr label = make_text("Controls"), fade = make_rectangle(), fade_text = make_text("Quit?");
  ElementPtr sheet = make_rectangle(), veil = make_rectangle(), anchor = make_rectangle();
  ElementPtr popup = make_rectangle(), tile = make_rectangle();
  PopupHandle shown;
  // Each change gives colours and places not shown before, so that pixels left from an older
  // frame never pass for new ones.
  std::uint32_t changes = 0;
  bool large = false;
  Color next_colour() { return Color::argb(0xFF000000u | ((++changes * 0x3D5A7Bu) & 0xFFFFFFu)); }

  Scene() {
    window.resize(200, 160, 2);
    panel->rectangle().background.set(Color::argb(0xFF20232A));
    panel->rectangle().border_radius.set(8);
    panel->rectangle().clip.set(true);
    place(card, 12, 12, 60, 40);
    card->rectangle().background.set(Color::argb(0xFF2C3038));
    card->rectangle().border_radius.set(5);
    place(mark, 14, 14, 20, 10);
    mark->rectangle().background.set(Color::argb(0xFF60CDFF));
    card->add(mark);
    place(label, 10, 54, 80, 16);
    label->text().color.set(Color::argb(0xFFFFFFFF));
    place(anchor, 70, 10, 20, 6);
    anchor->rectangle().background.set(Color::argb(0xFF404550));
    place(tile, 66, 44, 20, 12);
    tile->rectangle().background.set(Color::argb(0xFF506070));
    for (const ElementPtr& e : {card, label, anchor, tile}) panel->add(e);
    window.root().add(panel);
    place(fade, 20, 14, 40, 30);
    fade->rectangle().background.set(Color::argb(0xC00A0B0E));
    fade->opacity.set(0);
    place(fade_text, 4, 4, 40, 14);
    fade_text->text().color.set(Color::argb(0xFFFFFFFF));
    fade->add(fade_text);
    place(sheet, 12, 30, 40, 30);
    sheet->rectangle().background.set(Color::argb(0xFF804020));
    sheet->visible.set(false);
    place(veil, 64, 40, 30, 30);
    veil->rectangle().background.set(Color::argb(0xFF4060A0));
    veil->rectangle().border_radius.set(3);
    veil->opacity.set(0);
    for (const ElementPtr& e : {fade, sheet, veil}) window.root().add(e);
    popup->width.set(30);
    popup->height.set(20);
    popup->rectangle().background.set(Color::argb(0xFF303540));
  }

  static void place(const ElementPtr& e, float x, float y, float w, float h) {
    e->x.set(x), e->y.set(y), e->width.set(w), e->height.set(h);
  }
};

// One step, made the same on the window under test and on the one drawn from scratch.
struct Step {
  const char* name;
  std::function<void(Scene&)> apply;
};

const Step kMarkColour{"the mark's colour",
                       [](Scene& s) { s.mark->rectangle().background.set(s.next_colour()); }};
const Step kCardMoved{"the card moved", [](Scene& s) {
                        s.card->x.set(12 + 12 * (++s.changes % 3));
                        s.mark->rectangle().background.set(s.next_colour());
                      }};
const Step kFadeOn{"the fade a step on", [](Scene& s) {
                     const float now = s.fade->opacity.get();
                     s.fade->opacity.set(now >= 0.9f ? 0 : now + 0.3f);
                   }};
const Step kSheetShown{"the sheet shown and the mark's colour", [](Scene& s) {
                         s.sheet->visible.set(!s.sheet->visible.get());
                         kMarkColour.apply(s);
                       }};
// The veil is then no lone fade: what lies beneath it is drawn again.
const Step kVeilWithTile{"the veil translucent and the tile under it", [](Scene& s) {
                           s.veil->opacity.set(s.veil->opacity.get() == 0.5f ? 0.35f : 0.5f);
                           s.tile->rectangle().background.set(s.next_colour());
                         }};
const Step kVeilOn{"the veil's opacity alone", [](Scene& s) {
                     s.veil->opacity.set(s.veil->opacity.get() == 0.5f ? 0.7f : 0.5f);
                   }};
// Drawn after the fade: moved over it, or back apart.
const Step kVeilMoved{"the veil moved over the fade or apart",
                      [](Scene& s) { s.veil->x.set(s.veil->x.get() == 64 ? 36 : 64); }};
const Step kPopup{"a popup shown or closed", [](Scene& s) {
                    if (s.window.popup_open(s.shown)) {
                      s.window.close_popup(s.shown);
                    } else {
                      s.shown = s.window.show_popup(s.popup, s.anchor, {0, 8});
                    }
                  }};
const Step kResized{"the window resized", [](Scene& s) {
                      s.large = !s.large;
                      s.window.resize(s.large ? 220 : 200, s.large ? 180 : 160, 2);
                    }};
const Step kNothing{"nothing", [](Scene&) {}};
const Step kRendered{"drawn in full", [](Scene& s) { EXPECT_TRUE(s.window.render().has_value()); }};

// Draws both windows after each step: the one under test by updates, the other in full.
// Returns the first step after which their frames differ (none: -1); the picture is checked
// only at the end, since reading it brings the window up to date.
int first_differing_step(const std::vector<Step>& steps) {
  Scene tested, full;
  std::int64_t now = Clock::current().peek() + 1000;
  EXPECT_TRUE(tested.window.update(now += 16).has_value());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].apply(tested);
    steps[i].apply(full);
    EXPECT_TRUE(tested.window.update(now += 16).has_value());
    EXPECT_TRUE(full.window.render().has_value());
    if (tested.window.frame().rgba != full.window.frame().rgba) return static_cast<int>(i);
  }
  const Frame picture = tested.window.picture();
  EXPECT_EQ(picture.rgba, tested.window.frame().rgba) << "the window's picture";
  EXPECT_EQ(picture.rgba, full.window.picture().rgba) << "the window's picture, drawn in full";
  return -1;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WindowPictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowPictureTest, EachFrameIsAFullRendersAndThePictureIsTheFrames) {
  const int step = first_differing_step(GetParam().steps);
  EXPECT_EQ(step, -1) << "after step " << step << ": "
                      << (step >= 0 ? GetParam().steps[step].name : "");
}

const Case kCases[] = {
    // The fade's backdrop is the window's pixels under it, kept in place and copied.
    {"a fade over the panel the next frame", {kMarkColour, kFadeOn, kFadeOn, kFadeOn}},
    // Left behind at one frame, read at a later one that changed elsewhere.
    {"a fade two frames after", {kCardMoved, kNothing, kFadeOn, kFadeOn}},
    // Drawn after the group in the same frame: the damage is copied from the window.
    {"opaque drawing over the panel in the same frame", {kMarkColour, kSheetShown, kSheetShown}},
    // A translucent subtree over fresh drawing keeps the window's pixels beneath it; its fade
    // alone puts them back the next frame.
    {"a translucent subtree over the panel in the same frame",
     {kVeilWithTile, kVeilOn, kVeilOn, kVeilWithTile, kVeilOn}},
    // The window's pixels under the fade hold the veil drawn after it too: not its backdrop.
    {"a translucent subtree over a fade", {kVeilWithTile, kVeilMoved, kFadeOn, kFadeOn}},
    // Popups draw after the tree, which then writes the window as well.
    {"a popup over the panel", {kMarkColour, kPopup, kMarkColour, kPopup, kFadeOn, kFadeOn}},
    {"a resize, then a fade", {kMarkColour, kResized, kFadeOn, kFadeOn, kResized, kFadeOn}},
    {"a full render, then a fade", {kCardMoved, kRendered, kFadeOn, kFadeOn}},
    {"the mark only", {kMarkColour, kMarkColour, kCardMoved}},
};

INSTANTIATE_TEST_SUITE_P(Readers, WindowPictureTest, ::testing::ValuesIn(kCases));

// Random runs of every step, over several seeds.
TEST(WindowPicture, RandomStepsOnSeveralSeeds) {
  const std::vector<Step> all{kMarkColour,   kCardMoved, kFadeOn,    kSheetShown,
                              kVeilWithTile, kVeilOn,    kVeilMoved, kPopup,
                              kResized,      kNothing,   kRendered};
  for (std::uint32_t seed : {1u, 7u, 42u, 2027u, 90210u}) {
    std::mt19937 random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < 24; ++i) steps.push_back(all[random() % all.size()]);
    const int step = first_differing_step(steps);
    EXPECT_EQ(step, -1) << "seed " << seed << ", after step " << step << ": "
                        << (step >= 0 ? steps[step].name : "");
  }
}

}  // namespace
}  // namespace window_picture_test
}  // namespace qel_toolkit
