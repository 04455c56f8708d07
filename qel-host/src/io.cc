// SDL's I/O streams in SDL3's shape over SDL2's read-write operations.
#include "qel_host/io.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "qel_host/sdl.h"

namespace qel_host::sdl {

namespace {

// SDL2 reads and writes tell no status; an error is what SDL's text says after a short count.
bool error_since_cleared() { return SDL_GetError()[0] != '\0'; }

// Puts the reason into SDL's own error text as well, so read and write can drop the returned value
// and their callers still find it through error().
std::expected<void, std::string> closed_stream() {
  SDL_SetError("the stream is closed");
  return std::unexpected(error());
}

}  // namespace

// SDL takes C strings, which end at the first NUL, so such a path would open a different, shorter
// name. The position counts from zero.
std::optional<std::string> nul_in_path(std::string_view path) {
  const std::size_t at = path.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  return "the path holds a NUL character at position " + std::to_string(at);
}

std::expected<IoStream, std::string> IoStream::from_file(std::string_view path,
                                                         std::string_view mode) {
  if (auto refused = nul_in_path(path)) return std::unexpected(std::move(*refused));
  if (mode.find('\0') != std::string_view::npos)
    return std::unexpected("the mode holds a NUL character");
  SDL_RWops* stream = SDL_RWFromFile(std::string(path).c_str(), std::string(mode).c_str());
  if (stream == nullptr) return std::unexpected(error());
  return IoStream(stream);
}

IoStream::~IoStream() {
  // close() leaves a null pointer behind, so a stream closed by hand is not closed again here.
  if (stream_ != nullptr) SDL_RWclose(stream_);
}

std::size_t IoStream::read(std::span<std::uint8_t> into) {
  if (stream_ == nullptr) {
    status_ = IoStatus::Error;
    (void)closed_stream();
    return 0;
  }
  // SDL keeps the text of earlier failures; without this a plain end of file would be taken for an
  // error.
  SDL_ClearError();
  const std::size_t got = SDL_RWread(stream_, into.data(), 1, into.size());
  // A short count above zero is still Ready, and the end shows on the next call. An empty span
  // also reads zero bytes but is no end of file.
  if (got == 0 && !into.empty()) {
    status_ = error_since_cleared() ? IoStatus::Error : IoStatus::Eof;
  } else {
    status_ = IoStatus::Ready;
  }
  return got;
}

std::size_t IoStream::write(std::span<const std::uint8_t> bytes) {
  if (stream_ == nullptr) {
    status_ = IoStatus::Error;
    (void)closed_stream();
    return 0;
  }
  const std::size_t wrote = SDL_RWwrite(stream_, bytes.data(), 1, bytes.size());
  // A partial write is an error too, though the count of bytes that went out is still returned.
  status_ = wrote < bytes.size() ? IoStatus::Error : IoStatus::Ready;
  return wrote;
}

std::expected<void, std::string> IoStream::flush() {
  if (stream_ == nullptr) return closed_stream();
  // SDL2 has no flush of its own; its files are stdio's.
  if (stream_->type == SDL_RWOPS_STDFILE && std::fflush(stream_->hidden.stdio.fp) != 0) {
    status_ = IoStatus::Error;
    // fflush reports through its result and leaves SDL's text alone, so the text is set here
    // before error() reads it.
    SDL_Error(SDL_EFWRITE);
    return std::unexpected(error());
  }
  return {};
}

std::expected<void, std::string> IoStream::close() {
  if (stream_ == nullptr) return closed_stream();
  // The pointer is given up before the result is known. Even when closing fails, the destructor
  // will not close again and a second close() reports a closed stream.
  const int closed = SDL_RWclose(std::exchange(stream_, nullptr));
  if (closed != 0) return std::unexpected(error());
  return {};
}

}  // namespace qel_host::sdl
