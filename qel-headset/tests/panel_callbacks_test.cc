// Headset play's panel callbacks on the real settings panel (its bridge at the headset's 880 by
// 1120 pixels and scale 2, on lavapipe): what the panel's buttons leave in the loop's cells, and
// a Recenter from the panel carried out as the scripted recentre is.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "qel_headset/controls.h"
#include "qel_headset/operations.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_settings/service.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_headset {
namespace {

using operations::AppAction;
using operations::AppRequest;

// A panel callback writes into the cells that wire_panel returns, and the tests read those cells
// in place of the play loop. Nothing is carried out here unless a test passes a request to operate
// itself.
class PanelCallbacks : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the bridge would be created on a device that may not be there.
    if (HasFatalFailure()) return;
    // The bridge's clock reads time_ through the fixture, so its time moves when frame() moves it,
    // and the bridge must not outlive the fixture.
    auto made = qel_ui::bridge::PanelBridge::create(gpu(), service_, 880, 1120, 2,
                                                    [this] { return time_; });
    ASSERT_TRUE(made) << made.error();
    bridge_ = std::move(*made);
    // The flag is the panel's state at the start: true leaves it shown.
    cells_ = wire_panel(*bridge_, true);
    frame();
  }
  void TearDown() override {
    // The bridge was made on the base fixture's gpu(), so it goes before the base tears down.
    bridge_.reset();
    LavapipeTest::TearDown();
  }
  void frame() {
    // About one frame at 90 Hz. The clock moves before the update, so the update sees the new
    // time.
    time_ += std::chrono::milliseconds(11);
    const auto drawn = bridge_->update();
    ASSERT_TRUE(drawn) << drawn.error();
  }
  // Copies the queue and empties it, so a check sees the requests since the last call and not
  // older ones.
  std::vector<AppRequest> taken() {
    std::vector<AppRequest> out(cells_.app_requests->begin(), cells_.app_requests->end());
    cells_.app_requests->clear();
    return out;
  }
  static AppRequest action(AppAction a) { return {AppRequest::Action{a}}; }

  std::shared_ptr<qel_settings::SettingsService> service_ =
      std::make_shared<qel_settings::SettingsService>(qel_settings::SettingsService::with_defaults(
          std::make_unique<qel_settings::MemoryStore>()));
  qel_host::Instant time_{std::chrono::seconds(3)};
  std::unique_ptr<qel_ui::bridge::PanelBridge> bridge_;
  PanelCells cells_;
};

// The held callback comes again on every frame, but a request is queued when the state changes:
// four calls with true leave one request, and three with false leave one more.
TEST_F(PanelCallbacks, TheRewindButtonHeldOverFramesIsOneRequestEachWay) {
  for (int k = 0; k < 4; ++k) {
    bridge_->panel().invoke_rewind_held(true);
    frame();
  }
  EXPECT_EQ(taken(), std::vector<AppRequest>{{AppRequest::UiRewind{true}}});
  for (int k = 0; k < 3; ++k) {
    bridge_->panel().invoke_rewind_held(false);
    frame();
  }
  EXPECT_EQ(taken(), std::vector<AppRequest>{{AppRequest::UiRewind{false}}});
}

TEST_F(PanelCallbacks, CloseOnlyHidesThePanelAndQuitOnlyAsksToEnd) {
  ASSERT_TRUE(*cells_.panel_shown) << "shown at start as asked";
  bridge_->panel().invoke_close_requested();
  // Closing changes the shown flag and leaves the quit flag alone. Neither button goes through the
  // request queue, so a loop that reads just the queue would miss both.
  EXPECT_FALSE(*cells_.panel_shown);
  EXPECT_FALSE(*cells_.quit_requested);
  EXPECT_TRUE(taken().empty());
  bridge_->panel().invoke_quit_requested();
  EXPECT_TRUE(*cells_.quit_requested);
  EXPECT_TRUE(taken().empty());
}

TEST_F(PanelCallbacks, ActionRowsQueueTheirActionsAndBadRowsNothing) {
  bridge_->panel().invoke_reset_requested();
  bridge_->panel().invoke_xr_recenter_requested();
  // In both lists row 0 is a real action, SaveState here and ExportState for backups, while -1, 29
  // and 12 lie outside and are dropped without a request. The queue keeps the order of the calls.
  bridge_->panel().invoke_app_action_requested(0);
  bridge_->panel().invoke_app_action_requested(-1);
  bridge_->panel().invoke_app_action_requested(29);
  bridge_->panel().invoke_backup_action_requested(0);
  bridge_->panel().invoke_backup_action_requested(-1);
  bridge_->panel().invoke_backup_action_requested(12);
  EXPECT_EQ(taken(), (std::vector<AppRequest>{action(AppAction::Reset), action(AppAction::Recenter),
                                              action(AppAction::SaveState),
                                              action(AppAction::ExportState)}));
}

TEST_F(PanelCallbacks, DebugButtonsActOnlyWhileAvailableAndNotBusy) {
  const struct {
    bool available, busy, queued;
  } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  // The bridge is shared by the cases, so the error and both flags are set again each time. One
  // frame passes before the press, with the new flags in place, and one after it.
  for (const auto& c : cases) {
    bridge_->properties().error.clear();
    bridge_->properties().debug_available = c.available;
    bridge_->properties().debug_busy = c.busy;
    frame();
    bridge_->panel().invoke_debug_requested(0);
    frame();
    EXPECT_EQ(taken().size(), c.queued ? 1u : 0u) << c.available << c.busy;
    EXPECT_EQ(bridge_->properties().error, "") << "not even an error text";
  }
}

TEST_F(PanelCallbacks, RecenterFromThePanelIsTheScriptedRecentre) {
  // The same head, seat and view each way; the panel's request is drained as the loop does.
  qel_xr::math::Pose head;
  head.orientation = {0, std::sin(0.3f), 0, std::cos(0.3f)};
  head.position = {0.2f, 1.5f, -0.1f};
  // The seat, view, overlay and count are new for each call, so the second recentre cannot pass on
  // what the first one left. The game is null, since a recentre works without one.
  const auto recentre = [&](const AppRequest& request) {
    operations::Operations ops;
    assisted::Assisted assisted;
    view::StandInGameView game_view;
    view::StandInOverlay overlay;
    std::uint32_t recenters = 0;
    std::optional<qel_xr::math::Pose> tracked = head;
    OperateContext context{ops,       nullptr,   *service_, assisted, tracked,
                           game_view, recenters, overlay,   1.0,      *bridge_};
    ::testing::internal::CaptureStdout();
    const auto outcome = operate(request, context);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(recenters, 1u);
    return std::pair{assisted.seat.room_from_seat, out};
  };
  // The press just queues the request; the seat moves when operate is given it below.
  bridge_->panel().invoke_xr_recenter_requested();
  const auto queued = taken();
  ASSERT_EQ(queued.size(), 1u);
  const auto from_panel = recentre(queued[0]);
  const auto scripted = recentre(action(AppAction::Recenter));
  // Both the seat matrix and the printed text must be equal, without a tolerance: the same input
  // takes the same path.
  EXPECT_EQ(from_panel, scripted);
  EXPECT_NE(from_panel.second.find("recenter seat=0.2000,1.5000,-0.1000\n"), std::string::npos)
      << from_panel.second;
}

}  // namespace
}  // namespace qel_headset
