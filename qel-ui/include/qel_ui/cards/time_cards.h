#pragma once

// The Time section's three cards, top to bottom: Rewind (the history switch, the interval and
// the history length in whole seconds, each bounding the other, the host's status line and
// "Hold to rewind"), Fast-forward (the start and stop button and the rate slider with a tick
// and a label under each stop) and Pause (pausing while the window lacks the focus). Each
// control shares its panel property; only the user's edits call the panel's callbacks.
//
// the Time section's cards and `add_time_cards`: Rewind (the
// history switch; "Interval" and "History length" in 104-wide number boxes with their "s", bounded
// live by 1 … min(`rewind_interval_max`, history) and interval … `rewind_history_max`; the 11.5
// `time_status` beside "Hold to rewind"; watchers that write the fields' focus flags and send
// `rewind_held` at each change of the hold, after the event), Fast-forward (the start or stop
// button asking for action 4 at the row's right end; the "Speed" slider over `fast_forward_rates`
// tied both ways to `fast_forward_position`, each move snapped to a stop and sent when it differs
// from `fast_forward_rate`; a tick and a label under each stop, 10 in from each end, the labels on
// two lines below a 380 content width, a single stop in the middle) and Pause (one switch);
// `rate_stop_centre`.

#include <cstdint>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr float kTimeUnitMinWidth = 12;
inline constexpr float kTimeStatusSize = 11.5f;
inline constexpr std::uint32_t kTimeStatusColor = 0xA8FFFFFF;
inline constexpr int kToggleFastForwardAction = 4;
inline constexpr float kRateTickStrip = 7, kRateTickTall = 7, kRateTickShort = 4;
inline constexpr float kRateLabelHeight = 16, kRateLabelWidth = 30, kRateUncappedWidth = 58;
inline constexpr float kRateLabelSize = 11, kRateLabelDrop = 18, kRateNarrowWidth = 380;
inline constexpr float kRateStopInset = 10;
inline constexpr std::uint32_t kRateDim = 0x73FFFFFF, kRateBright = 0xEBFFFFFF;

// The centre of stop `index` of `count` across a strip `width` wide: 10 in from each end, and
// a single stop in the middle.
float rate_stop_centre(int index, int count, float width);

qel_toolkit::ElementPtr make_rewind_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_fast_forward_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_pause_card(panel::SettingsPanel& panel);

// Fills the Time section's three card slots.
void add_time_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards
