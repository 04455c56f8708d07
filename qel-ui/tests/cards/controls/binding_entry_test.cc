// A binding row of the game controls table: its two layouts, its capture field (activation,
// the countdown in its prompt, mouse buttons bound on a press), its tokens' removal and the
// look that follows the capture.

#include "game_controls_fixture.h"
#include "qel_toolkit/text.h"

namespace qel_ui::cards {
namespace binding_entry_test {
namespace {

using namespace qel_toolkit;
using Calls = std::vector<std::string>;

// Drives the rows of the real card through the harness and compares what results: element
// geometry, colors packed into single numbers, the focus, and two records, the `calls` strings
// made by the callbacks and the capture state read as "list row". A test acts by an accessible
// action, a key or a pointer click, then runs `update` or `settle` before it reads anything drawn.
// Expected widths are measured from the same text engine as the rows, so they follow whichever
// font is in use. The recording callbacks leave the table as it was, so a token that was "removed"
// can still be found, except in the test that installs its own callback.
constexpr std::uint32_t kAccent = 0xFF60CDFF;

// Packs a color as 0xAARRGGBB, so that a mismatch prints as one number. The alpha is widened to 32
// unsigned bits before its shift by 24; shifted as an int, a value of 0x80 or more would reach the
// sign bit.
std::uint32_t argb(const Color& c) {
  return std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}
// Holds for plain colors only: std::get throws when the brush holds another kind of fill, which
// fails the test.
std::uint32_t argb(const Brush& b) { return argb(std::get<Color>(b)); }

// Weight 400 sans, the weight of token and prompt text; a label in its capturing weight of 600
// would need another measure.
float natural_width(float size, const std::string& text) {
  return TextEngine::current().measure({FontFamily::Sans, size, 400}, text).natural_width;
}

class BindingEntryTest : public GameControlsHarness {
 protected:
  // Looks the row up afresh on each call, so call it again after the table or the panel is rebuilt
  // instead of keeping the reference.
  Element& row(int i) { return *rows().at(static_cast<std::size_t>(i)); }
  // Null when the row has no such part. Tests rely on that to tell a part that does not exist from
  // one that is merely hidden.
  Element* part(Element& in, const std::string& id) { return panel::find_by_id(in, id); }
  // A text part's words; a missing part fails the test (and reads as no words).
  std::string text_of(Element& in, const std::string& id) {
    Element* e = part(in, id);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void;
    // hence the fallback value on the next line.
    EXPECT_TRUE(e) << "no " << id;
    return e ? e->text().text.get() : std::string();
  }
  // Position in window coordinates, so that parts of different parents can be compared. A missing
  // part fails here and then reads as an empty rectangle instead of ending the run on a null
  // pointer.
  Rect at(Element& in, const std::string& id) {
    Element* e = part(in, id);
    EXPECT_TRUE(e) << id;
    return e ? e->window_geometry() : Rect{};
  }
  std::uint32_t fill(Element& e) { return argb(e.rectangle().background.get()); }
  std::uint32_t border(Element& e) { return argb(e.rectangle().border_color.get()); }
  // The tokens of a row, left to right.
  std::vector<Element*> tokens(Element& r) {
    std::vector<Element*> out;
    collect(r, "token", out);
    return out;
  }
  void focus(Element& scope) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the focus where it
    // was.
    ASSERT_TRUE(window.set_focus(scope));
    update();
  }

 private:
  static void collect(Element& e, const std::string& id, std::vector<Element*>& out) {
    // The element is added before its children are walked, which gives the order of the children
    // in the tree. A match is still searched for further matches inside it.
    if (e.id == id) out.push_back(&e);
    for (const auto& c : e.children()) collect(*c, id, out);
  }
};

TEST_F(BindingEntryTest, BothLayoutsPlaceTheLabelTokensAndField) {
  for (auto arrangement : {panel::Arrangement::Wide, panel::Arrangement::Narrow}) {
    open_game(arrangement);
    const bool wide = arrangement == panel::Arrangement::Wide;
    Element& menu = row(0);  // two short tokens: room to spare in both layouts
    const Rect r = menu.window_geometry();
    // Exactly one of the two labels exists in each layout; the other is absent, not hidden.
    EXPECT_EQ(part(menu, "inline-label") != nullptr, wide);
    EXPECT_EQ(part(menu, "stacked-label") != nullptr, !wide);
    const Rect label = at(menu, wide ? "inline-label" : "stacked-label");
    const Rect field = at(menu, "bind-field");
    EXPECT_FLOAT_EQ(label.x, r.x + 10);
    EXPECT_FLOAT_EQ(label.y, r.y + 3);
    // The field last, at the right end less 6, and the tokens packed before it 4 apart.
    EXPECT_FLOAT_EQ(field.x + field.width, r.x + r.width - 6);
    EXPECT_FLOAT_EQ(field.width, 28);
    EXPECT_FLOAT_EQ(field.height, 24);
    // The right edge the next token must end at, moved leftwards as the loop goes from the last
    // token to the first.
    float right = field.x - 4;
    const auto ts = tokens(menu);
    ASSERT_EQ(ts.size(), 2u);
    for (auto it = ts.rbegin(); it != ts.rend(); ++it) {
      const Rect t = (*it)->window_geometry();
      const std::string text = text_of(**it, "token-text");
      // The 31 beyond the text includes the 2 before the remove button and its 18, which leaves 11
      // for the rest of the token.
      EXPECT_NEAR(t.width, natural_width(11.5f, text) + 31, 0.01) << text << ": never stretched";
      EXPECT_FLOAT_EQ(t.x + t.width, right);
      EXPECT_FLOAT_EQ(t.y, field.y);
      right = t.x - 4;
    }
    if (wide) {
      EXPECT_FLOAT_EQ(field.y, r.y + 3);
      // After the loop `right` is 4 left of the first token, so adding 4 gives that token's edge,
      // and the label must end 10 before it.
      EXPECT_FLOAT_EQ(label.width, right + 4 - 10 - label.x);  // the label takes the rest
      EXPECT_FLOAT_EQ(r.height, 30);
    } else {
      // 16 is the 10 before the label and the 6 kept free at the right end.
      EXPECT_FLOAT_EQ(label.width, r.width - 16);
      EXPECT_FLOAT_EQ(field.y, label.y + label.height + 3);
      // Stacked, the heights add up: 3 above, the label, 3 between, the 24 of the field and 3
      // below. In the wide layout label and field share one line, which gives 3 + 24 + 3 = 30.
      EXPECT_FLOAT_EQ(r.height, 3 + label.height + 3 + 24 + 3);
    }
  }
}

TEST_F(BindingEntryTest, AnActionWithNoInputsShowsItsLabelAndThePlusField) {
  Element& jump = row(1);
  EXPECT_TRUE(tokens(jump).empty());
  Element* plus_sign = part(jump, "plus");
  ASSERT_TRUE(plus_sign);
  EXPECT_TRUE(plus_sign->visible.get());
  EXPECT_FALSE(part(jump, "prompt-text"));
  const Rect plus = at(jump, "plus"), field = at(jump, "bind-field");
  // Centered: a 12 wide sign in the 28 wide field leaves 16, so 8 on each side, and 6 above it is
  // half of what 12 leaves of 24.
  EXPECT_FLOAT_EQ(plus.x, field.x + 8);
  EXPECT_FLOAT_EQ(plus.y, field.y + 6);
  EXPECT_FLOAT_EQ(plus.width, 12);
}

TEST_F(BindingEntryTest, AWrappingInlineLabelMakesTheLineTallerWithTheFieldAtItsTop) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "sequence ";
  open_game(panel::Arrangement::Wide, {{words, {"X"}}});
  Element& only = row(0);
  const Rect label = at(only, "inline-label"), field = at(only, "bind-field");
  // Guards the rest of the test: a label no taller than the 24 high field would meet the checks
  // below without having wrapped.
  ASSERT_GT(label.height, 24) << "wraps";
  EXPECT_FLOAT_EQ(field.y, label.y);
  EXPECT_FLOAT_EQ(tokens(only)[0]->window_geometry().y, label.y);
  // The label now sets the height of the row in place of the field, with the same 3 above and
  // below.
  EXPECT_FLOAT_EQ(only.window_geometry().height, 3 + label.height + 3);
  Element* inline_label = part(only, "inline-label");
  ASSERT_TRUE(inline_label);
  EXPECT_EQ(inline_label->text().vertical_alignment.get(), VerticalAlignment::Center);
}

TEST_F(BindingEntryTest, ACaptureCountsDownInTheWidenedFieldAndEndsAfterOne) {
  invoke(field("Jump"), Action::Default);
  update();
  EXPECT_EQ(capture(), "2 1");
  // The first pass reads the prompt at 5 before any time has gone by, and each pass ends by
  // letting one second go. The fifth second, after "(1)" was read, is what ends the capture, so no
  // "(0)" is expected.
  for (int count = 5; count >= 1; --count) {
    const std::string prompt = "Press an input (" + std::to_string(count) + ")";
    EXPECT_EQ(value_of(Role::Button, "Bind Jump"), prompt);
    EXPECT_EQ(text_of(row(1), "prompt-text"), prompt);
    // The field grows to its prompt plus 18 and is never below 64 while capturing. It is measured
    // anew for each count, as the digits may differ in width.
    EXPECT_FLOAT_EQ(at(row(1), "bind-field").width,
                    std::max(natural_width(11.5f, prompt) + 18, 64.0f));
    pass(1000);
    update();
  }
  EXPECT_EQ(capture(), "0 -1");
  EXPECT_EQ(value_of(Role::Button, "Bind Jump"), "");
  EXPECT_FLOAT_EQ(at(row(1), "bind-field").width, 28);
}

TEST_F(BindingEntryTest, AHeldInputHoldsTheCount) {
  invoke(field("Jump"), Action::Default);
  update();
  pass(1000);
  panel->set_listen_held(true);
  // One second has brought the count to 4, and five more would be enough to end the capture if
  // holding did not stop the count.
  pass(5000);
  update();
  EXPECT_EQ(value_of(Role::Button, "Bind Jump"), "Press an input (4)");
  EXPECT_EQ(capture(), "2 1");
}

TEST_F(BindingEntryTest, TheCapturingRowAloneTakesTheTintAccentAndEmphasis) {
  // The focus is on Up while Jump captures, so the loop can tell the mark of a capture from that
  // of the focus: row 0 must look like the untouched row 2.
  focus(field_focus("Up"));
  invoke(field("Jump"), Action::Default);
  settle();
  for (int i = 0; i < 3; ++i) {
    Element& r = row(i);
    const bool capturing = i == 1;
    // White at alpha 0x17 against white at alpha 0, that is, a faint tint or nothing drawn.
    EXPECT_EQ(fill(r), capturing ? 0x17FFFFFFu : 0x00FFFFFFu) << i;
    Element* field_part = part(r, "bind-field");
    Element* label_part = part(r, "inline-label");
    ASSERT_TRUE(field_part && label_part) << i;
    Element& f = *field_part;
    EXPECT_EQ(fill(f), capturing ? 0x17FFFFFFu : 0x00FFFFFFu) << i;
    EXPECT_EQ(border(f), capturing ? kAccent : 0x17FFFFFFu) << i << ": focus unmarked";
    const TextStyle& label = label_part->text();
    EXPECT_EQ(label.font_weight.get(), capturing ? 600 : 400);
    EXPECT_EQ(argb(label.color.get()), capturing ? 0xEBFFFFFFu : 0xA8FFFFFFu);
  }
  // The focused idle field shows the accent only while the pad marks are shown.
  panel->pad_focus().shown.set(true);
  settle();
  EXPECT_EQ(border(*part(row(0), "bind-field")), kAccent);
}

TEST_F(BindingEntryTest, ReturnAndSpaceActivateTheFocusedFieldAndOtherKeysPass) {
  focus(field_focus("Jump"));
  EXPECT_TRUE(tap(Key::Return));
  EXPECT_EQ(capture(), "2 1");
  // The same activation both starts and ends: with Jump capturing, activating Jump again stops it,
  // while activating another row moves the capture to that row.
  EXPECT_TRUE(tap(Key::Space));
  EXPECT_EQ(capture(), "0 -1") << "a second activation of the row ends its capture";
  // Another row's activation moves the capture there.
  invoke(field("Up"), Action::Default);
  focus(field_focus("Jump"));
  EXPECT_TRUE(tap(Key::Return));
  EXPECT_EQ(capture(), "2 1");
  // Tried while the row is capturing: none of these keys, given to the focused field, ends the
  // capture, and the focus stays as well.
  for (Key other : {Key::Delete, Key::Left, Key::Escape}) {
    key(other);
    key(other, KeyEventKind::Released);
    EXPECT_EQ(capture(), "2 1");
  }
  EXPECT_EQ(window.focused(), &field_focus("Jump"));
}

TEST_F(BindingEntryTest, MouseButtonsOnACapturingFieldBindOnThePressAndNothingElse) {
  // A call reads "mouse row button", with left as 0, middle as 1 and right as 2. `after` is the
  // capture once the click is over.
  const struct {
    const char* name;
    PointerButton button;
    bool touch;
    int capturing;  // the row capturing before the press, -1 none
    Calls calls;
    const char* after;
  } cases[] = {
      {"left", PointerButton::Left, false, 1, {"mouse 1 0"}, "2 1"},
      {"middle", PointerButton::Middle, false, 1, {"mouse 1 1"}, "2 1"},
      {"right", PointerButton::Right, false, 1, {"mouse 1 2"}, "2 1"},
      {"back or forward", PointerButton::Other, false, 1, {}, "2 1"},
      {"a touch tap", PointerButton::Left, true, 1, {}, "0 -1"},
      {"left, idle", PointerButton::Left, false, -1, {}, "2 1"},
      {"right, idle", PointerButton::Right, false, -1, {}, "0 -1"},
      {"left, another row capturing", PointerButton::Left, false, 0, {}, "2 1"},
  };
  for (const auto& c : cases) {
    // Each case starts from no capture, so what the case before left running cannot decide the
    // result.
    panel->invoke_stop_listening();
    if (c.capturing >= 0) panel->listen(panel::kListenGameControls, c.capturing);
    update();
    calls.clear();
    // A press that binds must not also count as an activation, or "left" would end at "0 -1". The
    // touch tap shows the opposite: no button is bound and the tap activates the field, which ends
    // the capture. Idle, a left click starts one and a right click does nothing.
    click_with(field("Jump"), c.button, c.touch);
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_EQ(capture(), c.after) << c.name;
  }
}

TEST_F(BindingEntryTest, APointerTouchEndsTheCaptureEvenFromAMouseEvent) {
  panel->listen(panel::kListenGameControls, 1);
  // Here the panel's own touch flag is set and the event is a plain mouse click; the table above
  // has the event marked as touch instead. Either one is enough to keep the press from binding.
  panel->pointing().touch.set(true);
  click_with(field("Jump"), PointerButton::Left);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(capture(), "0 -1");
}

TEST_F(BindingEntryTest, EachRemovalKeyRemovesTheTokenAndFocusesItsField) {
  const struct {
    Key key;
    Modifiers mods;
    bool removes;
  } cases[] = {
      {Key::Return, {}, true},    {Key::Space, {}, true},      {Key::Delete, {}, true},
      {Key::Backspace, {}, true}, {Key::Delete, {true}, true}, {Key::Left, {}, false},
      {Key::Escape, {}, false},   {Key::Home, {}, false},
  };
  for (const auto& c : cases) {
    // Found and focused again in each case, because a case that removes moves the focus to the
    // row's bind field.
    Element& north = *part(token("Menu", "North"), "focus");
    focus(north);
    calls.clear();
    key(c.key, KeyEventKind::Pressed, c.mods);
    // The release is sent too, and exactly one call is expected for the pair, so a key must not
    // remove on both press and release.
    key(c.key, KeyEventKind::Released, c.mods);
    update();
    EXPECT_EQ(calls, c.removes ? Calls{"removed 2 1"} : Calls{}) << int(c.key);
    EXPECT_EQ(window.focused(), c.removes ? &field_focus("Menu") : &north) << int(c.key);
  }
  focus(*part(token("Menu", "North"), "focus"));
  calls.clear();
  type("a");
  EXPECT_TRUE(calls.empty()) << "a letter passes";
}

// The answer takes the input out of the table and runs the reactions at once, so the token
// and its handlers are dropped while the removal runs.
TEST_F(BindingEntryTest, ARemovalWhoseAnswerDropsTheTokenStillFocusesTheField) {
  const struct {
    const char* name;
    int way;  // 0 the button's click, 1 Delete on the token's focus, 2 the default action
  } cases[] = {{"click", 0}, {"Delete", 1}, {"default action", 2}};
  for (const auto& c : cases) {
    open_game(panel::Arrangement::Wide);
    // Takes the place of the recording callback and must be set again after each `open_game`. It
    // still records first, so that the order and number of calls can be checked.
    panel->on_game_input_removed([this](int row, int input) {
      calls.push_back("removed " + std::to_string(row) + " " + std::to_string(input));
      const auto table = panel->game_bindings().peek();
      // A copy of the row is changed and given a new input list, then set back as a whole; the
      // list the row held before is not edited.
      panel::BindingRow changed = table->at(static_cast<std::size_t>(row));
      std::vector<std::string> left;
      for (std::size_t i = 0; i < changed.inputs->size(); ++i)
        if (static_cast<int>(i) != input) left.push_back(changed.inputs->at(i));
      changed.inputs = std::make_shared<ListModel<std::string>>(std::move(left));
      table->set(static_cast<std::size_t>(row), std::move(changed));
      run_reactions();
    });
    calls.clear();
    // This reference must not be used once the removal has run, as its element may be gone by
    // then.
    Element& north = token("Menu", "North");
    if (c.way == 0) {
      into_view(north);
      const Rect b = at(north, "remove-button");
      // 9 is the middle of the 18 wide button.
      click(b.x + 9, b.y + 9);
    } else if (c.way == 1) {
      focus(*part(north, "focus"));
      EXPECT_TRUE(tap(Key::Delete)) << c.name;
    } else {
      invoke(north, Action::Default);
    }
    update();
    EXPECT_EQ(calls, Calls{"removed 2 1"}) << c.name;
    std::vector<std::string> shown;
    // Tokens are collected anew from the row. With position 1 taken out of Tab, North and
    // Right-click, the first and last remain in order.
    for (Element* t : tokens(row(2))) shown.push_back(text_of(*t, "token-text"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Tab", "Right-click"})) << c.name;
    EXPECT_EQ(window.focused(), &field_focus("Menu")) << c.name;
  }
}

TEST_F(BindingEntryTest, TheSentPositionIsTheTokensPlaceInTheRow) {
  invoke(token("Menu", "Tab"), Action::Default);
  invoke(token("Menu", "Right-click"), Action::Default);
  invoke(token("Up", "Up"), Action::Default);
  // Positions count from 0 within the row. Right-click is still sent as 2 after Tab's removal
  // because the recording callback takes nothing out of the table.
  EXPECT_EQ(calls, (Calls{"removed 2 0", "removed 2 2", "removed 0 1"}));
  EXPECT_EQ(window.focused(), &field_focus("Up"));
}

TEST_F(BindingEntryTest, OnlyTheRemoveButtonTakesAClick) {
  Element& t = token("Menu", "North");
  const Rect text = at(t, "token-text"), button = at(t, "remove-button");
  into_view(t);
  // Measured again because `into_view` may scroll the token. The two rectangles taken before it
  // serve only for the distance between them, which scrolling does not change.
  const Rect moved_text = at(t, "token-text");
  click(moved_text.x + 2, moved_text.y + moved_text.height / 2);
  update();
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(window.focused(), part(t, "focus"));
  const Rect b = at(t, "remove-button");
  EXPECT_FLOAT_EQ(b.width, 18);
  // An 18 high button in a 24 high token leaves 6, so 3 above it.
  EXPECT_FLOAT_EQ(b.y - moved_text.y, 3);
  EXPECT_FLOAT_EQ(button.x - text.x - text.width, 2);
  // The pointer rests on the button without pressing, so the colors checked next are those of
  // hovering, on the token as well as on the button and its cross.
  move(b.x + 9, b.y + 9);
  settle();
  EXPECT_EQ(fill(t), 0x1AFFFFFFu);
  Element* remove = part(t, "remove-button");
  Element* cross = part(t, "cross");
  ASSERT_TRUE(remove && cross);
  EXPECT_EQ(fill(*remove), 0x38FFA3A3u);
  EXPECT_EQ(argb(cross->path().stroke.get()), 0xEBFFFFFFu);
  click(b.x + 9, b.y + 9);
  update();
  EXPECT_EQ(calls, Calls{"removed 2 1"});
}

TEST_F(BindingEntryTest, ALongNameWidensItsTokenAt24High) {
  const std::string name = "A rather long input name";
  open_game(panel::Arrangement::Wide, {{"Jump", {"X", name}}});
  const auto ts = tokens(row(0));
  ASSERT_EQ(ts.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string text = i == 0 ? "X" : name;
    // Neither token is cut or stretched for the sake of the other: each is its own text plus the
    // fixed 31.
    EXPECT_NEAR(ts[i]->window_geometry().width, natural_width(11.5f, text) + 31, 0.01) << text;
    EXPECT_FLOAT_EQ(ts[i]->window_geometry().height, 24);
  }
}

TEST_F(BindingEntryTest, TurningWideSwapsEveryLabelForOneWithTheSameTextAndLook) {
  panel->listen(panel::kListenGameControls, 2);
  // The panel opens wide, so the three steps swap the labels in both directions. Row 2 captures
  // throughout, and each newly made label has to pick up the weight of 600 from the state held,
  // not from a change it saw.
  for (bool wide : {false, true, false}) {
    panel->set_wide_layout(wide);
    update();
    for (int i = 0; i < 3; ++i) {
      Element* shown = part(row(i), wide ? "inline-label" : "stacked-label");
      ASSERT_TRUE(shown);
      EXPECT_FALSE(part(row(i), wide ? "stacked-label" : "inline-label"));
      EXPECT_EQ(shown->text().text.get(), kThreeActions[static_cast<std::size_t>(i)].first);
      EXPECT_EQ(shown->text().font_weight.get(), i == 2 ? 600 : 400);
    }
  }
}

}  // namespace
}  // namespace binding_entry_test
}  // namespace qel_ui::cards
