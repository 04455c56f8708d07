// The assisted input bridge: the input sample into the assist's frame input, one assist frame
// against the game, the room's marks and keys, and the host's carrier of the outcomes.

#include "qel_host/assisted.h"

#include <cstdio>
#include <string>

#include "qel_assist/overlay.h"
#include "qel_host/game.h"
#include "qel_host/view_doors.h"
#include "qel_settings/look.h"

namespace qel_host::assisted {

namespace headset = qel_assist::headset;
namespace gesture = qel_assist::gesture;
using qel_settings::controls::AppAction;
using qel_settings::controls::AppRequest;
using qel_xr::input::Microgesture;

namespace {

constexpr std::size_t kRuntimeJoints = 26;  // the palm first

std::optional<gesture::Micro> micro_of(const std::optional<Microgesture>& m) {
  if (!m) return std::nullopt;
  switch (*m) {
    case Microgesture::TapThumb:
      return gesture::Micro::tap();
    case Microgesture::SwipeLeft:
      return gesture::Micro::swipe(gesture::Swipe::Left);
    case Microgesture::SwipeRight:
      return gesture::Micro::swipe(gesture::Swipe::Right);
    case Microgesture::SwipeForward:
      return gesture::Micro::swipe(gesture::Swipe::Up);
    case Microgesture::SwipeBackward:
      return gesture::Micro::swipe(gesture::Swipe::Down);
  }
  return std::nullopt;
}

// Gives the hand's joints without the palm, or none when the hand is missing or does not carry
// exactly 26 joints, so a partial hand is never read.
std::optional<gesture::Joints> joints_of(
    const std::optional<std::vector<qel_xr::input::Joint>>& hand) {
  if (!hand || hand->size() != kRuntimeJoints) return std::nullopt;
  gesture::Joints joints;
  for (std::size_t i = 0; i < gesture::kJoints; ++i) {
    // The palm is runtime joint 0, so joint 0 here is runtime joint 1. kJoints must stay at 25 or
    // below, or the index runs past the checked size.
    const auto& p = (*hand)[i + 1].position;
    joints[i] = {p[0], p[1], p[2]};
  }
  return joints;
}

// A pinch with two thresholds. It starts only while the runtime reports ready and the strength
// reaches kPinchOn; once latched, it lasts as long as the strength stays at kPinchHold or more,
// whatever the ready flag says. Without a ready report the answer is none and the latch keeps its
// last value.
std::optional<bool> pinched(const qel_xr::input::ControllerState& hand, bool& latch) {
  if (!hand.pinch_ready) return std::nullopt;
  latch = latch ? hand.pinch >= kPinchHold : *hand.pinch_ready && hand.pinch >= kPinchOn;
  return latch;
}

// The field as the picture shows it; none in first person or outside a field.
std::optional<qel_core::field::Field> shown_field(
    game::Game& game, bool first_person,
    const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
    const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint) {
  if (first_person) return std::nullopt;
  auto field = game.field();
  if (!field) return std::nullopt;
  return qel_assist::overlay::seen(*field, drawn, viewpoint);
}

}  // namespace

headset::Pose pose(const qel_xr::math::Pose& p) {
  const auto& o = p.orientation;
  return {{o[0], o[1], o[2], o[3]}, {p.position[0], p.position[1], p.position[2]}};
}

// Gathers one sample into the assist's input. Index 0 is the left hand and 1 the right throughout.
// The caller keeps `latch` from sample to sample, one flag per hand, because pinched reads the
// previous state from it and writes the new one back.
HeadsetInput input(const qel_xr::input::InputState& sample,
                   const std::optional<qel_xr::math::Pose>& head, double time, bool focused,
                   PinchLatch& latch) {
  HeadsetInput in;
  for (std::size_t h = 0; h < 2; ++h) in.hands[h] = joints_of(sample.hands[h]);
  if (head) in.head = pose(*head);
  if (sample.gaze) in.gaze = pose(*sample.gaze);
  // An inactive controller gives no aim even if the sample still carries a pose for it.
  const auto aim = [](const qel_xr::input::ControllerState& c) -> std::optional<headset::Pose> {
    if (!c.active || !c.aim) return std::nullopt;
    return pose(*c.aim);
  };
  in.left_aim = aim(sample.controllers[0]);
  in.right_aim = aim(sample.controllers[1]);
  for (std::size_t h = 0; h < 2; ++h) {
    in.pinch[h] = pinched(sample.controllers[h], latch[h]);
    in.micro[h] = micro_of(sample.controllers[h].micro);
    in.micro_available[h] = sample.controllers[h].micro_available;
  }
  in.time = time;
  in.focused = focused;
  return in;
}

// All three must hold: the Ostravel renderer, the in-field bit set and the menu bit clear.
// Native::inspect does nothing while this is false.
bool may_inspect(const qel_settings::Settings& settings, std::uint32_t field_controls) {
  return settings.graphics.renderer == qel_settings::graphics::Renderer::Ostravel &&
         (field_controls & qel_settings::look::kInField) != 0 &&
         (field_controls & qel_settings::look::kMenuScreen) == 0;
}

// Gathers the actions into one set and sends them as a single pulse, so buttons meant to go down
// together do.
void Native::press(std::span<const GameAction> actions) {
  qel_settings::bindings::ActionSet set;
  for (GameAction a : actions) set.insert(a);
  input_.pulse(qel_settings::player::Pulse(set));
}

void Native::release() { input_.clear(); }

void Native::command(const qel_core::json::Value& command) {
  // A refused command is only printed; the outcomes carried after it still run. The flush brings
  // the line out at once when stdout is a pipe or a file.
  const auto reply = game_.command(command);
  if (!reply) {
    std::printf("assist command %s failed: %s\n", qel_core::json::write_compact(command).c_str(),
                reply.error().c_str());
    std::fflush(stdout);
  }
}

void Native::inspect() {
  if (may_inspect_) view_.set_first_person(!view_.first_person());
}

void Native::toggle_auto_advance() {
  // Queued for the owner of the list rather than applied here: this class has no access to the
  // settings.
  requests_.push_back(AppRequest{AppRequest::Action{AppAction::ToggleAutoAdvance}});
}

void Native::target(std::uint64_t index, bool confirm) {
  input_.browse_to(static_cast<std::size_t>(index), confirm);
}

// Runs one assist frame and returns whether the settings panel is to be shown from now on. The
// settings and the view's state are copied into `headset` first, since both its update and the
// later call of placed read them there.
bool Assisted::update(const qel_settings::Settings& settings, const HeadsetInput& in,
                      const headset::Screen& pane, game::Game& game,
                      qel_settings::player::PlayerInput& player, view::GameView& view,
                      bool panel_shown) {
  headset.pointer = settings.assisted.pointer;
  headset.first_person = view.first_person();
  headset.auto_advance = settings.auto_advance.enabled;
  // Passed on only when the caller's panel state differs from the assist's own, so an unchanged
  // panel does not set it again each frame.
  if (panel_shown != headset.panel) headset.set_settings(panel_shown);
  // With gestures off no assist frame runs: the gestures of the last one are dropped and the panel
  // stays as the caller had it.
  if (!settings.assisted.gestures) {
    gestures.clear();
    return panel_shown;
  }
  const game::PadContext pad = game.pad_context();
  // Uses the first_person value refreshed above, so the field matches the view of this frame. The
  // optional stays alive in this scope because update is handed a pointer into it.
  const auto field = shown_field(game, headset.first_person, view.drawn_camera(), view.viewpoint());
  const auto context = game.context();
  const auto targets = game.targets();
  headset::HeadsetFrame frame =
      headset.update(in, pane, context, field ? &*field : nullptr, targets ? &*targets : nullptr);
  // The held actions are rebuilt from nothing each frame; an action is let go simply by being
  // absent from frame.held.
  player.assisted = {};
  for (GameAction a : frame.held) player.assisted.insert(a);
  Native native(game, player, view, requests, may_inspect(settings, pad.controls));
  // Kept before carry takes the whole frame. A moved-from container has unspecified contents, so
  // the clear makes sure that carry gets an empty one.
  gestures = std::move(frame.gestures);
  frame.gestures.clear();
  headset::carry(std::move(frame), native, scaling);
  // Read after headset.update, so a change it makes to the panel reaches the caller.
  return headset.panel;
}

// Works out what to draw in the room from the game's present state and from what update left in
// `headset`. It aims afresh with the given input and pane, and takes the camera and viewpoint from
// the caller so that the marks fit the picture they are drawn over.
std::vector<qel_assist::draw::Placed> Assisted::placed(
    const qel_settings::Settings& settings, const HeadsetInput& in, const headset::Screen& pane,
    game::Game& game, const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
    const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint) {
  if (!settings.assisted.gestures) return {};
  const auto context = game.context();
  const auto field = shown_field(game, headset.first_person, drawn, viewpoint);
  const auto pointed = headset.aim(in, pane);
  const auto targets = game.targets();
  // A destination is marked only on the field seen from outside; in first person shown_field gives
  // no field either.
  const std::optional<qel_core::field::V3> goal =
      headset.first_person ? std::nullopt : game.destination();
  const auto marks =
      qel_assist::overlay::marks(context, pointed, field ? &*field : nullptr, goal,
                                 targets ? &*targets : nullptr, pane.diorama.has_value());
  const auto side = headset.key_marks(context, targets ? &*targets : nullptr);
  const auto pad = headset.pad_marks(context);
  return qel_assist::draw::room(marks, pane, side, pad);
}

qel_gfx::TextureView Assisted::texture(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                       const qel_render::glass::Widget& look,
                                       qel_render::glass::Style style) {
  return atlas.view(device, queue, look, 128, style);
}

}  // namespace qel_host::assisted
