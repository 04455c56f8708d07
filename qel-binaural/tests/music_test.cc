/*
 * Checks how the parts of a piece get their roles and their places around the listener. Helpers
 * build note statistics on a chosen side of each limit; roles sorts the parts by them, and arrange
 * turns the same parts into angles and spreads. The tables use whole part lists, because a role
 * can depend on the median pitch of the list and a place on how many earlier parts took the same
 * area. The last test blends one placement between its stereo and stage positions.
 */
#include "qel_binaural/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qel_binaural::music {
namespace {

// A complete pitched part: its mean pitch, notes, mean note length in ticks and mean velocity.
PartProfile part(double mean, std::uint32_t notes = 8, std::uint64_t ticks = 48,
                 std::uint64_t velocity = 100) {
  // The profile holds sums, so each mean is multiplied by the note count: part(43.5, 8) has a
  // pitch sum of 348.
  return {.pitch_sum = mean * notes,
          .duration_sum = ticks * notes,
          .velocity_sum = velocity * notes,
          .notes = notes,
          .complete = true};
}

PartProfile panned(PartProfile p, std::uint16_t pan) {
  p.has_pan = true;
  p.pan = pan;
  return p;
}

// Parts that come out as pads and as supports (too few notes to lead).
PartProfile pad(std::optional<std::uint16_t> pan = {}) {
  // A mean length of 96 ticks makes a pad and the 95 used in support does not, so the two sit on
  // either side of that limit.
  const PartProfile p = part(60, 8, 96);
  return pan ? panned(p, *pan) : p;
}
PartProfile support(std::optional<std::uint16_t> pan = {}) {
  const PartProfile p = part(60, 8, 95);
  return pan ? panned(p, *pan) : p;
}

std::string names(const std::vector<Role>& roles) {
  std::string out;
  for (const Role r : roles) out += std::string(out.empty() ? "" : " ") += role_name(r);
  return out;
}

TEST(MusicRoles, FollowTheNoteStatistics) {
  PartProfile unfinished = part(60, 20);
  unfinished.complete = false;
  PartProfile half_unpitched = part(60, 10);
  half_unpitched.unpitched_notes = 5;
  // Four of ten unpitched: its mean is 252 / 6 = 42, above 50 − 9, so no bass (252 / 10 would be).
  PartProfile four_unpitched = part(0, 10);
  four_unpitched.unpitched_notes = 4;
  four_unpitched.pitch_sum = 252;
  PartProfile countless_unpitched = part(60, 4);
  // Twice this count wraps to 0 in 32 bits, so a test for half or more done in that width would
  // miss the rhythm part.
  countless_unpitched.unpitched_notes = 0x80000000u;

  struct Case {
    const char* name;
    std::vector<PartProfile> parts;
    std::vector<Override> overrides;
    std::string want;
  };
  // The bass is the lowest part if it lies at least 9 below the median. In the five-part case the
  // median is 55, so 40 passes (limit 46), while 43.5 is not the lowest and its 96 ticks make it a
  // pad. A lead needs 16 notes and a mean no lower than the median. The larger velocity sum wins:
  // 16 × 110 = 1760 beats 16 × 100 = 1600, and the part at 62 is out with 15 notes despite its
  // 1905.
  const Case cases[] = {
      {"no parts", {}, {}, ""},
      {"too little known", {part(60, 3), unfinished}, {}, "uncertain uncertain"},
      {"rhythm", {half_unpitched, countless_unpitched}, {}, "rhythm rhythm"},
      {"mean over the pitched notes",
       {four_unpitched, part(50), part(52)},
       {},
       "support support support"},
      {"one bass, a pad, and the lead among the supports from the median up",
       {part(40), part(43.5, 8, 96), part(55, 16, 95, 100), part(60, 16, 48, 110),
        part(62, 15, 48, 127)},
       {},
       "bass pad support lead support"},
      {"lowest not far enough below the median",
       {part(44), part(45), part(50), part(52)},
       {},
       "support support support support"},
      {"the upper of two middle means is the median",
       {part(40), part(44), part(50), part(52)},
       {},
       "bass support support support"},
      {"a mean that is no number sorts last",
       {part(40), part(std::numeric_limits<double>::quiet_NaN()), part(50)},
       {},
       "bass support support"},
      {"a single part leads", {part(30, 16)}, {}, "lead"},
      {"a single part holding notes is a pad", {part(30, 16, 96)}, {}, "pad"},
      {"a single part with few notes supports", {part(30, 15)}, {}, "support"},
      {"equal scores: the earlier leads",
       {part(60, 16, 48, 100), part(60, 20, 48, 80)},
       {},
       "lead support"},
      {"no lead below the median",
       {part(55, 16, 48, 127), part(60, 16, 48, 100), part(62)},
       {},
       "support lead support"},
      {"a higher score leads", {part(60, 16, 48, 100), part(60, 17, 48, 100)}, {}, "support lead"},
      {"overrides past the parts are ignored, later ones win",
       {part(60, 3), part(60, 3)},
       {{0, Role::pad}, {2, Role::lead}, {0, Role::bass}},
       "bass uncertain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(roles(c.parts, c.overrides)), c.want) << c.name;
    std::vector<Role> arranged;
    // arrange must settle on the same roles as roles does, overrides included.
    for (const Placement& p : arrange(c.parts, c.overrides)) arranged.push_back(p.role);
    EXPECT_EQ(names(arranged), c.want) << c.name;
  }
}

TEST(MusicRoles, SpellsEveryRole) {
  EXPECT_EQ(role_name(Role::lead), "lead");
  EXPECT_EQ(role_name(Role::bass), "bass");
  EXPECT_EQ(role_name(Role::rhythm), "rhythm");
  EXPECT_EQ(role_name(Role::pad), "pad");
  EXPECT_EQ(role_name(Role::support), "support");
  EXPECT_EQ(role_name(Role::uncertain), "uncertain");
}

struct Place {
  float azimuth;
  float elevation;
  float spread;
};

TEST(MusicStage, PlacesPadsAndSupportsBySideAndTheRestOnTheFrontArc) {
  struct Case {
    const char* name;
    std::vector<PartProfile> parts;
    std::vector<Place> want;
  };
  // Centre, left and right each have one counter, shared by pads and supports: after one centred
  // pad, a support takes the second of its five places, 160 and not 180. The centre is 16384 ±
  // 4096 with both ends included, so 12287 is left and 20481 right. Other roles keep their stereo
  // place, up to 30 degrees a side: (32512 − 16384) / 16384 × 30 = 29.53125. They do not advance
  // the counters, so the support after the bass and the lead still gets 180.
  const Case cases[] = {
      {"centred pads alternate ahead and behind",
       {pad(), pad(), pad()},
       {{0, 40, 20}, {180, 40, 20}, {0, 40, 20}}},
      {"a support shares the centre's counter",
       {pad(), support(), pad()},
       {{0, 40, 20}, {160, 5, 20}, {0, 40, 20}}},
      {"centre supports go round five places",
       {support(), support(), support(), support(), support(), support()},
       {{180, 5, 20}, {160, 5, 20}, {-160, 5, 20}, {140, 5, 20}, {-140, 5, 20}, {180, 5, 20}}},
      {"a right pad, then a right support",
       {pad(24576), support(24576)},
       {{90, 25, 20}, {100, 5, 20}}},
      {"a left pad alone", {pad(8192)}, {{-90, 25, 20}}},
      {"side pads go round three places, each side on its own",
       {pad(0), pad(32767), pad(0), pad(0), pad(0)},
       {{-90, 25, 20}, {90, 25, 20}, {-110, 25, 20}, {-70, 25, 20}, {-90, 25, 20}}},
      {"side supports go round three places",
       {support(30000), support(30000), support(30000), support(30000)},
       {{70, 5, 20}, {100, 5, 20}, {130, 5, 20}, {70, 5, 20}}},
      {"the edges of the centre",
       {pad(12287), pad(12288), pad(20480), pad(20481)},
       {{-90, 25, 20}, {0, 40, 20}, {180, 40, 20}, {90, 25, 20}}},
      {"too little known: its stereo place", {panned(part(60, 3), 32512)}, {{29.53125f, 0, 30}}},
      {"no pan is the centre", {part(60, 3)}, {{0, 0, 30}}},
      {"the bass and the lead keep their stereo places",
       {panned(part(40), 0), panned(part(60, 16), 24576), part(62)},
       {{-30, 0, 30}, {15, 0, 30}, {180, 5, 20}}},
  };
  for (const Case& c : cases) {
    const std::vector<Placement> got = arrange(c.parts);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); k++) {
      EXPECT_EQ(got[k].azimuth, c.want[k].azimuth) << c.name << ", part " << k;
      EXPECT_EQ(got[k].elevation, c.want[k].elevation) << c.name << ", part " << k;
      EXPECT_EQ(got[k].spread, c.want[k].spread) << c.name << ", part " << k;
      const PartProfile& p = c.parts[k];
      // The part's own pan is kept whatever place was chosen, with the centre, 16384, for a part
      // without one.
      EXPECT_EQ(got[k].home_pan, p.has_pan ? p.pan : 16384) << c.name << ", part " << k;
    }
  }
}

TEST(MusicStage, CountsAfreshOnEveryCall) {
  const std::vector<PartProfile> parts{pad(), support(24576)};
  // Counters kept between calls would put the second call's pad at 180 and its support at 100.
  EXPECT_EQ(arrange(parts), arrange(parts));
  EXPECT_EQ(arrange(parts)[0].azimuth, 0);
  EXPECT_EQ(arrange(parts)[1].azimuth, 70);
}

TEST(MusicStage, BlendsFromTheStereoArcToTheStage) {
  const Placement behind{
      .azimuth = 160, .elevation = 40, .home_pan = 24576, .spread = 20, .role = Role::pad};
  const StagePlace stereo{15, 0, 30};
  const StagePlace stage{160, 40, 20};
  struct Case {
    float amount;
    StagePlace want;
  };
  // Halfway gives (15 + 160) / 2 = 87.5 for the azimuth. Amounts outside 0 to 1 stop at the nearer
  // end. NaN fails every ordered comparison and can pass through a plain clamp, so it has its own
  // case and must give the stereo place.
  const Case cases[] = {
      {0, stereo},  {1, stage}, {0.5f, {87.5f, 20, 25}},
      {-1, stereo}, {2, stage}, {std::numeric_limits<float>::quiet_NaN(), stereo},
  };
  for (const Case& c : cases) EXPECT_EQ(behind.at(c.amount), c.want) << c.amount;
}

}  // namespace
}  // namespace qel_binaural::music
