// The audio capture written as a WAV file of 16-bit stereo PCM at 44,100 frames a second.
#include "qel_formats/wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qel_formats {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 44'100;
constexpr std::uint16_t kChannels = 2;
// Two channels of two bytes each.
constexpr std::uint16_t kBytesPerFrame = 4;
// Samples gather here between writes: a frame's are a few kilobytes.
constexpr std::size_t kBufferBytes = 1 << 16;
// Names tried for the file written beside the target before giving up.
constexpr int kBesideNames = 64;

// wav() and append() copy samples as raw memory, which gives the file's byte order only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "samples are written as they lie");

// Writes the lowest byte first and moves `at` past what it wrote: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00.
void put(std::uint8_t*& at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *at++ = static_cast<std::uint8_t>(value >> (8 * i));
}

// The array of 5 is four letters and the closing zero, which is not copied.
void put_tag(std::uint8_t*& at, const char (&tag)[5]) {
  std::memcpy(at, tag, 4);
  at += 4;
}

std::string message(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// Starts from a peak already found, so append() can carry it from call to call. Samples are
// widened before the sign is changed because 32768 does not fit in 16 bits.
std::uint32_t folded_peak(std::uint32_t largest, std::span<const std::int16_t> samples) {
  for (const std::int16_t sample : samples) {
    const auto value = static_cast<std::int32_t>(sample);
    largest = std::max(largest, static_cast<std::uint32_t>(value < 0 ? -value : value));
  }
  return largest;
}

// A file of its own beside `target`, with the target's permissions when it has some.
std::expected<std::pair<fs::path, int>, int> open_beside(const fs::path& target,
                                                         const struct stat* existing) {
  // In the target's own folder because rename() cannot move a file between file systems. A bare
  // file name has an empty parent, hence ".".
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid());
  for (int n = 0; n < kBesideNames; ++n) {
    fs::path beside = folder / (stem + "-" + std::to_string(n) + ".part");
    // O_EXCL refuses a name already in use, so a file left there or another writer's is never
    // overwritten; the loop then tries the next number. Any other error ends the search at once.
    const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // The mode given to open() is narrowed by the umask; fchmod() is not. A failure is ignored
      // and leaves the file with the permissions it was created with.
      if (existing != nullptr) (void)::fchmod(fd, existing->st_mode & 07777);
      return std::pair{std::move(beside), fd};
    }
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint64_t samples) {
  const std::uint64_t data = 2 * samples;
  std::array<std::uint8_t, kWavHeaderBytes> out{};
  std::uint8_t* at = out.data();
  put_tag(at, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. One stereo
  // frame is 2 samples: 4 bytes of data, so 40 here and 4 in the last field.
  put(at, static_cast<std::uint32_t>(data + 36), 4);
  put_tag(at, "WAVE");
  put_tag(at, "fmt ");
  put(at, 16, 4);
  put(at, 1, 2);  // integer PCM
  put(at, kChannels, 2);
  put(at, kRate, 4);
  put(at, kRate * kBytesPerFrame, 4);
  put(at, kBytesPerFrame, 2);
  put(at, 16, 2);
  put_tag(at, "data");
  put(at, static_cast<std::uint32_t>(data), 4);
  return out;
}

std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples) {
  const auto header = wav_header(samples.size());
  std::vector<std::uint8_t> out(kWavHeaderBytes + 2 * samples.size());
  std::memcpy(out.data(), header.data(), kWavHeaderBytes);
  if (!samples.empty())
    std::memcpy(out.data() + kWavHeaderBytes, samples.data(), 2 * samples.size());
  return out;
}

std::uint32_t peak(std::span<const std::int16_t> samples) { return folded_peak(0, samples); }

std::expected<WavWriter, std::string> WavWriter::open(const fs::path& path) {
  // Judged from what the path is, never by opening it: a pipe's open waits for a reader, and a
  // capture is written back into at its end, which only a regular file can be.
  struct stat found {};
  if (::stat(path.c_str(), &found) != 0) {
    if (errno != ENOENT) return std::unexpected(message(path, errno));
    auto beside = open_beside(path, nullptr);
    if (!beside) return std::unexpected(message(path, beside.error()));
    return WavWriter(path, path, std::move(beside->first), beside->second);
  }
  if (S_ISDIR(found.st_mode)) return std::unexpected(message(path, EISDIR));
  if (!S_ISREG(found.st_mode)) {
    return std::unexpected(path.string() + ": not a regular file, and a WAV capture is " +
                           "written back into at its end");
  }
  // Through any links to the file they name, as writing it in place would.
  std::error_code error;
  // Renaming over a symbolic link would replace the link itself, so the real file is found first.
  // Messages still use the path as the caller gave it.
  const fs::path target = fs::canonical(path, error);
  if (error) return std::unexpected(message(path, error.value()));
  auto beside = open_beside(target, &found);
  if (!beside) return std::unexpected(message(path, beside.error()));
  return WavWriter(path, target, std::move(beside->first), beside->second);
}

WavWriter::WavWriter(fs::path path, fs::path target, fs::path beside, int fd)
    : path_(std::move(path)), target_(std::move(target)), beside_(std::move(beside)), fd_(fd) {
  // The header of no samples goes first, written again with the sizes at the end.
  buffer_.reserve(kBufferBytes);
  // Goes into the buffer like any samples, so nothing reaches the disk before the first flush.
  const auto header = wav_header(0);
  buffer_.assign(header.begin(), header.end());
}

// The writer moved from gives up the descriptor and the name and counts as finished, so its
// destructor neither closes nor removes the file now held here.
WavWriter::WavWriter(WavWriter&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      beside_(std::move(other.beside_)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      samples_(other.samples_),
      peak_(other.peak_),
      error_(std::move(other.error_)),
      finished_(std::exchange(other.finished_, true)) {
  other.beside_.clear();
}

WavWriter::~WavWriter() {
  if (!finished_) abandon();
}

// Can be called again without effect: the descriptor and the name are cleared once used. After a
// successful finish() the name is already empty, so the finished target is not touched.
void WavWriter::abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!beside_.empty()) ::unlink(beside_.c_str());
  beside_.clear();
  finished_ = true;
}

// Every failure of an open writer ends here. The text kept in error_ is what later calls of
// append() and finish() return before doing anything else. The error number is passed in because
// closing and unlinking may change errno.
std::expected<void, std::string> WavWriter::failed(int error) {
  error_ = message(path_, error);
  abandon();
  return std::unexpected(error_);
}

std::expected<void, std::string> WavWriter::write_all(std::span<const std::uint8_t> bytes) {
  // write() may take fewer bytes than offered, so the rest is offered again; a call interrupted by
  // a signal is repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> WavWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = write_all(buffer_);
  buffer_.clear();
  return written;
}

std::expected<void, std::string> WavWriter::append(std::span<const std::int16_t> samples) {
  if (!error_.empty()) return std::unexpected(error_);
  // Reached after a successful finish() or on a writer that was moved from.
  if (finished_) return failed(EBADF);
  peak_ = folded_peak(peak_, samples);
  samples_ += samples.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
  std::size_t left = 2 * samples.size();
  while (left > 0) {
    // Takes what still fits, so the buffer never grows past kBufferBytes. The header already fills
    // 44 of the 65536 bytes, so the first flush comes after 65492 bytes, or 32746 samples.
    const std::size_t n = std::min(left, kBufferBytes - buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    bytes += n;
    left -= n;
    if (buffer_.size() == kBufferBytes) {
      if (auto flushed = flush(); !flushed) return flushed;
    }
  }
  return {};
}

std::expected<void, std::string> WavWriter::finish() {
  if (!error_.empty()) return std::unexpected(error_);
  if (finished_) return failed(EBADF);
  // What is buffered must go out first: in a short capture it still holds the placeholder header,
  // which would otherwise land on top of the completed one.
  if (auto flushed = flush(); !flushed) return flushed;
  const auto header = wav_header(samples_);
  for (std::size_t done = 0; done < header.size();) {
    const ssize_t n =
        ::pwrite(fd_, header.data() + done, header.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    done += static_cast<std::size_t>(n);
  }
  // Closed before the rename, so an error reported on closing still leaves the old target in
  // place. The descriptor is set to -1 first so that failed() does not close it again.
  if (::close(std::exchange(fd_, -1)) != 0) return failed(errno);
  // Replaces the target in one step; if it fails, the file beside it is removed and the target
  // stays as it was.
  if (::rename(beside_.c_str(), target_.c_str()) != 0) return failed(errno);
  beside_.clear();
  finished_ = true;
  return {};
}

}  // namespace qel_formats
