#pragma once

// The audio capture file: 16-bit stereo PCM at 44,100 sample frames per second, whole in memory
// or written as its samples come.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qel_formats {

inline constexpr std::size_t kWavHeaderBytes = 44;

// The header of a file of `samples` 16-bit values; the two size fields hold their values
// modulo 2^32.
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint64_t samples);

// The 44-byte header and the samples (left and right interleaved), all little-endian.
std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples);

// The largest magnitude of any sample (-32768 gives 32768); 0 without samples.
std::uint32_t peak(std::span<const std::int16_t> samples);

// A WAV file written as its samples come, the same bytes as wav() of them all: the header of no
// samples, the samples appended, and the header completed by finish(). The target is a regular
// file or a new one, written beside it under a name of its own and moved over it by finish(), so
// that it holds either what it held before or the whole new file; anything else (a pipe, a
// device) is refused from what the path is, before anything is opened. A writer destroyed
// unfinished removes what it wrote beside its target. Errors carry the path, ": " and the
// cause; after one every call gives it again.
class WavWriter {
 public:
  static std::expected<WavWriter, std::string> open(const std::filesystem::path& path);
  WavWriter(WavWriter&& other) noexcept;
  WavWriter& operator=(WavWriter&& other) = delete;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  std::expected<void, std::string> append(std::span<const std::int16_t> samples);
  std::expected<void, std::string> finish();

  std::uint64_t samples() const { return samples_; }
  std::uint32_t peak() const { return peak_; }

 private:
  WavWriter(std::filesystem::path path, std::filesystem::path target, std::filesystem::path beside,
            int fd);
  std::expected<void, std::string> failed(int error);
  std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes);
  std::expected<void, std::string> flush();
  void abandon();

  std::filesystem::path path_;    // as the caller named it, for messages
  std::filesystem::path target_;  // what finish() moves the file over
  std::filesystem::path beside_;  // the file written
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t samples_ = 0;
  std::uint32_t peak_ = 0;
  std::string error_;
  bool finished_ = false;
};

}  // namespace qel_formats
