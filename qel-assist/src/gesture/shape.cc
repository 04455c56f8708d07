// What the recogniser measures of one hand: finger curls, the palm's centre, normal and
// direction, and the thumb's distances to the finger tips.

#include <algorithm>
#include <cmath>

#include "qel_assist/gesture.h"

namespace qel_assist::gesture {

namespace {

// A finger's straightness is the ratio of its metacarpal-to-tip distance to the length of its
// path through the joints; these two map to curl 0 and curl 1.
constexpr float kStraight = 0.92f;
constexpr float kCurled = 0.45f;

float curl_of(const Joints& j, std::size_t b) {
  const float path = distance(j[b + 1], j[b]) + distance(j[b + 2], j[b + 1]) +
                     distance(j[b + 3], j[b + 2]) + distance(j[b + 4], j[b + 3]);
  const float straightness = distance(j[b + 4], j[b]) / std::fmax(path, 0.0001f);
  return std::clamp((kStraight - straightness) / (kStraight - kCurled), 0.0f, 1.0f);
}

}  // namespace

Shape Shape::of(const Joints& j, bool right) {
  Shape s;
  for (std::size_t f = 0; f < 4; ++f) s.curl[f] = curl_of(j, 5 + 5 * f);
  const Vec3 across = cross(j[6] - j[0], j[21] - j[0]);
  s.normal = normalize_or_zero(right ? across : -across);
  s.centre = (j[0] + j[6] + j[11] + j[16] + j[21]) / 5.0f;
  s.pointing = normalize_or_zero(j[11] - j[0]);
  // fmax and fmin pass over a distance that is not a number.
  s.spread = std::fmax(std::fmax(0.0f, distance(j[4], j[9])),
                       std::fmax(distance(j[4], j[14]), distance(j[4], j[19])));
  s.thumb_gap = std::fmin(distance(j[4], j[7]), distance(j[4], j[12]));
  return s;
}

}  // namespace qel_assist::gesture
