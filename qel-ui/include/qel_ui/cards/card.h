#pragma once

// The frame every card of the panel is built on, and its labelled row. A card is a column of
// an optional one-line caption and the card box, a rounded translucent rectangle holding the
// content column, whose cells are the card's rows in order at the content width (the card's
// width less 28). A card's height for a width follows from its cells at that width; an absent
// conditional cell takes no room and no spacing.
//
// A row is a wrapping label on the left taking all spare width and the control on the right
// at its preferred width, centred in the row's height and never lower than its minimum
// height (at the row's top when the row is lower than that).
//
// `make_card` gives a `Card`: an optional one-line caption (12/600, #A8FFFFFF, 6 below
// the top and 7 above the box; none, no padding) over the card box (#08FFFFFF, 1-pixel #17FFFFFF
// border, radius 10, a group box named by the title) holding the content column (padding 12 above,
// 14 below and at the sides, spacing 12); `add_conditional_cell` a cell while its condition holds,
// made before the next layout. A card asks for its height at its width and never stretches.
// `make_row` gives a `Row`: the wrapping 13-pixel #EBFFFFFF label taking the spare width, 16, the
// control at its preferred width and height, centred, at the top when the row is lower than its
// minimum; too narrow for the label's words beside the control, the control goes 6 under the label,
// at the start. `make_value_group`: a 104-wide `NumberBox`, 8, the unit text (12, #A8FFFFFF) in at
// least 24.

#include <cstdint>
#include <functional>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/widgets/number_box.h"

namespace qel_ui::cards {

inline constexpr float kCardCaptionGap = 7, kCardCaptionTop = 6;
inline constexpr float kCardCaptionSize = 12;
inline constexpr int kCardCaptionWeight = 600;
inline constexpr std::uint32_t kCardCaptionColor = 0xA8FFFFFF;
inline constexpr std::uint32_t kCardFill = 0x08FFFFFF, kCardBorder = 0x17FFFFFF;
inline constexpr float kCardRadius = 10;
inline constexpr float kCardSpacing = 12;
inline constexpr float kCardPaddingTop = 12, kCardPaddingBottom = 14, kCardPaddingSide = 14;

inline constexpr float kRowSpacing = 16, kRowLabelSpacing = 2;
// Between the label and the control of a row too narrow to hold them side by side.
inline constexpr float kRowStackedSpacing = 6;
inline constexpr float kRowLabelSize = 13;
inline constexpr std::uint32_t kRowLabelColor = 0xEBFFFFFF;

inline constexpr float kValueBoxWidth = 104, kValueGroupSpacing = 8, kUnitMinWidth = 24;
inline constexpr float kUnitSize = 12;
inline constexpr std::uint32_t kUnitColor = 0xA8FFFFFF;

struct Card {
  qel_toolkit::ElementPtr root;     // the column of caption and box, id "card"
  qel_toolkit::ElementPtr caption;  // the caption's text, or null without one
  qel_toolkit::ElementPtr box;      // the card box, an accessible group named by the title
  qel_toolkit::ElementPtr content;  // the content column; add the cells to it
};
// Without a caption the box is the card's only cell and nothing pads it.
Card make_card(std::string title, bool with_caption);
// A text that follows `shown`, wraps at words, takes no minimum width and is read as what it
// shows: a card's notes and status lines.
qel_toolkit::ElementPtr make_wrapped_text(std::function<std::string()> shown, const char* id,
                                          float size, std::uint32_t color);
// A card whose caption line shows its own text rather than the title.
Card make_captioned_card(std::string title, std::string caption);

// A cell that exists while `condition` holds (made afresh each time it turns true, before the
// next layout), taking its place among the content's cells.
void add_conditional_cell(Card& card, std::function<bool()> condition,
                          std::function<qel_toolkit::ElementPtr()> make);

struct Row {
  qel_toolkit::ElementPtr root;   // id "row"
  qel_toolkit::ElementPtr label;  // the label text
  qel_toolkit::ElementPtr control_column;
};
// The control keeps its own vertical limits but never stretches beyond its preferred height.
Row make_row(std::string label, qel_toolkit::ElementPtr control);

// The control of a number row with a unit: the number box exactly 104 wide, 8, the unit text
// in a cell at least 24 wide.
struct ValueGroup {
  qel_toolkit::ElementPtr root;  // id "value-group"
  widgets::NumberBox number;
  qel_toolkit::ElementPtr unit;
};
ValueGroup make_value_group(const PadFocus& pad, std::string unit);

}  // namespace qel_ui::cards
