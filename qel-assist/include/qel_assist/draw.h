#pragma once

// What the assist hands to the headset loop and the desktop view to draw, as poses and sizes
// only: the overlay marks on the pane or flat in the diorama's scene, the side keys right of
// the pane and the pad keys left of it, the heads-up item on a pane, the settings panel's
// place, and the touch deck's widgets. The pictures are glass atlas tiles, chosen by the icon a
// label names.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qel_assist/headset.h"
#include "qel_assist/overlay.h"
#include "qel_assist/touch.h"
#include "qel_render/glass/tile.h"

namespace qel_assist::draw {

using headset::Mat4;
using headset::Quad;
using headset::Screen;
using qel_render::glass::Icon;
using qel_render::glass::Widget;

// "cross:OK" is the cross with its text; a few words name icons; any other text is itself.
Icon icon_of(std::string_view label);

// One item in the room: the pose's columns are its axes, its normal and its centre; it is the
// unit quad on the first two axes, scaled by `size`.
struct Placed {
  Mat4 pose{};
  std::array<float, 2> size{1, 1};
  Widget look;
};

// A key to draw beside the pane; state 0 plain, 1 pointed, 4 on.
struct KeyMark {
  std::string label;
  std::uint8_t state = 0;
};

// Count keys in a column right of the pane, or mirrored to its left.
std::vector<std::pair<std::uint32_t, Quad>> side_keys(const Screen& view, std::uint32_t count);
std::vector<std::pair<std::uint32_t, Quad>> pad_keys(const Screen& view, std::uint32_t count);

// The key caps of a column's quads and their marks, as many as both have.
std::vector<Placed> keys(std::span<const std::pair<std::uint32_t, Quad>> column,
                         std::span<const KeyMark> marks, const Screen& view);

// The marks that can be placed, then the side keys, then the pad keys.
std::vector<Placed> room(std::span<const overlay::Mark> marks, const Screen& view,
                         std::span<const KeyMark> side, std::span<const KeyMark> pad);

// The screen pane as the panel sees it: its distance, width and height in metres.
struct ScreenPane {
  float distance = 0, width = 0, height = 0;
};
using PanelView = std::variant<ScreenPane, qel_render::enhanced::diorama::Table>;
// The settings panel's rectangle, facing the seat; aspect is its height over its width.
Quad panel(const Mat4& seat_pose, const PanelView& view, float aspect);

// A pose and the item's size in metres.
struct OnPane {
  Mat4 pose{};
  std::array<float, 2> size{};
};
// An item of w × h pixels at the top left of a pane.
OnPane hud(const Mat4& pane_pose, float pane_width, float pane_height, std::uint32_t width,
           std::uint32_t height, float pixel_scale);
// The same on the diorama's pane, at the angular size it would have on a 3 m screen 2.5 m away.
OnPane pane_hud(const headset::DioramaSpace& space, std::uint32_t width, std::uint32_t height,
                float pixel_scale);

// One touch widget on the desktop window.
struct DeckWidget {
  Widget look;
  touch::Rect rect;  // window pixels
  std::uint32_t tile = 128;
  float opacity = 1;
};

// The deck's widgets, then its stick while one shows. Toggles: byte 0 auto-advance, byte 1 the
// look view, byte 2 running by default.
std::vector<DeckWidget> deck_widgets(const touch::Deck& deck, std::uint32_t toggles, float opacity);
// A round button for a square rect, else a key cap as wide as the rect or twice its height.
DeckWidget deck_widget(std::string_view label, std::uint8_t state, const touch::Rect& rect);

}  // namespace qel_assist::draw
