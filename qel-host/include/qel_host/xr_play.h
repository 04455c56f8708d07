#pragma once

// Headset play's helpers apart from the loop: the binaural status line of its diagnostic log,
// and the operations the loop calls on its way through a frame.
//   binaural_line(spu)  what the binaural presenter hears now, as one line of JSON, or "-"
//   heard_line(heard)   the same line of a heard record
//   operate             one application request: Recenter is headset play's own (the seat moves
//                       to the head), the rest go to the application operations without a window
//   first_person        a look request against the headset's game view
//   headset_eye         one runtime eye relative to the seat
//   commit_scale        the diorama scale the two-hand gesture left, written to the settings
// Recentre, notice and scale-commit lines go to standard output, as does each operation line.
//
// The controls of a headset frame, in the loop's order:
//   gamepad        the two controllers as one gamepad, scripted pad bits and stick added
//   focus          the application input learns the focus; losing it drops held input
//   panel_flip     the Back and Start chord or the left menu button's press flips the panel
//   PanelPointer   the pointing hand or the scripted pad aim as the panel's pointer
//   held_paused    whether the game is held paused
//   look           the first-person toggle, snap turning and dialogue hiding
//   game_input     the gamepad left after the chords, held for the game or cleared
//   zoom           the right stick's zoom slices applied to the graphics settings
// wire_panel installs headset play's own panel callbacks on its three cells.
//
// The scripted test inputs, counted in headset frames: the `XrPlay` record the desktop program
// builds from its command line, the windows and the entries in force, the aims of scripted
// hands (`ScriptedAim`), the panel point a pad or gaze aims at, and the queue of synthetic
// gesture steps played one a frame as both hands' joints.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_assist/headset.h"
#include "qel_assist/synthetic.h"
#include "qel_core/binaural/presenter.h"
#include "qel_core/devices/spu.h"
#include "qel_core/json/json.h"
#include "qel_host/achievements.h"
#include "qel_host/assisted.h"
#include "qel_host/clock.h"
#include "qel_host/operations.h"
#include "qel_host/view_doors.h"
#include "qel_settings/app_input.h"
#include "qel_settings/look.h"
#include "qel_settings/player.h"
#include "qel_xr/input.h"
#include "qel_xr/math.h"
#include "qel_xr/session.h"

namespace qel_host::xr_play {

// What `operate` needs of headset play beside the request.
struct OperateContext {
  operations::Operations& operations;
  game::Game* game = nullptr;  // none while no disc plays
  qel_settings::SettingsService& settings;
  assisted::Assisted& assisted;
  const std::optional<qel_xr::math::Pose>& head;  // none while the head is not tracked
  view::GameView& view;
  std::uint32_t& recenters;
  view::FrameRateUi& overlay;
  double now = 0;  // seconds since headset play began
  view::SettingsUi& panel;
};

// Successful or not, the outcome is also the panel's error bar: cleared, or its text.
operations::Outcome operate(const operations::AppRequest& request, OperateContext& context);

// The look reply, or the look control's refusal with nothing changed.
std::expected<qel_core::json::Value, std::string> first_person(
    view::GameView& view, const qel_settings::look::Command& command, std::uint32_t field_controls,
    bool ostravel);

qel_render::enhanced::view::HeadsetEye headset_eye(const qel_xr::EyeView& eye,
                                                   const qel_assist::headset::Seat& seat);

// The pending scale is taken whether or not the settings accept it.
void commit_scale(qel_settings::SettingsService& settings, qel_assist::headset::Scaling& scaling);

// "-" when the sound processor has no binaural presenter.
std::string binaural_line(const qel_core::devices::spu::Spu& spu);
// {"at":…,"effects":[[id,a,b],…],"head":…,"music":[…],"view":…}: each float widened to a
// double, null when missing or not finite; no spaces.
std::string heard_line(const qel_core::binaural::Heard& heard);

// The headset's gamepad: buttons in the chords' bit order (South first), then the left and
// right sticks' x and y, y growing downward.
struct Gamepad {
  std::array<bool, 16> buttons{};
  std::array<float, 4> axes{};
};
inline constexpr std::size_t kBack = 8, kStart = 9, kR1 = 5;

// `scripted` bits are ORed in; the scripted stick's x and upward y are added to the right
// thumbstick's, each sum kept within -1..1.
Gamepad gamepad(const qel_xr::input::InputState& input, std::uint16_t scripted = 0,
                std::array<float, 2> stick = {0, 0});

// Where the panel's pointer is between frames: a hand's, or the scripted pad aim's.
struct PanelPointer {
  qel_assist::headset::PanelPointer hand;
  bool pad_hit = false;      // the pad aim met the panel on the previous frame
  bool pad_trigger = false;  // its trigger then

  // The hand pointer forgotten.
  void release() { hand = {}; }
  // The hand's hit, the frame's first pinch and the held pinches become the panel's events.
  void hand_step(view::SettingsUi& panel, const std::optional<qel_assist::headset::QuadHit>& hit,
                 const std::optional<qel_assist::headset::PanelStart>& start,
                 const assisted::PinchLatch& pinching);
  // The pad aim against the panel, pressing and releasing with its trigger. A hand press still
  // held is let go first.
  void update(view::SettingsUi& panel, const std::optional<qel_xr::math::Pose>& aim, bool trigger,
              const qel_assist::headset::Quad& quad);
  // Where an aim's ray meets the panel's plane, u and v from the top-left corner; none when it
  // runs along the plane or the plane lies behind it. u and v may lie outside 0..1.
  static std::optional<std::array<float, 2>> on_panel(const qel_xr::math::Pose& aim,
                                                      const qel_assist::headset::Quad& quad);
};

// The panel's logical pixel at u and v of its 880 by 1120 texture.
std::array<float, 2> panel_position(float u, float v, float scale_factor);

// The controls' state between headset frames.
struct Controls {
  qel_settings::controls::AppInput app;
  bool menu_was_down = false;
  qel_settings::look::Toggle toggle;
  qel_settings::look::DialogueHiding hiding;
  qel_settings::look::SnapTurn snap;
};

// The requests that losing focus leaves (held rewinds let go); the panel's held pointer and the
// hand pointer are dropped with it.
std::vector<operations::AppRequest> focus(Controls& controls, bool focused, view::SettingsUi& panel,
                                          PanelPointer& pointer);
// Whether the panel flips this frame: the chord fired or the left menu button went down.
bool panel_flip(Controls& controls, const Gamepad& pad, bool menu_down);
// The scripted pause window, the player's pause, or the panel's pause unless the game rewinds.
bool held_paused(bool scripted, const qel_assist::headset::Headset& headset, bool rewinding);

// The game's request for a disc the set does not hold, shown once in the panel: asked for and
// the panel opened when a request comes or names another disc. `asked` follows the request.
void disc_prompt(std::optional<std::uint8_t> wanted, std::optional<std::uint8_t>& asked,
                 view::SettingsUi& panel, bool& panel_shown);

// What one look step did.
struct Looked {
  // The ToggleFirstPerson request's answer, when one was asked.
  std::optional<std::expected<qel_core::json::Value, std::string>> toggled;
  bool dialogue_hidden = false;
};
// While the panel is shown the toggle and dialogue hiding rest and dialogue shows.
Looked look(Controls& controls, view::GameView& view, const Gamepad& pad, bool panel_shown,
            bool toggle_requested, std::uint32_t field_controls, bool ostravel,
            const qel_core::context::Context& context, double now_ms);
// Focused with the panel hidden, the gamepad less the chords' buttons is held for the game;
// otherwise nothing is.
void game_input(qel_settings::player::PlayerInput& player, const Controls& controls,
                const Gamepad& pad, const qel_settings::Settings& settings, bool focused,
                bool panel_shown);
// The zoom-out the stick left, applied when it changed; none when it did not.
std::optional<std::uint16_t> zoom(qel_settings::player::PlayerInput& player,
                                  qel_settings::SettingsService& settings, bool allowed,
                                  double now_ms);

// The cells the panel's callbacks share with the loop.
struct PanelCells {
  std::shared_ptr<bool> panel_shown;
  std::shared_ptr<bool> quit_requested;
  view::AppRequests app_requests;
};
// Close hides the panel, Quit asks to end the session, every application request is queued.
PanelCells wire_panel(view::SettingsUi& panel, bool show_settings);

// The headset options, read-only for the loop. Frame windows are (first frame, count).
struct XrPlay {
  using Window = std::pair<std::uint64_t, std::uint64_t>;
  struct Pad {
    std::uint64_t frame = 0;
    std::uint16_t buttons = 0;                  // Gamepad bit order
    std::optional<std::array<float, 2>> panel;  // the panel's logical pixels
  };
  struct Stick {
    std::uint64_t frame = 0;
    float x = 0, y = 0;  // y up
  };
  struct Hands {
    std::uint64_t frame = 0;
    std::string gesture;  // NAME or NAME@AIM
  };

  std::optional<Window> pause;
  std::optional<std::uint64_t> exit_after_frames;
  std::optional<std::uint64_t> exit_at_frame;
  std::optional<Window> lose_tracking;
  std::vector<std::uint64_t> capture_at;
  std::vector<Hands> hands;
  std::vector<std::uint64_t> recenter_at;
  std::vector<Pad> pads;
  std::vector<Stick> sticks;
  std::optional<std::filesystem::path> capture_dir;
  std::optional<std::filesystem::path> state_path;
  std::optional<std::pair<std::uint64_t, std::filesystem::path>> save_state_at;
  // The achievements client the desktop program made, when it made one.
  std::shared_ptr<achievements::Client> achievements;
  bool show_settings = false;
  bool control = false;
  // The clock the loop, its panel and the game read, moved to each begun frame's predicted
  // display time; the steady clock without one.
  std::optional<DisplayClock> display_clock;
};

bool inside(const std::optional<XrPlay::Window>& window, std::uint64_t frame);
// The last entry in list order whose frame is at most `frame`; none before the first.
const XrPlay::Pad* pad_in_force(const std::vector<XrPlay::Pad>& pads, std::uint64_t frame);
const XrPlay::Stick* stick_in_force(const std::vector<XrPlay::Stick>& sticks, std::uint64_t frame);

// Where scripted hands look: a pixel of the game picture, a logical pixel of the panel, or a
// point of the game's world on the diorama's table.
struct ScriptedAim {
  enum class Kind : std::uint8_t { Screen, Panel, World };
  Kind kind = Kind::Screen;
  std::array<float, 3> at{};

  // "X/Y", "panel:X/Y" or "world:X/Y/Z" in decimal.
  static std::optional<ScriptedAim> parse(std::string_view text);
};
inline constexpr std::string_view kAimExpected =
    "--xr-hands: expected an aim: x/y, panel:x/y or world:x/y/z";
// The first aim of the entries that does not parse, as the refusal text.
std::optional<std::string> bad_aim(const std::vector<XrPlay::Hands>& hands);

// The room point of a logical panel pixel (440 by 560) on the panel's quad.
qel_assist::Vec3 panel_point(float x, float y, const qel_assist::headset::Quad& panel);
// A pose at `from` turned the shortest way from straight ahead (-z) toward `to`.
qel_xr::math::Pose aim_toward(qel_assist::Vec3 from, qel_assist::Vec3 to);

// The scripted gestures in flight.
struct ScriptedHands {
  std::deque<qel_assist::synthetic::Step> steps;
  std::optional<ScriptedAim> aim;  // in force until another aimed entry comes

  // Queues the steps of the entries due at `frame`, in list order; an aim after "@" replaces
  // the one in force. A gesture name that is not known or an aim that does not parse adds
  // nothing.
  void due(const std::vector<XrPlay::Hands>& hands, std::uint64_t frame);
  // The front step, taken from the queue, or the resting step while the queue is empty.
  qel_assist::synthetic::Step next();
  // The step placed before the head as both hands of the assist's input, replacing the
  // tracked ones; pinch and micro-gestures count as supported.
  static void play(const qel_assist::synthetic::Step& step, const qel_assist::headset::Pose& head,
                   qel_assist::headset::HeadsetInput& input);
};

// Where this rendered frame's capture goes, if anywhere: the frame's own folder for a listed
// frame; without a list, once, the capture folder itself when the run is two thirds of the way
// to its scheduled exit and the head faces the seat's forward direction. `auto_taken` is set
// when that one capture is chosen.
std::optional<std::filesystem::path> capture_folder(const XrPlay& play, std::uint64_t frame,
                                                    std::uint64_t console_frames,
                                                    const std::optional<qel_assist::Quat>& head,
                                                    bool& auto_taken);

// One line of the command layer in the headset: the settings' and achievements' commands, "app"
// through `operate`, "panel" on the panel's cell, "first_person" on the game view, the rest the
// game's.
struct CommandContext {
  qel_settings::SettingsService& settings;
  achievements::HostAchievements* achievements = nullptr;  // none without a client
  bool& panel_shown;
  OperateContext& operate;
};
qel_core::json::Value command(const qel_core::json::Value& line, CommandContext& context);

// The game handed back when the session ended, and whether the panel's Quit ended it.
struct Ended {
  std::unique_ptr<game::Game> game;
  bool quit_requested = false;
};
// Plays the booted game in the headset until the session ends; its frame limit is the caller's.
// Every failure is its text; the game is dropped with it.
std::expected<Ended, std::string> run(const XrPlay& play,
                                      std::shared_ptr<qel_settings::SettingsService> settings,
                                      std::unique_ptr<game::Game> game);

}  // namespace qel_host::xr_play
