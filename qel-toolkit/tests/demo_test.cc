// The controls together, as a new user would try them: a small window with a toggle, a slider,
// a spin box and a button that opens a popup list, driven by scripted input. Each step's
// frame is written to test-output/demo/ to be looked at.

#include <filesystem>
#include <string>
#include <vector>

#include "qel_toolkit/controls.h"
#include "qel_toolkit_testkit/golden.h"
#include "qel_toolkit_testkit/input_fixture.h"

namespace qel_toolkit {
namespace demo_test {
namespace {

// Halves the box as it stands at the time of the call, so call this after a layout has run. The
// session takes a snapshot before it asks for the toggle's centre.
Point centre(const ElementPtr& element) {
  Rect box = element->window_geometry();
  return {box.x + box.width / 2, box.y + box.height / 2};
}

ElementPtr caption(const std::string& words) {
  auto text = make_text(words);
  text->text().color.set(Color::argb(0xEBFFFFFF));
  text->text().vertical_alignment.set(VerticalAlignment::Center);
  return text;
}

// The caption is added first and so comes before the control. The caller passes its `root` handle,
// and the fixture goes on using the same control afterwards to read values and geometry.
ElementPtr row_of(const std::string& words, ElementPtr control) {
  auto row = make_horizontal_box();
  row->box().spacing.set(16);
  row->add(caption(words));
  row->add(std::move(control));
  return row;
}

class DemoTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    window.resize(720, 760, 2);
    auto background = make_rectangle();
    background->rectangle().background.set(Color::argb(0xFF1B1D22));
    auto column = make_vertical_box();
    column->box().padding.set(Padding::all(16));
    column->box().spacing.set(12);
    column->box().alignment.set(Alignment::Start);
    toggle.text.set("Spatial music");
    column->add(row_of("Spatial music", toggle.root));
    slider.label.set("Volume");
    slider.value.set(30);
    column->add(row_of("Volume", slider.root));
    spin.maximum.set(30);
    spin.minimum.set(-100);
    column->add(row_of("Height (cm)", spin.root));
    choose.primary.set(true);
    // The handler captures the fixture, and `open_list` stores the popup's handle in `list`, which
    // the option rows need later to close it.
    choose.clicked.set([this] { open_list(); });
    column->add(row_of("Filter", choose.root));
    background->add(column);
    window.root().add(background);
  }

  // The popup list: a scroll view of option rows below the button.
  void open_list() {
    const std::vector<std::string> options{"Nearest", "Linear", "Sharp bilinear", "CRT", "LCD",
                                           "Scale2x", "xBR",    "Smooth"};
    auto panel = make_rectangle();
    panel->width.set(180);
    // Room for six rows of 32 plus 4 of padding above and below, 200 in all. Eight options need 8
    // * 32 + 8 = 264, so the list overflows and the scroll step has something to move.
    panel->height.set(6 * 32 + 8);
    panel->rectangle().background.set(Color::argb(0xFF202329));
    panel->rectangle().border_width.set(1);
    panel->rectangle().border_color.set(Color::argb(0x17FFFFFF));
    panel->rectangle().border_radius.set(5);
    auto scope = make_focus_scope();
    auto rows = make_vertical_box();
    rows->box().padding.set(Padding::all(4));
    rows->box().alignment.set(Alignment::Start);
    for (std::size_t i = 0; i < options.size(); ++i) rows->add(option_row(options[i], int(i)));
    ScrollView view = make_scroll_view(rows);
    scope->add(view.root);
    panel->add(scope);
    list = window.show_popup(panel, choose.root, {0, 36});
  }

  ElementPtr option_row(const std::string& label, int index) {
    auto row = make_rectangle();
    row->height.set(32);
    row->rectangle().border_radius.set(3);
    auto touch = make_pointer_area();
    // The bindings below capture these copies of the properties, not the fixture or the row, so
    // neither binding holds the element it belongs to.
    auto pressed = touch->pointer_area().pressed, hovered = touch->pointer_area().hovered;
    auto current = picked;
    row->rectangle().background.bind([=] {
      // The first match wins: a picked row under the pointer gets the hover tint 0x0F, not the
      // picked tint 0x17, and a press overrides both. Zero is fully transparent.
      std::uint32_t tint = pressed.get()            ? 0x1AFFFFFF
                           : hovered.get()          ? 0x0FFFFFFF
                           : current.get() == index ? 0x17FFFFFF
                                                    : 0;
      return Brush{Color::argb(tint)};
    });
    // `label` is captured by copy because the `options` vector is gone once `open_list` returns,
    // long before a row is clicked.
    auto pick = [this, label, index] {
      picked.set(index);
      choose.text.set(label);
      window.close_popup(list);
    };
    touch->pointer_area().on_clicked = pick;
    row->accessible().role.set(Role::ListItem);
    row->accessible().label.set(label);
    row->accessible().selected.bind([=] { return current.get() == index; });
    row->accessible().actions = {Action::Default};
    // Whatever action arrives, it runs the same closure as a click, so both ways of choosing leave
    // the same state.
    row->accessible().perform = [pick](Action, std::string_view) { pick(); };
    auto text = caption(label);
    text->x.set(8);
    row->add(text);
    row->add(touch);
    return row;
  }

  // The pixels are copied into `frames` even if the PNG can't be written, because the check is an
  // EXPECT. The closing loop relies on one entry per step, in order.
  void snapshot(const std::string& name) {
    update(200);  // past the controls' animations
    std::filesystem::path directory = std::filesystem::path(QEL_TOOLKIT_TEST_OUTPUT) / "demo";
    std::filesystem::create_directories(directory);
    auto written = qel_toolkit_testkit::write_png(window.frame(), directory / (name + ".png"));
    EXPECT_TRUE(written) << written.error().message;
    frames.push_back(window.frame().rgba);
  }

  Switch toggle = make_switch();
  Slider slider = make_slider();
  SpinBox spin = make_spin_box();
  Button choose = make_button("Choose filter…");
  Property<int> picked{0};
  PopupHandle list;
  std::vector<std::vector<std::uint8_t>> frames;
};

TEST_F(DemoTest, AScriptedSessionDrivesEveryControl) {
  snapshot("1-start");
  Point at = centre(toggle.root);
  click(at.x, at.y);
  EXPECT_TRUE(toggle.checked.peek());
  snapshot("2-toggled");

  Rect track = slider.root->window_geometry();
  float middle = track.y + track.height / 2;
  // A press alone at three quarters would leave about 75 on a range of 0 to 100, so passing 80
  // needs the move to count. The move also drifts 12 down, as a hand would.
  press(track.x + track.width * 0.75f, middle);
  move(track.x + track.width * 0.9f, middle + 12);
  release(track.x + track.width * 0.9f, middle + 12);
  EXPECT_GT(slider.value.peek(), 80);
  snapshot("3-slider-dragged");

  key(Key::Tab);
  EXPECT_TRUE(spin.has_focus.peek()) << "Tab from the slider reaches the spin box's field";
  tap(Key::Up);
  tap(Key::Up);
  EXPECT_EQ(spin.value.peek(), 2);
  snapshot("4-spin-box-stepped");

  key(Key::Tab);
  EXPECT_TRUE(choose.has_focus.peek());
  tap(Key::Return);
  // Stops the test here on failure, since `popups()[0]` below needs an open popup.
  ASSERT_TRUE(window.popup_open(list));
  snapshot("5-list-open");

  update();
  Rect third = window.popups()[0]->window_geometry();
  // 4 of padding, two rows of 32 and half a row make 84, the middle of the third row.
  move(third.x + 40, third.y + 4 + 32 * 2 + 16);
  snapshot("6-list-hover");
  wheel(third.x + 40, third.y + 60, -40);
  snapshot("7-list-scrolled");
  // After scrolling by 40 the third row's middle is at 84 - 40 = 44. Unscrolled, 44 falls in the
  // second row (36 to 68), so a lost scroll would pick index 1 and fail below.
  click(third.x + 40, third.y + 4 + 32 * 2 + 16 - 40);
  EXPECT_FALSE(window.popup_open(list));
  EXPECT_EQ(picked.peek(), 2);
  EXPECT_EQ(choose.text.peek(), "Sharp bilinear");
  EXPECT_TRUE(choose.has_focus.peek()) << "the focus came back to the button";
  snapshot("8-picked");

  // Starts at 1 because each frame is compared with the one before. `frames[1]` is the snapshot
  // named "2-toggled", hence `i + 1` in the message.
  for (std::size_t i = 1; i < frames.size(); ++i)
    EXPECT_NE(frames[i], frames[i - 1]) << "step " << i + 1 << " shows its change";
}

}  // namespace
}  // namespace demo_test
}  // namespace qel_toolkit
