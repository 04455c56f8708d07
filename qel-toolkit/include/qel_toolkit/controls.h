#pragma once

// The standard controls: switch, push button, slider, spin box, line edit, scroll view and
// the about badge, with the palette they draw in. Each is made by a function that returns its
// root element and its interface: properties (handles; copies share the property, so `link`
// joins a control's state with its user's) and callbacks. A control answers its own input
// and accessibility; the window only delivers events.
//
// `make_switch`, `make_button`, `make_slider`, `make_spin_box`, `make_line_edit`,
// `make_scroll_view`, `make_about_badge`, each returning its root and its properties and callbacks;
// `Palette::current()` (accent #FF60CDFF in the dark scheme).
//
// The controls, as chosen here once (lengths in logical pixels):
//
// Switch: 36 x 20 pill, a 12-pixel knob sliding in 120 ms; checked draws the accent track with a
// dark knob, unchecked a muted outline. Click, Space (not its repeats) or the default action flip
// `checked` and report `toggled` once. Its text is its accessible label only; it draws no caption.
//
// Push button: at least 32 x 32, preferred width its text plus 24, radius 4; hover and press shade
// the face; `primary` draws the accent face with dark text. Click, Space or Return (presses, not
// repeats) and the default action report `clicked`.
//
// Slider: 20 high, preferred 160 wide, a 4-pixel track and a 16-pixel thumb; the track runs between
// the thumb's centres at the two ends. Keys and the pointer follow the rules in `controls.h`; the
// wheel passes on. Value step for accessibility: the smaller of the step and a hundredth of the
// range. No default action.
//
// Spin box: at least 128 x 30, a line edit with two 24-wide step buttons (chevrons) on the right;
// the wheel over it steps. Up and Down step while its field has the focus (the field is the focus
// scope; `has_focus` is the field's). Value step for accessibility: a hundredth of the range. No
// default action.
//
// Line edit: 32 high, padding 8, text 13; a 1-pixel caret while focused, the selection in the
// accent at 40 %, the border in the accent while focused; a line longer than the box moves left as
// little as keeps the caret in view. Password mode shows one bullet per character and reports no
// value to accessibility.
//
// Focus frames: a 2-pixel accent ring 2 (button), 3 (switch) or 2 around the thumb (slider) pixels
// outside the control; the line edit's is its accent border.
//
// Scroll view: 6-pixel bars, 2 from the edges, shown only for a direction that overflows, drawn
// over the content; dragging a thumb scrolls (a press on the bar beside it does not).
//
// About badge: the layer's logo (an accessible image labelled with its tag line) over a text with
// "qel toolkit" and its version, then the tag line; at most 120 high. It reacts to no input: the
// layer opens no links.

#include <string>

#include "qel_toolkit/element.h"
#include "qel_toolkit/input.h"

namespace qel_toolkit {

enum class ColorScheme { Dark, Light };

// The colours the controls draw in, following the scheme.
struct Palette {
  static Palette& current();  // the UI thread's

  Property<ColorScheme> scheme{ColorScheme::Dark};
  Property<Color> accent;             // #FF60CDFF in the dark scheme
  Property<Color> accent_foreground;  // text and marks drawn on the accent
  Property<Color> background;
  Property<Color> foreground;
  Property<Color> muted;    // secondary text, unchecked tracks
  Property<Color> control;  // a control's face, and its hovered and pressed faces
  Property<Color> control_hovered;
  Property<Color> control_pressed;
  Property<Color> border;
};

// An on/off switch: a click, Space or its default action flips `checked` and reports the new
// state once. Its text is its accessible label; it is not drawn (its user draws a caption).
struct Switch {
  ElementPtr root;
  Property<bool> checked{false};
  Property<std::string> text;
  Property<bool> enabled{true};
  Property<bool> has_focus;
  Callback<bool> toggled;
};
Switch make_switch();

// A push button: a click (press and release inside), Space or Return while focused, or its
// default action report `clicked`. `pressed` follows the pointer: true from the press to the
// release, wherever the pointer goes. At least 32 x 32.
struct Button {
  ElementPtr root;
  Property<std::string> text;
  Property<bool> primary{false};  // the accent style
  Property<bool> enabled{true};
  Property<bool> pressed;
  Property<bool> has_focus;
  Callback<> clicked;
};
Button make_button(std::string text = {});

// A horizontal slider. A value from the user is clamped to the bounds and dropped when it is
// within 1e-6 of the current value; otherwise it is stored and reported by `changed`. Left and
// Right step (when `step` > 0), Home and End go to the bounds; letting go of those keys or of
// the pointer reports `released`. A press on the track away from the thumb jumps there; a drag
// moves the value in proportion to the distance along the track.
struct Slider {
  ElementPtr root;
  Property<float> value{0};
  Property<float> minimum{0};
  Property<float> maximum{100};
  Property<float> step{1};
  Property<bool> enabled{true};
  Property<std::string> label;  // accessible only
  Property<bool> has_focus;
  Callback<float> changed;
  Callback<float> released;
};
Slider make_slider();

// A single-line text field: typing, selection (Shift with the arrows, Home and End; Ctrl+A),
// copy, cut and paste through the clipboard (never in password mode), Return reports
// `accepted`. Text is kept to kMaxLineEditBytes; pasted line breaks are dropped.
struct LineEdit {
  ElementPtr root;
  Property<std::string> text;
  Property<std::string> placeholder;
  Property<bool> password{false};  // shown as bullets, never copied
  Property<bool> enabled{true};
  Property<bool> read_only{false};
  Property<HorizontalAlignment> alignment{HorizontalAlignment::Left};
  // Byte offsets into the text, on character boundaries; the selection runs between them.
  Property<int> cursor{0};
  Property<int> anchor{0};
  Property<bool> has_focus;
  Callback<std::string> edited;    // after each change of the text by the user
  Callback<std::string> accepted;  // Return
};
inline constexpr std::size_t kMaxLineEditBytes = 65536;
LineEdit make_line_edit();

// A whole-number field with step buttons. An update to n is taken only when n equals the
// value or lies within the bounds (nothing is clamped); a taken update stores n and reports
// `edited`, also when n equals the old value. Steps (buttons, Up and Down, the wheel, the
// accessible actions) request value ± step in double precision, saturated to 32 bits. Typed
// text that reads as a number 1e-6 or more away from the value updates it (truncated); text
// that is not a number is replaced by the value's; an empty text stays; Return restores it.
struct SpinBox {
  ElementPtr root;
  Property<int> value{0};
  Property<int> minimum{0};
  Property<int> maximum{100};
  Property<int> step{1};
  Property<bool> enabled{true};
  Property<bool> read_only{false};
  LineEdit field;
  Property<bool> has_focus;  // the field's
  Callback<int> edited;
};
SpinBox make_spin_box();

// A viewport over `content` with a bar for each direction that overflows.
struct ScrollView {
  ElementPtr root;
  ElementPtr viewport;  // the flickable
  ElementPtr content;
  Property<float> offset_x;
  Property<float> offset_y;
  Property<bool> interactive;  // drag panning
  Property<bool> mouse_drag;   // a mouse drag pans too, not only a touch
};
ScrollView make_scroll_view(ElementPtr content);

// The layer's credit: its logo over its name and version. Pressing it does nothing (the
// layer opens no links).
ElementPtr make_about_badge();
inline constexpr const char* kToolkitVersion = "1.0";

}  // namespace qel_toolkit
