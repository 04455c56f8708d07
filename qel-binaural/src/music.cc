// The music stage: a role for each part of a song from its notes, and its place around the
// listener by that role.
#include "qel_binaural/music.h"

#include <algorithm>
#include <array>
#include <compare>
#include <optional>

namespace qel_binaural::music {

namespace {

constexpr float kCentre = 16384.0f;
// The front arc: ±30 degrees at ear level for hard left and hard right.
constexpr float kArc = 30.0f;
constexpr float kStageSpread = 20.0f;

// Parts with fewer notes, or not read to their end, say too little to be given a role.
constexpr std::uint32_t kFewestNotes = 4;
constexpr std::uint32_t kFewestLeadNotes = 16;
constexpr double kBassBelowMedian = 9;
constexpr double kBassAboveLowest = 3;
constexpr double kPadTicks = 96;  // mean note length from which a part holds rather than plays

struct Pitched {
  std::size_t part;
  double mean;  // semitones
};

bool before(double a, double b) { return std::strong_order(a, b) < 0; }

double mean_duration(const PartProfile& p) {
  return static_cast<double>(p.duration_sum) / static_cast<double>(p.notes);
}

double lead_score(const PartProfile& p) {
  const auto notes = static_cast<double>(p.notes);
  return static_cast<double>(p.velocity_sum) / notes * notes;
}

// Bass, pad or support for each pitched part, then the lead among the supports.
void give_pitched_roles(std::span<const PartProfile> profiles, std::span<const Pitched> pitched,
                        std::vector<Role>& out) {
  std::vector<double> means(pitched.size());
  std::ranges::transform(pitched, means.begin(), &Pitched::mean);
  std::ranges::sort(means, before);
  const double lowest = means.front();
  const double median = means[means.size() / 2];
  const bool bass_apart = pitched.size() >= 2 && lowest <= median - kBassBelowMedian;

  for (const Pitched& q : pitched) {
    if (bass_apart && q.mean <= lowest + kBassAboveLowest) {
      out[q.part] = Role::bass;
    } else {
      out[q.part] = mean_duration(profiles[q.part]) >= kPadTicks ? Role::pad : Role::support;
    }
  }

  std::optional<std::size_t> lead;
  double best = 0;
  for (const Pitched& q : pitched) {
    const PartProfile& p = profiles[q.part];
    if (out[q.part] != Role::support || !(q.mean >= median) || p.notes < kFewestLeadNotes) continue;
    const double score = lead_score(p);
    if (!lead || before(best, score)) {
      lead = q.part;
      best = score;
    }
  }
  if (lead) out[*lead] = Role::lead;
}

enum Side : std::size_t { kLeft, kMiddle, kRight };

struct Home {
  float pan;
  Side side;
};

Home home_of(const PartProfile& p) {
  if (!p.has_pan) return {kCentre, kMiddle};
  const Side side = p.pan > 20480 ? kRight : p.pan < 12288 ? kLeft : kMiddle;
  return {static_cast<float>(p.pan), side};
}

float arc_azimuth(float home_pan) { return (home_pan - kCentre) / kCentre * kArc; }

// A pad or a support on its side, c being the side's counter before this part.
Placement stage_place(Role role, Home home, std::size_t c) {
  constexpr std::array<float, 2> kMiddlePads{0, 180};
  constexpr std::array<float, 3> kSidePads{90, 110, 70};
  constexpr std::array<float, 5> kMiddleSupports{180, 160, -160, 140, -140};
  constexpr std::array<float, 3> kSideSupports{70, 100, 130};
  const float s = home.side == kLeft ? -1.0f : 1.0f;
  Placement out{.home_pan = home.pan, .spread = kStageSpread, .role = role};
  if (role == Role::pad && home.side == kMiddle) {
    out.azimuth = kMiddlePads[c % kMiddlePads.size()];
    out.elevation = 40;
  } else if (role == Role::pad) {
    out.azimuth = s * kSidePads[c % kSidePads.size()];
    out.elevation = 25;
  } else if (home.side == kMiddle) {
    out.azimuth = kMiddleSupports[c % kMiddleSupports.size()];
    out.elevation = 5;
  } else {
    out.azimuth = s * kSideSupports[c % kSideSupports.size()];
    out.elevation = 5;
  }
  return out;
}

}  // namespace

std::string_view role_name(Role role) {
  constexpr std::array<std::string_view, 6> kNames{"lead", "bass",    "rhythm",
                                                   "pad",  "support", "uncertain"};
  const auto k = static_cast<std::size_t>(role);
  return k < kNames.size() ? kNames[k] : "uncertain";
}

std::vector<Role> roles(std::span<const PartProfile> profiles,
                        std::span<const Override> overrides) {
  std::vector<Role> out(profiles.size(), Role::uncertain);
  std::vector<Pitched> pitched;
  for (std::size_t k = 0; k < profiles.size(); k++) {
    const PartProfile& p = profiles[k];
    if (p.notes < kFewestNotes || !p.complete) continue;
    const std::uint64_t unpitched = p.unpitched_notes;
    if (2 * unpitched >= p.notes) {
      out[k] = Role::rhythm;
      continue;
    }
    pitched.push_back({k, p.pitch_sum / static_cast<double>(p.notes - p.unpitched_notes)});
  }
  if (!pitched.empty()) give_pitched_roles(profiles, pitched, out);
  for (const Override& o : overrides) {
    if (o.part < out.size()) out[o.part] = o.role;
  }
  return out;
}

std::vector<Placement> arrange(std::span<const PartProfile> profiles,
                               std::span<const Override> overrides) {
  const std::vector<Role> role = roles(profiles, overrides);
  std::array<std::size_t, 3> counters{};  // pads and supports share them, side by side
  std::vector<Placement> out;
  out.reserve(profiles.size());
  for (std::size_t k = 0; k < profiles.size(); k++) {
    const Home home = home_of(profiles[k]);
    if (role[k] == Role::pad || role[k] == Role::support) {
      out.push_back(stage_place(role[k], home, counters[home.side]++));
    } else {
      out.push_back({.azimuth = arc_azimuth(home.pan),
                     .elevation = 0,
                     .home_pan = home.pan,
                     .spread = kArc,
                     .role = role[k]});
    }
  }
  return out;
}

StagePlace Placement::at(float amount) const {
  // Written so that a NaN amount counts as 0.
  const float t = amount > 0 ? std::min(amount, 1.0f) : 0.0f;
  const float stereo = (home_pan - kCentre) * (1 / kCentre) * kArc;
  return {(azimuth - stereo) * t + stereo, elevation * t, (spread - kArc) * t + kArc};
}

}  // namespace qel_binaural::music
