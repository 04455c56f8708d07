#pragma once

// A battle object animation record for tests, laid out as the object animation routines read
// it: the header, the track table (one entry per hierarchy element from the root), the base
// pose (per part from 1: its rotation, then its translation, where the record has them), the
// track data the table's offsets count into, and the event list.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qel_testkit::battle {

struct AnimationTrack {
  std::uint8_t kind = 0;           // entry kind with its axis skip bits
  std::vector<std::uint8_t> data;  // the frames' words or bytes
};

struct ObjectAnimation {
  using Triple = std::array<std::int16_t, 3>;
  static constexpr std::uint16_t kNoTrack = 0xFFFF;

  std::uint16_t frame_count = 1;
  bool no_rotations = false;
  bool no_translations = false;
  bool single_pose = false;
  std::vector<Triple> rotations;     // parts 1 to R
  std::vector<Triple> translations;  // parts 1 to T
  // Per element from the root (R + 1 entries; absent entries have no tracks).
  std::vector<std::optional<AnimationTrack>> rotation_tracks;
  std::vector<std::optional<AnimationTrack>> translation_tracks;
  std::uint16_t event_count = 0;
  std::vector<std::uint8_t> events;

  std::uint16_t rotation_count() const { return static_cast<std::uint16_t>(rotations.size()); }
  std::uint16_t translation_count() const {
    return static_cast<std::uint16_t>(translations.size());
  }

  // Offsets into the record.
  std::uint32_t base_pose_offset() const;
  std::uint32_t track_data_offset() const;
  std::uint32_t event_offset() const;
  // The offset from the track data's start of element i's rotation (0) or translation (1)
  // track; kNoTrack when it has none.
  std::uint16_t track_offset(std::size_t element, int value) const;

  std::vector<std::uint8_t> bytes() const;
};

// A track's frame data from 16-bit words.
std::vector<std::uint8_t> track_words(std::initializer_list<std::int16_t> words);

}  // namespace qel_testkit::battle
