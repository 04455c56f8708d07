#pragma once

// Pieces the standard controls share: the focus frame, number texts, the saturated 32-bit
// conversion and key tests.

#include <optional>
#include <string>
#include <string_view>

#include "qel_toolkit/controls.h"

namespace qel_toolkit {

// The focus indication: an accent ring `outset` beyond the owner's box, shown while `shown`.
ElementPtr make_focus_frame(Element& owner, Property<bool> shown, float outset, float radius);

// The shortest decimal text that reads back as the same value ("50", "0.25", "-3").
std::string decimal(double value);
// The whole text as a number, or nothing ("-", "", " 1" and "1x" are not numbers).
std::optional<double> read_number(std::string_view text);
// Truncated to a 32-bit integer: below the range gives its lowest value, above its highest,
// not-a-number 0.
int saturate_to_int(double value);

bool is_space(const KeyEvent& event);
bool is_return(const KeyEvent& event);

// A control's root: a focus scope enabled with the control and dimmed while it is not, whose
// has-focus property becomes the control's.
ElementPtr make_control_root(const Property<bool>& enabled, Property<bool>& has_focus);

// The font of the controls' text.
inline Font control_font() { return {FontFamily::Sans, 13, 400}; }

}  // namespace qel_toolkit
