// The standard line edit: one line of text with a cursor, a selection and the clipboard.

#include <algorithm>
#include <cmath>

#include "control_parts.h"
#include "qel_toolkit/clipboard.h"

namespace qel_toolkit {
namespace {

constexpr float kPadding = 8, kHeight = 32, kRadius = 4;
constexpr std::string_view kBullet = "\u2022";

// UTF-8 bytes after the first of a character have the form 10xxxxxx. Offsets in this control count
// bytes, and the helpers below use this test to keep them between characters.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The offset kept within the text and moved back onto a character boundary.
int on_boundary(const std::string& text, int offset) {
  // Negative offsets become 0 and those past the end become the text's size, which is itself a
  // boundary and is not read as a byte.
  std::size_t at = std::min<std::size_t>(std::max(offset, 0), text.size());
  while (at > 0 && at < text.size() && is_continuation(text[at])) --at;
  return static_cast<int>(at);
}

int next_boundary(const std::string& text, int offset) {
  std::size_t at = static_cast<std::size_t>(offset);
  if (at >= text.size()) return static_cast<int>(text.size());
  ++at;
  while (at < text.size() && is_continuation(text[at])) ++at;
  return static_cast<int>(at);
}

int previous_boundary(const std::string& text, int offset) {
  std::size_t at = static_cast<std::size_t>(offset);
  if (at == 0) return 0;
  --at;
  while (at > 0 && is_continuation(text[at])) --at;
  return static_cast<int>(at);
}

std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(c); }));
}

// What is shown for the first `length` bytes of the text.
std::string shown_text(std::string_view text, bool password) {
  if (!password) return std::string(text);
  std::string bullets;
  // One bullet for each character, not each byte, so that a caret measured over a prefix's bullets
  // lines up with the whole line's.
  for (std::size_t i = characters(text); i > 0; --i) bullets += kBullet;
  return bullets;
}

// Typed or pasted text as one line: control characters and line breaks dropped.
std::string single_line(std::string_view text) {
  std::string kept;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so characters of several bytes survive. Dropped bytes leave no
    // space behind: "a\nb" becomes "ab".
    if (byte >= 0x20 && byte != 0x7F) kept += c;
  }
  return kept;
}

// What the key, pointer and accessibility callbacks work on. The selection lies between anchor and
// cursor, in either order, and is empty where they meet. The root element holds this state through
// keep_alive, so root is a plain pointer here: an owning one would keep both alive for good.
struct LineEditState {
  LineEdit control;
  Element* root = nullptr;
  Property<float> scroll{0};  // how far the line is moved left

  std::string text() const { return control.text.peek(); }
  // The stored offset may no longer suit the text once that was changed, so it is brought onto a
  // boundary at each read rather than trusted.
  int cursor() const { return on_boundary(text(), control.cursor.peek()); }
  int anchor() const { return on_boundary(text(), control.anchor.peek()); }
  bool editable() const { return control.enabled.peek() && !control.read_only.peek(); }

  // When extending, the anchor stays and the selection reaches from it to the new cursor;
  // otherwise both meet and the selection is gone.
  void place(int cursor, bool extend) {
    control.cursor.set(cursor);
    if (!extend) control.anchor.set(cursor);
    keep_caret_in_view();
  }
  // Replaces the selection by `inserted`, within the size bound, and reports the edit.
  void replace_selection(std::string_view inserted) {
    std::string now = text();
    int low = std::min(cursor(), anchor()), high = std::max(cursor(), anchor());
    std::size_t kept_bytes = now.size() - std::size_t(high - low);
    // The selected bytes are going, so their room counts as free: were the bound 10, a text of 8
    // bytes with 3 selected would take 5 more. A text already over the bound has room for none.
    std::size_t room = kept_bytes < kMaxLineEditBytes ? kMaxLineEditBytes - kept_bytes : 0;
    std::string whole(inserted);
    // Cut where a character begins, so that no half character is kept.
    std::string kept = whole.substr(0, static_cast<std::size_t>(on_boundary(
                                           whole, static_cast<int>(std::min(room, whole.size())))));
    // Nothing to insert, or no room for it, and nothing selected: the text stays as it is and no
    // edit is reported.
    if (kept.empty() && low == high) return;
    now.replace(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low), kept);
    // The text is set before the cursor, since place measures and bounds offsets by the current
    // text. The callback comes last, when text, cursor and scroll agree.
    control.text.set(now);
    place(low + static_cast<int>(kept.size()), false);
    control.edited(now);
  }
  std::string selected() const {
    int low = std::min(cursor(), anchor()), high = std::max(cursor(), anchor());
    return text().substr(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low));
  }
  // The x of a byte offset inside the text box.
  float x_of(int offset) const {
    // The width of everything before the offset is its x, measured on bullets for a password. The
    // offset must lie within the text and on a boundary, as the callers see to.
    std::string prefix = text().substr(0, static_cast<std::size_t>(offset));
    return TextEngine::current()
        .measure(control_font(), shown_text(prefix, control.password.peek()))
        .natural_width;
  }
  // Moves the line as little as keeps the caret inside the box, and no further than its end.
  void keep_caret_in_view() {
    float inner = std::max(root->geometry().width - 2 * kPadding, 1.0f);
    float caret = x_of(cursor()), end = x_of(static_cast<int>(text().size()));
    float next = scroll.peek();
    // The 1s make room for the caret's own width. In a box 100 wide with the caret at 150, the
    // line moves by 51, which puts the caret at 99, the last place where it shows whole.
    if (caret - next > inner - 1) next = caret - inner + 1;
    if (caret < next) next = caret;
    // When text is deleted the upper bound falls, so the line slides back to the right instead of
    // leaving empty space after its end.
    scroll.set(std::clamp(next, 0.0f, std::max(end - inner + 1, 0.0f)));
  }
  // The character boundary nearest to x.
  int offset_at(float x) const {
    std::string now = text();
    std::vector<int> boundaries{0};
    for (int at = 0; at < int(now.size());) boundaries.push_back(at = next_boundary(now, at));
    // A binary search, so that only a few prefixes are measured; it relies on x growing with the
    // offset. With boundaries at 0, 10 and 20, an x of 14 finds 20 as the first not to its left,
    // then picks 10 as the nearer. A tie goes to the left one.
    auto first_right = std::partition_point(boundaries.begin(), boundaries.end(),
                                            [&](int offset) { return x_of(offset) < x; });
    if (first_right == boundaries.end()) return boundaries.back();
    if (first_right == boundaries.begin()) return 0;
    int right = *first_right, left = *(first_right - 1);
    return x - x_of(left) <= x_of(right) - x ? left : right;
  }
};

KeyResult control_key(LineEditState& s, const KeyEvent& event) {
  // Lower case lets the shortcuts work with Shift or Caps Lock on as well.
  std::string letter = event.text;
  std::transform(letter.begin(), letter.end(), letter.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  bool password = s.control.password.peek();
  if (letter == "a") {
    // The anchor goes to the start and the cursor extends to the end, so the whole text is
    // selected.
    s.control.anchor.set(0);
    s.place(static_cast<int>(s.text().size()), true);
  } else if (letter == "c") {
    // A password is not copied, but the key is still consumed.
    if (!password) Clipboard::current().write(s.selected());
  } else if (letter == "x") {
    if (password || !s.editable()) return KeyResult::Consume;
    // Written before the replacement, after which there is no selection left to read.
    Clipboard::current().write(s.selected());
    s.replace_selection({});
  } else if (letter == "v") {
    if (s.editable()) s.replace_selection(single_line(Clipboard::current().read()));
  } else {
    return KeyResult::Pass;
  }
  return KeyResult::Consume;
}

KeyResult key_pressed(LineEditState& s, const KeyEvent& event) {
  if (!s.control.enabled.peek()) return KeyResult::Pass;
  // Only keys without a name are taken as shortcuts. Control with a named key such as Left goes on
  // to the switch and acts as that key alone.
  if (event.modifiers.control && event.key == Key::None) return control_key(s, event);
  bool extend = event.modifiers.shift;
  std::string now = s.text();
  int cursor = s.cursor();
  bool selection = cursor != s.anchor();
  switch (event.key) {
    case Key::Left:
      // Without Shift, a selection collapses to its left edge rather than moving a character;
      // Right does the same with the right edge.
      s.place(selection && !extend ? std::min(cursor, s.anchor()) : previous_boundary(now, cursor),
              extend);
      return KeyResult::Consume;
    case Key::Right:
      s.place(selection && !extend ? std::max(cursor, s.anchor()) : next_boundary(now, cursor),
              extend);
      return KeyResult::Consume;
    case Key::Home:
      s.place(0, extend);
      return KeyResult::Consume;
    case Key::End:
      s.place(static_cast<int>(now.size()), extend);
      return KeyResult::Consume;
    case Key::Backspace:
    case Key::Delete:
      if (!s.editable()) return KeyResult::Consume;
      // With nothing selected, the anchor moves over the neighbouring character, and the
      // replacement below deletes that one-character selection. At the start of the text Backspace
      // finds no such character, so nothing changes and no edit is reported.
      if (!selection) {
        s.control.anchor.set(event.key == Key::Backspace ? previous_boundary(now, cursor)
                                                         : next_boundary(now, cursor));
      }
      s.replace_selection({});
      return KeyResult::Consume;
    case Key::Return:
      s.control.accepted(now);
      return KeyResult::Consume;
    case Key::Space:
    case Key::None: {
      std::string typed = single_line(event.text);
      // Keys that produce no printable text, and combinations with Alt or Meta, are left for
      // others to handle.
      if (typed.empty() || event.modifiers.alt || event.modifiers.meta) return KeyResult::Pass;
      // A read-only field swallows typed text without changing.
      if (s.editable()) s.replace_selection(typed);
      return KeyResult::Consume;
    }
    default:
      return KeyResult::Pass;
  }
}

ElementPtr make_box_text(LineEditState& s, bool placeholder) {
  Palette& p = Palette::current();
  auto label = make_text();
  auto& style = label->text();
  LineEdit& c = s.control;
  if (placeholder) {
    // The bindings capture a copy of the control's handle, not the reference s, which is gone by
    // the time they run.
    style.text.bind([c] { return c.placeholder.get(); });
    label->visible.bind([c] { return c.text.get().empty(); });
    style.color.bind([muted = p.muted] { return muted.get(); });
  } else {
    style.text.bind([c] { return shown_text(c.text.get(), c.password.get()); });
    style.color.bind([fg = p.foreground] { return fg.get(); });
  }
  style.vertical_alignment.set(VerticalAlignment::Center);
  return label;
}

// The text box: selection, text and cursor, clipped to the field inside its padding.
ElementPtr make_text_box(LineEditState& s) {
  Palette& p = Palette::current();
  LineEdit& c = s.control;
  Element* root = s.root;
  auto box = make_rectangle();
  box->rectangle().clip.set(true);
  box->x.set(kPadding);
  box->width.bind(
      [root] { return std::optional(std::max(root->geometry().width - 2 * kPadding, 0.0f)); });
  LineEditState* state = &s;
  // Reading the text and the offsets makes these follow them.
  auto x_at = [state, c](const Property<int>& offset) {
    // These two reads are for tracking only: x_of peeks at the text and the password flag, so
    // without them the caret and selection would stay put when either changes.
    c.text.get();
    c.password.get();
    return state->x_of(on_boundary(c.text.peek(), offset.get()));
  };
  float line = TextEngine::current().measure(control_font(), "").line_height;
  auto selection = make_rectangle();
  selection->y.bind([root, line] { return std::optional((root->geometry().height - line) / 2); });
  selection->height.set(line);
  // Taking the smaller x and the absolute distance draws the selection alike whichever way it was
  // made; it has no width when cursor and anchor meet.
  selection->x.bind([=] { return std::optional(std::min(x_at(c.cursor), x_at(c.anchor))); });
  selection->width.bind([=] { return std::optional(std::fabs(x_at(c.cursor) - x_at(c.anchor))); });
  selection->rectangle().background.bind(
      [accent = p.accent] { return Brush{accent.get().with_alpha(0.4f)}; });
  auto caret = make_rectangle();
  caret->y.bind([root, line] { return std::optional((root->geometry().height - line) / 2); });
  caret->height.set(line);
  caret->width.set(1);
  caret->x.bind([=] { return std::optional(x_at(c.cursor)); });
  caret->visible.bind([c] { return c.has_focus.get() && c.enabled.get(); });
  caret->rectangle().background.bind([fg = p.foreground] { return Brush{fg.get()}; });
  auto line_box = make_group();
  line_box->x.bind([scroll = s.scroll] { return std::optional(-scroll.get()); });
  // Moved left by the scroll and widened by as much, the group keeps its right edge at the box's
  // right edge.
  line_box->width.bind([=, box = box.get(), scroll = s.scroll] {
    return std::optional(box->geometry().width + scroll.get());
  });
  // Children are painted in the order added: the selection lies beneath the text and the caret on
  // top.
  line_box->add(selection);
  line_box->add(make_box_text(s, true));
  line_box->add(make_box_text(s, false));
  line_box->add(caret);
  box->add(line_box);
  return box;
}

void add_look(LineEditState& s, Element& root) {
  Palette& p = Palette::current();
  auto frame = make_rectangle();
  auto& style = frame->rectangle();
  style.border_radius.set(kRadius);
  style.border_width.set(1);
  style.background.bind([control = p.control] { return Brush{control.get()}; });
  style.border_color.bind([focused = s.control.has_focus, accent = p.accent, border = p.border] {
    return focused.get() ? accent.get() : border.get();
  });
  root.add(frame);
  root.add(make_text_box(s));
}

void add_pointer(LineEditState& s, Element& root) {
  auto area = make_pointer_area();
  auto& pointer = area->pointer_area();
  pointer.cursor.set(CursorShape::Text);
  pointer.enabled.bind([enabled = s.control.enabled] { return enabled.get(); });
  LineEditState* state = &s;
  pointer.on_pressed = [state](const PointerEvent& event) {
    // From the field's x to the line's: the padding comes off and the hidden part is added. A
    // press at 50 with the line scrolled by 30 is at 50 - 8 + 30 = 72.
    state->place(state->offset_at(event.position.x - kPadding + state->scroll.peek()), false);
  };
  pointer.on_moved = [state, pressed = pointer.pressed](const PointerEvent& event) {
    // Moves count only while pressed; they extend from the anchor that the press set.
    if (pressed.peek())
      state->place(state->offset_at(event.position.x - kPadding + state->scroll.peek()), true);
  };
  root.add(area);
}

}  // namespace

LineEdit make_line_edit() {
  auto state = std::make_shared<LineEditState>();
  LineEdit made = state->control;
  made.root = make_control_root(made.enabled, made.has_focus);
  Element& root = *made.root;
  state->root = &root;
  auto& scope = root.focus_scope();
  // The state's control was copied before the root was made, so the focus property is handed to it
  // again; the caret and the border follow that one.
  state->control.has_focus = made.has_focus;
  auto enabled = made.enabled;
  root.min_width.set(2 * kPadding + 16);
  root.preferred_width.set(160);
  root.min_height.set(kHeight);
  root.preferred_height.set(kHeight);
  root.vertical_stretch.set(0);
  add_look(*state, root);
  add_pointer(*state, root);
  LineEditState* s = state.get();
  scope.on_key_pressed = [s](const KeyEvent& event) { return key_pressed(*s, event); };
  Accessible& a = root.accessible();
  a.role.set(Role::TextInput);
  // A password is reported as an empty value, so that assistive tools do not receive it.
  a.value.bind([password = made.password, text = made.text] {
    return password.get() ? std::string() : text.get();
  });
  a.label.bind([placeholder = made.placeholder] { return placeholder.get(); });
  a.enabled.bind([enabled] { return enabled.get(); });
  a.actions = {Action::SetValue};
  a.perform = [s](Action, std::string_view text) {
    if (!s->editable()) return;
    // Selecting everything first lets the new value take the same path as typed text, with the
    // size bound, the cursor placement and the edit report. SetValue is the only action offered,
    // so the action itself is not looked at.
    s->control.anchor.set(0);
    s->control.cursor.set(static_cast<int>(s->text().size()));
    s->replace_selection(single_line(text));
  };
  // The callbacks above hold the state by plain pointer; this is what keeps it alive as long as
  // the root.
  root.keep_alive = state;
  return made;
}

}  // namespace qel_toolkit
