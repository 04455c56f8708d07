// The headset loop: the booted game played in an OpenXR session, one pass a headset frame, the
// runtime's frame wait its only pacing. Here: start-up, the frame's order, the session's events
// and exit, and the exits after a frame's line.

#include "loop.h"

#include <cinttypes>
#include <thread>

#include "qel_host/clock.h"
#include "qel_host/control.h"
#include "qel_ui/bridge/frame_rate_bridge.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_headset {

namespace {

// Pause between event polls while the session is not running. Once it runs, events() returns Frame
// without sleeping and begin_frame does the waiting.
constexpr auto kReadyPoll = std::chrono::milliseconds(5);
constexpr std::int64_t kReadyWait = 21;  // whole seconds

}  // namespace

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }
std::unexpected<std::string> fail(const qel_xr::XrError& error) {
  return std::unexpected(error.text());
}

void line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string hash_of(game::Game& game) {
  std::string hash = game.memory_hash();
  return hash.empty() ? std::string(16, '0') : hash;
}

// Builds what the loop borrows, plays until the session exits, and hands the game back with the
// quit flag. Loop holds references to these locals, so they are declared before it and outlive it.
// A failure returns early and destroys the game with its parameter; success moves only the owning
// pointer, so the loop's reference to the game stays valid until the locals go.
std::expected<Ended, std::string> run(const XrPlay& play,
                                      std::shared_ptr<qel_settings::SettingsService> settings,
                                      std::unique_ptr<game::Game> game) {
  // Bad scripted hands are refused before any OpenXR or GPU object exists.
  if (const auto refused = bad_aim(play.hands)) return fail(*refused);
  auto context = qel_xr::XrContext::create();
  if (!context) return fail(context.error());
  const qel_xr::Capabilities& caps = context->capabilities;
  context_lines(caps);
  qel_render::gpu::Gpu gpu = context->gpu;
  // Taken from the steady clock even when a display clock drives play. The wait for a running
  // session is measured from it, and the display clock is told of no frame until that wait is
  // over.
  const auto start = Clock::now();
  const qel_host::Clock clock =
      play.display_clock ? play.display_clock->clock() : qel_host::Clock(qel_host::steady_now);
  auto made_panel = qel_ui::bridge::PanelBridge::create(
      gpu, settings, kPanelWidth, kPanelHeight, kPanelScale, clock, qel_ui::bridge::panel_slots());
  if (!made_panel) return fail(made_panel.error());
  qel_ui::bridge::PanelBridge& panel = **made_panel;
  panel.set_in_headset(true);
  panel.properties().first_person = true;
  panel.set_first_person_headset(true);
  panel.set_passthrough_offered(caps.room.has_value());
  PanelCells cells = wire_panel(panel, play.show_settings);
  operations::Operations ops;
  std::optional<qel_host::Control> control;
  if (play.control) control = qel_host::Control::spawn();
  auto made_overlay = qel_ui::bridge::FrameRateBridge::create(gpu, kHudScale);
  if (!made_overlay) return fail(made_overlay.error());
  panel.properties().can_quit = true;
  std::optional<achievements::HostAchievements> cheevos;
  if (play.achievements) {
    cheevos.emplace(achievements::HostAchievements::shared(play.achievements));
    cheevos->attach(panel);
  }
  qel_xr::SessionOptions session_options;
  // The panel bridge above is created with the same width and height, and panel_layer draws its
  // texture over the whole image with a nearest filter, so change both together. Loop's
  // constructor also dereferences session.panel(), so the option has to be set.
  session_options.panel = std::pair{kPanelWidth, kPanelHeight};
  session_options.near = 0.05f;
  session_options.far = 200.0f;
  // Captures copy pixels out of the session's images, which needs the copy-source usage from
  // creation on; it is requested only when there is a directory to write to.
  if (play.capture_dir) session_options.extra_usage = qel_gfx::usage::kCopySrc;
  auto session = context->create_session(session_options);
  if (!session) return fail(session.error());
  // The panel goes in twice, once as the SettingsUi door and once as the bridge itself. The clock
  // is read here for began, so time spent on start-up does not count in a frame's now.
  Loop loop({play, *settings, *game, caps, gpu, start, clock, clock(), panel, panel, cells, ops,
             control, **made_overlay, cheevos, *session});
  if (auto played = loop.play(); !played) return fail(played.error());
  return Ended{std::move(game), *cells.quit_requested};
}

// The other members are initialised from run_, so it must stay declared first in the class. The
// eyes and the panel each get a compositor built for their own texture format, as the two formats
// need not match.
Loop::Loop(const Started& started)
    : run_(started),
      compositor_(run_.gpu.device, run_.gpu.queue, run_.session.eyes().textures.front().format()),
      panel_compositor_(run_.gpu.device, run_.gpu.queue,
                        run_.session.panel()->textures.front().format()),
      game_view_(run_.gpu),
      subtitles_(run_.gpu) {}

// Order matters because steps pass results through Frame: pane, for instance, reads the size, side
// and diorama that picture stored. An error from any step ends play at once.
std::expected<void, std::string> Loop::play() {
  for (;;) {
    auto polled = events();
    if (!polled) return fail(polled.error());
    if (*polled == Polled::Exit) return {};
    if (*polled == Polled::Again) continue;
    auto begun = run_.session.begin_frame();
    if (!begun) return fail(begun.error());
    // No frame was begun, so there is none to end; the next pass polls events again.
    if (!*begun) continue;
    // The display clock hears of this frame before since() is read for f.now. Swapped, f.now could
    // still give the previous frame's time.
    if (run_.play.display_clock) run_.play.display_clock->displayed((*begun)->display_time);
    Frame f{.xr = **begun, .now = since()};
    input(f);
    assist(f);
    panel_pointer(f);
    requests(f);
    panel_status(f);
    if (auto ran = console(f); !ran) return ran;
    picture(f);
    if (auto shown = panel_layer(); !shown) return shown;
    pane(f);
    if (auto composed = eyes(f); !composed) return composed;
    if (auto ended = end(f); !ended) return ended;
    // Runs after end, so an exit is requested with no frame open. The request does not leave the
    // loop: frames go on until events() finds exit_requested.
    if (auto left = exits(); !left) return left;
  }
}

// Steps 1 to 3: the session's events, the exit it asks for, and a session not yet running.
std::expected<Loop::Polled, std::string> Loop::events() {
  auto events = run_.session.poll_events();
  if (!events) return fail(events.error());
  for (const auto& event : *events) {
    if (event.kind == qel_xr::SessionEvent::Kind::StateChanged) {
      line(format("event state=%s", state_name(static_cast<XrSessionState>(event.state))));
    } else if (event.kind == qel_xr::SessionEvent::Kind::ReferenceSpaceChange) {
      reference_changed();
      line(format("event reference_space_change time_ns=%" PRId64, event.time));
    }
  }
  // Checked after the whole batch of events is handled, so state changes that came with the exit
  // are still printed.
  if (run_.session.exit_requested()) {
    // Ending the scaling first lets a value it leaves in scaling.commit be written by the call
    // below; no later frame would do it.
    assisted_.scaling.end();
    commit_scale(run_.settings, assisted_.scaling);
    // The game outlives the loop, as run returns it to its caller, so the last head and listener
    // view are cleared from it.
    run_.game.set_head(std::nullopt);
    run_.game.set_listener_view(std::nullopt);
    line(format("exit frames=%" PRIu64 " game_frames=%" PRIu64 " memory_hash %s binaural=%s",
                frame_, std::uint64_t(run_.game.session().runtime().frames),
                hash_of(run_.game).c_str(), binaural_line(spu_of(run_.game)).c_str()));
    return Polled::Exit;
  }
  if (run_.session.running()) return Polled::Frame;
  if (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - run_.start).count() >=
      kReadyWait)
    return fail(
        format("no running session after 20 s (state %s)", state_name(run_.session.state())));
  std::this_thread::sleep_for(kReadyPoll);
  return Polled::Again;
}

// The runtime moved the room's reference space: the assist starts afresh and the diorama's table
// is placed anew.
void Loop::reference_changed() {
  // Lets the assist have the diorama placed anew without knowing the game view; anchor_again calls
  // recenter_diorama.
  ViewAnchor anchor(game_view_);
  qel_assist::headset::reference_changed(assisted_.headset, assisted_.scaling, assisted_.seat,
                                         anchor);
  ++resets_;
}

// Steps 43 to 45: the save point, the quit and the scheduled exit, each once.
std::expected<void, std::string> Loop::exits() {
  // Console frames, unlike frame_, which counts headset frames. One headset frame may run several
  // console frames, so the checks below use >= and not equality.
  const std::uint64_t frames = run_.game.session().runtime().frames;
  if (run_.play.save_state_at && !saved_ && frames >= run_.play.save_state_at->first) {
    auto written = qel_host::save_state_at(run_.game, run_.play.save_state_at->second);
    if (!written) return fail(written.error());
    line(*written);
    // With a save at 600 and an exit at 900, the state is written at the first check with frames
    // >= 600, and the game's limit then becomes 900.
    run_.game.frame_limit = run_.play.exit_at_frame;
    saved_ = true;
  }
  // quit_requested stays set, so quit_sent_ keeps the request from being repeated while the
  // session winds down.
  if (*run_.cells.quit_requested && !quit_sent_) {
    if (auto asked = run_.session.request_exit(); !asked) return fail(asked.error());
    quit_sent_ = true;
  }
  if (exit_sent_) return {};
  const bool after = run_.play.exit_after_frames && frame_ >= *run_.play.exit_after_frames;
  const bool at = run_.play.exit_at_frame && frames >= *run_.play.exit_at_frame;
  // Only the console-frame exit prints this line, and it gives the frame reached: a check that
  // first sees 601 for an exit at 600 prints "frame 601" and "exit at 600". exit_sent_ keeps it to
  // one line.
  if (at)
    line(format("qel-desktop: frame %" PRIu64 " memory_hash %s (exit at %" PRIu64 ")", frames,
                hash_of(run_.game).c_str(), *run_.play.exit_at_frame));
  if (after || at) {
    if (auto asked = run_.session.request_exit(); !asked) return fail(asked.error());
    exit_sent_ = true;
  }
  return {};
}

// Built afresh for each use, so the head and time in it are those of the frame passed in.
OperateContext Loop::operate_context(Frame& f) {
  return {run_.ops,   &run_.game, run_.settings, assisted_, f.head,
          game_view_, recenters_, run_.overlay,  f.now,     run_.panel};
}

// Seconds on the loop's own clock since began; with a display clock these follow the displayed
// frames and not the steady clock.
double Loop::since() const {
  return std::chrono::duration<double>(run_.clock() - run_.began).count();
}

}  // namespace qel_headset
