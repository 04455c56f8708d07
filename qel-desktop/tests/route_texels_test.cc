// The README's route on the default settings at scale 1, where the game's own windows move:
// the status screen sliding in (frames 1800 to 1827) and out (1887 to 1894) and the shop's
// window opening (4650) and closing (4860), windows the game turns through the geometry
// coprocessor over the field's picture put back. On every one of those frames the view's
// picture is the console's, letters and portraits included. The host in the suite's process
// plays the synthetic disc with the route (qel-headless/slice_route.json) held on its pad.

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "host_fixture.h"
#include "qel_core/json/json.h"
#include "qel_disc/known_discs.h"
#include "view_pictures.h"

namespace qel_desktop::testing {
namespace {

namespace graphics = qel_settings::graphics;
namespace json = qel_core::json;

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";

// Frames compared in one play: the route runs under the Original renderer, which keeps no
// trace, up to 50 frames before the first.
struct Frames {
  const char* name;
  std::vector<std::uint64_t> frames;
};

void PrintTo(const Frames& f, std::ostream* out) { *out << f.name; }

std::vector<std::uint64_t> every(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> frames;
  for (std::uint64_t f = first; f <= last; f++) frames.push_back(f);
  return frames;
}

std::vector<std::uint64_t> status_screen() {
  std::vector<std::uint64_t> frames = every(1800, 1827);
  for (const std::uint64_t f : every(1887, 1894)) frames.push_back(f);
  return frames;
}

// Whether the frame the view shows draws a window the game projects: a traced primitive with a
// projection, the status screen's and the shop's windows as they move.
bool projects_a_window(const std::vector<qel_gpu::trace::TraceOp>& ops) {
  for (const qel_gpu::trace::TraceOp& op : ops)
    if (const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op); p && p->projection)
      return true;
  return false;
}

class RouteTexels : public HostTest, public ::testing::WithParamInterface<Frames> {
 protected:
  ::testing::AssertionResult use(graphics::Renderer renderer) {
    graphics::Graphics g;
    g.renderer = renderer;
    g.internal_scale = 1;
    const auto applied =
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}});
    if (!applied) return ::testing::AssertionFailure() << applied.error().message();
    return ::testing::AssertionSuccess();
  }
};

TEST_P(RouteTexels, TheMovingWindowsAreTheConsolesPicture) {
  const std::vector<std::uint64_t>& wanted = GetParam().frames;
  ASSERT_TRUE(use(graphics::Renderer::Original));
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  Options options;
  options.disc = kDisc;
  ASSERT_TRUE(make_host(options));
  const std::optional<json::Value> presses = route_schedule(QEL_SLICE_ROUTE);
  ASSERT_TRUE(presses) << "the route does not read";
  ASSERT_TRUE(host_->game()->schedule(*presses));
  while (frames() < wanted.front() - 50) ASSERT_TRUE(frame_after_a_period());
  ASSERT_TRUE(use(graphics::Renderer::Ostravel));
  std::size_t projected = 0;
  for (const std::uint64_t frame : wanted) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    while (frames() < frame) ASSERT_TRUE(frame_after_a_period());
    const auto& r = enhanced_view(*host_).frame().renderer;
    ASSERT_EQ(r.scale, 1u);
    projected += projects_a_window(r.ops);
    EXPECT_TRUE(the_consoles_at_the_limits(console_picture(*host_), presented_picture(*host_)));
  }
  EXPECT_EQ(projected, wanted.size()) << "frames whose window the game projects";
}

INSTANTIATE_TEST_SUITE_P(Route, RouteTexels,
                         ::testing::Values(Frames{"StatusScreen", status_screen()},
                                           Frames{"Shop", {4650, 4860}}),
                         [](const ::testing::TestParamInfo<Frames>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qel_desktop::testing
