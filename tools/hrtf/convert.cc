/*
 * Turns a SOFA measurement into the container's bytes, and those bytes into C++ source. convert
 * loads the file, then shape_problem checks its dimensions and ears, one_side picks and orders the
 * measurements of one side, set_problem compares them with set_directions, and container writes
 * the samples. The order matters: the later steps index the arrays without checks of their own and
 * rely on the earlier refusals. Problems travel as text, an empty string meaning none, until
 * convert puts the path in front.
 */
#include "convert.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace qel_hrtf {
namespace {

constexpr float kRate = 44100;
constexpr unsigned kEars = 2;
// Taps 25 to 152 of every response: one window for both ears, so the interaural delay stays.
constexpr unsigned kFirstTap = 25;
constexpr unsigned kTaps = 128;
constexpr unsigned kTapsNeeded = kFirstTap + kTaps;
// Two 16-bit direction fields, then 128 taps for two ears at 2 bytes each: 4 + 512 = 516.
constexpr std::size_t kEntryBytes = 4 + kTaps * kEars * 2;

struct Group {
  std::int16_t elevation;
  unsigned count;
  double step;  // degrees between azimuths, rounded to whole degrees
};

// The counts add up to 368. A group runs from azimuth 0 as far towards 180 as its step allows: at
// elevation 50, 23 azimuths 8 apart end at 176.
constexpr Group kGroups[] = {
    {-40, 29, 360.0 / 56}, {-30, 31, 6}, {-20, 37, 5}, {-10, 37, 5},         {0, 37, 5},
    {10, 37, 5},           {20, 37, 5},  {30, 31, 6},  {40, 29, 360.0 / 56}, {50, 23, 8},
    {60, 19, 10},          {70, 13, 15}, {80, 7, 30},  {90, 1, 0},
};

struct SofaDeleter {
  void operator()(MYSOFA_HRTF* hrtf) const { mysofa_free(hrtf); }
};
using Sofa = std::unique_ptr<MYSOFA_HRTF, SofaDeleter>;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A missing attribute comes back as an empty string, which then fails the comparisons in
// shape_problem.
std::string attribute(MYSOFA_ATTRIBUTE* list, const char* name) {
  for (; list; list = list->next) {
    if (list->name && list->value && std::string_view(list->name) == name) return list->value;
  }
  return {};
}

// Refusals of a file that is not the measurement this conversion knows; empty when it is.
std::string shape_problem(const MYSOFA_HRTF& h) {
  if (h.DataSamplingRate.elements < 1) return "it holds no sample rate";
  if (h.DataSamplingRate.values[0] != kRate) {
    return "its sample rate is " + number(h.DataSamplingRate.values[0]) + " Hz, not 44100 Hz";
  }
  if (h.R != kEars) return "it has " + number(h.R) + " ears, not 2";
  if (h.N < kTapsNeeded) {
    return "its responses have " + number(h.N) + " taps, fewer than " + number(kTapsNeeded);
  }
  // Widened to size_t before multiplying, so large dimensions do not wrap in 32 bits. Past this
  // check, indices below M, R and N stay inside the arrays, and the receiver values 1 and 4 read
  // further down exist.
  if (h.C != 3 || h.SourcePosition.elements != std::size_t{h.M} * 3 ||
      h.DataIR.elements != std::size_t{h.M} * h.R * h.N ||
      h.ReceiverPosition.elements < std::size_t{h.R} * 3) {
    return "its arrays do not match its dimensions";
  }
  if (attribute(h.SourcePosition.attributes, "Type") != "spherical") {
    return "its source positions are not spherical";
  }
  if (attribute(h.ReceiverPosition.attributes, "Type") != "cartesian" ||
      !(h.ReceiverPosition.values[1] > 0 && h.ReceiverPosition.values[4] < 0)) {
    return "its ear 0 is not the left ear (at +y) with ear 1 at -y";
  }
  // The container has no field for a delay, so a non-zero one would be lost.
  for (unsigned k = 0; k < h.DataDelay.elements; k++) {
    if (h.DataDelay.values[k] != 0) return "it has delays besides its responses";
  }
  return {};
}

std::int16_t sample(float value) {
  return static_cast<std::int16_t>(
      std::clamp(std::nearbyint(value * 32768.0f), -32768.0f, 32767.0f));
}

// Low byte first, whatever the host's order: 368 is written as 112, 1.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::vector<Direction> set_directions() {
  std::vector<Direction> out;
  for (const Group& g : kGroups) {
    for (unsigned k = 0; k < g.count; k++) {
      // Rounded from the exact step, not summed from rounded ones: with 360/56, k = 2 gives 12.86
      // and so 13, and k = 28 lands on 180.
      out.push_back({g.elevation, static_cast<std::uint16_t>(std::lround(k * g.step))});
    }
  }
  return out;
}

namespace {

using Kept = std::vector<std::pair<Direction, unsigned>>;

std::string at(const Direction& d) {
  return "elevation " + number(d.elevation) + ", azimuth " + number(d.azimuth);
}

// The file turns counter-clockwise (90 is the left); the set's azimuths turn clockwise, and the
// set keeps the side from 0 to 180 of them. Groups by elevation, file order within one.
std::expected<Kept, std::string> one_side(const MYSOFA_HRTF& h) {
  std::map<std::int16_t, std::vector<std::pair<std::uint16_t, unsigned>>> groups;
  for (unsigned m = 0; m < h.M; m++) {
    const double a = h.SourcePosition.values[3 * m];
    // 270 in the file becomes 90, and 0 stays 0 because fmod folds 360 back. A file azimuth of 450
    // leaves -90, which the next line lifts to 270.
    double turned = std::fmod(360.0 - a, 360.0);
    if (turned < 0) turned += 360.0;
    if (!(turned <= 180.0)) continue;
    const double elevation = std::nearbyint(h.SourcePosition.values[3 * m + 1]);
    // The negated form refuses NaN as well, and the check keeps the cast to 16 bits in range.
    if (!(elevation >= -90 && elevation <= 90)) {
      return std::unexpected("it has an elevation past ±90");
    }
    groups[static_cast<std::int16_t>(elevation)].emplace_back(
        static_cast<std::uint16_t>(std::lround(turned)), m);
  }
  Kept kept;
  for (const auto& [elevation, members] : groups) {
    for (const auto& [azimuth, m] : members) kept.push_back({{elevation, azimuth}, m});
  }
  return kept;
}

// Every direction of the set once, and nothing besides; empty when so.
std::string set_problem(const Kept& kept) {
  const std::vector<Direction> wanted = set_directions();
  for (const Direction& d : wanted) {
    const auto count = std::ranges::count_if(kept, [&](const auto& k) { return k.first == d; });
    if (count == 0) return "it has no measurement at " + at(d);
    if (count > 1) return "it has " + number(count) + " measurements at " + at(d);
  }
  for (const auto& [d, m] : kept) {
    if (std::ranges::find(wanted, d) == wanted.end()) {
      return "its measurement " + number(m) + " (" + at(d) + ") is not in the set";
    }
  }
  return {};
}

// Writes an 8-byte header, then one entry per direction in the order of kept. A list that passed
// set_problem has 368, so the count fits 16 bits.
std::vector<std::uint8_t> container(const MYSOFA_HRTF& h, const Kept& kept) {
  std::vector<std::uint8_t> out{'K', 'E', 'M', 'R'};
  out.reserve(8 + kept.size() * kEntryBytes);
  put16(out, 1);
  put16(out, static_cast<std::uint16_t>(kept.size()));
  for (const auto& [d, m] : kept) {
    put16(out, static_cast<std::uint16_t>(d.elevation));
    put16(out, d.azimuth);
    // Responses lie by measurement, then ear, then tap: with N = 160, ear 1 of measurement 2
    // starts at (2 * 2 + 1) * 160 = 800.
    const float* ears[kEars] = {&h.DataIR.values[(std::size_t{m} * h.R + 0) * h.N],
                                &h.DataIR.values[(std::size_t{m} * h.R + 1) * h.N]};
    for (unsigned t = 0; t < kTaps; t++) {
      for (const float* ear : ears) {
        put16(out, static_cast<std::uint16_t>(sample(ear[kFirstTap + t])));
      }
    }
  }
  return out;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> convert(const std::string& path) {
  const auto refuse = [&](const std::string& why) { return std::unexpected(path + ": " + why); };
  int error = 0;
  // mysofa_load keeps the responses as measured; mysofa_open would resample and normalise.
  const Sofa sofa(mysofa_load(path.c_str(), &error));
  if (!sofa) return refuse("libmysofa cannot read it as SOFA (error " + number(error) + ")");
  if (const std::string problem = shape_problem(*sofa); !problem.empty()) return refuse(problem);
  // kept holds measurement numbers, not samples, so container needs the same loaded file.
  const auto kept = one_side(*sofa);
  if (!kept) return refuse(kept.error());
  if (const std::string problem = set_problem(*kept); !problem.empty()) return refuse(problem);
  return container(*sofa, *kept);
}

std::string byte_array_source(std::span<const std::uint8_t> bytes, std::string_view from) {
  std::string out = "// Generated by qel-hrtf-convert from " + std::string(from) +
                    "; not edited by hand.\n"
                    "#include \"qel_binaural/hrtf.h\"\n\n"
                    "namespace qel_binaural::hrtf {\nnamespace {\n\n"
                    "alignas(4) const std::uint8_t kContainer[" +
                    number(bytes.size()) + "] = {\n";
  for (std::size_t k = 0; k < bytes.size(); k++) {
    if (k) out += k % 20 == 0 ? "\n" : " ";
    out += std::to_string(bytes[k]) + ",";
  }
  out +=
      "\n};\n\n}  // namespace\n\n"
      "std::span<const std::uint8_t> kemar_container() { return kContainer; }\n\n"
      "}  // namespace qel_binaural::hrtf\n";
  return out;
}

}  // namespace qel_hrtf
