#pragma once

// Rigid poses for the test runtime's own locating: composition and inverse.

#include <openxr/openxr.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "script.h"

namespace qel_xr_test {

inline XrQuaternionf multiply(const XrQuaternionf& a, const XrQuaternionf& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline XrVector3f rotate(const XrQuaternionf& q, const XrVector3f& v) {
  const XrQuaternionf p{v.x, v.y, v.z, 0};
  const XrQuaternionf r = multiply(multiply(q, p), {-q.x, -q.y, -q.z, q.w});
  return {r.x, r.y, r.z};
}

// a after b: b's pose expressed in a's parent.
inline XrPosef compose(const XrPosef& a, const XrPosef& b) {
  const XrVector3f moved = rotate(a.orientation, b.position);
  return {multiply(a.orientation, b.orientation),
          {a.position.x + moved.x, a.position.y + moved.y, a.position.z + moved.z}};
}

inline XrPosef inverse(const XrPosef& p) {
  const XrQuaternionf q{-p.orientation.x, -p.orientation.y, -p.orientation.z, p.orientation.w};
  const XrVector3f back = rotate(q, p.position);
  return {q, {-back.x, -back.y, -back.z}};
}

inline std::string pose_text(const XrPosef& p) {
  std::ostringstream out;
  out << p.orientation.x << "," << p.orientation.y << "," << p.orientation.z << ","
      << p.orientation.w << "/" << p.position.x << "," << p.position.y << "," << p.position.z;
  return out.str();
}

// The last scripted pose of the path at or before the frame; none when absent or "none".
inline std::optional<XrPosef> timed_pose(const std::vector<Script::Timed>& poses,
                                         const std::string& path, std::uint32_t frame) {
  std::optional<XrPosef> found;
  for (const Script::Timed& timed : poses) {
    if (timed.path == path && timed.from <= frame) found = timed.pose;
  }
  return found;
}

// The head at the frame: the last scripted head pose at or before it (none where the script
// says so), a standing head where the script never names one.
inline std::optional<XrPosef> scripted_head(const Script& script, std::uint32_t frame) {
  bool named = false;
  std::optional<XrPosef> found;
  for (const Script::Timed& timed : script.poses) {
    if (timed.path != "head" || timed.from > frame) continue;
    named = true;
    found = timed.pose;
  }
  if (!named) return XrPosef{{0, 0, 0, 1}, {0, 1.6f, 0}};
  return found;
}

}  // namespace qel_xr_test
