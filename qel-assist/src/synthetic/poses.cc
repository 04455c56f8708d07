// The parametric right hand and the poses made from it.

#include <cmath>

#include "qel_assist/synthetic.h"

namespace qel_assist::synthetic {

namespace {

// Computes a right hand's joint positions from four finger curls and a thumb tip, walking each
// finger outward from a fixed knuckle. The named poses start from that hand with equal curls and
// then overwrite joints by index, so they depend on the numbering right_hand() writes: thumb 1 to
// 4, then five joints a finger from 5, with tips at 9, 14, 19 and 24. Mirroring and placement work
// on finished joints.
struct Finger {
  Vec3 metacarpal;
  Vec3 knuckle;
  float segments[3];
};

// Index, middle, ring, little.
constexpr Finger kFingers[4] = {
    {{-0.021f, 0, 0}, {-0.035f, 0, -0.065f}, {0.04f, 0.025f, 0.022f}},
    {{-0.0072f, 0, 0}, {-0.012f, 0, -0.064f}, {0.045f, 0.028f, 0.024f}},
    {{0.006f, 0, 0}, {0.01f, 0, -0.06f}, {0.042f, 0.027f, 0.024f}},
    {{0.018f, 0, 0}, {0.03f, 0, -0.056f}, {0.034f, 0.02f, 0.02f}},
};
constexpr Vec3 kThumbMetacarpal{-0.02f, -0.01f, -0.02f};
constexpr Vec3 kThumbProximal{-0.04f, -0.015f, -0.04f};
constexpr std::size_t kThumbDistal = 3;
constexpr std::size_t kThumbTipJoint = 4;

Vec3 midpoint(Vec3 a, Vec3 b) { return (a + b) * 0.5f; }

Joints all_curled(float c) { return right_hand({c, c, c, c}, kThumbTip); }

}  // namespace

Joints right_hand(const std::array<float, 4>& curls, Vec3 thumb_tip) {
  // Joint 0 is not assigned below, so this zeroing puts it at the origin, the point place()
  // rotates about.
  Joints j{};
  j[1] = kThumbMetacarpal;
  j[2] = kThumbProximal;
  j[kThumbDistal] = midpoint(kThumbProximal, thumb_tip);
  j[kThumbTipJoint] = thumb_tip;
  for (std::size_t f = 0; f < 4; ++f) {
    const Finger& finger = kFingers[f];
    const float c = curls[f];
    // Each segment bends further than the one before it, toward the palm (-y).
    const float a1 = 1.4f * c;
    // The bends add up: at curl 1 the angles are 1.4, 3.0 and 4.2 radians, so the second segment
    // already runs back in +z.
    const float a2 = a1 + 1.6f * c;
    const float a3 = a2 + 1.2f * c;
    const std::size_t b = 5 + 5 * f;
    j[b] = finger.metacarpal;
    j[b + 1] = finger.knuckle;
    j[b + 2] = j[b + 1] + Vec3{0, -std::sin(a1), -std::cos(a1)} * finger.segments[0];
    j[b + 3] = j[b + 2] + Vec3{0, -std::sin(a2), -std::cos(a2)} * finger.segments[1];
    j[b + 4] = j[b + 3] + Vec3{0, -std::sin(a3), -std::cos(a3)} * finger.segments[2];
  }
  return j;
}

Joints open() { return all_curled(0); }
Joints relaxed() { return all_curled(0.25f); }
Joints half() { return all_curled(0.5f); }

Joints fist() {
  Joints j = all_curled(1);
  // Joint 12 ends the middle finger's first segment. The distal joint must follow, since
  // right_hand() placed it for the default tip.
  j[kThumbTipJoint] = j[12] + Vec3{-0.01f, -0.012f, 0};
  j[kThumbDistal] = midpoint(j[2], j[kThumbTipJoint]);
  return j;
}

// The poses below move the thumb tip alone: the distal joint stays where the default tip put it.

Joints pinch() {
  Joints j = open();
  j[kThumbTipJoint] = j[9] + Vec3{0.004f, 0, 0};
  return j;
}

Joints whole_pinch() {
  Joints j = all_curled(0.45f);
  const Vec3 c = midpoint(j[9], j[24]);
  for (std::size_t tip : {4, 9, 14, 19, 24}) j[tip] = c + (j[tip] - c) * 0.15f;
  return j;
}

Joints thumb_on_index(float s) {
  Joints j = relaxed();
  // s runs along the index finger's first segment, from the knuckle at 0 to the next joint at 1.
  j[kThumbTipJoint] = j[6] + (j[7] - j[6]) * s + Vec3{-0.009f, 0, 0};
  return j;
}

Joints thumb_lifted(float s) {
  Joints j = thumb_on_index(s);
  j[kThumbTipJoint] += Vec3{-0.03f, -0.005f, 0};
  return j;
}

Joints left(const Joints& pose) {
  Joints j = pose;
  // This mirrors in the plane x = 0, so after place() it would flip the offset's x too.
  for (Vec3& p : j) p.x = -p.x;
  return j;
}

Joints place(const Joints& pose, Quat rotation, Vec3 offset) {
  Joints j = pose;
  for (Vec3& p : j) p = rotation.rotate(p) + offset;
  return j;
}

}  // namespace qel_assist::synthetic
