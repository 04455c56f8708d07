#pragma once

// Fixed input assignments: a key cap shows one key, button or gesture name, and a control row
// an action's caption beside one cap per name. Neither takes input or reads a panel global.
//
// `make_keycap` gives a `Keycap` (20 high, its text's width plus 12; an empty name
// shows a dim em dash without border or fill), `make_control_row` a `ControlRow`: a wrapping
// caption and one cap per entry of the `keys` model, flush right at the top.

#include <cstdint>
#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_toolkit/model.h"

namespace qel_ui::widgets {

inline constexpr float kKeycapHeight = 20;
inline constexpr float kKeycapSidePadding = 6;
inline constexpr float kKeycapRadius = 4;
inline constexpr float kKeycapFontSize = 11;
inline constexpr const char* kUnassignedKey = "\u2014";  // the em dash
inline constexpr std::uint32_t kKeycapFill = 0x12FFFFFF, kKeycapBorder = 0x1FFFFFFF;
inline constexpr std::uint32_t kKeycapText = 0xEBFFFFFF, kKeycapUnassignedText = 0x73FFFFFF;

inline constexpr float kControlRowSpacing = 12;
inline constexpr float kKeycapSpacing = 4;
inline constexpr float kControlRowCaptionSize = 12.5f;
inline constexpr std::uint32_t kControlRowCaptionColor = 0xA8FFFFFF;

// One cap, 20 high and its shown text's width plus 12 wide. An empty `text` shows a dim em
// dash without border or fill.
struct Keycap {
  qel_toolkit::ElementPtr root;   // the cap rectangle, id "root"
  qel_toolkit::ElementPtr label;  // its text, id "label"
  qel_toolkit::Property<std::string> text;
};
Keycap make_keycap(std::string text = {});

// An action's caption, wrapping, and its caps flush right at the top of the row, in the
// order of `keys`. A changed entry restyles its own cap only.
struct ControlRow {
  qel_toolkit::ElementPtr root;  // a horizontal box
  qel_toolkit::Property<std::string> label;
  qel_toolkit::Property<qel_toolkit::ModelPtr<std::string>> keys;
  qel_toolkit::ElementPtr caption, caps;
};
ControlRow make_control_row(std::string label = {}, std::vector<std::string> keys = {});

}  // namespace qel_ui::widgets
