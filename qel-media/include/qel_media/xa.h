#pragma once

// XA-ADPCM audio: the CD drive's sectors decoded into stereo pairs, resampled from 37,800 to
// 44,100 Hz and queued for the sound processor, with its blob.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "qel_media/fifo.h"
#include "qel_media/snapshot.h"

namespace qel_media::xa {

// What the CD drive hands over: the raw sector from this offset on, this many bytes.
inline constexpr std::size_t kSectorDataOffset = 24;
inline constexpr std::size_t kDeliveredLength = 2328;
// 18 sound groups of 128 bytes.
inline constexpr std::size_t kGroupBytes = 128;
inline constexpr std::size_t kGroups = 18;
inline constexpr std::size_t kSoundBytes = kGroups * kGroupBytes;

inline constexpr std::uint8_t kModeXaAdpcm = 0x40;
inline constexpr std::uint8_t kModeXaFilter = 0x08;
inline constexpr std::uint8_t kSubmodeAudio = 0x04;
inline constexpr std::uint8_t kSubmodeRealTime = 0x40;

// A stereo pair: left sample in the low 16 bits, right in the high 16.
using Pair = std::uint32_t;

constexpr Pair make_pair(std::int16_t left, std::int16_t right) {
  return static_cast<std::uint16_t>(left) | static_cast<Pair>(static_cast<std::uint16_t>(right))
                                                << 16;
}
constexpr std::int16_t left_of(Pair pair) { return static_cast<std::int16_t>(pair & 0xFFFF); }
constexpr std::int16_t right_of(Pair pair) { return static_cast<std::int16_t>(pair >> 16); }

// The subheader's coding byte.
struct Coding {
  bool stereo = false;
  bool half_rate = false;
  bool eight_bit = false;
  bool emphasis = false;  // carried, has no effect

  static Coding unpack(std::uint8_t byte);
};

// ADPCM predictor state of one channel: s1 the newest decoded sample, s2 the one before.
struct History {
  std::int16_t s1 = 0;
  std::int16_t s2 = 0;
  bool operator==(const History&) const = default;
};

// The 37,800 to 44,100 Hz interpolator: six input pairs give seven output pairs.
struct Resampler {
  static constexpr std::size_t kTaps = 29;
  static constexpr std::size_t kTables = 7;
  static const std::array<std::array<std::int16_t, kTaps>, kTables> kTables7;

  std::array<std::array<std::int16_t, 32>, 2> buffers{};
  std::uint8_t position = 0;   // 0..31, next write index of both buffers
  std::uint8_t countdown = 6;  // 1..6, input pairs still to come before the next burst

  void push(Pair pair, Fifo<Pair>& queue);
  // As push for each of count pairs (left[i], right[i]) in turn, each twice over if doubled.
  void push_run(const std::int16_t* left, const std::int16_t* right, std::size_t count,
                bool doubled, Fifo<Pair>& queue);
  std::int16_t interpolate(int channel, std::size_t table) const;

  bool operator==(const Resampler&) const = default;
};

// Decodes min(18, data.size() / 128) sound groups, appending to left (and right in stereo).
void decode_adpcm(std::span<const std::uint8_t> data, Coding coding,
                  std::array<History, 2>& history, std::vector<std::int16_t>& left,
                  std::vector<std::int16_t>& right);

// The CD drive's XA-ADPCM decoder.
struct XaAudio {
  Fifo<Pair> queue;  // 44,100 Hz output, oldest first
  std::array<History, 2> history{};
  Resampler resampler;
  std::uint8_t mode = 0;  // copy of the drive's mode byte
  std::uint8_t file = 0;
  std::uint8_t channel = 0;

  // Offers one read sector; false when it was decoded here, true when it was handed back.
  // subheader = file | channel << 8 | submode << 16 | coding << 24.
  bool deliver(std::uint32_t subheader, std::span<const std::uint8_t> data);
  // Needs at least 2,304 bytes.
  void decode_sector(std::uint8_t coding, std::span<const std::uint8_t> data);
  // Moves min(out.size(), queued) pairs from the front into out; returns how many.
  std::size_t pop_samples(std::span<Pair> out) { return queue.pop(out); }

  std::vector<std::uint8_t> save() const;
  static std::expected<XaAudio, snapshot::SnapshotError> load(std::span<const std::uint8_t> blob);

  bool operator==(const XaAudio&) const = default;
};

}  // namespace qel_media::xa
