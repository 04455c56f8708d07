#pragma once

// Scripts for the OpenXR test runtime that place the synthetic gestures' joints before a
// scripted head, one runtime frame a step, and the bridge's side of each frame the runtime gives.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "qel_assist/synthetic.h"
#include "qel_host/assisted.h"
#include "qel_xr/session.h"

namespace qel_host::assisted::testing {

inline constexpr qel_assist::Vec3 kHead{0, 1.6f, 0};

// The head at kHead looking at a room point.
inline qel_assist::Quat looking_at(qel_assist::Vec3 at) {
  using qel_assist::Quat;
  const qel_assist::Vec3 d = qel_assist::normalize_or_zero(at - kHead);
  return Quat::about({0, 1, 0}, std::atan2(-d.x, -d.z)) * Quat::about({1, 0, 0}, std::asin(d.y));
}

// One scripted frame: the right hand's step and where the head looks.
struct Scripted {
  qel_assist::synthetic::Step step;
  qel_assist::Vec3 look;
};

inline std::string script_of(const std::vector<Scripted>& frames) {
  std::ostringstream text;
  text << "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_interaction XR_EXT_hand_tracking\n"
          "hand_tracking 1\npacing 0\n"
          "profile 0 /user/hand/left /interaction_profiles/ext/hand_interaction_ext\n"
          "profile 0 /user/hand/right /interaction_profiles/ext/hand_interaction_ext\n"
          "input 0 /user/hand/left/input/pinch_ext/ready_ext 1\n"
          "input 0 /user/hand/right/input/pinch_ext/ready_ext 1\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::size_t f = i + 1;
    const qel_assist::Quat q = looking_at(frames[i].look);
    text << "pose " << f << " head " << kHead.x << " " << kHead.y << " " << kHead.z << " " << q.x
         << " " << q.y << " " << q.z << " " << q.w << "\n";
    const auto placed = qel_assist::synthetic::in_front(frames[i].step, kHead, q);
    for (std::size_t h = 0; h < 2; ++h) {
      const char* side = h == 0 ? "left" : "right";
      if (!placed[h]) {
        text << "hand " << f << " " << side << " none\n";
        continue;
      }
      // The runtime's palm first, between the wrist and the middle knuckle.
      const qel_assist::Vec3 palm = ((*placed[h])[0] + (*placed[h])[11]) * 0.5f;
      text << "joints " << f << " " << side << " " << palm.x << " " << palm.y << " " << palm.z;
      for (const qel_assist::Vec3& j : *placed[h]) text << " " << j.x << " " << j.y << " " << j.z;
      text << "\n";
      text << "input " << f << " /user/hand/" << side << "/input/pinch_ext/value "
           << (frames[i].step.pinch[h] ? 1 : 0) << "\n";
    }
  }
  return text.str();
}

// The right hand open and still, then the named gesture, looking at a room point.
inline std::vector<Scripted> gesture_at(const char* name, qel_assist::Vec3 look) {
  // Held here: a range over the optional's own value would outlive it.
  const auto rest = qel_assist::synthetic::gesture("rest");
  const auto made = qel_assist::synthetic::gesture(name);
  std::vector<Scripted> frames;
  if (!rest || !made) return frames;
  for (const auto& step : *rest) frames.push_back({step, look});
  for (const auto& step : *made) frames.push_back({step, look});
  for (int i = 0; i < 3; ++i) frames.push_back({frames.front().step, look});
  return frames;
}

}  // namespace qel_host::assisted::testing
