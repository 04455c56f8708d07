#pragma once

// The settings panel as the desktop shows it, for the window goldens of every section: a host
// with the panel open on a section in the 1280 x 800 window (a 640-wide panel: the wide
// layout) or a 456 x 800 one (a 440-wide panel: the narrow layout), presented, the screen
// captured on the private X server and the panel's rectangle cut out of it. A section taller
// than the panel is captured at each scroll offset it takes to see it all. SDL2 reports scale 1
// only, so scale 2 stays with the panel harness. QEL_UPDATE_GOLDEN=1 writes the goldens.

#include <SDL2/SDL.h>

#include <algorithm>
#include <expected>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace qel_desktop::testing {

enum class Arrangement { Wide, Narrow };

// The offsets that show a section of that content height in a viewport of that height: one a
// viewport apart, the last flush with the content's end.
inline std::vector<float> scroll_offsets(float content, float viewport) {
  std::vector<float> offsets{0};
  if (!(viewport > 0)) return offsets;
  const float last = content - viewport;
  while (offsets.back() < last) offsets.push_back(std::min(offsets.back() + viewport, last));
  return offsets;
}

class PanelWindowTest : public HostTest {
 protected:
  // The host with the panel shown on the section, no disc unless given: the panel over the
  // black window.
  ::testing::AssertionResult open_panel(Arrangement arrangement, int section = 0,
                                        std::optional<std::filesystem::path> disc = {}) {
    if (arrangement == Arrangement::Narrow) {
      if (auto made = reopen_window(456); !made) return made;
    }
    return open_panel_here(section, std::move(disc));
  }
  // The host with the panel on the section in a window of that width (the panel 16 narrower).
  ::testing::AssertionResult open_panel_in(std::uint32_t window_width, int section,
                                           std::optional<std::filesystem::path> disc = {}) {
    if (auto made = reopen_window(window_width); !made) return made;
    return open_panel_here(section, std::move(disc));
  }

 private:
  // A screen of the window's size: xwd reads a screen that shows the root's visual beside the
  // window's in another pixel format.
  ::testing::AssertionResult reopen_window(std::uint32_t width) {
    window_.reset();
    sdl_.reset();
    server_.reset();
    auto server = qel_testkit::Xvfb::start(width, 800);
    if (!server) return ::testing::AssertionFailure() << server.error();
    server_.emplace(std::move(*server));
    auto sdl = qel_host::sdl::Sdl::init();
    if (!sdl) return ::testing::AssertionFailure() << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = qel_host::sdl::Window::open("Tessalune Ostravel", static_cast<int>(width), 800);
    if (!window) return ::testing::AssertionFailure() << window.error();
    window_.emplace(std::move(*window));
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult open_panel_here(int section,
                                             std::optional<std::filesystem::path> disc) {
    Options options;
    options.show_settings = true;
    options.disc = std::move(disc);
    if (auto made = make_host(options); !made) return made;
    host_->view().set_scene(std::make_unique<qel_host::view::StandInScene>());
    panel().panel().set_selected_section(section);
    return ::testing::AssertionSuccess();
  }

 protected:
  // Presents a frame and cuts the panel's rectangle out of the screen, opaque.
  std::expected<qel_toolkit::Frame, std::string> capture_panel() {
    if (auto presented = frame_after_a_period(); !presented)
      return std::unexpected(presented.message());
    auto screen = server_->capture_root();
    if (!screen) return std::unexpected(screen.error());
    int left = 0, top = 0;
    SDL_GetWindowPosition(window_->sdl_window(), &left, &top);
    const auto [window_width, window_height] = window_->pixel_size();
    const auto [width, height] = panel().size();
    const auto centred = [](std::uint32_t window, std::uint32_t side) {
      return window > side ? (window - side) / 2 : 0u;
    };
    const std::uint32_t x0 = static_cast<std::uint32_t>(left) + centred(window_width, width);
    const std::uint32_t y0 = static_cast<std::uint32_t>(top) + centred(window_height, height);
    if (x0 + width > screen->width || y0 + height > screen->height)
      return std::unexpected("the panel lies outside the screen");
    qel_toolkit::Frame cut{width, height,
                           std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* from =
            &screen->rgba[(std::size_t{y0 + y} * screen->width + x0 + x) * 4];
        std::uint8_t* to = &cut.rgba[(std::size_t{y} * width + x) * 4];
        std::copy(from, from + 3, to);
        to[3] = 255;
      }
    }
    return cut;
  }

  // Matches the panel at each scroll offset of its section with golden/panel/NAME.png, then
  // NAME_1.png and on for the further offsets.
  void expect_goldens(const std::string& name) {
    qel_toolkit::ScrollView scroll = panel().panel().elements().section_scroll;  // handles
    // A frame first, so that the section is laid out.
    ASSERT_TRUE(frame_after_a_period());
    const float content = scroll.content->geometry().height;
    const float viewport = scroll.viewport->geometry().height;
    const std::vector<float> offsets = scroll_offsets(content, viewport);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      scroll.offset_y.set(offsets[i]);
      auto captured = capture_panel();
      ASSERT_TRUE(captured) << captured.error();
      const std::string file = name + (i == 0 ? "" : "_" + std::to_string(i)) + ".png";
      auto matched = qel_toolkit_testkit::match_golden(
          *captured, std::filesystem::path(QEL_DESKTOP_PANEL_GOLDEN) / file,
          std::filesystem::path(QEL_DESKTOP_TEST_OUTPUT) / "panel", tolerance);
      EXPECT_TRUE(matched) << file << ": " << matched.error().message;
    }
  }

  // The card scrolled to the view's top, or its end to the view's bottom, past its fades,
  // matched with golden/panel/NAME.png.
  void expect_card(qel_ui::panel::Card card, const std::string& name, bool at_end = false) {
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(frame_after_a_period());
    qel_ui::panel::SettingsPanel& p = panel().panel();
    qel_toolkit::ScrollView scroll = p.elements().section_scroll;  // handles
    const auto& place = p.elements().card_slots[static_cast<std::size_t>(card)];
    // The place holds a conditional slot, which holds the card's holder.
    ASSERT_FALSE(place->children().empty());
    ASSERT_FALSE(place->children()[0]->children().empty());
    const qel_toolkit::Element& holder = *place->children()[0]->children()[0];
    const float top = holder.window_geometry().y - scroll.content->window_geometry().y;
    const float viewport = scroll.viewport->geometry().height;
    const float last = scroll.content->geometry().height - viewport;
    const float end = top + holder.geometry().height - viewport;
    scroll.offset_y.set(std::clamp(at_end ? end : top, 0.0f, last));
    auto captured = capture_panel();
    ASSERT_TRUE(captured) << captured.error();
    auto matched = qel_toolkit_testkit::match_golden(
        *captured, std::filesystem::path(QEL_DESKTOP_PANEL_GOLDEN) / (name + ".png"),
        std::filesystem::path(QEL_DESKTOP_TEST_OUTPUT) / "panel", tolerance);
    EXPECT_TRUE(matched) << name << ": " << matched.error().message;
  }
  // The field read as "Bind " + action, activated as assistive technology does.
  void start_capture(const std::string& action) {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window())) {
      if (node.role == qel_toolkit::Role::Button && node.label == "Bind " + action) {
        ASSERT_TRUE(qel_toolkit::invoke(*node.element, qel_toolkit::Action::Default));
        return;
      }
    }
    ADD_FAILURE() << "no field for " << action;
  }

  // A whole panel is large: only a handful of pixels may differ.
  qel_toolkit_testkit::Tolerance tolerance{2, 0.00002};
};

}  // namespace qel_desktop::testing
