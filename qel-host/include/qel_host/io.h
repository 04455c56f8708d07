#pragma once

// SDL's I/O streams in SDL3's shape (open a file or a content URI, read and write in pieces,
// the status that tells end of file from an error, flush, close), over SDL2's read-write
// operations. Failures are values carrying SDL's text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

struct SDL_RWops;

namespace qel_host::sdl {

// What stopped the last read or write, as SDL3 tells it.
enum class IoStatus { Ready, Error, Eof, NotReady, ReadOnly, WriteOnly };

// Why a path cannot be handed to the system: the place of its first NUL character.
std::optional<std::string> nul_in_path(std::string_view path);

class IoStream {
 public:
  // `mode` as fopen takes it ("rb", "wb"); SDL's text when the file cannot be opened.
  static std::expected<IoStream, std::string> from_file(std::string_view path,
                                                        std::string_view mode);

  IoStream(IoStream&& other) noexcept
      : stream_(std::exchange(other.stream_, nullptr)), status_(other.status_) {}
  IoStream& operator=(IoStream&&) = delete;
  IoStream(const IoStream&) = delete;
  // Closes a stream not closed yet, its failure unheard.
  ~IoStream();

  // The bytes read into `into`; fewer at the end of the file or on an error (see `status`).
  std::size_t read(std::span<std::uint8_t> into);
  // The bytes written; fewer on an error.
  std::size_t write(std::span<const std::uint8_t> bytes);
  IoStatus status() const { return status_; }
  // Hands the buffered bytes to the system.
  std::expected<void, std::string> flush();
  // Flushes and closes; the stream is gone afterwards whatever the answer.
  std::expected<void, std::string> close();

 private:
  explicit IoStream(SDL_RWops* stream) : stream_(stream) {}
  SDL_RWops* stream_;
  IoStatus status_ = IoStatus::Ready;
};

}  // namespace qel_host::sdl
