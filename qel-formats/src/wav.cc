// The audio capture written as a WAV file of 16-bit stereo PCM at 44,100 frames a second.
#include "qel_formats/wav.h"

#include <algorithm>

namespace qel_formats {
namespace {

constexpr std::uint32_t kRate = 44'100;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBytesPerFrame = 4;

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples) {
  const std::uint64_t data = 2 * std::uint64_t{samples.size()};
  std::vector<std::uint8_t> out;
  out.reserve(44 + data);
  put_tag(out, "RIFF");
  put(out, static_cast<std::uint32_t>(data + 36), 4);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put(out, 16, 4);
  put(out, 1, 2);  // integer PCM
  put(out, kChannels, 2);
  put(out, kRate, 4);
  put(out, kRate * kBytesPerFrame, 4);
  put(out, kBytesPerFrame, 2);
  put(out, 16, 2);
  put_tag(out, "data");
  put(out, static_cast<std::uint32_t>(data), 4);
  out.resize(44 + data);
  std::uint8_t* at = out.data() + 44;
  for (const std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    *at++ = static_cast<std::uint8_t>(bits);
    *at++ = static_cast<std::uint8_t>(bits >> 8);
  }
  return out;
}

std::uint32_t peak(std::span<const std::int16_t> samples) {
  std::uint32_t largest = 0;
  for (const std::int16_t sample : samples) {
    const auto value = static_cast<std::int32_t>(sample);
    const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
    largest = std::max(largest, magnitude);
  }
  return largest;
}

}  // namespace qel_formats
