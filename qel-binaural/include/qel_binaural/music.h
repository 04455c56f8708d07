#pragma once

// The music stage: each part of a premixed song gets a role from its note statistics and a place
// around the listener by that role; pads and supports move around and above the listener, the
// other parts stay on a front arc that follows their stereo pan.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qel_binaural::music {

// One part's notes, as the presenter sums them up from the song's sequence data.
struct PartProfile {
  double pitch_sum = 0;            // semitones, of the pitched notes only
  std::uint64_t duration_sum = 0;  // sequence ticks, of all notes
  std::uint64_t velocity_sum = 0;
  std::uint32_t notes = 0;
  std::uint32_t unpitched_notes = 0;  // played in an unpitched mode
  bool has_pan = false;               // a pan is set before the first note
  std::uint16_t pan = 0;              // that pan, in pan units (0 left, 16384 centre, 32768 right)
  bool complete = false;              // read through to its end marker
};

enum class Role : std::uint8_t {
  lead = 0,
  bass = 1,
  rhythm = 2,
  pad = 3,
  support = 4,
  uncertain = 5
};

// "lead", "bass", "rhythm", "pad", "support", "uncertain": how reports spell a role.
std::string_view role_name(Role role);

// A part given a role by hand; an index past the parts is ignored.
struct Override {
  std::size_t part = 0;
  Role role = Role::uncertain;
};

// Where a part sounds for a given immersion.
struct StagePlace {
  float azimuth = 0;    // degrees, 0 ahead, positive to the right
  float elevation = 0;  // degrees above ear level
  float spread = 0;     // degrees of azimuth per 16384 pan units of live pan
  bool operator==(const StagePlace&) const = default;
};

struct Placement {
  float azimuth = 0;
  float elevation = 0;
  float home_pan = 16384;  // the part's starting pan, in pan units
  // The renderer adds (live pan − home_pan) / 16384 × spread to the azimuth.
  float spread = 30;
  Role role = Role::uncertain;

  // Between the plain stereo place of home_pan (amount 0: the ±30 degree arc at ear level,
  // spread 30) and the stage place (amount 1); the amount is clamped to 0 to 1.
  StagePlace at(float amount) const;
  bool operator==(const Placement&) const = default;
};

// One role per profile, in order; later overrides win.
std::vector<Role> roles(std::span<const PartProfile> profiles,
                        std::span<const Override> overrides = {});
// One stage place per profile, in order.
std::vector<Placement> arrange(std::span<const PartProfile> profiles,
                               std::span<const Override> overrides = {});

}  // namespace qel_binaural::music
