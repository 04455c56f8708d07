/*
 * Lays out an object animation as little-endian bytes: a 24-byte header, a track table, the base
 * pose triples, the track data and the event bytes, in that order. The offset methods build on one
 * another to find where each section starts, and bytes() writes the sections in the same order, so
 * a change of layout has to be made in both. A single pose leaves out the table and the track
 * data.
 */
#include "qel_testkit/battle/animation.h"

#include <algorithm>

namespace qel_testkit::battle {

namespace {
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
constexpr std::uint32_t kHeader = 24, kTableEntry = 6, kTriple = 6;
}  // namespace

std::vector<std::uint8_t> track_words(std::initializer_list<std::int16_t> words) {
  std::vector<std::uint8_t> out;
  for (const auto w : words) put16(out, static_cast<std::uint16_t>(w));
  return out;
}

std::uint32_t ObjectAnimation::base_pose_offset() const {
  return single_pose ? kHeader : kHeader + kTableEntry * (rotation_count() + 1u);
}

// Each kind of triple counts only while its no_ flag is clear. With counts of 2 rotations and 1
// translation and no single pose, the base pose starts at 24 + 6 * 3 = 42 and the tracks at 42 +
// 12 + 6 = 60.
std::uint32_t ObjectAnimation::track_data_offset() const {
  std::uint32_t d = base_pose_offset();
  if (!no_rotations) d += kTriple * rotation_count();
  if (!no_translations) d += kTriple * translation_count();
  return d;
}

// Offsets count from the start of the track data, not of the file. The walk adds up the tracks
// before the one asked for, rotation before translation within each element, as bytes() writes
// them. If element 0 has tracks of 4 and 6 bytes, element 1's rotation is at 10. A missing track
// gives kNoTrack.
std::uint16_t ObjectAnimation::track_offset(std::size_t element, int value) const {
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < rotation_count() + 1u; i++) {
    for (int v = 0; v < 2; v++) {
      const auto& list = v == 0 ? rotation_tracks : translation_tracks;
      if (i >= list.size() || !list[i]) continue;
      if (i == element && v == value) return static_cast<std::uint16_t>(at);
      at += static_cast<std::uint32_t>(list[i]->data.size());
    }
  }
  return kNoTrack;
}

std::uint32_t ObjectAnimation::event_offset() const {
  std::uint32_t d = track_data_offset();
  if (single_pose) return d;
  for (const auto* list : {&rotation_tracks, &translation_tracks})
    for (const auto& t : *list)
      if (t) d += static_cast<std::uint32_t>(t->data.size());
  return d;
}

std::vector<std::uint8_t> ObjectAnimation::bytes() const {
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, frame_count);
  put16(out, static_cast<std::uint16_t>((no_rotations ? 1 : 0) | (no_translations ? 2 : 0)));
  put16(out, single_pose ? 1 : 0);
  put32(out, 0);
  put16(out, rotation_count());
  put16(out, translation_count());
  put16(out, 0);
  put16(out, event_count);
  put32(out, event_offset());
  if (!single_pose) {
    for (std::size_t i = 0; i < rotation_count() + 1u; i++) {
      put16(out, track_offset(i, 0));
      put16(out, track_offset(i, 1));
      const auto kind = [&](const auto& list) {
        return i < list.size() && list[i] ? list[i]->kind : std::uint8_t{0};
      };
      out.push_back(kind(rotation_tracks));
      out.push_back(kind(translation_tracks));
    }
  }
  const std::size_t parts = std::max(rotations.size(), translations.size());
  // Triples alternate by part, rotation then translation; when one list is shorter, the other goes
  // on alone.
  for (std::size_t j = 0; j < parts; j++) {
    if (!no_rotations && j < rotations.size())
      for (const auto v : rotations[j]) put16(out, static_cast<std::uint16_t>(v));
    if (!no_translations && j < translations.size())
      for (const auto v : translations[j]) put16(out, static_cast<std::uint16_t>(v));
  }
  if (!single_pose) {
    for (std::size_t i = 0; i < rotation_count() + 1u; i++)
      for (int v = 0; v < 2; v++) {
        const auto& list = v == 0 ? rotation_tracks : translation_tracks;
        if (i < list.size() && list[i])
          out.insert(out.end(), list[i]->data.begin(), list[i]->data.end());
      }
  }
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

}  // namespace qel_testkit::battle
